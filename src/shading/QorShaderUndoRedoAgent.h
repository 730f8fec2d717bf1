#pragma once

#include "core/QorMessageClient.h"

class QorMessageManager;

// Performs the undo records of shaders, textures and materials (kinds 46 to 65). It is one of the
// engine's static objects, built first, and joins the bus later, when the main frame is created.
// Until the shading language exists it performs nothing.
class QorShaderUndoRedoAgent : public QorMessageClient {
public:
    QorShaderUndoRedoAgent() = default;
    QorShaderUndoRedoAgent(const QorShaderUndoRedoAgent&) = delete;
    QorShaderUndoRedoAgent& operator=(const QorShaderUndoRedoAgent&) = delete;
    ~QorShaderUndoRedoAgent() override;

    void JoinBus(QorMessageManager* bus);
    int OnMessage(int32_t id, int32_t param, intptr_t data) override { return 0; }
    QorString GetClientName() const override { return "QorShaderUndoRedoAgent"; }

private:
    QorMessageManager* bus_ = nullptr;
};
