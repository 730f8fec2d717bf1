#pragma once

#include <cstddef>

// The memory of the draw commands: blocks of a few sizes, kept on free lists once a frame has
// destroyed its commands and handed out again to the next frame's, so a frame of thousands of
// commands takes nothing from the heap once one frame as large has been drawn. What the lists hold
// stays with the program, as much as the largest frame needed. Any thread, each with lists of its own
// and no lock (the views make commands on the interface thread only; a test's thread has its own).
// Under a sanitizer every block comes from the heap, so that a use after free is still caught.
namespace QorGLCommandMemory {

void* Take(std::size_t size);
void Give(void* memory, std::size_t size);

} // namespace QorGLCommandMemory
