// The camera dialog on the real engine and history, through a shown test host: its three pages
// and their table, the near and far planes kept in order, the sample counts, Return, and the
// time shown in every page.

#include "dialogs/CameraLightDialogTestSupport.h"
#include "dialogs/camera_light/CQorEditModifierCtrCamera.h"
#include "dialogs/camera_light/QorCameraDialogTemplates.h"
#include "constructors/QorModifierCtrCamera.h"
#include "scene/QorCamera.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using dialogs_test::CameraLightFixture;
using dialogs_test::Control;
using Row = QorParameterDialogRow;

// Opens the camera's parameter pages in a host, types into fields by page number and control id,
// and then compares the camera, the field texts, the number of history records and the senders of
// view updates. The first tests hold the pages against a table of expected tracks; the later ones
// change values and check how the limits, undo, focus and time behave.
class CameraDialogTest : public CameraLightFixture {
protected:
    // The cast is unchecked, so the fixture's object has to be the camera constructor, as it is in
    // the tests that open "Cam".
    QorCamera* Camera() const { return static_cast<QorModifierCtrCamera*>(Object())->GetCamera(); }
};

struct CameraTrack {
    const char* name;
    int32_t edit, glider;
    double minimum, maximum, value;
};
// Expected tracks with their control ids, range and default. The test below also compares the
// number of tracks, so one added to the camera needs a line here. The three Up tracks have 0 for
// both ids.
const CameraTrack kCameraTracks[] = {
    {"FOV Horizontal", 1630, 1628, 0, 180, 60}, {"FOV Vertical", 1631, 1629, 0, 180, 45},
    {"Near Plane", 1632, 1626, 0, 10000, 0.1},  {"Far Plane", 1633, 1627, 0, 10000, 100},
    {"Roll", 1634, 1625, -3600, 3600, 0},       {"Up.X", 0, 0, -10000, 10000, 0},
    {"Up.Y", 0, 0, -10000, 10000, 1},           {"Up.Z", 0, 0, -10000, 10000, 0},
    {"Focus Distance", 2438, 2444, 0, 1000, 1}, {"Lens Distance", 2439, 2445, 0, 1000, 1},
    {"Aperture", 2440, 2437, 0, 10000, 10},     {"Thickness", 2441, 1786, 0, 10000, 10},
    {"Exposition", 1635, 1624, 0, 100, 0.5},
};

TEST_F(CameraDialogTest, PagesBindTheCameraTableWithItsIdsRangesAndDefaults) {
    CQorEditRollupHost* host = OpenHost("Cam");
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host->metaObject()->className(), "CQorEditModifierCtrCamera");
    const QorAnimatable& table = Object()->GetAnimatable();
    ASSERT_EQ(table.GetCount(), static_cast<int>(std::size(kCameraTracks)));
    for (const CameraTrack& track : kCameraTracks) {
        SCOPED_TRACE(track.name);
        const QorController* controller = table.Find(QorString(track.name));
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->GetEditControlId(), track.edit);
        EXPECT_EQ(controller->GetSliderControlId(), track.glider);
        EXPECT_EQ(controller->GetMinimum(), track.minimum);
        EXPECT_EQ(controller->GetMaximum(), track.maximum);
        EXPECT_EQ(controller->GetDefault(), track.value);
    }
    // Every bound row names its controller by its ids, and every glider resets to the default.
    const QorParameterDialogTemplate* pages[] = {&QorCameraDialogTemplates::kGeneral,
                                                 &QorCameraDialogTemplates::kFocusBlur,
                                                 &QorCameraDialogTemplates::kMotionBlur};
    // Now the other way round, from the page templates to the tracks: a row whose ids differ from
    // those of its controller would show or change the wrong value.
    for (int p = 0; p < 3; ++p) {
        EXPECT_STREQ(Page(p)->metaObject()->className(), pages[p]->className);
        for (const Row& row : pages[p]->rows) {
            // Rows of other kinds are passed over, as they need not name a track.
            if (row.kind != Row::kEdit)
                continue;
            const QorController* controller = table.Find(QorString(row.parameter));
            ASSERT_NE(controller, nullptr) << row.parameter;
            EXPECT_EQ(controller->GetEditControlId(), row.id);
            EXPECT_EQ(controller->GetSliderControlId(), row.glider);
            ASSERT_NE(PageGlider(p, row.glider), nullptr) << row.label;
            EXPECT_EQ(PageGlider(p, row.glider)->GetResetValue(), controller->GetDefault()) << row.label;
        }
    }
}

TEST_F(CameraDialogTest, ThreePagesOnlyTheFirstExpandedWithTheirLabels) {
    CQorEditRollupHost* host = OpenHost("Cam");
    ASSERT_EQ(host->GetPageCount(), 3);
    CQorRollupControl* rollup = host->GetRollup();
    ASSERT_EQ(rollup->GetPageCount(), 3);
    const char* titles[] = {"General Properties", "Focus Blur Properties", "Motion Blur Properties"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rollup->GetPage(i)->title.toStdString(), titles[i]);
        EXPECT_EQ(rollup->IsPageExpanded(i), i == 0) << titles[i];
    }
    // Gathers the labels of all three pages. A set holds a text once, so the count below says that
    // a label exists, not how often it appears.
    std::set<std::string> labels;
    for (int p = 0; p < 3; ++p)
        for (QLabel* label : Page(p)->findChildren<QLabel*>())
            labels.insert(label->text().toStdString());
    for (const char* text : {"Horizontal (deg)", "Vertical     (deg)", "Near", "Far", "Aperture (1/1000)",
                             "Thickness (1/1000)", "Lens Rings", "Max Lens Samples", "Exposition Time"})
        EXPECT_EQ(labels.count(text), 1u) << text;
    // The plain settings show no key colours; the tracks do.
    EXPECT_EQ(PageEdit(1, 2443)->GetBackColor(), QColor(Qt::white));
    EXPECT_EQ(PageEdit(1, 2443)->text().toStdString(), "8");
    EXPECT_EQ(PageEdit(1, 2440)->GetBackColor(), QColor(255, 232, 172));
    // Building the host committed nothing.
    EXPECT_EQ(Records(), 0);
}

TEST_F(CameraDialogTest, NearPlaneNeverPassesTheFarPlane) {
    OpenHost("Cam");
    // The far plane is at its default of 100, so 500 is cut to 100 and the far plane does not
    // move. The field must show the corrected value, and the correction is part of the same
    // record.
    TypeInto(0, 1632, "500");
    EXPECT_EQ(Camera()->GetNearPlane(), 100.0);
    EXPECT_EQ(Camera()->GetFarPlane(), 100.0);
    EXPECT_EQ(PageEdit(0, 1632)->text().toStdString(), "100");
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Senders(QOR_MESSAGE_UI_VIEW_UPDATE), std::vector<std::string>{"CQorEditModifierCtrCameraGeneral"});

    TypeInto(0, 1632, "20");
    // The reverse case: with the near plane at 20, a far plane of 5 is raised to 20. Undo then
    // takes back this step alone, giving 100 for the far plane and leaving 20 for the near one.
    TypeInto(0, 1633, "5");
    EXPECT_EQ(Camera()->GetFarPlane(), 20.0);
    EXPECT_EQ(Camera()->GetNearPlane(), 20.0);
    EXPECT_EQ(Records(), 3);
    Undo();
    EXPECT_EQ(Camera()->GetFarPlane(), 100.0);
    EXPECT_EQ(Camera()->GetNearPlane(), 20.0);
}

TEST_F(CameraDialogTest, FarGliderDraggedBelowTheNearPlaneStopsAtIt) {
    OpenHost("Cam");
    // Leaves a gap of only 0.5 between the planes, so a drag of 200 pixels is bound to run into
    // the near plane.
    TypeInto(0, 1632, "99.5");
    TypeInto(0, 1633, "100");
    // The count of records starts again here, so that the 1 expected below is the drag alone and
    // not the two typed values.
    MarkNode();
    GliderDrag(0, 1627, 200); // down: smaller
    EXPECT_EQ(Camera()->GetFarPlane(), 99.5);
    EXPECT_EQ(Camera()->GetNearPlane(), 99.5);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(NewestRecordText(), "Transformation Change - " + Object()->GetName().ToStdString());
}

TEST_F(CameraDialogTest, SampleCountsAreKeptInOrderAndAtTheirMinimum) {
    OpenHost("Cam");
    TypeInto(1, 2446, "10");
    // A maximum below the minimum of 10 is raised to it, and the field shows 10 in place of the
    // typed 5.
    TypeInto(1, 2449, "5");
    EXPECT_EQ(Camera()->GetMinLensSamples(), 10);
    EXPECT_EQ(Camera()->GetMaxLensSamples(), 10);
    EXPECT_EQ(PageEdit(1, 2449)->text().toStdString(), "10");
    // Zero and negative lens samples stay as typed.
    TypeInto(1, 2446, "-3");
    EXPECT_EQ(Camera()->GetMinLensSamples(), -3);

    // Unlike the lens samples, these two have a lower limit: 0 and -4 both become 2.
    TypeInto(2, 2461, "0");
    TypeInto(2, 2460, "-4");
    EXPECT_EQ(Camera()->GetSamples(), 2);
    EXPECT_EQ(Camera()->GetShadowSamples(), 2);
    EXPECT_EQ(PageEdit(2, 2461)->text().toStdString(), "2");
    // Five values were typed and each filed one record, including those that were corrected.
    EXPECT_EQ(Records(), 5);
    EXPECT_EQ(Senders(QOR_MESSAGE_UI_VIEW_UPDATE).back(), "CQorEditModifierCtrCameraMotionBlur");

    // A plain check box commits on its click.
    const bool precompute = Camera()->GetPrecomputeSamples();
    // Clicks near the left edge, where a check box has its box, instead of the widget's centre
    // that QTest would choose.
    QTest::mouseClick(PageCheck(1, 2442), Qt::LeftButton, {}, QPoint(6, PageCheck(1, 2442)->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(Camera()->GetPrecomputeSamples(), !precompute);
    EXPECT_EQ(Records(), 6);
    Undo();
    EXPECT_EQ(Camera()->GetPrecomputeSamples(), precompute);
}

TEST_F(CameraDialogTest, ReturnCommitsAndGivesTheFocusToTheActiveView) {
    OpenHost("Cam");
    CQorParameterEdit* edit = PageEdit(0, 1630);
    edit->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    // Taken after the field has the focus, so that only what Return causes can raise the count.
    const int before = focus_.count;
    edit->selectAll();
    QTest::keyClicks(edit, "75");
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Track("FOV Horizontal"), 75.0);
    EXPECT_GT(focus_.count, before);
    EXPECT_TRUE(host_.View()->hasFocus());
    // Return commits and the field then loses the focus to the view; that loss must not file the
    // same value a second time.
    EXPECT_EQ(Records(), 1);
}

TEST_F(CameraDialogTest, TimeChangeShowsTheAnimatedValuesInEveryPage) {
    OpenHost("Cam");
    QorAnimatable& table = Object()->GetAnimatable();
    QorAnimationTime::Get().SetCurrentTime(10.0);
    // One track from each page. With keys of 1 at time 0 and 3 at time 10, time 5 lies halfway and
    // gives 2.
    for (const char* name : {"FOV Horizontal", "Aperture", "Exposition"}) {
        table.Find(QorString(name))->InsertKey(QorControllerKey(0.0f, 1.0));
        table.Find(QorString(name))->InsertKey(QorControllerKey(10.0f, 3.0));
    }
    QorAnimationTime::Get().SetCurrentTime(5.0);
    global.GetBus().Send("CMainFrame", QOR_MESSAGE_ANIMATION_SETTIME, 0, 0);
    global.GetBus().Send("CMainFrame", QOR_MESSAGE_UI_MODIFIER_UPDATE, 0, 0);
    QApplication::processEvents();
    // The second page is collapsed, and its field must follow the time all the same.
    EXPECT_FALSE(Host()->GetRollup()->IsPageExpanded(1));
    EXPECT_EQ(PageEdit(0, 1630)->text().toStdString(), "2");
    EXPECT_EQ(PageEdit(1, 2440)->text().toStdString(), "2");
    EXPECT_EQ(PageEdit(2, 1635)->text().toStdString(), "2");
    EXPECT_EQ(Records(), 0);
}

TEST_F(CameraDialogTest, ClosingTheHostCommitsNothingAndFreesItsPages) {
    OpenHost("Cam");
    QPointer<CQorEditParameterDialog> page = Page(1);
    // The field has the focus when the host goes, so closing takes it away; that must not count as
    // a commit.
    PageEdit(0, 1630)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    host_.Drop();
    QApplication::processEvents();
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(Records(), 0);
}

} // namespace
