#pragma once

// One row per case of a word: the lines that set it up, the line, whether it is done, its text,
// whether the saved scene changed and the interface messages it sent, in order. Each row starts
// again from the built scene.

#include "commands/NodeCommandsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace commands_test {

constexpr int32_t XFORM = QOR_MESSAGE_UI_XFORM_UPDATE;
constexpr const char* kNotProcessed = "Command has not been processed.";

struct WordRow {
    std::vector<std::string> setup;
    std::string line;
    bool done;
    std::string text;
    bool changes;
    std::vector<int32_t> messages;
};

class WordTableFixture : public NodeSceneFixture {
protected:
    // The messages the words of these tables send; status and tool-bar echoes are left out.
    static bool Watched(int32_t id) {
        static const std::vector<int32_t> ids = {TREE,
                                                 SIDE,
                                                 VIEW,
                                                 ANIM,
                                                 XFORM,
                                                 QOR_MESSAGE_QUIT,
                                                 QOR_MESSAGE_UI_DELETE_ELEMENT,
                                                 QOR_MESSAGE_STATUS_TOOLBAR_SET_PIVOT_LOCK,
                                                 QOR_MESSAGE_UI_SURFACES_LIST,
                                                 QOR_MESSAGE_UI_SURFACES_TOOLS_UPDATE,
                                                 QOR_MESSAGE_UI_SURFACES_TOOLS_REBUILD,
                                                 QOR_MESSAGE_SURFACE_CHANGED};
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    std::vector<int32_t> Watch() {
        std::vector<int32_t> out;
        for (const Listener::Message& m : listener->messages) {
            if (Watched(m.id))
                out.push_back(m.id);
        }
        listener->messages.clear();
        return out;
    }
    void Check(const std::vector<WordRow>& rows) {
        for (const WordRow& row : rows) {
            SCOPED_TRACE(row.line);
            RunAll(row.setup);
            const std::vector<uint8_t> before = Scene();
            const int32_t records = global.GetHistory().GetUndoCount();
            listener->messages.clear();
            const Outcome outcome = Run(row.line);
            EXPECT_EQ(outcome.done, row.done);
            EXPECT_EQ(outcome.text, row.text);
            EXPECT_EQ(Watch(), row.messages);
            const bool changed = engine_test::FirstDifference(Scene(), before) != -1;
            EXPECT_EQ(changed, row.changes);
            if (!row.done) {
                EXPECT_EQ(global.GetHistory().GetUndoCount(), records);
            }
            Restore();
        }
    }
    // Back to the built scene: the records undone, the settings the rows change put back.
    virtual void Restore() {
        while (global.GetHistory().GetUndoCount() > 0)
            global.GetHistory().Undo();
        global.GetHistory().Clear();
    }
};

} // namespace commands_test
