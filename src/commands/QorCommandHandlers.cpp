#include "commands/QorCommandHandlers.h"

#include "command/QorScriptProcessor.h"
#include "engine/QorGlobal.h"

QorCommandHandlers::QorCommandHandlers(QorGlobal& global) : global_(global), files_(global), create_(global) {
    if (QorScriptProcessor* interpreter = global_.GetInterpreter()) {
        interpreter->SetCommandHandler(FileCommands, &files_);
        interpreter->SetCommandHandler(CreateCommand, &create_);
    }
}

QorCommandHandlers::~QorCommandHandlers() {
    if (QorScriptProcessor* interpreter = global_.GetInterpreter()) {
        interpreter->SetCommandHandler(FileCommands, nullptr);
        interpreter->SetCommandHandler(CreateCommand, nullptr);
    }
}

void QorCommandHandlers::SetWindow(QorCommandWindow* window) {
    files_.SetWindow(window);
    create_.SetWindow(window);
}
