// The animation editor window driven offscreen over the real engine: opening and closing, the
// channel tree, selecting channels and keys, the key fields, the buttons, the bus, handles that
// outlive a replaced or deleted texture definition, zooming and panning, and the key routing.

#include "EditAnimationFixture.h"

#include "app/QorWindowRegistry.h"
#include "core/QorStructAnimation.h"
#include "editors/animation/CQorCurveViewWidget.h"
#include "editors/animation/QorAnimationWindows.h"
#include "textures/QorTextureMarble3D.h"
#include "ui/QorMenuBuilder.h"
#include "ui/QtTestApp.h"
#include "ui/controls/CQorMultiTreeView.h"
#include "ui/controls/CQorPushButton.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace commands_test;
using namespace editors_test;
using View = QorCurveView;

// Pins the defaults that the pixel arithmetic of other tests builds on, above all 0.05 units a
// pixel and an origin at time 10.
TEST_F(EditAnimation, StartsWithTheInitialViewAndOptions) {
    QorCurveView& view = editor->GetView();
    EXPECT_EQ(view.originTime, 10.0);
    EXPECT_EQ(view.originValue, 0.0);
    EXPECT_EQ(view.scaleTime, 0.05);
    EXPECT_EQ(view.scaleValue, 0.05);
    EXPECT_EQ(editor->GetTimeSnapping(), 1);
    EXPECT_EQ(editor->GetValueSnapping(), 2);
    const View::Display& display = editor->GetDisplay();
    EXPECT_EQ(display.quality, 0.005);
    EXPECT_EQ(display.keys, View::kKeysAlways);
    EXPECT_EQ(display.tangents, View::kTangentsActiveKeys);
    EXPECT_TRUE(display.showGrid);
    EXPECT_TRUE(display.showCoordinates);
    EXPECT_FALSE(display.showInfinity);
    EXPECT_FALSE(editor->IsInsertMode());
    EXPECT_EQ(editor->windowTitle().toStdString(), "Animation Editor");
    EXPECT_TRUE(editor->isWindow());

    // The snapping marks: time grid and value sub-grid.
    for (const auto& [id, marked] : std::vector<std::pair<int32_t, bool>>{
             {2705, false}, {1463, true}, {1464, false}, {1449, false}, {1465, false}, {1466, true}})
        EXPECT_EQ(editor->GetButton(id)->GetPressedLook(), marked) << id;
    // "Infinity" starts unmarked, as the view does.
    ASSERT_NE(editor->GetMenuBar(), nullptr);
    // Guards against a menu without the entry, for which the loop would otherwise pass without
    // checking anything.
    bool found = false;
    for (QAction* action : editor->GetMenuBar()->findChildren<QAction*>()) {
        if (action->text().startsWith("Infinity")) {
            found = true;
            EXPECT_FALSE(action->isChecked());
        }
    }
    EXPECT_TRUE(found);

    const std::vector<std::pair<int32_t, std::string>> tips = {{2705, "Do not use any snapping in time axis"},
                                                               {1463, "Use grid snapping in time axis"},
                                                               {1464, "Use sub-grid snapping in time axis"},
                                                               {1449, "Do not use any snapping in value axis"},
                                                               {1465, "Use grid snapping in value axis"},
                                                               {1466, "Use sub-grid snapping in value axis"},
                                                               {1432, "Switch between Inserting or Adding keys"},
                                                               {1429, "Switch between Joined or Disjoined tangents"},
                                                               {1002, "Compute spline tangent(s)"},
                                                               {1427, "Compute line tangent(s)"},
                                                               {1428, "Compute flat tangent(s)"}};
    for (const auto& [id, tip] : tips) {
        // The buttons are found by number, so a wrong number shows up here as a wrong tip, with
        // the id in the failure text.
        EXPECT_EQ(editor->GetButton(id)->toolTip().toStdString(), tip) << id;
        // Pictograms, not text.
        EXPECT_FALSE(editor->GetButton(id)->icon().isNull()) << id;
        EXPECT_TRUE(editor->GetButton(id)->text().isEmpty()) << id;
    }
    EXPECT_EQ(editor->GetTimeEdit()->toolTip().toStdString(), "Key time");

    // Each radio set of the menu is one exclusive group holding its one choice.
    const std::vector<std::vector<int32_t>> sets = {
        {0x3114, 0x3115, 0x3116}, {0x3117, 0x3118, 0x3119}, {0x3130, 0x3131}, {0x3132, 0x3133}, {0x3134, 0x3135, 0x3136}};
    // The actions are picked out of the whole menu bar by command id. The first one found fixes
    // the group, and the later ones of the set must share it.
    for (const std::vector<int32_t>& set : sets) {
        const QActionGroup* group = nullptr;
        int checked = 0;
        for (QAction* action : editor->GetMenuBar()->findChildren<QAction*>()) {
            const int32_t id = QorMenuBuilder::CommandIdOf(action);
            if (std::find(set.begin(), set.end(), id) == set.end())
                continue;
            // Asserted, not just expected, because the next line dereferences the group.
            ASSERT_NE(action->actionGroup(), nullptr) << id;
            EXPECT_TRUE(action->actionGroup()->isExclusive()) << id;
            if (group != nullptr) {
                EXPECT_EQ(action->actionGroup(), group) << id;
            }
            group = action->actionGroup();
            checked += action->isChecked() ? 1 : 0;
        }
        // A set with none of its actions in the menu would count 0 and fail as well.
        EXPECT_EQ(checked, 1) << set.front();
    }
    EXPECT_EQ(editor->GetValueEdit()->toolTip().toStdString(), "Key value");
}

TEST_F(EditAnimation, ClosingTellsTheViewsAndPanels) {
    editor->close();
    std::vector<std::pair<int32_t, int32_t>> sent;
    for (const auto& m : listener->messages)
        sent.emplace_back(m.id, m.param);
    // The whole list is compared, parameters included, so a message that is missing, extra or out
    // of order fails the test.
    EXPECT_EQ(sent, (std::vector<std::pair<int32_t, int32_t>>{
                        {0x1300, 255}, {0x1101, 1}, {0x1107, 1}, {0x1110, 1}, {0x1112, 1}}));
}

TEST_F(EditAnimation, TheWindowWordOpensOneEditorAndFocusesItAfter) {
    // The fixture's own editor goes first, so that the editor under test is the one made through
    // the registry.
    editor.reset();
    QWidget main;
    QorWindowRegistry registry(&main);
    // The registry calls this with the main window as parent, but only when no editor is open for
    // the word.
    registry.Register(QorAnimationWindows::EditorWordId(), [this](QWidget* parent) {
        return QorAnimationWindows::OpenEditor(global, engine.GetCommandTable(), parent);
    });
    const int32_t word = QorAnimationWindows::EditorWordId();
    EXPECT_EQ(word, 49);
    EXPECT_EQ(registry.Open(word), QorWindowAnswer::kOpened);
    QWidget* first = registry.GetOpen(word);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<CQorEditAnimation*>(first), nullptr);
    EXPECT_EQ(first->parentWidget(), &main);
    // The second request must hand back the same window and not build another.
    EXPECT_EQ(registry.Open(word), QorWindowAnswer::kFocused);
    EXPECT_EQ(registry.GetOpen(word), first);
    first->close();
    // close() leaves the deletion to a posted event, which has to be sent by hand here; only then
    // does the registry forget the window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(registry.GetOpen(word), nullptr);
    // A new editor starts over with the initial view.
    EXPECT_EQ(registry.Open(word), QorWindowAnswer::kOpened);
    auto* second = dynamic_cast<CQorEditAnimation*>(registry.GetOpen(word));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetView().originTime, 10.0);
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The main window as the application makes it: the window words open through the registry.
class AnimationRegistryWindow : public RecordingWindow {
public:
    // New windows get this main window as their parent.
    explicit AnimationRegistryWindow(QWidget* main) : registry(main) {}
    // Passes the request on to the registry, so script words open windows by the same path as a
    // direct call.
    QorWindowAnswer OpenWindow(int32_t wordId) override { return registry.Open(wordId); }
    QorWindowRegistry registry;
};

// "windowanimation" runs the open operation: a tested line opens nothing, the word opens one editor
// and then only focuses it, and an editor opened after the last one closed starts over.
TEST_F(EditAnimation, TheWindowWordThroughTheScriptOpensOneEditor) {
    editor.reset();
    QWidget main;
    AnimationRegistryWindow frame(&main);
    const int32_t word = QorAnimationWindows::EditorWordId();
    frame.registry.Register(word, [this](QWidget* parent) {
        return QorAnimationWindows::OpenEditor(global, engine.GetCommandTable(), parent);
    });
    // Points the script handlers at this frame; the pointer has to be put back before the frame
    // goes out of scope.
    handlers.SetWindow(&frame);
    // Counts editors among the application's top-level windows, which also finds one the registry
    // does not know of. An editor with a parent still counts, as it is a window of its own.
    const auto editors = [] {
        int n = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            n += dynamic_cast<CQorEditAnimation*>(widget) != nullptr ? 1 : 0;
        return n;
    };

    // Testing a line reports success without carrying it out, so neither the registry nor the
    // window list may change.
    EXPECT_TRUE(Test("windowanimation").done);
    EXPECT_EQ(frame.registry.GetOpen(word), nullptr);
    EXPECT_EQ(editors(), 0);
    EXPECT_TRUE(Run("windowanimation").done);
    auto* first = dynamic_cast<CQorEditAnimation*>(frame.registry.GetOpen(word));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Run("windowanimation").done);
    EXPECT_EQ(frame.registry.GetOpen(word), first);
    EXPECT_EQ(editors(), 1);

    // Moves the state away from its defaults, with all six display settings changed, so that an
    // editor that inherited something from this one would show it below.
    first->GetView().originTime = 50.0;
    first->GetView().scaleValue = 2.0;
    first->GetDisplay() = View::Display{false, false, true, View::kKeysNever, View::kTangentsAlways, 0.05};
    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame.registry.GetOpen(word), nullptr);
    EXPECT_EQ(editors(), 0);

    EXPECT_TRUE(Run("windowanimation").done);
    auto* second = dynamic_cast<CQorEditAnimation*>(frame.registry.GetOpen(word));
    ASSERT_NE(second, nullptr);
    // Compares with the starting values again: the view, the snapping and the display belong to
    // one editor and end with it.
    const View& view = second->GetView();
    EXPECT_EQ(view.originTime, 10.0);
    EXPECT_EQ(view.originValue, 0.0);
    EXPECT_EQ(view.scaleTime, 0.05);
    EXPECT_EQ(view.scaleValue, 0.05);
    EXPECT_EQ(second->GetTimeSnapping(), 1);
    EXPECT_EQ(second->GetValueSnapping(), 2);
    const View::Display& display = second->GetDisplay();
    EXPECT_EQ(display.quality, 0.005);
    EXPECT_EQ(display.keys, View::kKeysAlways);
    EXPECT_EQ(display.tangents, View::kTangentsActiveKeys);
    EXPECT_TRUE(display.showGrid);
    EXPECT_TRUE(display.showCoordinates);
    EXPECT_FALSE(display.showInfinity);
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The frame is a local object, so the handlers must let go of it before the test returns.
    handlers.SetWindow(&window);
}

TEST_F(EditAnimation, TreeShowsTheSceneWithImagesAndColours) {
    const QModelIndex all = Item({"All"});
    ASSERT_TRUE(all.isValid());
    EXPECT_EQ(all.data(CQorEditAnimation::kImageRole).toInt(), 20);
    // The top item starts open, while a node such as the box starts closed and has to be opened by
    // the test.
    EXPECT_TRUE(Tree().isExpanded(all));
    const QModelIndex box = Item({"All", Root(), "Box"});
    ASSERT_TRUE(box.isValid());
    EXPECT_FALSE(Tree().isExpanded(box));
    ExpandByKeys(box);
    EXPECT_TRUE(Tree().isExpanded(box));
    const QModelIndex xform = Item({"All", Root(), "Box", "XForm"});
    ASSERT_TRUE(xform.isValid());
    EXPECT_EQ(xform.data(CQorEditAnimation::kImageRole).toInt(), 11);
    ExpandByKeys(xform);
    const QModelIndex channel = Child(xform, 0);
    ASSERT_TRUE(channel.isValid());
    const QorController* track = XFormTrack();
    EXPECT_EQ(channel.data().toString().toStdString(), track->GetName().ToStdString());
    // The tree holds the colour as one packed number, so the track's three parts are packed in the
    // same way before the comparison.
    EXPECT_EQ(Tree().GetItemColor(channel), static_cast<int64_t>(QorChannelTreeItem::PackColor(
                                                track->GetColor().r, track->GetColor().g, track->GetColor().b)));
    // The handle stored with the row must lead back to the very controller the scene holds, not to
    // a copy.
    EXPECT_EQ(editor->Resolve(editor->ChannelOf(channel)), track);
    const QModelIndex waves = Item({"All", "Textures", "Ripples", "2D Waves"});
    ASSERT_TRUE(waves.isValid());
    // The waves are numbered from 0, so the third row is "Wave 2".
    ASSERT_EQ(Model().rowCount(waves), 3);
    EXPECT_EQ(Child(waves, 2).data().toString().toStdString(), "Wave 2");
}

TEST_F(EditAnimation, SceneSelectionAndTreeFilters) {
    // Leaves the box as the one selected node; the rebuild then has to carry the scene's selection
    // over to the rows and the caret.
    global.GetSelection().Clear();
    global.GetSelection().Add(box->GetId());
    editor->RebuildChannelTree();
    const QModelIndex boxItem = Item({"All", Root(), "Box"});
    ASSERT_TRUE(boxItem.isValid());
    EXPECT_TRUE(Tree().IsItemSelected(boxItem));
    EXPECT_EQ(Tree().GetCaret(), boxItem);
    EXPECT_FALSE(Tree().IsItemSelected(Item({"All", Root(), "Lamp"})));

    // Selected items only: the lamp, an unselected leaf, goes.
    editor->SetTreeOptions({true, false});
    // Looked up again, since setting the options rebuilds the tree and earlier indexes no longer
    // hold.
    const QModelIndex root = Item({"All", Root()});
    ASSERT_TRUE(root.isValid());
    std::vector<std::string> nodes;
    for (int i = 0; i < Model().rowCount(root); ++i)
        nodes.push_back(Child(root, i).data().toString().toStdString());
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), "Box"), nodes.end());
    EXPECT_EQ(std::find(nodes.begin(), nodes.end(), "Lamp"), nodes.end());

    // Inactive members: every track of the transform is listed.
    editor->SetTreeOptions({false, true});
    const QModelIndex xform = Item({"All", Root(), "Box", "XForm"});
    ASSERT_TRUE(xform.isValid());
    // The rows must match the transform's full count, tracks without keys included.
    EXPECT_EQ(Model().rowCount(xform), box->GetTransform().GetCount());
}

TEST_F(EditAnimation, SelectedChannelsAreDrawnDoubleClickMakesOneActive) {
    const QModelIndex channel = XFormChannel();
    ASSERT_TRUE(channel.isValid());
    // A single click selects the row, which draws the curve but makes nothing active; that takes
    // the double click below.
    ClickRow(channel);
    // Two keys drawn; no handles while nothing is active.
    EXPECT_EQ(Hits(View::kHitKey), 2);
    EXPECT_EQ(Hits(View::kHitInTangent), 0);
    EXPECT_GT(Hits(View::kHitCurve), 0);

    DoubleClick(channel);
    EXPECT_EQ(editor->GetSelectionKind(), View::kSelectChannel);
    EXPECT_EQ(editor->GetActiveChannel(), editor->ChannelOf(channel));
    EXPECT_TRUE(Tree().IsItemBold(channel));
    // With a whole channel active the fields show its first key, time 0 and value 1.
    EXPECT_EQ(editor->GetTimeEdit()->text().toStdString(), "0");
    EXPECT_EQ(editor->GetValueEdit()->text().toStdString(), "1");

    // A double click on an item that is not a channel ends the selection.
    const QModelIndex xform = channel.parent();
    DoubleClick(xform);
    EXPECT_EQ(editor->GetSelectionKind(), View::kSelectNone);
    EXPECT_FALSE(Tree().IsItemBold(channel));
}

TEST_F(EditAnimation, ClickingAKeyInTheViewSelectsIt) {
    const QModelIndex channel = XFormChannel();
    ASSERT_TRUE(channel.isValid());
    ClickRow(channel);
    // The key at time 10, value 3.
    const View& view = editor->GetView();
    double x = 0.0;
    double y = 0.0;
    view.WorldToView(10.0, 3.0, x, y);
    // Two pixels off on both axes is still within the key's reach, so the pick must work by
    // distance and not by an exact hit.
    const QPoint at(view.ViewToColumn(x) + 2, view.ViewToRow(y) + 2);
    QTest::mouseClick(editor->GetCurveWidget(), Qt::LeftButton, {}, at);
    EXPECT_EQ(editor->GetSelectionKind(), View::kSelectKey);
    EXPECT_EQ(editor->GetActiveKey(), 1);
    // The key is active now, so its handles are drawn; before the click there were none.
    EXPECT_EQ(Hits(View::kHitInTangent), 1);
    // Empty space ends it.
    QTest::mouseClick(editor->GetCurveWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(editor->GetSelectionKind(), View::kSelectNone);
}

TEST_F(EditAnimation, FieldCommitsChangeTheKeysWithOneRecordAndOneMessageEach) {
    QorController* track = XFormTrack();
    // The keys are now (0, 1), (10, 3) and (20, 5), the starting point for the rows below.
    track->InsertKey(QorControllerKey(20.0f, 5.0));
    const QorChannelHandle handle = editor->ChannelOf(XFormChannel());
    // Holds the selection to make, the text to type, what the field must show afterwards, and how
    // to read the changed key with the value it must have.
    struct Case {
        int32_t kind;
        int32_t key;
        bool time;
        QString text;
        double field;
        std::function<double()> read;
        double expected;
    };
    // The rows share one track and run in order, so each starts from what the last one left. Time
    // 2 shifts the channel by 2 and its last key from 20 to 22; time 0 takes it back. Value 4
    // lifts the first key by 3, so key 1 goes from 3 to 6. Key 1 is held 0.0001 inside its
    // neighbours: 50 becomes 19.9999 and -3 becomes 0.0001. Key 0 has no neighbour before it and
    // stops at the limit of -1 000 000.
    const std::vector<Case> cases = {
        // A whole channel there and back.
        {View::kSelectChannel, -1, true, "2", 2.0, [&] { return track->GetKey(2)->GetTime(); }, 22.0},
        {View::kSelectChannel, -1, true, "0", 0.0, [&] { return track->GetKey(0)->GetTime(); }, 0.0},
        {View::kSelectChannel, -1, false, "4", 4.0, [&] { return track->GetKey(1)->GetValue(); }, 6.0},
        {View::kSelectChannel, -1, false, "1", 1.0, [&] { return track->GetKey(1)->GetValue(); }, 3.0},
        {View::kSelectInTangent, 1, false, "45", 45.0, [&] { return track->GetKey(1)->GetInSlope(); }, -1.0},
        {View::kSelectOutTangent, 1, false, "45", 45.0, [&] { return track->GetKey(1)->GetOutSlope(); }, 1.0},
        {View::kSelectOutTangent, 1, false, "120", 90.0,
         [&] { return std::isfinite(track->GetKey(1)->GetOutSlope()) ? 1.0 : 0.0; }, 1.0},
        {View::kSelectKey, 1, true, "50", 19.9999, [&] { return track->GetKey(1)->GetTime(); }, 19.9999},
        {View::kSelectKey, 1, true, "-3", 0.0001, [&] { return track->GetKey(1)->GetTime(); }, 0.0001},
        {View::kSelectKey, 0, true, "-5000000", -1000000.0, [&] { return track->GetKey(0)->GetTime(); }, -1000000.0},
        {View::kSelectKey, 2, false, "7.5", 7.5, [&] { return track->GetKey(2)->GetValue(); }, 7.5},
    };
    for (const Case& c : cases) {
        // Selecting comes before the clearing, so that nothing it sends is counted with the
        // commit.
        editor->Select(c.kind, handle, c.key);
        listener->messages.clear();
        // The history keeps a bounded number of steps: counted from empty.
        global.GetHistory().Clear();
        const int records = ChannelRecords();
        Type(c.time ? editor->GetTimeEdit() : editor->GetValueEdit(), c.text);
        const double field = c.time ? editor->GetTimeField() : editor->GetValueField();
        // The field is held in double precision and matched closely. The key's time is a float, so
        // the check after it allows 1e-4.
        EXPECT_NEAR(field, c.field, 1e-9) << c.text.toStdString();
        EXPECT_NEAR(c.read(), c.expected, 1e-4) << c.text.toStdString();
        EXPECT_EQ(ChannelRecords(), records + 1) << c.text.toStdString();
        EXPECT_EQ(Updates(), 1) << c.text.toStdString();
    }
}

// Fault: an undo of the keys left the fields with the undone change, and Enter in one applied it
// again.
TEST_F(EditAnimation, AnUndoneKeyChangeShowsTheKeysThatAreBack) {
    QorController* track = XFormTrack();
    const QorChannelHandle handle = editor->ChannelOf(XFormChannel());
    // Each row gives a selection, the text typed, and the time and value the fields must show
    // after the undo. Text typed and number shown differ in every row, so a field that was not
    // refreshed is caught.
    const struct {
        int32_t kind;
        int32_t key;
        bool time;
        const char* typed;
        double shownTime;
        double shownValue;
    } rows[] = {
        // The whole channel shows its first key.
        {View::kSelectChannel, -1, true, "5", 0.0, 1.0},
        {View::kSelectChannel, -1, false, "2", 0.0, 1.0},
        {View::kSelectKey, 1, true, "4", 10.0, 3.0},
        {View::kSelectKey, 1, false, "7", 10.0, 3.0},
    };
    // The two keys exactly as the fixture made them. Exact comparison is right here, since an undo
    // puts stored values back and computes nothing.
    const auto keysAsStarted = [track] {
        return track->GetKeyCount() == 2 && track->GetKey(0)->GetTime() == 0.0f &&
               track->GetKey(0)->GetValue() == 1.0 && track->GetKey(1)->GetTime() == 10.0f &&
               track->GetKey(1)->GetValue() == 3.0;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        editor->Select(row.kind, handle, row.key);
        QLineEdit* edit = row.time ? editor->GetTimeEdit() : editor->GetValueEdit();
        Type(edit, QString::fromLatin1(row.typed));
        // The commit must have changed something, or the undo after it would prove nothing.
        ASSERT_FALSE(keysAsStarted());
        listener->messages.clear();
        global.GetHistory().Undo();
        ASSERT_TRUE(keysAsStarted());
        EXPECT_EQ(Updates(), 1);
        // The undo must keep the selection, as the selected channel or key is still there.
        EXPECT_EQ(editor->GetSelectionKind(), row.kind);
        EXPECT_DOUBLE_EQ(editor->GetTimeField(), row.shownTime);
        EXPECT_DOUBLE_EQ(editor->GetValueField(), row.shownValue);
        // The text is checked as well as the number behind it, because a commit reads the text.
        EXPECT_EQ(editor->GetTimeEdit()->text(), QString::number(row.shownTime));
        EXPECT_EQ(editor->GetValueEdit()->text(), QString::number(row.shownValue));
        // Enter in the field as it reads now keeps the keys that are back.
        Type(edit, edit->text());
        // If the field still held a typed 5, this commit would shift the channel to 5 and 15 once
        // more.
        EXPECT_TRUE(keysAsStarted());
    }
    // A key the undo took away is no longer selected.
    editor->Select(View::kSelectChannel, handle, -1);
    // The state is recorded before the key goes in, so the undo removes that key. Index 2 then
    // lies past the two keys left, and the selection has to end.
    track->RecordChangeForUndo();
    track->InsertKey(QorControllerKey(20.0f, 5.0));
    editor->Select(View::kSelectKey, handle, 2);
    global.GetHistory().Undo();
    EXPECT_EQ(editor->GetSelectionKind(), View::kSelectNone);
}

TEST_F(EditAnimation, NumbersOnlyOtherTextKeepsTheKey) {
    const QorChannelHandle handle = editor->ChannelOf(XFormChannel());
    editor->Select(View::kSelectKey, handle, 1);
    // "inf" and "nan" can parse as floating-point numbers and still must be refused. The empty
    // text holds no number, and 1e999 is beyond the range of a double.
    for (const char* text : {"inf", "nan", "abc", "", "1e999"}) {
        Type(editor->GetValueEdit(), text);
        EXPECT_EQ(editor->GetValueField(), 3.0) << text;
        EXPECT_EQ(XFormTrack()->GetKey(1)->GetValue(), 3.0) << text;
    }
}

TEST_F(EditAnimation, AChannelMovesAsAWholeWithinItsRange) {
    QorController* track = XFormTrack();
    const QorChannelHandle handle = editor->ChannelOf(XFormChannel());
    editor->Select(View::kSelectChannel, handle, -1);
    // The field is the first key's time, so typing 5 shifts both keys by 5, from 0 and 10 to 5 and
    // 15.
    Type(editor->GetTimeEdit(), "5");
    EXPECT_EQ(track->GetKey(0)->GetTime(), 5.0f);
    EXPECT_EQ(track->GetKey(1)->GetTime(), 15.0f);
    // The same for values: the first goes from 1 to 2, and the second follows from 3 to 4.
    Type(editor->GetValueEdit(), "2");
    EXPECT_EQ(track->GetKey(0)->GetValue(), 2.0);
    EXPECT_EQ(track->GetKey(1)->GetValue(), 4.0);
    // The last key may not pass 1 000 000.
    Type(editor->GetTimeEdit(), "2000000");
    EXPECT_EQ(track->GetKey(1)->GetTime(), 1000000.0f);

    // Values keep every key within the track's range 0 … 1: keys 0.75 and 0.25 move between 0.5 and 1
    // as the first key's value.
    const QModelIndex roughness = Item({"All", "Materials", "Gold", "Surface Shader", "Roughness"});
    ASSERT_TRUE(roughness.isValid());
    QorController* input = editor->Resolve(editor->ChannelOf(roughness));
    ASSERT_NE(input, nullptr);
    // Gives the track a second key below the first, so that each key meets a different end of the
    // range.
    input->InsertKey(QorControllerKey(8.0f, 0.25));
    editor->Select(View::kSelectChannel, editor->ChannelOf(roughness), -1);
    // Typing 0.1 asks for a shift of -0.65, but the key at 0.25 reaches 0 after -0.25, which
    // leaves 0.5 and 0. Typing 2 asks for +1.5, but the first key reaches 1 after +0.5, which
    // leaves 1 and 0.5.
    for (const auto& [text, first, second] : {std::tuple{"0.1", 0.5, 0.0}, std::tuple{"2", 1.0, 0.5}}) {
        Type(editor->GetValueEdit(), text);
        EXPECT_DOUBLE_EQ(input->GetKey(0)->GetValue(), first) << text;
        EXPECT_DOUBLE_EQ(input->GetKey(1)->GetValue(), second) << text;
    }
}

TEST_F(EditAnimation, ButtonsSetMarksAndModes) {
    // The snapping buttons of an axis behave as a radio set: pressing one releases the one marked
    // before.
    QTest::mouseClick(editor->GetButton(2705), Qt::LeftButton);
    EXPECT_EQ(editor->GetTimeSnapping(), 0);
    EXPECT_TRUE(editor->GetButton(2705)->GetPressedLook());
    EXPECT_FALSE(editor->GetButton(1463)->GetPressedLook());
    QTest::mouseClick(editor->GetButton(1465), Qt::LeftButton);
    EXPECT_EQ(editor->GetValueSnapping(), 1);
    EXPECT_FALSE(editor->GetButton(1466)->GetPressedLook());
    // The insert button is a switch, so a second click has to bring the adding mode back.
    QTest::mouseClick(editor->GetButton(1432), Qt::LeftButton);
    EXPECT_TRUE(editor->IsInsertMode());
    QTest::mouseClick(editor->GetButton(1432), Qt::LeftButton);
    EXPECT_FALSE(editor->IsInsertMode());

    // Join on a channel: every key takes the opposite of the first key's flag.
    QorController* track = XFormTrack();
    // Starts with the flags unequal, key 0 clear and key 1 set. Flipping each key's own flag would
    // leave them unequal; taking the opposite of key 0 sets both.
    track->GetKey(1)->SetReserved(CQorEditAnimation::kKeyJoined);
    editor->Select(View::kSelectChannel, editor->ChannelOf(XFormChannel()), -1);
    listener->messages.clear();
    QTest::mouseClick(editor->GetButton(1429), Qt::LeftButton);
    EXPECT_EQ(track->GetKey(0)->GetReserved() & CQorEditAnimation::kKeyJoined, CQorEditAnimation::kKeyJoined);
    EXPECT_EQ(track->GetKey(1)->GetReserved() & CQorEditAnimation::kKeyJoined, CQorEditAnimation::kKeyJoined);
    // Two keys were handled, but others are told once.
    EXPECT_EQ(Updates(), 1);
    // On a key or either of its handles it toggles that key's flag alone.
    uint32_t joined = CQorEditAnimation::kKeyJoined;
    // The flag on key 0 was left set, so the three clicks clear it, set it and clear it again.
    for (int32_t kind : {View::kSelectKey, View::kSelectInTangent, View::kSelectOutTangent}) {
        editor->Select(kind, editor->ChannelOf(XFormChannel()), 0);
        listener->messages.clear();
        QTest::mouseClick(editor->GetButton(1429), Qt::LeftButton);
        joined ^= CQorEditAnimation::kKeyJoined;
        EXPECT_EQ(track->GetKey(0)->GetReserved() & CQorEditAnimation::kKeyJoined, joined) << kind;
        // Key 1 must keep its flag through every pass, since a key or handle selection concerns
        // one key.
        EXPECT_EQ(track->GetKey(1)->GetReserved() & CQorEditAnimation::kKeyJoined, CQorEditAnimation::kKeyJoined)
            << kind;
        EXPECT_EQ(editor->GetJoinIcon(), joined != 0 ? CQorEditAnimation::kIconJoined : CQorEditAnimation::kIconBroken)
            << kind;
        EXPECT_EQ(Updates(), 1) << kind;
    }
}

// Two keys closer than 1e-7 in single precision would make the scene unloadable: a time commit that
// would bring them there leaves every time as it was, records nothing and tells no one.
TEST_F(EditAnimation, TimeCommitsNeverMergeTwoKeys) {
    QorController* xform = XFormTrack();
    // A neighbour at the upper time limit, where single-precision numbers lie 0.0625 apart.
    xform->InsertKey(QorControllerKey(1000000.0f, 5.0));
    QorController* effects = light->GetEffects().GetAt(0);
    effects->InsertKey(QorControllerKey(0.01f, 0.5));
    const QModelIndex lightFX = Item({"All", Root(), "Lamp", "LightFX"});
    ASSERT_TRUE(lightFX.isValid());
    // The lookup by row below counts on this being the one row there.
    ASSERT_EQ(Model().rowCount(lightFX), 1);
    struct Case {
        const char* what;
        QorController* track;
        QorChannelHandle handle;
        int32_t kind;
        int32_t key;
        const char* text;
    };
    // For the key, the usual stop gives 999999.9999, and the nearest float to it is 1 000 000
    // itself. For the channel, floats near 900 000 also lie 0.0625 apart, so a distance of 0.01
    // vanishes. The usual limit is therefore not enough in either case, and the commit has to be
    // refused.
    const std::vector<Case> cases = {
        // 0.0001 inside the neighbour at 1 000 000 rounds onto it.
        {"key", xform, editor->ChannelOf(XFormChannel()), View::kSelectKey, 1, "1000000"},
        // At 900 000 the keys 0.01 apart round to one time.
        {"channel", effects, editor->ChannelOf(Child(lightFX, 0)), View::kSelectChannel, -1, "900000"},
    };
    for (const Case& c : cases) {
        const auto times = [&] {
            std::vector<float> t;
            for (int i = 0; i < c.track->GetKeyCount(); ++i)
                t.push_back(c.track->GetKey(i)->GetTime());
            return t;
        };
        // Checks that the handle leads to a track, or "nothing changed" would be true for the
        // wrong reason.
        ASSERT_NE(editor->Resolve(c.handle), nullptr) << c.what;
        const std::vector<float> before = times();
        editor->Select(c.kind, c.handle, c.key);
        listener->messages.clear();
        const int records = ChannelRecords();
        Type(editor->GetTimeEdit(), c.text);
        // Compared exactly and over the whole track: a refused commit may not leave some keys
        // moved and others not.
        EXPECT_EQ(times(), before) << c.what;
        EXPECT_EQ(ChannelRecords(), records) << c.what;
        EXPECT_EQ(Updates(), 0) << c.what;
    }
}

TEST_F(EditAnimation, StructuralMessagesRebuildAndClearOthersRedraw) {
    // The channel is looked up and selected anew in each pass, since the rebuild of the pass
    // before discarded both.
    for (int32_t id : {0x200, 0x201, 0x202, 0x210, 0x211, 0x212, 0x220, 0x221, 0x222}) {
        const QModelIndex channel = XFormChannel();
        ASSERT_TRUE(channel.isValid());
        Tree().SelectItem(channel);
        editor->Select(View::kSelectChannel, editor->ChannelOf(channel), -1);
        // The answer 1 says the editor handled the message; the unknown id at the end gets 0.
        EXPECT_EQ(editor->OnMessage(id, 255, 0), 1) << id;
        // A node is announced before it has its place in the tree: the rebuild waits for the loop.
        if (id == 0x200)
            QApplication::processEvents();
        EXPECT_EQ(editor->GetSelectionKind(), View::kSelectNone) << id;
        // Rows of other kinds may be selected after the rebuild, but none that stands for a
        // channel, which would be drawn.
        for (const QModelIndex& item : Tree().GetSelectedList())
            EXPECT_EQ(editor->ChannelOf(item).owner, QorChannelHandle::kNone) << id;
    }
    for (int32_t id : {0xA40, 0x1100, 0x1300}) {
        const QModelIndex channel = XFormChannel();
        // A rebuilt tree lets go of every row held before it.
        const QPersistentModelIndex held(channel);
        // These messages only redraw, so the selection made here must outlast them. The persistent
        // index shows that the rows were kept and not replaced by equal ones.
        editor->Select(View::kSelectChannel, editor->ChannelOf(channel), -1);
        EXPECT_EQ(editor->OnMessage(id, 255, 0), 1) << id;
        EXPECT_EQ(editor->GetSelectionKind(), View::kSelectChannel) << id;
        EXPECT_TRUE(held.isValid()) << id;
        EXPECT_EQ(XFormChannel(), channel) << id;
    }
    EXPECT_EQ(editor->OnMessage(0x9999, 0, 0), 0);
}

TEST_F(EditAnimation, HandlesFollowAReplacedDefinitionAndGoInertOnDelete) {
    const QModelIndex wave = Item({"All", "Textures", "Ripples", "2D Waves", "Wave 1"});
    ASSERT_TRUE(wave.isValid());
    Open(wave);
    const QModelIndex channel = Child(wave, 0);
    ASSERT_TRUE(channel.isValid());
    Tree().SelectItem(channel);
    // Taken before the definition is replaced; from here on the same handle has to find the track
    // wherever it now lives.
    const QorChannelHandle handle = editor->ChannelOf(channel);
    // Sets the first key of wave 1 to 0.5 by way of the texture, not the editor, so the editor has
    // to find the new value by itself.
    ASSERT_TRUE(waves->EditDefinition([](QorTextureDefinition& definition) {
        auto& replaced = static_cast<QorTextureWaves&>(definition);
        replaced.GetWave(1)->GetAt(0)->GetKey(0)->SetValue(0.5);
        return true;
    }));
    editor->Redraw();
    EXPECT_EQ(Hits(View::kHitKey), 2);
    editor->Select(View::kSelectKey, handle, 0);
    EXPECT_EQ(editor->GetValueField(), 0.5);
    Type(editor->GetValueEdit(), "0.25");
    // Read back from the texture's current definition, to show that the commit did not go to the
    // one the handle was made from.
    auto published = std::static_pointer_cast<QorTextureWaves>(waves->GetDefinition());
    EXPECT_EQ(published->GetWave(1)->GetAt(0)->GetKey(0)->GetValue(), 0.25);

    // From here on the handle has no texture to lead to. The redraw must draw no keys, and typing
    // in the field must tell no one.
    ASSERT_TRUE(global.GetResourceManager().Remove(waves->GetId()));
    waves = nullptr;
    editor->Redraw();
    EXPECT_EQ(Hits(View::kHitKey), 0);
    listener->messages.clear();
    Type(editor->GetValueEdit(), "0.75");
    EXPECT_EQ(Updates(), 0);
}

// A keyed "3D Marble" track: a time change writes the track's values into a new definition, and the
// item's handle follows it there; once the texture is deleted the item draws and commits nothing.
TEST_F(EditAnimation, AMarbleTrackFollowsTheTimeAndGoesInertOnDelete) {
    auto* stone = new QorTexture();
    stone->SetName("Stone");
    auto* marble = new QorTextureMarble3D(stone);
    stone->SetDefinition(marble);
    global.GetResourceManager().Add(stone);
    // Keyed before the tree is rebuilt, so that the track is there to be listed as an active one.
    // The values run from 0.1 at time 0 to 0.5 at time 10.
    Key(marble->GetAnimatable().Find(QorString("Vein Size")), {{0, 0.1}, {10, 0.5}});
    editor->RebuildChannelTree();
    const QModelIndex type = Item({"All", "Textures", "Stone", "3D Marble"});
    ASSERT_TRUE(type.isValid());
    QModelIndex channel;
    // Found by its label, so the test does not depend on the order of the marble's tracks.
    for (int i = 0; i < Model().rowCount(type); ++i) {
        if (Child(type, i).data().toString() == "Vein Size")
            channel = Child(type, i);
    }
    ASSERT_TRUE(channel.isValid());
    Open(channel);
    Tree().SelectItem(channel);
    const QorChannelHandle handle = editor->ChannelOf(channel);
    // Holding the old definition keeps its address in use, so the later check that the published
    // one differs cannot be fooled by a reused address. It also lets the test read the old keys
    // afterwards.
    const std::shared_ptr<QorTextureDefinition> before = stone->GetDefinition();
    ASSERT_EQ(editor->Resolve(handle), before->GetAnimatable().Find(QorString("Vein Size")));

    // The time is set in both places before the message goes out, as the editor acts on it at
    // once.
    global.GetAnimation()->SetCurrentTime(5.0);
    global.SetTime(5.0);
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_ANIMATION_SETTIME, 255, 0), 1);
    const std::shared_ptr<QorTextureDefinition> published = stone->GetDefinition();
    ASSERT_NE(published, before);
    QorController* track = published->GetAnimatable().Find(QorString("Vein Size"));
    ASSERT_NE(track, nullptr);
    // The handle was not renewed, yet it must lead to the track in the new definition.
    EXPECT_EQ(editor->Resolve(handle), track);
    EXPECT_EQ(Hits(View::kHitKey), 2);
    for (const View::HitRecord& hit : editor->GetView().GetHits())
        EXPECT_EQ(hit.channel, handle);

    editor->Select(View::kSelectKey, handle, 1);
    listener->messages.clear();
    int records = ChannelRecords();
    Type(editor->GetValueEdit(), "0.75");
    EXPECT_EQ(track->GetKey(1)->GetValue(), 0.75);
    // The replaced definition keeps its 0.5: the commit may touch the published one alone.
    EXPECT_EQ(before->GetAnimatable().Find(QorString("Vein Size"))->GetKey(1)->GetValue(), 0.5);
    EXPECT_EQ(ChannelRecords(), records + 1);
    EXPECT_EQ(Updates(), 1);

    // The test still holds the published definition, so the track itself lives on. The handle goes
    // inert because the texture has left the scene.
    ASSERT_TRUE(global.GetResourceManager().Remove(stone->GetId()));
    editor->Redraw();
    EXPECT_EQ(Hits(View::kHitKey), 0);
    EXPECT_TRUE(editor->GetView().GetHits().empty());
    listener->messages.clear();
    // Counted anew, since the commit before the removal added a record.
    records = ChannelRecords();
    Type(editor->GetValueEdit(), "0.25");
    Type(editor->GetTimeEdit(), "3");
    EXPECT_EQ(Updates(), 0);
    EXPECT_EQ(ChannelRecords(), records);
}

TEST_F(EditAnimation, AResizeRendersTheViewAgain) {
    CQorCurveViewWidget* curve = editor->GetCurveWidget();
    // Two sizes in a row, the second smaller, so a buffer that merely grows would be caught by the
    // pixel count.
    for (const QSize& size : {QSize(404, 204), QSize(304, 154)}) {
        curve->setFixedSize(size);
        // Lets the resize and the drawing it brings happen before the view is measured.
        QApplication::processEvents();
        const QSize image = curve->ImageSize();
        EXPECT_EQ(editor->GetView().GetWidth(), image.width());
        EXPECT_EQ(editor->GetView().GetHeight(), image.height());
        // The buffer holds one entry a pixel, without padding at the row ends.
        EXPECT_EQ(editor->GetView().GetPixels().size(), static_cast<size_t>(image.width() * image.height()));
    }
}

TEST_F(EditAnimation, AltDragsPanAndZoomTheView) {
    CQorCurveViewWidget* curve = editor->GetCurveWidget();
    QorCurveView& view = editor->GetView();
    const QPoint from(200, 150);
    QTest::mousePress(curve, Qt::LeftButton, Qt::AltModifier, from);
    // The move is built by hand so that it carries both the held button and Alt, which the pan
    // depends on.
    QMouseEvent move(QEvent::MouseMove, from + QPoint(20, 10), curve->mapToGlobal(from + QPoint(20, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(curve, &move);
    QTest::mouseRelease(curve, Qt::LeftButton, Qt::AltModifier, from + QPoint(20, 10));
    // 20 pixels right take the time origin from 10 to 9, and 10 pixels down raise the value origin
    // from 0 to 0.5: the picture follows the pointer on both axes.
    EXPECT_DOUBLE_EQ(view.originTime, 10.0 - 20 * 0.05);
    EXPECT_DOUBLE_EQ(view.originValue, 10 * 0.05);

    QTest::mousePress(curve, Qt::RightButton, Qt::AltModifier, from);
    QMouseEvent zoom(QEvent::MouseMove, from + QPoint(-100, 100), curve->mapToGlobal(from + QPoint(-100, 100)),
                     Qt::NoButton, Qt::RightButton, Qt::AltModifier);
    QApplication::sendEvent(curve, &zoom);
    QTest::mouseRelease(curve, Qt::RightButton, Qt::AltModifier, from + QPoint(-100, 100));
    // Left and down show more: both scales grow by 1 + 0.003 × 100.
    EXPECT_NEAR(view.scaleTime, 0.05 * 1.3, 1e-12);
    // Both scales end at 0.065. The horizontal move sets the time scale and the vertical one the
    // value scale.
    EXPECT_NEAR(view.scaleValue, 0.05 * 1.3, 1e-12);
    // The labels follow: time 0 is no longer at the left edge.
    bool zero = false;
    for (const View::Label& label : view.GetLabels())
        zero = zero || (label.text == "0.0" && label.centred);
    EXPECT_TRUE(zero);

    // A move of 400 pixels right and up divides both scales by 1 + 0.003 × 400 = 2.2. Twenty of
    // them would divide by about 7 million, so the scales must come to rest exactly on the lower
    // limit.
    for (int i = 0; i < 20; ++i) {
        QTest::mousePress(curve, Qt::RightButton, Qt::AltModifier, from);
        QMouseEvent far(QEvent::MouseMove, from + QPoint(400, -400), curve->mapToGlobal(from), Qt::NoButton,
                        Qt::RightButton, Qt::AltModifier);
        QApplication::sendEvent(curve, &far);
        QTest::mouseRelease(curve, Qt::RightButton, Qt::AltModifier, from);
    }
    EXPECT_EQ(view.scaleTime, CQorCurveViewWidget::kMinScale);
    EXPECT_EQ(view.scaleValue, CQorCurveViewWidget::kMinScale);
}

TEST_F(EditAnimation, KeysRunTheEditorsWordsExceptInTheEdits) {
    QorScriptManager& scripts = global.GetScriptManager();
    Tree().setFocus();
    const int before = scripts.GetHistoryCount();
    // With the tree focused, G runs a script line, and the script history is where the test sees
    // it.
    QTest::keyClick(&Tree(), Qt::Key_G);
    ASSERT_EQ(scripts.GetHistoryCount(), before + 1);
    EXPECT_EQ(scripts.GetHistoryEntry(scripts.GetHistoryCount() - 1)->command.ToStdString(),
              "AniEditor.showgrid -toggle");

    editor->GetTimeEdit()->setFocus();
    // Emptied first, so that the text afterwards is just the key typed. In a field the letter is
    // input and must not reach the scripts.
    editor->GetTimeEdit()->clear();
    QTest::keyClick(editor->GetTimeEdit(), Qt::Key_G);
    EXPECT_EQ(scripts.GetHistoryCount(), before + 1);
    EXPECT_EQ(editor->GetTimeEdit()->text().toStdString(), "g");

    // Return must not close the window, as it could in a dialog with a default button.
    QTest::keyClick(&Tree(), Qt::Key_Return);
    EXPECT_TRUE(editor->isVisible());
    // Escape closes it as its close box does.
    listener->messages.clear();
    QTest::keyClick(&Tree(), Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    // Asserted, since front() on an empty list is undefined.
    ASSERT_FALSE(listener->messages.empty());
    EXPECT_EQ(listener->messages.front().id, QOR_MESSAGE_ANIMATION_SETTIME);
}

TEST_F(EditAnimation, EditorWordsWithoutAnOpenEditorAreNotProcessed) {
    // The word is known but needs an open editor to act on. Without one the line must report
    // failure with the general message and not crash.
    editor.reset();
    const Outcome outcome = Run("AniEditor.refreshview");
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.text, "Command has not been processed.");
}

} // namespace
