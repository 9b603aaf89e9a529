#include "pdflib/content/ContentReader.h"

#include <algorithm>
#include <stdexcept>

#include "pdflib/base/WorkCancellation.h"
#include "pdflib/content/ContentTokenizer.h"
#include "pdflib/filters/StreamDecoder.h"
#include "pdflib/objects/PDFObject.h"

namespace orvane::pdf {

namespace {

// Decoded text is read this much at a time, or as much as is held already when a token runs
// longer, so that reading a long token again costs little.
constexpr std::size_t kPiece = 65536;
// A kept view that lies this far behind the position is an operand no operator took; it is
// forgotten (made empty) rather than left to keep the content behind it in memory.
constexpr std::size_t kMaxKeptBehind = std::size_t{64} << 20;

bool IsSpaceByte(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

}  // namespace

class TContentReader::Pieces {
 public:
  Pieces(std::vector<std::pair<TPDFStream*, TPDFIndRef*>> streams, StreamEvent decrypt, StreamEvent restore)
      : streams_(std::move(streams)), decrypt_(std::move(decrypt)), restore_(std::move(restore)) {}

  // Appends the next decoded bytes, at most want of them, to text; false, and at the end,
  // when none are left. Throws when the content grows past kMaxContentBytes.
  bool Read(std::string& text, std::size_t want) {
    while (!AtEnd()) {
      if (!decoder_) {
        auto [stream, reference] = streams_[next_];
        Open(stream, reference);
        if (next_++ > 0) {
          text += '\n';
          Count(1);
          return true;
        }
      }
      const std::size_t got = decoder_->Read(text, want);
      if (got > 0) {
        Count(got);
        return true;
      }
      decoder_.reset();
    }
    return false;
  }
  bool AtEnd() const { return !decoder_ && next_ >= streams_.size(); }

 private:
  void Open(TPDFStream* stream, TPDFIndRef* reference) {
    if (reference && decrypt_) decrypt_(stream, reference);
    std::string raw = stream->RawData;
    if (reference && restore_) restore_(stream, reference);
    decoder_ = std::make_unique<TPDFStreamDecoder>(stream->GetDictionary(), std::move(raw));
  }
  void Count(std::size_t bytes) {
    total_ += bytes;
    if (total_ > kMaxContentBytes)
      throw std::runtime_error("Content decodes to more than " + std::to_string(kMaxContentBytes) + " bytes");
  }

  std::vector<std::pair<TPDFStream*, TPDFIndRef*>> streams_;
  StreamEvent decrypt_, restore_;
  std::size_t next_ = 0;
  std::unique_ptr<TPDFStreamDecoder> decoder_;
  std::size_t total_ = 0;
};

TContentReader::TContentReader(std::string text) : text_(std::move(text)) {}

TContentReader::TContentReader(std::vector<std::pair<TPDFStream*, TPDFIndRef*>> streams, StreamEvent decrypt,
                               StreamEvent restore)
    : pieces_(std::make_unique<Pieces>(std::move(streams), std::move(decrypt), std::move(restore))) {}

TContentReader::~TContentReader() = default;
TContentReader::TContentReader(TContentReader&&) noexcept = default;
TContentReader& TContentReader::operator=(TContentReader&&) noexcept = default;

bool TContentReader::Whole() const { return !pieces_ || pieces_->AtEnd(); }

bool TContentReader::Empty() {
  ReadAhead(1);
  return position_ >= text_.size();
}

std::string_view TContentReader::Next() {
  for (;;) {
    std::size_t end = position_;
    const std::string_view token = NextContentToken(text_, end);
    // A token that reaches the end of what is read may go on in the next piece.
    if (Whole() || end < text_.size()) {
      position_ = end;
      return token;
    }
    // The blanks before the token are used up whatever follows.
    position_ = token.empty() ? end : static_cast<std::size_t>(token.data() - text_.data());
    if (text_.size() - position_ > kMaxContentTokenBytes)
      throw std::runtime_error("Content holds a token longer than " + std::to_string(kMaxContentTokenBytes) + " bytes");
    ReadMore();
  }
}

std::string_view TContentReader::Peek() {
  const std::size_t at = offset_ + position_;
  const std::string_view token = Next();
  // Only blanks before the token can have been dropped meanwhile.
  position_ = at >= offset_ ? at - offset_ : 0;
  return token;
}

void TContentReader::ReadMore() {
  if (Whole()) return;
  TWorkCancellation::Check();
  const char* old = text_.data();
  const auto inText = [&](std::string_view view) { return view.data() >= old && view.data() <= old + text_.size(); };
  std::size_t keep = position_;
  if (views_)
    for (std::string_view& view : *views_) {
      if (!inText(view)) continue;
      const auto at = static_cast<std::size_t>(view.data() - old);
      if (position_ - at > kMaxKeptBehind)
        view = std::string_view();
      else
        keep = std::min(keep, at);
    }
  std::vector<std::size_t> moved;
  if (views_) {
    moved.reserve(views_->size());
    for (const std::string_view view : *views_)
      moved.push_back(inText(view) ? static_cast<std::size_t>(view.data() - old) - keep : std::string::npos);
  }
  text_.erase(0, keep);
  offset_ += keep;
  position_ -= keep;
  pieces_->Read(text_, std::max(kPiece, text_.size() - position_));
  if (views_)
    for (std::size_t i = 0; i < views_->size(); ++i)
      if (moved[i] != std::string::npos) (*views_)[i] = std::string_view(text_.data() + moved[i], (*views_)[i].size());
}

void TContentReader::ReadAhead(std::size_t count) {
  while (!Whole() && text_.size() - position_ < count) ReadMore();
}

bool TContentReader::FindInlineImageEnd() {
  std::size_t from = position_;
  for (;;) {
    const std::size_t size = text_.size();
    const bool whole = Whole();
    // An "EI" may start before last: unless the content ends there, a match needs the byte
    // after it read.
    const std::size_t tail = whole ? 1 : 2;
    const std::size_t last = size > tail ? size - tail : 0;
    for (std::size_t i = from; i < last; ++i) {
      if (text_[i] != 'E' || text_[i + 1] != 'I') continue;
      const bool before = i > 0 ? IsSpaceByte(text_[i - 1]) : false;
      if (before && (i + 2 == size || IsSpaceByte(text_[i + 2]))) {
        position_ = i;
        return true;
      }
    }
    if (whole) {
      position_ = size;
      return false;
    }
    // The byte before the next place to look stays for its test.
    const std::size_t next = offset_ + std::max(from, last);
    position_ = std::max<std::size_t>(std::max(from, last), 1) - 1;
    ReadMore();
    from = next - offset_;
  }
}

}  // namespace orvane::pdf
