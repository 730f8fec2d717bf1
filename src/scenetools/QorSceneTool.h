#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <vector>

class QorHistoryManager;
class QorHistoryRecord;
class QorMessageManager;
class QorObject;
class QorSelectionManager;
class QorWorld;
class QorWorldNode;

// What a scene tool works on: the scene, its selection, the undo history and the bus its updates go
// out on. Any of history and bus may be null (nothing is recorded or announced).
struct QorSceneToolContext {
    QorWorld* world = nullptr;
    QorSelectionManager* selection = nullptr;
    QorHistoryManager* history = nullptr;
    QorMessageManager* bus = nullptr;
};

// A scene tool is made when its dialog opens and deleted when it closes. The dialog binds its
// controls to the tool's public fields and calls Compute after every change, so the scene shows
// the result live; Revert takes the result back (Cancel), and deleting the tool keeps whatever is
// left as one undo step. Each tool's destructor commits.
class QorSceneTool {
public:
    static constexpr int32_t kBroadcastParam = 255;

    explicit QorSceneTool(const QorSceneToolContext& context) : context_(context) {}
    QorSceneTool(const QorSceneTool&) = delete;
    QorSceneTool& operator=(const QorSceneTool&) = delete;
    virtual ~QorSceneTool() = default;

    // Whether the selection fits the tool; when it does not, the user is told why (an information
    // box) and false is returned.
    virtual bool CanRun() = 0;
    virtual void Compute() = 0;
    virtual void Revert() = 0;
    // The parameters back to their defaults; the scene is not touched.
    virtual void Reset() = 0;
    // The name the tool's messages are sent under.
    virtual const char* GetSenderName() const = 0;

    const QorSceneToolContext& GetContext() const { return context_; }

protected:
    // The visible nodes of the selection in its order (hidden or unknown ids are skipped).
    std::vector<QorWorldNode*> SelectedNodes() const;
    // A leaf that is not a camera's or light's target.
    static bool IsLeafSource(const QorWorldNode& node);
    static bool IsObjectSource(const QorWorldNode& node);
    // The Object a node's stack ends in, or null.
    static const QorObject* ResultObject(const QorWorldNode& node);
    // The only selected node when it is a leaf source, else null: what the copying tools copy.
    QorWorldNode* SelectedLeafSource() const;
    // An information box with the text; false, for CanRun to return.
    static bool Refuse(const char* text);
    // What the copying tools answer when the selection is not one leaf node.
    static constexpr const char* kSingleLeaf = "Only a single leaf node can be selected.";
    void Push(QorHistoryRecord* record) const;
    void Send(int32_t id) const;

    QorSceneToolContext context_;
};
