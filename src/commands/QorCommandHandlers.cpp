#include "commands/QorCommandHandlers.h"

#include "command/QorScriptProcessor.h"
#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"

#include <utility>
#include <vector>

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
        const QorWorld* world = global_.GetWorld();
        const QorResourceManager* resources = world != nullptr ? world->GetResourceManager() : nullptr;
        const int32_t nextNodeId = world != nullptr ? world->GetNextId() : 0;
        const int32_t persistentHigh = resources != nullptr ? resources->GetPersistentHigh() : 0;
        const int32_t mark = global_.GetHistory().Mark();
        std::vector<int32_t> selected = global_.GetSelection().GetIds();
        const QorStructGlobal* editing = global_.GetEditingState();
        const auto counters = editing != nullptr ? editing->nameCounters : decltype(editing->nameCounters){};
        return [this, nextNodeId, persistentHigh, mark, selected = std::move(selected), counters] {
            QorModifierStack::KeepGoingOutOfMemory keepGoing;
            // Ids are given back only when no step of the word is left to hold them.
            const bool whole = global_.GetHistory().TakeBackSince(mark);
            global_.GetSelection().PutBack(selected);
            if (!whole)
                return;
            if (QorStructGlobal* state = global_.GetEditingState())
                state->nameCounters = counters;
            if (QorWorld* world = global_.GetWorld()) {
                world->GiveBackIds(nextNodeId);
                if (QorResourceManager* resources = world->GetResourceManager())
                    resources->GiveBackPersistentHigh(persistentHigh);
            }
        };
    });
}

QorCommandHandlers::~QorCommandHandlers() {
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
