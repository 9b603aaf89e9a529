#include "app/documents/converters/Utf8Text.h"

#include <QList>
#include <algorithm>

#include "platform/bestfit/Cp1252BestFit.h"
#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A byte that ends any pending sequence: decoding it shows a sequence cut off by the end
// of the input as an error, which the decoder would otherwise keep waiting to complete.
constexpr char kEndOfInput = '\n';

QByteArrayView View(std::string_view bytes) { return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())); }

// Characters that take no room and say nothing when read: the byte-order mark inside a
// text, zero-width spaces and joiners.
bool Invisible(char32_t c) { return c == 0xFEFF || (c >= 0x200B && c <= 0x200D) || c == 0x2060; }

// Decompositions nest only a few levels deep; the bound keeps a bad table harmless.
constexpr int kMaxFoldDepth = 4;

void AppendFolded(std::string& out, char32_t c, int depth) {
  const char byte = UnicodeToCp1252(c);
  if (byte != '?' || c == U'?') {
    out += byte;
    return;
  }
  if (QChar::isMark(c) || Invisible(c)) return;  // an accent its letter could not take
  if (const std::string form = Cp1252BestFit(c); !form.empty()) {
    out += form;
    return;
  }
  const QString parts = QChar::decomposition(c);
  if (!parts.isEmpty() && depth < kMaxFoldDepth) {
    for (const char32_t part : parts.toUcs4()) AppendFolded(out, part, depth + 1);
    return;
  }
  out += QChar::isSpace(c) ? ' ' : '?';
}

// Where the last character that no mark follows begins: marks after it in a next block
// still belong to it.
qsizetype LastLetterStart(QStringView text) {
  qsizetype at = text.size();
  while (at > 0) {
    const bool pair = at >= 2 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate();
    at -= pair ? 2 : 1;
    const char32_t c = pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
    if (!QChar::isMark(c)) break;
  }
  return at;
}

// Qt joins marks to their letters in a time that grows with the square of the text's
// length, so the text is joined in pieces of at most this many units, each ending before
// a letter.
constexpr qsizetype kComposePiece = 4096;

std::string ToCp1252(QStringView text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  while (!text.isEmpty()) {
    qsizetype length = text.size();
    if (length > kComposePiece) {
      length = LastLetterStart(text.first(kComposePiece));
      if (length == 0) length = kComposePiece;  // nothing but marks: there is no better place
    }
    const QString piece = text.first(length).toString().normalized(QString::NormalizationForm_C);
    for (const char32_t c : piece.toUcs4()) AppendFolded(out, c, 0);
    text = text.sliced(length);
  }
  return out;
}

}  // namespace

void Utf8Detector::Add(std::string_view block) {
  if (head_.size() < kByteOrderMark.size())
    head_.append(block.substr(0, std::min(block.size(), kByteOrderMark.size() - head_.size())));
  if (!multiByte_)
    multiByte_ = std::any_of(block.begin(), block.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  Decode(View(block));
}

// Decoding is lazy: only a text actually made counts its errors.
void Utf8Detector::Decode(QByteArrayView bytes) { const QString text = decoder_.decode(bytes); }

bool Utf8Detector::IsUtf8Text() {
  if (head_ == kByteOrderMark) return true;
  Decode(View(std::string_view(&kEndOfInput, 1)));
  return multiByte_ && !decoder_.hasError();
}

bool IsUtf8Text(std::string_view bytes) {
  Utf8Detector detector;
  detector.Add(bytes);
  return detector.IsUtf8Text();
}

std::string Utf8ToCp1252Converter::Add(std::string_view block) {
  QString text = pending_ + decoder_.decode(View(block));
  const qsizetype keep = LastLetterStart(text);
  pending_ = text.mid(keep);
  text.truncate(keep);
  return ToCp1252(text);
}

std::string Utf8ToCp1252Converter::Finish() {
  QString tail = decoder_.decode(View(std::string_view(&kEndOfInput, 1)));
  // The marker comes back unless it went into the replacement of a cut-off sequence.
  if (tail.endsWith(QLatin1Char(kEndOfInput))) tail.chop(1);
  const QString text = pending_ + tail;
  pending_.clear();
  return ToCp1252(text);
}

std::string Utf8TextToCp1252(std::string_view utf8) {
  Utf8ToCp1252Converter converter;
  std::string text = converter.Add(utf8);
  return text + converter.Finish();
}

std::string TextFileToCp1252(std::string bytes) {
  return IsUtf8Text(bytes) ? Utf8TextToCp1252(bytes) : std::move(bytes);
}

}  // namespace orvane
