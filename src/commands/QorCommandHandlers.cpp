#include "commands/QorCommandHandlers.h"

#include "command/QorScriptProcessor.h"
#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"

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
    // keeping what they can build rather than being refused in turn; the node ids its nodes took
    // are given out again. The mark holds both: the world's next id above the history's number.
    global_.GetScriptManager().SetRefusalHooks(
        [this] {
            const QorWorld* world = global_.GetWorld();
            const int64_t nextId = world != nullptr ? world->GetNextId() : 0;
            return (nextId << 32) | static_cast<uint32_t>(global_.GetHistory().Mark());
        },
        [this](int64_t mark) {
            QorModifierStack::KeepGoingOutOfMemory keepGoing;
            global_.GetHistory().TakeBackSince(static_cast<int32_t>(static_cast<uint32_t>(mark)));
            if (QorWorld* world = global_.GetWorld())
                world->GiveBackIds(static_cast<int32_t>(mark >> 32));
        });
}

QorCommandHandlers::~QorCommandHandlers() {
    global_.GetScriptManager().SetRefusalHooks(nullptr, nullptr);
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
