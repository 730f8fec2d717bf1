// The node properties windows opened by "parameters": one window per record, the kinds' titles and
// counts, display switches that redraw or rebuild, the colour as one undo step, and windows that go
// with their records.

#include "support/TestDisplay.h"
#include "support/UserInput.h"
#include "ui/SideBarTestSupport.h"

#include "dialogs/scene/CQorEditProperties.h"
#include "dialogs/scene/CQorEditPropertiesCurves.h"
#include "scene/QorNodePropertiesCurves.h"
#include "dialogs/scene/CQorEditPropertiesObject.h"
#include "dialogs/scene/QorPropertiesWindowHandle.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorImagePreview.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <string>

namespace {

// Compares the four channels, alpha included, without a tolerance. That suits colours which are
// stored and put back unchanged, not ones that were computed or rounded on the way.
bool SameNodeColor(const QorColor& a, const QorColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

using sidebar_test::Sent;
using sidebar_test::SideBarFixture;

// Adds a NURBS cube, a curves node and a camera to the side bar scene, so that the different kinds
// of properties window can be opened, and offers helpers to open, find and count those windows.
class CQorEditPropertiesTest : public SideBarFixture {
protected:
    CQorEditPropertiesTest() {
        // The factory is a static setting and must be in place before a test runs "parameters".
        // The destructor takes it out again so that it does not reach tests of other suites.
        QorNodeProperties::SetWindowFactory(&QorPropertiesWindowHandle::Create);
        // These checks are non-fatal because the fatal ones return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(Run("create nurbsCube Nurbs").done);
        EXPECT_TRUE(Run("create curves Path").done);
        EXPECT_TRUE(Run("create camera Cam").done);
        global.GetSelection().Clear();
        // Selection and history start empty, so a test can compare undo counts with plain numbers.
        global.GetHistory().Clear();
    }
    ~CQorEditPropertiesTest() override {
        QorNodeProperties::SetWindowFactory(nullptr);
        // Objects given to deleteLater wait for an event loop, which these tests do not run.
        // Delivering the deletions here keeps closed windows out of the next test's list of
        // top-level widgets.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // "parameters" on the node; its window.
    CQorEditProperties* Open(const char* name) {
        // The word works on the selection, so the node has to be the only one selected.
        SelectOnly({Id(name)});
        EXPECT_TRUE(Run("parameters").done) << name;
        return WindowOf(name);
    }
    // Goes from the node to its properties record, from there to the dialog handle and on to the
    // window. A missing node, a record without a dialog or a dialog of another type gives null, so
    // callers can test for a closed window.
    CQorEditProperties* WindowOf(const char* name) {
        QorWorldNode* node = Node(name);
        auto* handle =
            node != nullptr ? dynamic_cast<QorPropertiesWindowHandle*>(node->GetProperties()->GetDialog()) : nullptr;
        return handle != nullptr ? handle->GetWindow() : nullptr;
    }
    static int OpenWindows() {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = dynamic_cast<CQorEditProperties*>(widget);
            // A closed window may still be among the top-level widgets until its deletion is
            // delivered, so it must also be visible and not detached to count.
            count += window != nullptr && window->isVisible() && !window->IsDetached() ? 1 : 0;
        }
        return count;
    }
    // Counts the view updates sent since the mark under exactly this sender's name. Other messages
    // are passed over, so a test can ask for one redraw without listing the rest of the traffic.
    int ViewUpdatesSince(int32_t mark, const char* sender) {
        int count = 0;
        for (const Sent& sent : MessagesSince(mark))
            count += sent == Sent{QOR_MESSAGE_UI_VIEW_UPDATE, sender} ? 1 : 0;
        return count;
    }
};

TEST_F(CQorEditPropertiesTest, EachKindHasItsTitle) {
    struct Case {
        const char* node;
        const char* title;
    };
    // The first part of the title follows the node's kind, the second is its name. Grp, Spot and
    // the other nodes not created above come from the base fixture.
    const Case cases[] = {
        {"Grp", "Node Properties - Grp"},       {"Cam", "Camera Properties - Cam"},
        {"Spot", "Light Properties - Spot"},    {"Path", "Curves Properties - Path"},
        {"Nurbs", "Object Properties - Nurbs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        CQorEditProperties* window = Open(c.node);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle().toStdString(), c.title);
        EXPECT_EQ(window->GetNameEdit()->text().toStdString(), c.node);
        EXPECT_TRUE(window->GetNameEdit()->isReadOnly());
    }
    // The windows opened in the loop are still there. Objects and curves must have received their
    // own window classes, not just a fitting title.
    EXPECT_NE(dynamic_cast<CQorEditPropertiesObject*>(WindowOf("Nurbs")), nullptr);
    EXPECT_NE(dynamic_cast<CQorEditPropertiesCurves*>(WindowOf("Path")), nullptr);
}

// The window takes its step at its first change: opening it, twice, records nothing.
TEST_F(CQorEditPropertiesTest, ParametersTwiceLeavesOneWindowAndNoStep) {
    CQorEditProperties* first = Open("Child1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(OpenWindows(), 1);
    EXPECT_EQ(UndoCount(), 0);
    CQorEditProperties* second = Open("Child1");
    // The same pointer, not merely an equal window: the second "parameters" finds the one its
    // record already holds.
    EXPECT_EQ(second, first);
    EXPECT_EQ(OpenWindows(), 1);
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(CQorEditPropertiesTest, TheParentFieldIsEmptyForATopNode) {
    // Box hangs directly in the scene and so shows no parent name, while Child2 names its group.
    EXPECT_EQ(Open("Box")->GetParentEdit()->text().toStdString(), "");
    EXPECT_EQ(Open("Child2")->GetParentEdit()->text().toStdString(), "Grp");
}

TEST_F(CQorEditPropertiesTest, TheObjectCountsAreThoseOfTheOpening) {
    auto* window = dynamic_cast<CQorEditPropertiesObject*>(Open("Nurbs"));
    ASSERT_NE(window, nullptr);
    // The NURBS cube has one surface for each of its six sides.
    EXPECT_EQ(window->GetSurfaceCountEdit()->text().toInt(), 6);
    EXPECT_GT(window->GetVertexCountEdit()->text().toInt(), 0);
    const QString surfaces = window->GetSurfaceCountEdit()->text();
    ASSERT_TRUE(Run("create polyCube Later").done);
    // The scene has grown by an object, but the open window goes on showing the number it was
    // filled with.
    EXPECT_EQ(window->GetSurfaceCountEdit()->text(), surfaces);
}

TEST_F(CQorEditPropertiesTest, HighQualityEvaluatesOnceAndWireframeOnlyRedraws) {
    auto* window = dynamic_cast<CQorEditPropertiesObject*>(Open("Nurbs"));
    ASSERT_NE(window, nullptr);
    auto* record = static_cast<QorNodePropertiesObject*>(Node("Nurbs")->GetProperties());
    // A baseline instead of a fixed number, since creating the node may already have evaluated its
    // stack.
    const int64_t evaluations = Node("Nurbs")->GetStack().GetEvaluationCount();

    int32_t mark = Mark();
    window->GetQualityGroup()->button(QorNodePropertiesObject::kQualityHigh)->click();
    EXPECT_EQ(record->nurbsQuality, QorNodePropertiesObject::kQualityHigh);
    // Quality changes the geometry, so the stack must run again, but just once for one click.
    EXPECT_EQ(Node("Nurbs")->GetStack().GetEvaluationCount(), evaluations + 1);
    EXPECT_EQ(ViewUpdatesSince(mark, "CQorEditPropertiesObject"), 1);

    // A new mark, so that the redraw sent for the quality click is not counted for the wireframe
    // click too.
    mark = Mark();
    const int64_t after = Node("Nurbs")->GetStack().GetEvaluationCount();
    CQorCheckButton* wireframe = window->GetCheck(CQorEditPropertiesObject::kWireframe);
    EXPECT_EQ(wireframe->GetCaption().toStdString(), "Display Wireframe");
    QTest::mouseClick(wireframe, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(record->displayWireframe, 1);
    // Wireframe only changes how the existing result is drawn: one view update, no evaluation.
    EXPECT_EQ(Node("Nurbs")->GetStack().GetEvaluationCount(), after);
    EXPECT_EQ(ViewUpdatesSince(mark, "CQorEditPropertiesObject"), 1);
}

// The flags of the record are no animatable parameters: they are drawn as the style's check boxes,
// without the parameter controls' key colours (yellow ground, blue text).
TEST_F(CQorEditPropertiesTest, PlainFlagsShowNoKeyColours) {
    auto* window = dynamic_cast<CQorEditPropertiesObject*>(Open("Nurbs"));
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, vantor_test::kWindowWaitMs));
    // Counts pixels close to pure yellow or pure blue. The margins let slightly blended shades
    // count as well: (255, 255, 0) and (0, 0, 255) match, while white fails the yellow test on its
    // blue channel and greys fail both.
    const auto keyColoured = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                count += (qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) < 20) ||
                                 (qRed(pixel) < 20 && qGreen(pixel) < 20 && qBlue(pixel) > 200)
                             ? 1
                             : 0;
            }
        return count;
    };
    for (int i = 0; i < CQorEditPropertiesObject::kCheckCount; ++i) {
        CQorCheckButton* check = window->GetCheck(i);
        SCOPED_TRACE(check->GetCaption().toStdString());
        // A single matching pixel fails the check, and the trace names the box it was found in.
        EXPECT_EQ(keyColoured(check->grab().toImage()), 0);
    }
    EXPECT_EQ(window->GetCheck(CQorEditPropertiesObject::kRenderable)->GetCaption().toStdString(), "Renderable");
    EXPECT_EQ(window->GetCheck(CQorEditPropertiesObject::kGlobalMapTarget)->GetCaption().toStdString(),
              "Global Map Target");
}

TEST_F(CQorEditPropertiesTest, CurvesQualityRebuildsAndHideOnlyRedraws) {
    auto* window = dynamic_cast<CQorEditPropertiesCurves*>(Open("Path"));
    ASSERT_NE(window, nullptr);
    // The curves node was created without any curves, so the rebuild below is about the evaluation
    // count and not about new geometry.
    EXPECT_EQ(window->GetCurveCountEdit()->text().toStdString(), "0");
    const int64_t evaluations = Node("Path")->GetStack().GetEvaluationCount();
    window->GetQualityGroup()->button(2)->click();
    EXPECT_EQ(Node("Path")->GetStack().GetEvaluationCount(), evaluations + 1);
    // Taken after the quality click, so only the message of the hide switch falls into the count.
    const int32_t mark = Mark();
    QTest::mouseClick(window->GetHideCheck(), Qt::LeftButton, {}, QPoint(5, 5));
    // Still one above the baseline: hiding redraws the views without rebuilding the node.
    EXPECT_EQ(Node("Path")->GetStack().GetEvaluationCount(), evaluations + 1);
    EXPECT_EQ(ViewUpdatesSince(mark, "CQorEditPropertiesCurves"), 1);
}

TEST_F(CQorEditPropertiesTest, ACancelledColourStillRefreshesAndSendsButRecordsNothing) {
    CQorEditProperties* window = Open("Box");
    ASSERT_NE(window, nullptr);
    const QorColor before = Node("Box")->GetColor();
    const int32_t undo = UndoCount();
    // Paints the swatch white first. If cancelling did not refresh it, the white would remain and
    // the comparison at the end would fail.
    window->GetSwatch()->Fill(QorColor(1, 1, 1, 1));
    // Answers the modal colour dialog in place of a user, so the click below does not wait for
    // input. The handler holds until the end of the test.
    QorModalRunner::ScopedHandler cancel([](QDialog&) { return int(QDialog::Rejected); });
    const int32_t mark = Mark();
    window->GetColorButton()->click();
    EXPECT_TRUE(SameNodeColor(Node("Box")->GetColor(), before));
    EXPECT_EQ(UndoCount(), undo);
    EXPECT_EQ(ViewUpdatesSince(mark, "CQorEditPropertiesObject"), 1);
    // Draws the old colour in a second preview of the same size. The buffers are compared whole,
    // so a different size would fail even with the right colour.
    CQorImagePreview reference;
    reference.resize(window->GetSwatch()->size());
    reference.ShowColor(before);
    EXPECT_EQ(window->GetSwatch()->GetBuffer(), reference.GetBuffer());
}

TEST_F(CQorEditPropertiesTest, AChosenColourIsOneStepThatUndoPutsBack) {
    CQorEditProperties* window = Open("Grp");
    ASSERT_NE(window, nullptr);
    const QorColor before = Node("Grp")->GetColor();
    QorColor chosen(0.25f, 0.5f, 0.75f, 1.0f);
    QorModalRunner::ScopedHandler choose([&](QDialog& dialog) {
        auto& picker = static_cast<CQorEditColorPicker&>(dialog);
        picker.SetColor(chosen);
        // Takes back what the picker made of the colour. The comparison below is exact, so any
        // rounding inside the picker has to be part of the expected value.
        chosen = picker.GetColor();
        return int(QDialog::Accepted);
    });
    const int32_t undo = UndoCount();
    const int32_t mark = Mark();
    window->GetColorButton()->click();
    EXPECT_TRUE(SameNodeColor(Node("Grp")->GetColor(), chosen));
    // Fatal, because the newest step is looked at next and has to exist.
    ASSERT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetKind(), 9);
    EXPECT_EQ(NewestUndo(), "Change Color of Grp");
    // The group's window sends under the base class's name, where an object's window uses that of
    // its own class.
    EXPECT_EQ(ViewUpdatesSince(mark, "CQorEditProperties"), 1);
    global.GetHistory().Undo();
    EXPECT_TRUE(SameNodeColor(Node("Grp")->GetColor(), before));
}

// The box ticked by a click, then Edit > Undo: the undo takes the normals out of the views' caches as
// the tick put them in, and the window stays on the node's record and shows the box as the record has it.
TEST_F(CQorEditPropertiesTest, UndoOfATickedDisplaySwitchMarksTheShownSurfacesAgain) {
    // The guarded pointer turns null when the window is destroyed, which lets the test show
    // further down that undo left the same window alive.
    QPointer<CQorEditProperties> opened = Open("Box");
    auto* window = dynamic_cast<CQorEditPropertiesObject*>(opened.data());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(vantor_test::user::Activate(window));
    // Finds the displayed result again by its id at each call. A pointer kept across undo or redo
    // could refer to an object that is no longer the one shown.
    const auto shown = [this]() -> QorObject* {
        const int32_t id = Node("Box")->GetStack().GetDisplayedResultId();
        return dynamic_cast<QorObject*>(global.GetResourceManager().Find(id, false));
    };
    // How many displayed surfaces are marked; the marks cleared as the views' caches clear them.
    const auto takeMarks = [&shown] {
        int marked = 0;
        QorObject* object = shown();
        for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i) {
            QorSurface* surface = object->GetSurface(i);
            // A surface counts only when both marks are set. They are cleared either way, so the
            // next call sees only marks made after this one.
            marked += surface->IsGeometryChanged() && surface->IsSecondChanged() ? 1 : 0;
            surface->SetGeometryChanged(false);
            surface->SetSecondChanged(false);
        }
        return marked;
    };
    ASSERT_NE(shown(), nullptr);
    const int surfaces = shown()->GetSurfaceCount();
    // Throws away the marks left from creating and opening, so the count after the click belongs
    // to the click alone.
    takeMarks();

    CQorCheckButton* normals = window->GetCheck(CQorEditPropertiesObject::kNormals);
    // The settings scroll: the box is scrolled into sight first, as a user would.
    window->resize(window->sizeHint());
    // Walks up through all the parents, because the box may lie several widgets below the scroll
    // area.
    for (QWidget* up = normals->parentWidget(); up != nullptr; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up))
            scroll->ensureWidgetVisible(normals);
    // Lets the resize and the scrolling take effect before the box's position is used for the
    // click.
    QApplication::processEvents();
    ASSERT_TRUE(vantor_test::user::Reachable(normals));
    vantor_test::user::Click(normals, Qt::LeftButton, {}, QPoint(6, normals->height() / 2));
    auto* record = static_cast<QorNodePropertiesObject*>(Node("Box")->GetProperties());
    ASSERT_EQ(record->displayNormals, 1);
    // Each displayed surface must be marked, otherwise the views would go on drawing part of the
    // object without its normals.
    EXPECT_EQ(takeMarks(), surfaces) << "tick";

    int32_t mark = Mark();
    global.GetHistory().Undo();
    // Fetched again, since undo may have put another record in the old one's place.
    record = static_cast<QorNodePropertiesObject*>(Node("Box")->GetProperties());
    EXPECT_EQ(record->displayNormals, 0);
    EXPECT_EQ(takeMarks(), surfaces) << "undo";
    // The redraw after an undo comes from the history, not from the window, and only once.
    EXPECT_EQ(ViewUpdatesSince(mark, "QorHistoryAgent"), 1);
    // Carries out any pending deletion first. If undo had closed the window, the guarded pointer
    // would be null from here on.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(opened.isNull());
    EXPECT_FALSE(opened->IsDetached());
    EXPECT_NE(Node("Box")->GetProperties()->GetDialog(), nullptr);
    // The box must follow the record back without a click of its own.
    EXPECT_FALSE(normals->IsChecked());

    // Redo has to do the same work in the other direction: set the flag, mark the surfaces, redraw
    // once and tick the box.
    mark = Mark();
    global.GetHistory().Redo();
    EXPECT_EQ(static_cast<QorNodePropertiesObject*>(Node("Box")->GetProperties())->displayNormals, 1);
    EXPECT_EQ(takeMarks(), surfaces) << "redo";
    EXPECT_EQ(ViewUpdatesSince(mark, "QorHistoryAgent"), 1);
    EXPECT_TRUE(normals->IsChecked());
}

TEST_F(CQorEditPropertiesTest, EscapeClosesTheWindowAndTheRecordForgetsIt) {
    QPointer<CQorEditProperties> window = Open("Box");
    ASSERT_FALSE(window.isNull());
    // Return is pressed first to show that it does not close the window; only Escape does.
    QTest::keyClick(window.data(), Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window.data(), Qt::Key_Escape);
    // The record lets go of the window at once, before the widget itself is deleted. A
    // "parameters" in between would therefore not find a closing window.
    EXPECT_EQ(Node("Box")->GetProperties()->GetDialog(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // Opened again: a new window.
    EXPECT_NE(Open("Box"), nullptr);
}

TEST_F(CQorEditPropertiesTest, ANewSceneTakesTheWindowWithItsRecord) {
    QPointer<CQorEditProperties> window = Open("Box");
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(Run("new").done);
    // The window is removed by deferred deletion, so it is gone only after this call.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(OpenWindows(), 0);
}

// A flag set by its word while the node's window is open: the window's next switch wrote every
// control back into the record, and the word's value was lost.
class PropertiesWordUnderTheOpenWindow : public CQorEditPropertiesTest {};

TEST_F(PropertiesWordUnderTheOpenWindow, TheWordsValueSurvivesAClickOnAnotherControl) {
    using Field = int (*)(const QorNodePropertiesObject&);
    using Target = QWidget* (*)(CQorEditPropertiesObject&);
    // One round: a word and the field it sets, then a control to click, the field that click
    // changes and the value expected there.
    struct Case {
        const char* word;
        Field set;
        int value;
        Target other;
        Field changed;
        int expected;
    };
    // In the first round the word sets displayNormals to 1, the click on the wireframe box sets
    // displayWireframe to 1, and displayNormals must still be 1 afterwards. The rounds share one
    // window and one record, so later ones start from what earlier ones left.
    const Case cases[] = {
        {"properties.displaynormals true", [](const QorNodePropertiesObject& r) { return int(r.displayNormals); }, 1,
         [](CQorEditPropertiesObject& w) -> QWidget* { return w.GetCheck(CQorEditPropertiesObject::kWireframe); },
         [](const QorNodePropertiesObject& r) { return int(r.displayWireframe); }, 1},
        {"properties.displaytype surface", [](const QorNodePropertiesObject& r) { return int(r.displayType); }, 1,
         [](CQorEditPropertiesObject& w) -> QWidget* { return w.GetCheck(CQorEditPropertiesObject::kTriangles); },
         [](const QorNodePropertiesObject& r) { return int(r.displayTriangles); }, 1},
        {"properties.displaynurbs high", [](const QorNodePropertiesObject& r) { return int(r.nurbsQuality); }, 2,
         [](CQorEditPropertiesObject& w) -> QWidget* { return w.GetDisplayTypeGroup()->button(2); },
         [](const QorNodePropertiesObject& r) { return int(r.displayType); }, 2},
        {"properties.castshadows false", [](const QorNodePropertiesObject& r) { return int(r.castsShadows); }, 0,
         [](CQorEditPropertiesObject& w) -> QWidget* { return w.GetQualityGroup()->button(0); },
         [](const QorNodePropertiesObject& r) { return int(r.nurbsQuality); }, 0},
    };
    auto* window = dynamic_cast<CQorEditPropertiesObject*>(Open("Nurbs"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(vantor_test::user::Activate(window));
    const auto* record = static_cast<QorNodePropertiesObject*>(Node("Nurbs")->GetProperties());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        ASSERT_TRUE(Run(c.word).done);
        // Fatal, because a word without effect would make the check after the click meaningless.
        ASSERT_EQ(c.set(*record), c.value);
        // Looked up only now, from the window that stayed open while the word ran.
        QWidget* other = c.other(*window);
        // The body scrolls: the control is brought into view first, as a user scrolls to it.
        for (QWidget* up = other->parentWidget(); up != nullptr; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                scroll->ensureWidgetVisible(other);
        QApplication::processEvents();
        ASSERT_TRUE(vantor_test::user::Reachable(other));
        vantor_test::user::Click(other, Qt::LeftButton, {}, QPoint(6, other->height() / 2));
        EXPECT_EQ(c.changed(*record), c.expected);
        // The heart of the test: the click may write its own field but must not put an outdated
        // control value over the word's.
        EXPECT_EQ(c.set(*record), c.value);
    }
    // Each word ended the step of the click before it: Undo takes back the last click alone, and the
    // word's value before it stays.
    ASSERT_EQ(UndoCount(), 4);
    global.GetHistory().Undo();
    // The record must still be the same object, since the checks below read through the pointer
    // taken before the undo.
    ASSERT_EQ(Node("Nurbs")->GetProperties(), record);
    // The last click had set the quality to 0; undo brings back the 2 given by the third word. The
    // shadows stay at 0 from the fourth word, and the display type keeps the 2 of the third click,
    // which is an older step.
    EXPECT_EQ(record->nurbsQuality, 2);
    EXPECT_EQ(record->castsShadows, 0);
    EXPECT_EQ(record->displayType, 2);
}

// The same for a curves node's window: a click on one control writes that control's value only.
TEST_F(PropertiesWordUnderTheOpenWindow, ACurvesWindowsClickWritesItsOwnValueOnly) {
    auto* window = dynamic_cast<CQorEditPropertiesCurves*>(Open("Path"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(vantor_test::user::Activate(window));
    auto* record = static_cast<QorNodePropertiesCurves*>(Node("Path")->GetProperties());
    // The body scrolls: each control is brought into view first, as a user scrolls to it.
    const auto show = [](QWidget* control) {
        for (QWidget* up = control->parentWidget(); up != nullptr; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                scroll->ensureWidgetVisible(control);
        QApplication::processEvents();
        return vantor_test::user::Reachable(control);
    };
    // Set elsewhere while the window shows the values it was filled with.
    record->hidden = record->hidden != 0 ? 0 : 1;
    // Quality and the hidden flag are changed in the record without telling the window, so its
    // controls now show outdated values. A click that wrote them back would undo both changes.
    record->quality = 2;
    const uint8_t hidden = record->hidden;
    const uint8_t start = record->showStartingPoint;
    QWidget* check = window->GetStartCheck();
    ASSERT_TRUE(show(check));
    vantor_test::user::Click(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    // Compared with the value read before, because the click toggles the flag whatever its default
    // was.
    EXPECT_NE(record->showStartingPoint, start);
    EXPECT_EQ(record->hidden, hidden);
    EXPECT_EQ(record->quality, 2);
    // Put back behind the window's back, so the box now disagrees with the record. The next click
    // must not carry the box's state along.
    record->showStartingPoint = start;
    QWidget* low = window->GetQualityGroup()->button(0);
    ASSERT_TRUE(show(low));
    vantor_test::user::Click(low, Qt::LeftButton, {}, QPoint(6, low->height() / 2));
    // Only the quality follows this click, from 2 to 0; the hidden flag and the starting point
    // keep what was written into the record directly.
    EXPECT_EQ(record->quality, 0);
    EXPECT_EQ(record->hidden, hidden);
    EXPECT_EQ(record->showStartingPoint, start);
}

} // namespace
