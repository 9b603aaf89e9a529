#include "pdflib/base/UniqueId.h"

#include <chrono>
#include <random>

#include "pdflib/base/Md5.h"
#include "pdflib/base/NumberText.h"

namespace orvane::pdf {

std::string NewUniqueHexId() {
  std::random_device device;
  std::string seed(16, '\0');
  for (std::size_t i = 0; i < seed.size(); i += 4) {
    unsigned int word = device();
    for (std::size_t j = 0; j < 4; ++j) seed[i + j] = static_cast<char>(word >> (8 * j));
  }
  // The time in days, as the fractional day count the other ids of the system use.
  using namespace std::chrono;
  double days = duration<double>(system_clock::now().time_since_epoch()).count() / 86400.0 + 25569.0;
  return MD5ToHex(MD5Digest(seed + ODRFloatToStr(days))).substr(0, 8);
}

}  // namespace orvane::pdf
