// A collapse of a stack whose constructor reported that it cannot build (a plane of 2300 × 2300
// segments) used to fold the empty result it filed in place of the plane and answer Success. The
// collapse words refuse it now with the constructor's own text, before anything is recorded: the
// stack, the node and the history stay as they were, and the scene saves with the plane's stack.
// An empty result that the constructor means (a cube with every side off, a boolean with one
// operand) still collapses.

#include "commands/CurvesNodeTestSupport.h"
#include "constructors/QorModifierCtrBoolean.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrLathePoly.h"
#include "constructors/QorModifierCtrLoftPoly.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using commands_test::CurvesNodeFixture;
using commands_test::Outcome;

// Sent to the listener when a collapse is refused. The outcome of the word itself carries the
// constructor's reason instead, so the test checks the two texts separately.
constexpr const char* kFailedToCollapse = "Failed to collapse transformations!";

// One stack to build in a new scene and collapse. The refused text also picks the checks: when it
// is empty the collapse must succeed, otherwise it must fail with exactly this text and leave the
// scene as it was.
struct CollapseRow {
    const char* what;
    std::vector<std::string> lines; // after "new"; the node to collapse ends selected
    std::function<void()> tweak;    // fields no word reaches, then the stack is evaluated
    const char* node;
    std::string refused; // the constructor's text; empty: the collapse goes ahead
};

class QorCollapseRefusedTest : public CurvesNodeFixture {
protected:
    // Names in entry order, so comparing two of these lists catches an entry that was added,
    // dropped, renamed or moved.
    std::vector<std::string> StackNames(const char* name) const {
        std::vector<std::string> names;
        const QorModifierStack& stack = Node(name)->GetStack();
        for (int i = 0; i < stack.GetCount(); ++i)
            names.push_back(stack.GetEntry(i)->modifier->GetName().ToStdString());
        return names;
    }
    // Looks through everything the listener has gathered, whatever the message id or position. The
    // caller has to clear the messages first, or a text from an earlier step would count.
    bool Posted(const std::string& text) const {
        for (const commands_test::Listener::Message& m : listener->messages)
            if (m.text == text)
                return true;
        return false;
    }
};

// Runs each row twice, once per collapse word, and compares the stack, history and saved bytes
// with what they were just before the word. A refused row then goes through save and open as well.
TEST_F(QorCollapseRefusedTest, ACollapseOfAStackItsConstructorCannotBuildIsRefusedAndChangesNothing) {
    const std::string plane = "The plane has too many segments to be built.";
    // Shared by the three plane rows. The smaller plane, 2048 by 2048 or 4194304 cells, must be
    // refused with the same text as the one of 2300 by 2300.
    const std::vector<CollapseRow> rows = {
        {"plane of 2048",
         {"create polyplane \"Big\"", "trsetvalue widthsegments 2048", "trsetvalue depthsegments 2048"},
         nullptr,
         "Big",
         plane},
        {"plane of 2300",
         {"create polyplane \"Big\"", "trsetvalue widthsegments 2300", "trsetvalue depthsegments 2300"},
         nullptr,
         "Big",
         plane},
        {"plane of 2300 below a twist, collapsed to the twist",
         {"create polyplane \"Big\"", "trsetvalue widthsegments 2300", "trsetvalue depthsegments 2300", "tradd twist"},
         nullptr,
         "Big",
         plane},
        {"cube",
         {"create polycube \"Box\"", "trsetvalue widthsegments 3000", "trsetvalue heightsegments 3000"},
         nullptr,
         "Box",
         "The cube has too many segments to be built."},
        {"sphere",
         {"create polysphere \"Ball\"", "trsetvalue vsegments 3000", "trsetvalue hsegments 3000"},
         nullptr,
         "Ball",
         "The sphere has too many segments to be built."},
        {"cylinder, its caps still built",
         {"create polycylinder \"Can\"", "trsetvalue radiussegments 3000", "trsetvalue heightsegments 3000"},
         nullptr,
         "Can",
         "The cylinder has too many segments to be built."},
        {"cone",
         {"create polycone \"Cone\"", "trsetvalue radiussegments 3000", "trsetvalue heightsegments 3000"},
         nullptr,
         "Cone",
         "The cone has too many segments to be built."},
        {"torus",
         {"create polytorus \"Ring\"", "trsetvalue radiussegments 3000", "trsetvalue sectionsegments 3000"},
         nullptr,
         "Ring",
         "The torus has too many segments to be built."},
        {"lathe",
         {"select Profile", "create polylathe \"Lathe\""},
         [this] { Constructor<QorModifierCtrLathePoly>("Lathe")->sweepSegments = 1000000; },
         "Lathe",
         "The lathe has too many segments to be built."},
        {"loft",
         {"select Profile", "create polyloft \"Loft\""},
         [this] {
             // The loft was created with Profile selected and takes that as its first section, so
             // adding Section here gives it two.
             auto* loft = Constructor<QorModifierCtrLoftPoly>("Loft");
             loft->AddSource(Node("Section")->GetId());
             // The two counts multiply to 1000000000000, which is more than a 32-bit integer
             // holds.
             loft->curveSegments = 1000000;
             loft->sectionSegments = 1000000;
         },
         "Loft",
         "The loft has too many segments to be built."},
        {"morph without sources",
         {"create morphobjects \"Morph\""},
         nullptr,
         "Morph",
         "Morph \"Morph\" Failed: Not enought source objects"},
        // Empty results the constructor means collapse as before.
        {"cube with every side off",
         {"create polycube \"Box\"", "trsetvalue top false", "trsetvalue bottom false", "trsetvalue left false",
          "trsetvalue right false", "trsetvalue front false", "trsetvalue back false"},
         nullptr,
         "Box",
         ""},
        {"boolean with one operand",
         {"create polycube \"A\"", "create boolean \"Bool\""},
         [this] {
             // Creating a boolean takes no operand from the selection, so the cube is set as
             // operand A by hand. Operand B stays unset, which makes the result empty on purpose
             // and not a failure.
             Constructor<QorModifierCtrBoolean>("Bool")->SetSourceNode(QorModifierCtrBoolean::kOperandA,
                                                                       Node("A")->GetId());
         },
         "Bool",
         ""},
    };
    for (const CollapseRow& row : rows) {
        // The two words must refuse alike, both for a stack that is only a constructor and for one
        // with a modifier above it.
        for (const char* word : {"trcollapse", "trcollapseall"}) {
            SCOPED_TRACE(std::string(row.what) + ", " + word);
            // Names such as Big and Box come back from row to row and for the second word, so each
            // pass starts from a new scene. Node(row.node) can then only mean the node made in
            // this pass.
            ASSERT_TRUE(Run("new").done);
            // Made in every pass, though just the lathe and loft rows use them. They come before
            // the row's lines because those lines select Profile by name.
            MakeProfile("Profile", 9);
            MakeProfile("Section", 9);
            for (const std::string& line : row.lines)
                ASSERT_TRUE(Run(line).done) << line;
            if (row.tweak) {
                row.tweak();
                // The tweak writes the fields directly and no word runs after it, so the stack has
                // to be evaluated here for the constructor to work with the new values before the
                // collapse.
                Node(row.node)->GetStack().Evaluate();
            }
            // The profiles, the row's lines and the tweak may leave another selection, so the node
            // to collapse is selected by name.
            ASSERT_TRUE(Run(std::string("select \"") + row.node + "\"").done);
            // Read again after the collapse, so the checks rely on the collapse changing the stack
            // of this node and not putting another node in its place.
            QorWorldNode* node = Node(row.node);
            const int32_t constructorClass = node->GetStack().GetConstructorClassId();
            const std::vector<std::string> names = StackNames(row.node);
            const int32_t current = node->GetStack().GetCurrentEntryId();
            // The bytes and the history counts are taken after the select above, so anything the
            // selection itself changes is already part of the baseline.
            const std::vector<uint8_t> before = Scene();
            const int32_t undo = global.GetHistory().GetUndoCount();
            const int32_t redo = global.GetHistory().GetRedoCount();
            // Drops the messages of the setup, so that Posted below sees just what the collapse
            // sends.
            listener->messages.clear();

            const Outcome outcome = Run(word);
            if (row.refused.empty()) {
                EXPECT_TRUE(outcome.done) << outcome.text;
                EXPECT_EQ(node->GetStack().GetConstructorClassId(), QorModifierCtrCollapsed::kClassId);
                // One record for either word, so a single undo takes the whole collapse back.
                EXPECT_EQ(global.GetHistory().GetUndoCount(), undo + 1);
                continue;
            }
            EXPECT_FALSE(outcome.done);
            // The caller of the word gets the constructor's own text, while the general failure
            // text goes out as a message.
            EXPECT_EQ(outcome.text, row.refused);
            EXPECT_TRUE(Posted(kFailedToCollapse));
            EXPECT_EQ(node->GetStack().GetConstructorClassId(), constructorClass);
            // In the twist row the stack has two entries, so the names and the current entry would
            // both show a collapse that stopped halfway.
            EXPECT_EQ(StackNames(row.node), names);
            EXPECT_EQ(node->GetStack().GetCurrentEntryId(), current);
            EXPECT_FALSE(node->IsHidden());
            // The flags of each modifier are checked as well as the node's, so a refusal that hid
            // something on its way does not pass.
            for (int i = 0; i < node->GetStack().GetCount(); ++i)
                EXPECT_FALSE(node->GetStack().GetEntry(i)->modifier->IsHidden());
            // An added record would raise the undo count, and a cut redo list would lower the redo
            // count, so both have to stand still.
            EXPECT_EQ(global.GetHistory().GetUndoCount(), undo);
            EXPECT_EQ(global.GetHistory().GetRedoCount(), redo);
            // Compared as a bool, so a failure prints the message and not a dump of the bytes.
            EXPECT_TRUE(Scene() == before) << "the refused collapse changed the scene";

            // The scene saves with the constructor's stack, which opens again.
            const std::string path = Path("refused.yvf");
            const Outcome saved = Run("saveas -file \"" + path + "\"");
            ASSERT_TRUE(saved.done) << saved.text;
            // Empties the scene before the open, so the node found below can only come from the
            // file. The node pointer from before belongs to the old scene and is not used from
            // here on; the checks look the node up by name again.
            ASSERT_TRUE(Run("new").done);
            ASSERT_TRUE(Run("open -file \"" + path + "\"").done);
            ASSERT_NE(Node(row.node), nullptr);
            EXPECT_EQ(Node(row.node)->GetStack().GetConstructorClassId(), constructorClass);
            EXPECT_EQ(StackNames(row.node), names);
        }
    }
}

} // namespace
