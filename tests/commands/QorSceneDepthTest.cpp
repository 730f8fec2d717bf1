// One depth for every tree: the words and the .x import build a tree as deep as a scene file holds
// (QorWorld::kMaxDepth levels below the root) and that tree saves and opens whole; one level more
// is refused with a message, the scene and its undo history as they were. A save never writes a
// file the reader refuses.

#include "commands/CommandsTestSupport.h"
#include "commands/QorImportCommands.h"
#include "commands/QorImportDialogModel.h"
#include "commands/QorSceneFileIO.h"
#include "core/QorHistoryManager.h"
#include "interchange/import/QorImportX.h"
#include "scene/QorNodeHierarchy.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/XAttackFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using commands_test::CommandsFixture;
using commands_test::Outcome;

constexpr int32_t kLimit = QorWorld::kMaxDepth;

class QorSceneDepthTest : public CommandsFixture {
protected:
    QorWorldNode* Node(const std::string& name) const {
        return global.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
    }
    int32_t Height() const { return QorNodeHierarchy::GetHeight(*global.GetWorld()->GetRoot()); }

    // Saved and opened again: the same nodes, as deep.
    void ExpectSavedAndOpenedWhole(const std::string& name) {
        const int32_t nodes = global.GetWorld()->GetNodeCount(true);
        const int32_t height = Height();
        const std::string path = Path(name);
        const Outcome saved = Run("saveas -file \"" + path + "\"");
        ASSERT_TRUE(saved.done) << saved.text;
        ASSERT_TRUE(Run("new").done);
        const Outcome opened = Run("open -file \"" + path + "\"");
        ASSERT_TRUE(opened.done) << opened.text;
        EXPECT_EQ(global.GetWorld()->GetNodeCount(true), nodes);
        EXPECT_EQ(Height(), height);
    }

    // The line is refused with the message, and nothing of the scene or its history changed (the
    // whole scene compared when `whole`: a save of ten thousand levels takes a while).
    void ExpectRefused(const std::string& line, const std::string& message, bool whole = false) {
        SCOPED_TRACE(line);
        const std::vector<uint8_t> scene = whole ? Scene() : std::vector<uint8_t>();
        const int32_t undos = global.GetHistory().GetUndoCount();
        const int32_t nodes = global.GetWorld()->GetNodeCount(true);
        const int32_t height = Height();
        const Outcome outcome = Run(line);
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.text, message);
        EXPECT_EQ(global.GetHistory().GetUndoCount(), undos);
        EXPECT_EQ(global.GetWorld()->GetNodeCount(true), nodes);
        EXPECT_EQ(Height(), height);
        if (whole) {
            EXPECT_TRUE(Scene() == scene);
        }
    }
};

// "group" on a cube, then on each new group: every group one level below the one before. The
// chain is begun by the edit the word makes, and the words take it to the limit (each word looks
// up its node through all the levels above it, so ten thousand of them would take seconds).
TEST_F(QorSceneDepthTest, GroupAndParentWordsStopAtTheDepthAFileHolds) {
    ASSERT_TRUE(Run("create polyCube C").done);
    ASSERT_TRUE(Run("group G1").done);
    constexpr int32_t kByWords = 8;
    QorWorldNode* at = Node("G1");
    for (int32_t level = 2; level <= kLimit - kByWords; ++level)
        at = QorNodeHierarchy::AddGroup(*global.GetWorld(), *at, QorWorldNode::kRoleGroup, 4, 0,
                                        QorString(("G" + std::to_string(level)).c_str()));
    global.GetSelection().SelectOnly(at->GetId());
    for (int32_t level = kLimit - kByWords + 1; level <= kLimit; ++level) {
        const Outcome outcome = Run("group \"G" + std::to_string(level) + "\"");
        ASSERT_TRUE(outcome.done) << level << ": " << outcome.text;
    }
    ASSERT_EQ(QorNodeHierarchy::GetDepth(*Node("G" + std::to_string(kLimit))), kLimit);
    ExpectRefused("group", QorNodeHierarchy::kTooDeep, true);
    ExpectRefused("csgadd", QorNodeHierarchy::kTooDeep);

    // The cube one level below the deepest group would be too deep; beside it, it fits.
    ASSERT_TRUE(Run("select C").done);
    ExpectRefused("parent \"G" + std::to_string(kLimit) + "\"", QorNodeHierarchy::kTooDeep, true);
    ASSERT_TRUE(Run("parent \"G" + std::to_string(kLimit - 1) + "\"").done);
    EXPECT_EQ(QorNodeHierarchy::GetDepth(*Node("C")), kLimit);
    // "group" on a leaf puts it one level lower still, and so would the helper node of a mapping.
    ExpectRefused("group", QorNodeHierarchy::kTooDeep);
    ExpectRefused("tradd mapping", QorNodeHierarchy::kTooDeep);
    ASSERT_TRUE(Run("tradd bend").done);

    // A whole subtree moved: its deepest node counts.
    ASSERT_TRUE(Run("select -none").done);
    ASSERT_TRUE(Run("group H1").done);
    ASSERT_TRUE(Run("group H2").done);
    ASSERT_TRUE(Run("select G2").done);
    ExpectRefused("parent H2", QorNodeHierarchy::kTooDeep);
    ASSERT_TRUE(Run("parent H1").done);
    EXPECT_EQ(Height(), kLimit);

    ExpectSavedAndOpenedWhole("deepest-by-words.yvf");
}

// The .x frames of a reference chain: at the limit imported, saved and opened; one deeper refused
// whole, in every way of importing.
TEST_F(QorSceneDepthTest, ImportedFramesStopAtTheDepthAFileHolds) {
    const std::string atLimit = Path("chain-at-limit.x");
    const std::string deeper = Path("chain-one-deeper.x");
    std::ofstream(atLimit, std::ios::binary) << x_attack::ReferenceChain(kLimit);
    std::ofstream(deeper, std::ios::binary) << x_attack::ReferenceChain(kLimit + 1);

    const Outcome refused = Run("importx -file \"" + deeper + "\"");
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(refused.text, QorImportCommands::kXFailed);
    EXPECT_EQ(Height(), 2); // the default camera and its target
    for (int32_t choice : {QorImportDialogModel::kResetScene, QorImportDialogModel::kMergeWithScene}) {
        const std::vector<uint8_t> scene = Scene();
        const int32_t news = NewLinesRun();
        QorImportDialogModel model(global, QorImportCommands::kImportX);
        model.SetSceneChoice(choice);
        model.Load(QorString(deeper.c_str()));
        model.Import();
        bool named = false;
        for (const QorString& line : model.TakeMessages())
            named = named || line.ToStdString().rfind(std::string(QorImportX::kRefused) + " " + deeper, 0) == 0;
        EXPECT_TRUE(named);
        EXPECT_EQ(NewLinesRun(), news);
        EXPECT_TRUE(Scene() == scene);
    }

    const Outcome imported = Run("importx -file \"" + atLimit + "\"");
    ASSERT_TRUE(imported.done) << imported.text;
    EXPECT_EQ(Height(), kLimit);
    ExpectSavedAndOpenedWhole("deepest-by-import.yvf");
}

// No edit builds a tree too deep for its file; should one be there all the same, the save fails
// and leaves no file.
TEST_F(QorSceneDepthTest, ASaveNeverWritesATreeItsReaderRefuses) {
    QorWorld& world = *global.GetWorld();
    QorWorldNode* at = world.GetRoot();
    for (int32_t level = 1; level <= kLimit + 1; ++level)
        at = QorNodeHierarchy::AddGroup(world, *at, QorWorldNode::kRoleGroup, 4, 0, QorString("D"));
    const std::string path = Path("too-deep.yvf");
    const Outcome saved = Run("saveas -file \"" + path + "\"");
    EXPECT_FALSE(saved.done);
    EXPECT_EQ(saved.text, QorSceneFileIO::GetMessage(QorSceneFileIO::SaveResult::kTooDeep));
    EXPECT_FALSE(std::filesystem::exists(path));

    // One level less saves, and opens.
    QorWorldNode* parent = at->GetParent();
    parent->RemoveChildById(at->GetId(), true);
    ExpectSavedAndOpenedWhole("deep-enough.yvf");
}

} // namespace
