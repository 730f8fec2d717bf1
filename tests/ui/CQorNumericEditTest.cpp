// The numeric edit: what leaving the field after typing stores and shows, for each value type.

#include "ui/controls/CQorNumericEdit.h"

#include "ControlTestSupport.h"
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

namespace {

using controls_test::RecordingParent;

// Sends the focus-out event straight to the field, so no window has to be shown or active.
// sendEvent returns after the event is handled, so results can be checked at once.
void Leave(QWidget& field) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&field, &out);
}

// Selecting everything first makes the typed keys replace the shown text instead of adding to it.
void TypeAndLeave(CQorNumericEdit& edit, const QString& text) {
    edit.selectAll();
    QTest::keyClicks(&edit, text);
    Leave(edit);
}

// One row serves all three types: start and stored are doubles, which hold every int32_t and float
// exactly. The name becomes part of the test's name, so it must be unique and made of letters and
// digits.
struct NumericCase {
    const char* name;
    int32_t type;
    double minimum;
    double maximum;
    double start;
    const char* typed;
    double stored;
    const char* shown;
};

// The int rows with bounds 0.9 and 5.9 show them cut to 0 and 5: 7 is stored as 5 and -3 as 0.
// Text that is no number of the type is not clamped but leaves the old value, as 1e200 does for a
// float although it lies within the bounds given.
const NumericCase kNumericCases[] = {
    {"DoubleAboveRange", CQorNumericEdit::kDouble, 0, 1, 0.5, "2", 1, "1"},
    {"DoubleLettersKeepTheOld", CQorNumericEdit::kDouble, 0, 1, 0.5, "abc", 0.5, "0.5"},
    {"DoubleStoredFullShownRounded", CQorNumericEdit::kDouble, 0, 1, 0.5, "0.12345", 0.12345, "0.123"},
    {"DoubleNaNKeepsTheOld", CQorNumericEdit::kDouble, 0, 1, 0.5, "nan", 0.5, "0.5"},
    {"DoubleInfinityKeepsTheOld", CQorNumericEdit::kDouble, 0, 1, 0.5, "inf", 0.5, "0.5"},
    {"DoubleCommaIsNoDecimalPoint", CQorNumericEdit::kDouble, 0, 1, 0.5, "0,25", 0.5, "0.5"},
    {"FloatStoredAsFloat", CQorNumericEdit::kFloat, -5, 5, 1, "-2.25", -2.25, "-2.25"},
    {"FloatBeyondFloatKeepsTheOld", CQorNumericEdit::kFloat, -1e300, 1e300, 1, "1e200", 1, "1"},
    {"IntAboveTruncatedMaximum", CQorNumericEdit::kInt, 0.9, 5.9, 2, "7", 5, "5"},
    {"IntBelowTruncatedMinimum", CQorNumericEdit::kInt, 0.9, 5.9, 2, "-3", 0, "0"},
    {"IntOverflowKeepsTheOld", CQorNumericEdit::kInt, 0.9, 5.9, 2, "99999999999", 2, "2"},
    {"IntFractionKeepsTheOld", CQorNumericEdit::kInt, 0, 10, 2, "3.5", 2, "2"},
    {"IntHugeBounds", CQorNumericEdit::kInt, -1e30, 1e30, 2, "-2147483648", -2147483648.0, "-2147483648"},
};

class NumericEditCases : public testing::TestWithParam<NumericCase> {};

TEST_P(NumericEditCases, LeavingAfterTypingStoresAndNormalises) {
    const NumericCase& c = GetParam();
    // The field writes through a bare pointer, so the variables are declared before the parent and
    // outlive the field it owns. Only the one matching the type is bound.
    int32_t i = static_cast<int32_t>(c.start);
    float f = static_cast<float>(c.start);
    double d = c.start;
    void* variable = c.type == CQorNumericEdit::kInt     ? static_cast<void*>(&i)
                     : c.type == CQorNumericEdit::kFloat ? static_cast<void*>(&f)
                                                         : static_cast<void*>(&d);
    RecordingParent parent;
    auto* edit = new CQorNumericEdit(&parent, 12);
    parent.Listen(edit);
    edit->SetValue(c.type, variable, c.minimum, c.maximum);
    TypeAndLeave(*edit, c.typed);
    const double stored = c.type == CQorNumericEdit::kInt ? i : c.type == CQorNumericEdit::kFloat ? f : d;
    EXPECT_DOUBLE_EQ(stored, c.stored);
    EXPECT_EQ(edit->text(), QString(c.shown));
    EXPECT_FALSE(edit->IsEdited());
    // Stops here when fewer than two codes came, since the index size() - 2 below would wrap
    // around. Typing may send codes of its own, so only the last two are checked: 0x400, then
    // 0x200.
    ASSERT_GE(parent.Codes().size(), 2u);
    EXPECT_EQ(parent.Codes().back(), 0x200);
    EXPECT_EQ(parent.Codes()[parent.Codes().size() - 2], 0x400);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumericEditCases, testing::ValuesIn(kNumericCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CQorNumericEdit, LeavingUntouchedKeepsTheText) {
    double value = 0.5;
    RecordingParent parent;
    auto* edit = new CQorNumericEdit(&parent, 12);
    parent.Listen(edit);
    edit->SetValue(CQorNumericEdit::kDouble, &value, 0, 1);
    // Text set in code does not count as typing. Leaving then neither rewrites it as "0.5" nor
    // sends 0x400; 0x200 is the only code.
    edit->setText("0.50000");
    Leave(*edit);
    EXPECT_EQ(edit->text(), QString("0.50000"));
    EXPECT_EQ(value, 0.5);
    EXPECT_EQ(parent.Codes(), std::vector<int>{0x200});
}

TEST(CQorNumericEdit, ShowValueAndColours) {
    // Two thirds has no finite decimal form, so the rounding to "0.667" shows.
    float value = 2.0f / 3.0f;
    CQorNumericEdit edit;
    EXPECT_EQ(edit.GetBackColor(), QColor(Qt::white));
    EXPECT_EQ(edit.GetTextColor(), QColor(Qt::black));
    edit.SetValue(CQorNumericEdit::kFloat, &value, 0, 1);
    edit.ShowValue();
    EXPECT_EQ(edit.text(), QString("0.667"));
    edit.SetBackColor(QColor(1, 2, 3));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(1, 2, 3));
}

TEST(CQorNumericEdit, AnUnboundFieldStoresNothing) {
    CQorNumericEdit edit;
    // SetValue was never called, so there is no variable to write to. The text stays as typed, and
    // the edited mark is still cleared.
    TypeAndLeave(edit, "5");
    EXPECT_EQ(edit.text(), QString("5"));
    EXPECT_FALSE(edit.IsEdited());
}

} // namespace
