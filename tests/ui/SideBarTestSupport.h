#pragma once

// A scene for the side bar: a group "Grp" with two children, the default camera with its target, a
// spot light with its target, a node "Chained" with one constraint, a group "Secret" hidden from
// the tree with a child, and two nodes both named "Box". Messages are read back with their sender
// from the event log.

// Before any Qt header: its slots macro would break the record's templates.
#include "core/QorHistoryRecord.h"

#include "BarsTestSupport.h"
#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "scene/QorConstrainLockPosition.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sidebar_test {

struct Sent {
    int32_t id;
    std::string sender;
    bool operator==(const Sent& other) const { return id == other.id && sender == other.sender; }
};

inline std::ostream& operator<<(std::ostream& out, const Sent& sent) {
    return out << std::hex << sent.id << std::dec << " from " << sent.sender;
}

class SideBarFixture : public bars_test::BarsFixture {
protected:
    SideBarFixture() {
        for (const char* line : {"create polyCube Child1", "create polyCube Child2"})
            EXPECT_TRUE(Run(line).done) << line;
        SelectOnly({Id("Child1")});
        EXPECT_TRUE(Run("group Grp").done);
        SelectOnly({Id("Child2")});
        EXPECT_TRUE(Run("parent \"Grp\"").done);
        EXPECT_TRUE(Run("create lightSpot Spot").done);
        EXPECT_TRUE(Run("create polyCube Chained").done);
        QorWorldNode* chained = Node("Chained");
        auto* constraint =
            static_cast<QorConstrainLockPosition*>(QorConstrainLockPosition::Create(&chained->GetConstraints()));
        chained->GetConstraints().Append(constraint);
        EXPECT_TRUE(Run("create polyCube Hidden1").done);
        SelectOnly({Id("Hidden1")});
        EXPECT_TRUE(Run("group Secret").done);
        Node("Secret")->SetNotListed(true);
        EXPECT_TRUE(Run("create polyCube Box").done);
        EXPECT_TRUE(Run("create polyCube Box2").done);
        secondBox = Id("Box2");
        firstBox = Id("Box");
        Node("Box2")->SetName(QorString("Box"));
        global.GetSelection().Clear();
        global.GetHistory().Clear();
        // Sorting on every tree update is the user's choice; the tests that want it switch it on.
        global.GetEditingState()->treeSortFlags[QorStructGlobal::kSortAutomatic] = 0;
    }

    QorWorldNode* Node(const char* name) const { return global.GetWorld()->FindNodeByName(QorString(name), false); }
    int32_t Id(const char* name) const {
        const QorWorldNode* node = Node(name);
        return node != nullptr ? node->GetId() : -1;
    }
    QorWorldNode* NodeById(int32_t id) const { return global.GetWorld()->FindNode(id); }
    void SelectOnly(const std::vector<int32_t>& ids) {
        global.GetSelection().Clear();
        for (int32_t id : ids)
            global.GetSelection().Add(id);
    }
    std::vector<int32_t> Selection() const {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < global.GetSelection().GetCount(); ++i)
            ids.push_back(global.GetSelection().GetAt(i));
        return ids;
    }

    // The event log's next id: what Since reads from.
    int32_t Mark() const { return global.GetEventLog().GetNextId(); }
    std::vector<Sent> MessagesSince(int32_t mark, bool uiOnly = true) const {
        std::vector<Sent> sent;
        const QorEventManager& log = global.GetEventLog();
        for (int i = 0; i < log.GetCount(); ++i) {
            const QorEvent event = log.GetEvent(i);
            if (event.GetId() < mark || event.GetType() != QOR_EVENT_MESSAGE)
                continue;
            if (uiOnly && (event.GetCode() < 0x1100 || event.GetCode() > 0x11FF))
                continue;
            sent.push_back({event.GetCode(), event.GetSource().ToStdString()});
        }
        return sent;
    }
    std::vector<std::string> MenuEventsSince(int32_t mark) const {
        std::vector<std::string> texts;
        const QorEventManager& log = global.GetEventLog();
        for (int i = 0; i < log.GetCount(); ++i) {
            const QorEvent event = log.GetEvent(i);
            if (event.GetId() >= mark && event.GetType() == QOR_EVENT_MENU)
                texts.push_back(event.GetSource().ToStdString() + " " + event.GetDescription().ToStdString());
        }
        return texts;
    }
    // The command lines run since the history count.
    std::vector<std::string> LinesSince(int32_t count) {
        std::vector<std::string> lines;
        for (int32_t i = count; i < HistoryCount(); ++i)
            lines.push_back(global.GetScriptManager().GetHistoryEntry(i)->command.ToStdString());
        return lines;
    }
    int32_t UndoCount() { return global.GetHistory().GetUndoCount(); }
    std::string NewestUndo() {
        const int32_t count = UndoCount();
        const QorHistoryRecord* record = count > 0 ? global.GetHistory().GetUndoAt(0) : nullptr;
        return record != nullptr ? record->GetDescription().ToStdString() : std::string();
    }

    int32_t firstBox = -1;
    int32_t secondBox = -1;
};

} // namespace sidebar_test
