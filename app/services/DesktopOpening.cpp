/*
 * Hands a target to the desktop's handler without blocking and reports failure. A handler that
 * does not start is reported at once; otherwise an application-owned timer polls the child every
 * 100 ms and reports a non-zero exit. No message is shown once a quit has been requested.
 */
#include "app/services/DesktopOpening.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/services/QuitRequest.h"
#include "common/MessageFormat.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"
#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

constexpr int kPollMs = 100;

void ReportNotOpened(QWidget* owner, const std::string& target) {
  if (QuitRequested()) return;
  if (!owner) owner = QApplication::activeWindow();
  platform::CurrentDialogs().ShowMessage(owner, platform::MessageKind::Warning,
                                         FormatMessage(GetMessageText(271), {Utf8ToCp1252(target)}),
                                         GetMessageText(13), platform::MessageButtons::Ok);
}

}  // namespace

void OpenOnDesktop(QWidget* owner, const std::string& target) {
  const int handler = platform::StartOpening(target);
  if (handler <= 0) {
    ReportNotOpened(owner, target);
    return;
  }
  // The watch belongs to the application, not to owner: a dialog closed meanwhile must
  // not leave the handler's end unasked for, a zombie until the program ends.
  auto* watch = new QTimer(qApp);
  watch->setInterval(kPollMs);
  // The owner is held through a QPointer, which turns null if the owner is deleted before the
  // handler ends; the report then goes over the active window instead.
  QObject::connect(watch, &QTimer::timeout, watch, [watch, handler, target, owner = QPointer<QWidget>(owner)] {
    int exitCode = 0;
    const platform::ChildState state = platform::PollChild(handler, &exitCode);
    if (state == platform::ChildState::Running) return;
    watch->stop();
    // deleteLater is used rather than delete because this code runs inside the timer's own
    // timeout.
    watch->deleteLater();
    // Any state other than Running or Ended also stops the watch, but without a message.
    if (state == platform::ChildState::Ended && exitCode != 0) ReportNotOpened(owner.data(), target);
  });
  watch->start();
}

}  // namespace orvane
