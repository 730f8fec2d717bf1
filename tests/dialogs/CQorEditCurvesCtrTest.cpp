// The curve constructors' dialogs on the Creator page: fields clamped when left, "-" and "+" under
// their rules (which do not clamp), the spiral's axis, the text's font choice, and that nothing is
// recorded or sent.

#include "support/TestDisplay.h"
#include "commands/CommandsTestSupport.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/curves/CQorEditCurvesCtrs.h"
#include "dialogs/curves/QorCurvesCtrDialogTemplates.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "geometry/QorFontLoader.h"
#include "scene/QorCurvesCtrShapes.h"
#include "scene/QorCurvesCtrText.h"
#include "ui/QorModalRunner.h"
#include "ui/QtTestApp.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using dialogs_test::Control;
using CurvesRow = QorCurvesCtrDialogRow;

// Stands in for the Creator page: frame_ holds the dialog under test, and view_ is a field outside
// it that takes the focus when a test leaves a dialog field. A test calls Show first, then drives
// the dialog with Type and Click and reads the result from the constructor through Ctr.
class CurvesCtrDialogTest : public commands_test::CommandsFixture {
protected:
    static constexpr int kInset = 4;

    // The factory has to be installed before Show, since CreateEditor gives no dialog without one.
    // The page is activated because the tests work by moving keyboard focus, which needs an active
    // window.
    void SetUp() override {
        QorEditPanelFactory::Install(&factory_);
        auto* layout = new QVBoxLayout(&page_);
        view_ = new QLineEdit(&page_);
        frame_ = new QGroupBox(&page_);
        frame_->setMinimumSize(300, 360);
        layout->addWidget(view_);
        layout->addWidget(frame_);
        page_.show();
        ASSERT_TRUE(vantor_test::user::Activate(&page_));
    }
    // The dialog goes first, while the factory is still installed. factory_ is a member of the
    // fixture, so the global pointer to it is cleared before the fixture dies.
    void TearDown() override {
        Drop();
        QorEditPanelFactory::Install(nullptr);
    }

    // What the Creator page does when a constructor is chosen: one instance, its dialog in the
    // frame.
    CQorEditCurvesCtr* Show(QorCurvesCtr* constructor) {
        Drop();
        constructor_.reset(constructor);
        // Neither cast is checked at run time, so Show may only be given a constructor whose
        // editor really is a CQorEditCurvesCtr. A null result passes through both casts and is
        // returned as null.
        dialog_ = static_cast<CQorEditCurvesCtr*>(static_cast<CQorEditDialog*>(constructor->CreateEditor(frame_)));
        if (dialog_ != nullptr) {
            dialog_->setGeometry(frame_->rect().adjusted(kInset, kInset, -kInset, -kInset));
            dialog_->show();
        }
        QApplication::processEvents();
        // The marks are taken after the pending events have run, so whatever opening the dialog
        // causes is not counted by ExpectQuiet. Each Show starts the count afresh.
        undoMark_ = global.GetHistory().GetUndoCount();
        logMark_ = global.GetEventLog().GetCount();
        return dialog_;
    }
    // Takes the dialog down before the constructor it edits, so the dialog never outlives its
    // target. Deleting the dialog also nulls the QPointer, which makes a second call harmless, as
    // when TearDown follows a test that called Show.
    void Drop() {
        if (dialog_ != nullptr) {
            dialog_->Detach();
            delete dialog_.data();
        }
        constructor_.reset();
    }
    // An unchecked cast: Kind must be the type last given to Show.
    template <class Kind> Kind* Ctr() const { return static_cast<Kind*>(constructor_.get()); }
    QLineEdit* Field(int32_t id) const { return Control<QLineEdit>(*dialog_, id); }
    // Replaces the field's whole text as a user would, then leaves the field. The ASSERT only
    // returns from this helper, so a missing field fails the test but does not stop the test body.
    void Type(int32_t id, const char* text) {
        QLineEdit* field = Field(id);
        ASSERT_NE(field, nullptr) << id;
        field->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        field->selectAll();
        QTest::keyClicks(field, text);
        // Moving the focus out of the dialog is what makes the field take its value; without it
        // the constructor would still hold the old one.
        view_->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    void Click(int32_t id) {
        auto* button = Control<QAbstractButton>(*dialog_, id);
        ASSERT_NE(button, nullptr) << id;
        // Presses near the left edge rather than in the middle, because a radio button reacts only
        // over its indicator and text, and a wide one may have empty space at its centre.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
        QApplication::processEvents();
    }
    // Nothing recorded, nothing sent since the dialog opened.
    void ExpectQuiet() const {
        EXPECT_EQ(global.GetHistory().GetUndoCount(), undoMark_);
        EXPECT_EQ(global.GetEventLog().GetCount(), logMark_);
    }

    QorQtEditPanelFactory factory_;
    QWidget page_;
    QLineEdit* view_ = nullptr;
    QGroupBox* frame_ = nullptr;
    std::unique_ptr<QorCurvesCtr> constructor_;
    // A QPointer, so it turns null by itself if the dialog is destroyed elsewhere, for instance by
    // its parent.
    QPointer<CQorEditCurvesCtr> dialog_;
    int undoMark_ = 0;
    int logMark_ = 0;
};

TEST_F(CurvesCtrDialogTest, EveryConstructorOpensItsDialogShowingItsFields) {
    struct Case {
        QorCurvesCtr* (*create)();
        const QorCurvesCtrDialogTemplate* layout;
    };
    namespace T = QorCurvesCtrDialogTemplates;
    // Pairs each constructor with the template its dialog must use. The check below compares
    // addresses, so an equal copy of a template would not pass.
    const Case cases[] = {{&QorCurvesCtrCircle::Create, &T::kCircle},
                          {&QorCurvesCtrGear::Create, &T::kGear},
                          {&QorCurvesCtrNGon::Create, &T::kNGon},
                          {&QorCurvesCtrSpiral::Create, &T::kSpiral},
                          {&QorCurvesCtrText::Create, &T::kText}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout->className);
        CQorEditCurvesCtr* dialog = Show(c.create());
        ASSERT_NE(dialog, nullptr);
        EXPECT_STREQ(dialog->metaObject()->className(), c.layout->className);
        EXPECT_EQ(&dialog->GetTemplate(), c.layout);
        EXPECT_EQ(dialog->parentWidget(), frame_);
        EXPECT_EQ(dialog->geometry(), frame_->rect().adjusted(kInset, kInset, -kInset, -kInset));
        for (const CurvesRow& row : c.layout->rows) {
            // Only number rows have a field with "-" and "+" buttons to compare; other kinds are
            // passed over.
            if (row.kind != CurvesRow::kNumber)
                continue;
            ASSERT_NE(Field(row.id), nullptr) << row.label;
            // A number row reads its value through one of two accessors: number for a double, or
            // integer when number is null.
            const double value = row.number != nullptr ? *row.number(*constructor_) : *row.integer(*constructor_);
            EXPECT_EQ(Field(row.id)->text().toDouble(), value) << row.label;
            EXPECT_EQ(Control<QPushButton>(*dialog, row.minus)->text(), QStringLiteral("-")) << row.label;
            EXPECT_EQ(Control<QPushButton>(*dialog, row.plus)->text(), QStringLiteral("+")) << row.label;
            bool labelled = false;
            // Labels are looked up by their text among the dialog's children, so this proves a
            // label exists but not that it stands beside its field.
            for (QLabel* label : dialog->findChildren<QLabel*>())
                labelled = labelled || label->text() == QString::fromUtf8(row.label);
            EXPECT_TRUE(labelled) << row.label;
        }
    }
    EXPECT_EQ(T::kGear.rows[0].label, std::string("Teeths Count"));
    // A new text constructor shows its face name, empty when no font could be loaded.
    Show(QorCurvesCtrText::Create());
    EXPECT_EQ(Field(2094)->text().toStdString(), Ctr<QorCurvesCtrText>()->GetFaceName().ToStdString());
    EXPECT_TRUE(Field(2094)->isReadOnly());
    EXPECT_EQ(Field(1005)->text(), QStringLiteral("Text"));
    ExpectQuiet();
}

// Typing 200 leaves 128, the upper limit. "+" at 128 changes nothing, and "-" then gives 127 in
// both the constructor and the field.
TEST_F(CurvesCtrDialogTest, TeethCountIsClampedWhenLeftAndStepsWithinItsLimits) {
    Show(QorCurvesCtrGear::Create());
    Type(2086, "200");
    EXPECT_EQ(Field(2086)->text(), QStringLiteral("128"));
    EXPECT_EQ(Ctr<QorCurvesCtrGear>()->teethCount, 128);
    Click(2090);
    EXPECT_EQ(Ctr<QorCurvesCtrGear>()->teethCount, 128);
    Click(2089);
    EXPECT_EQ(Ctr<QorCurvesCtrGear>()->teethCount, 127);
    EXPECT_EQ(Field(2086)->text(), QStringLiteral("127"));
    ExpectQuiet();
}

TEST_F(CurvesCtrDialogTest, RadiusStepsHalveAboveZeroAndDoubleBelowFiveThousand) {
    struct Case {
        const char* typed;
        int32_t button;
        double expected;
    };
    // The limits are tested on the value before the step. 4999 is below 5000, so it doubles to
    // 9998, while 5000 itself stays. Zero stays zero with either button, and 3 halves to 1.5.
    // Halving and doubling these values is exact in a double, so plain equality is enough.
    const Case cases[] = {{"0", 2072, 0.0}, {"0", 2073, 0.0}, {"4999", 2073, 9998.0}, {"5000", 2073, 5000.0},
                          {"3", 2072, 1.5}};
    Show(QorCurvesCtrCircle::Create());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.button));
        Type(1238, c.typed);
        Click(c.button);
        EXPECT_EQ(Ctr<QorCurvesCtrCircle>()->radius, c.expected);
        EXPECT_EQ(Field(1238)->text().toDouble(), c.expected);
    }
    ExpectQuiet();
}

TEST_F(CurvesCtrDialogTest, AHeightDoubledPastItsRangeIsClampedAtTheNextFieldLeft) {
    Show(QorCurvesCtrSpiral::Create());
    Type(1240, "9000");
    Click(1449);
    // 9000 doubled is kept as 18000, since a step applies its own rule and no range. Only leaving
    // another field, here 2075, brings the height down to 10000.
    EXPECT_EQ(Ctr<QorCurvesCtrSpiral>()->height, 18000.0);
    Type(2075, "8");
    EXPECT_EQ(Ctr<QorCurvesCtrSpiral>()->height, 10000.0);
    EXPECT_EQ(Field(1240)->text(), QStringLiteral("10000"));
    // "-" halves a height always, "+" adds 90 degrees below 36000.
    Click(2081);
    EXPECT_EQ(Ctr<QorCurvesCtrSpiral>()->height, 5000.0);
    Click(2080);
    // One step of 90 ending at 450 means the span stood at 360 before the click.
    EXPECT_EQ(Ctr<QorCurvesCtrSpiral>()->degreeSpan, 450.0);
    ExpectQuiet();
}

TEST_F(CurvesCtrDialogTest, TeethWidthStepsDownOnlyAboveTen) {
    Show(QorCurvesCtrGear::Create());
    Type(1006, "10");
    Click(1463);
    EXPECT_EQ(Ctr<QorCurvesCtrGear>()->teethWidth, 10.0);
    Type(1006, "10.5");
    Click(1463);
    EXPECT_EQ(Ctr<QorCurvesCtrGear>()->teethWidth, 5.5);
    EXPECT_EQ(Field(1006)->text(), QStringLiteral("5.5"));
}

// Values set on the constructor while the dialog shows older ones survive a typed field, and a step
// starts from the constructor's value, not the one shown.
TEST_F(CurvesCtrDialogTest, AFieldWritesItsOwnValueAndAStepStartsFromTheConstructors) {
    Show(QorCurvesCtrGear::Create());
    // Set behind the dialog's back, so its count field still shows the older number. If leaving
    // the width field wrote back all the shown values, 40 would be lost.
    Ctr<QorCurvesCtrGear>()->teethCount = 40;
    Type(1006, "20");
    EXPECT_EQ(Ctr<QorCurvesCtrGear>()->teethWidth, 20.0);
    EXPECT_EQ(Ctr<QorCurvesCtrGear>()->teethCount, 40);
    // Left without a change, a field writes nothing.
    Ctr<QorCurvesCtrGear>()->teethWidth = 30.0;
    Field(1006)->setFocus(Qt::MouseFocusReason);
    view_->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(Ctr<QorCurvesCtrGear>()->teethWidth, 30.0);
    // The field still shows 20 while the constructor holds 30. The step takes 5 from 30 and gives
    // 25; starting from the shown text would give 15.
    Click(1463);
    EXPECT_EQ(Ctr<QorCurvesCtrGear>()->teethWidth, 25.0);
    EXPECT_EQ(Field(1006)->text(), QStringLiteral("25"));
    ExpectQuiet();
}

// Unlike a number field, a radio button needs no loss of focus: the axis is checked straight after
// each click.
TEST_F(CurvesCtrDialogTest, TheSpiralAxisIsWrittenAtOnce) {
    Show(QorCurvesCtrSpiral::Create());
    EXPECT_TRUE(Control<QRadioButton>(*dialog_, 1491)->isChecked());
    Click(1492);
    EXPECT_EQ(Ctr<QorCurvesCtrSpiral>()->axis, 2);
    Click(1490);
    EXPECT_EQ(Ctr<QorCurvesCtrSpiral>()->axis, 0);
    ExpectQuiet();
}

TEST_F(CurvesCtrDialogTest, TextThatIsNoNumberPromptsAndKeepsTheValue) {
    Show(QorCurvesCtrNGon::Create());
    Type(2070, "abc");
    QApplication::processEvents();
    // Comparing the whole list also proves that the prompt came up exactly once. Afterwards the
    // field shows the constructor's unchanged value again, not the rejected text.
    EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{CQorEditCurvesCtr::kInvalidNumber});
    EXPECT_EQ(Ctr<QorCurvesCtrNGon>()->edgeLength, 1.0);
    EXPECT_EQ(Field(2070)->text(), QStringLiteral("1"));
}

TEST_F(CurvesCtrDialogTest, TheTextAndItsFontChoice) {
    Show(QorCurvesCtrText::Create());
    auto* text = Ctr<QorCurvesCtrText>();
    Type(1005, "Gear");
    EXPECT_EQ(text->GetText().ToStdString(), "Gear");
    Type(1273, "20");
    // Typed as 20 and clamped to 10 on leaving, like the other number fields.
    EXPECT_EQ(text->kerning, 10.0);

    const std::string faceBefore = Field(2094)->text().toStdString();
    // Plays the user's part in the modal font dialog: the handler picks the font and accepts in
    // place of a blocking loop. It is installed only for the length of one click. The cast is to a
    // reference, so any dialog other than a QFontDialog throws and fails the test.
    auto choose = [&](const QFont& font) {
        QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
            dynamic_cast<QFontDialog&>(dialog).setCurrentFont(font);
            return static_cast<int>(QDialog::Accepted);
        });
        Click(1002);
    };
    // A font whose file can't be found must leave both the shown face name and the constructor's
    // own as they were, with one message.
    choose(QFont("No Such Face Anywhere"));
    EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{CQorEditCurvesCtr::kFontMissing});
    EXPECT_EQ(std::string(CQorEditCurvesCtr::kFontMissing), "The font source file couln't be located. ");
    EXPECT_EQ(Field(2094)->text().toStdString(), faceBefore);
    EXPECT_EQ(text->GetFaceName().ToStdString(), faceBefore);

    // The skip comes this late so that the checks above run on every machine; only the successful
    // choice depends on an installed font.
    if (QorFontLoader::FindFontFile("DejaVu Sans", true, false).IsEmpty())
        GTEST_SKIP() << "DejaVu Sans Bold is not installed";
    // Kept only to compare addresses after the choice, which must give the text another font
    // object. It must not be dereferenced once the new font is set.
    const QorTrueTypeFont* old = text->GetFont();
    QFont bold("DejaVu Sans");
    bold.setWeight(QFont::Bold);
    choose(bold);
    EXPECT_EQ(text->GetFaceName().ToStdString(), "DejaVu Sans");
    EXPECT_EQ(Field(2094)->text(), QStringLiteral("DejaVu Sans"));
    ASSERT_NE(text->GetFont(), nullptr);
    EXPECT_NE(text->GetFont(), old);
    ExpectQuiet();
}

// Runs without the fixture, so no factory is put in place for it. The circle goes through
// CreateEditor and gets null for want of a factory. The other two calls go straight to Create,
// which must return null for a constructor of no particular kind and for a null one.
TEST(CurvesCtrDialogFactory, WithoutAFactoryOrForAPlainConstructorThereIsNoDialog) {
    QorEditPanelFactory::Install(nullptr);
    QWidget parent;
    QorCurvesCtrCircle circle;
    EXPECT_EQ(circle.CreateEditor(&parent), nullptr);
    QorCurvesCtr plain;
    EXPECT_EQ(QorCurvesCtrDialogs::Create(&plain, &parent), nullptr);
    EXPECT_EQ(QorCurvesCtrDialogs::Create(nullptr, &parent), nullptr);
}

} // namespace
