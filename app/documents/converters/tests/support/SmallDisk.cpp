/*
 * Moves the calling thread into a new mount namespace and mounts a 64 KiB tmpfs on the folder;
 * each step runs only if the one before succeeded, and the destructor undoes just the steps the
 * flags record.
 */
#include "app/documents/converters/tests/support/SmallDisk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

namespace orvane::testing {

SmallDisk::SmallDisk(const std::string& folder) : folder_(folder) {
  std::filesystem::create_directories(folder);
  previous_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
  // The descriptor saved here lets the destructor rejoin this namespace through setns.
  if (previous_ < 0 || ::unshare(CLONE_NEWNS) != 0) return;
  entered_ = true;
  // Nothing mounted here reaches the rest of the machine.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
  ready_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
}

bool SmallDisk::MakeReadOnly() {
  return ready_ && ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

SmallDisk::~SmallDisk() {
  if (ready_) ::umount2(folder_.c_str(), MNT_DETACH);
  if (entered_) ::setns(previous_, CLONE_NEWNS);
  if (previous_ >= 0) ::close(previous_);
}

}  // namespace orvane::testing
