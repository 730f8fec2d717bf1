// The colour picker: what a colour shows in every field, typed values (clamped, refused, committed by OK),
// sliders and the field in step, and the one way callers run it, answered here by the modal runner.

#include "ui/controls/CQorEditColorPicker.h"

#include "ColorTestSupport.h"
#include "QtTestApp.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorColorField.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorNumericEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <array>
#include <string>

namespace {

using Picker = CQorEditColorPicker;

// Replaces the whole text and then sends a focus-out by hand, which commits the value. This works
// on a picker that was never shown and so cannot hold real keyboard focus.
void TypeAndLeave(CQorNumericEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

std::string Text(const CQorNumericEdit* edit) {
    return edit->text().toStdString();
}

// The owner is declared first so that the picker is destroyed before it. In the other order the
// parent would try to delete a child that is a member, not a heap object.
class ColorPicker : public testing::Test {
protected:
    QWidget owner;
    Picker picker{&owner};
};

// One colour with the exact texts expected in the three groups of fields. The sliders are checked
// against the same texts turned into numbers; the cross runs from 0 to 128 on both axes.
struct ShownCase {
    QorColor color;
    std::array<const char*, 3> hsv;
    std::array<const char*, 4> integers;
    std::array<const char*, 4> fractions;
    int crossX;
    int crossY;
};

TEST_F(ColorPicker, AColourShowsInEveryFieldAndSlider) {
    // Integer fields truncate: 0.5 * 255 = 127.5 shows 127, and alpha 0.25 gives 63.75, shown as
    // 63. Fractions are rounded to three decimals, so 0.0005 shows 0.001. In the third case the
    // value 0.1234 shows as 12 percent and puts the cross at 0.1234 * 128 = 15.8, cut to 15.
    const ShownCase cases[] = {
        {{1.0f, 0.0f, 0.0f, 1.0f}, {"0", "100", "100"}, {"255", "0", "0", "255"}, {"1", "0", "0", "1"}, 128, 128},
        {{0.5f, 0.5f, 0.5f, 1.0f}, {"0", "0", "50"}, {"127", "127", "127", "255"}, {"0.5", "0.5", "0.5", "1"}, 0, 64},
        {{0.1234f, 0.0005f, 0.0f, 0.25f},
         {"0", "100", "12"},
         {"31", "0", "0", "63"},
         {"0.123", "0.001", "0", "0.25"},
         128,
         15},
        {{0.0f, 0.0f, 1.0f, 0.0f}, {"240", "100", "100"}, {"0", "0", "255", "0"}, {"0", "0", "1", "0"}, 128, 128},
    };
    for (const ShownCase& c : cases) {
        // Names the colour in a failure message, since all cases share the same checks.
        SCOPED_TRACE(testing::Message() << c.color.r << " " << c.color.g << " " << c.color.b << " " << c.color.a);
        picker.SetColor(c.color);
        ExpectColor(picker.GetColor(), c.color);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Text(picker.GetHsvEdit(i)), c.hsv[static_cast<size_t>(i)]);
            EXPECT_EQ(picker.GetHsvSlider(i)->value(), std::stoi(c.hsv[static_cast<size_t>(i)]));
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Text(picker.GetIntegerEdit(i)), c.integers[static_cast<size_t>(i)]);
            EXPECT_EQ(Text(picker.GetFractionEdit(i)), c.fractions[static_cast<size_t>(i)]);
            EXPECT_EQ(picker.GetRgbaSlider(i)->value(), std::stoi(c.integers[static_cast<size_t>(i)]));
        }
        EXPECT_EQ(picker.GetField()->GetCursorX(), c.crossX);
        EXPECT_EQ(picker.GetField()->GetCursorY(), c.crossY);
        const QRgb swatch = picker.GetSwatch()->GetBuffer().pixel(1, 1);
        EXPECT_EQ(qRed(swatch), static_cast<int>(c.color.r * 255.0f));
        EXPECT_EQ(qBlue(swatch), static_cast<int>(c.color.b * 255.0f));
    }
}

TEST_F(ColorPicker, TypedValuesAreClampedAndATextThatIsNoNumberBringsTheOldOneBack) {
    picker.SetColor({0.2f, 0.4f, 0.6f, 1.0f});
    // Too large a number is clamped to 255, and the fraction field, the slider and the colour must
    // follow the clamped value.
    TypeAndLeave(picker.GetIntegerEdit(Picker::kRed), "300");
    EXPECT_EQ(Text(picker.GetIntegerEdit(Picker::kRed)), "255");
    EXPECT_EQ(Text(picker.GetFractionEdit(Picker::kRed)), "1");
    EXPECT_EQ(picker.GetRgbaSlider(Picker::kRed)->value(), 255);
    EXPECT_FLOAT_EQ(picker.GetColor().r, 1.0f);

    TypeAndLeave(picker.GetIntegerEdit(Picker::kGreen), "lots");
    // The old value returns as 0.4 * 255 = 102, and the colour agrees with that integer.
    EXPECT_EQ(Text(picker.GetIntegerEdit(Picker::kGreen)), "102");
    EXPECT_FLOAT_EQ(picker.GetColor().g, 102.0f / 255.0f);

    TypeAndLeave(picker.GetFractionEdit(Picker::kBlue), "-3");
    EXPECT_EQ(Text(picker.GetFractionEdit(Picker::kBlue)), "0");
    EXPECT_FLOAT_EQ(picker.GetColor().b, 0.0f);

    TypeAndLeave(picker.GetFractionEdit(Picker::kAlpha), "0.5");
    // A typed fraction is stored as it is, so alpha is exactly 0.5 although the integer field can
    // only show 127.
    EXPECT_FLOAT_EQ(picker.GetColor().a, 0.5f);
    EXPECT_EQ(Text(picker.GetIntegerEdit(Picker::kAlpha)), "127");

    TypeAndLeave(picker.GetHsvEdit(Picker::kSaturation), "250");
    EXPECT_EQ(Text(picker.GetHsvEdit(Picker::kSaturation)), "100");
    TypeAndLeave(picker.GetHsvEdit(Picker::kValue), "-20");
    EXPECT_EQ(Text(picker.GetHsvEdit(Picker::kValue)), "0");
    // Value 0 makes the colour black. Alpha is now 127 / 255 and no longer 0.5, because an edit in
    // the HSV fields takes alpha from the integer field.
    ExpectColor(picker.GetColor(), QorColor(0.0f, 0.0f, 0.0f, 127.0f / 255.0f));
}

// 360 would be the same hue as 0, so the top of the range is mapped to 359.5, which the field
// shows truncated as 359. A larger number such as 999 is first clamped to 360 and ends at the same
// colour.
TEST_F(ColorPicker, Hue360GivesTheColourOfHue359Point5) {
    picker.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
    TypeAndLeave(picker.GetHsvEdit(Picker::kHue), "360");
    ExpectColor(picker.GetColor(), Hsv(359.5f, 1.0f, 1.0f));
    EXPECT_GT(picker.GetColor().b, 0.0f) << "slightly bluish, not pure red";
    EXPECT_EQ(Text(picker.GetHsvEdit(Picker::kHue)), "359");
    TypeAndLeave(picker.GetHsvEdit(Picker::kHue), "999");
    ExpectColor(picker.GetColor(), Hsv(359.5f, 1.0f, 1.0f));
}

TEST_F(ColorPicker, SlidersKeepTheAlphaOfTheAlphaField) {
    // Alpha 0.5 has no exact integer: 127.5 is shown as 127. Moving a slider therefore changes
    // alpha slightly, to 127 / 255, and later moves keep it there.
    picker.SetColor({1.0f, 0.0f, 0.0f, 0.5f});
    ASSERT_EQ(Text(picker.GetIntegerEdit(Picker::kAlpha)), "127");
    QSlider* hue = picker.GetHsvSlider(Picker::kHue);
    // The hue starts at 0, so one page up leaves the slider at exactly its page step, whatever
    // that step is.
    QTest::keyClick(hue, Qt::Key_PageUp);
    ASSERT_EQ(hue->value(), hue->pageStep());
    ExpectColor(picker.GetColor(), Hsv(static_cast<float>(hue->pageStep()), 1.0f, 1.0f, 127.0f / 255.0f));
    EXPECT_EQ(Text(picker.GetIntegerEdit(Picker::kAlpha)), "127");

    QSlider* green = picker.GetRgbaSlider(Picker::kGreen);
    // End moves the slider to its maximum, here 255.
    QTest::keyClick(green, Qt::Key_End);
    EXPECT_FLOAT_EQ(picker.GetColor().g, 1.0f);
    EXPECT_EQ(Text(picker.GetIntegerEdit(Picker::kGreen)), "255");
    EXPECT_FLOAT_EQ(picker.GetColor().a, 127.0f / 255.0f);
}

TEST_F(ColorPicker, PickingInTheFieldKeepsTheAlphaAndTheFieldsHueAndCross) {
    picker.SetColor({1.0f, 0.0f, 0.0f, 0.5f});
    CQorColorField* field = picker.GetField();
    const int c = field->width() / 2;
    // This is row 63 of the strip, so entry 126 of the hue table, or 177.1875 degrees.
    const QPoint strip(c - 70, 71);
    QTest::mousePress(field, Qt::LeftButton, {}, strip);
    QTest::mouseRelease(field, Qt::LeftButton, {}, strip);
    EXPECT_FLOAT_EQ(field->GetHue(), 177.1875f);
    // Red at full saturation and value put the cross at 128, and a pick in the strip must not move
    // it.
    EXPECT_EQ(field->GetCursorX(), 128);
    ExpectColor(picker.GetColor(), Hsv(177.1875f, 1.0f, 1.0f, 127.0f / 255.0f));
    EXPECT_EQ(Text(picker.GetHsvEdit(Picker::kHue)), "177");
    // The edit and the slider hold whole degrees, yet the field and the colour keep 177.1875.
    // Updating them must not feed the truncated 177 back into the colour.
    EXPECT_EQ(picker.GetHsvSlider(Picker::kHue)->value(), 177);
    EXPECT_EQ(Text(picker.GetIntegerEdit(Picker::kRed)), "0");
    EXPECT_EQ(Text(picker.GetIntegerEdit(Picker::kAlpha)), "127");
}

TEST_F(ColorPicker, OkCountsAHueTypedWithoutLeavingTheField) {
    QorColor color(1.0f, 0.0f, 0.0f, 1.0f);
    std::string title;
    // The handler takes the place of the modal loop: it receives the dialog that Choose() would
    // run, works it and returns the result. The cast to a reference throws if some other dialog is
    // run.
    QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
        auto& shown = dynamic_cast<Picker&>(dialog);
        title = shown.windowTitle().toStdString();
        shown.show();
        CQorNumericEdit* hue = shown.GetHsvEdit(Picker::kHue);
        hue->selectAll();
        QTest::keyClicks(hue, "120");
        // Return is pressed while the typed text is still uncommitted, with no focus-out sent, so
        // accepting the dialog has to read the field itself.
        QTest::keyClick(hue, Qt::Key_Return);
        return shown.result();
    });
    EXPECT_TRUE(Picker::Choose(&owner, color));
    EXPECT_EQ(title, "Choose Color...");
    ExpectColor(color, Hsv(120.0f, 1.0f, 1.0f));
}

TEST_F(ColorPicker, CancelLeavesTheCallersColour) {
    QorColor color(0.25f, 0.5f, 0.75f, 1.0f);
    const QWidget* parent = nullptr;
    QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
        auto& shown = dynamic_cast<Picker&>(dialog);
        parent = shown.parentWidget();
        TypeAndLeave(shown.GetIntegerEdit(Picker::kRed), "10");
        // Proves that the edit reached the picker's own colour, so the unchanged caller's colour
        // below is really the effect of Cancel.
        EXPECT_FLOAT_EQ(shown.GetColor().r, 10.0f / 255.0f);
        shown.show();
        QTest::mouseClick(shown.GetCancelButton(), Qt::LeftButton);
        return shown.result();
    });
    EXPECT_FALSE(Picker::Choose(&owner, color));
    ExpectColor(color, QorColor(0.25f, 0.5f, 0.75f, 1.0f));
    // The parent was noted inside the handler, the only place where the test can reach the dialog
    // that Choose() makes.
    EXPECT_EQ(parent, &owner);
}

TEST_F(ColorPicker, OkReturnsTheChosenColour) {
    QorColor color(0.0f, 0.0f, 0.0f, 1.0f);
    QorModalRunner::ScopedHandler answer([](QDialog& dialog) {
        auto& shown = dynamic_cast<Picker&>(dialog);
        // The caller's alpha must arrive unchanged; it is compared exactly because 1 is not
        // rounded on the way.
        EXPECT_EQ(shown.GetColor().a, 1.0f);
        TypeAndLeave(shown.GetFractionEdit(Picker::kGreen), "0.75");
        shown.show();
        QTest::mouseClick(shown.GetOkButton(), Qt::LeftButton);
        return shown.result();
    });
    EXPECT_TRUE(Picker::Choose(&owner, color));
    // Only green was typed, so the other channels must come back as the caller passed them.
    ExpectColor(color, QorColor(0.0f, 0.75f, 0.0f, 1.0f));
}

} // namespace
