#include "ui/QorQtKeyMap.h"

#include "command/QorKeyNames.h"

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <vector>

namespace {

// Every key a shortcut can use, both ways: its code gives a Qt key, and that key gives the code.
TEST(QorQtKeyMap, EveryShortcutKeyBothWays) {
    const QorKeyNames keys;
    for (int index = 1; index < QorKeyNames::kKeyCount; ++index) {
        const int32_t code = keys.KeyIndexToVirtualKey(index);
        SCOPED_TRACE(keys.GetKeyName(index).ToStdString());
        int qtKey = 0;
        Qt::KeyboardModifiers modifiers;
        ASSERT_TRUE(QorQtKeyMap::FromVirtualKey(code, qtKey, modifiers));
        EXPECT_EQ(QorQtKeyMap::ToVirtualKey(qtKey, modifiers), code);
        // Ctrl, Alt and Shift do not change the code.
        EXPECT_EQ(
            QorQtKeyMap::ToVirtualKey(qtKey, modifiers | Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier),
            code);
    }
}

TEST(QorQtKeyMap, KeypadAndMainKeysAreApart) {
    struct Case {
        int qtKey;
        bool keypad;
        int32_t code;
    };
    const Case cases[] = {
        {Qt::Key_0, false, 0x30},
        {Qt::Key_0, true, 0x60},
        {Qt::Key_9, true, 0x69},
        {Qt::Key_Asterisk, true, 0x6A},
        {Qt::Key_Plus, true, 0x6B},
        {Qt::Key_Minus, true, 0x6D},
        {Qt::Key_Period, true, 0x6E},
        {Qt::Key_Slash, true, 0x6F},
        {Qt::Key_Plus, false, 0xBB},
        {Qt::Key_Equal, false, 0xBB},
        {Qt::Key_Minus, false, 0xBD},
        {Qt::Key_Period, false, 0xBE},
        {Qt::Key_Slash, false, 0xBF},
        {Qt::Key_Asterisk, false, 0x38},
        // The keypad with Num Lock off sends the keys it is labelled with.
        {Qt::Key_Insert, true, 0x2D},
        {Qt::Key_Delete, true, 0x2E},
        {Qt::Key_Home, true, 0x24},
        {Qt::Key_Left, true, 0x25},
    };
    for (const Case& c : cases) {
        const Qt::KeyboardModifiers modifiers = c.keypad ? Qt::KeypadModifier : Qt::NoModifier;
        EXPECT_EQ(QorQtKeyMap::ToVirtualKey(c.qtKey, modifiers), c.code) << c.qtKey << " keypad " << c.keypad;
    }
}

TEST(QorQtKeyMap, ShiftedSymbolsGiveTheirKeysCode) {
    const std::vector<std::pair<int, int32_t>> cases = {
        {Qt::Key_Exclam, 0x31},     {Qt::Key_At, 0x32},         {Qt::Key_ParenRight, 0x30}, {Qt::Key_Colon, 0xBA},
        {Qt::Key_Less, 0xBC},       {Qt::Key_Underscore, 0xBD}, {Qt::Key_Greater, 0xBE},    {Qt::Key_Question, 0xBF},
        {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BraceLeft, 0xDB},  {Qt::Key_Bar, 0xDC},        {Qt::Key_BraceRight, 0xDD},
        {Qt::Key_QuoteDbl, 0xDE},   {Qt::Key_Backtab, 0x09},
    };
    for (const auto& [qtKey, code] : cases)
        EXPECT_EQ(QorQtKeyMap::ToVirtualKey(qtKey, Qt::ShiftModifier), code) << qtKey;
}

TEST(QorQtKeyMap, KeysWithoutACode) {
    EXPECT_EQ(QorQtKeyMap::ToVirtualKey(Qt::Key_F35, Qt::NoModifier), -1);
    EXPECT_EQ(QorQtKeyMap::ToVirtualKey(Qt::Key_unknown, Qt::NoModifier), -1);
    int qtKey = 0;
    Qt::KeyboardModifiers modifiers;
    EXPECT_FALSE(QorQtKeyMap::FromVirtualKey(0x6C, qtKey, modifiers));
    EXPECT_FALSE(QorQtKeyMap::FromVirtualKey(-1, qtKey, modifiers));
    // Escape cancels long operations: it has its code though no shortcut uses it.
    EXPECT_EQ(QorQtKeyMap::ToVirtualKey(Qt::Key_Escape, Qt::NoModifier), 0x1B);
}

// Key events as a widget receives them from Qt: the code and the three modifier bytes.
class KeyRecorder : public QWidget {
public:
    std::vector<QorQtKeyMap::KeyPress> presses;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The test driver presses each modifier as a key of its own first.
        const int key = event->key();
        if (key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Shift)
            presses.push_back(QorQtKeyMap::FromEvent(*event));
    }
};

TEST(QorQtKeyMap, KeyEventsFromQt) {
    KeyRecorder widget;
    QTest::keyClick(&widget, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&widget, Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(&widget, Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(&widget, Qt::Key_Delete);
    ASSERT_EQ(widget.presses.size(), 4u);
    EXPECT_EQ(widget.presses[0].virtualKey, 0x5A);
    EXPECT_EQ(widget.presses[0].ctrl, 1);
    EXPECT_EQ(widget.presses[0].alt, 0);
    EXPECT_EQ(widget.presses[0].shift, 0);
    EXPECT_EQ(widget.presses[1].virtualKey, 0x74);
    EXPECT_EQ(widget.presses[1].ctrl + widget.presses[1].alt + widget.presses[1].shift, 3);
    EXPECT_EQ(widget.presses[2].virtualKey, 0x65);
    EXPECT_EQ(widget.presses[2].ctrl, 0);
    EXPECT_EQ(widget.presses[3].virtualKey, 0x2E);
}

} // namespace
