// Seeded random sequences of node and transformation words, undos and redos over the small scene:
// no line may break the tree (every child names its parent, no node lies below itself) or leave
// a deformer at entry 0 of a stack, and the scene must still save whole.

#include "commands/NodeCommandsTestSupport.h"
#include "scene/QorModifierDescriptor.h"
#include "scene/QorModifierStack.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using commands_test::NodeSceneFixture;

// Walks the subtree by recursion. The depth cap is what ends the walk when a node lies below
// itself: the root is depth 0, so 63 is the deepest level accepted. A failed ASSERT leaves only
// the current call, and the callers go on with the next child, so the test has to ask for failures
// itself afterwards.
void CheckTree(const QorWorldNode& node, int depth) {
    ASSERT_LT(depth, 64) << "a loop below " << node.GetName().ToStdString();
    // A null first entry means an empty stack, which is allowed. Only a stack with entries must
    // begin with a constructor.
    const QorModifierStackEntry* first = node.GetStack().GetEntry(0);
    if (first != nullptr) {
        EXPECT_TRUE(first->descriptor->IsConstructor()) << node.GetName().ToStdString();
    }
    for (int i = 0; i < node.GetChildCount(); ++i) {
        const QorWorldNode* child = node.GetChild(i);
        // Compared by address, since a name could match a different node.
        EXPECT_EQ(child->GetParent(), &node) << child->GetName().ToStdString();
        EXPECT_FALSE(child->IsHidden()) << child->GetName().ToStdString();
        CheckTree(*child, depth + 1);
    }
}

class NodeWordsFuzzTest : public NodeSceneFixture {};

// The scene is not reset between seeds: the second and third sequences go on from the tree and
// history that the one before left.
TEST_F(NodeWordsFuzzTest, RandomWordSequencesKeepTheTreeAndStacksSound) {
    // A name is drawn without a look at whether such a node exists at that moment, so lines that
    // name a missing node are part of the input.
    const char* const names[] = {"World",
                                 "Box",
                                 "Ball",
                                 "G",
                                 "Sub",
                                 "Inner",
                                 "Pair",
                                 "A",
                                 "B",
                                 "Group",
                                 "ADD",
                                 "Crate",
                                 "\"Default Camera\"",
                                 "\"Default Camera.Target\"",
                                 "Box Copy"};
    // Entries are compared whole further down. A new word that needs a name must also be added to
    // the test for `named`, spelled exactly as here.
    const char* const words[] = {"select",
                                 "select -add",
                                 "select -remove",
                                 "select -all",
                                 "select -invert",
                                 "select -none",
                                 "rename",
                                 "color (0.1, 0.2, 0.3)",
                                 "parent",
                                 "group",
                                 "csgadd",
                                 "csgsub",
                                 "csgand",
                                 "copy",
                                 "delete",
                                 "swap",
                                 "collapse",
                                 "selectchildindex 0",
                                 "selectchildname",
                                 "tradd bend",
                                 "tradd twist",
                                 "tradd taper",
                                 "trremove",
                                 "trenable",
                                 "trenable -disable",
                                 "trcache",
                                 "trendresult",
                                 "trcollapse",
                                 "trcollapseall",
                                 "trmoveup",
                                 "trmovedown",
                                 "trrename X",
                                 "trkey",
                                 "trselectnext",
                                 "trselectprev",
                                 "trselectctr",
                                 "trselectindex 1",
                                 "trsetvalue angle 20",
                                 "trupdate",
                                 "undo",
                                 "redo"};
    constexpr int kWords = static_cast<int>(sizeof(words) / sizeof(words[0]));
    constexpr int kNames = static_cast<int>(sizeof(names) / sizeof(names[0]));
    // Fixed seeds make a failure repeatable. The standard fixes the output of mt19937, and the
    // plain remainder keeps the choice the same with every standard library, which a distribution
    // class would not.
    for (const uint32_t seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        int done = 0;
        for (int step = 0; step < 600; ++step) {
            std::string line = words[random() % kWords];
            // The extra draw for "swap", "group" and "copy" happens only when that word came up,
            // so a step uses one to three random numbers. Adding or moving a word therefore
            // changes the whole sequence of a seed.
            const bool named = line == "select" || line == "select -add" || line == "select -remove" ||
                               line == "rename" || line == "parent" || line == "selectchildname" ||
                               (line == "swap" && random() % 2 == 0) || (line == "group" && random() % 2 == 0) ||
                               (line == "copy" && random() % 2 == 0);
            if (named)
                line += std::string(" ") + names[random() % kNames];
            // Undo and redo call the history directly, also when it holds nothing to undo or redo,
            // and do not count as done.
            if (line == "undo")
                global.GetHistory().Undo();
            else if (line == "redo")
                global.GetHistory().Redo();
            else
                done += Run(line).done ? 1 : 0;
            SCOPED_TRACE(line);
            CheckTree(*Root(), 0);
            // Stops the whole test at the first damage, because later lines would run on a broken
            // tree. The traces then name the seed and the line that caused it.
            if (HasFatalFailure() || HasFailure())
                return;
        }
        // Guards against a run that proves nothing because most lines were refused: at least 151
        // of the 600 steps must have been done words.
        EXPECT_GT(done, 150);
        EXPECT_FALSE(Scene().empty());
    }
}

} // namespace
