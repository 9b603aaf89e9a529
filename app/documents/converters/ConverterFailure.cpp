/*
 * Turns failures met while writing converted text into the error texts a converter hands back.
 * WriteFailureText sorts a known error number into a full disk or an unwritable folder.
 * UnexplainedWriteFailureText, for an unknown number, checks the destination's folder and then its
 * free room. ConverterFailureText sorts a raised system_error the same way, else gives texts 62
 * and 63.
 */
#include <cerrno>
#include <system_error>

#include "app/documents/converters/Converters.h"
#include "common/FileRoutines.h"
#include "common/MessageTable.h"
#include "platform/files/Files.h"

namespace orvane {

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

bool IsNotWritable(int error) { return error == EACCES || error == EPERM || error == EROFS; }

std::string NotWritableText() { return GetMessageText(132); }

std::string WriteFailureText(int error, const std::string& otherwise) {
  if (IsDiskFull(error)) return kDiskFullText;
  if (IsNotWritable(error)) return NotWritableText();
  return otherwise;
}

namespace {

// The folder a text is written into; a bare name is written into the working folder.
std::string TextFolder(const std::string& destination) {
  const std::string folder = FolderOf(destination);
  return folder.empty() ? "./" : folder;
}

}  // namespace

std::string TextFolderFailureText(const std::string& destination) {
  return platform::FolderWritable(TextFolder(destination)) ? std::string() : NotWritableText();
}

std::string UnexplainedWriteFailureText(const std::string& destination, std::int64_t textSize) {
  // The folder is checked first, so a missing or unwritable folder is reported before any room
  // comparison.
  if (std::string notWritable = TextFolderFailureText(destination); !notWritable.empty()) return notWritable;
  const std::int64_t room = platform::FreeRoom(TextFolder(destination));
  // A negative room gives NotWritableText; room 500 for a 1000-byte text gives kDiskFullText.
  return room >= 0 && room < textSize ? kDiskFullText : NotWritableText();
}

std::string ConverterFailureText(const std::exception& raised) {
  const auto* system = dynamic_cast<const std::system_error*>(&raised);
  // Only these categories carry errno numbers; another category's value could match ENOSPC or
  // EACCES by chance.
  if (system && (system->code().category() == std::generic_category() ||
                 system->code().category() == std::system_category()))
    return WriteFailureText(system->code().value(), ConverterFailureText());
  return ConverterFailureText();
}

std::string ConverterFailureText() { return GetMessageText(62) + "\r" + GetMessageText(63) + "\r"; }

}  // namespace orvane
