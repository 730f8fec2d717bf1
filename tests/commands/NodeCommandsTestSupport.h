#pragma once

// A small scene built through the words themselves, for the node and transformation words:
//
//   World
//   ├── Default Camera ── Default Camera.Target
//   ├── Box                 (poly cube)
//   ├── Ball                (poly sphere)
//   ├── G (group) ── Inner (poly cone), Sub (group)
//   └── Pair (group) ── A, B (poly cubes)

#include "commands/CommandsTestSupport.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorNodePropertiesHistory.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace commands_test {

class NodeSceneFixture : public CommandsFixture {
protected:
    NodeSceneFixture() {
        for (const char* line :
             {"create polyCube Box", "create polySphere Ball", "select -none", "group G", "create polyCone Inner",
              "parent G", "select G", "group Sub", "select -none", "group Pair", "create polyCube A", "parent Pair",
              "create polyCube B", "parent Pair", "select -none"})
            EXPECT_TRUE(Run(line).done) << line;
        global.GetHistory().Clear();
        listener->messages.clear();
    }

    QorWorldNode* Node(const char* name) const { return global.GetWorld()->FindNodeByName(name, false); }
    QorWorldNode* Root() const { return global.GetWorld()->GetRoot(); }
    std::vector<std::string> ChildNames(const QorWorldNode* node) const {
        std::vector<std::string> names;
        for (int i = 0; i < node->GetChildCount(); ++i)
            names.push_back(node->GetChild(i)->GetName().ToStdString());
        return names;
    }
    std::vector<std::string> SelectedNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < global.GetSelection().GetCount(); ++i) {
            const QorWorldNode* node = global.GetWorld()->FindNode(global.GetSelection().GetAt(i), false);
            names.push_back(node != nullptr ? node->GetName().ToStdString() : "?");
        }
        return names;
    }
    // Runs each line, failing the test when one is not done.
    void RunAll(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            const Outcome outcome = Run(line);
            ASSERT_TRUE(outcome.done) << line << ": " << outcome.text;
        }
    }
    // The lines inside a step of the node's properties, taken before them and closed after them as
    // the properties window's step is: the words stand for the window's change. Lines that change
    // nothing leave no step, as the window's change that changes nothing.
    void RunInPropertiesStep(const char* node, const std::vector<std::string>& lines) {
        std::unique_ptr<QorHistoryRecord> record(QorNodePropertiesHistory::MakeRecord(*Node(node)));
        ASSERT_NE(record, nullptr);
        RunAll(lines);
        if (!QorNodePropertiesHistory::Close(*record))
            return;
        record->SetOpen(false);
        global.GetHistory().PushUndo(record.release());
    }
    // The interface messages of the handlers since the last call, in order.
    std::vector<int32_t> UiMessages() {
        std::vector<int32_t> ids;
        for (const Listener::Message& m : listener->messages) {
            if (m.id == QOR_MESSAGE_UI_WORLD_TREE_UPDATE || m.id == QOR_MESSAGE_UI_SIDE_BAR_UPDATE ||
                m.id == QOR_MESSAGE_UI_VIEW_UPDATE || m.id == QOR_MESSAGE_ANIMATION_UPDATE ||
                m.id == QOR_MESSAGE_UI_MODIFIER_UPDATE)
                ids.push_back(m.id);
        }
        listener->messages.clear();
        return ids;
    }
    const QorHistoryRecord* NewestRecord() const { return global.GetHistory().GetUndoAt(0); }
};

constexpr int32_t TREE = QOR_MESSAGE_UI_WORLD_TREE_UPDATE;
constexpr int32_t SIDE = QOR_MESSAGE_UI_SIDE_BAR_UPDATE;
constexpr int32_t VIEW = QOR_MESSAGE_UI_VIEW_UPDATE;
constexpr int32_t ANIM = QOR_MESSAGE_ANIMATION_UPDATE;
constexpr int32_t MOD = QOR_MESSAGE_UI_MODIFIER_UPDATE;

} // namespace commands_test
