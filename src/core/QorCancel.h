#pragma once

// The engine's Escape cancel flag. The keyboard handling sets it when Escape is pressed; a long
// operation clears it when it starts and polls it between units of work. Reading never clears it,
// and any thread may read or write it.
namespace QorCancel {

void Set();
void Clear();
bool IsCancelRequested();

} // namespace QorCancel
