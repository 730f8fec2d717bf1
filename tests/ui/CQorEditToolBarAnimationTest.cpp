// The animation tool bar on the real animation record: the time bar's layout, the mouse on it,
// the transport buttons, the time fields and idle-pass playback, each with what it sends.

#include "ui/bars/CQorEditToolBarAnimation.h"

#include "BarsTestSupport.h"
#include "core/QorController.h"
#include "core/QorMessageIds.h"
#include "core/QorStructAnimation.h"
#include "scene/QorWorldNode.h"
#include "support/UserInput.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using bars_test::BarsFixture;
using Bar = CQorEditToolBarAnimation;
namespace user = vantor_test::user;

// Tests compare this list whole, so a missing, extra or reordered message fails them. It stands
// for exactly one change of time: two changes in a row would give ten ids.
const std::vector<int32_t> kTimeChange = {QOR_MESSAGE_ANIMATION_SETTIME, QOR_MESSAGE_UI_VIEW_UPDATE,
                                          QOR_MESSAGE_UI_XFORM_UPDATE, QOR_MESSAGE_UI_MODIFIER_UPDATE,
                                          QOR_MESSAGE_UI_CONSTRAIN_UPDATE};

// The bar and the tests work on one and the same record. Tests write to the record directly to act
// behind the bar's back, or go through clicks, keys and words to see what the bar does with it.
class AnimationBarTest : public BarsFixture {
protected:
    // The fixed size is what the layout figures rest on: at 800 wide the fields begin at x 530 and
    // the time bar is 524 wide. The bar is shown so that mouse and key events reach a visible
    // widget.
    AnimationBarTest() : animation(*global.GetAnimation()), bar(std::make_unique<Bar>(global)) {
        bar->resize(800, 48);
        bar->show();
    }
    // The node is created on the first call and reused later, so a test may add keys in several
    // steps. A failed ASSERT leaves only this helper, not the test that called it. The keys go
    // straight into the node's first transform controller.
    void KeyBoxAt(std::initializer_list<float> frames) {
        if (global.GetWorld()->FindNodeByName(QorString("Box"), false) == nullptr) {
            ASSERT_TRUE(Run("create polyCube Box").done);
        }
        QorWorldNode* box = global.GetWorld()->FindNodeByName(QorString("Box"), false);
        ASSERT_NE(box, nullptr);
        for (float frame : frames)
            box->GetTransform().GetAt(0)->InsertKey(QorControllerKey(frame, 1.0));
    }
    // Writes the record without telling the bar, so the bar has to read these values when it is
    // next used. Nothing here forces current into the range, and the playback test relies on that
    // by starting at 5 for a range of 10 to 20.
    void Playback(double start, double end, double current) {
        animation.SetPlaybackStart(start);
        animation.SetPlaybackEnd(end);
        animation.SetCurrentTime(current);
    }
    // The listener's log is never cleared between steps. A test keeps its length here and later
    // looks only at what came after it.
    size_t Mark() const { return listener->messages.size(); }
    // Returns the ids in the order they were sent, without their sender or parameters. An empty
    // result means that nothing was sent since the mark.
    std::vector<int32_t> IdsSince(size_t mark) const {
        std::vector<int32_t> ids;
        for (size_t i = mark; i < listener->messages.size(); ++i)
            ids.push_back(listener->messages[i].id);
        return ids;
    }
    // A press at u (-1 … 1 across the time bar).
    void PressAt(double u, Qt::MouseButton button) {
        const QRect area = bar->GetTimeBarRect();
        // With the area at x 4 and 524 wide, u = 0 gives 4 + 262 = 266 and u = 0.999 gives 4 + 523
        // = 527, the last pixel inside. A u of exactly 1 would give 528, one pixel outside the
        // area.
        const int x = area.left() + static_cast<int>((u + 1) * area.width() / 2);
        QTest::mousePress(bar.get(), button, {}, QPoint(x, 20));
        QTest::mouseRelease(bar.get(), button, {}, QPoint(x, 20));
    }
    // Replaces the whole text in one go and commits it with Return. This path needs no active
    // window, unlike PassThrough, which depends on real focus changes.
    void Type(int field, const char* text) {
        bar->GetField(field)->setText(QString::fromLatin1(text));
        QTest::keyClick(bar->GetField(field), Qt::Key_Return);
    }
    QString FieldText(int field) const { return bar->GetField(field)->text(); }
    // Maps a field index to the record's value, so a loop over the fields can compare both sides.
    // The default branch serves kCurrentField, and also any index that is not one of the four
    // named above.
    double RecordValue(int field) const {
        switch (field) {
        case Bar::kStartField:
            return animation.GetStart();
        case Bar::kEndField:
            return animation.GetEnd();
        case Bar::kPlaybackStartField:
            return animation.GetPlaybackStart();
        case Bar::kPlaybackEndField:
            return animation.GetPlaybackEnd();
        default:
            return animation.GetCurrentTime();
        }
    }
    // A click into the field and Tab out of it, as a user passing through; the text, when given, is
    // typed over the field's own first.
    void PassThrough(int field, const QString& typed = QString()) {
        // The callers activate the window first, because the click and the Tab have to move the
        // focus for the field to notice that it was left.
        QLineEdit* edit = bar->GetField(field);
        user::Click(edit);
        // An empty string counts as nothing typed, so this helper cannot be used to clear a field.
        if (!typed.isEmpty()) {
            // Select all first, so that the typed text replaces the old one. Without it, typing 5
            // into a field that shows 0 would add a digit to the old text.
            user::Key(edit, Qt::Key_A, Qt::ControlModifier);
            user::Type(edit, typed);
        }
        user::Key(edit, Qt::Key_Tab);
        // Lets events that were posted during the focus change run before the caller looks at the
        // record and the messages.
        QApplication::processEvents();
    }

    // Declared before the bar and so bound first. It refers to the fixture's own record, which
    // means that a change made here is what the bar reads.
    QorStructAnimation& animation;
    // Held by pointer so that a test can destroy the bar early and watch it leave the bus.
    // Otherwise it goes before the base fixture, whose global it was built on.
    std::unique_ptr<Bar> bar;
};

TEST_F(AnimationBarTest, TheRulerMarksTenthsKeysAndTheCurrentFrame) {
    KeyBoxAt({30, 60});
    animation.SetCurrentTime(45);
    // The window includes both ends, so 0 to 100 gives 101 marks, and the index of a mark equals
    // its frame.
    bar->SetVisibleWindow(0, 100);
    const QorTimeBar::Layout& layout = bar->GetTimeBarLayout();
    ASSERT_EQ(layout.marks.size(), 101u);
    for (const QorTimeBar::Mark& mark : layout.marks) {
        const int32_t i = mark.frame;
        // The current frame wins over everything else with 4, keys and tenths share 3, and the
        // rest have 1. Frames 30 and 60 are tenths as well as keys, so width alone cannot tell a
        // key; the element checks further down do that.
        const double width = i == 45 ? 4 : (i == 30 || i == 60 || i % 10 == 0) ? 3 : 1;
        EXPECT_EQ(mark.line.width, width) << i;
        // The marks span -0.97 to 0.97, which leaves a small margin on both sides. Frame 0 lies at
        // -0.97, frame 50 at 0 and frame 100 at 0.97.
        EXPECT_DOUBLE_EQ(mark.line.x0, i / 100.0 * 1.94 - 0.97) << i;
    }
    EXPECT_EQ(layout.marks[30].line.element, QorTimeBar::kKeyMark);
    EXPECT_EQ(layout.marks[45].line.element, QorTimeBar::kCurrentMark);
    // One label for each tenth from 0 to 100, both ends included.
    ASSERT_EQ(layout.labels.size(), 11u);
    EXPECT_EQ(layout.labels.front().text, "0");
    EXPECT_EQ(layout.labels.back().text, "100");
    // The time bar fills the area left of the fields: x0 - 6 wide, x0 = width - 270.
    EXPECT_EQ(bar->GetTimeBarRect(), QRect(4, 2, 800 - 270 - 6, 42));
    // The image has to match the rectangle pixel for pixel, here 524 by 42, or it would be drawn
    // scaled or cut.
    EXPECT_EQ(bar->GetTimeBarImage().size(), QSize(800 - 270 - 6, 42));
}

TEST_F(AnimationBarTest, TheControlsSitRightOfTheTimeBar) {
    // The controls keep a fixed distance from the right edge, so this is 530 here. They stand in
    // two rows, at y 2 and y 25.
    const int x0 = 800 - 270;
    EXPECT_EQ(bar->GetField(Bar::kCurrentField)->pos(), QPoint(x0, 2));
    EXPECT_EQ(bar->GetButton(Bar::kFirstFrame)->pos(), QPoint(x0 + 60, 2));
    EXPECT_EQ(bar->GetButton(Bar::kLastFrame)->pos(), QPoint(x0 + 240, 2));
    EXPECT_EQ(bar->GetField(Bar::kStartField)->pos(), QPoint(x0, 25));
    EXPECT_EQ(bar->GetButton(Bar::kAutoKey)->pos(), QPoint(x0 + 120, 25));
    EXPECT_EQ(bar->GetField(Bar::kEndField)->pos(), QPoint(x0 + 210, 25));
    const char* const buttonTips[] = {"Go back to the first playback frame",
                                      "Go back to the previous keyed frame",
                                      "Go back a single frame",
                                      "Play/Stop",
                                      "Go forward a single frame",
                                      "Go forward to the next keyed frame",
                                      "Go forward to the last playback frame",
                                      "Enable/Disable auto-keying"};
    // The tips are listed in the order of the button indices. A new button needs a new tip at the
    // same place, or this loop reads past the array.
    for (int i = 0; i < Bar::kButtonCount; ++i)
        EXPECT_EQ(bar->GetButton(i)->toolTip(), QString::fromLatin1(buttonTips[i]));
    const char* const fieldTips[] = {"Start time", "End time", "Playback start time", "Playback end time",
                                     "Current time"};
    for (int i = 0; i < Bar::kFieldCount; ++i)
        EXPECT_EQ(bar->GetField(i)->toolTip(), QString::fromLatin1(fieldTips[i]));
}

TEST_F(AnimationBarTest, ALeftPressSetsAVisibleFrame) {
    // A window that starts above 0 shows that the press is mapped to the visible frames and not to
    // the whole range.
    bar->SetVisibleWindow(20, 80);
    const struct {
        double u;
        double time;
    } cases[] = {{-0.99, 20}, {0.999, 80}, {0.0, 50}};
    // The first two presses land in the margins beyond the outer marks at -0.97 and 0.97, and are
    // held to the first and last visible frame. The middle one gives 20 + 60 / 2 = 50.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.u);
        const size_t mark = Mark();
        PressAt(c.u, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), c.time);
        // PressAt also releases the button, so a single group of messages shows that the release
        // sends nothing more.
        EXPECT_EQ(IdsSince(mark), kTimeChange);
        EXPECT_EQ(FieldText(Bar::kCurrentField), QString::number(c.time));
    }
}

TEST_F(AnimationBarTest, ARightPressZoomsTheRuler) {
    // Set without a message: the press itself has to read the new range from the record.
    animation.SetEnd(1000);
    PressAt(0.0, Qt::RightButton);
    // The press is mapped over the whole range, so the middle of 0 to 1000 is frame 500, and the
    // window becomes 100 frames around it. One pixel is worth 1000 / (524 * 0.97), or nearly 2
    // frames, hence the tolerance.
    EXPECT_NEAR(bar->GetFirstVisible(), 450, 2);
    EXPECT_NEAR(bar->GetLastVisible(), 550, 2);
    // The right button changes only what is visible; the current time stays where it was.
    EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), 0);
    animation.SetEnd(80);
    PressAt(0.2, Qt::RightButton);
    // A range of 80 frames is shorter than the 100-frame window, so the window takes the whole
    // range wherever the press lands.
    EXPECT_DOUBLE_EQ(bar->GetFirstVisible(), 0);
    EXPECT_DOUBLE_EQ(bar->GetLastVisible(), 80);
}

TEST_F(AnimationBarTest, ALeftDragScrubs) {
    const QRect area = bar->GetTimeBarRect();
    const QPoint from(area.left() + area.width() / 4, 20);
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, from);
    // Read before the move, because the drag overwrites the same value.
    const double pressed = animation.GetCurrentTime();
    // In a move event no button is the cause, but the left one is reported as held. That held
    // state is what makes the move a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(area.left() + area.width() * 3 / 4, 20),
                     bar->mapToGlobal(QPointF(area.left() + area.width() * 3 / 4, 20)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(bar.get(), &move);
    // Released at the starting point on purpose: the time stays near 75, so the release does not
    // set it again. A quarter of the width is x 135, which lies at about frame 24 because of the
    // margins, hence the tolerance of 1.
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, from);
    EXPECT_NEAR(pressed, 25, 1);
    EXPECT_NEAR(animation.GetCurrentTime(), 75, 1);
}

// The steps wrap one frame early. Going forward from 19 would reach the end, 20, and gives 10
// instead; going back from 11 would reach the start, 10, and gives 20.
TEST_F(AnimationBarTest, TheFrameStepsWrapInsideThePlaybackRange) {
    const struct {
        int button;
        double current;
        double expected;
    } cases[] = {
        {Bar::kNextFrame, 19, 10},     {Bar::kNextFrame, 15, 16},  {Bar::kPreviousFrame, 11, 20},
        {Bar::kPreviousFrame, 15, 14}, {Bar::kFirstFrame, 15, 10}, {Bar::kLastFrame, 15, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        SCOPED_TRACE(c.current);
        Playback(10, 20, c.current);
        const size_t mark = Mark();
        Click(bar->GetButton(c.button));
        EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), c.expected);
        // A wrap or a jump to either end is announced just like a plain step, with one full group
        // of messages.
        EXPECT_EQ(IdsSince(mark), kTimeChange);
    }
}

TEST_F(AnimationBarTest, TheKeySearchesStopAtThePlaybackRange) {
    KeyBoxAt({30, 60});
    Playback(0, 100, 45);
    Click(bar->GetButton(Bar::kPreviousKey));
    EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), 30);
    animation.SetCurrentTime(45);
    Click(bar->GetButton(Bar::kNextKey));
    EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), 60);

    // The key at 30 now lies before the playback start of 40. The search back from 45 finds
    // nothing in range, so the time stays and no message goes out.
    Playback(40, 100, 45);
    const size_t mark = Mark();
    Click(bar->GetButton(Bar::kPreviousKey));
    EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), 45);
    EXPECT_TRUE(IdsSince(mark).empty());
}

TEST_F(AnimationBarTest, TheSwitchesFlipTheirFlagAndImageAndSendNothing) {
    const size_t mark = Mark();
    Click(bar->GetButton(Bar::kAutoKey));
    EXPECT_TRUE(animation.IsAutoKey());
    // The flag and the image are checked together after each click, since the image has to follow
    // the record's flag in both directions.
    EXPECT_EQ(bar->GetButtonIconKey(Bar::kAutoKey), QStringLiteral("autoKeyOn"));
    Click(bar->GetButton(Bar::kAutoKey));
    EXPECT_FALSE(animation.IsAutoKey());
    EXPECT_EQ(bar->GetButtonIconKey(Bar::kAutoKey), QStringLiteral("autoKeyOff"));
    Click(bar->GetButton(Bar::kPlay));
    EXPECT_TRUE(animation.IsPlaying());
    EXPECT_EQ(bar->GetButtonIconKey(Bar::kPlay), QStringLiteral("stop"));
    Click(bar->GetButton(Bar::kPlay));
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_EQ(bar->GetButtonIconKey(Bar::kPlay), QStringLiteral("play"));
    EXPECT_TRUE(IdsSince(mark).empty());
}

TEST_F(AnimationBarTest, PlaybackStepsOneFrameAPassAndStopsAtTheEnd) {
    // The current time starts before the range. The first pass is expected to show 11, so playback
    // begins from 10 and not from 5.
    Playback(10, 20, 5);
    int playing = 0;
    // Adds 1 when playing starts and takes 1 away when it stops, so 1 means one unmatched start
    // and 0 means that the signals came in pairs.
    QObject::connect(bar.get(), &Bar::PlayingChanged, [&playing](bool on) { playing += on ? 1 : -1; });
    Click(bar->GetButton(Bar::kPlay));
    EXPECT_EQ(playing, 1);
    for (int frame = 11; frame <= 20; ++frame) {
        SCOPED_TRACE(frame);
        const size_t mark = Mark();
        // Step is called directly in place of an idle pass, which makes the frames exact and free
        // of timing. It returns true as long as it has moved the time.
        EXPECT_TRUE(bar->Step());
        EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), frame);
        EXPECT_EQ(FieldText(Bar::kCurrentField), QString::number(frame));
        EXPECT_EQ(IdsSince(mark), kTimeChange);
    }
    const size_t mark = Mark();
    // Frame 20 has been shown by the tenth pass, and the eleventh only stops. It leaves the time
    // at 20 instead of wrapping as the frame buttons do, and it sends nothing.
    EXPECT_FALSE(bar->Step());
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_EQ(bar->GetButtonIconKey(Bar::kPlay), QStringLiteral("play"));
    EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), 20);
    EXPECT_TRUE(IdsSince(mark).empty());
    EXPECT_EQ(playing, 0);
    // Not playing, a pass does nothing.
    EXPECT_FALSE(bar->Step());
    // Playing again at the end stops on the next pass.
    Click(bar->GetButton(Bar::kPlay));
    EXPECT_FALSE(bar->Step());
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), 20);
}

TEST_F(AnimationBarTest, TheTimeFieldsAreCheckedWhenTheyCommit) {
    size_t mark = Mark();
    Type(Bar::kEndField, "50000");
    // The end time is capped at 36000, and the field then shows the value that was stored instead
    // of the one that was typed.
    EXPECT_DOUBLE_EQ(animation.GetEnd(), 36000);
    EXPECT_EQ(FieldText(Bar::kEndField), QStringLiteral("36000"));
    EXPECT_EQ(IdsSince(mark), kTimeChange);

    // Equal to the end of 36000, which would leave an empty range. The start keeps its old value
    // of 0 and the field shows it again.
    Type(Bar::kStartField, "36000");
    EXPECT_DOUBLE_EQ(animation.GetStart(), 0);
    EXPECT_DOUBLE_EQ(animation.GetEnd(), 36000);
    EXPECT_EQ(FieldText(Bar::kStartField), QStringLiteral("0"));

    Type(Bar::kStartField, "-5");
    EXPECT_DOUBLE_EQ(animation.GetStart(), 0);

    // Puts the current time below the start that is typed next, so the commit has something to
    // pull along: current time and playback start both rise to 30.
    animation.SetCurrentTime(10);
    Type(Bar::kStartField, "30");
    EXPECT_DOUBLE_EQ(animation.GetStart(), 30);
    EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), 30);
    EXPECT_DOUBLE_EQ(animation.GetPlaybackStart(), 30);
    // The window moved inside the new range.
    EXPECT_DOUBLE_EQ(bar->GetFirstVisible(), 30);
    // The window keeps its width of 100 when it is moved, so 0 to 100 becomes 30 to 130.
    EXPECT_DOUBLE_EQ(bar->GetLastVisible(), 130);

    // Fractions are kept. The new end is below the playback end and the window's end, so both come
    // down to 80.5, while the window's start stays at 30.
    Type(Bar::kEndField, "80.5");
    EXPECT_DOUBLE_EQ(animation.GetEnd(), 80.5);
    EXPECT_DOUBLE_EQ(animation.GetPlaybackEnd(), 80.5);
    EXPECT_DOUBLE_EQ(bar->GetFirstVisible(), 30);
    EXPECT_DOUBLE_EQ(bar->GetLastVisible(), 80.5);
}

TEST_F(AnimationBarTest, AFieldWithoutANumberShowsItsOldValueAgain) {
    // Text that is not a number leaves the record alone and is replaced by the stored value, so
    // the field never goes on showing something that is not in the record.
    Type(Bar::kPlaybackEndField, "ten");
    EXPECT_DOUBLE_EQ(animation.GetPlaybackEnd(), 100);
    EXPECT_EQ(FieldText(Bar::kPlaybackEndField), QStringLiteral("100"));
    // C-locale numbers only.
    Type(Bar::kPlaybackEndField, "50,5");
    EXPECT_DOUBLE_EQ(animation.GetPlaybackEnd(), 100);
    Type(Bar::kPlaybackEndField, "50.5");
    EXPECT_DOUBLE_EQ(animation.GetPlaybackEnd(), 50.5);
}

TEST_F(AnimationBarTest, TheBarRedrawsOnRefreshButDoesNotFollowTheTimeSetByOthers) {
    animation.SetCurrentTime(45);
    bar->SetVisibleWindow(0, 100);
    animation.SetCurrentTime(70);
    // The record says 70, but the bar does not react to this message, so the ruler still marks 45.
    global.GetBus().Send(QorString("Other"), QOR_MESSAGE_ANIMATION_SETTIME, 255, 0);
    EXPECT_EQ(bar->GetTimeBarLayout().marks[45].line.element, QorTimeBar::kCurrentMark);
    // The return value tells whether the bar handled the message: 0 for the time message, 1 for
    // the refresh and the animation update.
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_ANIMATION_SETTIME, 255, 0), 0);
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_UI_REFRESH, 255, 0), 1);
    EXPECT_EQ(bar->GetTimeBarLayout().marks[70].line.element, QorTimeBar::kCurrentMark);
    // Frame 45 is neither a tenth nor a key, so once it is no longer current it falls back to a
    // plain mark.
    EXPECT_EQ(bar->GetTimeBarLayout().marks[45].line.element, QorTimeBar::kFrameMark);
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_ANIMATION_UPDATE, 1, 0), 1);
    // A key set elsewhere shows with the next message about it.
    KeyBoxAt({52});
    global.GetBus().Send(QorString("Other"), QOR_MESSAGE_ANIMATION_UPDATE, 255, 0);
    EXPECT_EQ(bar->GetTimeBarLayout().marks[52].line.element, QorTimeBar::kKeyMark);
    EXPECT_EQ(bar->GetClientName().ToStdString(), "CQorEditToolBarAnimation");
    // Counted while the bar is still on the bus; destroying it has to take off exactly one client.
    const int32_t clients = global.GetBus().GetClientCount();
    bar.reset();
    EXPECT_EQ(global.GetBus().GetClientCount(), clients - 1);
}

// Fault: the fields kept what they showed before a word set the record, and leaving any of them
// read all five back over it.
TEST_F(AnimationBarTest, ATimeSetByItsWordSurvivesAPassThroughTheFields) {
    ASSERT_TRUE(user::Activate(bar.get()));
    // The rows build on each other, as the record is not reset between them. Each value fits those
    // before it: time 20 lies within 10 to 50, and playback runs from 15 to 40.
    const struct {
        const char* line;
        int field;
        double value;
    } rows[] = {
        {"time 20", Bar::kCurrentField, 20},
        {"timestart 10", Bar::kStartField, 10},
        {"timeend 50", Bar::kEndField, 50},
        {"timeplaybackstart 15", Bar::kPlaybackStartField, 15},
        {"timeplaybackend 40", Bar::kPlaybackEndField, 40},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        ASSERT_TRUE(Run(row.line).done);
        EXPECT_EQ(FieldText(row.field), QString::number(row.value));
        // A field other than the changed one is left first, since that is where a stale value
        // could be written back. Start serves for all rows but its own, which uses End.
        const int other = row.field == Bar::kStartField ? Bar::kEndField : Bar::kStartField;
        PassThrough(other);
        PassThrough(row.field);
        EXPECT_DOUBLE_EQ(RecordValue(row.field), row.value);
        EXPECT_EQ(FieldText(row.field), QString::number(row.value));
    }
    // A scene opened at another time: the refresh that follows the opening shows it.
    animation.SetCurrentTime(30);
    global.GetBus().Send(QorString("Other"), QOR_MESSAGE_UI_REFRESH, 255, 0);
    EXPECT_EQ(FieldText(Bar::kCurrentField), QStringLiteral("30"));
    PassThrough(Bar::kStartField);
    EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), 30);
    // The ruler now starts at the range's start, 10.
    ASSERT_EQ(bar->GetTimeBarLayout().marks.front().frame, 10);
    EXPECT_EQ(bar->GetTimeBarLayout().marks[20].line.element, QorTimeBar::kCurrentMark);
}

// Fault: a typed field committed all five, so a value the record took without any notice went back.
TEST_F(AnimationBarTest, ATypedFieldCommitsOnlyItself) {
    ASSERT_TRUE(user::Activate(bar.get()));
    const struct {
        int typedField;
        const char* typed;
        double typedValue;
    } rows[] = {
        {Bar::kStartField, "5", 5},
        {Bar::kCurrentField, "12", 12},
        {Bar::kPlaybackStartField, "8", 8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // Set behind the bar's back, as any engine code may.
        animation.SetEnd(60);
        // The fields still show older values for both ends. If leaving one field wrote all five
        // back, 60 and 45 would be lost.
        animation.SetPlaybackEnd(45);
        size_t mark = Mark();
        PassThrough(row.typedField, QString::fromLatin1(row.typed));
        EXPECT_DOUBLE_EQ(RecordValue(row.typedField), row.typedValue);
        EXPECT_DOUBLE_EQ(animation.GetEnd(), 60);
        EXPECT_DOUBLE_EQ(animation.GetPlaybackEnd(), 45);
        EXPECT_EQ(IdsSince(mark), kTimeChange);
        // Committed, the bar shows the whole record again.
        EXPECT_EQ(FieldText(Bar::kEndField), QStringLiteral("60"));
        // Passing through again with nothing typed changes and sends nothing.
        animation.SetEnd(70);
        mark = Mark();
        PassThrough(row.typedField);
        EXPECT_DOUBLE_EQ(animation.GetEnd(), 70);
        EXPECT_TRUE(IdsSince(mark).empty());
    }
}

// Each time value reached by its word or typed into its field leaves the same record, the same
// fields and the same ruler.
TEST_F(AnimationBarTest, EachTimeValueByItsWordOrItsFieldLeavesTheSameBar) {
    ASSERT_TRUE(user::Activate(bar.get()));
    // Holds all that the two ways are compared by. The marks keep only their element, not their
    // frame, so first and last are needed to pin down which frames they stand for.
    struct Shown {
        std::vector<double> record;
        std::vector<QString> fields;
        std::vector<int32_t> marks;
        double first = 0;
        double last = 0;
        // Compares member by member, doubles exactly, so even a small rounding difference between
        // word and field would fail.
        bool operator==(const Shown&) const = default;
    };
    const auto shown = [this] {
        Shown now;
        for (int i = 0; i < Bar::kFieldCount; ++i) {
            now.record.push_back(RecordValue(i));
            now.fields.push_back(FieldText(i));
        }
        for (const QorTimeBar::Mark& mark : bar->GetTimeBarLayout().marks)
            now.marks.push_back(mark.line.element);
        now.first = bar->GetFirstVisible();
        now.last = bar->GetLastVisible();
        return now;
    };
    const struct {
        const char* word;
        int field;
        const char* value;
    } rows[] = {
        {"time", Bar::kCurrentField, "20"},
        {"timestart", Bar::kStartField, "10"},
        {"timeend", Bar::kEndField, "50"},
        {"timeplaybackstart", Bar::kPlaybackStartField, "15"},
        {"timeplaybackend", Bar::kPlaybackEndField, "40"},
    };
    // Values the field's checks leave as they are: the word checks nothing.
    const auto start = [this] {
        // Both ways have to begin from the same state, so everything a row may have changed is set
        // again: the record, the window and, through the refresh, the fields and the ruler.
        animation.Reset();
        // The rows' values keep the order intact: 10 and 15 lie below the current 30, 40 and 50
        // lie above it, and 20 is just the playback start.
        Playback(20, 45, 30);
        bar->SetVisibleWindow(0, 100);
        bar->Refresh();
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        start();
        ASSERT_TRUE(Run(std::string(row.word) + " " + row.value).done);
        const Shown byWord = shown();
        // Without this second reset the field would be given a value the record already holds, and
        // the comparison would prove nothing.
        start();
        PassThrough(row.field, QString::fromLatin1(row.value));
        EXPECT_TRUE(shown() == byWord);
        EXPECT_EQ(FieldText(row.field), QString::fromLatin1(row.value));
    }
}

} // namespace
