// Which keys a focused text field keeps from the shortcuts, for each kind of field.

#include "ui/QorTextFieldKeys.h"

#include "QtTestApp.h"
#include "ui/codeedit/CQorColorEditControl.h"
#include "ui/controls/CQorParameterEdit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

using Kind = QorTextFieldKeys::Kind;

// Each field is built with the window as its parent, so Qt deletes its own widgets together with
// the window. A spin box is no QLineEdit but still counts as a line, and a null widget gives kNone
// rather than being read.
TEST(QorTextFieldKeys, EachFieldHasItsKind) {
    QWidget window;
    EXPECT_EQ(QorTextFieldKeys::KindOf(new QLineEdit(&window)), Kind::kLine);
    EXPECT_EQ(QorTextFieldKeys::KindOf(new CQorParameterEdit(&window, 1)), Kind::kLine);
    EXPECT_EQ(QorTextFieldKeys::KindOf(new QDoubleSpinBox(&window)), Kind::kLine);
    EXPECT_EQ(QorTextFieldKeys::KindOf(new QTextEdit(&window)), Kind::kText);
    EXPECT_EQ(QorTextFieldKeys::KindOf(new QPlainTextEdit(&window)), Kind::kText);
    EXPECT_EQ(QorTextFieldKeys::KindOf(new CQorColorEditControl(&window, QRect(0, 0, 100, 50), 1)), Kind::kCode);
    EXPECT_EQ(QorTextFieldKeys::KindOf(new QCheckBox(&window)), Kind::kNone);
    EXPECT_EQ(QorTextFieldKeys::KindOf(nullptr), Kind::kNone);
}

// One key press and which fields keep it. Letters and digits are given by their capital or digit
// character, other keys by number.
struct KeyCase {
    const char* name;
    int32_t key;
    bool ctrl, alt, shift;
    bool line, code; // kept by a line edit, by the code editor
};

// Ctrl+Return is the one row where the two results differ: the code editor keeps it, a line edit
// does not. Shift matters per key: Ctrl+Shift+Z stays with the field like Ctrl+Z, while
// Ctrl+Shift+C goes to the shortcuts although Ctrl+C does not. Both rows with Alt are kept by
// neither.
const KeyCase kKeyCases[] = {
    {"Digit", '7', false, false, false, true, true},         {"ShiftedLetter", 'S', false, false, true, true, true},
    {"F5", 0x74, false, false, false, true, true},           {"CtrlAlone", 17, true, false, false, true, true},
    {"CtrlC", 'C', true, false, false, true, true},          {"CtrlX", 'X', true, false, false, true, true},
    {"CtrlV", 'V', true, false, false, true, true},          {"CtrlZ", 'Z', true, false, false, true, true},
    {"CtrlShiftZ", 'Z', true, false, true, true, true},      {"CtrlY", 'Y', true, false, false, true, true},
    {"CtrlA", 'A', true, false, false, true, true},          {"CtrlShiftLeft", 0x25, true, false, true, true, true},
    {"CtrlBackspace", 0x08, true, false, false, true, true}, {"CtrlInsert", 0x2D, true, false, false, true, true},
    {"CtrlReturn", 0x0D, true, false, false, false, true},   {"CtrlS", 'S', true, false, false, false, false},
    {"CtrlN", 'N', true, false, false, false, false},        {"CtrlShiftC", 'C', true, false, true, false, false},
    {"AltC", 'C', false, true, false, false, false},         {"CtrlAltZ", 'Z', true, true, false, false, false},
};

class FieldKeeps : public ::testing::TestWithParam<KeyCase> {};

// A kText field is held to the line column, so a new row needs no third result but must suit both
// kinds. For Ctrl+Return that means false, false for line and text, then true for code; kNone must
// keep nothing in any row.
TEST_P(FieldKeeps, ByKind) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(QorTextFieldKeys::Keeps(Kind::kLine, c.key, c.ctrl, c.alt, c.shift), c.line);
    EXPECT_EQ(QorTextFieldKeys::Keeps(Kind::kText, c.key, c.ctrl, c.alt, c.shift), c.line);
    EXPECT_EQ(QorTextFieldKeys::Keeps(Kind::kCode, c.key, c.ctrl, c.alt, c.shift), c.code);
    EXPECT_FALSE(QorTextFieldKeys::Keeps(Kind::kNone, c.key, c.ctrl, c.alt, c.shift));
}

// Each row becomes a test of its own, named after the row, as in
// Cases/FieldKeeps.ByKind/CtrlReturn. GoogleTest therefore needs row names that are unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FieldKeeps, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
