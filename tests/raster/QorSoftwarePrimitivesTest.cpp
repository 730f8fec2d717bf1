/*
 * Draws with the software primitives into a plain pixel array and reads the array back, then
 * checks how drawing calls are routed between two targets and how matrices multiply in place. A
 * Picture holds the view state, the eye and the pixels; the view math is made from the first two,
 * and the primitives write through it into the third. The routing tests use recorders in place of
 * real targets and compare the calls that arrive.
 */
#include "raster/QorSoftwarePrimitives.h"

#include "QorRecordingPrimitives.h"
#include "raster/QorPrimitivesChoice.h"
#include "raster/QorViewMath.h"
#include "scene/QorCurves.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorViewState.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The pixels start at zero, so a pixel counts as written once it holds anything else.
struct Picture {
    QorViewState state;
    QorViewEye eye;
    std::vector<uint32_t> pixels;
    int32_t width, height;
    Picture(int32_t w, int32_t h) : pixels(size_t(w * h), 0u), width(w), height(h) {}
    // The array runs from the top row down, while line coordinates grow upwards, so rows are
    // turned round: with height 16, array row 7 is row 8 from the bottom. Pixels must match the
    // value exactly, so a partly covered row in another shade is left out.
    std::set<int32_t> RowsFromBottom() const {
        std::set<int32_t> rows;
        for (int32_t i = 0; i < width * height; ++i)
            if (pixels[size_t(i)] == 0xFFFEFEFEu)
                rows.insert(height - 1 - i / width);
        return rows;
    }
    int32_t Written() const {
        int32_t n = 0;
        for (uint32_t p : pixels)
            n += p != 0;
        return n;
    }
};

const QorColor kWhiteColor(1, 1, 1, 1);

} // namespace

TEST(QorSoftwarePrimitives, WideAndDottedLinesKeepTheirWidthAndDots) {
    Picture picture(16, 16);
    const QorViewMath math(picture.state, 16, 16, picture.eye);
    QorSoftwarePrimitives out(picture.pixels.data(), 16, 16, math);
    // (y + 1) × 8 = 7.5: width 3 covers rows 6, 7 and 8 fully.
    out.DrawLine(-1, -0.0625, 1, -0.0625, 3, false, kWhiteColor);
    EXPECT_EQ(picture.RowsFromBottom(), (std::set<int32_t>{6, 7, 8}));

    Picture dotted(16, 16);
    // The view math made for the first picture serves here too, as the size and the view state are
    // the same.
    QorSoftwarePrimitives dots(dotted.pixels.data(), 16, 16, math);
    dots.DrawLine(-1, -0.0625, 1, -0.0625, 1, true, kWhiteColor);
    EXPECT_EQ(dotted.Written(), 2 * 8);
}

TEST(QorSoftwarePrimitives, WorldLineWithAnEndBehindTheCameraIsDroppedWhole) {
    Picture picture(400, 300);
    picture.state.viewType = QorViewState::kTypeCamera;
    picture.eye.found = true;
    picture.eye.hasTarget = true;
    picture.eye.position = QorVector(0, 0, -10, 1);
    picture.eye.target = QorVector(0, 0, 0, 1);
    // The camera stands at z = -10 and looks at the origin, so points with z below -10 are behind
    // it.
    picture.eye.viewMatrix = MatrixLookAt(picture.eye.position, picture.eye.target, picture.eye.up, 0.0);
    // The matrices are brought up to date after the eye is complete and before the view math is
    // made from the state.
    QorViewMath::UpdateViewMatrices(picture.state, picture.eye, 400, 300);
    const QorViewMath math(picture.state, 400, 300, picture.eye);
    QorSoftwarePrimitives out(picture.pixels.data(), 400, 300, math);

    // The first end is the target itself, in plain view, and the second is behind the camera. Even
    // the part in front is not drawn.
    out.DrawLineWorld(QorVector(0, 0, 0, 1), QorVector(0, 0, -20, 1), 1, false, kWhiteColor);
    out.DrawPointWorld(QorVector(1, 1, -20, 1), 5, kWhiteColor);
    EXPECT_EQ(picture.Written(), 0);
    // A line with both ends in front does leave pixels, which shows that the zero above comes from
    // the dropped line and point and not from a view that shows nothing.
    out.DrawLineWorld(QorVector(-1, 0, 0, 1), QorVector(1, 0, 0, 1), 1, false, kWhiteColor);
    EXPECT_GT(picture.Written(), 0);
}

TEST(QorPrimitivesChoice, CommandsOnlyWhenAvailableAndOn) {
    const struct {
        bool withCommands, available, on, expectCommands;
    } cases[] = {
        {true, true, true, true},
        {true, false, true, false},
        {true, true, false, false},
        {false, true, true, false},
    };
    for (const auto& c : cases) {
        QorRecordingPrimitives commands;
        commands.commands = true;
        QorRecordingPrimitives software;
        // A null command target is allowed: the choice then uses the software target even when
        // both flags are true.
        QorPrimitivesChoice choice(c.withCommands ? &commands : nullptr, software, c.available, c.on);
        choice.DrawLine(0, 0, 1, 1, 3, true, kWhiteColor);
        choice.DrawPointWorld(QorVector(0, 0, 0, 1), 2, kWhiteColor);
        EXPECT_EQ(choice.IsCommandPath(), c.expectCommands);
        EXPECT_EQ(commands.calls.size(), c.expectCommands ? 2u : 0u);
        EXPECT_EQ(software.calls.size(), c.expectCommands ? 0u : 2u);
    }
}

// The choice is what every overlay draws through: a call it does not pass on is lost to the view.
TEST(QorPrimitivesChoice, EveryCallReachesTheChosenTarget) {
    for (const bool on : {true, false}) {
        // Names the pass in a failure message, since both passes run the same checks.
        SCOPED_TRACE(on ? "commands" : "software");
        QorRecordingPrimitives commands;
        commands.commands = true;
        QorRecordingPrimitives software;
        QorPrimitivesChoice choice(&commands, software, true, on);
        QorCurves curves{nullptr, -1};
        QorSurfacePolygonal surface(nullptr);
        choice.DrawPoint(0, 0, 2, kWhiteColor);
        choice.DrawPointWorld(QorVector(0, 0, 0, 1), 2, kWhiteColor);
        choice.DrawLine(0, 0, 1, 1, 1, false, kWhiteColor);
        choice.DrawLineWorld(QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), 1, false, kWhiteColor);
        choice.AppendTransform(MatrixIdentity());
        choice.AppendLineList({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1)}, kWhiteColor, false, false);
        choice.AppendGizmoMesh(0, QorVector(0, 0, 0, 1), MatrixIdentity(), QorVector(0, 0, 1, 0), kWhiteColor, false);
        choice.AppendCurves(curves, kWhiteColor, false, true);
        choice.AppendEditedSurface(&surface, 2);
        choice.AppendMaterial(3, 4);
        choice.AppendColorMaterial(kWhiteColor);
        choice.AppendSurface(surface, nullptr, 1, true);
        choice.PostStatus(QorString("x"), 1);
        choice.AppendEditedCurves(&curves);
        // The names stand in the order of the calls above, one for each of the 14, so a call added
        // there needs its name at the same place here.
        const std::vector<std::string> expected = {
            "point",  "pointWorld",    "line",     "lineWorld",     "transform", "lines",  "gizmo",
            "curves", "editedSurface", "material", "colorMaterial", "surface",   "status", "editedCurves"};
        const QorRecordingPrimitives& target = on ? commands : software;
        std::vector<std::string> kinds;
        for (const auto& call : target.calls)
            kinds.push_back(call.kind);
        EXPECT_EQ(kinds, expected);
        // The target not chosen must stay empty, or a call would be drawn twice.
        EXPECT_TRUE((on ? software : commands).calls.empty());
        // The kind alone does not show whether the arguments arrived. The calls checked from here
        // on carry distinct values, such as 3 and 4 for the material, so swapped arguments would
        // be noticed.
        const auto edited = target.Of("editedSurface");
        ASSERT_EQ(edited.size(), 1u);
        EXPECT_EQ(edited[0].surface, &surface);
        EXPECT_EQ(edited[0].mode, 2);
        const auto shown = target.Of("surface");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].surface, &surface);
        EXPECT_EQ(shown[0].highlight, 1);
        EXPECT_TRUE(shown[0].box);
        const auto material = target.Of("material");
        ASSERT_EQ(material.size(), 1u);
        EXPECT_EQ(material[0].nodeId, 3);
        EXPECT_EQ(material[0].materialId, 4);
        const auto editedCurves = target.Of("editedCurves");
        ASSERT_EQ(editedCurves.size(), 1u);
        EXPECT_EQ(editedCurves[0].curves, &curves);
    }
}

TEST(QorMatrix, MultiplyInPlaceKeepsTheOtherOperandUnderIdentity) {
    QorMatrix a = MatrixTranslation(QorVector(1, 2, 3, 0));
    // An entry off the diagonal with no equal partner at [1][0] makes a transposed result differ.
    a.m[0][1] = 5;
    QorMatrix left = MatrixIdentity();
    left.MultiplyInPlace(a);
    QorMatrix right = a;
    right.MultiplyInPlace(MatrixIdentity());
    QorMatrix self = a;
    // Here the operand is also the destination. Each result entry needs a whole row and a whole
    // column of the old values, so writing entries straight back would spoil the later ones; the
    // separate product below gives the expected values.
    self.MultiplyInPlace(self);
    const QorMatrix squared = QorMatrix::Multiply(a, a);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Exact comparison is fair here: multiplying these small whole numbers by 0 and 1 and
            // adding them rounds nothing.
            EXPECT_EQ(left.m[i][j], a.m[i][j]);
            EXPECT_EQ(right.m[i][j], a.m[i][j]);
            EXPECT_EQ(self.m[i][j], squared.m[i][j]);
        }
}
