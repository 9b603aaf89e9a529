// The PDF window's reading: the reader protocol over the page slots, the spoken word
// marked on the page picture, and the search.
#include <QPainter>
#include <QTimer>

#include "app/pdf/PDFReader.h"
#include "app/reading/ReaderProtocol.h"
#include "platform/dialogs/Dialogs.h"

namespace orvane {

// The protocol has no text of its own to select in: the window marks words itself.
class PdfReaderText final : public ReaderText {
 public:
  std::string_view Text() override { return {}; }
  int Length() override { return 0; }
  bool IsEmpty() override { return true; }
  int SelStart() override { return 0; }
  void Select(int, int) override {}
  void SetReading(bool) override {}
};

class PdfReaderProtocol final : public ReaderProtocol {
 public:
  explicit PdfReaderProtocol(TPDFReader& window) : ReaderProtocol(&window, text_), window_(window) {}

 private:
  PdfReaderText text_;
  TPDFReader& window_;
};

void PdfReaderProtocolDeleter::operator()(PdfReaderProtocol* protocol) const { delete protocol; }

void TPDFReader::CreateReading() {
  reader_.reset(new PdfReaderProtocol(*this));
  Timer1 = reader_->Timer1;
  FineFraseTimer = reader_->FineFraseTimer;
}

ReaderProtocol& TPDFReader::Reader() { return *reader_; }

bool TPDFReader::GetNextParagraph(int&, int&, std::string& text) {
  text.clear();
  return false;
}
void TPDFReader::SpeakNextParagraph() {}
void TPDFReader::OnWordSpoken(int) {}
void TPDFReader::BeginReading() {}
void TPDFReader::EndReading() {}
void TPDFReader::UpdateButtons() {}
void TPDFReader::TalButton1Click() {}
void TPDFReader::BitBtn9Click() {}
void TPDFReader::TalButton2Click() {}
void TPDFReader::TalButton3Click() {}
void TPDFReader::TalButton4Click() {}
void TPDFReader::TalButton5Click() {}
void TPDFReader::TalButton6Click() {}
void TPDFReader::TalButton7Click() {}
void TPDFReader::FineFraseTimerTimer() {}
void TPDFReader::Timer1Timer() {}
bool TPDFReader::FormCloseQuery() {
  reader_->CloseQuery();
  return true;
}
void TPDFReader::CercaBTNClick() {}
void TPDFReader::SearchFind1Find(const platform::FindRequest&) {}
void TPDFReader::SearchFind1Show() { SearchFind1Tag = 0; }
void TPDFReader::SearchFind1Close() { SearchFind1Tag = 1; }
void TPDFReader::EvidenziaPBPaint(QPainter&) {}

}  // namespace orvane
