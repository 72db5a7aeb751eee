// The allocator every allocation of the runtime goes through. Tests install one that fails on purpose.
#pragma once

#include <cstddef>

namespace trl {

struct Allocator {
  void *(*allocate)(size_t size);                 // like malloc
  void *(*reallocate)(void *block, size_t size);  // like realloc
  void (*release)(void *block);                   // like free
};
// Installs an allocator (null: the C library's); returns the previous one.
const Allocator *set_allocator(const Allocator *allocator);
void *raw_allocate(size_t size);
void *raw_reallocate(void *block, size_t size);
void raw_release(void *block);

}  // namespace trl
