#pragma once
// The store that cell objects are made in. A grid of a million cells makes a
// million objects of one size, and a document load makes them all at once:
// from the general heap each costs a header, a search and, in fresh memory,
// a page fault per 4 KB touched. The pool carves them from blocks of 2 MB
// (asked for as large pages where the system offers them) and lays them out
// one after another, so a load touches each page once and faults once per
// block. Each object is still freed on its own (a deleted row, a cleared
// cell); a block whose objects are all freed goes back to the system, but
// for one kept for the next objects.
//
// Under AddressSanitizer the pool hands every request to the general heap,
// so that the sanitizer still sees each object's use after free and leaks.

#include <cstddef>

namespace velt::cell_pool {

// Memory for one object of Size bytes (any size; a size above the pool's
// largest slot comes from the general heap). Raises std::bad_alloc.
void* Allocate(std::size_t Size);
// Gives back what Allocate(Size) returned.
void Release(void* P, std::size_t Size) noexcept;

// For tests: whether the pool is in use (not under AddressSanitizer), and
// the blocks it holds from the system now.
bool Active();
std::size_t BlocksHeld();

}  // namespace velt::cell_pool
