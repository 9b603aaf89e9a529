#pragma once
// A stream's data decoded through its /Filter chain a piece at a time, so that a stream that
// decodes to far more than it holds is never kept whole: Flate steps without a predictor and
// LZW steps decode only as far as the reader asks. Other steps (ASCII85, predictors) decode
// their whole input when first read, bounded as in TPDFStream::Decode.
#include <cstddef>
#include <memory>
#include <string>

#include "pdflib/filters/FilterLimits.h"

namespace orvane::pdf {

class TPDFDictionary;

class TPDFStreamDecoder {
 public:
  // rawData: the stream's bytes as stored (decrypted); the filters come from dictionary, which
  // must outlive the decoder. Each whole-input step is bounded by maxStepOutput bytes.
  TPDFStreamDecoder(const TPDFDictionary* dictionary, std::string rawData,
                    std::size_t maxStepOutput = kDefaultMaxDecodedSize);
  ~TPDFStreamDecoder();
  TPDFStreamDecoder(const TPDFStreamDecoder&) = delete;
  TPDFStreamDecoder& operator=(const TPDFStreamDecoder&) = delete;

  // Appends the next decoded bytes, at most want of them, to out; answers how many were
  // appended, 0 once the data is used up. Damaged Flate data ends the data where it is damaged.
  // Throws when the thread's work is called off (TWorkCancellation).
  std::size_t Read(std::string& out, std::size_t want);

  // One step of the chain, pulled by the step after it.
  class Step;

 private:
  std::unique_ptr<Step> last_;
};

}  // namespace orvane::pdf
