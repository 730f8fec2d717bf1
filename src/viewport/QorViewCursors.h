#pragma once

#include <Qt>

#include <cstdint>

// The views' cursor table: a resource id per index (0 where none), and the standard shape each
// drawn cursor stands for until the bundled pictures exist.
namespace QorViewCursors {

constexpr int kCount = 128;
int32_t GetResourceId(int index);
Qt::CursorShape GetShape(int index);

} // namespace QorViewCursors
