#pragma once

#include "core/QorMessageClient.h"
#include "core/QorString.h"

#include <cstdint>

class QorGlobal;
class QorHistoryRecord;
class QorMessageManager;
class QorWorldNode;

// Performs the undo records of nodes, transformations, surfaces, constraints and scene tools on
// QOR_MESSAGE_UNDOREDO: it builds the opposite record from the present state, pushes it onto the
// other list, restores, and sends the interface updates. A record whose held objects no longer
// exist is skipped: nothing is pushed, restored or sent. Kinds whose objects are not part of the
// program are answered and ignored. A node hidden by an undo or redo has its links switched off
// (DeactivateLinks: its constructor hides the resource it holds) and a node shown again has them
// switched on, as the delete command leaves a deleted node. A delete or move record may keep the
// index the node had among its parent's children (int 0); the undo puts it back there, and the
// opposite records keep it too. After a controller change was undone or redone
// (QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE) it applies the animation at the current time again, so
// that what the scene shows follows the restored keys. An open record (one that holds the state
// before its edit only) is closed with the state after it before a word runs, another step is
// pushed, or Undo or Redo runs, so that performing it puts back only what its edit changed. Main
// thread only.
class QorHistoryAgent : public QorMessageClient {
public:
    // Joins the bus (null joins nothing).
    QorHistoryAgent(QorGlobal& global, QorMessageManager* bus);
    QorHistoryAgent(const QorHistoryAgent&) = delete;
    QorHistoryAgent& operator=(const QorHistoryAgent&) = delete;
    ~QorHistoryAgent() override;

    // 1 for every QOR_MESSAGE_UNDOREDO, 0 for anything else.
    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "QorHistoryAgent"; }

    // Whether the agent performs the kind in this build.
    static bool Performs(int32_t kind);

private:
    // Takes the state after the edit of an open record; false while the edit has changed nothing.
    bool Close(QorHistoryRecord& record);
    void Perform(QorHistoryRecord& record);
    void Push(QorHistoryRecord& performed, QorHistoryRecord* opposite);
    void SendAll(const int32_t* ids, int count);
    void ApplyChangedKeys();
    // The held node when it is still part of the scene (visible or hidden in this world).
    QorWorldNode* Alive(QorWorldNode* node) const;

    // Each builds and pushes the opposite record, then restores; false when the record's objects
    // are gone and nothing was done.
    bool PerformNode(QorHistoryRecord& record);
    bool PerformTool(QorHistoryRecord& record);

    QorGlobal& global_;
    QorMessageManager* bus_;
};
