// The Editors page's collapse panel, made through the interface's edit-panel factory: its text, and
// its button folding the whole stack into one editable object in one undo step, or into nothing
// when a transformation yields no result.

#include "commands/CommandsTestSupport.h"

#include "constructors/QorEditableResource.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "modelling/QorModellingEditors.h"
#include "modelling/collapse/CQorEditEditorCollapse.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/QtTestApp.h"
#include "ui/controls/CQorPushButton.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;

// A transformation that yields nothing, as a stage that failed.
class NoResult : public QorModifier {
public:
    using QorModifier::QorModifier;
    void Modify(QorModifierContext& context) override { context.SetOutput(nullptr); }
    // A copy has to fail as the original does, so it is a NoResult again, with the same descriptor
    // but the new owner.
    QorModifier* Clone(QorModifierStack* owner, int32_t flag) const override {
        return new NoResult(owner, GetDescriptor(), flag);
    }
};

// Drives the collapse panel as a user would: Make builds a node by commands, Panel gets the widget
// from the factory, Click presses its button, and Broadcasts and StatusSaid read what the listener
// heard since that click. Make and Click both empty the message list, so the order of calls
// decides what a check sees.
class CollapsePanel : public CommandsFixture {
protected:
    CollapsePanel() {
        // The factory must know the modelling editors before Panel asks it for one.
        RegisterModellingEditors(factory);
        global.GetHistory().Clear();
    }

    QorWorldNode* Make(const std::vector<std::string>& lines, const char* name) {
        // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
        // returns a value; callers check the returned node for null instead.
        for (const std::string& line : lines)
            EXPECT_TRUE(Run(line).done) << line;
        // Building the node leaves records and messages of its own; without them the tests can
        // count from zero.
        global.GetHistory().Clear();
        listener->messages.clear();
        return global.GetWorld()->FindNodeByName(name, false);
    }
    std::unique_ptr<CQorEditEditorCollapse> Panel(QorWorldNode* node) {
        const QorEditorPanel panel =
            factory.CreateEditorPanel(QorEditorPanelKind::Collapse, nullptr, node, nullptr, nullptr, nullptr, &page);
        EXPECT_EQ(panel.window, nullptr);
        auto* widget = static_cast<QWidget*>(panel.widget);
        EXPECT_EQ(widget != nullptr ? widget->parentWidget() : nullptr, &page);
        auto* made = dynamic_cast<CQorEditEditorCollapse*>(widget);
        EXPECT_NE(made, nullptr);
        if (made != nullptr) {
            made->resize(240, 200);
            made->show();
        }
        // The caller owns the panel although page is its parent: deleting a child widget takes it
        // out of its parent, so page does not delete it again. The pointer must go before page
        // does, which a local in the test ensures. It is null when the factory gave another type.
        return std::unique_ptr<CQorEditEditorCollapse>(made);
    }
    void Click(CQorEditEditorCollapse& panel) {
        // Drops messages from making the panel or from earlier commands, so later checks see only
        // this click's.
        listener->messages.clear();
        QTest::mouseClick(panel.GetCreateButton(), Qt::LeftButton);
    }
    // The panel's two broadcasts, in order, with their parameters.
    std::vector<std::pair<int32_t, int32_t>> Broadcasts() const {
        std::vector<std::pair<int32_t, int32_t>> sent;
        for (const auto& m : listener->messages)
            if (m.id == QOR_MESSAGE_UI_SIDE_BAR_UPDATE || m.id == QOR_MESSAGE_UI_VIEW_UPDATE)
                sent.emplace_back(m.id, m.param);
        return sent;
    }
    bool StatusSaid(const std::string& text) const {
        for (const auto& m : listener->messages)
            if (m.id == QOR_MESSAGE_STATUS_INFO && m.text == text)
                return true;
        return false;
    }

    QorQtEditPanelFactory factory;
    QWidget page;
};

// Compared as a whole, so order, parameters and number of broadcasts all count. A failed collapse
// is expected to send the same pair as a successful one.
const std::vector<std::pair<int32_t, int32_t>> kBroadcasts = {{QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 1},
                                                              {QOR_MESSAGE_UI_VIEW_UPDATE, 255}};

TEST_F(CollapsePanel, ShowsTheExplanationAndTheButtonWordForWord) {
    QorWorldNode* node = Make({"create polyCube Box"}, "Box");
    ASSERT_NE(node, nullptr);
    std::unique_ptr<CQorEditEditorCollapse> panel = Panel(node);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetText()->text().toStdString(),
              "In order to use surface editors an Collapsed \"Editable Object\" constructor needs to be created. All "
              "existing transformations will be collapsed and the resulting surfaces will be used as the input for "
              "the constructor. The collapsed transformations can then no longer be changed and all animation tracks "
              "will be lost. The operation is unreversible. ");
    EXPECT_EQ(panel->GetCreateButton()->text().toStdString(), "Create \"Editable Object\" Constructor");
    // The panel is tied to its node by id, which matters once the node is deleted while the panel
    // is still open.
    EXPECT_EQ(panel->GetNodeId(), node->GetId());
    // No node, no panel.
    EXPECT_EQ(
        factory.CreateEditorPanel(QorEditorPanelKind::Collapse, nullptr, nullptr, nullptr, nullptr, nullptr, &page)
            .widget,
        nullptr);
}

TEST_F(CollapsePanel, TheButtonFoldsEveryTransformationInOneRecordThatUndoRestores) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Stack entries before the click, the constructor included: a cube with bend and twist
        // makes 3.
        int entries;
    };
    const Case cases[] = {
        {"a primitive with two transformations",
         {"create polyCube Twisted", "tradd bend", "trsetvalue angle 60", "tradd twist", "trupdate"},
         3},
        {"a primitive alone", {"create polyCube Plain"}, 1},
    };
    for (const Case& c : cases) {
        // The node's name is what follows the 16 characters of "create polyCube ", so the first
        // line of a case must start with exactly that.
        QorWorldNode* node = Make(c.lines, c.lines[0].substr(std::string("create polyCube ").size()).c_str());
        ASSERT_NE(node, nullptr) << c.name;
        QorModifierStack& stack = node->GetStack();
        ASSERT_EQ(stack.GetCount(), c.entries) << c.name;
        // Keeps the pointers, not copies: the record must hold these very modifiers, and undo must
        // put the same ones back.
        std::vector<QorModifier*> before;
        for (int i = 0; i < stack.GetCount(); ++i)
            before.push_back(stack.GetEntry(i)->modifier);
        EXPECT_EQ(QorEditableResource::FindObject(*node), nullptr) << c.name;

        std::unique_ptr<CQorEditEditorCollapse> panel = Panel(node);
        ASSERT_NE(panel, nullptr);
        Click(*panel);
        ASSERT_EQ(stack.GetCount(), 1) << c.name;
        EXPECT_EQ(stack.GetConstructorClassId(), QorModifierStack::kClassEditableResource) << c.name;
        // The Editors page now finds an editable object.
        EXPECT_NE(QorEditableResource::FindObject(*node), nullptr) << c.name;
        // One click may file only one record, so the single Undo below has to restore the whole
        // stack.
        ASSERT_EQ(global.GetHistory().GetUndoCount(), 1) << c.name;
        const QorHistoryRecord* record = global.GetHistory().GetUndoAt(0);
        EXPECT_EQ(record->GetKind(), QorHistoryKind::kTransformationCollapse);
        EXPECT_EQ(record->GetDescription().ToStdString(), "Transformation Collapse All");
        EXPECT_EQ(record->GetFlag(0), 1);
        ASSERT_EQ(record->GetModifierCount(), c.entries) << c.name;
        // The record lists the folded modifiers in their old stack order, and they are hidden as
        // long as it holds them.
        for (int i = 0; i < c.entries; ++i) {
            EXPECT_EQ(record->GetModifier(i), before[static_cast<size_t>(i)]) << c.name << " " << i;
            EXPECT_TRUE(before[static_cast<size_t>(i)]->IsHidden()) << c.name << " " << i;
        }
        EXPECT_EQ(Broadcasts(), kBroadcasts) << c.name;

        global.GetHistory().Undo();
        ASSERT_EQ(stack.GetCount(), c.entries) << c.name;
        // Order, identity and visibility all have to return, or a later edit would meet a
        // different stack from the one folded.
        for (int i = 0; i < c.entries; ++i) {
            EXPECT_EQ(stack.GetEntry(i)->modifier, before[static_cast<size_t>(i)]) << c.name << " " << i;
            EXPECT_FALSE(before[static_cast<size_t>(i)]->IsHidden()) << c.name << " " << i;
        }
        global.GetHistory().Clear();
    }
}

TEST_F(CollapsePanel, AStageWithoutAResultLeavesTheStackShownAndNoRecord) {
    QorWorldNode* node = Make({"create polyCube Box", "tradd bend"}, "Box");
    ASSERT_NE(node, nullptr);
    QorModifierStack& stack = node->GetStack();
    // NoResult has no descriptor of its own, so it borrows that of the bend at entry 1.
    const QorModifierDescriptor* descriptor = stack.GetEntry(1)->descriptor;
    // Goes on top, after the cube at 0 and the bend at 1, so the stages below it succeed and only
    // the last one gives nothing.
    stack.Insert(new NoResult(&stack, descriptor, 0), descriptor, 2, -1);
    ASSERT_EQ(stack.GetCount(), 3);

    std::unique_ptr<CQorEditEditorCollapse> panel = Panel(node);
    ASSERT_NE(panel, nullptr);
    Click(*panel);
    EXPECT_EQ(stack.GetCount(), 3);
    EXPECT_NE(stack.GetConstructorClassId(), QorModifierStack::kClassEditableResource);
    // A successful collapse hides the entries it folds; after a failure none may stay hidden, or
    // the node would lose stages with no record to bring them back.
    for (int i = 0; i < stack.GetCount(); ++i)
        EXPECT_FALSE(stack.GetEntry(i)->modifier->IsHidden()) << i;
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
    EXPECT_TRUE(StatusSaid("Failed to collapse transformations!"));
    // The page is still told to read the node again.
    EXPECT_EQ(Broadcasts(), kBroadcasts);
}

// A plane too large to be built files an empty Object: the button leaves the plane as it was, with no
// record, says "Failed to collapse transformations!" after the plane's own text, and the page is told
// to read the node again.
TEST_F(CollapsePanel, AConstructorThatCannotBuildLeavesTheStackAsItWasAndNoRecord) {
    // 2300 by 2300 segments are 5,290,000 quads, which the plane refuses to build. Here it is the
    // constructor itself that fails, with no transformation above it.
    QorWorldNode* node =
        Make({"create polyplane Big", "trsetvalue widthsegments 2300", "trsetvalue depthsegments 2300"}, "Big");
    ASSERT_NE(node, nullptr);
    QorModifierStack& stack = node->GetStack();
    QorModifier* plane = stack.GetEntry(0)->modifier;
    // Taken before the panel is made, so the comparison at the end covers both opening the panel
    // and the failed click.
    const std::vector<uint8_t> before = Scene();

    std::unique_ptr<CQorEditEditorCollapse> panel = Panel(node);
    ASSERT_NE(panel, nullptr);
    Click(*panel);
    ASSERT_EQ(stack.GetCount(), 1);
    // The same pointer shows that the plane was neither replaced nor rebuilt as a new modifier.
    EXPECT_EQ(stack.GetEntry(0)->modifier, plane);
    EXPECT_FALSE(plane->IsHidden());
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
    // Click emptied the list, so this text comes from the attempt to collapse and not from setting
    // the segments in Make.
    EXPECT_TRUE(StatusSaid("The plane has too many segments to be built."));
    EXPECT_TRUE(StatusSaid("Failed to collapse transformations!"));
    EXPECT_TRUE(Scene() == before);
    EXPECT_EQ(Broadcasts(), kBroadcasts);
}

TEST_F(CollapsePanel, ANodeDeletedSinceThePanelWasMadeIsLeftAlone) {
    QorWorldNode* node = Make({"create polyCube Box"}, "Box");
    ASSERT_NE(node, nullptr);
    std::unique_ptr<CQorEditEditorCollapse> panel = Panel(node);
    ASSERT_NE(panel, nullptr);
    // From here on node must not be used; only the panel, which outlives it, is still touched.
    ASSERT_TRUE(Run("delete").done);
    // Deleting may file a record, so the history is emptied to make the zero below speak for the
    // click alone.
    global.GetHistory().Clear();
    Click(*panel);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
    // Unlike a failed collapse, a click without a node does not even ask the page to refresh.
    EXPECT_TRUE(Broadcasts().empty());
}

} // namespace
