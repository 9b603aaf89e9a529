#pragma once
// File names, sizes and times as the program shows them, command-line switches, and the
// names of temporary text files and recordings. Paths use "/"; the name
// routines also split at "\" so that names written on Windows still come apart.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/TempTextFiles.h"

namespace orvane {

// The name after the last separator (one trailing separator is ignored), trimmed.
// A double quote is a character of a name like any other: these four keep it. A caller
// given a whole path in quotes (a command line written for another shell) takes them off
// itself.
std::string FileNameOf(std::string_view path);
// FileNameOf without its last "." and what follows it.
std::string FileTitleOf(std::string_view path);
// What follows the last "." of the name; empty when the name has no ".". A "." in a
// folder name is not an extension.
std::string ExtensionOf(std::string_view path);
// The path up to and including its last separator; empty when it has none.
std::string FolderOf(std::string_view path);

// Size of an existing file; 0 when it is missing.
std::int64_t GetFileSize64(const std::string& fileName);

// "12 KB", "1,5 MB", "3 GB": KB up to 1 MiB, MB up to 1 GiB, GB above, with a decimal
// comma. twoDecimals asks for two decimals in KB and MB (a ",00" ending is dropped);
// without it KB are whole and MB keep one decimal. GB always take two decimals.
// Negative sizes show as "0 KB".
std::string FormatFileSize(bool twoDecimals, std::int64_t size);

// "hh:mm:ss", each at least two digits; hours take as many digits as they need.
// Negative times show as 00:00:00.
std::string FormatHhMmSs(std::int64_t seconds);

// Whether any command-line parameter equals the switch, ignoring ASCII case.
bool HasSwitch(std::string_view commandSwitch);

// Sets RecordingFileName to "Orvane<n>.<WaveFormatoFile>" (without a folder) for the
// first n from 1 whose file in WaveNomeDir does not exist.
void NextRecordingFileName();

// For every file of folder matching mask (folders left out): adds its full path to
// *list, 1 to *count and its size to *total, for each of these that is given. A missing
// folder adds nothing. Pumps events between entries.
void ListFolderFiles(const std::string& folder, const std::string& mask,
                     std::vector<std::string>* list = nullptr, std::int64_t* count = nullptr,
                     std::int64_t* total = nullptr);

// Appends source to destination (created when missing); nothing happens when source is
// missing or empty. Only the bytes the source holds when the call begins are read. With
// joinLines the source's lines are joined into paragraphs, one
// written per line with CR LF; otherwise the bytes are copied unchanged. Throws
// std::system_error when a file cannot be opened, read or written.
void AppendTextFile(const std::string& destination, const std::string& source, bool joinLines);

// The folder to take into use as TmpDir when wanted is asked for: wanted itself (made
// with mode 0700, and any missing parents, when it does not exist) when it is a private
// folder of ours (platform::IsPrivateFolder); otherwise, as wanted could be someone
// else's, a fresh private folder "orvanedr-XXXXXX" in the system's temporary folder.
// Answers with a trailing "/". Only when not even a fresh folder can be made is wanted
// answered, as nothing could be written anywhere else either.
std::string UsableTempFolder(const std::string& wanted);

// Writes bytes to path, replacing what the file held, or at its end with append. The file
// is created (mode 0644) when missing; a symbolic link in its place is refused. Throws
// std::system_error when the file cannot be opened or written.
void WriteFileBytes(const std::string& path, std::string_view bytes, bool append);

}  // namespace orvane
