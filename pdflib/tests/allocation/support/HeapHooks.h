#pragma once
// The programs of the allocation tests replace operator new (HeapHooks.cpp): it counts the
// allocations made, and can set a flag at the first allocation of at least a size, so that a
// test calls work off at that moment.
#include <atomic>
#include <cstddef>

namespace heaphooks {

// How many allocations operator new has made so far.
extern std::atomic<std::size_t> allocations;
// While set, the first allocation of at least callOffAt bytes sets the flag it names (and
// clears itself).
extern std::atomic<bool>* callOffFlag;
extern std::size_t callOffAt;

}  // namespace heaphooks
