#include "app/CQorCrashDialog.h"
#include "app/QorHeapRetention.h"
#include "app/QorDisplayCheck.h"
#include "app/QorProgramRun.h"
#include "app/QorTestTrigger.h"
#include "core/QorCrashFiles.h"
#include "platform/QorAsanDefaults.h"
#include "platform/QorCrashCapture.h"
#include "platform/QorHangWatchdog.h"
#include "platform/QorLargePageHeap.h"
#include "platform/QorWorkerThreads.h"

#include <QApplication>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef VANTOR_ASAN_BUILD
#include <dlfcn.h>
#include <link.h>
#endif

namespace {

#ifdef VANTOR_ASAN_BUILD
int CollectLibraryName(dl_phdr_info* info, size_t, void* names) {
    const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    if (!name.empty() && name.find("linux-vdso") == std::string::npos)
        static_cast<std::vector<std::string>*>(names)->push_back(name);
    return 0;
}

// The leak check runs once the program has ended, after the GL driver (Mesa's DRI driver and the
// libraries it brought: libsensors, libdrm, libelf, libpciaccess) was closed and unmapped with the
// window's display: what those libraries keep for the process would then show as leaks from frames
// no rule can name. Every library loaded by the end of the event loop stays.
void PinLoadedLibraries() {
    // Names first: dlopen is not called while the loader's list is being walked.
    std::vector<std::string> names;
    dl_iterate_phdr(CollectLibraryName, &names);
    for (const std::string& name : names)
        if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
}
#endif

std::string ProgramPath(const char* argv0) {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return argv0;
    path[n] = '\0';
    return path;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything is allocated: the heap reads its large-page setting only at start-up.
    QorLargePageHeap::Restart(argv);
    QorHeapRetention::KeepFreedMemory();

    // The crash path starts the program again as the report process, which shows the crash dialog.
    if (argc >= 3 && std::strcmp(argv[1], CQorCrashDialog::kReportArgument) == 0) {
        QApplication qtApp(argc, argv);
        return CQorCrashDialog::RunReportProcess(QString::fromUtf8(argv[2]));
    }

    // Qt would abort without a display, and the crash capture would take that for a crash.
    if (!QorDisplayCheck::CanOpenDisplay()) {
        std::fprintf(stderr, "%s\n", QorDisplayCheck::kMessage);
        return 1;
    }

    // Before any other thread exists: only the watchdog may receive the hang signal.
    QorHangWatchdog::BlockHangSignal();
    QorCrashCapture::Install();
    QorCrashFiles::Arm();
    QorCrashCapture::SetReportCommand(CQorCrashDialog::ReportCommand(ProgramPath(argv[0]), QorCrashCapture::Folder()));
    QorWorkerThreads::SetCrashHandler([](const std::string& thread, const std::string& what) {
        QorCrashCapture::ReportException(thread.c_str(), what.c_str());
    });

    QorProgramRun::Options options;
#ifdef VANTOR_ASAN_BUILD
    // Before the window and its GL contexts go, and the driver with them.
    options.loopEnded = PinLoadedLibraries;
#endif
#if defined(VANTOR_TEST_HOOKS)
    QorTestTrigger::ArmFromEnvironment(options);
#endif
    int code = 0;
    if (QorCrashCapture::RunGuarded(QorCrashCapture::kMainThreadName,
                                    [&] { code = QorProgramRun::Run(argc, argv, options); }) != 0)
        return 0;
    return code;
}
