/*
 * Builds and reads drop lists, the zero-separated name blocks handed between host and extension.
 * MakeDropList writes each non-empty name followed by a zero byte, then one more zero byte.
 * DropListCount and DragQueryFile walk the same block from its start, and stop at the first empty
 * name or at the block's end. For example, {"/a", "/b c"} becomes "/a\0/b c\0\0", nine bytes, and
 * it counts as 2.
 */
#include "plugins/contextmenu/DropList.h"

#include <cstring>

namespace orvane::plugins {
namespace {

// Start and length of name i, or false.
bool FindName(const std::string& block, std::uint32_t i, std::size_t& start, std::size_t& length) {
  std::size_t at = 0;
  for (std::uint32_t n = 0; at < block.size(); ++n) {
    const std::size_t end = block.find('\0', at);
    const std::size_t stop = end == std::string::npos ? block.size() : end;
    // A zero byte right where a name should start means the list has ended, so names after it are
    // never reached.
    if (stop == at) return false;  // the empty name ends the list
    if (n == i) {
      start = at;
      length = stop - at;
      return true;
    }
    // The zero that ended this name is skipped; a block with no final zero makes stop the block's
    // size, so the loop ends.
    at = stop + 1;
  }
  return false;
}

}  // namespace

std::string MakeDropList(const std::vector<std::string>& names) {
  std::string block;
  for (const std::string& name : names) {
    // Anything from an embedded zero byte on is dropped, since that byte would split the name in
    // two.
    const std::string cut = name.substr(0, name.find('\0'));
    // An empty name is skipped, because in the block it would read as the end of the list.
    if (cut.empty()) continue;
    block += cut;
    block += '\0';
  }
  // The final zero marks the end; an empty vector gives a block of that one byte, which counts as
  // 0 names.
  block += '\0';
  return block;
}

std::uint32_t DropListCount(const std::string& block) {
  std::uint32_t count = 0;
  std::size_t at = 0;
  while (at < block.size() && block[at] != '\0') {
    ++count;
    const std::size_t end = block.find('\0', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return count;
}

std::uint32_t DragQueryFile(const std::string& block, std::uint32_t i, char* buffer, std::uint32_t size) {
  std::size_t start = 0, length = 0;
  // The length must be below size to leave room for the zero: "/abc" (4 bytes) with size 3 gives
  // 0, and nothing is written.
  if (!buffer || size == 0 || !FindName(block, i, start, length) || length >= size) return 0;
  std::memcpy(buffer, block.data() + start, length);
  buffer[length] = '\0';
  return static_cast<std::uint32_t>(length);
}

}  // namespace orvane::plugins
