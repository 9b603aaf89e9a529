#pragma once
// Helpers for codec tests that make fixtures with, or check results against, the command-line
// image tools installed by tools/install-deps.sh.
#include <cstdint>
#include <filesystem>
#include <string>

namespace orvane::pdf::codec_test {

// A folder of its own under the temporary folder, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path Path(const std::string& name) const { return folder_ / name; }
  std::string Write(const std::string& name, const std::string& bytes) const;  // answers the path
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path folder_;
};

// Runs command through the shell; answers its standard output and sets exitCode.
std::string RunCommand(const std::string& command, int* exitCode = nullptr);

// The JPEG file a Python PIL one-liner body writes to the file named out (PIL writes CMYK
// pictures inverted, with Adobe's marker, as Photoshop does); empty when it fails.
std::string PilJpeg(const std::string& body);

// The bytes of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// Big-endian 32-bit value at bytes[offset].
std::uint32_t BigEndian32(const std::string& bytes, std::size_t offset);

}  // namespace orvane::pdf::codec_test

namespace orvane::pdf::codec_test {

// The image data of a single-strip TIFF file (the first strip of its first directory); empty
// when the file is not such a TIFF.
std::string TiffStripData(const std::string& tiff);

// A raw PBM (P4) file of a 1-bit picture in rows of (width + 7) / 8 bytes, 1 black.
std::string RawPbm(int width, int height, const std::string& rows);

// The picture of RawPbm coded as CCITT Group 4 data by libtiff's pamtotiff; empty when the
// tool fails.
std::string FaxGroup4(int width, int height, const std::string& rows);

}  // namespace orvane::pdf::codec_test
