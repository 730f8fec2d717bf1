#pragma once

#include "interchange/import/QorImportPlan.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QorGlobal;
class QorImportTrial;

// The two safeguards every import runs under, whichever way it was asked for: the plan, checked
// before anything is built, and the guard around what changes the scene (the move of what the
// import built, or a build straight into it), which an allocation failure ends in the same
// refusal as the plan's, with what had reached the scene taken out again.
class QorImportGuard {
public:
    // Held through the guarded pass and freed before what it brought is taken out again.
    static constexpr size_t kCleanupReserve = size_t{33} << 20;
    static constexpr int kCleanupTries = 8;

    // What a plan said: refused, with its text (the scene too large to be saved, or else the memory
    // text) and, when memory refused it, the dialog's lines giving the planned and available figures.
    struct PlanAnswer {
        bool refused = false;
        QorImportCounts counts;
        std::string text;
        std::vector<std::string> lines;
    };

    // The counts checked against what a scene file holds, the open scene's save with them, and
    // against what the process can get, the open scene's ready copy in the margin. sceneKept false:
    // the import replaces the open scene, which then counts for neither.
    static PlanAnswer Check(QorGlobal& global, QorImportPlan::Reader reader, const QorImportCounts& counts,
                            bool sceneKept = true);
    // The size of the file `path` names, 0 when it cannot be read.
    static uint64_t FileBytes(const std::string& path);

    // A pass that changes the scene: its answer, or false with `noMemory` set when memory ran out
    // in it; then the nodes it placed under the root, the resources it filed and the undo steps it
    // pushed are taken out again, newest first, and the node and resource ids it took are handed
    // out again.
    static bool RealPass(QorGlobal& global, const std::function<bool()>& read, bool& noMemory);

    // Said before an import changes the scene (a word's, or its dialog's within the word): should
    // the line still be refused for memory (no room for its answer or its history entry), what the
    // import brought is taken out again as after a pass that ran out, and the ids it took are
    // handed out again; nothing once another scene has replaced the one it was said in.
    static void PutBackWhenRefused(QorGlobal& global);

    // What the trial built moved into the scene under RealPass's guard. Where the scene has
    // handed out the trial's ids meanwhile, `buildAgain` builds the file into the scene instead,
    // under the same guard. False with `noMemory` set when memory ran out (then nothing of the
    // file stays), or `buildAgain`'s answer.
    static bool MoveIn(QorGlobal& global, QorImportTrial& trial, const std::function<bool()>& buildAgain,
                       bool& noMemory);

    // Called by every import between its scan and the passes after it: runs the scan hook.
    static void AfterScan();
    // Test builds: run between an import's scan and its trial (a test replaces the file there).
    // Null removes it.
    static void SetScanHook(std::function<void()> hook);

    // Test builds: run at the start of every guarded pass (a test lowers the address limit there,
    // so the pass runs out of memory as a larger file would). Null removes it.
    static void SetRealPassHook(std::function<void()> hook);
};
