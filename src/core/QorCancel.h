#pragma once

// The engine's Escape cancel flag. The keyboard handling sets it when Escape is pressed; a long
// operation clears it when it starts and polls it between units of work. Reading never clears it,
// and any thread may read or write it.
namespace QorCancel {

// Run by IsCancelRequested before it reads the flag: where the application lets its queued key
// messages through, so that an Escape pressed during a long operation reaches the flag.
using PollHook = void (*)();

void Set();
void Clear();
bool IsCancelRequested();
// Null (the start) polls nothing.
void SetPollHook(PollHook hook);

} // namespace QorCancel
