// Editing keys in the animation editor offscreen over the real engine and history: the pointer
// shapes, picking, middle-button drags of keys, channels and handles with snapping, keys added with
// the right button, and the pan and zoom gestures.

#include "EditAnimationFixture.h"

#include "editors/animation/CQorCurveViewWidget.h"
#include "ui/controls/CQorPushButton.h"

#include <gtest/gtest.h>

#include <QMouseEvent>

#include <cmath>

namespace {

using namespace editors_test;
using View = QorCurveView;

// Starts with the transform's channel selected in the tree and drawn. The tests count on its two
// keys, value 1 at time 0 and value 3 at time 10.
class EditKeys : public EditAnimation {
protected:
    EditKeys() {
        channelItem = XFormChannel();
        // Without the channel, the handle stays at its default and nothing is selected.
        if (!channelItem.isValid())
            return;
        handle = editor->ChannelOf(channelItem);
        // The row must be selected for the curve to be drawn and for its keys to be dragged; the
        // redraw then fills the hit records the tests read.
        Tree().SelectItem(channelItem);
        editor->Redraw();
    }

    CQorCurveViewWidget* Curve() { return editor->GetCurveWidget(); }
    // The widget point of a time and value.
    QPoint At(double time, double value) {
        // Goes from time and value to view coordinates and on to an image pixel. Subtracting the
        // image position of the widget's corner turns that pixel into a widget point, the form
        // mouse events need.
        const View& view = editor->GetView();
        double x = 0.0;
        double y = 0.0;
        view.WorldToView(time, value, x, y);
        return QPoint(view.ViewToColumn(x), view.ViewToRow(y)) - Curve()->ToImage(QPoint(0, 0));
    }
    QPoint AtHit(const View::HitRecord& hit) {
        const View& view = editor->GetView();
        return QPoint(view.ViewToColumn(hit.x), view.ViewToRow(hit.y)) - Curve()->ToImage(QPoint(0, 0));
    }
    void Move(const QPoint& at, Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers modifiers = {}) {
        // A move changes no button, hence NoButton, while the held ones travel in the state; the
        // editor tells a drag from a hover by them.
        QMouseEvent move(QEvent::MouseMove, at, Curve()->mapToGlobal(at), Qt::NoButton, buttons, modifiers);
        QApplication::sendEvent(Curve(), &move);
    }
    // A middle-button drag by steps of (dx, dy) pixels, released at the end.
    void DragBy(const QPoint& from, int steps, int dx, int dy, const std::function<void(int)>& after = {}) {
        // The position adds up step by step, and the callback gets the step's index after that
        // move has been handled. The release comes at the last point, so it adds no movement of
        // its own.
        QTest::mousePress(Curve(), Qt::MiddleButton, {}, from);
        QPoint at = from;
        for (int i = 0; i < steps; ++i) {
            at += QPoint(dx, dy);
            Move(at, Qt::MiddleButton);
            if (after)
                after(i);
        }
        QTest::mouseRelease(Curve(), Qt::MiddleButton, {}, at);
    }
    QorControllerKey& Key(int i) { return *XFormTrack()->GetKey(i); }

    QModelIndex channelItem;
    QorChannelHandle handle;
};

TEST_F(EditKeys, ThePointerShowsWhatLiesUnderIt) {
    // Handles are drawn for the active key only by default, so without this selection there would
    // be no in-handle to find.
    editor->Select(View::kSelectKey, handle, 1);
    editor->Redraw();
    const QPoint key = At(10.0, 3.0);
    struct Case {
        const char* name;
        QPoint at;
        int32_t cursor;
    };
    const View::HitRecord* in = nullptr;
    const View::HitRecord* curve = nullptr;
    const int middle = At(5.0, 0.0).x();
    for (const View::HitRecord& hit : editor->GetView().GetHits()) {
        if (hit.kind == View::kHitInTangent)
            in = &hit;
        // The curve point nearest to time 5, well away from both keys and their handles.
        if (hit.kind == View::kHitCurve &&
            (curve == nullptr || std::abs(AtHit(hit).x() - middle) < std::abs(AtHit(*curve).x() - middle)))
            curve = &hit;
    }
    ASSERT_NE(in, nullptr);
    ASSERT_NE(curve, nullptr);
    for (const Case& c : std::vector<Case>{{"key", key, CQorEditAnimation::kCursorKey},
                                           {"key, 8 pixels right", key + QPoint(8, 0), CQorEditAnimation::kCursorKey},
                                           {"handle", AtHit(*in), CQorEditAnimation::kCursorHandle},
                                           {"curve", AtHit(*curve), CQorEditAnimation::kCursorCurve},
                                           {"nothing", QPoint(8, 8), CQorEditAnimation::kCursorIdle},
                                           {"key again", key, CQorEditAnimation::kCursorKey}}) {
        Move(c.at);
        EXPECT_EQ(editor->GetCursorIndex(), c.cursor) << c.name;
    }
    // 11 pixels right is beyond the key's reach, and the vertical reach is 10 × h / w pixels.
    Move(key + QPoint(11, 0));
    EXPECT_NE(editor->GetCursorIndex(), CQorEditAnimation::kCursorKey);
    const View& view = editor->GetView();
    // With a view of 400 by 200 pixels the reach is 5, and the probe lands 3 pixels below the key,
    // just inside it.
    const int vertical = static_cast<int>(10.0 * view.GetHeight() / view.GetWidth());
    Move(key + QPoint(0, vertical - 2));
    EXPECT_EQ(editor->GetCursorIndex(), CQorEditAnimation::kCursorKey);
}

TEST_F(EditKeys, AltPansAndZoomsAltWithTheMiddleButtonDoesNothing) {
    QorCurveView& view = editor->GetView();
    const QPoint from(200, 150);
    QTest::mousePress(Curve(), Qt::LeftButton, Qt::AltModifier, from);
    EXPECT_EQ(editor->GetCursorIndex(), CQorEditAnimation::kCursorPan);
    Move(from + QPoint(10, 0), Qt::LeftButton, Qt::AltModifier);
    QTest::mouseRelease(Curve(), Qt::LeftButton, Qt::AltModifier, from + QPoint(10, 0));
    EXPECT_EQ(editor->GetCursorIndex(), CQorEditAnimation::kCursorIdle);
    // The origin moves against the pointer: 10 pixels right at 0.05 a pixel take it from 10 to
    // 9.5, so the curves seem to follow the hand.
    EXPECT_DOUBLE_EQ(view.originTime, 10.0 - 10 * 0.05);

    // A move of 4000 pixels right would shrink by 1/13: the factor stops at 0.1.
    QTest::mousePress(Curve(), Qt::RightButton, Qt::AltModifier, from);
    EXPECT_EQ(editor->GetCursorIndex(), CQorEditAnimation::kCursorZoom);
    Move(from + QPoint(4000, 0), Qt::RightButton, Qt::AltModifier);
    QTest::mouseRelease(Curve(), Qt::RightButton, Qt::AltModifier, from);
    // The time scale falls from 0.05 by the limit of 0.1 to 0.005. The move had no vertical part,
    // so the value scale stays.
    EXPECT_NEAR(view.scaleTime, 0.005, 1e-12);
    EXPECT_NEAR(view.scaleValue, 0.05, 1e-12);

    // With a key selected, a plain middle press would begin a drag; Alt has to stop it before a
    // record is made.
    editor->Select(View::kSelectKey, handle, 1);
    const int records = ChannelRecords();
    QTest::mousePress(Curve(), Qt::MiddleButton, Qt::AltModifier, from);
    EXPECT_EQ(editor->GetCursorIndex(), CQorEditAnimation::kCursorIdle);
    EXPECT_EQ(ChannelRecords(), records);
    QTest::mouseRelease(Curve(), Qt::MiddleButton, Qt::AltModifier, from);
}

TEST_F(EditKeys, AKeyDragSnapsMakesOneRecordAndUndoes) {
    const QPoint key = At(10.0, 3.0);
    QTest::mouseClick(Curve(), Qt::LeftButton, {}, key);
    ASSERT_EQ(editor->GetSelectionKind(), View::kSelectKey);
    ASSERT_EQ(editor->GetActiveKey(), 1);
    // Drops what the selecting click sent, so that Updates() counts the drag alone.
    listener->messages.clear();
    const int records = ChannelRecords();
    // 3 pixels right (0.15) and 2 up (0.1) a move: time to the grid (1), value to the sub-grid (0.1).
    const std::vector<float> times = {10, 10, 10, 11};
    // The pointer's times run 10.15, 10.30, 10.45 and 10.60, which round to 10, 10, 10 and 11. The
    // offset must build up from the start of the drag: snapping each move on its own would hold
    // the key at 10 for good.
    DragBy(key, 4, 3, -2, [&](int i) {
        EXPECT_EQ(editor->GetCursorIndex(), CQorEditAnimation::kCursorDragKeys);
        EXPECT_EQ(Key(1).GetTime(), times[static_cast<size_t>(i)]) << i;
        EXPECT_NEAR(Key(1).GetValue(), 3.0 + 0.1 * (i + 1), 1e-6) << i;
        // The whole time unit crossed on the last move.
        EXPECT_EQ(Updates(), i == 3 ? 1 : 0) << i;
    });
    EXPECT_EQ(editor->GetCursorIndex(), CQorEditAnimation::kCursorIdle);
    // One update came from the time step in mid-drag and one from the release, while the history
    // got a single step for the whole gesture.
    EXPECT_EQ(Updates(), 2);
    EXPECT_EQ(ChannelRecords(), records + 1);
    EXPECT_EQ(editor->GetTimeEdit()->text().toStdString(), "11");
    global.GetHistory().Undo();
    EXPECT_EQ(Key(1).GetTime(), 10.0f);
    EXPECT_EQ(Key(1).GetValue(), 3.0);
}

TEST_F(EditKeys, AValueOnlyDragUpdatesOthersOnceAtRelease) {
    editor->Select(View::kSelectKey, handle, 1);
    listener->messages.clear();
    // Three moves of 4 pixels up are 12 × 0.05 = 0.6, so the value goes from 3 to 3.6. The time
    // does not change, which leaves the release as the one moment to tell others.
    DragBy(At(10.0, 3.0), 3, 0, -4);
    EXPECT_NEAR(Key(1).GetValue(), 3.6, 1e-6);
    EXPECT_EQ(Updates(), 1);
}

TEST_F(EditKeys, ADraggedKeyStopsInsideItsNeighbour) {
    // With the time grid on, the key would land on whole times and the stop at 9.9999 could not be
    // seen.
    QTest::mouseClick(editor->GetButton(CQorEditAnimation::kTimeSnapNone), Qt::LeftButton);
    editor->Select(View::kSelectKey, handle, 0);
    // 400 pixels are 20 time units, well past the neighbour at 10.
    DragBy(At(0.0, 1.0), 4, 100, 0);
    EXPECT_NEAR(Key(0).GetTime(), 10.0 - 0.0001, 1e-6);
    // Compared in double precision, as the times are stored as floats and rounding must not bring
    // the keys nearer than the gap.
    EXPECT_GE(static_cast<double>(Key(1).GetTime()) - Key(0).GetTime(), 0.0001 - 1e-9);
}

TEST_F(EditKeys, AWholeChannelStaysWithinTheTimeLimitsAndItsRange) {
    QorController* track = XFormTrack();
    editor->Select(View::kSelectChannel, handle, -1);
    editor->GetView().scaleTime = 1e4;
    editor->GetView().scaleValue = 1e4;
    // At 10000 units a pixel, 300 pixels ask for a shift of 3 000 000. The last key stops at 1 000
    // 000 and the first stays 10 behind it. The values stop at the track's maximum in the same
    // way, with their distance of 3 - 1 = 2 kept.
    DragBy(At(0.0, 1.0), 2, 150, -150);
    EXPECT_EQ(track->GetKey(1)->GetTime(), 1000000.0f);
    EXPECT_EQ(track->GetKey(0)->GetTime(), 999990.0f);
    EXPECT_LE(track->GetKey(1)->GetValue(), track->GetMaximum());
    EXPECT_NEAR(track->GetKey(1)->GetValue() - track->GetKey(0)->GetValue(), 2.0, 1e-3);
    global.GetHistory().Undo();
    EXPECT_EQ(track->GetKey(0)->GetTime(), 0.0f);
    EXPECT_EQ(track->GetKey(1)->GetValue(), 3.0);
}

TEST_F(EditKeys, TangentHandlesNeverPointForwardAndJoinedKeysFollow) {
    editor->Select(View::kSelectInTangent, handle, 1);
    // The pointer goes right of the key, where an in-handle may not go. It stays a hair to the
    // left and 40 pixels up, which makes the slope hugely negative. The key is not joined, so its
    // other slope remains 0.
    DragBy(At(10.0, 3.0), 1, 40, -40);
    EXPECT_LT(Key(1).GetInSlope(), -1e6f);
    EXPECT_EQ(Key(1).GetOutSlope(), 0.0f);
    Key(1).SetReserved(CQorEditAnimation::kKeyJoined);
    editor->Select(View::kSelectOutTangent, handle, 1);
    // Right and down by the same distance is a slope of -1. One pixel off in both directions gives
    // at worst 41 / 39, about 1.05, hence the tolerance of 0.06.
    DragBy(At(10.0, 3.0), 1, 40, 40);
    // The pointer lands on whole pixels: within a pixel of 40 in each direction.
    EXPECT_NEAR(Key(1).GetOutSlope(), -1.0f, 0.06);
    EXPECT_EQ(Key(1).GetInSlope(), Key(1).GetOutSlope());
    EXPECT_EQ(editor->GetCursorIndex(), CQorEditAnimation::kCursorIdle);
}

TEST_F(EditKeys, NoDragWithoutASelectedItem) {
    editor->Select(View::kSelectKey, handle, 1);
    // The editor's own selection still names key 1; it is the unselected tree row that blocks the
    // drag.
    Tree().SetItemSelected(channelItem, false);
    DragBy(At(10.0, 3.0), 3, 20, -20);
    EXPECT_EQ(Key(1).GetTime(), 10.0f);
    EXPECT_EQ(Key(1).GetValue(), 3.0);
}

TEST_F(EditKeys, ALeftClickShowsTheKeysJoinAndTheInfinityMarks) {
    // The flag is set behind the editor's back, so the click has to refresh the marks. It moves
    // the first pair from 0x3130 to 0x3131, while the other pair keeps its first choice, 0x3132.
    XFormTrack()->SetFlags(QorController::kFlagLinearBefore);
    Key(1).SetReserved(CQorEditAnimation::kKeyJoined);
    QTest::mouseClick(Curve(), Qt::LeftButton, {}, At(10.0, 3.0));
    EXPECT_TRUE(editor->IsMarked(0x3131));
    EXPECT_FALSE(editor->IsMarked(0x3130));
    EXPECT_FALSE(editor->IsMarked(0x3133));
    EXPECT_TRUE(editor->IsMarked(0x3132));
    EXPECT_EQ(editor->GetJoinIcon(), CQorEditAnimation::kIconJoined);
    // Key 0 has no joined flag, so picking it must switch the icon over from the one key 1 left.
    QTest::mouseClick(Curve(), Qt::LeftButton, {}, At(0.0, 1.0));
    EXPECT_EQ(editor->GetJoinIcon(), CQorEditAnimation::kIconBroken);
}

TEST_F(EditKeys, TheRightButtonAddsAndInsertsKeys) {
    QorController* track = XFormTrack();
    // The keys now stand at 0, 10 and 20, and the view is moved later in time for the clicks that
    // follow.
    track->InsertKey(QorControllerKey(20.0f, 0.0));
    editor->Select(View::kSelectKey, handle, 1);
    editor->GetView().originTime = 20.0;
    editor->Redraw();
    // Whole values, so that the pointer's pixel cannot snap elsewhere.
    QTest::mouseClick(editor->GetButton(CQorEditAnimation::kValueSnapGrid), Qt::LeftButton);
    listener->messages.clear();
    const int records = ChannelRecords();
    // Time 30 lies beyond the neighbour at 20: a new key, the old one as it was.
    QTest::mouseClick(Curve(), Qt::RightButton, {}, At(30.0, 2.0));
    ASSERT_EQ(track->GetKeyCount(), 4);
    EXPECT_EQ(track->GetKey(2)->GetTime(), 20.0f);
    EXPECT_EQ(track->GetKey(2)->GetValue(), 0.0);
    EXPECT_EQ(track->GetKey(3)->GetTime(), 30.0f);
    EXPECT_NEAR(track->GetKey(3)->GetValue(), 2.0, 1e-9);
    EXPECT_EQ(track->GetKey(3)->GetInSlope(), 0.0f);
    // The new key becomes the active one: index 3, after the keys at 0, 10 and 20.
    EXPECT_EQ(editor->GetActiveKey(), 3);
    EXPECT_EQ(editor->GetSelectionKind(), View::kSelectKey);
    EXPECT_EQ(ChannelRecords(), records + 1);
    EXPECT_EQ(Updates(), 1);

    // Inserting: on the curve, spline slopes.
    editor->GetView().originTime = 10.0;
    editor->Redraw();
    QTest::mouseClick(editor->GetButton(CQorEditAnimation::kAddButton), Qt::LeftButton);
    // Taken before the click, as the curve itself gives the inserted key its value; the 4.0 under
    // the pointer is ignored.
    const double on = track->EvaluateClamped(5.0);
    QTest::mouseClick(Curve(), Qt::RightButton, {}, At(5.0, 4.0));
    ASSERT_EQ(track->GetKeyCount(), 5);
    EXPECT_EQ(track->GetKey(1)->GetTime(), 5.0f);
    EXPECT_DOUBLE_EQ(track->GetKey(1)->GetValue(), on);
    // The slope runs through both neighbours, (0, 1) and (10, 3): 2 / 10 = 0.2.
    EXPECT_FLOAT_EQ(track->GetKey(1)->GetInSlope(), static_cast<float>((3.0 - 1.0) / 10.0));
    global.GetHistory().Undo();
    EXPECT_EQ(track->GetKeyCount(), 4);

    // Nothing without a selection, or with the channel's item not selected.
    editor->Select(View::kSelectNone, {}, -1);
    QTest::mouseClick(Curve(), Qt::RightButton, {}, At(40.0, 2.0));
    editor->Select(View::kSelectKey, handle, 1);
    // The key is selected again, so this time the unselected row alone must keep the click from
    // adding one.
    Tree().SetItemSelected(channelItem, false);
    QTest::mouseClick(Curve(), Qt::RightButton, {}, At(40.0, 2.0));
    EXPECT_EQ(track->GetKeyCount(), 4);
}

} // namespace
