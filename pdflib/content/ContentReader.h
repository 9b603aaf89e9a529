#pragma once
// Content-stream text read a piece at a time, for the interpreter and the text extractor: the
// decoded text of a page's or form's streams, of which only the part still needed is held, so
// that a stream that inflates to gigabytes is never kept whole. Past kMaxContentBytes of
// decoded text reading throws, so that a few kilobytes of file cannot keep a reader busy for
// minutes.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdflib/filters/FilterLimits.h"

namespace orvane::pdf {

class TPDFIndRef;
class TPDFStream;
class TPDFStreamDecoder;

// The most decoded text one page's or form's content may hold.
constexpr std::size_t kMaxContentBytes = kDefaultMaxDecodedSize;
// The longest token (name, number, operator, string) read a piece at a time: a token that
// goes on further is never gathered whole, reading throws instead. Real content has no token
// near this long; a stream that decodes to one endless token would otherwise be held whole.
constexpr std::size_t kMaxContentTokenBytes = std::size_t{4} << 20;

class TContentReader {
 public:
  using StreamEvent = std::function<void(TPDFStream*, TPDFIndRef*)>;

  // Reads text given whole.
  explicit TContentReader(std::string text = {});
  // Reads streams (each with the reference it was reached through, or nullptr) one after the
  // other, joined by a newline: one may end in the middle of a line ("...Tj") and the next
  // begin with an operator ("ET"). decrypt and restore, when set, are called around taking
  // each stream's stored bytes. The streams must outlive the reader.
  TContentReader(std::vector<std::pair<TPDFStream*, TPDFIndRef*>> streams, StreamEvent decrypt = nullptr,
                 StreamEvent restore = nullptr);
  ~TContentReader();
  TContentReader(TContentReader&&) noexcept;
  TContentReader& operator=(TContentReader&&) noexcept;

  // Views into the text that its owner keeps (operands); they are moved along when older text
  // is dropped, and made empty once they lie 64 MiB behind the position. Not owned.
  void KeepValid(std::vector<std::string_view>* views) { views_ = views; }

  // The next token (NextContentToken), empty at the end; valid until the next read. Throws
  // when the token, read a piece at a time, passes kMaxContentTokenBytes.
  std::string_view Next();
  // The token Next would give, without moving past it.
  std::string_view Peek();
  // Reads until at least count bytes follow the position or everything is read.
  void ReadAhead(std::size_t count);
  // Reads the next piece after the text, first dropping what lies before the position and
  // before every kept view. Throws when the thread's work is called off (TWorkCancellation).
  void ReadMore();
  // True when the text holds the content to its end.
  bool Whole() const;
  // True when no byte of content is left, read or not.
  bool Empty();

  // What is read and not dropped, and the position in it; Offset is the count of bytes
  // dropped before it.
  const std::string& Text() const { return text_; }
  std::size_t Position() const { return position_; }
  void SetPosition(std::size_t position) { position_ = position; }
  std::size_t Offset() const { return offset_; }

  // Moves to the first "EI" after the position that has white space before it and white space
  // or the end of the content after it, reading on as needed; false (at the end) when none.
  bool FindInlineImageEnd();

 private:
  class Pieces;
  std::string text_;
  std::size_t position_ = 0;
  std::size_t offset_ = 0;
  std::unique_ptr<Pieces> pieces_;
  std::vector<std::string_view>* views_ = nullptr;
};

}  // namespace orvane::pdf
