#include "commands/QorCommandHandlers.h"

#include "commands/QorNotice.h"
#include "command/QorScriptProcessor.h"
#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorMemoryGuard.h"
#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

namespace {

static_assert(std::tuple_size_v<decltype(QorStructGlobal::nameCounters)> == QorMemoryGuard::kNameCounters);
static_assert(QorSelectionManager::kRefuseAbove + 1 == QorMemoryGuard::kSelectionRoom);

QorMemoryGuard::Ids ReadIds(QorGlobal& global) {
    QorMemoryGuard::Ids ids;
    const QorWorld* world = global.GetWorld();
    const QorResourceManager* resources = world != nullptr ? world->GetResourceManager() : nullptr;
    ids.nextNodeId = world != nullptr ? world->GetNextId() : 0;
    ids.persistentHigh = resources != nullptr ? resources->GetPersistentHigh() : 0;
    ids.nextResourceId = resources != nullptr ? resources->GetNextId() : 0;
    ids.linkNotes = world != nullptr ? world->GetLinkJournal().GetCount() : 0;
    if (const QorStructGlobal* editing = global.GetEditingState()) {
        ids.names = editing->nameCounters;
        ids.pickPending = editing->pickPending;
    }
    const QorSelectionManager& selection = global.GetSelection();
    ids.selectedCount = std::min(selection.GetCount(), static_cast<int32_t>(ids.selected.size()));
    for (int32_t i = 0; i < ids.selectedCount; ++i)
        ids.selected[static_cast<size_t>(i)] = selection.GetAt(i);
    return ids;
}

// A refused word or gesture leaves the selection it found; the ids it used are given back only when
// it was taken back whole, no step of it being left to hold them.
void GiveBackIds(QorGlobal& global, const QorMemoryGuard::Ids& ids, bool whole) {
    if (whole) {
        if (QorStructGlobal* state = global.GetEditingState()) {
            state->nameCounters = ids.names;
            // The pick a refused click made is taken back with it: the pick is pending again.
            state->pickPending = ids.pickPending;
        }
        if (QorWorld* world = global.GetWorld()) {
            world->GiveBackIds(ids.nextNodeId);
            // After the nodes: a node the refusal took away has no numbers to give back.
            world->GetLinkJournal().GiveBackSince(*world, ids.linkNotes);
            if (QorResourceManager* resources = world->GetResourceManager()) {
                resources->GiveBackPersistentHigh(ids.persistentHigh);
                // After the high: the ids of evaluation results it filed and destroyed go out again,
                // so the next operation numbers its resources as from a fresh start.
                resources->GiveBackIds(ids.nextResourceId);
            }
        }
    }
    if (!global.GetSelection().PutBack(
            std::span<const int32_t>(ids.selected.data(), static_cast<size_t>(ids.selectedCount))))
        return;
    // The side bar's tree and the views show the selection again, as after a word that selects.
    const QorString sender("QorCommandHandlers");
    global.GetBus().Send(sender, QorNotice::kSide, QorNotice::kParam, 0);
    global.GetBus().Send(sender, QorNotice::kView, QorNotice::kParam, 0);
}

} // namespace

QorCommandHandlers::QorCommandHandlers(QorGlobal& global)
    : global_(global), files_(global), create_(global), nodes_(global), stack_(global), time_(global), modes_(global),
      surfaces_(global), textures_(global), shaders_(global), materials_(global), windows_(global) {
    if (QorScriptProcessor* interpreter = global_.GetInterpreter()) {
        interpreter->SetCommandHandler(FileCommands, &files_);
        interpreter->SetCommandHandler(CreateCommand, &create_);
        interpreter->SetCommandHandler(NodeCommands, &nodes_);
        interpreter->SetCommandHandler(TransformCommands, &stack_);
        interpreter->SetCommandHandler(TimeCommands, &time_);
        interpreter->SetCommandHandler(ViewCommands, &modes_);
        interpreter->SetCommandHandler(SurfaceCommands, &surfaces_);
        interpreter->SetClassObject(ClassTextures, &textures_);
        interpreter->SetClassObject(ClassShaders, &shaders_);
        interpreter->SetClassObject(ClassMaterials, &materials_);
        interpreter->SetCommandHandler(SystemCommands, &windows_);
    }
    // A word refused for memory is taken back through the steps it recorded, their evaluations
    // keeping what they can build rather than being refused in turn; the node and resource ids
    // it used are given out again, and so are the numbers of the names it generated.
    // What every push of the line drops is held as long as its take-back may run. The results the
    // take-back builds again (of stages the word took apart, or of a flag it put back) are filed
    // under the ids results lost in the word, for as long as the line lasts.
    // The ids go back last, once the word's put-backs (an undo redone) have built again what
    // they take back.
    global_.GetScriptManager().SetRefusalHook([this]() -> QorScriptManager::Refusal {
        auto hold = std::make_shared<QorHistoryManager::Hold>(global_.GetHistory());
        const int32_t mark = global_.GetHistory().Mark();
        // The global's, which outlives any scene the line may replace.
        auto freed = std::make_shared<QorResourceManager::FreedResultsNote>(global_.GetResourceManager());
        // Whether the steps were taken back whole; unset while the take-back has not ended.
        auto whole = std::make_shared<std::optional<bool>>();
        return {[this, mark, hold, freed, whole] {
                    QorModifierStack::KeepGoingOutOfMemory keepGoing;
                    freed->Reuse();
                    *whole = global_.GetHistory().TakeBackSince(mark);
                },
                [this, ids = ReadIds(global_), whole] {
                    if (whole->has_value())
                        GiveBackIds(global_, ids, **whole);
                }};
    });
    // A refused gesture of the window gives back the same, and the link numbers its nodes gave
    // out (a copy, a pick or a merge links to the nodes it depends on), noted from its mark on.
    QorMemoryGuard::SetIdCounters(
        [this] {
            if (QorWorld* world = global_.GetWorld())
                world->GetLinkJournal().Hold();
            return ReadIds(global_);
        },
        [this](const QorMemoryGuard::Ids& ids, bool whole) { GiveBackIds(global_, ids, whole); },
        [this] {
            if (QorWorld* world = global_.GetWorld())
                world->GetLinkJournal().Forget();
        });
}

QorCommandHandlers::~QorCommandHandlers() {
    QorMemoryGuard::SetIdCounters(nullptr, nullptr);
    global_.GetScriptManager().SetRefusalHook(nullptr);
    if (QorScriptProcessor* interpreter = global_.GetInterpreter()) {
        interpreter->SetCommandHandler(FileCommands, nullptr);
        interpreter->SetCommandHandler(CreateCommand, nullptr);
        interpreter->SetCommandHandler(NodeCommands, nullptr);
        interpreter->SetCommandHandler(TransformCommands, nullptr);
        interpreter->SetCommandHandler(TimeCommands, nullptr);
        interpreter->SetCommandHandler(ViewCommands, nullptr);
        interpreter->SetCommandHandler(SurfaceCommands, nullptr);
        interpreter->SetClassObject(ClassTextures, nullptr);
        interpreter->SetClassObject(ClassShaders, nullptr);
        interpreter->SetClassObject(ClassMaterials, nullptr);
        interpreter->SetCommandHandler(SystemCommands, nullptr);
    }
}

void QorCommandHandlers::SetWindow(QorCommandWindow* window) {
    files_.SetWindow(window);
    create_.SetWindow(window);
    nodes_.SetWindow(window);
    stack_.SetWindow(window);
    time_.SetWindow(window);
    modes_.SetWindow(window);
    surfaces_.SetWindow(window);
    windows_.SetWindow(window);
}
