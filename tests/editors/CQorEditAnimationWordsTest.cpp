// The animation editor's "AniEditor." words through the real script manager: their effects, marks,
// results and error texts, undo of every key change, test mode, and the keys, menu items and
// buttons that run them.

#include "EditAnimationFixture.h"

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "core/QorConfigRecords.h"
#include "core/QorRandom.h"
#include "editors/animation/CQorCurveViewWidget.h"
#include "ui/QorMenuBuilder.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorPushButton.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMenuBar>

#include <cmath>
#include <functional>

namespace {

using namespace editors_test;
using commands_test::Outcome;
using View = QorCurveView;

// Each test starts from one transform channel whose tree item is already selected. The tests rely
// on its track holding two keys, (0, 1.0) and (10, 3.0); several expected numbers below follow
// from that pair.
class EditWords : public EditAnimation {
protected:
    EditWords() {
        channelItem = XFormChannel();
        // With no valid channel item the set-up stops here, so handle keeps its default value and
        // the tree and curve view are left as they were.
        if (!channelItem.isValid())
            return;
        handle = editor->ChannelOf(channelItem);
        Tree().SelectItem(channelItem);
        editor->Redraw();
    }
    Outcome Word(const std::string& rest) { return Run("AniEditor." + rest); }
    // Takes times and values only, compared exactly. Slopes and the joined flag are not part of
    // it, so a test that changes tangents has to compare those separately.
    std::vector<std::pair<float, double>> Keys(const QorController* track) {
        std::vector<std::pair<float, double>> keys;
        for (int i = 0; i < track->GetKeyCount(); ++i)
            keys.emplace_back(track->GetKey(i)->GetTime(), track->GetKey(i)->GetValue());
        return keys;
    }
    // A keyless track of the box's transform, listed once inactive members are shown.
    QorChannelHandle EmptyChannel() {
        // This has lasting effects: inactive members stay shown and the tree selection moves to
        // the returned channel. A caller that needs the first channel or the shorter tree must set
        // them again afterwards.
        editor->SetTreeOptions({false, true});
        const QModelIndex item = Child(XFormChannel().parent(), 1);
        Tree().SelectItem(item);
        return editor->ChannelOf(item);
    }
    std::string LastLine() {
        QorScriptManager& scripts = global.GetScriptManager();
        // Needs at least one history entry, because with a count of 0 the index would be -1.
        return scripts.GetHistoryEntry(scripts.GetHistoryCount() - 1)->command.ToStdString();
    }

    // The index belongs to the tree and is looked up again after the tree options change. The
    // handle names the channel itself and is still used after the channel's item has left the
    // tree.
    QModelIndex channelItem;
    QorChannelHandle handle;
};

TEST_F(EditWords, DisplayWordsSetTheirStateAndMarks) {
    // Options apply from left to right, so -always overrides -never. The three modes share one
    // group of marks: exactly the chosen one is set and the other two are cleared.
    EXPECT_TRUE(Word("showkeys -never -always").done);
    EXPECT_EQ(editor->GetDisplay().keys, View::kKeysAlways);
    EXPECT_TRUE(editor->IsMarked(0x3114));
    EXPECT_FALSE(editor->IsMarked(0x3115));
    EXPECT_FALSE(editor->IsMarked(0x3116));
    EXPECT_TRUE(Word("showtangents -activecurve").done);
    EXPECT_EQ(editor->GetDisplay().tangents, View::kTangentsActiveCurve);
    EXPECT_TRUE(editor->IsMarked(0x311A));
    EXPECT_FALSE(editor->IsMarked(0x3119));
    EXPECT_TRUE(Word("quality -low").done);
    EXPECT_EQ(editor->GetDisplay().quality, 0.05);
    EXPECT_TRUE(editor->IsMarked(0x3134));
    EXPECT_FALSE(editor->IsMarked(0x3136));

    // Ties a word to the mark it sets and to a function that reads the state behind it, so the
    // loop can check that state and mark change together.
    struct Switch {
        const char* word;
        int32_t mark;
        std::function<bool()> read;
    };
    for (const Switch& s :
         std::vector<Switch>{{"showinfinity", 0x311B, [&] { return editor->GetDisplay().showInfinity; }},
                             {"showgrid", 0x312A, [&] { return editor->GetDisplay().showGrid; }},
                             {"showcoordinates", 0x312B, [&] { return editor->GetDisplay().showCoordinates; }},
                             {"showselecteditems", 0x3110, [&] { return editor->IsSelectedItemsOnly(); }},
                             {"showinactivemembers", 0x3111, [&] { return editor->IsShowingInactiveMembers(); }}}) {
        EXPECT_TRUE(Word(std::string(s.word) + " -on").done) << s.word;
        EXPECT_TRUE(s.read()) << s.word;
        EXPECT_TRUE(editor->IsMarked(s.mark)) << s.word;
        EXPECT_TRUE(Word(std::string(s.word) + " -toggle").done) << s.word;
        EXPECT_FALSE(s.read()) << s.word;
        EXPECT_FALSE(editor->IsMarked(s.mark)) << s.word;
        // The switch is off at this point. -off keeps it off and -toggle then turns it on, so a
        // word that stopped after its first option would leave it off and fail.
        EXPECT_TRUE(Word(std::string(s.word) + " -off -toggle").done) << s.word;
        EXPECT_TRUE(s.read()) << s.word;
        // Leaves the switch off before the next word is tried.
        EXPECT_TRUE(Word(std::string(s.word) + " -off").done) << s.word;
    }
    EXPECT_TRUE(Word("refreshview").done);
}

TEST_F(EditWords, TangentWordsOnTheSelection) {
    QorController* track = XFormTrack();
    // Together with the next two lines this builds a symmetric peak: values 0, 10, 0 at times 0,
    // 10, 20. The expected slopes are worked out from those three points.
    track->GetKey(1)->SetValue(10.0);
    track->InsertKey(QorControllerKey(20.0f, 0.0));
    track->GetKey(0)->SetValue(0.0);
    editor->Select(View::kSelectKey, handle, 1);
    listener->messages.clear();
    EXPECT_TRUE(Word("tangents -spline").done);
    // The neighbours of the peak have equal values, (0 - 0) / 20 = 0, so the spline tangent at its
    // top is level on both sides.
    EXPECT_EQ(track->GetKey(1)->GetInSlope(), 0.0f);
    EXPECT_EQ(track->GetKey(1)->GetOutSlope(), 0.0f);
    EXPECT_TRUE(Word("tangents -linear").done);
    // Linear aims each side at its own neighbour: in is (10 - 0) / 10 = 1 and out is (0 - 10) / 10
    // = -1.
    EXPECT_FLOAT_EQ(track->GetKey(1)->GetInSlope(), 1.0f);
    EXPECT_FLOAT_EQ(track->GetKey(1)->GetOutSlope(), -1.0f);
    // The count covers both tangent lines run since the messages were cleared, and together they
    // are expected to send a single update.
    EXPECT_EQ(Updates(), 1);
    editor->Select(View::kSelectKey, handle, 0);
    EXPECT_TRUE(Word("tangents -spline").done);
    // The first key has no neighbour before it, so its spline slope is that of the segment after
    // it: (10 - 0) / 10 = 1.
    EXPECT_FLOAT_EQ(track->GetKey(0)->GetOutSlope(), 1.0f);
    // Both options act on the same key: one sets the joined flag, the other levels the slope. The
    // flag is one part of the reserved value, so it is masked out before the comparison.
    EXPECT_TRUE(Word("tangents -unify -flat").done);
    EXPECT_EQ(track->GetKey(0)->GetReserved() & CQorEditAnimation::kKeyJoined, CQorEditAnimation::kKeyJoined);
    EXPECT_EQ(track->GetKey(0)->GetOutSlope(), 0.0f);
    EXPECT_EQ(editor->GetJoinIcon(), CQorEditAnimation::kIconJoined);
    EXPECT_TRUE(Word("tangents -break").done);
    EXPECT_EQ(editor->GetJoinIcon(), CQorEditAnimation::kIconBroken);

    // Infinity: the flag, the marks, an update.
    listener->messages.clear();
    EXPECT_TRUE(Word("preinfinity -linear").done);
    EXPECT_EQ(track->GetFlags() & QorController::kFlagLinearBefore, QorController::kFlagLinearBefore);
    EXPECT_TRUE(editor->IsMarked(0x3131));
    EXPECT_FALSE(editor->IsMarked(0x3130));
    // -linear is overridden by the -const that follows, so the flag ends clear and the constant
    // mark is the one set.
    EXPECT_TRUE(Word("postinfinity -linear -const").done);
    EXPECT_EQ(track->GetFlags() & QorController::kFlagLinearAfter, 0u);
    EXPECT_TRUE(editor->IsMarked(0x3132));
    // One update for each word, not for each option: the postinfinity line had two options and
    // still counts once.
    EXPECT_EQ(Updates(), 2);
    // Each word is one step, and its undo gives the extrapolation back.
    global.GetHistory().Undo();
    // The first undo takes back just the postinfinity line. That line left its flag as it found it
    // but still made a step of its own, otherwise this undo would already have cleared the linear
    // flag before the first key.
    EXPECT_EQ(track->GetFlags() & QorController::kFlagLinearBefore, QorController::kFlagLinearBefore);
    global.GetHistory().Undo();
    EXPECT_EQ(track->GetFlags() & QorController::kFlagLinearBefore, 0u);
}

TEST_F(EditWords, DeleteCutCopyPaste) {
    QorController* track = XFormTrack();
    const auto before = Keys(track);
    // An in-tangent selected: the whole key goes.
    editor->Select(View::kSelectInTangent, handle, 1);
    EXPECT_TRUE(Word("delete").done);
    EXPECT_EQ(track->GetKeyCount(), 1);
    EXPECT_EQ(editor->GetSelectionKind(), View::kSelectNone);
    global.GetHistory().Undo();
    EXPECT_EQ(Keys(track), before);

    // A one-key clipboard pastes nothing into an empty channel.
    const QorChannelHandle modifierTrack = editor->ChannelOf(channelItem);
    editor->Select(View::kSelectKey, modifierTrack, 0);
    // Removed directly on the track, so it adds no step through a word. The key is inserted again
    // after the copy, because the later comparisons with the starting keys need both.
    track->RemoveKeyAt(1);
    EXPECT_TRUE(Word("copy").done);
    ASSERT_NE(editor->GetClipboard(), nullptr);
    EXPECT_EQ(editor->GetClipboard()->GetKeyCount(), 1);
    track->InsertKey(QorControllerKey(10.0f, 3.0));
    const QorChannelHandle empty = EmptyChannel();
    QorController* emptyTrack = editor->Resolve(empty);
    editor->Select(View::kSelectChannel, empty, -1);
    // The word reports success although it inserts nothing, so the key count has to be checked
    // separately.
    EXPECT_TRUE(Word("paste").done);
    EXPECT_EQ(emptyTrack->GetKeyCount(), 0);

    // Two keys copied paste at their times; a plain paste into keys changes nothing.
    editor->Select(View::kSelectChannel, handle, -1);
    EXPECT_TRUE(Word("copy").done);
    editor->Select(View::kSelectChannel, empty, -1);
    EXPECT_TRUE(Word("paste").done);
    EXPECT_EQ(Keys(emptyTrack), before);
    EXPECT_TRUE(Word("paste").done);
    EXPECT_EQ(Keys(emptyTrack), before);
    EXPECT_TRUE(Word("paste -back").done);
    // -back joins the copy to the end of the existing keys. The clipboard's first key (0, 1.0) is
    // laid on the last key (10, 3.0), a shift of 10 in time and 2 in value, so (10, 3.0) becomes
    // (20, 5.0). The meeting point is one key, which gives three keys and not four.
    EXPECT_EQ(Keys(emptyTrack), (std::vector<std::pair<float, double>>{{0, 1.0}, {10, 3.0}, {20, 5.0}}));
    global.GetHistory().Undo();
    EXPECT_EQ(Keys(emptyTrack), before);

    // Cut with inactive members hidden: the channel is empty and its item gone.
    editor->SetTreeOptions({false, false});
    // Changing the tree options can change the items, so the index is fetched again before it is
    // selected.
    channelItem = XFormChannel();
    Tree().SelectItem(channelItem);
    editor->Select(View::kSelectChannel, handle, -1);
    EXPECT_TRUE(Word("cut").done);
    EXPECT_EQ(track->GetKeyCount(), 0);
    // An empty channel counts as inactive and is not listed now. The handle still leads to the
    // track, which is what lets the undo below be checked.
    EXPECT_FALSE(editor->IndexOf(handle).isValid());
    EXPECT_EQ(editor->GetClipboard()->GetKeyCount(), 2);
    global.GetHistory().Undo();
    EXPECT_EQ(Keys(track), before);
}

TEST_F(EditWords, FrameAllFillsTheMiddleHalf) {
    // The view is 4 pixels smaller than the widget each way, so this size gives a drawing area of
    // 400 by 200. The resize has to be processed before the redraw for the view to take it up.
    editor->GetCurveWidget()->setFixedSize(404, 204);
    QApplication::processEvents();
    editor->Redraw();
    ASSERT_EQ(editor->GetView().GetWidth(), 400);
    ASSERT_EQ(editor->GetView().GetHeight(), 200);
    QorController* track = XFormTrack();
    track->GetKey(0)->SetValue(0.0);
    track->GetKey(1)->SetTime(100.0f);
    track->GetKey(1)->SetValue(10.0);
    EXPECT_TRUE(Word("frame -all").done);
    const View& view = editor->GetView();
    // The origin is the middle of the key range: time (0 + 100) / 2 = 50 and value (0 + 10) / 2 =
    // 5.
    EXPECT_DOUBLE_EQ(view.originTime, 50.0);
    EXPECT_DOUBLE_EQ(view.originValue, 5.0);
    // The scale is world units per pixel. The range of 100 in time fills half of 400 pixels, 100 /
    // 200 = 0.5, and the range of 10 in value fills half of 200 pixels, 10 / 100 = 0.1.
    EXPECT_DOUBLE_EQ(view.scaleTime, 0.5);
    EXPECT_DOUBLE_EQ(view.scaleValue, 0.1);
    // No channel active: nothing to frame.
    EXPECT_EQ(Word("frame -selection").text, "Command has not been processed.");
    // Only a node item selected.
    Tree().SelectAll(false);
    Tree().SelectItem(Item({"All", Root(), "Box"}));
    const Outcome nodes = Word("frame -all");
    EXPECT_FALSE(nodes.done);
    EXPECT_EQ(nodes.text, "Command has not been processed.");
}

TEST_F(EditWords, SetupGridStepsAndSubGridSnapping) {
    EXPECT_TRUE(Word("setupgrid -horz 24 4").done);
    const QorStructGrid* grid = global.GetAnimationGrid();
    ASSERT_NE(grid, nullptr);
    // -horz writes the primary pair, the time steps, and -vert the secondary pair, the value
    // steps. The pointer is kept and read again at the end of the test, after another word has
    // changed the grid.
    EXPECT_EQ(grid->primaryDensity, 24.0);
    EXPECT_EQ(grid->primarySubdivisions, 4);
    // Every labelled time line is a multiple of 24.
    editor->GetView().scaleTime = 1.0;
    editor->Redraw();
    int timeLabels = 0;
    for (const View::Label& label : editor->GetView().GetLabels()) {
        // Centred labels are the ones on time lines; the value labels are skipped.
        if (!label.centred)
            continue;
        ++timeLabels;
        EXPECT_EQ(std::fmod(std::stod(label.text), 24.0), 0.0) << label.text;
    }
    // Without this the loop would pass even if no time label had been drawn.
    EXPECT_GT(timeLabels, 0);
    // Sub-grid time snapping: multiples of 6.
    QTest::mouseClick(editor->GetButton(CQorEditAnimation::kTimeSnapSubGrid), Qt::LeftButton);
    editor->Select(View::kSelectKey, handle, 1);
    QorCurveView& view = editor->GetView();
    double x = 0.0;
    double y = 0.0;
    view.WorldToView(10.0, 3.0, x, y);
    // The column and row are positions in the view's image, while mouse events use widget
    // positions. Subtracting the image position of the widget's corner converts one to the other.
    const QPoint at = QPoint(view.ViewToColumn(x), view.ViewToRow(y)) - editor->GetCurveWidget()->ToImage({0, 0});
    QTest::mousePress(editor->GetCurveWidget(), Qt::MiddleButton, {}, at);
    // Built by hand so that the event states the middle button as held. At a scale of 1 the 3
    // pixels move the key from time 10 to about 13.
    QMouseEvent move(QEvent::MouseMove, at + QPoint(3, 0), at, Qt::NoButton, Qt::MiddleButton, {});
    QApplication::sendEvent(editor->GetCurveWidget(), &move);
    QTest::mouseRelease(editor->GetCurveWidget(), Qt::MiddleButton, {}, at);
    // The nearest multiple of 24 / 4 = 6 to 13 is 12. The button is released back at the starting
    // point, so this also checks that the release does not move the key again.
    EXPECT_EQ(XFormTrack()->GetKey(1)->GetTime(), 12.0f);

    // Steps below 0.0001 and counts below 1 are raised.
    EXPECT_TRUE(Word("setupgrid -vert 0 0").done);
    EXPECT_EQ(grid->secondaryDensity, 0.0001);
    EXPECT_EQ(grid->secondarySubdivisions, 1);
}

TEST_F(EditWords, TheGridDialogEditsTheStepsThroughTheModalRunner) {
    int shown = 0;
    QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
        ++shown;
        const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
        // An ASSERT cannot be used in a function that returns a value, so this check does not stop
        // the handler. The loop below therefore also tests the number of edits.
        EXPECT_EQ(edits.size(), 4);
        dialog.show();
        // Typed in child order: time step, time subdivisions, value step, value subdivisions. The
        // last one is 0 on purpose and is expected to be raised to 1.
        const char* typed[] = {"30", "6", "5", "0"};
        for (int i = 0; i < 4 && i < edits.size(); ++i) {
            // Selects the old text so that the typed number replaces it instead of being added to
            // it.
            edits[i]->selectAll();
            QTest::keyClicks(edits[i], typed[i]);
        }
        return static_cast<int>(QDialog::Accepted);
    });
    EXPECT_TRUE(Word("setupgrid -dialog").done);
    EXPECT_EQ(shown, 1);
    const QorStructGrid* grid = global.GetAnimationGrid();
    EXPECT_EQ(grid->primaryDensity, 30.0);
    EXPECT_EQ(grid->primarySubdivisions, 6);
    EXPECT_EQ(grid->secondaryDensity, 5.0);
    EXPECT_EQ(grid->secondarySubdivisions, 1);
    // Never in a tested script.
    EXPECT_TRUE(Test("AniEditor.setupgrid -dialog").done);
    // The tested line reports success without opening the dialog, so the handler's count stays at
    // 1.
    EXPECT_EQ(shown, 1);
}

TEST_F(EditWords, ErrorsAndUnknownWords) {
    // A selected key gives the words something to act on, so the errors below come from the
    // options and not from a missing selection.
    editor->Select(View::kSelectKey, handle, 1);
    struct Case {
        const char* line;
        const char* text;
    };
    // The texts are compared exactly, and they differ between words in the full stop and in the
    // capital letter. Changing a message to match the others breaks its case here.
    for (const Case& c : std::vector<Case>{
             {"paste -front -back", "Both front and back flags can't be used at the same time."},
             {"paste -x", "Unknown command"},
             {"frame -x", "Unknown command"},
             {"quality -x", "Unknown command."},
             {"showkeys -x", "Unknown command."},
             {"tangents 5", "Unknown command."},
             {"preinfinity -x", "Unknown command."},
             {"postinfinity -x", "Unknown Command."},
             {"setupgrid -horz x", "Float value expected."},
             {"setupgrid -horz 1 x", "Int value expected."},
             {"setupgrid -horz", "Float value expected."},
             {"nonsense", "Command has not been processed."},
         }) {
        const Outcome outcome = Word(c.line);
        EXPECT_FALSE(outcome.done) << c.line;
        EXPECT_EQ(outcome.text, c.text) << c.line;
    }
    // Without a selection too.
    editor->Select(View::kSelectNone, {}, -1);
    // The clash of flags is reported even with nothing selected, so it must be checked before the
    // word looks for a channel.
    EXPECT_EQ(Word("paste -front -back").text, "Both front and back flags can't be used at the same time.");
    // Options before the failing one keep their effect.
    EXPECT_FALSE(Word("showgrid -off -x").done);
    // Options take effect as they are read. The line fails at -x, but the grid has already been
    // switched off and its mark cleared, and neither is rolled back.
    EXPECT_FALSE(editor->GetDisplay().showGrid);
    EXPECT_FALSE(editor->IsMarked(0x312A));
}

TEST_F(EditWords, EveryKeyChangeUndoesAndATestedScriptChangesNothing) {
    QorController* track = XFormTrack();
    const auto before = Keys(track);
    const std::vector<std::pair<int32_t, std::string>> cases = {{View::kSelectKey, "delete"},
                                                                {View::kSelectChannel, "cut"},
                                                                {View::kSelectKey, "tangents -flat"},
                                                                {View::kSelectChannel, "tangents -spline -unify"},
                                                                {View::kSelectOutTangent, "tangents -linear"}};
    // A slope other than 0 gives the undo something to restore; from a level key, -flat would
    // leave nothing to compare.
    track->GetKey(0)->SetOutSlope(0.5f);
    // Collects in slope, out slope and reserved value for every key, so an undo that restored the
    // slopes but not the joined flag would be noticed.
    const auto slopes = [&] {
        std::vector<float> s;
        for (int i = 0; i < track->GetKeyCount(); ++i)
            s.insert(s.end(), {track->GetKey(i)->GetInSlope(), track->GetKey(i)->GetOutSlope(),
                               static_cast<float>(track->GetKey(i)->GetReserved())});
        return s;
    };
    const auto beforeSlopes = slopes();
    for (const auto& [kind, line] : cases) {
        // Set up afresh for each line, because a cut empties the channel and its item drops out of
        // the tree until the undo.
        editor->SetTreeOptions({false, false});
        Tree().SelectItem(XFormChannel());
        editor->Select(kind, handle, 0);
        const int records = ChannelRecords();
        ASSERT_TRUE(Word(line).done) << line;
        // One line makes one channel record however many options it has, as with -spline -unify,
        // so a single undo must restore everything.
        EXPECT_EQ(ChannelRecords(), records + 1) << line;
        global.GetHistory().Undo();
        EXPECT_EQ(Keys(track), before) << line;
        EXPECT_EQ(slopes(), beforeSlopes) << line;
    }
    editor->SetTreeOptions({false, false});
    editor->Select(View::kSelectChannel, handle, -1);
    const int records = ChannelRecords();
    const QorController* clipboard = editor->GetClipboard();
    for (const char* line : {"AniEditor.delete", "AniEditor.cut", "AniEditor.tangents -flat",
                             "AniEditor.preinfinity -linear", "AniEditor.showgrid -off"}) {
        EXPECT_TRUE(Test(line).done) << line;
        EXPECT_EQ(Keys(track), before) << line;
    }
    EXPECT_EQ(ChannelRecords(), records);
    EXPECT_EQ(track->GetFlags(), 0u);
    EXPECT_TRUE(editor->GetDisplay().showGrid);
    // A tested cut must not replace the clipboard either, so the same object is expected as
    // before.
    EXPECT_EQ(editor->GetClipboard(), clipboard);
}

TEST_F(EditWords, KeysMenuItemsAndButtonsRunTheirLines) {
    const QorCommandTable& table = engine.GetCommandTable();
    struct KeyCase {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* line;
    };
    // The modifier is part of the key: Ctrl+C copies, while C alone switches the coordinates.
    const std::vector<KeyCase> keys = {
        {Qt::Key_Delete, {}, "AniEditor.delete"},
        {Qt::Key_X, Qt::ControlModifier, "AniEditor.cut"},
        {Qt::Key_C, Qt::ControlModifier, "AniEditor.copy"},
        {Qt::Key_V, Qt::ControlModifier, "AniEditor.paste"},
        {Qt::Key_A, {}, "AniEditor.frame -all"},
        {Qt::Key_F, {}, "AniEditor.frame -selection"},
        {Qt::Key_I, {}, "AniEditor.showinfinity -toggle"},
        {Qt::Key_R, {}, "AniEditor.refreshview"},
        {Qt::Key_1, {}, "AniEditor.setupgrid -horz 1 10"},
        {Qt::Key_2, {}, "AniEditor.setupgrid -horz 24 4"},
        {Qt::Key_3, {}, "AniEditor.setupgrid -horz 24 24"},
        {Qt::Key_4, {}, "AniEditor.setupgrid -horz 30 6"},
        {Qt::Key_5, {}, "AniEditor.setupgrid -horz 30 30"},
        {Qt::Key_6, {}, "AniEditor.setupgrid -vert 1 10"},
        {Qt::Key_7, {}, "AniEditor.setupgrid -vert 10 10"},
        {Qt::Key_8, {}, "AniEditor.setupgrid -vert 30 6"},
        {Qt::Key_9, {}, "AniEditor.setupgrid -vert 30 30"},
        {Qt::Key_G, {}, "AniEditor.showgrid -toggle"},
        {Qt::Key_C, {}, "AniEditor.showcoordinates -toggle"},
        {Qt::Key_B, {}, "AniEditor.tangents -break"},
        {Qt::Key_U, {}, "AniEditor.tangents -unify"},
        {Qt::Key_S, {}, "AniEditor.tangents -spline"},
        {Qt::Key_L, {}, "AniEditor.tangents -linear"},
        {Qt::Key_T, {}, "AniEditor.tangents -flat"},
    };
    QorScriptManager& scripts = global.GetScriptManager();
    // Each line runs on a channel with keys whose item is selected, so that every word has work.
    const auto prepare = [&] {
        QorController* track = XFormTrack();
        // Delete and cut from earlier rounds take keys away, so the track is filled again before
        // the next line runs.
        if (track->GetKeyCount() < 2) {
            track->InsertKey(QorControllerKey(0.0f, 1.0));
            track->InsertKey(QorControllerKey(10.0f, 3.0));
        }
        editor->SetTreeOptions({false, true});
        Tree().SelectItem(XFormChannel());
        editor->Select(View::kSelectKey, handle, 0);
    };
    for (const KeyCase& k : keys) {
        prepare();
        Tree().setFocus();
        const int count = scripts.GetHistoryCount();
        QTest::keyClick(&Tree(), k.key, k.modifiers);
        // Exactly one line for each key press. Stopping here on failure also keeps the check below
        // from reading an entry at index count that was not added.
        ASSERT_EQ(scripts.GetHistoryCount(), count + 1) << k.line;
        EXPECT_EQ(LastLine(), k.line);
        EXPECT_NE(scripts.GetHistoryEntry(count)->code, 0) << k.line;
    }

    // Answers any dialog a menu item opens with a cancel, so the loop does not wait for a user.
    QorModalRunner::ScopedHandler cancel([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    int items = 0;
    for (QAction* action : editor->GetMenuBar()->findChildren<QAction*>()) {
        const int32_t id = QorMenuBuilder::CommandIdOf(action);
        // Keeps the editor's own range of command ids and skips actions that just open a submenu,
        // since those have no line to run.
        if (id < 0x3100 || id > 0x3152 || action->menu() != nullptr)
            continue;
        const QorCommand* command = table.FindById(id);
        ASSERT_NE(command, nullptr) << id;
        ++items;
        prepare();
        const int count = scripts.GetHistoryCount();
        // What the menu bar tells of a chosen item.
        emit editor->GetMenuBar()->triggered(action);
        ASSERT_EQ(scripts.GetHistoryCount(), count + 1) << id;
        EXPECT_EQ(LastLine(), command->GetScript().ToStdString()) << id;
        EXPECT_NE(scripts.GetHistoryEntry(count)->code, 0) << command->GetScript().ToStdString();
    }
    // Guards against a filter that lets too few items through, which would let the loop above pass
    // without testing much.
    EXPECT_GE(items, 40);

    for (const auto& [id, line] :
         std::vector<std::pair<int32_t, std::string>>{{CQorEditAnimation::kSplineButton, "AniEditor.tangents -spline"},
                                                      {CQorEditAnimation::kLineButton, "AniEditor.tangents -linear"},
                                                      {CQorEditAnimation::kFlatButton, "AniEditor.tangents -flat"}}) {
        QTest::mouseClick(editor->GetButton(id), Qt::LeftButton);
        EXPECT_EQ(LastLine(), line);
    }
    // The flat button is pressed last, so its effect is the one left on the first key.
    EXPECT_EQ(XFormTrack()->GetKey(0)->GetOutSlope(), 0.0f);
}

// Random lines of the editor's words and options: any answer, no crash, keys kept apart.
TEST_F(EditWords, RandomWordLinesKeepTheChannelSound) {
    const char* words[] = {"delete",       "cut",          "copy",     "paste",     "frame",
                           "showkeys",     "showtangents", "showgrid", "setupgrid", "preinfinity",
                           "postinfinity", "quality",      "tangents", "bogus"};
    const char* options[] = {"-front",  "-back", "-all",  "-selection", "-on",    "-toggle", "-never",
                             "-active", "-horz", "-vert", "-linear",    "-const", "-low",    "-spline",
                             "-unify",  "-flat", "1",     "0",          "-3.5",   "x",       "24"};
    // A fixed seed repeats the same lines on every run, so a failure can be reproduced.
    QorRandom random(977);
    for (int i = 0; i < 150; ++i) {
        const int kind = random.Next() % 5;
        QorController* track = XFormTrack();
        // Adds at most one key each round, so a track emptied by a cut is tried with one key
        // before it has two again.
        if (track->GetKeyCount() < 2)
            track->InsertKey(QorControllerKey(static_cast<float>(random.Next() % 50), 1.0));
        editor->SetTreeOptions({false, true});
        // The lower limit of 1 keeps the remainder from dividing by zero when the track has no
        // keys.
        editor->Select(kind, handle, random.Next() % std::max(1, track->GetKeyCount()));
        std::string line = words[random.Next() % std::size(words)];
        for (int n = random.Next() % 4; n > 0; --n)
            line += std::string(" ") + options[random.Next() % std::size(options)];
        // The outcome is ignored, since unknown words and options that make no sense are expected
        // to fail. What counts is the state left behind.
        Word(line);
        // Checks each neighbouring pair: times must rise by at least 1e-7, so no two keys share a
        // time or stand out of order. The difference is taken in double so that float rounding
        // does not affect it.
        for (int k = 1; k < track->GetKeyCount(); ++k)
            ASSERT_GE(static_cast<double>(track->GetKey(k)->GetTime()) - track->GetKey(k - 1)->GetTime(), 1e-7) << line;
        const QorStructGrid* grid = global.GetAnimationGrid();
        // The same limits as for a typed grid step: a line such as setupgrid -horz -3.5 must end
        // at 0.0001 or above, never at a zero or negative step.
        ASSERT_GE(grid->primaryDensity, 0.0001) << line;
        ASSERT_GE(grid->primarySubdivisions, 1) << line;
    }
}

} // namespace
