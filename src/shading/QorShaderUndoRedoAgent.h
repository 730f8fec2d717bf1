#pragma once

#include "core/QorMessageClient.h"

#include <cstdint>

class QorHistoryManager;
class QorHistoryRecord;
class QorMessageManager;
class QorResource;
class QorResourceManager;

// Performs the undo records of shaders, textures and materials (kinds 46 to 65): files the
// opposite record, restores what the record holds and announces the change. It is one of the
// engine's static objects, built first; the engine hands it the history and the resources once
// they exist, and it joins the bus when the main frame is created.
class QorShaderUndoRedoAgent : public QorMessageClient {
public:
    QorShaderUndoRedoAgent() = default;
    QorShaderUndoRedoAgent(const QorShaderUndoRedoAgent&) = delete;
    QorShaderUndoRedoAgent& operator=(const QorShaderUndoRedoAgent&) = delete;
    ~QorShaderUndoRedoAgent() override;

    void JoinBus(QorMessageManager* bus);
    // Where opposite records go and resources are put back; without them a record is answered and
    // left alone.
    void SetServices(QorHistoryManager* history, QorResourceManager* resources);
    // Shutdown: leaves the bus. Undo-redo: performs records of kinds 46..65 and answers 1 for any
    // record. Everything else: 0.
    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "QorShaderUndoRedoAgent"; }

    // Right after the edit of a record of kinds 50, 54, 57, 58, 62 or 64: keeps a copy of the
    // resource's state in the record beside the one taken before, so that Undo and Redo write back
    // only the parts the edit changed (QorChangedParts). A record without it is restored whole.
    static void NoteEditDone(QorHistoryRecord& record);

private:
    void Perform(QorHistoryRecord& record);
    // Kinds 46..48, 51..53, 59..61: whether this step puts the resource back.
    void PutBack(QorResource& resource);
    void TakeOut(QorResource& resource);
    void Announce(int32_t first, intptr_t data, int32_t second);

    QorMessageManager* bus_ = nullptr;
    QorHistoryManager* history_ = nullptr;
    QorResourceManager* resources_ = nullptr;
};
