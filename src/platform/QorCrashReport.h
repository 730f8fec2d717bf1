#pragma once

#include <cstdint>
#include <ucontext.h>

// The text report of a crash ("Vantor_crash.txt"): system, registers, code bytes, stack words and
// modules, written inside the crashed process from facts noted at Install.
namespace QorCrashReport {

// What a report is about.
struct Crash {
    int signal = 0; // 0 for a C++ exception
    uint32_t code = 0;
    const char* description = "";
    const ucontext_t* context = nullptr;
    bool accessViolation = false;
    bool write = false;
    uint64_t faultAddress = 0;
    const char* threadName = "";
    const char* what = nullptr;
};

// Notes what cannot be gathered safely later (program path, user, system name, time zone).
void NoteFacts();
// The program's name as the report gives it.
const char* ProgramName();
// Describes a signal with its code ("a Segmentation Fault (SIGSEGV)").
const char* Describe(int signal, int code);
// The error flag of a fault's context: bit 1 set for a write.
uint64_t ErrorCode(const ucontext_t* uc);
// Writes the report to path; false when the file cannot be created. whole: every byte of it was
// written and synced.
bool Write(const char* path, const Crash& crash, bool& whole);

} // namespace QorCrashReport
