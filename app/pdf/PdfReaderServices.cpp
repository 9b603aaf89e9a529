/*
 * Installs default lifetime hooks for the PDF window and leaves any hook the caller already set.
 * The open hook opens the file in the reader and may schedule one automatic reading of the
 * start-up document.
 */
#include "app/pdf/PdfReaderServices.h"

#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <string_view>

#include "app/services/MainFrame.h"
#include "app/settings/StartupCommandLine.h"
#include "app/pdf/PDFReader.h"
#include "app/pdf/PdfPasswordPrompt.h"

namespace orvane {
namespace {

bool ReadAtStart() {
  const char* value = std::getenv("ORVANE_READ_PDF_AT_START");
  // Only the exact value 1 turns it on.
  return value && std::string_view(value) == "1";
}

}  // namespace

void AddPdfReaderServices(LifetimeServices& services) {
  if (!services.createPdfPasswordPrompt)
    services.createPdfPasswordPrompt = [](MainFrame& pri) { CreateChiediPwdPdf(&pri); };
  if (!services.createPdfReader) {
    services.createPdfReader = [](MainFrame& pri) -> QWidget* {
      auto* reader = new TPDFReader;
      pri.MdiArea()->addSubWindow(reader);
      reader->showMaximized();
      return reader;
    };
  }
  if (!services.openPdfDocument) {
    services.openPdfDocument = [](QWidget* widget, const std::string& file) {
      auto* reader = qobject_cast<TPDFReader*>(widget);
      if (!reader) return false;
      // If the reader is deleted while OpenDocument runs, alive turns null and the hook answers
      // false without touching it.
      const QPointer<TPDFReader> alive(reader);
      const bool opened = reader->OpenDocument(file);
      if (!alive || !opened) return false;
      // Only the document named on the command line, and only once.
      static bool startupRead = false;
      if (!startupRead && ReadAtStart() && file == StartupDocument()) {
        startupRead = true;
        // With reader as context, the timer is dropped if the reader goes first; alive is checked
        // again before the click.
        QTimer::singleShot(100, reader, [alive] {
          if (alive) alive->TalButton1Click();
        });
      }
      return true;
    };
  }
}

}  // namespace orvane
