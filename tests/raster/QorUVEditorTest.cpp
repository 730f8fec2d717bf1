/*
 * Checks the UV editor's view mapping and what it paints, pixel by pixel. The mapping tests need
 * no scene; the drawing tests set a scale at which the unit square covers a known part of the 100
 * × 100 buffer, so a UV point can be turned into a row and column by hand. Painting has two
 * stages: RebuildBackground prepares the texture and the grid lines, and Redraw puts the surfaces
 * and the frame over them. Changes to the mapping, texture or grid settings therefore need the
 * first stage, while a new element mode or selection needs only the second.
 */
#include "raster/QorUVEditor.h"

#include "UVEditorFixture.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorEditorHistory.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using uv_test::Full;
using uv_test::UVScene;

// Counts exact matches only; a pixel blended at the edge of a line is not counted.
int32_t CountColour(const std::vector<uint32_t>& pixels, uint32_t colour) {
    int32_t n = 0;
    for (uint32_t p : pixels)
        n += p == colour;
    return n;
}

// A background or texture colour, stored as one ARGB value.
uint32_t Argb(float r, float g, float b) {
    return QorColor(r, g, b, 1.0f).ToARGB();
}

// A view where the unit square spans the whole 100 × 100 buffer.
void FitUnitSquare(QorUVEditor& editor, double scale = 0.01) {
    auto& m = editor.GetMapping();
    m.cu = m.cv = 0.5;
    m.su = m.sv = scale;
    // The order matters, because Redraw draws over the background prepared here. The default scale
    // of 0.01 makes 100 pixels one UV unit; with 1/80 the square takes 80 pixels and leaves a
    // margin of 10 on each side.
    editor.RebuildBackground();
    editor.Redraw();
}

// A texture of 2 × 2 pixels: the top row red, the bottom row blue.
// The picture's colours as the texture answers them.
uint32_t TopOf(const QorTexture& texture) {
    // Asks the texture itself for the expected colour instead of writing it down, so the drawing
    // tests do not depend on how the texture evaluates its pixels. The second coordinate runs
    // downwards: 0 is the top row, 1 the bottom row.
    return texture.EvaluateFiltered(0.5, 0.0, 0, 0.0, 1, false, false).ToARGB();
}
uint32_t BottomOf(const QorTexture& texture) {
    return texture.EvaluateFiltered(0.5, 1.0, 0, 0.0, 1, false, false).ToARGB();
}

// Only the two rows differ in colour, so the tests can tell top from bottom but not left from
// right.
std::unique_ptr<QorTexture> TwoRowTexture(int32_t width = 2) {
    auto texture = std::make_unique<QorTexture>();
    auto* bitmap = new QorTextureBitmap(texture.get());
    QorPicture picture;
    picture.Allocate(width, 2);
    for (int32_t x = 0; x < width; ++x) {
        picture.At(x, 0) = 0xFFFF0000u;
        picture.At(x, 1) = 0xFF0000FFu;
    }
    bitmap->SetPicture(std::move(picture));
    texture->SetDefinition(bitmap);
    return texture;
}

TEST(UVViewMapping, DefaultsPutTheCentreOfUVSpaceAtTheCentreOfTheView) {
    QorUVViewMapping m;
    m.width = 101;
    m.height = 61;
    double u = 0, v = 0;
    // Integer halves: 50 and 30.
    m.ScreenToUV(50, 30, u, v);
    EXPECT_DOUBLE_EQ(u, 0.5);
    EXPECT_DOUBLE_EQ(v, 0.5);
    // One pixel to the right and one up each add 0.002, since v grows against the direction of the
    // rows.
    m.ScreenToUV(51, 29, u, v);
    EXPECT_DOUBLE_EQ(u, 0.502);
    EXPECT_DOUBLE_EQ(v, 0.502);
    // The view's origin is subtracted first: 60 - 10 = 50 and 35 - 5 = 30 give the centre again.
    m.left = 10;
    m.top = 5;
    m.ScreenToUV(60, 35, u, v);
    EXPECT_DOUBLE_EQ(u, 0.5);
    EXPECT_DOUBLE_EQ(v, 0.5);
}

TEST(UVViewMapping, UVNormalisedAndPixelRoundTrip) {
    QorUVViewMapping m;
    m.width = 800;
    m.height = 600;
    std::mt19937 random(99);
    // Reaches well beyond the unit square, because the mapping must not clamp.
    std::uniform_real_distribution<double> any(-2.0, 3.0);
    for (int i = 0; i < 200; ++i) {
        const double u = any(random), v = any(random);
        double nx = 0, ny = 0, x = 0, y = 0, bx = 0, by = 0;
        m.UVToNormalized(u, v, nx, ny);
        m.NormalizedToPixel(nx, ny, x, y);
        m.PixelToNormalized(x, y, bx, by);
        EXPECT_NEAR(bx, nx, 1e-12);
        EXPECT_NEAR(by, ny, 1e-12);
        double su = 0, sv = 0;
        // The view's left and top are 0 here, so pixel and screen coordinates are the same.
        m.ScreenToUV(x, y, su, sv);
        EXPECT_NEAR(su, u, 1e-9);
        EXPECT_NEAR(sv, v, 1e-9);
    }
    double x = 0, y = 0, nx = 0, ny = 0;
    m.UVToNormalized(0.5, 0.5, nx, ny);
    m.NormalizedToPixel(nx, ny, x, y);
    EXPECT_DOUBLE_EQ(x, 400);
    EXPECT_DOUBLE_EQ(y, 300);
}

TEST(UVViewMapping, ZoomStopsAtItsLimitsAndPanFollowsTheMouse) {
    QorUVViewMapping m;
    // Far more steps than needed, so the scale runs into its limit and has to stay there. Negative
    // motion zooms in, since the scale is UV per pixel.
    for (int i = 0; i < 100; ++i)
        m.Zoom(-200);
    EXPECT_DOUBLE_EQ(m.su, QorUVViewMapping::kMinScale);
    EXPECT_DOUBLE_EQ(m.sv, QorUVViewMapping::kMinScale);
    for (int i = 0; i < 100; ++i)
        m.Zoom(500);
    EXPECT_DOUBLE_EQ(m.su, QorUVViewMapping::kMaxScale);
    QorUVViewMapping p;
    p.Pan(10, 5);
    // Moving 10 to the right lowers the centre's u to 0.48, and moving 5 down raises its v to
    // 0.51. The content thus follows the mouse.
    EXPECT_DOUBLE_EQ(p.cu, 0.5 - 10 * 0.002);
    EXPECT_DOUBLE_EQ(p.cv, 0.5 + 5 * 0.002);
}

TEST(UVEditorDrawing, SingleTextureIsUprightAndFillsOnlyTheVisiblePart) {
    UVScene scene;
    const auto texture = TwoRowTexture();
    scene.editor->SetTexture(7, texture.get());
    FitUnitSquare(*scene.editor);
    // A reference to the editor's own buffer, so the checks after each later rebuild see the new
    // contents.
    const auto& bg = scene.editor->GetBackground();
    // The index is row times width plus column. Row 1 lies just below v = 1 and row 98 just above
    // v = 0.
    EXPECT_EQ(bg[1 * 100 + 50], TopOf(*texture)) << "t = 0 (v = 1) is the picture's top row";
    EXPECT_EQ(bg[98 * 100 + 50], BottomOf(*texture));
    EXPECT_NE(TopOf(*texture), BottomOf(*texture));
    // Half the square out of the view to the left: the texture keeps its place.
    scene.editor->GetMapping().cu = 1.0;
    scene.editor->RebuildBackground();
    EXPECT_EQ(bg[1 * 100 + 10], TopOf(*texture));
    EXPECT_EQ(bg[1 * 100 + 60], Argb(0, 0, 0)) << "beyond u = 1 nothing is filled";
    scene.editor->textureDisplay = QorUVEditor::kTextureHide;
    scene.editor->RebuildBackground();
    EXPECT_EQ(CountColour(bg, Argb(0, 0, 0)), 100 * 100);
}

TEST(UVEditorDrawing, WrappedTextureRepeatsAcrossTheView) {
    UVScene scene;
    const auto texture = TwoRowTexture();
    scene.editor->SetTexture(7, texture.get());
    scene.editor->textureDisplay = QorUVEditor::kTextureWrap;
    auto& m = scene.editor->GetMapping();
    // With the centre at 0 the view spans -2 to 2, so the repetition is also tested for negative
    // coordinates.
    m.cu = m.cv = 0.0;
    m.su = m.sv = 0.04; // four tiles across
    scene.editor->RebuildBackground();
    const auto& bg = scene.editor->GetBackground();
    // Each tile is 25 pixels high; its upper half is red.
    for (int tile = 0; tile < 4; ++tile) {
        // Row 3 of a tile is in its upper half and row 20 in its lower half, both clear of the
        // border between the colours at 12.5.
        EXPECT_EQ(bg[static_cast<size_t>(tile * 25 + 3) * 100 + 40], TopOf(*texture)) << tile;
        EXPECT_EQ(bg[static_cast<size_t>(tile * 25 + 20) * 100 + 40], BottomOf(*texture)) << tile;
    }
}

TEST(UVEditorDrawing, GreyAndDimShadeTheTexture) {
    UVScene scene;
    const auto texture = TwoRowTexture();
    scene.editor->SetTexture(7, texture.get());
    scene.editor->greyTexture = true;
    scene.editor->dimTexture = true;
    FitUnitSquare(*scene.editor);
    // Grey is the mean of the three channels, for red (1 + 0 + 0) / 3, and dimming takes three
    // quarters of that, which gives about 0.25.
    const float grey = 1.0f * 0.3333333f * 0.75f;
    EXPECT_EQ(scene.editor->GetBackground()[1 * 100 + 50], QorColor(grey, grey, grey, 1.0f).ToARGB());
}

TEST(UVEditorDrawing, GridLinesHaveTheirElementsWidthsAndGaps) {
    UVScene scene;
    scene.object.GetSurface(0)->SetSurfaceInfoId(9); // nothing current, nothing displayed over the grid
    scene.editor->GetDisplays()[0].display = false;
    scene.editor->GetDisplays()[1].display = false;
    auto& m = scene.editor->GetMapping();
    m.cu = m.cv = 0.5;
    m.su = m.sv = 1.0 / 80; // the unit square over 80 of the 100 pixels
    scene.editor->gridDisplay = QorUVEditor::kGridPrimary;
    scene.editor->RebuildBackground();
    const auto& bg = scene.editor->GetBackground();
    EXPECT_GT(CountColour(bg, Full(0, 1, 1)), 0) << "primary lines";
    EXPECT_GT(CountColour(bg, Full(1, 1, 0)), 0) << "axis lines";
    EXPECT_EQ(CountColour(bg, Full(1, 0, 1)), 0) << "no subdivision lines in Primary";
    // The primary line u = 0.5 (x = 50) is two pixels wide: columns 49 and 50 fully covered.
    const int row = 30;
    EXPECT_EQ(bg[row * 100 + 49], Full(0, 1, 1));
    EXPECT_EQ(bg[row * 100 + 50], Full(0, 1, 1));
    scene.editor->gridDisplay = QorUVEditor::kGridComplete;
    scene.editor->RebuildBackground();
    // Subdivision lines may be blended with the black background, so any shade with red but no
    // green is counted. The cyan and yellow lines both contain green and drop out.
    int magenta = 0;
    for (uint32_t p : bg)
        magenta += (p >> 16 & 0xFFu) != 0 && (p >> 8 & 0xFFu) == 0;
    EXPECT_GT(magenta, 0) << "subdivision lines in Complete";
    scene.editor->gridDisplay = QorUVEditor::kGridHide;
    scene.editor->RebuildBackground();
    EXPECT_EQ(CountColour(bg, Argb(0, 0, 0)), 100 * 100);
}

// One element mode with the kinds of marks expected in it.
struct ModeCase {
    int32_t mode;
    bool edges;
    bool vertices;
    bool centres;
};

TEST(UVEditorDrawing, EachElementModeDrawsItsElements) {
    const ModeCase cases[] = {
        {QorUVEditor::kSurfaces, true, false, false}, {QorUVEditor::kVertices, true, true, false},
        {QorUVEditor::kEdges, true, false, false},    {QorUVEditor::kTriangles, true, false, true},
        {QorUVEditor::kFaces, true, false, true},     {QorUVEditor::kPatches, false, false, false},
    };
    for (const ModeCase& c : cases) {
        UVScene scene;
        // The patch draws its sides in the same red as the grid's edges and would hide a missing
        // grid.
        scene.editor->GetDisplays()[1].display = false;
        scene.editor->elementMode = c.mode;
        FitUnitSquare(*scene.editor);
        const auto& px = scene.editor->GetPixels();
        // Compares the presence of a colour with the expected flag, so a mark that should not be
        // there fails as well as a missing one.
        EXPECT_EQ(CountColour(px, Full(1, 0, 0)) > 0, c.edges) << c.mode;
        EXPECT_EQ(CountColour(px, Full(0, 0, 1)) > 0, c.vertices) << c.mode;
        EXPECT_EQ(CountColour(px, Full(0.5f, 0.5f, 0)) > 0, c.centres) << c.mode;
    }
}

TEST(UVEditorDrawing, SelectedElementsTakeTheSelectedStyle) {
    UVScene scene;
    scene.editor->GetDisplays()[1].display = false;
    // A vertex and a face are selected together, and the element mode decides which of the two
    // selections is shown.
    scene.grid->GetVertices()[4].flags |= QorUVEditor::kElementSelected;
    scene.grid->GetFaces()[0].flags |= QorUVEditor::kElementSelected;
    scene.editor->elementMode = QorUVEditor::kVertices;
    FitUnitSquare(*scene.editor);
    // Vertex 4 is the centre (0.5, 0.5): a 5-pixel point in the selected colour.
    EXPECT_EQ(scene.editor->GetPixels()[50 * 100 + 50], Full(0, 1, 0));
    scene.editor->elementMode = QorUVEditor::kFaces;
    // Switching the mode needs no new background, since the elements are not part of it.
    scene.editor->Redraw();
    EXPECT_GT(CountColour(scene.editor->GetPixels(), Full(1, 1, 1)), 0) << "selected outline";
    // Row 75 is v = 0.25, because rows count from the top.
    EXPECT_EQ(scene.editor->GetPixels()[75 * 100 + 25], Full(0, 0.5f, 0.5f)) << "selected centre (0.25, 0.25)";
}

TEST(UVEditorDrawing, PatchesHiddenAndRecordlessSurfaces) {
    UVScene scene;
    scene.editor->currentSurface = 2; // the NURBS surface current, the grid drawn in its colour
    // Blue sets the grid apart from the patch, which is drawn in red as the current surface.
    scene.editor->GetDisplays()[0].color = QorColor(0.0f, 0.0f, 1.0f, 1.0f);
    FitUnitSquare(*scene.editor, 1.0 / 80);
    EXPECT_GT(CountColour(scene.editor->GetPixels(), Full(1, 0, 0)), 0) << "the patch's sides and inner lines";
    // Patch mode: polygonal surfaces vanish; the patch shows its centre.
    scene.editor->elementMode = QorUVEditor::kPatches;
    scene.editor->Redraw();
    EXPECT_EQ(CountColour(scene.editor->GetPixels(), Full(0, 0, 1)), 0);
    // The patch's centre (0.5, 0.5) falls on the middle of the buffer.
    EXPECT_EQ(scene.editor->GetPixels()[50 * 100 + 50], Full(0.5f, 0.5f, 0));
    // A hidden surface is not drawn.
    scene.editor->elementMode = QorUVEditor::kSurfaces;
    scene.editor->GetDisplays()[1].display = false;
    scene.editor->Redraw();
    EXPECT_EQ(CountColour(scene.editor->GetPixels(), Full(1, 0, 0)), 0);
    // No record: black at width 1, so no pixel of the grid's blue.
    scene.editor->GetDisplays().erase(scene.editor->GetDisplays().begin());
    scene.editor->GetDisplays()[0].display = true;
    scene.editor->RebuildBackground();
    scene.editor->gridDisplay = QorUVEditor::kGridHide;
    scene.editor->Redraw();
    EXPECT_EQ(CountColour(scene.editor->GetPixels(), Full(0, 0, 1)), 0);
}

TEST(UVEditorDrawing, RedrawKeepsTheBackgroundAndDrawsAFrame) {
    UVScene scene;
    const auto texture = TwoRowTexture();
    scene.editor->SetTexture(7, texture.get());
    FitUnitSquare(*scene.editor);
    // A copy, not a reference, or the comparison below would compare the buffer with itself.
    const std::vector<uint32_t> before = scene.editor->GetBackground();
    scene.editor->channel = 1;
    scene.editor->Redraw();
    EXPECT_EQ(scene.editor->GetBackground(), before);
    // The texture fills the background right into the corners, so black here can only come from
    // the frame.
    EXPECT_EQ(scene.editor->GetPixels()[0], Argb(0, 0, 0));
    EXPECT_EQ(scene.editor->GetPixels()[99 * 100 + 99], Argb(0, 0, 0));
}

} // namespace
