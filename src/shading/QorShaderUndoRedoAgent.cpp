#include "shading/QorShaderUndoRedoAgent.h"

#include "core/QorMessageManager.h"

QorShaderUndoRedoAgent::~QorShaderUndoRedoAgent() {
    if (bus_ != nullptr)
        bus_->RemoveClient(this);
}

void QorShaderUndoRedoAgent::JoinBus(QorMessageManager* bus) {
    if (bus_ != nullptr)
        bus_->RemoveClient(this);
    bus_ = bus;
    if (bus_ != nullptr)
        bus_->AddClient(this);
}
