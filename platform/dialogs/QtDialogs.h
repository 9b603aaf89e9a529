#pragma once
// The dialogs of the running program, shown with Qt Widgets. Every dialog is modal but
// the find dialog. Needs a QApplication.
#include <QFont>
#include <QString>

#include "platform/dialogs/Dialogs.h"

namespace orvane::platform {

class QtDialogs : public Dialogs {
 public:
  DialogAnswer ShowMessage(QWidget* owner, MessageKind kind, const std::string& text, const std::string& caption,
                           MessageButtons buttons) override;
  FileDialogResult OpenFile(QWidget* owner, const FileDialogSetup& setup) override;
  FileDialogResult SaveFile(QWidget* owner, const FileDialogSetup& setup) override;
  std::optional<std::string> ChooseFolder(QWidget* owner, const std::string& title,
                                          const std::string& initialDir) override;
  FontDialogResult ChooseFont(QWidget* owner, const FontChoice& initial) override;
  std::shared_ptr<FindSession> ShowFind(QWidget* owner, FindDialogSetup setup) override;
  bool PrinterSetup(QWidget* owner, QPrinter* printer) override;
};

// Program text (code page 1252) as a widget shows it; a CR, alone or before a LF, is a
// line break.
QString DialogText(const std::string& cp1252);

// A font choice as a widget font and back.
QFont ToQFont(const FontChoice& font);
FontChoice FontChoiceOf(const QFont& font);

// The default extension as QFileDialog takes it: "*.txt" and ".txt" give "txt"; a
// wildcard ("*.*") or nothing gives the empty text (no extension added).
QString DefaultSuffix(const std::string& defaultExt);

}  // namespace orvane::platform
