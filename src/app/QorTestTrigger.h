#pragma once

#include "app/QorProgramRun.h"

// The program's test-only trigger, read at start only by a test build of the program (built with
// VANTOR_TEST_HOOKS): a crash inside the heap staged by the program itself, so a test need not race
// a signal against it. With kHeapCrash set to a number of milliseconds in the environment, once
// the ready crash copy of the opened scene is current the program runs the line kEdit as the
// Script Editor runs its script, and that long after it the main thread faults (SIGSEGV) inside
// the C library's heap with its lock held (QorHeapLockedFault).
namespace QorTestTrigger {

inline constexpr const char* kHeapCrash = "VANTOR_TEST_HEAP_CRASH";
inline constexpr const char* kEdit = "create polyCube \"Marker\"";

// Sets options.started when the environment asks for the trigger.
void ArmFromEnvironment(QorProgramRun::Options& options);

} // namespace QorTestTrigger
