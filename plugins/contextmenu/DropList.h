#pragma once
// The drop list: file names, each ended by a zero byte, the list ended by an empty
// name. Built by the host from its arguments and read by the extension; the block is
// outside input to the reader, which never reads past its end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::plugins {

// The block for names (a name holding a zero byte is cut there).
std::string MakeDropList(const std::vector<std::string>& names);

// How many names the block holds (up to an empty name or its end).
std::uint32_t DropListCount(const std::string& block);
// Copies name i into buffer (size bytes with the ending zero) and answers its length;
// 0 when i is out of range, the name does not fit or buffer is null.
std::uint32_t DragQueryFile(const std::string& block, std::uint32_t i, char* buffer, std::uint32_t size);

}  // namespace orvane::plugins
