#pragma once

#include "core/QorString.h"
#include "scenetools/QorSceneTool.h"

#include <cstdint>
#include <vector>

// Joins the geometry of several Object nodes into one new node: a copy of the first with its stack
// collapsed into an editable Object, holding copies of the other nodes' surfaces. The listed nodes
// stay as they are. Unlike the other tools it acts once, on Execute (the dialog's OK).
class QorToolMerge : public QorSceneTool {
public:
    static constexpr const char* kDefaultName = "Merged Object";

    explicit QorToolMerge(const QorSceneToolContext& context);

    // Always: the dialog lets the user pick the nodes.
    bool CanRun() override { return true; }
    // Nothing is shown before Execute.
    void Compute() override {}
    void Revert() override { Reset(); }
    void Reset() override;
    const char* GetSenderName() const override { return "QorToolMerge"; }

    // Appends the node unless it is listed already.
    void AddSource(QorWorldNode* node);
    void RemoveSource(QorWorldNode* node);
    void RemoveSourceAt(int index);
    bool Contains(const QorWorldNode* node) const;
    int32_t GetSourceCount() const { return static_cast<int32_t>(sources_.size()); }
    QorWorldNode* GetSource(int index) const;

    // Builds the merged node under the first node's parent, selects it and records one undo step;
    // null (and nothing changed) with fewer than two nodes or when the first node's stack cannot be
    // collapsed into an Object. A merge that runs out of memory throws std::bad_alloc with nothing
    // changed.
    QorWorldNode* Execute();

    uint8_t transformSources = 1;
    QorString name{kDefaultName};

private:
    // The clone of the first node made the merged node: its stack collapsed, the geometry baked when
    // asked, the other nodes' surfaces added. False when the stack gives no Object.
    bool Build(QorWorldNode& merged) const;

    std::vector<QorWorldNode*> sources_;
};
