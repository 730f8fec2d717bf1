// The code editor control driven offscreen: keys, mouse, wheel, the clipboard, read-only panes,
// the context menu, the host's notifications and what a paint touches.

#include "support/TestDisplay.h"
#include "ui/codeedit/CQorColorEditControl.h"

#include "QtTestApp.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <string>
#include <utility>
#include <vector>

namespace {

using Model = QorColorEditModel;
using Pos = QorColorEditModel::Position;

// Drives the editor control with synthetic key, mouse, wheel and input method events and checks
// the text, caret, selection, scroll position and the codes it sends to its host. Tests that
// depend on pixels call Show first, which fixes the cell size, and then SetLines, which gives a
// known text with an empty undo buffer and no recorded notes. In pixels, column c of a line then
// starts at x = 2 + 10 * c and line n of the view at y = 10 * n.
class ColorEditControl : public testing::Test {
protected:
    ColorEditControl() {
        window.resize(420, 220);
        edit = new CQorColorEditControl(&window, QRect(0, 0, 400, 200), 77);
        QObject::connect(edit, &CQorColorEditControl::Notify,
                         [this](int id, int code) { notes.emplace_back(id, code); });
    }
    // Shown and focused, with cells of 10 x 10 pixels whatever the font.
    void Show() {
        window.show();
        edit->setFocus();
        QApplication::processEvents();
        // Set after the show events have run, because showing the control takes the cell from its
        // font and would replace a size set earlier.
        edit->GetModel().SetCellSize(10, 10);
        notes.clear();
    }
    void SetLines(const std::vector<std::string>& lines) {
        edit->ResetContent();
        for (size_t i = 0; i < lines.size(); ++i) {
            // An empty control already has one empty line, so the first text replaces it and the
            // others are inserted after it. Inserting the first as well would leave an empty line
            // at the end.
            if (i == 0)
                edit->SetLineText(QorString(lines[0]), 0);
            else
                edit->InsertLine(QorString(lines[i]), static_cast<int32_t>(i));
        }
        // Without this an undo in a test could take back the set-up itself.
        edit->EmptyUndoBuffer();
        notes.clear();
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < edit->GetLineCount(); ++i)
            lines.push_back(edit->GetLine(i).ToStdString());
        return lines;
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const auto& [id, code] : notes)
            codes.push_back(code);
        return codes;
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(edit, Qt::Key(key), mods); }
    void Click(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Mouse events go to the viewport, the child of the scroll area that shows the text, so x
        // and y count from its corner; keys go to the control.
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, mods, QPoint(x, y));
    }
    void Wheel(int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The second point is the angle delta, where 120 is one notch of a common wheel and a
        // negative value turns towards the user, which scrolls down.
        QWheelEvent event(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(edit->viewport(), &event);
    }
    Pos Caret() const { return edit->GetModel().GetCaret(); }

    // Before the window: the control still reports while the window destroys it.
    std::vector<std::pair<int, int>> notes;
    QWidget window;
    CQorColorEditControl* edit = nullptr;
};

TEST_F(ColorEditControl, StartsEmptyWithTenPixelCellsAndTheDefaultColours) {
    EXPECT_EQ(Lines(), std::vector<std::string>{""});
    EXPECT_EQ(Caret(), (Pos{0, 0}));
    EXPECT_FALSE(edit->GetModel().HasSelection());
    // The window has not been shown yet, so this is the size the control starts with and not that
    // of its font.
    EXPECT_EQ(edit->GetCharacterWidth(), 10);
    EXPECT_EQ(edit->GetLineHeight(), 10);
    EXPECT_EQ(edit->GetBackgroundColor(), 0xFFFFFFu);
    EXPECT_EQ(edit->GetSelectionBackgroundColor(), 0x000000u);
    EXPECT_EQ(edit->GetSelectedTextColor(), 0xFFFFFFu);
    EXPECT_FALSE(edit->IsReadOnly());
    EXPECT_EQ(edit->property("controlId").toInt(), 77);
    // The font asked for may not carry the flag although the one the system picked is fixed, so
    // either answer will do.
    EXPECT_TRUE(edit->font().fixedPitch() || QFontInfo(edit->font()).fixedPitch());
}

TEST_F(ColorEditControl, ShowingTakesTheFixedFontsCell) {
    window.show();
    QApplication::processEvents();
    const QFontMetrics metrics(edit->font());
    EXPECT_EQ(edit->GetCharacterWidth(), metrics.horizontalAdvance(QLatin1Char('M')));
    EXPECT_EQ(edit->GetLineHeight(), metrics.height());
}

TEST_F(ColorEditControl, KeysEditAndUndoPerAction) {
    Show();
    QTest::keyClicks(edit, "ab");
    // The backspace is an undo step of its own: one Ctrl+Z brings back "b" and leaves the typing
    // alone.
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Lines(), std::vector<std::string>{"a"});
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines(), std::vector<std::string>{"ab"});
    Key(Qt::Key_Left);
    Key(Qt::Key_Return);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "b"}));
    Key(Qt::Key_Up);
    Key(Qt::Key_End);
    // Tab writes spaces: from column 1 it adds three and ends at column 4.
    Key(Qt::Key_Tab);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a   ", "b"}));
    // At the end of a line Delete removes the line break, so "b" joins the line above.
    Key(Qt::Key_Delete);
    EXPECT_EQ(Lines(), std::vector<std::string>{"a   b"});
    Key(Qt::Key_Home);
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"", "a   b"}));
}

TEST_F(ColorEditControl, ATypedNonAsciiLetterIsStoredAsOneColumn) {
    Show();
    // The event has no key code, just text, so the control has to take the letter from the text.
    // The two letters are five bytes in UTF-8 but two columns for the caret.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xc3\xa9"));
    QApplication::sendEvent(edit, &press);
    QKeyEvent euro(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xe2\x82\xac"));
    QApplication::sendEvent(edit, &euro);
    EXPECT_EQ(Lines(), std::vector<std::string>{"\xc3\xa9\xe2\x82\xac"});
    EXPECT_EQ(Caret(), (Pos{2, 0}));
    // Composed text arrives as an input method event and not as a key press, and must end up in
    // the same place.
    QInputMethodEvent composed;
    composed.setCommitString(QString::fromUtf8("\xc3\xbc"));
    QApplication::sendEvent(edit, &composed);
    EXPECT_EQ(Lines(), std::vector<std::string>{"\xc3\xa9\xe2\x82\xac\xc3\xbc"});
    EXPECT_EQ(Caret(), (Pos{3, 0}));
}

TEST_F(ColorEditControl, CtrlLettersAndWindowKeysTypeNothingAndAreKeptFromShortcuts) {
    Show();
    SetLines({"x"});
    for (int key : {Qt::Key_N, Qt::Key_O, Qt::Key_S})
        Key(key, Qt::ControlModifier);
    Key(Qt::Key_F1);
    Key(Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(Lines(), std::vector<std::string>{"x"});
    // Qt sends ShortcutOverride before it looks for a matching shortcut; a widget that accepts it
    // gets the key as an ordinary press instead.
    const std::pair<int, Qt::KeyboardModifiers> swallowed[] = {
        {Qt::Key_S, Qt::ControlModifier}, {Qt::Key_N, Qt::ControlModifier}, {Qt::Key_O, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_F6, Qt::ShiftModifier},  {Qt::Key_F1, Qt::NoModifier},
        {Qt::Key_A, Qt::NoModifier},      {Qt::Key_Delete, Qt::NoModifier},
    };
    for (const auto& [key, mods] : swallowed) {
        SCOPED_TRACE(key);
        const QString text = key == Qt::Key_A ? QStringLiteral("a") : QString();
        QKeyEvent override(QEvent::ShortcutOverride, key, mods, text);
        // A new event counts as accepted, so without this the check would pass even if the control
        // did nothing.
        override.ignore();
        QApplication::sendEvent(edit, &override);
        EXPECT_TRUE(override.isAccepted());
    }
    // Ctrl+Q is not a key of the editor, so it must stay free for the application's shortcuts.
    QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
    other.ignore();
    QApplication::sendEvent(edit, &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(ColorEditControl, APressGoesToTheNearestBoundaryAndShiftExtends) {
    Show();
    SetLines({"abcdef", "xy"});
    // The text starts 2 pixels in. Four pixels into the first cell is nearer to its left edge and
    // gives column 0; five pixels, in the next click, already gives column 1.
    Click(2 + 4, 5);
    EXPECT_EQ(Caret(), (Pos{0, 0}));
    Click(2 + 5, 5);
    EXPECT_EQ(Caret(), (Pos{1, 0}));
    // Far right of "xy" the caret stops at the end of the line, column 2.
    Click(300, 15);
    EXPECT_EQ(Caret(), (Pos{2, 1}));
    // Below the text the last line is taken; 23 pixels into it is nearest to column 2.
    Click(25, 150);
    EXPECT_EQ(Caret(), (Pos{2, 1}));
    Click(2 + 10, 5);
    // The anchor stays where the plain click put it, while column 4 is cut back to 2, the length
    // of "xy".
    Click(2 + 40, 15, Qt::ShiftModifier);
    EXPECT_EQ(edit->GetModel().GetAnchor(), (Pos{1, 0}));
    EXPECT_EQ(Caret(), (Pos{2, 1}));
}

TEST_F(ColorEditControl, DraggingSelectsAndDoubleClickSelectsAWord) {
    Show();
    SetLines({"abc_def"});
    QTest::mousePress(edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2 + 10, 5));
    // A move has no button that changed, just the left one held. At 35 pixels the drag gives
    // column 3, the cell under the pointer, where a press would round to column 4.
    QMouseEvent move(QEvent::MouseMove, QPointF(2 + 35, 5), edit->viewport()->mapToGlobal(QPointF(2 + 35, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &move);
    QTest::mouseRelease(edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2 + 35, 5));
    EXPECT_EQ(edit->GetModel().GetAnchor(), (Pos{1, 0}));
    EXPECT_EQ(Caret(), (Pos{3, 0}));

    QTest::mouseDClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2 + 45, 5));
    // 45 pixels lies in cell 4, the "d". The word "def" is selected from its end to its start, so
    // the anchor is at 7 and the caret at 4.
    EXPECT_EQ(Caret(), (Pos{4, 0}));
    EXPECT_EQ(edit->GetModel().GetAnchor(), (Pos{7, 0}));
    // Cell 3 holds the underscore, which is no part of the words beside it and is selected alone.
    QTest::mouseDClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2 + 35, 5));
    EXPECT_EQ(edit->GetModel().GetSelectedText().ToStdString(), "_");
}

TEST_F(ColorEditControl, PasteCopyAndCutGoThroughTheClipboard) {
    Show();
    SetLines({"HELLO"});
    // Start and end are the same place, given as column and line, so this is a caret between "HE"
    // and "LLO" and no selection.
    edit->SetSelection(2, 0, 2, 0);
    QApplication::clipboard()->setText(QStringLiteral("x\ny"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"HEx", "yLLO"}));
    // After a paste of more than one line the caret is at the end of the last line, column 4 of
    // "yLLO", not behind the pasted "y".
    EXPECT_EQ(Caret(), (Pos{4, 1}));

    SetLines({"HELLO"});
    edit->SetSelection(2, 0, 2, 0);
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Lines(), std::vector<std::string>{"HEabcLLO"});
    // A paste within one line leaves the caret behind the pasted text: 2 + 3 = 5.
    EXPECT_EQ(Caret(), (Pos{5, 0}));

    SetLines({"HELLO"});
    edit->SetSelection(2, 0, 2, 0);
    // A carriage return and line feed count as one line break, and no carriage return may stay in
    // the text.
    QApplication::clipboard()->setText(QStringLiteral("a\r\nb"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"HEa", "bLLO"}));

    SetLines({"one", "two", "three"});
    edit->SetSelection(1, 0, 2, 2);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ne\r\ntwo\r\nth"));

    QApplication::clipboard()->setText(QStringLiteral("left alone"));
    // With nothing selected neither copy key may touch the clipboard, or a stray Ctrl+C would lose
    // what it holds.
    edit->SetSelection(1, 1, 1, 1);
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("left alone"));

    // The selection ends before the line break, so the cut leaves an empty line rather than
    // removing it.
    edit->SetSelection(0, 1, 3, 1);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("two"));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"one", "", "three"}));
    edit->SetSelection(0, 0, 3, 0);
    Key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("one"));
}

TEST_F(ColorEditControl, AReadOnlyPaneRefusesEditsAndUndoButCopies) {
    Show();
    SetLines({"help"});
    // Inserted after SetLines has emptied the undo buffer, so this line must still be there after
    // Ctrl+Z and the direct Undo below.
    edit->InsertLine("text", 1);
    edit->SetReadOnly(true);
    edit->SetSelection(0, 0, 2, 0);
    QApplication::clipboard()->setText(QStringLiteral("zz"));
    QTest::keyClicks(edit, "q");
    for (int key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab})
        Key(key);
    for (int key : {Qt::Key_X, Qt::Key_V, Qt::Key_Z, Qt::Key_Return})
        Key(key, Qt::ControlModifier);
    edit->Undo();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"help", "text"}));
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("he"));
}

TEST_F(ColorEditControl, TheContextMenuOffersWhatApplies) {
    Show();
    SetLines({"abc"});
    edit->SetSelection(0, 0, 1, 0);
    // Leaves "bc", no selection and one step to undo, which is why the first list has Undo enabled
    // but Cut and Copy disabled. The clipboard text does the same for Paste.
    Key(Qt::Key_Delete);
    QApplication::clipboard()->setText(QStringLiteral("p"));
    // Each call fills a new menu, so the entries show the state at that moment. Separators are
    // listed as "-" and count as enabled.
    auto entries = [this] {
        QMenu menu;
        edit->FillContextMenu(menu);
        std::vector<std::pair<std::string, bool>> items;
        for (QAction* action : menu.actions())
            items.emplace_back(action->isSeparator() ? "-" : action->text().toStdString(), action->isEnabled());
        return items;
    };
    using Items = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(entries(), (Items{{"Undo", true},
                                {"Redo", false},
                                {"-", true},
                                {"Cut", false},
                                {"Copy", false},
                                {"Paste", true},
                                {"-", true},
                                {"Select All", true}}));
    edit->SetSelection(0, 0, 1, 0);
    // Read-only turns off the entries that change the text, Undo among them although its step is
    // still there; Copy stays because of the selection.
    edit->SetReadOnly(true);
    EXPECT_EQ(entries(), (Items{{"Undo", false},
                                {"Redo", false},
                                {"-", true},
                                {"Cut", false},
                                {"Copy", true},
                                {"Paste", false},
                                {"-", true},
                                {"Select All", true}}));
    QMenu menu;
    edit->FillContextMenu(menu);
    // Select All is the last entry, and triggering it must act on the control itself.
    menu.actions().back()->trigger();
    EXPECT_EQ(edit->GetModel().GetSelectedText().ToStdString(), "bc");
}

TEST_F(ColorEditControl, TheWheelScrollsFiveLinesANotchAndNothingWithShiftOrCtrl) {
    Show();
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back("line " + std::to_string(i));
    SetLines(lines);
    const int32_t rows = edit->GetModel().GetVisibleLineCount(false);
    Wheel(-120);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 5);
    Wheel(-120, Qt::ShiftModifier);
    Wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 5);
    for (int i = 0; i < 20; ++i)
        Wheel(-120);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 60 - rows);
    edit->SetFirstVisibleLine(20);
    // Two notches up take ten lines off: 20 - 10 = 10.
    Wheel(240);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 10);
    for (int i = 0; i < 8; ++i)
        Wheel(15);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 5);
    EXPECT_EQ(edit->verticalScrollBar()->value(), 5);
}

TEST_F(ColorEditControl, TheScrollBarsFollowTheTextAndDriveTheView) {
    Show();
    std::vector<std::string> lines;
    // Lines of 1 to 60 characters: too many for the height, and at 600 pixels the longest is too
    // wide for the 400 pixel control, so both bars are needed.
    for (int i = 0; i < 60; ++i)
        lines.push_back(std::string(static_cast<size_t>(i + 1), 'w'));
    SetLines(lines);
    QScrollBar* bar = edit->verticalScrollBar();
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->pageStep(), edit->GetModel().GetVisibleLineCount(false));
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 1);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 60 - edit->GetModel().GetVisibleLineCount(false));
    EXPECT_TRUE(edit->horizontalScrollBar()->isEnabled());
    // One short line fits, so the bar has to be switched off again when the text shrinks.
    SetLines({"short"});
    EXPECT_FALSE(bar->isEnabled());
}

TEST_F(ColorEditControl, TheHostHearsFocusChangesAndTheCaret) {
    QWidget* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(0, 205, 10, 10);
    window.show();
    // Focus events need an active window, and some platforms do not let a test activate one.
    if (!vantor_test::user::Activate(&window))
        GTEST_SKIP() << "no window can be activated here";
    // The focus goes elsewhere first, so that giving it to the control is a real change that sends
    // notifications.
    other->setFocus();
    QApplication::processEvents();
    notes.clear();
    edit->setFocus();
    QApplication::processEvents();
    // The order counts too: the caret is reported before the focus, and below the change of text
    // before the caret.
    EXPECT_EQ(Codes(), (std::vector<int>{Model::kCaretShown, Model::kFocusGained}));
    notes.clear();
    QTest::keyClicks(edit, "a");
    EXPECT_EQ(Codes(), (std::vector<int>{Model::kChanged, Model::kCaretShown}));
    notes.clear();
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Codes(), std::vector<int>{Model::kFocusLost});
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front().first, 77);
}

TEST_F(ColorEditControl, APaintTouchesOnlyTheVisibleLines) {
    Show();
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i)
        lines.push_back("line " + std::to_string(i));
    SetLines(lines);
    edit->SetFirstVisibleLine(1000);
    edit->viewport()->grab();
    const int32_t rows = edit->GetModel().GetVisibleLineCount(true);
    EXPECT_GT(edit->GetPaintedLineCount(), 0);
    // One more than the visible lines is allowed; a paint that walked the whole text would count
    // 2000.
    EXPECT_LE(edit->GetPaintedLineCount(), rows + 1);
}

// Colours only the first two characters of a line.
class ShortControlColorizer : public QorColorEditColorizer {
public:
    // The vector gets two entries however long the line is. Green is the middle byte, so the
    // colour is the same whether red or blue comes first.
    void ColorLine(const std::u32string&, QorColorEditColors& colors) override { colors.assign(2, 0x00FF00u); }
};

bool HasGreen(const QImage& image, const QRect& cell) {
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A white background has full green as well, so red and blue must be low; black text
            // fails on green. One such pixel is enough, since a letter covers just part of its
            // cell.
            if (c.green() > 150 && c.red() < 100 && c.blue() < 100)
                return true;
        }
    return false;
}

TEST_F(ColorEditControl, AShortColourVectorPaintsTheRestInTheDefaultColour) {
    Show();
    ShortControlColorizer few;
    edit->SetColorizer(&few);
    SetLines({"HHHHHH"});
    edit->clearFocus();
    const int32_t width = edit->GetCharacterWidth();
    const int32_t height = edit->GetLineHeight();
    const QImage image = edit->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    auto cell = [&](int column) {
        // The image is in device pixels while the cells are in logical ones. At a ratio of 2,
        // column 5 starts at (2 + 50) * 2 = 104.
        return QRect(static_cast<int>((2 + column * width) * ratio), 0, static_cast<int>(width * ratio),
                     static_cast<int>(height * ratio));
    };
    EXPECT_TRUE(HasGreen(image, cell(0)));
    // Column 5 lies beyond the two entries, so its "H" must be drawn without green and without
    // reading past the end of the vector.
    EXPECT_FALSE(HasGreen(image, cell(5)));
    // The control belongs to the fixture and outlives the local colorizer, so it must let go of it
    // before the test returns.
    edit->SetColorizer(nullptr);
}

} // namespace
