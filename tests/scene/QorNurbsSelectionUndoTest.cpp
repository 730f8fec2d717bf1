#include "scene/QorNurbsSelectionUndo.h"

#include "core/QorHistoryRecord.h"
#include "core/QorString.h"
#include "scene/MeshTestSupport.h"
#include "scene/NurbsTestSupport.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorSurfaceNURBS.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace U = QorNurbsSelectionUndo;

// Two 4 × 4 patches and a 3 × 3 one, each sampled. Held as an object holds it: a record's
// reference never frees it.
std::unique_ptr<QorSurfaceNURBS> MakeSheet() {
    auto sheet = std::make_unique<QorSurfaceNURBS>(nullptr);
    nurbs_test::AddGridPatch(*sheet, 4, 4, nurbs_test::FlatGrid);
    nurbs_test::AddGridPatch(*sheet, 4, 4, [](int u, int v) { return QorVector(u + 5.0, v, 0.5 * u, 1.0); });
    nurbs_test::AddGridPatch(*sheet, 3, 3, [](int u, int v) { return QorVector(u, v + 5.0, 1.0, 1.0); }, 2, 2);
    sheet->AddRef();
    return sheet;
}

// What a click, a rectangle and the views' refresh after it change: selected and visited bits,
// display words, patch flags and the surface's editor words.
void ChangeSelection(std::mt19937& random, QorSurfaceNURBS& sheet) {
    for (QorControlPoint& point : sheet.GetControlPoints())
        if (random() % 3 == 0) {
            point.flags ^= 0x4 | (random() % 2 == 0 ? 0x8u : 0u);
            point.reserved ^= static_cast<uint32_t>(random() % 4);
        }
    for (int32_t i = 0; i < sheet.GetPatchCount(); ++i)
        if (random() % 2 == 0) {
            QorNURBSPatch& patch = *sheet.GetPatch(i);
            patch.SetSelectionFlags(patch.GetSelectionFlags() ^ 0x4);
            patch.SetDisplayFlags(static_cast<int32_t>(random() % 4));
        }
    sheet.SetEditorWord(0, static_cast<int32_t>(random() % 0x400));
    sheet.SetEditorWord(1, static_cast<int32_t>(random() % 16));
}

// Seeded selection changes: the record gives back the bytes before, its counter-record those
// after, and the counter's counter those before again; the positions and samples never move.
TEST(QorNurbsSelectionUndo, RestoresTheSelectionBytesBeforeAndAfter) {
    std::mt19937 random(94);
    for (int round = 0; round < 20; ++round) {
        std::unique_ptr<QorSurfaceNURBS> sheet = MakeSheet();
        ChangeSelection(random, *sheet);
        const std::vector<uint8_t> before = mesh_test::SaveBytes(*sheet);
        std::unique_ptr<QorHistoryRecord> record(U::Make(*sheet, "Select"));
        ASSERT_TRUE(U::IsRecord(*record));
        EXPECT_EQ(record->GetKind(), QorEditorHistory::kNURBS);
        EXPECT_EQ(QorEditorHistory::GetRefreshFlags(*record), U::kRefreshFlags);
        EXPECT_EQ(record->GetSurface(1), nullptr);
        ChangeSelection(random, *sheet);
        const std::vector<uint8_t> after = mesh_test::SaveBytes(*sheet);
        const std::vector<QorVector> samples = sheet->GetPatch(1)->GetSamplePoints();
        std::unique_ptr<QorHistoryRecord> counter(QorEditorHistory::PerformSurface(*record));
        ASSERT_NE(counter, nullptr) << round;
        EXPECT_TRUE(U::IsRecord(*counter));
        EXPECT_EQ(counter->GetString(0).ToStdString(), std::string("Select"));
        EXPECT_EQ(mesh_test::SaveBytes(*sheet), before) << round;
        std::unique_ptr<QorHistoryRecord> again(QorEditorHistory::PerformSurface(*counter));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(mesh_test::SaveBytes(*sheet), after) << round;
        std::unique_ptr<QorHistoryRecord> back(QorEditorHistory::PerformSurface(*again));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(mesh_test::SaveBytes(*sheet), before) << round;
        ASSERT_EQ(sheet->GetPatch(1)->GetSamplePoints().size(), samples.size());
        EXPECT_EQ(sheet->GetPatch(1)->GetSamplePoints()[7].z, samples[7].z);
    }
}

// A surface whose point or patch count changed since, or ints cut short: nothing is restored,
// nothing changes.
TEST(QorNurbsSelectionUndo, ARecordThatNoLongerFitsChangesNothing) {
    struct Case {
        const char* name;
        void (*change)(QorSurfaceNURBS&);
    };
    const Case cases[] = {
        {"a point more", [](QorSurfaceNURBS& s) { s.GetControlPoints().emplace_back(); }},
        {"a patch fewer", [](QorSurfaceNURBS& s) { s.RemovePatch(s.GetPatch(2)); }},
        {"a patch more", [](QorSurfaceNURBS& s) { nurbs_test::AddGridPatch(s, 2, 2, nurbs_test::FlatGrid, 1, 1); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QorSurfaceNURBS> sheet = MakeSheet();
        std::unique_ptr<QorHistoryRecord> record(U::Make(*sheet, "Select Rect"));
        for (QorControlPoint& point : sheet->GetControlPoints())
            point.flags ^= 0x4;
        c.change(*sheet);
        const std::vector<uint8_t> bytes = mesh_test::SaveBytes(*sheet);
        EXPECT_EQ(U::Perform(*record), nullptr) << c.name;
        EXPECT_EQ(mesh_test::SaveBytes(*sheet), bytes) << c.name;
    }
    std::unique_ptr<QorSurfaceNURBS> sheet = MakeSheet();
    std::unique_ptr<QorHistoryRecord> record(U::Make(*sheet, "Select"));
    QorHistoryRecord shortened(record->GetKind(), "Select");
    shortened.SetSurface(0, sheet.get());
    for (int i = 0; i + 1 < record->GetIntCount(); ++i)
        shortened.SetInt(i, record->GetInt(i));
    sheet->GetControlPoints()[0].flags ^= 0x4;
    const std::vector<uint8_t> bytes = mesh_test::SaveBytes(*sheet);
    EXPECT_EQ(U::Perform(shortened), nullptr);
    EXPECT_EQ(mesh_test::SaveBytes(*sheet), bytes);
    // A whole copy of the kind is not of this form; nor is a polygonal record with the same ints.
    QorHistoryRecord other(QorEditorHistory::kPolygonal, "Select");
    for (int i = 0; i < record->GetIntCount(); ++i)
        other.SetInt(i, record->GetInt(i));
    EXPECT_FALSE(U::IsRecord(other));
    QorHistoryRecord copy(QorEditorHistory::kNURBS, "Select");
    EXPECT_FALSE(U::IsRecord(copy));
}

// Two words per control point and per patch and a few more, however many samples the patches
// hold: a 61 × 61 grid of points in 400 bicubic patches.
TEST(QorNurbsSelectionUndo, HoldsTwoWordsPerPointAndPatch) {
    auto sheet = std::make_unique<QorSurfaceNURBS>(nullptr);
    for (int i = 0; i < 61; ++i)
        for (int j = 0; j < 61; ++j) {
            QorControlPoint point;
            point.SetPosition(QorVector(i, j, 0.0, 1.0));
            sheet->GetControlPoints().push_back(point);
        }
    for (int p = 0; p < 400; ++p) {
        auto* patch = new QorNURBSPatch(sheet.get());
        patch->AllocateControlGrid(4, 4);
        for (int u = 0; u < 4; ++u)
            for (int v = 0; v < 4; ++v)
                patch->SetControlIndex(u, v, (3 * (p / 20) + u) * 61 + 3 * (p % 20) + v);
        sheet->AddPatch(patch);
    }
    sheet->AddRef();
    std::unique_ptr<QorHistoryRecord> record(U::Make(*sheet, "Select"));
    EXPECT_EQ(record->GetIntCount(), 5 + 2 * 61 * 61 + 2 * 400);
}

} // namespace
