#include "commands/QorCommandHandlers.h"

#include "command/QorScriptProcessor.h"
#include "engine/QorGlobal.h"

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
}

QorCommandHandlers::~QorCommandHandlers() {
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
