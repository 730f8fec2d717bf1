/*
 * Drives the model of the ASE export dialog directly, without a window. The check boxes, the
 * number steps, the clamping and the export statistics all work on one settings record, which
 * GetSettings hands out by reference, so a test can write a raw value and see the model correct it
 * in place. An export either writes its file or leaves messages, which wait in the model until
 * TakeMessages collects and empties them.
 */
#include "commands/CommandsTestSupport.h"
#include "commands/QorExportASEDialogModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;

class QorExportASEDialogModelTest : public CommandsFixture {
protected:
    static std::vector<std::string> Lines(const std::vector<QorString>& lines) {
        std::vector<std::string> out;
        for (const QorString& line : lines)
            out.push_back(line.ToStdString());
        return out;
    }
};

TEST_F(QorExportASEDialogModelTest, DefaultsAndBindings) {
    QorExportASEDialogModel model(global);
    const std::vector<std::string> texts(std::begin(QorExportASEDialogModel::kCheckBoxTexts),
                                         std::end(QorExportASEDialogModel::kCheckBoxTexts));
    // The order counts as much as the wording, because a text and its flag share the same index.
    EXPECT_EQ(texts, (std::vector<std::string>{"Export Mesh Objects", "Export Light Objects", "Export Camera Objects",
                                               "Export Helper Objects", "Export Materials", "Flip Y-Z Axis",
                                               "Reset XForms", "Normals", "Mapping Coordinates", "Vertex Colors"}));
    // Every option starts switched on except the axis flip at index 5.
    for (int i = 0; i < QorExportASEDialogModel::kCheckBoxes; ++i)
        EXPECT_EQ(model.GetFlag(i), texts[static_cast<size_t>(i)] != "Flip Y-Z Axis") << texts[static_cast<size_t>(i)];
    EXPECT_EQ(model.GetSettings().precision, 5);
    EXPECT_EQ(model.GetSettings().nurbsSubdivisions, 4);
    // Each box binds its own flag, in order.
    model.SetFlag(5, true);
    model.SetFlag(9, false);
    EXPECT_EQ(model.GetSettings().flipYZ, 1);
    EXPECT_EQ(model.GetSettings().vertexColors, 0);
    // Index 8, next to the box just cleared, keeps its default, so a binding shifted by one would
    // show here.
    EXPECT_EQ(model.GetSettings().mappingCoordinates, 1);
    // One past the last box: an index out of range answers false.
    EXPECT_FALSE(model.GetFlag(QorExportASEDialogModel::kCheckBoxes));
}

TEST_F(QorExportASEDialogModelTest, NumberClampsAndSteps) {
    QorExportASEDialogModel model(global);
    QorExportASESettings& settings = model.GetSettings();
    // Precision is kept within 3 to 10 and subdivisions within 1 to 12. The rows go one below, one
    // above and far below these limits, and the last one, 7 and 6, must pass unchanged.
    const struct {
        int32_t precision, subdivisions, keptPrecision, keptSubdivisions;
    } rows[] = {{2, 0, 3, 1}, {11, 13, 10, 12}, {-50, -50, 3, 1}, {7, 6, 7, 6}};
    for (const auto& row : rows) {
        // Writing straight into the record bypasses the clamping, so out-of-range values stay
        // there until ApplyOptions is called.
        settings.precision = row.precision;
        settings.nurbsSubdivisions = row.subdivisions;
        model.ApplyOptions();
        EXPECT_EQ(settings.precision, row.keptPrecision);
        EXPECT_EQ(settings.nurbsSubdivisions, row.keptSubdivisions);
    }
    settings.precision = 10;
    settings.nurbsSubdivisions = 12;
    model.StepPrecision(1);
    model.StepSubdivisions(1);
    EXPECT_EQ(settings.precision, 10);
    EXPECT_EQ(settings.nurbsSubdivisions, 12);
    // A step beyond the limit is dropped, not remembered, so the first step back already gives 9
    // and 11.
    model.StepPrecision(-1);
    model.StepSubdivisions(-1);
    EXPECT_EQ(settings.precision, 9);
    EXPECT_EQ(settings.nurbsSubdivisions, 11);
    settings.precision = 3;
    settings.nurbsSubdivisions = 1;
    model.StepPrecision(-1);
    model.StepSubdivisions(-1);
    EXPECT_EQ(settings.precision, 3);
    EXPECT_EQ(settings.nurbsSubdivisions, 1);
}

TEST_F(QorExportASEDialogModelTest, ExportWritesOrReportsFailure) {
    int refreshes = 0;
    // The callback counts into a local by reference. That local is declared before the model and
    // so outlives it.
    QorExportASEDialogModel model(global, [&] { ++refreshes; });
    const std::string path = Path("scene.ase");
    EXPECT_TRUE(model.Export(QorString(path.c_str())));
    EXPECT_TRUE(std::filesystem::exists(path));
    // The default scene's camera and its target.
    EXPECT_GT(refreshes, 0);
    // The export leaves its object counts in the settings record, where they stay until
    // ResetStatistics sets them to zero.
    EXPECT_GT(model.GetSettings().cameras, 0);
    model.ResetStatistics();
    EXPECT_EQ(model.GetSettings().cameras, 0);
    // Nothing is waiting at this point, so the lines collected further down belong to the failed
    // export.
    EXPECT_TRUE(model.TakeMessages().empty());

    // The folder does not exist and the export does not create it, so the file cannot be opened
    // for writing.
    EXPECT_FALSE(model.Export(QorString(Path("no/such/dir/s.ase").c_str())));
    const std::vector<std::string> lines = Lines(model.TakeMessages());
    ASSERT_FALSE(lines.empty());
    // Only the last line is fixed; other messages may come before it.
    EXPECT_EQ(lines.back(), "Exporting failed!");
    EXPECT_TRUE(model.TakeMessages().empty());
}

} // namespace
