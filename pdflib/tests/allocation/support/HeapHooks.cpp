/*
 * Replaces the global operator new and delete for the test programs. Allocate counts each request
 * and sets the named flag at the first request of at least callOffAt bytes, then takes memory from
 * malloc, which delete gives back with free.
 */
#include "pdflib/tests/allocation/support/HeapHooks.h"

#include <cstdlib>
#include <new>

namespace heaphooks {

std::atomic<std::size_t> allocations{0};
std::atomic<bool>* callOffFlag = nullptr;
std::size_t callOffAt = 0;

namespace {

void* Allocate(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (callOffFlag && size >= callOffAt) {
    callOffFlag->store(true);
    callOffFlag = nullptr;
  }
  // Zero bytes become one, so a zero-byte new does not see the null malloc may answer for size 0.
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace
}  // namespace heaphooks

void* operator new(std::size_t size) {
  if (void* p = heaphooks::Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return heaphooks::Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
