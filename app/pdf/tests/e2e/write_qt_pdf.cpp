// write_qt_pdf <out.pdf>
// Writes a page the way Qt programs write PDF (QPdfWriter drawing a rich-text document): a
// heading and paragraphs of Italian text long enough to wrap over several lines. Writes the
// paragraphs' text to standard output, one per line, in UTF-8, for the test to read beside the
// page text. Run it with QT_QPA_PLATFORM=offscreen.
#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

namespace {

const char* const kParagraphs[] = {
    "Relazione sulla città",
    "Il conte, che aveva ereditato la proprietà della città, lasciò in eredità la villa ai nipoti. Perché nessuno "
    "la volle, fu venduta all'asta e il ricavato andò alla società di mutuo soccorso del paese, che ne fece un uso "
    "più che onorevole per molti anni a venire.",
    "Secondo la relazione dell'ufficio, la qualità del servizio è migliorata: però l'efficacia degli interventi "
    "dipenderà dalla continuità dei finanziamenti e dalla capacità dei cittadini di partecipare.",
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_qt_pdf <out.pdf>\n");
    return 3;
  }
  QPdfWriter writer(QString::fromLocal8Bit(argv[1]));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(300);
  QTextDocument document;
  document.documentLayout()->setPaintDevice(&writer);
  document.setDefaultFont(QFont("DejaVu Serif", 12));
  QString html = "<h1>" + QString::fromUtf8(kParagraphs[0]).toHtmlEscaped() + "</h1>";
  for (std::size_t i = 1; i < std::size(kParagraphs); ++i)
    html += "<p>" + QString::fromUtf8(kParagraphs[i]).toHtmlEscaped() + "</p>";
  document.setHtml(html);
  document.setPageSize(QSizeF(writer.width(), writer.height()));
  QPainter painter(&writer);
  document.drawContents(&painter);
  if (!painter.end()) return 1;
  for (const char* paragraph : kParagraphs) std::printf("%s\n", paragraph);
  return 0;
}
