#pragma once
// The run-length code words of fax coding (ITU-T T.4, used by T.6 and by JBIG2's MMR
// regions alike): for each colour the terminating codes (runs 0..63) and the make-up codes
// (64..1728), and the extended make-up codes (1792..2560) both colours share.
#include <span>

namespace orvane::pdf {

struct TFaxRunCode {
  const char* Bits;  // the code word, most significant bit first, as '0' and '1'
  int Run;
};

std::span<const TFaxRunCode> FaxWhiteRunCodes();
std::span<const TFaxRunCode> FaxBlackRunCodes();
std::span<const TFaxRunCode> FaxExtendedMakeUpCodes();

}  // namespace orvane::pdf
