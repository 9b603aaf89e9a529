/*
 * Helpers that make codec fixtures by running external image tools inside throwaway folders, then
 * read values back out of what the tools write. Each ScratchFolder owns a fresh folder under the
 * temporary directory and deletes it when destroyed, and Write and Read move whole byte strings
 * through it. PilJpeg and FaxGroup4 pair such a folder with RunCommand, which runs a shell command
 * through popen. They answer the produced file only when the command exits with status 0.
 * TiffStripData and BigEndian32 then pick values out of those bytes.
 */
#include "pdflib/tests/support/CodecTools.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace orvane::pdf::codec_test {

ScratchFolder::ScratchFolder() {
  // Shared by every instance and atomic, so folders made in one process, from any thread, get
  // distinct numbers, while the process id keeps separate test processes apart; the second folder
  // of process 123 is pdflib_codecs_123_1.
  static std::atomic<int> counter{0};
  folder_ = std::filesystem::temp_directory_path() /
            ("pdflib_codecs_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path path = Path(name);
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // the path is answered.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

std::string ScratchFolder::Read(const std::string& name) const { return ReadFileBytes(Path(name)); }

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RunCommand(const std::string& command, int* exitCode) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    if (exitCode) *exitCode = -1;
    return output;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = ::pclose(pipe);
  // A command ended by a signal also answers -1, the same as a failed popen.
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

std::string PilJpeg(const std::string& body) {
  ScratchFolder folder;
  const std::string out = folder.Path("pil.jpg").string();
  int status = 0;
  RunCommand("/usr/bin/python3 -c \"from PIL import Image; out='" + out + "'; " + body + "\" 2>&1", &status);
  return status == 0 ? folder.Read("pil.jpg") : std::string();
}

std::uint32_t BigEndian32(const std::string& bytes, std::size_t offset) {
  if (offset + 4 > bytes.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
  // Only the first byte needs the cast: shifted left by 24 as an int, a byte of 0x80 or more would
  // reach the sign bit. Bytes 00 00 01 02 give 258.
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

}  // namespace orvane::pdf::codec_test

namespace orvane::pdf::codec_test {

std::string TiffStripData(const std::string& tiff) {
  if (tiff.size() < 8) return {};
  const bool little = tiff[0] == 'I';
  auto u16 = [&](std::size_t at) -> std::uint32_t {
    if (at + 2 > tiff.size()) return 0;
    const auto a = static_cast<unsigned char>(tiff[at]), b = static_cast<unsigned char>(tiff[at + 1]);
    return little ? a | (b << 8) : (a << 8) | b;
  };
  auto u32 = [&](std::size_t at) -> std::uint32_t {
    return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2);
  };
  const std::size_t ifd = u32(4);
  const std::uint32_t entries = u16(ifd);
  std::uint32_t offset = 0, count = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t at = ifd + 2 + 12 * i;
    const std::uint32_t tag = u16(at), type = u16(at + 2), values = u32(at + 4);
    // Only entries holding a single value are read, so a file with several strips leaves count at
    // 0 and answers empty.
    if (values != 1) continue;
    const std::uint32_t value = type == 3 ? u16(at + 8) : u32(at + 8);
    if (tag == 273) offset = value;
    if (tag == 279) count = value;
  }
  // The sum is taken in size_t so a large offset plus count cannot wrap.
  if (count == 0 || std::size_t{offset} + count > tiff.size()) return {};
  return tiff.substr(offset, count);
}

std::string RawPbm(int width, int height, const std::string& rows) {
  return "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n" + rows;
}

std::string FaxGroup4(int width, int height, const std::string& rows) {
  ScratchFolder folder;
  const std::string pbm = folder.Write("in.pbm", RawPbm(width, height, rows));
  int status = 0;
  // One strip of up to 100000 rows holds the whole picture, which is the single-strip shape
  // TiffStripData reads.
  RunCommand("pamtotiff -g4 -rowsperstrip 100000 " + pbm + " > " + folder.Path("out").string() + " 2>/dev/null", &status);
  return status == 0 ? TiffStripData(folder.Read("out")) : std::string();
}

}  // namespace orvane::pdf::codec_test
