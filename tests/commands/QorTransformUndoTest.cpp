// The transform record the views' drags and the Nodes page share: one slot per node, the first its
// target, and an undo that puts back transform, colour tracks and colour of every node.

#include "scene/QorTransformUndo.h"

#include "commands/CommandsTestSupport.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

namespace {

class TransformUndo : public commands_test::CommandsFixture {
protected:
    QorWorldNode* Node(const char* name) { return global.GetWorld()->FindNodeByName(QorString(name), false); }
};

TEST_F(TransformUndo, OneUndoPutsBackEveryNodeOfTheRecord) {
    ASSERT_TRUE(Run("create polyCube A").done);
    ASSERT_TRUE(Run("create polyCube B").done);
    QorWorldNode* a = Node("A");
    QorWorldNode* b = Node("B");
    const QorColor colourA = a->GetColor();
    QorHistoryRecord* record = QorTransformUndo::MakeRecord(QorString("XForm A"), {a, nullptr, b});
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetKind(), QorTransformUndo::kKind);
    EXPECT_EQ(record->GetKind(), 10);
    EXPECT_EQ(record->GetDescription().ToStdString(), "XForm A");
    global.GetHistory().PushUndo(record);

    a->GetTransform().SetTranslate(3, 0, 0, 0);
    b->GetTransform().SetScale(2, 2, 2, 0);
    a->SetColor(QorColor(1, 0, 0, 1));
    a->UpdateTransform();
    b->UpdateTransform();
    global.GetHistory().Undo();
    EXPECT_EQ(a->GetTransform().GetTranslate().x, 0.0);
    EXPECT_EQ(b->GetTransform().GetScale().x, 1.0);
    EXPECT_EQ(a->GetColor().r, colourA.r);
}

TEST_F(TransformUndo, NoNodeNoRecord) {
    EXPECT_EQ(QorTransformUndo::MakeRecord(QorString("XForm"), {}), nullptr);
    EXPECT_EQ(QorTransformUndo::MakeRecord(QorString("XForm"), {nullptr}), nullptr);
}

} // namespace
