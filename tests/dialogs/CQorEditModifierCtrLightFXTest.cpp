// The light-effect window on the real engine and history, opened through the light dialog's
// button: one window per light, its lists and its track table, one "LightFX Change" per gesture
// with the focus kept in the window, the preview and its view settings, keys, colours, time
// changes, light-effect files through scripted prompts, and the window's going with its node.

#include "support/TestDisplay.h"
#include "dialogs/CameraLightDialogTestSupport.h"
#include "constructors/QorModifierCtrLight.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "dialogs/camera_light/CQorEditModifierCtrLightFX.h"
#include "dialogs/camera_light/QorLightFXDialogTemplate.h"
#include "platform/QorFile.h"
#include "render/QorLightFXPreview.h"
#include "scene/QorLight.h"
#include "scene/QorLightFX.h"
#include "scene/QorLightFXFile.h"
#include "support/TestFiles.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/QorQtControlExchange.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorImagePreview.h"
#include "support/UserInput.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using dialogs_test::CameraLightFixture;
using dialogs_test::Control;
using dialogs_test::SendMouse;
namespace T = QorLightFXDialogTemplate;

// Shared steps for the tests below. The window is reached through the selected light's constructor
// on each call, so the helpers follow a window that was closed and opened again, and they need one
// to be open. Input helpers end by running the event loop, so that posted work has happened before
// a test reads the result.
class LightFXWindowTest : public CameraLightFixture {
protected:
    // Light-effect windows are top-level, so they are collected and deleted here, before the
    // fixture takes down the rest. Windows() returns a list of its own, which lets the loop delete
    // windows while Qt's list of top-level widgets shrinks.
    void TearDown() override {
        for (CQorEditModifierCtrLightFX* window : Windows())
            delete window;
        CameraLightFixture::TearDown();
    }

    // Asks Qt rather than the constructor, so a second window that no constructor points to would
    // still be counted.
    static std::vector<CQorEditModifierCtrLightFX*> Windows() {
        std::vector<CQorEditModifierCtrLightFX*> windows;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<CQorEditModifierCtrLightFX*>(widget))
                windows.push_back(window);
        return windows;
    }
    // The cast is unchecked: the opened node's current object has to be a light constructor.
    QorModifierCtrLight* Constructor() const { return static_cast<QorModifierCtrLight*>(Object()); }
    // A reference into the live light. Setting fields through it changes the effects without a
    // gesture in the window and without a history record, which the tests use to prepare values.
    QorLightFX& Effects() const { return Constructor()->GetLight()->GetEffects(); }
    // Null once the window has gone, because the constructor forgets it then.
    CQorEditModifierCtrLightFX* Window() const {
        return static_cast<CQorEditModifierCtrLightFX*>(Constructor()->GetLightFXWindow());
    }

    // The light dialog's "Adjust LightFX Attributes".
    void PressAdjust() {
        QTest::mouseClick(Control<QPushButton>(*Page(0), 1002), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Opens the light dialog for the node, then the effect window from it. The result may be null,
    // so callers assert on it first.
    CQorEditModifierCtrLightFX* OpenWindow(const std::string& node = "PointLamp") {
        OpenHost(node);
        PressAdjust();
        CQorEditModifierCtrLightFX* window = Window();
        if (window != nullptr) {
            // Qt gives keyboard focus to widgets of the active window only; without this the
            // typing and focus checks would not hold.
            EXPECT_TRUE(vantor_test::user::Activate(window));
        }
        // Counting starts here, so what opening did is left out of the records and evaluations a
        // test expects.
        MarkNode();
        return window;
    }

    // Gives null when the id belongs to a control of another class, so C must match the control
    // behind the id.
    template <typename C> C* In(int32_t id) const { return dynamic_cast<C*>(Window()->GetControl(id)); }
    void Click(int32_t id) {
        QTest::mouseClick(In<QPushButton>(id), Qt::LeftButton);
        QApplication::processEvents();
    }
    void ClickCheck(int32_t id) {
        QTest::mouseClick(In<CQorCheckButton>(id), Qt::LeftButton);
        QApplication::processEvents();
    }
    void ChooseIn(int32_t id, int index) {
        QComboBox* list = In<QComboBox>(id);
        // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so the
        // signal is emitted by hand after the index is in place.
        list->setCurrentIndex(index);
        emit list->activated(index);
        QApplication::processEvents();
    }
    // Commits a field as a user would: focus by mouse, replace the text, press Return.
    void TypeReturn(int32_t id, const char* text) {
        CQorParameterEdit* edit = In<CQorParameterEdit>(id);
        edit->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // Without the selection the keys would be inserted into the old text instead of replacing
        // it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    // One whole gesture from press to release; a negative dy drags up. With dy = -30 the pointer
    // goes from y = 1 to -1, -16 and -31, and the release comes back at y = 1.
    void Drag(int32_t id, int dy) {
        auto* glider = In<CQorGliderControl>(id);
        const QPoint at(glider->width() / 2, 1);
        SendMouse(*glider, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
        // The first move only carries the pointer over the top edge; the distance dy is measured
        // from there.
        const QPoint out(at.x(), -1);
        SendMouse(*glider, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, out);
        SendMouse(*glider, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, out + QPoint(0, dy / 2));
        SendMouse(*glider, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, out + QPoint(0, dy));
        SendMouse(*glider, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
        QApplication::processEvents();
    }
    std::string Text(int32_t id) const { return In<CQorParameterEdit>(id)->text().toStdString(); }
    std::vector<std::string> Items(int32_t id) const {
        std::vector<std::string> texts;
        QComboBox* list = In<QComboBox>(id);
        for (int i = 0; i < list->count(); ++i)
            texts.push_back(list->itemText(i).toStdString());
        return texts;
    }
    // isAncestorOf is false for the widget itself, hence the separate comparison with the window.
    // No focus at all counts as outside.
    bool FocusInWindow() const {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && (focus == Window() || Window()->isAncestorOf(focus));
    }
    // Reading red is enough for the grey checker, where the three channels are equal.
    int GreyAt(int x, int y) const { return Window()->GetPreview()->GetBuffer().pixelColor(x, y).red(); }
    // The effects encoded as a light-effect file. Comparing these bytes covers fields and keys
    // together, so one check shows that an undo or a refused load left everything as it was.
    std::vector<uint8_t> Bytes() const { return QorLightFXFile::Encode(Effects()); }
};

TEST_F(LightFXWindowTest, TwoPressesGiveOneTopLevelWindowWithItsLists) {
    CQorEditModifierCtrLightFX* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    PressAdjust();
    // The second press must hand back the window already open; the count over Qt's top-level
    // widgets shows that no other was made beside it.
    EXPECT_EQ(Window(), window);
    EXPECT_EQ(Windows().size(), 1u);
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), "FX (Glow/Halo/Lens Flare) Light Attributes");
    EXPECT_EQ(window->GetClientName(), QorString("CQorEditModifierCtrLightFX"));
    const std::vector<std::string> types = {"None", "Linear", "Exponential", "Ball", "Lens Flare", "Rim Halo"};
    EXPECT_EQ(Items(T::kGlowType), types);
    EXPECT_EQ(Items(T::kHaloType), types);
    EXPECT_EQ(Items(T::kZoomList), (std::vector<std::string>{"50%", "100%", "200%", "400%", "800%"}));
    EXPECT_EQ(In<QComboBox>(T::kZoomList)->currentText().toStdString(), "100%");
    // The list index is compared with the stored type directly, so the order of the entries has to
    // follow the effect numbers: entry 3, "Ball", is stored as kEffectBall.
    EXPECT_EQ(In<QComboBox>(T::kGlowType)->currentIndex(), Effects().GetFields().glowType);
    EXPECT_TRUE(In<CQorCheckButton>(T::kAutoUpdate)->IsChecked());
    EXPECT_FALSE(In<CQorCheckButton>(T::kChecker)->IsChecked());
    const std::pair<int32_t, const char*> buttons[] = {{T::kUpdatePreview, "Update Preview"},
                                                       {T::kLoad, "Load LightFX Attributes..."},
                                                       {T::kSave, "Save LightFX Attributes..."},
                                                       {T::kGlowColor, "..."},
                                                       {T::kHaloColor, "..."},
                                                       {T::kFlareColor, "..."}};
    for (const auto& [id, text] : buttons)
        EXPECT_EQ(In<QPushButton>(id)->text().toStdString(), text) << id;
    EXPECT_FALSE(In<QPushButton>(T::kSetKeys)->icon().isNull());
    // Filling the lists and fields on opening must not pass for an edit.
    EXPECT_EQ(Records(), 0);
    // Opening has to draw the preview at least once; later tests therefore compare with a count
    // they take themselves.
    EXPECT_GE(window->GetRenderCount(), 1);
}

// The track table as the window shows it: each track's edit, glider and steps.
struct TrackRow {
    // The name the track is looked up by in the light's effects.
    const char* track;
    int32_t edit;
    // Zero for a check box, which has no glider.
    int32_t glider;
    // Range of the track, and the value a light starts with.
    double minimum, maximum, value;
    // Glider steps. They differ only for "Glow Star Points" and "Flare Circles Count", which drag
    // by 0.1 but click by a whole 1.
    double drag, click;
    // Caption of the check box itself, or of the label that is the edit's buddy.
    const char* label;
};

// Of the 29 rows three are check boxes with glider 0 ("Compute Visibility", "Flare Enabled",
// "Flare Hexagonal"), which leaves the 26 edits and 26 gliders counted at the end of the test
// below.
const TrackRow kTrackTable[] = {
    {"Compute Visibility", 1722, 0, 0, 1, 1, 0, 0, "Compute LightFX Visibility"},
    {"LightFX Size", 2698, 2699, 0, 1000, 1, 0.1, 0.1, "LightFX Size"},
    {"Visibility Multiplier", 2701, 2702, 0, 1, 1, 0.01, 0.01, "Visibility Multiplier"},
    {"Glow Intensity", 2650, 2687, 0, 100, 1, 0.01, 0.01, "Intensity"},
    {"Glow Size", 2649, 2651, 0, 1, 0.1, 0.001, 0.001, "Size"},
    {"Glow Star Points", 1007, 1786, 0, 64, 4, 0.1, 1, "Star Points"},
    {"Glow Star Level", 1852, 2652, 0, 100, 0, 0.1, 0.1, "Star Level"},
    {"Glow Rotation", 1468, 2655, 0, 3600, 0, 1, 1, "Rotation"},
    {"Glow Radial Noise", 2653, 2657, 0, 1, 0, 0.01, 0.01, "Radial Noise"},
    {"Glow Radial Frequency", 2654, 2658, 0, 360, 60, 1, 1, "Radial Frequency"},
    {"Glow Noise", 1851, 2656, 0, 1, 0, 0.01, 0.01, "Noise"},
    {"Glow Noise UScale", 2696, 2688, 0, 100, 30, 0.1, 0.1, "Noise UScale"},
    {"Glow Noise VScale", 2697, 2689, 0, 100, 30, 0.1, 0.1, "Noise VScale"},
    {"Glow Noise UOffset", 2690, 2693, -100, 100, 0, 0.1, 0.1, "Noise UOffset"},
    {"Glow Noise VOffset", 2691, 2694, -100, 100, 0, 0.1, 0.1, "Noise VOffset"},
    {"Glow Noise Threshold", 2692, 2695, 0, 1, 0.5, 0.01, 0.01, "Noise Threshold"},
    {"Halo Intensity", 2660, 2665, 0, 100, 1, 0.01, 0.01, "Intensity"},
    {"Halo Size", 2662, 2664, 0, 1, 0.1, 0.001, 0.001, "Size"},
    {"Flare Enabled", 1720, 0, 0, 1, 0, 0, 0, "Lens Flare Enabled"},
    {"Flare Hexagonal", 1721, 0, 0, 1, 0, 0, 0, "Hexagonal Flare Shape"},
    {"Flare Intensity", 2667, 2679, 0, 1000, 0.5, 0.01, 0.01, "Intensity"},
    {"Flare Color Spread", 2668, 2678, 0, 1, 0.5, 0.01, 0.01, "Color Spread"},
    {"Flare Circles Count", 2669, 2677, 1, 64, 16, 0.1, 1, "Circles Count"},
    {"Flare Min Size", 2670, 2676, 0, 1, 0.01, 0.001, 0.001, "Min Size"},
    {"Flare Max Size", 2671, 2680, 0, 1, 0.2, 0.001, 0.001, "Max Size"},
    {"Flare Focus", 2672, 2682, 0, 1, 0.5, 0.01, 0.01, "Focus"},
    {"Flare Vertical Axis", 2673, 2681, -10, 10, 1, 0.01, 0.01, "Vertical Axis"},
    {"Flare Horizontal Axis", 2674, 2683, -10, 10, 1, 0.01, 0.01, "Horizontal Axis"},
    {"Flare Length", 2675, 2684, 0, 10, 0.5, 0.01, 0.01, "Length"},
};

TEST_F(LightFXWindowTest, TrackTableBindsEveryEffectTrackWithItsStepsAndLabels) {
    ASSERT_NE(OpenWindow(), nullptr);
    // Collects the edit ids, so that two tracks sharing one control are caught.
    std::set<int32_t> edits;
    for (const TrackRow& row : kTrackTable) {
        SCOPED_TRACE(row.track);
        const QorController* controller = Effects().Find(QorString(row.track));
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->GetEditControlId(), row.edit);
        EXPECT_EQ(controller->GetSliderControlId(), row.glider);
        EXPECT_EQ(controller->GetMinimum(), row.minimum);
        EXPECT_EQ(controller->GetMaximum(), row.maximum);
        double value = 0.0;
        controller->ReadVariable(value);
        // The tolerance is tight on purpose to the last digits: 0.1 held as a float is off by
        // about 1.5e-9 and would fail, so a value of 0.1 has to be kept in double precision.
        EXPECT_NEAR(value, row.value, 1e-9);
        EXPECT_TRUE(edits.insert(row.edit).second);
        QWidget* control = Window()->GetControl(row.edit);
        ASSERT_NE(control, nullptr);
        // The widget and the controller's control are different base types of one object; the
        // dynamic cast brings both to the same type so that the addresses can be compared.
        EXPECT_EQ(dynamic_cast<QorParameterControl*>(control), controller->GetEditControl());
        if (auto* check = dynamic_cast<CQorCheckButton*>(control)) {
            EXPECT_EQ(check->GetCaption().toStdString(), row.label);
            // A check box carries its own caption and has no glider, so the label and glider
            // checks that follow do not apply.
            continue;
        }
        QLabel* caption = nullptr;
        // The buddy link ties a label to its edit wherever the layout puts it, which matters
        // because captions such as "Intensity" and "Size" occur in several groups.
        for (QLabel* label : Window()->findChildren<QLabel*>())
            if (label->buddy() == control)
                caption = label;
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text().toStdString(), row.label);
        auto* glider = In<CQorGliderControl>(row.glider);
        ASSERT_NE(glider, nullptr);
        EXPECT_EQ(dynamic_cast<QorParameterControl*>(glider), controller->GetSliderControl());
        EXPECT_EQ(glider->GetDragStep(), row.drag);
        EXPECT_EQ(glider->GetClickStep(), row.click);
    }
    // Every track with an edit of its own has its row; the colours have their buttons instead.
    int withEdit = 0;
    // The way back from the effects to the table. The rows above were found with distinct edits,
    // so equal counts mean that no track with an edit is missing from the table.
    for (int i = 0; i < Effects().GetCount(); ++i)
        withEdit += Effects().GetAt(i)->GetEditControlId() > 0 ? 1 : 0;
    EXPECT_EQ(withEdit, static_cast<int>(std::size(kTrackTable)));
    EXPECT_EQ(Window()->findChildren<CQorGliderControl*>().size(), 26);
    EXPECT_EQ(Window()->findChildren<CQorParameterEdit*>().size(), 26);
}

TEST_F(LightFXWindowTest, GliderDragIsOneRecordKeepsTheFocusAndUndoRefreshesTheWindow) {
    ASSERT_NE(OpenWindow(), nullptr);
    // Taken after the window has opened, so only focus requests caused by the drag would change
    // it.
    const int viewFocus = focus_.count;
    const std::vector<uint8_t> before = Bytes();
    Drag(2651, -30); // up: the glow grows
    const double size = Effects().GetFields().glowSize;
    EXPECT_GT(size, 0.1);
    // The drag sends three moves, yet the whole gesture may leave only one step to undo.
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(NewestRecordText(), "LightFX Change");
    EXPECT_GE(NodeEvaluations(), 1);
    // The node is evaluated again, but no separate view update may be sent.
    EXPECT_EQ(Messages(QOR_MESSAGE_UI_VIEW_UPDATE), 0);
    EXPECT_TRUE(FocusInWindow());
    EXPECT_EQ(focus_.count, viewFocus);
    // The expected text comes from the formatter the controls use, since the exact size a drag
    // reaches is not fixed here.
    EXPECT_EQ(Text(2649), QorQtControlExchange::FormatDouble(size).toStdString());

    Undo();
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Text(2649), "0.1");
    global.GetHistory().Redo();
    QApplication::processEvents();
    // Compared exactly: redo has to bring back the stored size, not one worked out again.
    EXPECT_EQ(Effects().GetFields().glowSize, size);
    EXPECT_EQ(Text(2649), QorQtControlExchange::FormatDouble(size).toStdString());
}

TEST_F(LightFXWindowTest, FieldsChecksAndTypeListsEachCommitOneRecord) {
    ASSERT_NE(OpenWindow(), nullptr);
    // Expected record counts through this test: 1 after this edit, 2 after the check box, 4 after
    // the two type lists and 5 after the last block.
    TypeReturn(2650, "7.5");
    EXPECT_EQ(Effects().GetFields().glowIntensity, 7.5);
    EXPECT_EQ(Records(), 1);
    EXPECT_TRUE(FocusInWindow());
    ClickCheck(1720);
    EXPECT_EQ(Effects().GetFields().flareEnabled, 1);
    EXPECT_EQ(Records(), 2);
    ChooseIn(T::kGlowType, 3);
    ChooseIn(T::kHaloType, 5);
    EXPECT_EQ(Effects().GetFields().glowType, QorLightFX::kEffectBall);
    EXPECT_EQ(Effects().GetFields().haloType, QorLightFX::kEffectRimHalo);
    EXPECT_EQ(Records(), 4);
    // A field left unchanged makes no empty step.
    TypeReturn(2650, "7.5");
    // Moving the focus from field to field makes the edits lose it without a change of text, which
    // must not commit anything further.
    In<CQorParameterEdit>(2660)->setFocus(Qt::MouseFocusReason);
    In<CQorParameterEdit>(2649)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    // Typing the same 7.5 and the two focus moves may add one record together, from 4 to 5. The
    // first undo below takes that one back, the second the halo type.
    EXPECT_EQ(Records(), 5);
    Undo();
    Undo();
    EXPECT_EQ(Effects().GetFields().haloType, QorLightFX::kEffectNone);
    EXPECT_EQ(In<QComboBox>(T::kHaloType)->currentIndex(), 0);
}

// Values set while the window shows older ones (as a word or a loaded file sets them) survive the
// commit of another field, check box or type list: each commit writes its own control only.
TEST_F(LightFXWindowTest, ACommitWritesItsOwnControlOnlyWhateverTheOthersShow) {
    ASSERT_NE(OpenWindow(), nullptr);
    // Changes the effects behind the window's back: the fields are copied, four of them altered
    // and the whole set written, with no notice to the window. Its controls go on showing the
    // earlier values, which a commit that wrote all controls would put back.
    const auto setElsewhere = [this] {
        QorLightFX::Fields fields = Effects().GetFields();
        fields.glowIntensity = 3.25;
        fields.glowType = QorLightFX::kEffectExponential;
        fields.haloType = QorLightFX::kEffectBall;
        fields.flareEnabled = 1;
        Effects().SetFields(fields);
    };
    setElsewhere();
    // Entry 4 replaces the Exponential set just before; the halo type, intensity and flare switch
    // must keep the values the window does not show.
    ChooseIn(T::kGlowType, 4);
    EXPECT_EQ(Effects().GetFields().glowType, QorLightFX::kEffectLensFlare);
    EXPECT_EQ(Effects().GetFields().haloType, QorLightFX::kEffectBall);
    EXPECT_EQ(Effects().GetFields().glowIntensity, 3.25);
    EXPECT_EQ(Effects().GetFields().flareEnabled, 1);
    // Puts the glow type back to Exponential, so the second half shows that committing a field
    // leaves the type lists alone too.
    setElsewhere();
    TypeReturn(2660, "0.5");
    EXPECT_EQ(Effects().GetFields().haloIntensity, 0.5);
    EXPECT_EQ(Effects().GetFields().glowType, QorLightFX::kEffectExponential);
    EXPECT_EQ(Effects().GetFields().haloType, QorLightFX::kEffectBall);
    EXPECT_EQ(Effects().GetFields().glowIntensity, 3.25);
    EXPECT_EQ(Effects().GetFields().flareEnabled, 1);
}

TEST_F(LightFXWindowTest, TextThatIsNoNumberIsPromptedAndTheValueKept) {
    ASSERT_NE(OpenWindow(), nullptr);
    TypeReturn(2650, "lots");
    // A further pass for work that was posted during the one inside TypeReturn, before the prompts
    // are read.
    QApplication::processEvents();
    // Comparing the whole list also proves that the wrong text is prompted for once and not again.
    ASSERT_EQ(prompts.MessageTexts(), std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(Effects().GetFields().glowIntensity, 1.0);
    // The field must drop the refused text and show the kept value.
    EXPECT_EQ(Text(2650), "1");
}

TEST_F(LightFXWindowTest, ZoomAndPreviewSwitchesRedrawWithoutARecord) {
    CQorEditModifierCtrLightFX* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    QorLightFX::Fields f = Effects().GetFields();
    f.glowType = QorLightFX::kEffectExponential;
    // Set directly, before the render count is taken, so it has no part in the counts below.
    Effects().SetFields(f);
    int64_t renders = window->GetRenderCount();
    ChooseIn(T::kZoomList, 3);
    EXPECT_EQ(In<QComboBox>(T::kZoomList)->currentText().toStdString(), "400%");
    // One choice of zoom, one drawing.
    EXPECT_EQ(window->GetRenderCount(), renders + 1);
    ClickCheck(T::kAutoUpdate);
    EXPECT_FALSE(window->IsAutoUpdate());
    ClickCheck(T::kChecker);
    EXPECT_TRUE(window->IsChecker());
    Click(T::kUpdatePreview);
    // The zoom gave the first render; the auto-update switch, the checker switch and the button
    // add three more, which makes four in all. Turning auto-update off therefore does not hold
    // back the explicit redraws.
    EXPECT_EQ(window->GetRenderCount(), renders + 4);
    EXPECT_EQ(Records(), 0);
    // Zoom, checker and auto-update belong to the view alone, so the light's node must not be
    // evaluated for them.
    EXPECT_EQ(NodeEvaluations(), 0);
    // Without auto-update a change of the effects leaves the preview as it was.
    renders = window->GetRenderCount();
    TypeReturn(2650, "3");
    EXPECT_EQ(window->GetRenderCount(), renders);
    // The edit itself still counts; only its drawing is held back.
    EXPECT_EQ(Records(), 1);
}

TEST_F(LightFXWindowTest, CheckerPreviewShowsTenPixelSquaresTopLeftLight) {
    CQorEditModifierCtrLightFX* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // Without checker or glow the corner is black, so the greys below can only come from the
    // checker.
    EXPECT_EQ(GreyAt(0, 0), 0);
    ClickCheck(T::kChecker);
    // The points are given in pixels of the default size, so the buffer must have just that size
    // before they are read.
    ASSERT_EQ(window->GetPreview()->GetBufferWidth(), QorLightFXPreview::kDefaultWidth);
    ASSERT_EQ(window->GetPreview()->GetBufferHeight(), QorLightFXPreview::kDefaultHeight);
    // 0.6 * 255 gives 153 for the light squares and 0.4 * 255 gives 102 for the dark ones.
    const int light = static_cast<int>(std::lround(0.6 * 255));
    const int dark = static_cast<int>(std::lround(0.4 * 255));
    struct Point {
        int x, y, grey;
    };
    // The points lie on both sides of the square borders. A square is light when x / 10 + y / 10,
    // in whole numbers, is even: (9, 9) gives 0 and is light, (19, 0) gives 1 and is dark, (10,
    // 10) and (20, 0) give 2 and are light again.
    for (const Point& p : {Point{0, 0, light}, Point{9, 9, light}, Point{10, 0, dark}, Point{0, 10, dark},
                           Point{10, 10, light}, Point{19, 0, dark}, Point{20, 0, light}})
        EXPECT_NEAR(GreyAt(p.x, p.y), p.grey, 1) << p.x << "," << p.y;
    // The light sits in the middle: a glow brightens the centre above the checker.
    ChooseIn(T::kGlowType, QorLightFX::kEffectExponential);
    // Above 163, clear of either checker grey and its rounding. No update is asked for by hand, as
    // auto-update is still on.
    EXPECT_GT(GreyAt(QorLightFXPreview::kDefaultWidth / 2, QorLightFXPreview::kDefaultHeight / 2), light + 10);
}

TEST_F(LightFXWindowTest, KeysButtonKeysEveryTrackInOneStep) {
    ASSERT_NE(OpenWindow(), nullptr);
    QorAnimationTime::Get().SetCurrentTime(12.0);
    // Marked after the time is set, so that only what the button does is counted.
    Mark();
    Click(T::kSetKeys);
    for (int i = 0; i < Effects().GetCount(); ++i)
        EXPECT_EQ(Effects().GetAt(i)->GetKeyCount(), 1) << Effects().GetAt(i)->GetName().ToStdString();
    EXPECT_EQ(Records(), 1);
    // One message for the whole set of keys, not one for each track.
    EXPECT_EQ(Senders(QOR_MESSAGE_ANIMATION_UPDATE), std::vector<std::string>{"QorAnimatable"});
    // A single undo must take the keys from all tracks, colours included.
    Undo();
    for (int i = 0; i < Effects().GetCount(); ++i)
        EXPECT_EQ(Effects().GetAt(i)->GetKeyCount(), 0);
}

TEST_F(LightFXWindowTest, GlowColourOkWithAutoKeyKeysItsTracksCancelRecordsNothing) {
    CQorEditModifierCtrLightFX* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // With auto key on, accepting a colour has to set keys as well as the value.
    QorAnimationTime::Get().SetAutoKey(true);
    QorAnimationTime::Get().SetCurrentTime(8.0);
    Mark();
    {
        // Answers the modal dialog in place of a user. The handler has to live through the click,
        // because the dialog runs inside it, and ends with the block so that the next answer can
        // take over.
        QorModalRunner::ScopedHandler answer([](QDialog&) { return int(QDialog::Rejected); });
        Click(T::kGlowColor);
    }
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Effects().GetFields().glowColor.g, 1.0f);
    {
        QorModalRunner::ScopedHandler answer([](QDialog& dialog) {
            // The cast relies on this button opening the colour picker. The components 0.5 and 0.0
            // are exact as floats, so the checks below may compare for equality.
            static_cast<CQorEditColorPicker&>(dialog).SetColor(QorColor(1.0f, 0.5f, 0.0f, 1.0f));
            return int(QDialog::Accepted);
        });
        Click(T::kGlowColor);
    }
    EXPECT_EQ(Effects().GetFields().glowColor.g, 0.5f);
    EXPECT_EQ(Effects().GetFields().glowColor.b, 0.0f);
    EXPECT_EQ(Records(), 1);
    // One message for the three keys, and here the window is the sender.
    EXPECT_EQ(Senders(QOR_MESSAGE_ANIMATION_UPDATE), std::vector<std::string>{"CQorEditModifierCtrLightFX"});
    for (const char* track : {"Glow Color.Red", "Glow Color.Green", "Glow Color.Blue"})
        EXPECT_EQ(Effects().Find(QorString(track))->GetKeyCount(), 1) << track;
    // Keys may go only to the colour that was edited.
    EXPECT_EQ(Effects().Find(QorString("Halo Color.Red"))->GetKeyCount(), 0);
    const QColor swatch = In<CQorImagePreview>(T::kGlowSwatch)->GetBuffer().pixelColor(2, 2);
    // 0.5 * 255 is 127.5, so either way of rounding is accepted.
    EXPECT_NEAR(swatch.green(), 128, 1);
    Undo();
    EXPECT_EQ(Effects().GetFields().glowColor.g, 1.0f);
    // The swatch has to follow the undo, not only the stored colour.
    EXPECT_EQ(In<CQorImagePreview>(T::kGlowSwatch)->GetBuffer().pixelColor(2, 2).green(), 255);
}

TEST_F(LightFXWindowTest, TimeChangeShowsTheKeyedValuesAndRenders) {
    CQorEditModifierCtrLightFX* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    QorController* intensity = Effects().Find(QorString("Glow Intensity"));
    // Two keys, value 1 at time 0 and 5 at time 10. The test stops right on the second key, so the
    // expected "5" does not depend on how values between keys are worked out.
    intensity->InsertKey(QorControllerKey(0.0f, 1.0));
    intensity->InsertKey(QorControllerKey(10.0f, 5.0));
    const int64_t renders = window->GetRenderCount();
    QorAnimationTime::Get().SetCurrentTime(10.0);
    global.GetBus().Send("CMainFrame", QOR_MESSAGE_ANIMATION_SETTIME, 0, 0);
    QApplication::processEvents();
    EXPECT_EQ(Text(2650), "5");
    // Setting the time and sending the message may cause one render together.
    EXPECT_EQ(window->GetRenderCount(), renders + 1);
    // Following the keys to another time is not an edit.
    EXPECT_EQ(Records(), 0);
}

TEST_F(LightFXWindowTest, DeletingOrUncreatingTheNodeClosesTheWindow) {
    ASSERT_NE(OpenWindow("SpotLamp"), nullptr);
    // A QPointer turns null when its widget is destroyed, which a plain pointer could not show.
    QPointer<CQorEditModifierCtrLightFX> window = Window();
    // Fetched now, because the check after the delete can no longer reach it through the dialog's
    // node.
    QorModifierCtrLight* constructor = Constructor();
    ASSERT_TRUE(Run("select SpotLamp").done);
    ASSERT_TRUE(Run("delete").done);
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(constructor->GetLightFXWindow(), nullptr);

    ASSERT_TRUE(Run("create lightPoint NewLamp").done);
    QorWorldNode* lamp = Node("NewLamp");
    ASSERT_NE(lamp, nullptr);
    // Makes the first entry of the new lamp's stack the current one, since Constructor() takes the
    // current object for a light constructor.
    lamp->GetStack().SetCurrent(lamp->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(OpenWindow("NewLamp"), nullptr);
    window = Window();
    constructor = Constructor();
    // The light dialog goes first, so the window must close because of the node and not along with
    // the dialog that opened it.
    host_.Drop();
    // The creation undone takes the node out of the scene.
    while (global.GetHistory().GetUndoCount() > 0 && !window.isNull())
        Undo();
    // The loop also ends when nothing is left to undo, so this check tells whether the window
    // really went.
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(constructor->GetLightFXWindow(), nullptr);
}

TEST_F(LightFXWindowTest, CloseBoxForgetsTheWindowAndTheConstructorDeletesAnOpenOne) {
    ASSERT_NE(OpenWindow(), nullptr);
    QPointer<CQorEditModifierCtrLightFX> window = Window();
    window->close();
    // Closing by the close box takes effect through the event loop; the window is checked after it
    // has run.
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(Constructor()->GetLightFXWindow(), nullptr);
    // Closing the effect window must leave the light selected in its stack.
    EXPECT_EQ(Node("PointLamp")->GetStack().GetCurrent(), Constructor());

    // Opened again it shows the settings as they are now.
    QorLightFX::Fields f = Effects().GetFields();
    f.haloSize = 0.25;
    Effects().SetFields(f);
    PressAdjust();
    window = Window();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(Text(2662), "0.25");
    Constructor()->CloseLightFXWindow();
    // No events are run in between: CloseLightFXWindow has to delete the window before it returns.
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(Records(), 0);
}

TEST_F(LightFXWindowTest, WindowIsParentedToTheMainWindowAndEscapeClosesIt) {
    QWidget main;
    QorQtEditPanelFactory withMain(&main);
    // Replaces the fixture's factory, so that panels get this test's main window as their parent.
    // The factory is a local object and must not stay installed beyond the test.
    QorEditPanelFactory::Install(&withMain);
    OpenHost("SpotLamp");
    PressAdjust();
    QPointer<CQorEditModifierCtrLightFX> window = Window();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->parentWidget(), &main);
    // A widget with a parent is normally placed inside it; this one must remain a window of its
    // own.
    EXPECT_TRUE(window->isWindow());
    QTest::keyClick(window, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(Constructor()->GetLightFXWindow(), nullptr);
    // Puts the fixture's factory back before the local one and its main window are destroyed.
    QorEditPanelFactory::Install(&factory_);
}

TEST_F(LightFXWindowTest, SaveThenLoadThroughThePromptsIsOneStep) {
    ASSERT_NE(OpenWindow(), nullptr);
    const std::string path = Path("lamp.yfx");
    QorLightFX::Fields f = Effects().GetFields();
    f.glowType = QorLightFX::kEffectBall;
    f.flareEnabled = 1;
    Effects().SetFields(f);
    // A key beside the changed fields, so that the file has to carry the animation as well as the
    // plain values.
    Effects().Find(QorString("Halo Size"))->InsertKey(QorControllerKey(4.0f, 0.3));
    const std::vector<uint8_t> saved = Bytes();
    // The next file prompt is answered with this path.
    prompts.QueuePath(path);
    Click(T::kSave);
    ASSERT_EQ(prompts.FileRequests().size(), 1u);
    EXPECT_EQ(prompts.FileRequests()[0].filter, "YFX Files (*.yfx)|*.yfx|All Files (*.*)|*.*||");
    EXPECT_EQ(prompts.FileRequests()[0].defaultExtension, "yfx");
    EXPECT_EQ(prompts.FileRequests()[0].folder,
              global.GetEditingState()->GetDefaultFolder(QorStructGlobal::kFolderFx).ToStdString());
    // The saved file must hold exactly the encoded effects, with nothing before or after them.
    EXPECT_EQ(vantor_test::ReadBytes(path), saved);
    EXPECT_EQ(Records(), 0);

    // Default fields and no halo key give the load something to bring back. The state is kept in
    // "cleared" to check the undo.
    Effects().SetFields(QorLightFX::Fields{});
    Effects().Find(QorString("Halo Size"))->ClearKeys();
    const std::vector<uint8_t> cleared = Bytes();
    prompts.QueuePath(path);
    Click(T::kLoad);
    EXPECT_EQ(Bytes(), saved);
    // Fields and keys come back together as a single step.
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(NewestRecordText(), "LightFX Change");
    EXPECT_EQ(In<QComboBox>(T::kGlowType)->currentIndex(), QorLightFX::kEffectBall);
    EXPECT_TRUE(In<CQorCheckButton>(1720)->IsChecked());
    EXPECT_TRUE(prompts.MessageTexts().empty());
    Undo();
    EXPECT_EQ(Bytes(), cleared);
    // Cancel in the file dialog does nothing.
    Click(T::kLoad);
    // The undo above took the count from 1 back to 0, and with no path queued the prompt is
    // cancelled, so it must stay there.
    EXPECT_EQ(Records(), 0);
}

TEST_F(LightFXWindowTest, RefusedFilesChangeNothingAndRecordNothing) {
    ASSERT_NE(OpenWindow(), nullptr);
    // Taken before the halo size is changed below, so a damaged file that got loaded all the same
    // would show in the bytes.
    const std::vector<uint8_t> good = Bytes();
    // Writes four bytes, lowest first: 0x5400 becomes 00 54 00 00. The buffer must reach at least
    // to at + 4.
    auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    struct Case {
        const char* name;
        // Spoils a copy of the good file in one place.
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each case breaks one thing. The length is the four bytes at offset 4, so 8 bytes lie before
    // what it measures: writing the full size claims 8 bytes too many, and size - 9 is one too
    // few. The tag changed by the fourth case follows at offset 8.
    const Case cases[] = {
        {"wrong magic", [](auto& b) { b[3] = '2'; }},
        {"length past the end", [&](auto& b) { put(b, 4, static_cast<uint32_t>(b.size())); }},
        {"length shorter than the chunk", [&](auto& b) { put(b, 4, static_cast<uint32_t>(b.size() - 9)); }},
        {"chunk of another tag", [&](auto& b) { put(b, 8, 0x5400u); }},
        {"damaged chunk", [&](auto& b) { put(b, b.size() - 259 + 17, 9); }},
    };
    QorLightFX::Fields f = Effects().GetFields();
    f.haloSize = 0.5;
    Effects().SetFields(f);
    const std::vector<uint8_t> before = Bytes();
    size_t messages = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that damage does not add up.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        const std::string path = Path("damaged.yfx");
        ASSERT_TRUE(vantor_test::WriteBytes(path, bytes));
        prompts.QueuePath(path);
        Click(T::kLoad);
        // Exactly one message per refused file. It is an assertion because back() needs a message
        // to be there.
        ASSERT_EQ(prompts.MessageTexts().size(), ++messages);
        EXPECT_EQ(prompts.MessageTexts().back(), "Incorrect file type.");
        EXPECT_EQ(prompts.Messages().back().icon, QorPromptIcon::kError);
        EXPECT_EQ(Bytes(), before);
        EXPECT_EQ(Records(), 0);
    }
    prompts.QueuePath(Path("missing.yfx"));
    Click(T::kLoad);
    // A file that cannot be opened gets a different message from one with the wrong content.
    EXPECT_EQ(prompts.MessageTexts().back(), "The LightFX file couln't not be open.");
    EXPECT_EQ(Records(), 0);

    // A save that fails says so and keeps the file that was there.
    const std::string kept = Path("kept.yfx");
    ASSERT_TRUE(vantor_test::WriteBytes(kept, good));
    // Makes writing fail on the way, so the save has begun when it breaks off; the old file must
    // survive this.
    QorFileTestHooks::FailWritesAfter(12);
    prompts.QueuePath(kept);
    Click(T::kSave);
    // Cleared before the next save, whose failure has to come from its path alone.
    QorFileTestHooks::ClearWriteFailure();
    EXPECT_EQ(prompts.MessageTexts().back(), "The LightFX file couln't not be open.");
    EXPECT_EQ(vantor_test::ReadBytes(kept), good);
    // A folder cannot be opened as a file to write.
    prompts.QueuePath(folder);
    Click(T::kSave);
    // Three more messages since the loop: the missing file, the failed write and the folder.
    EXPECT_EQ(prompts.MessageTexts().size(), messages + 3);
}

} // namespace
