#include <cerrno>
#include <system_error>

#include "app/documents/converters/Converters.h"
#include "common/MessageTable.h"

namespace orvane {

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

std::string ConverterFailureText(const std::exception& raised) {
  const auto* system = dynamic_cast<const std::system_error*>(&raised);
  if (system && (system->code().category() == std::generic_category() ||
                 system->code().category() == std::system_category()) &&
      IsDiskFull(system->code().value()))
    return kDiskFullText;
  return ConverterFailureText();
}

std::string ConverterFailureText() { return GetMessageText(62) + "\r" + GetMessageText(63) + "\r"; }

}  // namespace orvane
