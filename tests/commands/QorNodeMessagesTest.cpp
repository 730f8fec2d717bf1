// Every fixed answer of the node and transformation words, one row per case: the lines that set
// the case up, the line, whether it is done, its text, and whether the saved scene changed.

#include "commands/NodeCommandsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using commands_test::NodeSceneFixture;

// Runs node and transformation command lines against a built scene and pins the exact answer,
// outcome and scene effect of each one. The tables hold Row entries that the fixture's Check walks
// in order: set up, snapshot, run, compare, then unwind the history. Because rows share one scene,
// a row is independent only through that unwinding and through the select that opens its own
// setup. A last test covers the answer given when no node is selected, which comes ahead of
// complaints about arguments.
struct Row {
    // Run before the snapshot is taken, so a transformation added here counts neither as a change
    // made by the line nor as a record of it. It should begin with a select, because Check does
    // not put the selection back itself.
    std::vector<std::string> setup;
    std::string line;
    bool done;
    // Compared whole, so punctuation and capitals count.
    std::string text;
    // False in every row of both tables, even for the one line that succeeds: parenting Box to
    // World answers Success yet leaves the saved bytes as they were.
    bool changes;
};

// The answer when the line as a whole goes unhandled, as opposed to a word refusing its argument.
// Two cases reach it here: a property keyword on a camera, and trsetvalue with a keyword the bend
// does not take.
constexpr const char* kNotProcessed = "Command has not been processed.";

// Takes the scene, the command runner and the history from the base fixture and adds only the
// table walk.
class NodeMessagesTest : public NodeSceneFixture {
protected:
    // Uses EXPECT throughout, so a failing row does not stop the ones after it, and the trace
    // names the line that failed. The order matters: snapshot and record count come after the
    // setup and before the line, and the history is unwound only once everything has been
    // compared.
    void Check(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.line);
            RunAll(row.setup);
            const std::vector<uint8_t> before = Scene();
            const int32_t records = global.GetHistory().GetUndoCount();
            const commands_test::Outcome outcome = Run(row.line);
            EXPECT_EQ(outcome.done, row.done);
            EXPECT_EQ(outcome.text, row.text);
            // FirstDifference gives the offset of the first differing byte, or -1 when both saves
            // are equal, so anything but -1 means the line altered the scene.
            const bool changed = engine_test::FirstDifference(Scene(), before) != -1;
            EXPECT_EQ(changed, row.changes);
            // A failure records nothing.
            if (!row.done) {
                // Checked apart from the bytes: a refused command could push a record and still
                // leave the scene equal, which would give the user an undo step that does nothing.
                EXPECT_EQ(global.GetHistory().GetUndoCount(), records);
            }
            // Each row starts again from the built scene.
            while (global.GetHistory().GetUndoCount() > 0)
                global.GetHistory().Undo();
            // The loop above moves the undone steps to the redo side. Clearing drops them too, so
            // the next row starts with an empty history in both directions.
            global.GetHistory().Clear();
        }
    }
};

// Covers selecting, renaming, colouring, parenting, grouping, copying, deleting, swapping and
// collapsing. Several rows show which check wins when more than one could fail, so reordering the
// checks in a command can break a row even though the line is still refused.
TEST_F(NodeMessagesTest, NodeWords) {
    const std::vector<std::string> none = {"select -none"};
    const std::vector<std::string> box = {"select Box"};
    // A part of the camera that cannot be moved, copied, swapped or deleted on its own; those
    // words call it a complex child. The quotes keep the name, which has a space in it, one
    // argument.
    const std::vector<std::string> target = {"select \"Default Camera.Target\""};
    const std::vector<std::string> root = {"select World"};
    // Names and options are matched by case: -ALL is looked up as a node name and fails, and
    // "inner" does not find a child. In the swap rows the count is checked before the parents: A
    // with Box gives different parents, but A, B and Box together give the two-node limit. With no
    // name and one node selected, swap looks for the following sibling, so B, the last in its
    // group, has none.
    Check({
        {none, "selectchildindex 0", false, "Selected node expected.", false},
        {none, "selectchildname Inner", false, "Selected node expected.", false},
        {none, "rename X", false, "Selected node expected.", false},
        {none, "color (1, 0, 0)", false, "Selected node expected.", false},
        {none, "parent G", false, "Selected node expected.", false},
        {none, "copy", false, "Selected node expected.", false},
        {none, "delete", false, "Selected node expected.", false},
        {none, "swap", false, "Selected node expected.", false},
        {none, "collapse", false, "Selected node expected.", false},

        {none, "select", false, "Node name expected.", false},
        {none, "select 5", false, "Node name expected.", false},
        {none, "select -add", false, "Node name expected.", false},
        {none, "select -remove", false, "Node name expected.", false},
        {none, "select -set", false, "Node name expected.", false},
        {none, "select -ALL", false, "No node with that name has been found.", false},
        {none, "select Nobody", false, "No node with that name has been found.", false},
        {none, "select -add Nobody", false, "No node with that name has been found.", false},

        {{"select G"}, "selectchildindex", false, "Child index expected.", false},
        {{"select G"}, "selectchildindex 2", false, "No child node exist for that index value.", false},
        {{"select G"}, "selectchildindex -1", false, "No child node exist for that index value.", false},
        {{"select G"}, "selectchildname", false, "Child name expected.", false},
        {{"select G"}, "selectchildname Box", false, "No child node exist with that name.", false},
        {{"select G"}, "selectchildname inner", false, "No child node exist with that name.", false},

        {box, "rename", false, "New name expected.", false},
        {box, "rename Box", false, "New name is already used or is incorrect.", false},
        {box, "rename Ball", false, "New name is already used or is incorrect.", false},
        {box, "rename \"\"", false, "New name is already used or is incorrect.", false},
        {box, "color", false, "Color value expected.", false},
        {box, "color Red", false, "Color value expected.", false},

        {box, "parent", false, "New parent node name expected.", false},
        {box, "parent Nobody", false, "No new parent node with that name has been found.", false},
        {box, "parent Ball", false, "The new parent node can not accept any children.", false},
        {box, "parent World", true, "Success", false},
        {{"select G"}, "parent G", false, "The new parent node is a child of the selected node.", false},
        {{"select G"}, "parent Sub", false, "The new parent node is a child of the selected node.", false},
        {root, "parent G", false, "The new parent node is a child of the selected node.", false},
        {target, "parent G", false, "Selected node is a complex child.", false},

        {box, "group 5", false, "Group name expected.", false},
        {box, "csgadd 5", false, "CSG Add name expected.", false},
        {box, "csgsub 5", false, "CSG Sub name expected.", false},
        {box, "csgand 5", false, "CSG And name expected.", false},
        {target, "group", false, "Selected node is a complex child.", false},
        {target, "csgadd", false, "Selected node is a complex child.", false},

        {box, "copy 5", false, "New node name expected.", false},
        {target, "copy", false, "Selected node is a complex child.", false},
        {root, "copy", false, "Selected node has no parent.", false},

        {root, "delete", false, "Selected node is a root.", false},
        {target, "delete", false, "Selected node is a complex child.", false},

        {box, "swap 5", false, "Node name expected.", false},
        {root, "swap", false, "Selected node has no parent.", false},
        {target, "swap", false, "Selected node is a complex child.", false},
        {{"select \"Default Camera\""},
         "swap \"Default Camera.Target\"",
         false,
         "The nodes have different parents.",
         false},
        {box, "swap Nobody", false, "No node with that name has been found.", false},
        {{"select B"}, "swap", false, "The selected node was the last one in the group.", false},
        {{"select A", "select -add Box"}, "swap", false, "The nodes have different parents.", false},
        {{"select A", "select -add B", "select -add Box"},
         "swap",
         false,
         "At most two nodes can be selected for swap operation.",
         false},
        {box, "swap Inner", false, "The nodes have different parents.", false},

        {root, "collapse", false, "Selected node is a root.", false},
        {box, "collapse", false, "Selected node is a leaf.", false},
        {target, "collapse", false, "Selected node is a leaf.", false},
        {{"select Pair"}, "collapse", false, "Selected node does not have a single child.", false},
        {{"select G"}, "collapse", false, "Selected node does not have a single child.", false},

        // Only the object kind takes property keywords.
        {{"select \"Default Camera\""}, "properties.renderable false", false, kNotProcessed, false},
    });
}

// Covers the words that work on a node's transformation stack. They need a selected node, then
// often a current transformation, and some need a constructor, which the group G does not have.
TEST_F(NodeMessagesTest, StackWords) {
    const std::vector<std::string> box = {"select Box"};
    // A deformer added and removed: the stack has no current transformation.
    const std::vector<std::string> noCurrent = {"select Box", "tradd bend", "trremove"};
    // Leaves the new bend current, last in the stack and right after the constructor. That is why
    // trselectnext reports the last one, and why trmoveup answers for the constructor: moving the
    // bend up would have to displace it.
    const std::vector<std::string> bend = {"select Box", "tradd bend"};
    // Box starts with its constructor alone, so index 1 is already past the end. The constructor
    // must stay first, enabled and in place, which is what the rows after trselectctr check.
    // Asking tradd for a cube gets the same answer as the unknown word bevel. A known option does
    // not excuse a bad one after it, as trendresult -enable -bogus shows.
    Check({
        {box, "trselectindex", false, "Transformation index expected.", false},
        {box, "trselectindex 1", false, "No transformation found for that index value.", false},
        {box, "trselectindex -1", false, "No transformation found for that index value.", false},
        {box, "trselectname", false, "Transformation name expected.", false},
        {box, "trselectname Nothing", false, "No transformation found with that name value.", false},
        {{"select G"}, "trselectctr", false, "No constructor transformation has been found.", false},
        {noCurrent, "trselectnext", false, "No transformation is currently selected.", false},
        {noCurrent, "trselectprev", false, "No transformation is currently selected.", false},
        {{"select Box", "trselectctr"}, "trselectprev", false, "The current transformation is the first one.", false},
        {bend, "trselectnext", false, "The current transformation is the last one.", false},

        {box, "tradd", false, "Transformation type expected.", false},
        {box, "tradd bevel", false, "Unknown transformation type.", false},
        {box, "tradd cube", false, "Unknown transformation type.", false},
        {box, "tradd bend 5", false, "New transformation name expected.", false},
        {{"select G"}, "tradd bend", false, "No constructor transformation has been found.", false},

        {noCurrent, "trremove", false, "No transformation is selected.", false},
        {{"select Box", "trselectctr"}, "trremove", false, "Constructor can not be removed.", false},
        {noCurrent, "trenable", false, "No transformation is selected.", false},
        {{"select Box", "trselectctr"}, "trenable", false, "Constructor must remain enabled.", false},
        {bend, "trenable -bogus", false, "Unknown parameter.", false},
        {bend, "trenable 5", false, "Unknown parameter.", false},
        {box, "trcache -bogus", false, "Unknown parameter.", false},
        {box, "trendresult -enable -bogus", false, "Unknown parameter.", false},
        {noCurrent, "trcollapse", false, "No transformation is selected.", false},
        {{"select G"}, "trcollapseall", false, "Failed to collapse transformations!", false},
        {noCurrent, "trmovedown", false, "No transformation is selected.", false},
        {noCurrent, "trmoveup", false, "No transformation is selected.", false},
        {bend, "trmoveup", false, "Constructor can not be moved.", false},
        {{"select Box", "tradd bend", "trselectctr"}, "trmovedown", false, "Constructor can not be moved.", false},
        {noCurrent, "trrename X", false, "No transformation is selected.", false},
        {bend, "trrename", false, "Transformation new name expected.", false},
        {noCurrent, "trkey", false, "No transformation is selected.", false},
        {noCurrent, "trsetvalue angle 10", false, "No transformation is selected.", false},
        // The keyword handler's 0 is the command's: the line is not processed.
        {bend, "trsetvalue nothing 10", false, kNotProcessed, false},
        {bend, "trsetvalue angle", false, "Float value expected.", false},
    });
}

// Many of these lines are also incomplete or carry a bad option, so the expected text proves the
// order of the checks: with a node selected, trselectindex alone would say "Transformation index
// expected." and trenable -bogus "Unknown parameter."
TEST_F(NodeMessagesTest, NoNodeComesFirstForEveryStackWord) {
    // Once is enough for the whole loop, since none of its lines selects a node.
    RunAll({"select -none"});
    for (const char* line :
         {"trselectindex", "trselectname", "trselectctr", "trselectnext", "trselectprev", "tradd", "trremove",
          "trenable -bogus", "trcache -bogus", "trendresult -bogus", "trcollapse", "trcollapseall", "trmovedown",
          "trmoveup", "trrename", "trkey", "trsetvalue", "trupdate"}) {
        // The line is streamed into both checks below because there is no trace here to tell which
        // word failed.
        const commands_test::Outcome outcome = Run(line);
        EXPECT_FALSE(outcome.done) << line;
        EXPECT_EQ(outcome.text, "No node is selected.") << line;
    }
}

} // namespace
