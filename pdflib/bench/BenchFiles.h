#pragma once
// Generated files of the PDF benchmarks: written once to the temporary folder and kept there,
// so that other programs can be timed on the same files, and the pieces of a cross-reference
// stream.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdflib/filters/Flate.h"

namespace benchfiles {

// The path of name in the temporary folder, written from make() when it does not exist yet.
inline std::string WriteOnce(const std::string& name, std::string (*make)()) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  if (!std::filesystem::exists(path)) {
    std::ofstream(path, std::ios::binary) << make();
    std::fprintf(stderr, "generated %s\n", path.c_str());
  }
  return path;
}

// One row of a cross-reference stream with /W [1 4 2].
inline std::string XRefRow(int type, std::uint64_t field2, int field3) {
  std::string row(1, static_cast<char>(type));
  for (int b = 3; b >= 0; --b) row += static_cast<char>((field2 >> (8 * b)) & 0xFF);
  row += static_cast<char>((field3 >> 8) & 0xFF);
  row += static_cast<char>(field3 & 0xFF);
  return row;
}

// The cross-reference stream object number (at offset, rows for 0..number with /W [1 4 2],
// catalog 1) and the file's end.
inline std::string XRefStreamTail(int number, std::size_t offset, const std::string& rows) {
  const std::string packed = orvane::pdf::DeflateString(rows);
  return std::to_string(number) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(number + 1) +
         " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
         " >>\nstream\n" + packed + "\nendstream\nendobj\nstartxref\n" + std::to_string(offset) + "\n%%EOF\n";
}

// Runs args in a child with standard output and error sent to /dev/null (looked up on PATH
// when search is set) and waits for it; true when it exited with 0. usage, when given,
// receives the child's resource usage.
inline bool RunQuiet(std::vector<std::string> args, bool search, rusage* usage = nullptr) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int started = search ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                             : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  rusage own{};
  while (wait4(pid, &status, 0, usage ? usage : &own) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace benchfiles
