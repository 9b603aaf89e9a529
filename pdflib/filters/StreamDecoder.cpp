#include "pdflib/filters/StreamDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pdflib/base/WorkCancellation.h"
#include "pdflib/filters/FilterChain.h"
#include "pdflib/filters/PDFLZWDecompressor.h"

namespace orvane::pdf {

class TPDFStreamDecoder::Step {
 public:
  virtual ~Step() = default;
  // Up to n bytes into out; 0 at the end of the data.
  virtual std::size_t Pull(char* out, std::size_t n) = 0;
};

namespace {

using Step = TPDFStreamDecoder::Step;

// Bytes held in memory: the stream's raw data, or a step's whole output.
class HeldBytes : public Step {
 public:
  explicit HeldBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t Pull(char* out, std::size_t n) override {
    const std::size_t count = std::min(n, bytes_.size() - at_);
    std::memcpy(out, bytes_.data() + at_, count);
    at_ += count;
    if (at_ == bytes_.size()) std::string().swap(bytes_), at_ = 0;
    return count;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

// Inflates what the step before it gives, as far as it is pulled.
class FlatePieces : public Step {
 public:
  explicit FlatePieces(std::unique_ptr<Step> source) : source_(std::move(source)), input_(kInput) {
    ended_ = inflateInit(&z_) != Z_OK;
    open_ = !ended_;
  }
  ~FlatePieces() override {
    if (open_) inflateEnd(&z_);
  }

  std::size_t Pull(char* out, std::size_t n) override {
    std::size_t produced = 0;
    while (!ended_ && produced == 0) {
      TWorkCancellation::Check();
      if (z_.avail_in == 0 && !sourceEnded_) {
        const std::size_t got = source_->Pull(input_.data(), input_.size());
        sourceEnded_ = got == 0;
        z_.next_in = reinterpret_cast<Bytef*>(input_.data());
        z_.avail_in = static_cast<uInt>(got);
      }
      z_.next_out = reinterpret_cast<Bytef*>(out);
      z_.avail_out = static_cast<uInt>(std::min<std::size_t>(n, kInput * 16));
      const uInt room = z_.avail_out;
      const int r = inflate(&z_, Z_NO_FLUSH);
      produced = room - z_.avail_out;
      // The end of the zlib stream, damaged data, or input used up: a stream cut short ends
      // with what came out of it.
      if (r == Z_STREAM_END || (r != Z_OK && r != Z_BUF_ERROR) || (produced == 0 && z_.avail_in == 0 && sourceEnded_))
        ended_ = true;
    }
    return produced;
  }

 private:
  static constexpr std::size_t kInput = 16384;
  std::unique_ptr<Step> source_;
  std::vector<char> input_;
  z_stream z_{};
  bool open_ = false;
  bool ended_ = false;
  bool sourceEnded_ = false;
};

// Everything the step before it gives, up to maxOutput bytes and one more to show that the
// data goes on.
std::string PullAll(Step& source, std::size_t maxOutput) {
  std::string input;
  char piece[65536];
  while (input.size() <= maxOutput) {
    const std::size_t got = source.Pull(piece, std::min(sizeof piece, maxOutput + 1 - input.size()));
    if (got == 0) break;
    input.append(piece, got);
  }
  return input;
}

// LZW-decodes the codes the step before it gives (read whole when first pulled: they are
// what the file holds) as far as it is pulled.
class LZWPieces : public Step {
 public:
  LZWPieces(std::unique_ptr<Step> source, bool earlyChange, std::size_t maxInput)
      : source_(std::move(source)), earlyChange_(earlyChange), maxInput_(maxInput) {}

  std::size_t Pull(char* out, std::size_t n) override {
    if (!lzw_) {
      std::string codes = PullAll(*source_, maxInput_);
      source_.reset();
      if (codes.size() > maxInput_) codes.clear();
      lzw_ = std::make_unique<TPDFLZWPieces>(std::move(codes), earlyChange_);
    }
    if (at_ == held_.size()) {
      held_.clear();
      at_ = 0;
      lzw_->Read(held_, n);
    }
    const std::size_t count = std::min(n, held_.size() - at_);
    std::memcpy(out, held_.data() + at_, count);
    at_ += count;
    return count;
  }

 private:
  std::unique_ptr<Step> source_;
  bool earlyChange_;
  std::size_t maxInput_;
  std::unique_ptr<TPDFLZWPieces> lzw_;
  std::string held_;  // decoded bytes not yet pulled
  std::size_t at_ = 0;
};

// Decodes everything the step before it gives at once, when first pulled.
class WholeStep : public Step {
 public:
  WholeStep(std::unique_ptr<Step> source, const TPDFFilterStep& step, std::size_t maxOutput)
      : source_(std::move(source)), step_(step), maxOutput_(maxOutput) {}

  std::size_t Pull(char* out, std::size_t n) override {
    if (!decoded_) {
      // Input past the bound decodes to nothing, as in TPDFStream::Decode.
      const std::string input = PullAll(*source_, maxOutput_);
      source_.reset();
      decoded_ = std::make_unique<HeldBytes>(input.size() > maxOutput_ ? std::string()
                                                                        : DecodeFilterStep(step_, input, maxOutput_));
    }
    return decoded_->Pull(out, n);
  }

 private:
  std::unique_ptr<Step> source_;
  TPDFFilterStep step_;
  std::size_t maxOutput_;
  std::unique_ptr<Step> decoded_;
};

}  // namespace

TPDFStreamDecoder::TPDFStreamDecoder(const TPDFDictionary* dictionary, std::string rawData, std::size_t maxStepOutput)
    : last_(std::make_unique<HeldBytes>(std::move(rawData))) {
  for (const TPDFFilterStep& step : FilterChain(dictionary)) {
    switch (StepKindOf(step)) {
      case TPDFStepKind::kFlatePieces:
        last_ = std::make_unique<FlatePieces>(std::move(last_));
        break;
      case TPDFStepKind::kLZWPieces:
        last_ = std::make_unique<LZWPieces>(std::move(last_), LZWEarlyChange(step), maxStepOutput);
        break;
      case TPDFStepKind::kWhole:
        last_ = std::make_unique<WholeStep>(std::move(last_), step, maxStepOutput);
        break;
      case TPDFStepKind::kPass:
        break;
    }
  }
}

TPDFStreamDecoder::~TPDFStreamDecoder() = default;

std::size_t TPDFStreamDecoder::Read(std::string& out, std::size_t want) {
  // The room grows as bytes come, from a small first step, so that a short stream read many
  // times over (a form drawn again and again) costs no large cleared buffer each time.
  const std::size_t old = out.size();
  std::size_t filled = 0;
  std::size_t room = std::min<std::size_t>(want, 4096);
  while (filled < want) {
    out.resize(old + room);
    const std::size_t got = last_->Pull(out.data() + old + filled, room - filled);
    if (got == 0) break;
    filled += got;
    if (filled == room) room = std::min(want, 2 * room);
  }
  out.resize(old + filled);
  return filled;
}

}  // namespace orvane::pdf
