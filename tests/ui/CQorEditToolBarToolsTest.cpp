// The tools bar: four fixed lines, never the command table, and the focus left where it was.

#include "ui/bars/CQorEditToolBarTools.h"

#include "BarsTestSupport.h"
#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "core/QorMessageIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using bars_test::BarsFixture;

class ToolsBarTest : public BarsFixture {
protected:
    // Each test builds its own bar, so it can first edit the command table or count the bus
    // clients.
    std::unique_ptr<CQorEditToolBarTools> Make() { return std::make_unique<CQorEditToolBarTools>(global); }
};

// Clicks the four buttons in order and compares the newest command with the expected line after
// each one.
TEST_F(ToolsBarTest, EachButtonRunsItsFixedLine) {
    const struct {
        const char* tooltip;
        const char* line;
    } cases[] = {{"Shaders Editor", "windowshader"},
                 {"Animation Editor", "windowanimation"},
                 {"Outliner", "windowoutliner"},
                 {"Script Editor", "windowscript"}};
    auto bar = Make();
    bar->show();
    ASSERT_EQ(bar->GetSectionCount(), 1);
    EXPECT_EQ(bar->GetSection(0)->GetTitle(), QStringLiteral("Tools"));
    EXPECT_EQ(bar->GetSection(0)->GetControlCount(), 4);
    EXPECT_TRUE(bar->IsVertical());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].tooltip);
        CQorPushButton* button = bar->GetButton(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(bar->GetSection(0)->GetControl(i), button);
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(cases[i].tooltip));
        Click(button);
        EXPECT_EQ(NewestCommand(), cases[i].line);
    }
    // One past the last button gives null, not an out-of-range access.
    EXPECT_EQ(bar->GetButton(4), nullptr);
    // The focus stays where it is.
    EXPECT_EQ(focus.count, 0);
}

TEST_F(ToolsBarTest, AnEditedTableEntryDoesNotChangeTheButton) {
    // Edited before the bar exists, so a bar that read the table while being built or when clicked
    // would be caught either way.
    engine.GetCommandTable().FindById(0x1500)->SetScript(QorString("create polyCube"));
    auto bar = Make();
    const int32_t nodes = NodeCount();
    Click(bar->GetButton(0));
    EXPECT_EQ(NewestCommand(), "windowshader");
    // Had the edited script run, the cube would show up as a changed node count.
    EXPECT_EQ(NodeCount(), nodes);
}

TEST_F(ToolsBarTest, ItsSectionCollapsesWithoutAStore) {
    auto bar = Make();
    bar->show();
    // Taken before the click; comparing it afterwards proves that collapsing this section writes
    // nothing to the flags in the editing state.
    const auto before = global.GetEditingState()->toolBarFlags;
    Click(bar->GetSection(0)->GetButton());
    EXPECT_FALSE(bar->GetSection(0)->IsExpanded());
    EXPECT_FALSE(bar->GetButton(0)->isVisible());
    EXPECT_EQ(global.GetEditingState()->toolBarFlags, before);
}

TEST_F(ToolsBarTest, ItAnswersOnlyTheRefreshOnTheBus) {
    // Counted before the bar is made, so the test sees it join the bus on construction and leave
    // on destruction.
    const int32_t clients = global.GetBus().GetClientCount();
    auto bar = Make();
    EXPECT_EQ(global.GetBus().GetClientCount(), clients + 1);
    EXPECT_EQ(bar->GetClientName().ToStdString(), "CQorEditToolBarTools");
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_UI_REFRESH, 255, 0), 1);
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_UI_VIEW_UPDATE, 255, 0), 0);
    // Destroys the bar early, so the count can be checked while the test is still running.
    bar.reset();
    EXPECT_EQ(global.GetBus().GetClientCount(), clients);
}

} // namespace
