// The render-quality pages: typed values kept in their ranges, steps that only go while their
// condition holds, the controls of the chosen tessellation method, one undo step per change.

#include "SurfaceToolsPanelFixture.h"

#include "dialogs/framework/QorDialogControls.h"
#include "modelling/surfacetools/CQorEditSurfaceToolRenderQuality.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorPushButton.h"

#include <QRadioButton>

#include <functional>

namespace modelling_test {
namespace {

using Texts = std::vector<std::string>;
using QualityPage = CQorEditSurfaceToolRenderQuality;

// The tests reach a page through one selected record, find its fields by control id and judge a
// change by two things: the value now stored in the record and the undo steps it left behind.
class RenderQualityPage : public SurfaceToolsPanelFixture {
protected:
    // The page of the one selected record: NURBS N or polygonal A of the editable node.
    QualityPage* OpenFor(bool nurbs) {
        Open(*editable, {nurbs ? "N" : "A"});
        // The two page classes are siblings, so both arms are cast to the shared base to give the
        // conditional one type. A null from PageOf stays null through the cast.
        QualityPage* page = nurbs ? static_cast<QualityPage*>(PageOf<CQorEditSurfaceToolRenderQualityNURBS>())
                                  : static_cast<QualityPage*>(PageOf<CQorEditSurfaceToolRenderQualityPoly>());
        // EXPECT is used because ASSERT macros cannot return from a function with a result. The
        // callers therefore check the pointer again before using it.
        EXPECT_NE(page, nullptr);
        return page;
    }
    // Fields and their up and down buttons are reached by position, while the tests name them by
    // control id. The same id, such as 2271, occurs on both pages, so the lookup has to run on the
    // page at hand.
    static int IndexOf(const QualityPage& page, int32_t id) {
        for (int i = 0; i < page.GetSettingCount(); ++i)
            if (page.GetSetting(i).id == id)
                return i;
        // The failure is recorded and the test runs on with position 0, so later messages of the
        // same test may concern the wrong field.
        ADD_FAILURE() << "no field " << id;
        return 0;
    }
    QorSurfaceInfo& RecordOf(bool nurbs) { return *Record(*editable, nurbs ? "N" : "A"); }
    // Counts the undo steps with the render-quality text and also expects that there are no
    // others. A result of 1 thus means one step in total, not one among several.
    int QualityRecords() {
        int count = 0;
        for (const std::string& text : UndoDescriptions())
            count += text == "Surface Render Quality Change" ? 1 : 0;
        EXPECT_EQ(count, History().GetUndoCount());
        return count;
    }
};

TEST_F(RenderQualityPage, TypedValuesAreBroughtIntoTheirRangesOneStepEach) {
    // The getters differ in name and may differ in number type. Reading them through a function
    // that returns double lets one comparison serve the whole table.
    struct Case {
        bool nurbs;
        int32_t field;
        const char* typed;
        double stored;
        std::function<double(const QorSurfaceInfo&)> read;
    };
    // Most rows type a number outside the range and expect the nearest limit: for 2370, "0"
    // becomes 1 and "20" becomes 16. The "7" for 1199 lies inside and must come through unchanged.
    const Case cases[] = {
        {true, 2370, "0", 1.0, [](const QorSurfaceInfo& r) { return r.GetNURBSLevelU(); }},
        {true, 2370, "20", 16.0, [](const QorSurfaceInfo& r) { return r.GetNURBSLevelU(); }},
        {true, 1199, "7", 7.0, [](const QorSurfaceInfo& r) { return r.GetNURBSLevelV(); }},
        {true, 2271, "500000", 100000.0, [](const QorSurfaceInfo& r) { return r.GetNURBSBudget(); }},
        {true, 2414, "0.00001", 0.0001, [](const QorSurfaceInfo& r) { return r.GetNURBSEdgeLength(); }},
        {true, 2434, "-3", 0.0, [](const QorSurfaceInfo& r) { return r.GetDisplacementAmount(); }},
        {true, 2630, "2000000", 1000000.0, [](const QorSurfaceInfo& r) { return r.GetSubsurfaceSamples(); }},
        {false, 1530, "9", 4.0, [](const QorSurfaceInfo& r) { return r.GetPolySubdivisions(); }},
        {false, 2271, "0", 1.0, [](const QorSurfaceInfo& r) { return r.GetPolyTriangleBudget(); }},
        {false, 2414, "0.00001", 0.0001, [](const QorSurfaceInfo& r) { return r.GetPolyEdgeLength(); }},
        {false, 1487, "2", 1.0, [](const QorSurfaceInfo& r) { return r.GetSubdivisionWeight(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nurbs ? "NURBS " : "polygonal ") + std::to_string(c.field) + " " + c.typed);
        // Cleared for each row, so the count of 1 below belongs to this row alone.
        History().Clear();
        QualityPage* page = OpenFor(c.nurbs);
        ASSERT_NE(page, nullptr);
        QorSurfaceInfo& record = RecordOf(c.nurbs);
        // Every field enabled, so that each can be typed into.
        for (int i = 0; i < page->GetSettingCount(); ++i)
            page->GetField(i)->setEnabled(true);
        Activate();
        Type(*page->GetField(IndexOf(*page, c.field)), QString::fromLatin1(c.typed));
        // This comparison tolerates only a few units in the last place, so an edge length of
        // 0.0001 that had passed through a float would fail.
        EXPECT_DOUBLE_EQ(c.read(record), c.stored);
        EXPECT_EQ(QualityRecords(), 1);
        // Puts the old value back while the step still exists; after the next row's Clear() it
        // could no longer be undone, and the rows would build on one another.
        History().Undo();
    }
}

TEST_F(RenderQualityPage, TheSameValueTypedAgainRecordsNothing) {
    QualityPage* page = OpenFor(true);
    ASSERT_NE(page, nullptr);
    // Writing to the record directly leaves no undo step. The refresh then brings 5000 into the
    // field, so the text typed below equals what is already stored.
    RecordOf(true).SetSubsurfaceSamples(5000);
    page->Refresh(true);
    Activate();
    Type(*page->GetField(IndexOf(*page, 2630)), QStringLiteral("5000"));
    EXPECT_EQ(History().GetUndoCount(), 0);
}

TEST_F(RenderQualityPage, StepsGoOnlyWhileTheirConditionHolds) {
    QualityPage* page = OpenFor(true);
    ASSERT_NE(page, nullptr);
    QorSurfaceInfo& record = RecordOf(true);
    const int irradiance = IndexOf(*page, 2630);
    record.SetSubsurfaceSamples(1000);
    page->Refresh(true);
    // The focus counter is compared with its value here, since opening the page may already have
    // moved it.
    const int before = viewFocus.focused;
    // At 1000 the step down is refused: value and history stay as they are, yet the focus still
    // goes back to the view.
    Click(*page->GetDownButton(irradiance));
    EXPECT_EQ(record.GetSubsurfaceSamples(), 1000);
    EXPECT_EQ(History().GetUndoCount(), 0);
    EXPECT_EQ(viewFocus.focused, before + 1);
    Click(*page->GetUpButton(irradiance));
    EXPECT_EQ(record.GetSubsurfaceSamples(), 2000);
    EXPECT_EQ(page->GetField(irradiance)->text().toStdString(), "2000");
    EXPECT_EQ(QualityRecords(), 1);

    const int displacement = IndexOf(*page, 2434);
    // One step down takes 0.1 to 0, and the second click finds nothing left to take. The
    // comparison is approximate because subtracting decimal fractions can leave a tiny remainder.
    record.SetDisplacementAmount(0.1);
    page->Refresh(true);
    Click(*page->GetDownButton(displacement));
    EXPECT_NEAR(record.GetDisplacementAmount(), 0.0, 1e-12);
    Click(*page->GetDownButton(displacement));
    EXPECT_NEAR(record.GetDisplacementAmount(), 0.0, 1e-12);
    // One step from the click up to 2000 and one from the first click down; the refused clicks add
    // none.
    EXPECT_EQ(QualityRecords(), 2);
}

TEST_F(RenderQualityPage, DoublingKeepsTheValueOutOfRangeUntilTheNextCommit) {
    QualityPage* page = OpenFor(false);
    ASSERT_NE(page, nullptr);
    QorSurfaceInfo& record = RecordOf(false);
    // The triangle buttons depend on the chosen method, so it is set before the refresh. The
    // assertion on the button below makes sure the clicks can have an effect.
    record.SetPolyQualityMode(1);
    record.SetPolyTriangleBudget(60000);
    page->Refresh(true);
    const int triangles = IndexOf(*page, 2271);
    ASSERT_TRUE(page->GetUpButton(triangles)->isEnabled());
    // The buttons double and halve without applying the upper limit of 100000: 60000 goes to
    // 120000, back to 60000, and up to 120000 again.
    Click(*page->GetUpButton(triangles));
    EXPECT_EQ(record.GetPolyTriangleBudget(), 120000);
    Click(*page->GetDownButton(triangles));
    EXPECT_EQ(record.GetPolyTriangleBudget(), 60000);
    Click(*page->GetUpButton(triangles));
    // Any commit brings every value back into its range.
    Activate();
    Type(*page->GetField(IndexOf(*page, 2434)), QStringLiteral("2"));
    EXPECT_EQ(record.GetPolyTriangleBudget(), 100000);
    EXPECT_DOUBLE_EQ(record.GetDisplacementAmount(), 2.0);
    // Three clicks and one typed value. Pulling the budget back to 100000 belongs to the typed
    // value's step, so a single undo brings back even the 120000.
    EXPECT_EQ(QualityRecords(), 4);
    History().Undo();
    EXPECT_EQ(record.GetPolyTriangleBudget(), 120000);
}

// A value set on the record while the page shows the older one (as a word sets it) survives the
// edit of another field: the commit takes only the field typed into.
TEST_F(RenderQualityPage, AValueSetMeanwhileSurvivesTheEditOfAnother) {
    for (const bool nurbs : {false, true}) {
        QualityPage* page = OpenFor(nurbs);
        ASSERT_NE(page, nullptr);
        QorSurfaceInfo& record = RecordOf(nurbs);
        // No refresh follows, so the page still shows the older number; with one, a commit that
        // wrote all fields back would go unnoticed. 5000 lies inside its range, so the range check
        // of the commit leaves it alone too.
        record.SetSubsurfaceSamples(5000);
        Activate();
        Type(*page->GetField(IndexOf(*page, 2434)), QStringLiteral("3"));
        EXPECT_DOUBLE_EQ(record.GetDisplacementAmount(), 3.0) << nurbs;
        EXPECT_EQ(record.GetSubsurfaceSamples(), 5000) << nurbs;
    }
}

TEST_F(RenderQualityPage, OnlyTheChosenMethodsFieldsAreEnabled) {
    QualityPage* page = OpenFor(true);
    ASSERT_NE(page, nullptr);
    QorSurfaceInfo& record = RecordOf(true);
    const int before = viewFocus.focused;
    Click(*page->GetMethodButton(2));
    EXPECT_EQ(record.GetNURBSQualityMode(), 2);
    EXPECT_EQ(viewFocus.focused, before + 1);
    EXPECT_EQ(QualityRecords(), 1);
    struct Row {
        int32_t field;
        bool enabled;
    };
    // With method 2, field 2414 is enabled and 2370, 1199 and 2271 are not. 2434 and 2630 stay
    // enabled beside it, and the step buttons must follow their field.
    const Row rows[] = {{2370, false}, {1199, false}, {2271, false}, {2414, true}, {2434, true}, {2630, true}};
    for (const Row& row : rows) {
        const int i = IndexOf(*page, row.field);
        EXPECT_EQ(page->GetField(i)->isEnabled(), row.enabled) << row.field;
        EXPECT_EQ(page->GetDownButton(i)->isEnabled(), row.enabled) << row.field;
        EXPECT_EQ(page->GetUpButton(i)->isEnabled(), row.enabled) << row.field;
    }
    for (int i = 0; i < QualityPage::kRadioCount; ++i)
        EXPECT_TRUE(page->GetAccelerationButton(i)->isEnabled());
    // The chosen method again changes nothing.
    Click(*page->GetMethodButton(2));
    EXPECT_EQ(QualityRecords(), 1);
    History().Undo();
    // The earlier method is not written down here; it is enough that it was not 2, which the
    // single undo step after the first click already requires.
    EXPECT_NE(record.GetNURBSQualityMode(), 2);
}

TEST_F(RenderQualityPage, TheAccelerationStructureIsOneStep) {
    QualityPage* page = OpenFor(false);
    ASSERT_NE(page, nullptr);
    QorSurfaceInfo& record = RecordOf(false);
    const int32_t was = record.GetRaySearchStructure();
    // Picks a structure that differs from the current one, 1 if it was 2 and otherwise 2, so that
    // the click is a real change.
    const int32_t chosen = was == 2 ? 1 : 2;
    Click(*page->GetAccelerationButton(chosen));
    EXPECT_EQ(record.GetRaySearchStructure(), chosen);
    EXPECT_EQ(QualityRecords(), 1);
    History().Undo();
    EXPECT_EQ(record.GetRaySearchStructure(), was);
}

TEST_F(RenderQualityPage, ThePagesCarryTheirControlIds) {
    struct Case {
        bool nurbs;
        std::vector<int32_t> ids;
    };
    // The lists overlap but are not equal: 2370 and 1199 are expected for NURBS, 1530 and 1487 for
    // polygonal surfaces.
    const Case cases[] = {
        {true, {1880, 1881, 2410, 2370, 1199, 2271, 2414, 2434, 2630, 1882, 2456, 2457,
                2417, 2418, 2415, 2416, 2412, 2413, 1463, 1464, 2435, 1449, 2635, 1465}},
        {false, {1880, 2419, 2410, 1530, 2271, 2414, 1487, 2434, 2630, 1881, 2456, 2457,
                 2420, 2421, 2412, 2413, 1463, 1464, 1002, 2422, 2435, 1449, 2635, 1465}},
    };
    for (const Case& c : cases) {
        QualityPage* page = OpenFor(c.nurbs);
        ASSERT_NE(page, nullptr);
        // EXPECT lets the loop go on, so one run reports all missing ids, with the page kind and
        // the id in the message.
        for (int32_t id : c.ids)
            EXPECT_NE(dialog_controls::FindControl(*page, id), nullptr) << c.nurbs << " " << id;
    }
}

} // namespace
} // namespace modelling_test
