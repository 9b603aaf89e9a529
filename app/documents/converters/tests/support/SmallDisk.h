#pragma once
// A folder whose disk fills up after 64 KiB, for the tests of what a conversion says
// when the temporary folder's disk is full, and which can be made read-only half-way.
#include <string>

namespace orvane::testing {

// A file system of its own mounted on folder (made when missing), in a mount namespace
// of the calling thread alone, which the thread leaves again at the end; programs the
// thread starts meanwhile see it too. Where mounting is not allowed nothing is mounted
// and Ready() is false.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Ready() const { return ready_; }
  // Mounts the disk read-only from now on; what is on it stays. False when it cannot be.
  bool MakeReadOnly();

 private:
  std::string folder_;
  int previous_ = -1;
  bool entered_ = false;
  bool ready_ = false;
};

}  // namespace orvane::testing
