// The allocator seam.
#include "base/allocator.h"

#include <cstdlib>

namespace trl {
namespace {

const Allocator kLibcAllocator = {std::malloc, std::realloc, std::free};
const Allocator *g_allocator = &kLibcAllocator;

}  // namespace

const Allocator *set_allocator(const Allocator *allocator) {
  const Allocator *previous = g_allocator;
  // A null argument brings back the C library's allocator. The previous allocator is returned so
  // the caller can put it back later.
  g_allocator = allocator ? allocator : &kLibcAllocator;
  return previous;
}

// Each call goes through whichever allocator is installed at that moment, so a block should be
// released while the allocator that made it is still in place.
void *raw_allocate(size_t size) { return g_allocator->allocate(size); }
void *raw_reallocate(void *block, size_t size) { return g_allocator->reallocate(block, size); }
void raw_release(void *block) { g_allocator->release(block); }

}  // namespace trl
