/*
 * Implements the shared hand-over steps. These are a bounded message lookup, reading the program
 * folder from a registry store, creating a fresh numbered file exclusively, writing it, and
 * starting the main program. A plug-in creates the file, writes it, and then calls FinishHandOver.
 * FinishHandOver checks the file, reads the folder, ensures it ends in '/', and starts the program
 * with the file and the switch.
 */
#include "plugins/common/HandOver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/MessageTable.h"
#include "platform/files/Files.h"
#include "platform/registry/RegistryStore.h"
#include "platform/shell/Shell.h"

namespace orvane::plugins {
namespace {

// More numbered files than any temporary folder holds; a bound so that a folder that
// answers EEXIST for everything cannot keep us here.
constexpr int kMaxHandOverNumber = 1000000;

}  // namespace

// Numbers outside 1..233 give empty text without consulting the shared table.
std::string GetMessageText(int n) { return n >= 1 && n <= 233 ? orvane::GetMessageText(n) : std::string(); }

std::string ReadProgramFolder(platform::RegistryStore& store) {
  try {
    const auto value = store.ReadValue(platform::Hive::LocalMachine, kAppPathsKey, kAppPathsValue);
    // A value of any other type counts as missing.
    if (!value || value->type != platform::ValueType::String) return {};
    return value->text;
  } catch (...) {
    return {};
  }
}

// Constructing the store can itself throw, so the whole body is guarded.
std::string ReadProgramFolder() {
  try {
    platform::RegistryStore store;
    return ReadProgramFolder(store);
  } catch (...) {
    return {};
  }
}

std::string NewHandOverFileName(const std::string& folder, const std::string& stem) {
  for (int n = 1; n <= kMaxHandOverNumber; ++n) {
    const std::string name = folder + stem + std::to_string(n) + ".txt";
    // O_EXCL fails with EEXIST for any existing name, including a link, so only a file created
    // here is returned.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    // Any error other than a taken name ends the search with empty text instead of trying further
    // numbers.
    if (errno != EEXIST) return {};
  }
  return {};
}

std::string NewHandOverFileName(const std::string& stem) {
  return NewHandOverFileName(platform::SystemTempFolder(), stem);
}

bool WriteHandOverFile(const std::string& path, const std::string& text) {
  // The file exists (0600, ours); Create empties it and never opens through a link.
  platform::File file;
  if (!file.Open(path, platform::File::Mode::Create)) return false;
  const bool written = file.Write(text.data(), text.size()) == static_cast<std::int64_t>(text.size());
  // Close runs first, so the file is closed even when the write came up short.
  return file.Close() && written;
}

void StartMainProgram(const std::string& folder, const std::vector<std::string>& args) {
  platform::StartDetached(folder + kMainProgramFile, args);
}

void FinishHandOver(platform::RegistryStore& store, const std::string& file, const std::string& switchArg,
                    int noTextMessage) {
  // A size of zero or less covers both a missing file and an empty one.
  if (file.empty() || platform::FileSize64(file) <= 0) {
    if (!file.empty()) platform::DeleteFile(file);
    throw HandOverError(GetMessageText(noTextMessage));
  }
  std::string folder = ReadProgramFolder(store);
  if (folder.empty()) {
    platform::DeleteFile(file);
    throw HandOverError(GetMessageText(226));
  }
  // StartMainProgram concatenates the folder and the file name directly, so the slash is needed.
  if (folder.back() != '/') folder += '/';
  StartMainProgram(folder, {file, switchArg});
}

}  // namespace orvane::plugins
