#pragma once
// File routines of the PDF library. File names are UTF-8 paths; both '/' and '\' separate
// folders. Handles are POSIX file descriptors.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::pdf {

class TOndaraWideFileStream;

// Opens an existing file. The mode's low two bits give the access (0 read, 1 write, 2 read and
// write), bits 4 to 7 the sharing the caller asks for (0 to 4). Answers the handle, or -1 for a
// mode outside these values or on failure; the caller closes the handle.
int ODRFileOpen(const std::string& name, int mode);
// Creates or truncates a file for reading and writing; the handle (closed by the caller) or -1.
int ODRFileCreate(const std::string& name);
// The file's last-write time as a local DOS date-time (date in the high 16 bits), or -1 when
// the name does not exist or is a folder.
std::int32_t ODRFileAge(const std::string& name);
// True when the name exists and is no folder.
bool ODRFileExists(const std::string& name);
// True when ODRFileOpen (ODRFileCreate for mode -1) succeeds; the handle is closed again.
bool ODRCanOpenFile(const std::string& name, int mode);
// Deletes the file; true on success.
bool ODRDeleteFile(const std::string& name);
// The part after the last '/' or '\'; the whole name when it holds neither.
std::string ODRExtractFileName(std::string_view name);
// The name up to and including the last '/' or '\'; empty when it holds neither.
std::string ODRExtractFilePath(std::string_view name);
// A new file stream (see TOndaraWideFileStream); throws as its constructor does.
// The caller owns the stream.
std::unique_ptr<TOndaraWideFileStream> ODRCreateFileStream(const std::string& name, int mode);

}  // namespace orvane::pdf
