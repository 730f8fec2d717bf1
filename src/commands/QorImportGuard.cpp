#include "commands/QorImportGuard.h"

#include "commands/QorImportTrial.h"

#include "core/QorHistoryManager.h"
#include "core/QorResourceManager.h"
#include "core/QorSceneFile.h"
#include "engine/QorGlobal.h"
#include "interchange/import/QorImportScene.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace {

std::function<void()>& RealPassHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& ScanHook() {
    static std::function<void()> hook;
    return hook;
}

} // namespace

QorImportGuard::PlanAnswer QorImportGuard::Check(QorGlobal& global, QorImportPlan::Reader reader,
                                                 const QorImportCounts& counts, bool sceneKept) {
    PlanAnswer answer;
    answer.counts = counts;
    const int32_t sceneBytes = sceneKept && global.GetWorld() != nullptr ? global.GetSaveSize(0) : 0;
    const QorImportPlan::Verdict verdict = QorImportPlan::Check(reader, counts, sceneBytes);
    answer.refused = !verdict.saves || !verdict.fits;
    // A scene that could not be saved is the firmer answer; the memory figures stand beside it.
    if (!verdict.saves)
        answer.text = QorSceneFile::TooLargeText(verdict.saveBytes);
    else if (!verdict.fits)
        answer.text = QorImportPlan::kNoMemory;
    if (!verdict.fits)
        answer.lines = QorImportPlan::Lines(counts, verdict);
    return answer;
}

uint64_t QorImportGuard::FileBytes(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

bool QorImportGuard::RealPass(QorGlobal& global, const std::function<bool()>& read, bool& noMemory) {
    noMemory = false;
    QorWorld* world = global.GetWorld();
    QorWorldNode* root = world != nullptr ? world->GetRoot() : nullptr;
    const int32_t placed = root != nullptr ? root->GetChildCount() : 0;
    const int32_t filed = global.GetResourceManager().GetNextId();
    QorHistoryManager& history = global.GetHistory();
    const QorHistoryRecord* newest = history.GetUndoAt(0);
    // Room held for taking the pass out again: where memory ran out, what follows needs some. Past
    // the largest block the heap keeps for itself, so that it goes back to the system when freed.
    std::unique_ptr<char[]> reserve(new (std::nothrow) char[kCleanupReserve]);
    try {
        if (RealPassHook())
            RealPassHook()();
        return read();
    } catch (const std::bad_alloc&) {
        noMemory = true;
    }
    reserve.reset();
    // Each step frees memory: one that still finds too little (a client of the bus keeping what it
    // hears) is taken again, from where it stopped.
    QorResourceManager& resources = global.GetResourceManager();
    for (int tries = 0; tries < kCleanupTries; ++tries) {
        try {
            // Newest first: nodes before the resources their surfaces name.
            if (root != nullptr)
                for (int32_t i = root->GetChildCount() - 1; i >= placed; --i)
                    QorImportScene::DiscardNode(root->GetChild(i));
            for (int32_t id = resources.GetNextId() - 1; id >= filed; --id)
                if (resources.Find(id, false) != nullptr)
                    resources.Remove(id);
            while (history.GetUndoCount() > 0 && history.GetUndoAt(0) != newest)
                history.DiscardNewestUndo();
            QorImportScene(world, nullptr).SendClosingMessages("QorImportGuard");
            break;
        } catch (const std::bad_alloc&) {
        }
    }
    return false;
}

bool QorImportGuard::MoveIn(QorGlobal& global, QorImportTrial& trial, const std::function<bool()>& buildAgain,
                            bool& noMemory) {
    bool moved = false;
    if (RealPass(global, [&] { return moved = trial.MoveInto(); }, noMemory))
        return true;
    if (noMemory || moved)
        return false;
    return RealPass(global, buildAgain, noMemory);
}

void QorImportGuard::SetRealPassHook(std::function<void()> hook) {
    RealPassHook() = std::move(hook);
}

void QorImportGuard::AfterScan() {
    if (ScanHook())
        ScanHook()();
}

void QorImportGuard::SetScanHook(std::function<void()> hook) {
    ScanHook() = std::move(hook);
}
