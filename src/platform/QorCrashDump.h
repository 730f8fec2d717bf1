#pragma once

#include "platform/QorCrashReport.h"

// The dump of a crash ("Vantor_crash.dmp"): a stack trace of every thread of the process, each
// thread recording its own when signalled, then the process maps.
namespace QorCrashDump {

// Installs the handler of the signal that asks a thread for its trace (before any crash).
bool Install();
// Writes the dump to path; nothing when the file cannot be created. True when every byte of it
// was written and synced.
bool Write(const char* path, const QorCrashReport::Crash& crash);

} // namespace QorCrashDump
