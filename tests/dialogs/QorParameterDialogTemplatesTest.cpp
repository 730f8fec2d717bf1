// Every dialog template against its engine object's parameter table: the controller each row
// names carries the row's edit and glider ids and a value type the row's control can show, every
// controller with a control id has its row, and each glider resets to its controller's default.

#include "dialogs/ParameterDialogTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using dialogs_test::ParameterDialogFixture;
using Row = QorParameterDialogRow;

class ParameterDialogTemplatesTest : public ParameterDialogFixture {};

TEST_F(ParameterDialogTemplatesTest, EveryRowMatchesItsControllerAndEveryControllerHasARow) {
    size_t count = 0;
    const QorQtEditPanelFactory::Entry* entries = QorQtEditPanelFactory::GetEntries(count);
    ASSERT_EQ(count, 50u);
    for (size_t e = 0; e < count; ++e) {
        const QorParameterDialogTemplate& layout = *entries[e].layout;
        SCOPED_TRACE(layout.className);
        QorModifier* modifier = Modifier(layout.engineClass);
        ASSERT_NE(modifier, nullptr);
        ASSERT_EQ(modifier->GetBaseName().ToStdString(), layout.engineClass);
        const QorAnimatable& table = modifier->GetAnimatable();
        std::set<int32_t> editIds;
        std::set<int32_t> gliderIds;
        for (const Row& row : layout.rows) {
            if (row.kind != Row::kEdit && row.kind != Row::kCheck)
                continue;
            SCOPED_TRACE(row.label);
            const QorController* controller = table.Find(QorString(row.parameter));
            ASSERT_NE(controller, nullptr) << row.parameter;
            EXPECT_EQ(controller->GetEditControlId(), row.id);
            EXPECT_EQ(controller->GetSliderControlId(), row.glider);
            if (row.kind == Row::kCheck) {
                EXPECT_EQ(controller->GetValueType(), QorController::kTypeBool);
            } else {
                EXPECT_TRUE(controller->GetValueType() == QorController::kTypeInt ||
                            controller->GetValueType() == QorController::kTypeDouble);
                // Integer counts step by whole units on a click and a tenth per pixel of drag.
                if (controller->GetValueType() == QorController::kTypeInt) {
                    EXPECT_EQ(row.clickStep, 1.0);
                    EXPECT_EQ(row.dragStep, 0.1);
                }
            }
            EXPECT_LE(controller->GetMinimum(), controller->GetDefault());
            EXPECT_GE(controller->GetMaximum(), controller->GetDefault());
            editIds.insert(row.id);
            if (row.glider > 0)
                gliderIds.insert(row.glider);
        }
        for (int i = 0; i < table.GetCount(); ++i) {
            const QorController* controller = table.GetAt(i);
            SCOPED_TRACE(controller->GetName().ToStdString());
            if (controller->GetEditControlId() > 0) {
                EXPECT_EQ(editIds.count(controller->GetEditControlId()), 1u);
            }
            if (controller->GetSliderControlId() > 0) {
                EXPECT_EQ(gliderIds.count(controller->GetSliderControlId()), 1u);
            }
        }

        // Bound: each glider resets to its controller's default and keeps the row's steps.
        auto* dialog = Open(layout.engineClass);
        ASSERT_NE(dialog, nullptr);
        EXPECT_STREQ(dialog->metaObject()->className(), layout.className);
        for (const Row& row : layout.rows) {
            if (row.kind != Row::kEdit || row.glider == 0)
                continue;
            CQorGliderControl* glider = Glider(row.glider);
            ASSERT_NE(glider, nullptr);
            const QorController* controller = table.Find(QorString(row.parameter));
            EXPECT_EQ(glider->GetResetValue(), controller->GetDefault()) << row.label;
            EXPECT_EQ(glider->GetDragStep(), row.dragStep);
            EXPECT_EQ(glider->GetClickStep(), row.clickStep);
        }
        host_.Drop();
    }
}

// The choice rows: radio buttons carry the stored values as their group ids.
TEST_F(ParameterDialogTemplatesTest, RadioGroupsStoreTheirButtonsValues) {
    struct Case {
        const char* engineClass;
        std::vector<std::pair<int32_t, int32_t>> buttons; // id, value
    };
    const Case cases[] = {
        {"QorModifierBend", {{1490, 0}, {1491, 1}, {1492, 2}}},
        {"QorModifierMirror", {{1490, 0}, {1491, 1}, {1492, 2}, {1514, 3}, {1515, 4}, {1516, 5}}},
        {"QorModifierNoise", {{1881, 0}, {2041, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engineClass);
        auto* dialog = Open(c.engineClass);
        ASSERT_NE(dialog, nullptr);
        std::vector<std::pair<int32_t, int32_t>> found;
        for (const Row& row : dialog->GetTemplate().rows)
            if (row.kind == Row::kRadio)
                found.emplace_back(row.id, row.value);
        EXPECT_EQ(found, c.buttons);
        host_.Drop();
    }
}

} // namespace
