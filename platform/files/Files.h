#pragma once
// The files-and-folders layer: where the program lives, the system's temporary and
// documents folders, existence and size tests, exclusive creation, 64-bit positional
// I/O and folder listing by a wildcard mask. POSIX and std::filesystem only, no Qt, so
// the plug-ins and common/ can use it. Paths are UTF-8 with "/" as the separator;
// every folder this layer answers ends with "/". Nothing here throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

// Folder of the running program (from /proc/self/exe), with a trailing "/".
std::string ExeFolderPath();
// $TMPDIR when set and not empty, otherwise "/tmp/"; with a trailing "/".
std::string SystemTempFolder();
// The user's documents folder: $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of
// user-dirs.dirs in $XDG_CONFIG_HOME (or ~/.config), else ~/Documents when it exists,
// else the home folder; with a trailing "/".
std::string DocumentsFolder();

// True for an existing entry that is not a folder (symbolic links are followed).
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// True for a regular file (symbolic links are followed) that this user may run.
bool IsProgramFile(const std::string& path);
// True for any existing entry, file or folder.
bool PathExists(const std::string& path);
// Creates the folder and any missing parents; true when the folder exists afterwards.
bool ForceDirectories(const std::string& path);
// Creates an empty file with mode 0600 only when no entry of that name exists
// (O_CREAT | O_EXCL). True only when this call created it, so of several processes
// racing for one name exactly one wins. On failure *error (when given) receives errno:
// EEXIST when the name was taken, anything else when the folder cannot be written.
bool CreateExclusive(const std::string& path, int* error = nullptr);
// Whether path is a folder fit to hold the program's private files: a real folder (not
// a symbolic link to one) owned by this user and writable by nobody else. A folder that
// fails this may be someone else's, who could read or swap what is written there.
bool IsPrivateFolder(const std::string& path);
// Creates the folder with mode 0700, and any missing parents as ForceDirectories does;
// true when this call made it.
bool CreatePrivateFolder(const std::string& path);
// Makes a fresh folder with mode 0700 named prefix followed by six random characters
// (mkdtemp) and answers it with a trailing "/"; empty when it cannot be made.
std::string MakePrivateFolder(const std::string& prefix);
// Size in bytes of an existing file; -1 when it is missing or is a folder.
std::int64_t FileSize64(const std::string& path);
// Removes a file (not a folder); true when it was removed.
bool DeleteFile(const std::string& path);
// Bytes this user may still write on the file system that holds path (a file or a
// folder); -1 when it cannot be told.
std::int64_t FreeRoom(const std::string& path);
// Whether this user may make files in folder: an existing folder that it may write and
// enter, on a file system that is not read-only.
bool FolderWritable(const std::string& folder);

// An open file descriptor, closed by the destructor. Positional reads and writes take
// 64-bit offsets and never move the shared file position; Read/Write work at it.
// Files are never opened for writing through a symbolic link (ELOOP): the program writes
// only files of its own, so a link in their place is a trap set by someone else.
class File {
 public:
  enum class Mode {
    Read,       // existing file, read only
    ReadWrite,  // existing file, read and write
    Create,     // created when missing and emptied, read and write
    Append,     // created when missing; every Write goes to the end
  };

  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  // False on failure; Error() then holds errno.
  bool Open(const std::string& path, Mode mode);
  bool IsOpen() const { return fd_ >= 0; }
  // Closes the descriptor; false when the system reported an error on closing.
  bool Close();
  int Error() const { return error_; }

  // Bytes actually transferred; fewer than asked only at the end of the file (reads)
  // or on an error (Error() tells), -1 when nothing could be transferred because of an
  // error. Interrupted calls are resumed.
  std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count);
  std::int64_t WriteAt(std::int64_t offset, const void* data, std::size_t count);
  std::int64_t Read(void* buffer, std::size_t count);
  std::int64_t Write(const void* data, std::size_t count);
  // Size of the open file, -1 on error.
  std::int64_t Size();

 private:
  int fd_ = -1;
  int error_ = 0;
};

// A file held locked (flock, exclusive) by this process while the object lives. The lock
// goes with the process however it ends, so a file whose lock can be taken is held by no
// running program, whatever process has since been given the pid of the one that made it.
class HeldFile {
 public:
  HeldFile() = default;
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Opens an existing plain file (never through a link) and takes its lock without
  // waiting: false when it is missing or another open holds the lock.
  bool TakeExisting(const std::string& path);
  // Creates path (mode 0600, only when no entry has the name) and locks it.
  bool Create(const std::string& path);
  // Locks the folder itself (nothing is made in it), waiting up to waitMs while another
  // open holds it: false when it cannot be opened or the time ran out, and at once when
  // the holder is a stopped process (Ctrl+Z), which may never let go.
  bool HoldFolder(const std::string& folder, int waitMs);
  // Writes bytes at the file's end; false when they could not all be written.
  bool Append(std::string_view bytes);
  // The file's whole content (at most limit bytes).
  std::string ReadAll(std::size_t limit) const;
  bool IsHeld() const { return fd_ >= 0; }
  // Unlocks and closes.
  void Release();

 private:
  int fd_ = -1;
};

struct DirEntry {
  std::string name;      // the entry's own name
  std::string fullPath;  // folder + name
  std::int64_t size = 0; // bytes; 0 for folders
  bool isDirectory = false;
  bool isRegularFile = false;      // a plain file itself, not a link to one
  std::int64_t modifiedSeconds = 0; // last change of the entry itself, seconds since 1970
};

// Entries of folder whose names match mask ("*" any run, "?" one character; "*.*"
// means every entry, as such masks have always been written), other than "." and "..",
// sorted by name. A missing or unreadable folder gives an empty list.
std::vector<DirEntry> ListByMask(const std::string& folder, const std::string& mask);

}  // namespace orvane::platform
