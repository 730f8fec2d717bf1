// Every parameter dialog opens from the scene fixture through its engine object, shows its
// object's values, commits its first field with one undo record and closes with no control left
// bound to its object.

#include "support/TestDisplay.h"
#include "dialogs/CameraLightDialogTestSupport.h"
#include "dialogs/ParameterDialogTestSupport.h"
#include "constructors/QorModifierCtrLight.h"
#include "dialogs/camera_light/CQorEditModifierCtrLightFX.h"
#include "scene/QorLight.h"
#include "support/UserInput.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using dialogs_test::Control;
using dialogs_test::ParameterDialogFixture;
using Row = QorParameterDialogRow;

class ParameterDialogSmokeTest : public ParameterDialogFixture {};

// True as soon as one track of the table still points to an edit or a slider control. A track
// outlives the dialog that showed it, so a pointer left behind would refer to a deleted widget.
bool AnyControlBound(const QorAnimatable& table) {
    for (int i = 0; i < table.GetCount(); ++i)
        if (table.GetAt(i)->GetEditControl() != nullptr || table.GetAt(i)->GetSliderControl() != nullptr)
            return true;
    return false;
}

bool AnyControlBound(const QorModifier& modifier) {
    return AnyControlBound(modifier.GetAnimatable());
}

TEST_F(ParameterDialogSmokeTest, EveryDialogOpensShowsCommitsAndClosesUnbound) {
    size_t count = 0;
    // The loop runs over the factory's own table, so a dialog registered there is tested without a
    // change here. Its engine class must have an object in the fixture's scene, or the assertion
    // below ends the test for the remaining entries too.
    const QorQtEditPanelFactory::Entry* entries = QorQtEditPanelFactory::GetEntries(count);
    for (size_t e = 0; e < count; ++e) {
        const QorParameterDialogTemplate& layout = *entries[e].layout;
        SCOPED_TRACE(layout.className);
        QorModifier* modifier = Modifier(layout.engineClass);
        ASSERT_NE(modifier, nullptr);
        auto* dialog = Open(layout.engineClass);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetObject(), modifier);
        EXPECT_EQ(global.GetEditingState()->GetEditingModifier(), modifier);
        EXPECT_TRUE(dialog->isVisible());
        // Qt::Widget as the window type means that the dialog sits in the host's frame and is no
        // window of its own.
        EXPECT_EQ(dialog->windowFlags() & Qt::WindowType_Mask, Qt::Widget);

        const Row* first = nullptr;
        // One pass does two jobs: it checks every edit field against its track and remembers the
        // first edit, check or radio row in template order, which is the one used to commit below.
        for (const Row& row : layout.rows) {
            if (row.kind == Row::kEdit) {
                // Shows the object's value, coloured "no keys".
                CQorParameterEdit* edit = Edit(row.id);
                ASSERT_NE(edit, nullptr) << row.label;
                double value = 0.0;
                modifier->GetAnimatable().Find(QorString(row.parameter))->ReadVariable(value);
                EXPECT_DOUBLE_EQ(edit->text().toDouble(), value) << row.label;
                EXPECT_EQ(edit->GetBackColor(), QColor(255, 232, 172)) << row.label;
            }
            if (first == nullptr && (row.kind == Row::kEdit || row.kind == Row::kCheck || row.kind == Row::kRadio))
                first = &row;
        }
        // A stepper is used only when the template has no edit, check or radio row, so a dialog
        // with both commits through the other control.
        const Row* stepper = nullptr;
        for (const Row& row : layout.rows)
            if (stepper == nullptr && row.kind == Row::kStepper)
                stepper = &row;
        if (first == nullptr && stepper != nullptr) {
            // Only a stepper: its "+" commits.
            QTest::mouseClick(Control<QPushButton>(*dialog, stepper->plus), Qt::LeftButton);
            EXPECT_EQ(Records(), 1);
        } else if (first == nullptr) {
            // Nothing to edit: only the template's texts (the teapot's one label, the curves
            // constructor's pointer to its editor).
            QStringList texts;
            for (const Row& row : layout.rows)
                if (row.kind == Row::kText)
                    texts.append(QString::fromUtf8(row.label));
            QStringList labels;
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                labels.append(label->text());
            // The lists are compared whole, so a missing label, an extra one or a different order
            // fails.
            EXPECT_EQ(labels, texts);
        } else if (first->kind == Row::kEdit) {
            // A count takes a whole number inside its range.
            const bool count = modifier->GetAnimatable().Find(QorString(first->parameter))->GetValueType() ==
                               QorController::kTypeInt;
            // The bool named count hides the number of entries in this branch only; the loop's
            // bound is still the outer one. An integer track gets "5" because "0.5" is no whole
            // number, and the value read back must be exactly what was typed.
            TypeAndTab(first->id, count ? "5" : "0.5");
            EXPECT_EQ(Records(), 1);
            EXPECT_EQ(Value(first->parameter), count ? 5.0 : 0.5);
        } else {
            QWidget* button = Control<QWidget>(*dialog, first->id);
            ASSERT_NE(button, nullptr);
            // The click goes near the left edge at half height, for a button 20 pixels high at (6,
            // 10), because a Qt check box or radio button wider than its text does not react to a
            // click in its empty part.
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
            EXPECT_EQ(Records(), 1);
        }
        // One commit asks for one redraw of the views, and a dialog of texts alone asks for none.
        // The count is read before Drop, so messages sent while closing play no part.
        EXPECT_EQ(Messages(QOR_MESSAGE_UI_VIEW_UPDATE), first == nullptr && stepper == nullptr ? 0 : 1);
        host_.Drop();
        EXPECT_EQ(host_.Dialog(), nullptr);
        EXPECT_FALSE(AnyControlBound(*modifier));
    }
}

class RollupHostSmokeTest : public dialogs_test::CameraLightFixture {};

// The camera and a light of each type: the host of the node's constructor, every page filled from
// its object, the first enabled field committing one record, nothing bound after.
TEST_F(RollupHostSmokeTest, CameraAndEveryLightOpenCommitAndCloseUnbound) {
    // Only the count is wanted here. The node names below are written out by hand, so a further
    // host in the table has to stop the test instead of going unopened.
    size_t count = 0;
    QorQtEditPanelFactory::GetHostEntries(count);
    ASSERT_EQ(count, 2u);
    std::vector<std::string> nodes = LightNames();
    nodes.insert(nodes.begin(), "Cam");
    for (const std::string& name : nodes) {
        SCOPED_TRACE(name);
        CQorEditRollupHost* host = OpenHost(name);
        ASSERT_NE(host, nullptr);
        QorModifier* modifier = Object();
        EXPECT_NE(QorQtEditPanelFactory::FindHost(modifier->GetBaseName()), nullptr);
        EXPECT_EQ(host->GetObject(), modifier);
        EXPECT_TRUE(host->isVisible());
        // The same index is used for the host's pages and for the roll-up's, as in TypeInto, so
        // the two counts must agree.
        EXPECT_EQ(host->GetRollup()->GetPageCount(), host->GetPageCount());
        const Row* first = nullptr;
        int firstPage = 0;
        // Pages are read without being expanded, so a host must fill all of them when it opens.
        for (int p = 0; p < host->GetPageCount(); ++p) {
            for (const Row& row : Page(p)->GetTemplate().rows) {
                if (row.kind != Row::kEdit)
                    continue;
                double value = 0.0;
                modifier->GetAnimatable().Find(QorString(row.parameter))->ReadVariable(value);
                EXPECT_DOUBLE_EQ(PageEdit(p, row.id)->text().toDouble(), value) << row.label;
                // A disabled field must still show its value but cannot take typing, so the search
                // for the field to commit passes over it.
                if (first == nullptr && PageEdit(p, row.id)->isEnabled()) {
                    first = &row;
                    firstPage = p;
                }
            }
        }
        ASSERT_NE(first, nullptr);
        // TypeInto expands the page first and commits by moving the focus to the view, with no
        // Return key. It selects the old text, so "2" replaces it and the track must read exactly
        // 2.0.
        TypeInto(firstPage, first->id, "2");
        EXPECT_EQ(Records(), 1);
        EXPECT_EQ(Track(first->parameter), 2.0);
        host_.Drop();
        EXPECT_EQ(host_.Dialog(), nullptr);
        EXPECT_FALSE(AnyControlBound(*modifier));
    }
}

// Each light type's "Adjust LightFX Attributes": the window shows the light's effects, commits a
// field as one record and leaves nothing bound when it closes.
TEST_F(RollupHostSmokeTest, EveryLightOpensItsEffectWindowAndClosesItUnbound) {
    for (const std::string& name : LightNames()) {
        SCOPED_TRACE(name);
        OpenHost(name);
        auto* constructor = dynamic_cast<QorModifierCtrLight*>(Object());
        ASSERT_NE(constructor, nullptr);
        QTest::mouseClick(Control<QPushButton>(*Page(0), 1002), Qt::LeftButton);
        QApplication::processEvents();
        // The window is destroyed when it closes, so it is held by a QPointer, which then turns
        // null where a plain pointer would dangle.
        QPointer<CQorEditModifierCtrLightFX> window =
            static_cast<CQorEditModifierCtrLightFX*>(constructor->GetLightFXWindow());
        ASSERT_FALSE(window.isNull());
        const QorLightFX& effects = constructor->GetLight()->GetEffects();
        for (int i = 0; i < effects.GetCount(); ++i) {
            const QorController* track = effects.GetAt(i);
            // The walk goes over the light's tracks, not over a template. A track whose control is
            // no parameter edit gives null in the cast and is skipped.
            if (auto* edit = dynamic_cast<CQorParameterEdit*>(window->GetControl(track->GetEditControlId()))) {
                double value = 0.0;
                track->ReadVariable(value);
                EXPECT_DOUBLE_EQ(edit->text().toDouble(), value) << track->GetName().ToStdString();
            }
        }
        // Counting starts afresh here, so the single record expected below can come only from the
        // typed field and not from opening the window.
        MarkNode();
        // The field takes the keyboard only in the active window.
        ASSERT_TRUE(vantor_test::user::Activate(window));
        auto* size = dynamic_cast<CQorParameterEdit*>(window->GetControl(2698));
        size->setFocus(Qt::MouseFocusReason);
        size->selectAll();
        QTest::keyClicks(size, "2");
        // Return commits while the field keeps the focus, unlike TypeInto, which commits by
        // leaving the field.
        QTest::keyClick(size, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(Records(), 1);
        EXPECT_EQ(effects.GetFields().size, 2.0);
        window->close();
        QApplication::processEvents();
        EXPECT_TRUE(window.isNull());
        // The effects have a table of their own, apart from the constructor's. It is checked
        // before the host is dropped, so closing the window alone must have released the tracks.
        EXPECT_FALSE(AnyControlBound(effects));
        host_.Drop();
    }
}

// CreateEditPanel must return null when no factory is installed. ParameterDialogHost relies on
// that null: Rebuild returns early and leaves its frame empty.
TEST_F(ParameterDialogSmokeTest, WithoutAFactoryNoObjectMakesADialog) {
    QorEditPanelFactory::Install(nullptr);
    for (const char* name : {"QorModifierBend", "QorModifierCtrSphere"}) {
        QWidget parent;
        EXPECT_EQ(Modifier(name)->CreateEditPanel(&parent), nullptr);
    }
}

} // namespace
