#include "commands/QorCommandHandlers.h"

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

#include <tuple>
#include <utility>
#include <vector>

namespace {

static_assert(std::tuple_size_v<decltype(QorStructGlobal::nameCounters)> == QorMemoryGuard::kNameCounters);

QorMemoryGuard::Ids ReadIds(const QorGlobal& global) {
    QorMemoryGuard::Ids ids;
    const QorWorld* world = global.GetWorld();
    const QorResourceManager* resources = world != nullptr ? world->GetResourceManager() : nullptr;
    ids.nextNodeId = world != nullptr ? world->GetNextId() : 0;
    ids.persistentHigh = resources != nullptr ? resources->GetPersistentHigh() : 0;
    if (const QorStructGlobal* editing = global.GetEditingState())
        ids.names = editing->nameCounters;
    return ids;
}

void GiveBackIds(QorGlobal& global, const QorMemoryGuard::Ids& ids) {
    if (QorStructGlobal* state = global.GetEditingState())
        state->nameCounters = ids.names;
    if (QorWorld* world = global.GetWorld()) {
        world->GiveBackIds(ids.nextNodeId);
        if (QorResourceManager* resources = world->GetResourceManager())
            resources->GiveBackPersistentHigh(ids.persistentHigh);
    }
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
    global_.GetScriptManager().SetRefusalHook([this]() -> QorScriptManager::TakeBackHook {
        const QorMemoryGuard::Ids ids = ReadIds(global_);
        const int32_t mark = global_.GetHistory().Mark();
        std::vector<int32_t> selected = global_.GetSelection().GetIds();
        return [this, ids, mark, selected = std::move(selected)] {
            QorModifierStack::KeepGoingOutOfMemory keepGoing;
            // Ids are given back only when no step of the word is left to hold them.
            const bool whole = global_.GetHistory().TakeBackSince(mark);
            global_.GetSelection().PutBack(selected);
            if (!whole)
                return;
            GiveBackIds(global_, ids);
        };
    });
    // A gesture of the window refused whole gives back the same ids.
    QorMemoryGuard::SetIdCounters([this] { return ReadIds(global_); },
                                  [this](const QorMemoryGuard::Ids& ids) { GiveBackIds(global_, ids); });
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
