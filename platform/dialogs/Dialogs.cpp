/*
 * Holds the process-wide Dialogs pointer and answers two questions about message box buttons.
 * While no pointer is set, CurrentDialogs falls back to a single static QtDialogs made on first
 * use.
 */
#include "platform/dialogs/Dialogs.h"

#include "platform/dialogs/QtDialogs.h"

namespace orvane::platform {
namespace {
Dialogs*& Current() {
  static Dialogs* current = nullptr;
  return current;
}
}  // namespace

DialogAnswer EscapeAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel: return DialogAnswer::Cancel;
    case MessageButtons::YesNo: return DialogAnswer::No;
    case MessageButtons::Ok: return DialogAnswer::Ok;
  }
  // Reached only for a value outside the enum.
  return DialogAnswer::Cancel;
}

bool Offers(MessageButtons buttons, DialogAnswer a) {
  switch (buttons) {
    case MessageButtons::Ok: return a == DialogAnswer::Ok;
    case MessageButtons::OkCancel: return a == DialogAnswer::Ok || a == DialogAnswer::Cancel;
    case MessageButtons::YesNo: return a == DialogAnswer::Yes || a == DialogAnswer::No;
    case MessageButtons::YesNoCancel: return a != DialogAnswer::Ok;
  }
  return false;
}

Dialogs& CurrentDialogs() {
  if (Current()) return *Current();
  static QtDialogs qt;
  return qt;
}

Dialogs* SetCurrentDialogs(Dialogs* dialogs) {
  Dialogs* previous = Current();
  // Null is stored as given, which makes CurrentDialogs fall back to the Qt dialogs again.
  Current() = dialogs;
  return previous;
}

}  // namespace orvane::platform
