#include "commands/QorImportGuard.h"

#include "commands/QorImportTrial.h"

#include "command/QorScriptManager.h"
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

namespace {

// Where the scene stood before an import changed it: what taking the import out returns it to.
struct SceneMarks {
    int32_t placed = 0;
    int32_t filed = 1;
    const QorHistoryRecord* newest = nullptr;
    int32_t nextNodeId = 1;
    int32_t persistentHigh = 0;
    uint64_t world = 0;
};

SceneMarks MarkScene(QorGlobal& global) {
    SceneMarks marks;
    QorWorld* world = global.GetWorld();
    QorWorldNode* root = world != nullptr ? world->GetRoot() : nullptr;
    marks.placed = root != nullptr ? root->GetChildCount() : 0;
    marks.nextNodeId = world != nullptr ? world->GetNextId() : 1;
    marks.world = world != nullptr ? world->GetSerial() : 0;
    const QorResourceManager& resources = global.GetResourceManager();
    marks.filed = resources.GetNextId();
    marks.persistentHigh = resources.GetPersistentHigh();
    marks.newest = global.GetHistory().GetUndoAt(0);
    return marks;
}

// The nodes placed under the root since the marks, the resources filed and the undo steps pushed
// are taken out again, newest first, and the ids they took are handed out again. Each step frees
// memory: one that still finds too little (a client of the bus keeping what it hears) is taken
// again, from where it stopped.
void TakeOutSince(QorGlobal& global, const SceneMarks& marks) {
    QorWorld* world = global.GetWorld();
    QorWorldNode* root = world != nullptr ? world->GetRoot() : nullptr;
    QorResourceManager& resources = global.GetResourceManager();
    QorHistoryManager& history = global.GetHistory();
    for (int tries = 0; tries < QorImportGuard::kCleanupTries; ++tries) {
        try {
            // Newest first: nodes before the resources their surfaces name.
            if (root != nullptr)
                for (int32_t i = root->GetChildCount() - 1; i >= marks.placed; --i)
                    QorImportScene::DiscardNode(root->GetChild(i));
            for (int32_t id = resources.GetNextId() - 1; id >= marks.filed; --id)
                if (resources.Find(id, false) != nullptr)
                    resources.Remove(id);
            while (history.GetUndoCount() > 0 && history.GetUndoAt(0) != marks.newest)
                history.DiscardNewestUndo();
            QorImportScene(world, nullptr).SendClosingMessages("QorImportGuard");
            break;
        } catch (const std::bad_alloc&) {
        }
    }
    // No file can name them: the scene was never saved with what the import brought.
    if (world != nullptr)
        world->GiveBackIds(marks.nextNodeId);
    resources.GiveBackPersistentHigh(marks.persistentHigh);
    resources.GiveBackIds(marks.filed);
}

} // namespace

bool QorImportGuard::RealPass(QorGlobal& global, const std::function<bool()>& read, bool& noMemory) {
    noMemory = false;
    const SceneMarks marks = MarkScene(global);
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
    TakeOutSince(global, marks);
    return false;
}

void QorImportGuard::PutBackWhenRefused(QorGlobal& global) {
    global.GetScriptManager().AddLineTakeBack([&global, marks = MarkScene(global)] {
        // The marks of a scene replaced since (the import dialog's reset) name nothing in the new one.
        const QorWorld* world = global.GetWorld();
        if ((world != nullptr ? world->GetSerial() : 0) == marks.world)
            TakeOutSince(global, marks);
    });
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
