/*
 * Checks that a displacement modifier moves mesh vertices along their normals by what a texture
 * reads at each vertex, and that the rest of the mesh is settled to match. Small pictures are
 * saved as BMP files, read back through a bitmap definition and added to the fixture's resources,
 * so file, resource lookup and sampling are exercised together. The expected distance is (value -
 * center) x strength, where the value is the largest of red, green and blue over 256, capped by
 * the maximum threshold. Several tests call the modifier directly on a mesh, one runs it on a
 * stack, and the last two cover script words and animation tracks.
 */
#include "modifiers/QorModifierDisplacement.h"

#include "core/QorController.h"
#include "core/QorEventManager.h"
#include "modifiers/QorMeshFinish.h"
#include "modifiers/SurfaceModifierTestSupport.h"
#include "platform/QorParallelFor.h"
#include "scene/QorMappingChannel.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceMapping.h"
#include "scene/QorSurfaceNURBS.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"

#include "scene/MeshTestSupport.h"
#include "scene/NurbsTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {


// A byte of 255 reads as 255 / 256.
constexpr double kWhite = 255.0 / 256.0;

// A Texture resource showing a picture through a 2D bitmap definition read from its own file.
QorTexture* MakeBitmapTexture(const QorPicture& picture, const char* name) {
    // The slash is needed because the folder is joined to the file name by plain concatenation;
    // the same string is LoadImage's folder argument.
    const std::string folder = vantor_test::MakeTempDir("displacement") + "/";
    EXPECT_TRUE(QorImageIO::SaveImage(folder + "map.bmp", picture));
    auto* texture = new QorTexture();
    texture->SetName(name);
    // The definition is built for this texture and then set on it. The caller receives a raw
    // pointer and passes it on to the resource list.
    auto* bitmap = new QorTextureBitmap(texture);
    EXPECT_TRUE(bitmap->LoadImage(QorImageIO::FORMAT_BMP, "map.bmp", QorString(folder.c_str())));
    texture->SetDefinition(bitmap);
    return texture;
}

// Packs an opaque pixel with alpha in the high byte, then red, green and blue: Grey(128) is
// 0xFF808080. With three equal colour bytes, the largest of them is the level itself.
uint32_t Grey(uint8_t level) {
    return 0xFF000000u | static_cast<uint32_t>(level) << 16 | static_cast<uint32_t>(level) << 8 | level;
}

// 2 x 2 cells: white at (0, 0) and (1, 1), black at the others; u picks the column, v the row.
QorPicture Checker() {
    QorPicture picture;
    // All four pixels are written below, so the picture does not depend on what Allocate leaves in
    // them.
    picture.Allocate(2, 2);
    picture.At(0, 0) = Grey(255);
    picture.At(1, 1) = Grey(255);
    picture.At(1, 0) = Grey(0);
    picture.At(0, 1) = Grey(0);
    return picture;
}

QorPicture Solid(uint32_t pixel) {
    QorPicture picture;
    picture.Allocate(1, 1);
    picture.At(0, 0) = pixel;
    return picture;
}

// A flat grid of 4 x 4 vertices in z = 0 facing +z, each with channel 0 set to its cell centre
// on a 4 x 4 layout of the unit square, so that each row and column of the checker is hit.
std::unique_ptr<QorSurfacePolygonal> Grid(QorSurfaceInfoList* records, int32_t recordId) {
    // Points go in row by row, so vertex i sits in column i % 4 and row i / 4. The quads, the
    // coordinates below and IsWhite rely on this numbering.
    std::vector<QorVector> points;
    std::vector<mesh_test::Quad> quads;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            points.push_back(QorVector(x, y, 0, 1));
    // Corners run counter-clockwise seen from +z, which makes the grid face +z; the first quad is
    // 0, 1, 5, 4.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            quads.push_back({y * 4 + x, y * 4 + x + 1, (y + 1) * 4 + x + 1, (y + 1) * 4 + x});
    auto grid = mesh_test::MakeMesh(points, {}, quads);
    grid->SetSurfaceInfoList(records);
    grid->SetSurfaceInfoId(recordId);
    for (int i = 0; i < 16; ++i) {
        QorPolyVertex& v = grid->GetVertices()[static_cast<size_t>(i)];
        // Every channel of the vertex gets the same pair. The centres are 0.125, 0.375, 0.625 and
        // 0.875, two on each side of the checker's border at 0.5, so rounding cannot push a vertex
        // into the next cell. The division i / 4 is a whole-number one and gives the row.
        for (QorPolyTexCoord& channel : v.uvw)
            channel = {(i % 4 + 0.5f) / 4.0f, (i / 4 + 0.5f) / 4.0f, 0.0f, 0.0f};
    }
    return grid;
}

// How far vertex i moved along its input normal.
double Along(const QorSurfacePolygonal& result, const QorSurfacePolygonal& input, int i) {
    // The dot product of the move with the old normal is signed, so a vertex pushed inwards gives
    // a negative number. It equals the distance only for a unit normal, and a sideways move does
    // not show in it.
    const QorPolyVertex& before = input.GetVertices()[static_cast<size_t>(i)];
    const QorVector& after = result.GetVertices()[static_cast<size_t>(i)].position;
    return (after.x - before.position.x) * before.normal.x + (after.y - before.position.y) * before.normal.y +
           (after.z - before.position.z) * before.normal.z;
}

// The checker colour under a vertex of the grid: white when row and column halves agree.
bool IsWhite(int vertex) {
    // Vertex 5 (column 1, row 1) and vertex 10 (column 2, row 2) are white because both
    // comparisons agree; vertex 2 (column 2, row 0) is black.
    return (vertex % 4 < 2) == (vertex / 4 < 2);
}

// Holds a node with one polygon surface record, a checker texture among the resources and a
// modifier set to use it. The modifier is created for the stack but not appended, so the tests
// call it directly on their own meshes.
class DisplacementOnANode : public modifier_test::StackFixture {
protected:
    DisplacementOnANode() {
        auto* record = new QorSurfaceInfo(&node->GetSurfaceInfos(), QorSurface::kPolygonal, "Ground");
        recordId = node->GetSurfaceInfos().Add(record);
        checkerId = resources.Add(MakeBitmapTexture(Checker(), "Checker"));
        displacement = static_cast<QorModifierDisplacement*>(QorModifierDisplacement::Create(&Stack(), 0));
        displacement->SetTextureId(checkerId);
    }
    // No stack takes over this modifier, so the fixture deletes it. This body runs before the base
    // fixture is torn down, so the stack it was created for still exists.
    ~DisplacementOnANode() override { delete displacement; }

    // The modifier returns a new surface that the caller must delete, hence the unique_ptr. The
    // cast relies on a polygonal input giving a polygonal result.
    std::unique_ptr<QorSurfacePolygonal> Displaced(const QorSurfacePolygonal& input) {
        return std::unique_ptr<QorSurfacePolygonal>(
            static_cast<QorSurfacePolygonal*>(displacement->ModifySurfacePolygonal(input)));
    }
    int32_t AddTexture(const QorPicture& picture, const char* name) {
        return resources.Add(MakeBitmapTexture(picture, name));
    }

    int32_t recordId = -1;
    int32_t checkerId = -1;
    QorModifierDisplacement* displacement = nullptr;
};

// With strength 2 and center 0, white moves 255 / 256 x 2 = 1.9921875 and black stays. With center
// 0.5, white moves 0.9921875 outwards and black 1.0 inwards, so the center is the value that does
// not move.
TEST_F(DisplacementOnANode, CheckerCellsWithCenterZeroAndTheDefaultCenter) {
    const auto grid = Grid(&node->GetSurfaceInfos(), recordId);
    const struct {
        double center;
        double white, black;
    } cases[] = {{0.0, kWhite * 2.0, 0.0}, {0.5, (kWhite - 0.5) * 2.0, -0.5 * 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.center);
        displacement->SetStrength(2.0);
        displacement->SetCenter(c.center);
        const auto result = Displaced(*grid);
        for (int i = 0; i < 16; ++i) {
            // The normals point along +z, so x must come through unchanged to the last bit; Along
            // alone would miss a sideways move.
            EXPECT_EQ(result->GetVertices()[static_cast<size_t>(i)].position.x,
                      grid->GetVertices()[static_cast<size_t>(i)].position.x)
                << i;
            EXPECT_NEAR(Along(*result, *grid, i), IsWhite(i) ? c.white : c.black, 1e-12) << i;
        }
    }
}

// Each picture is a single pixel, so the vertex coordinates do not matter. Grey 128 reads as
// exactly 0.5, the center, and gives 0. White under maximum 0.75 is cut to 0.75 first, giving
// (0.75 - 0.5) x 2 = 0.5. In the last colour the green byte 0xE6 = 230 wins with 230 / 256,
// although the alpha byte is 0.
TEST_F(DisplacementOnANode, WorkedColoursAndThresholds) {
    auto quad = mesh_test::MakeQuad();
    const struct {
        const char* name;
        uint32_t pixel;
        double strength, center, maximum;
        double moved;
    } cases[] = {
        {"grey at the center stays", Grey(128), 0.1, 0.5, 1.0, 0.0},
        {"white, strength 2", Grey(255), 2.0, 0.5, 1.0, (kWhite - 0.5) * 2.0},
        {"white under maximum 0.75", Grey(255), 2.0, 0.5, 0.75, 0.5},
        {"largest of red, green, blue; alpha ignored", 0x0033E666u, 1.0, 0.0, 1.0, 0xE6 / 256.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same modifier serves all cases, so texture, strength, center and maximum are set
        // afresh each time; the minimum stays at its default of 0.
        displacement->SetTextureId(AddTexture(Solid(c.pixel), c.name));
        displacement->SetStrength(c.strength);
        displacement->SetCenter(c.center);
        displacement->SetMaximumThreshold(c.maximum);
        const auto result = Displaced(*quad);
        for (int i = 0; i < result->GetVertexCount(); ++i)
            EXPECT_NEAR(Along(*result, *quad, i), c.moved, 1e-12);
    }
}

// The channel setting selects only the mapping record that transforms the coordinates; the
// coordinates themselves come from channel 0 of the vertex.
TEST_F(DisplacementOnANode, ChannelZeroCoordinatesThroughTheChosenChannelsRecord) {
    auto grid = Grid(&node->GetSurfaceInfos(), recordId);
    // Channel 0 at u = 0.375 (a white column in row 0), channel 2 elsewhere: only channel 0 is read.
    for (QorPolyVertex& v : grid->GetVertices()) {
        // On the 2 x 2 checker, u = 0.375 falls in column 0 and u = 0.75 in column 1, both in row
        // 0. Reading channel 2 by mistake would therefore give black instead of white.
        v.uvw[0] = {0.375f, 0.125f, 0.0f, 0.0f};
        v.uvw[2] = {0.75f, 0.125f, 0.0f, 0.0f};
    }
    // With center 0 and strength 1 the distance is the texture value itself, so the checks compare
    // directly with kWhite or 0.
    displacement->SetCenter(0.0);
    displacement->SetStrength(1.0);
    displacement->SetChannel(2);
    EXPECT_NEAR(Along(*Displaced(*grid), *grid, 0), kWhite, 1e-12) << "channel 2's record is plain";
    // Channel 2's record doubles u: 0.375 is read at 0.75, a black cell.
    node->GetSurfaceInfos().FindById(recordId)->GetMapping().GetChannel(2)->SetScale(0, 2.0);
    EXPECT_NEAR(Along(*Displaced(*grid), *grid, 0), 0.0, 1e-12);
    // The doubled scale stays on channel 2's record from here on, so white again shows that the
    // scale does not leak into other channels.
    displacement->SetChannel(0);
    EXPECT_NEAR(Along(*Displaced(*grid), *grid, 0), kWhite, 1e-12) << "channel 0's record is plain";
    // A channel without a record reads the raw coordinates.
    displacement->SetChannel(7);
    EXPECT_NEAR(Along(*Displaced(*grid), *grid, 0), kWhite, 1e-12);
}

// Without a usable texture the modifier still returns a finished mesh: positions are kept, normals
// are computed anew.
TEST_F(DisplacementOnANode, NoTextureLeavesThePositionsButRebuildsTheRest) {
    auto split = mesh_test::MakeSplitCube();
    split->WeldVertices(1e-9, false);
    // A deliberately wrong normal, to show the rebuild. If it were copied, x would stay 1; an even
    // average of three cube faces has components of size 0.577, well under the 0.9 tested below.
    split->GetVertices()[0].normal = QorVector(1, 0, 0, 0);
    // -1 is the value of an unset texture; the other two are ids under which this fixture has
    // added no resource.
    for (int32_t id : {-1, 12345, recordId + 1000}) {
        displacement->SetTextureId(id);
        const auto result = Displaced(*split);
        for (size_t i = 0; i < split->GetVertices().size(); ++i)
            EXPECT_EQ(result->GetVertices()[i].position.z, split->GetVertices()[i].position.z) << id;
        EXPECT_LT(result->GetVertices()[0].normal.x, 0.9) << "the ring's normal is averaged again";
    }
    // A resource of another kind under the id displaces nothing either.
    auto* material = new QorResource(QorResource::kMaterial, "Paint", nullptr, -1, nullptr);
    // The id is found this time but names a material, so the kind has to be checked before the
    // resource is used as a texture.
    displacement->SetTextureId(resources.Add(material));
    const auto result = Displaced(*split);
    EXPECT_EQ(result->GetVertices()[3].position.x, split->GetVertices()[3].position.x);
}

// A mesh without rings is displaced in one pass over a fresh copy: the same bytes as moving a
// copy's vertices one by one and settling them, with the texture and without.
TEST_F(DisplacementOnANode, OnePassCopyMatchesMovingAndSettling) {
    auto grid = Grid(&node->GetSurfaceInfos(), recordId);
    // Uneven heights and coordinates, so that normals and box depend on every vertex.
    for (size_t i = 0; i < grid->GetVertices().size(); ++i) {
        QorPolyVertex& vertex = grid->GetVertices()[i];
        vertex.position.z = 0.1 * static_cast<double>((i * 7) % 5);
        vertex.uvw[0] = {static_cast<float>((i * 3) % 4) / 4.0f, static_cast<float>(i % 3) / 3.0f, 0.0f, 0.0f};
    }
    // The heights were changed by hand, so the mesh and then its normals are brought up to date
    // before the input is used: the displacement follows these normals.
    grid->UpdateMesh(0);
    grid->ComputeVertexNormals();
    displacement->SetStrength(1.5);
    // The expected mesh calls DisplacePoint with the texture itself, while the modifier has to
    // find it through its id.
    const auto* texture = static_cast<const QorTexture*>(resources.Find(checkerId, false));
    for (int32_t id : {checkerId, -1}) {
        SCOPED_TRACE(id);
        displacement->SetTextureId(id);
        std::unique_ptr<QorSurfacePolygonal> expected(grid->Clone());
        for (QorPolyVertex& vertex : expected->GetVertices()) {
            double u = vertex.uvw[0].u, v = vertex.uvw[0].v, w = vertex.uvw[0].w;
            // Works in place on double copies, so the stored float coordinates of the vertex stay
            // as they were.
            grid->GetSurfaceInfo()->GetMapping().TransformUVW(0, u, v, w);
            if (id != -1)
                vertex.position = displacement->DisplacePoint(*texture, vertex.position, vertex.normal, u, v, w);
        }
        // Settling waits until the last vertex has moved, because normals and box depend on
        // neighbouring vertices too.
        QorMeshFinish::SettleMovedVertices(*expected);
        QorMeshFinish::RebuildVolume(*expected, *grid);
        const auto result = Displaced(*grid);
        // Comparing saved bytes allows no rounding difference, so both ways must do the same
        // arithmetic in the same order.
        EXPECT_EQ(mesh_test::SaveBytes(*result), mesh_test::SaveBytes(*expected));
    }
}

// A mesh above the size the pool splits: one thread and eight give the bytes of moving the
// points one by one and settling them, with and without rings.
TEST_F(DisplacementOnANode, ALargeMeshIsTheSameOnOneThreadAndOnEight) {
    constexpr int kSide = 330; // (330 + 1)^2 = 109,561 vertices
    std::vector<QorVector> points;
    std::vector<mesh_test::Quad> quads;
    for (int y = 0; y <= kSide; ++y) {
        for (int x = 0; x <= kSide; ++x)
            points.push_back(QorVector(x, y, 0.1 * ((x * 7 + y) % 5), 1));
    }
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // The vertex at column x, row y; a + kSide + 1 is the one a row further on, so the
            // quad winds as in Grid.
            const int32_t a = y * (kSide + 1) + x;
            quads.push_back({a, a + 1, a + kSide + 2, a + kSide + 1});
        }
    }
    auto plain = mesh_test::MakeMesh(points, {}, quads);
    plain->SetSurfaceInfoList(&node->GetSurfaceInfos());
    plain->SetSurfaceInfoId(recordId);
    for (size_t i = 0; i < plain->GetVertices().size(); ++i) {
        // 331 is kSide + 1, the vertices in a row, and must change with it. Coordinates run from 0
        // to 330 / 331 and stay below 1.
        plain->GetVertices()[i].uvw[0] = {static_cast<float>(i % 331) / 331.0f, static_cast<float>(i / 331) / 331.0f,
                                          0.0f, 0.0f};
    }
    plain->ComputeVertexNormals();
    // Cloned after the normals are computed, so both inputs start from the same ones and differ
    // only in the links.
    std::unique_ptr<QorSurfacePolygonal> seamed(plain->Clone());
    // Forty separate pairs spread over the mesh; the highest index, 39 x 2711 + 1 = 105,730, is
    // still below the 109,561 vertices.
    for (int32_t k = 0; k < 40; ++k)
        seamed->LinkVertices(k * 2711, k * 2711 + 1);
    displacement->SetStrength(1.5);
    const auto* texture = static_cast<const QorTexture*>(resources.Find(checkerId, false));
    for (const QorSurfacePolygonal* input : {plain.get(), seamed.get()}) {
        SCOPED_TRACE(input == plain.get() ? "without rings" : "with rings");
        std::unique_ptr<QorSurfacePolygonal> expected(input->Clone());
        // Moves each vertex for itself, without regard to rings; bringing linked vertices together
        // is left to the calls after the loop.
        for (QorPolyVertex& vertex : expected->GetVertices()) {
            double u = vertex.uvw[0].u, v = vertex.uvw[0].v, w = vertex.uvw[0].w;
            input->GetSurfaceInfo()->GetMapping().TransformUVW(0, u, v, w);
            vertex.position = displacement->DisplacePoint(*texture, vertex.position, vertex.normal, u, v, w);
        }
        QorMeshFinish::SettleMovedVertices(*expected);
        QorMeshFinish::RebuildVolume(*expected, *input);
        QorParallel::SetThreadCount(1);
        const auto one = Displaced(*input);
        QorParallel::SetThreadCount(8);
        const auto eight = Displaced(*input);
        // The thread count outlives this test, so it is set back to 0 before anything is compared.
        QorParallel::SetThreadCount(0);
        EXPECT_EQ(mesh_test::SaveBytes(*one), mesh_test::SaveBytes(*expected));
        EXPECT_EQ(mesh_test::SaveBytes(*eight), mesh_test::SaveBytes(*expected));
    }
}

TEST_F(DisplacementOnANode, SeamVerticesStayTogetherAndNURBSPassThrough) {
    auto split = mesh_test::MakeSplitCube();
    split->WeldVertices(1e-9, false);
    // Different coordinates on the two sides of each seam.
    for (size_t i = 0; i < split->GetVertices().size(); ++i)
        split->GetVertices()[i].uvw[0] = {(i % 2) ? 0.1f : 0.9f, 0.1f, 0.0f, 0.0f};
    displacement->SetStrength(1.0);
    const auto result = Displaced(*split);
    for (int32_t v = 0; v < result->GetVertexCount(); ++v) {
        // Starts at 1 to skip the first entry of the ring. The positions must be identical, not
        // just close, for the seam to stay shut.
        for (int n = 1; n < result->GetLinkedVertexCount(v); ++n) {
            const QorVector& a = result->GetVertices()[static_cast<size_t>(v)].position;
            const QorVector& b = result->GetVertices()[static_cast<size_t>(result->GetLinkedVertex(v, n))].position;
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.z, b.z);
        }
    }
    QorSurfaceNURBS grid(nullptr);
    nurbs_test::AddGridPatch(grid, 4, 4, nurbs_test::FlatGrid);
    std::unique_ptr<QorSurface> passed(displacement->ModifySurfaceNURBS(grid));
    EXPECT_EQ(mesh_test::SaveBytes(*passed), mesh_test::SaveBytes(grid));
}

TEST_F(DisplacementOnANode, OnTheStackWithTheLog) {
    QorEventManager log;
    QorModifier::SetEventLog(&log);
    AddConstructor(4);
    // A second modifier beside the fixture's own. It is handed to the stack and not deleted here.
    auto* modifier = static_cast<QorModifierDisplacement*>(QorModifierDisplacement::Create(&Stack(), 0));
    modifier->SetTextureId(AddTexture(Solid(Grey(255)), "White"));
    modifier->SetCenter(0.0);
    modifier->SetStrength(1.0);
    Stack().Append(modifier, modifier->GetDescriptor(), -1);
    Stack().Evaluate();
    // The log pointer is static and the log is a local, so it is detached before the ASSERT below
    // can leave the test early.
    QorModifier::SetEventLog(nullptr);
    QorObject* object = Result(Stack().GetFinalResultId());
    ASSERT_NE(object, nullptr);
    const auto* surface = static_cast<const QorSurfacePolygonal*>(object->GetSurface(0));
    EXPECT_NEAR(std::fabs(surface->GetVertices()[0].position.z), kWhite, 1e-12) << "along the grid's normal";
    // Takes the last event, since other steps of the evaluation may have logged before it.
    const QorEvent event = log.GetEvent(log.GetCount() - 1);
    EXPECT_EQ(event.GetSource(), QorString("QorModifierDisplacement"));
    EXPECT_EQ(event.GetDescription(), QorString("ModifySurfacePolygonal : Grid"));
}

// A script line answers 1 when accepted, 0 when the word is not one of this modifier's, and -1
// with a message when the value is bad.
TEST_F(DisplacementOnANode, ScriptWords) {
    QorModifierDisplacement& d = *displacement;
    resources.Add(new QorResource(QorResource::kMaterial, "Paint", nullptr, -1, nullptr));
    const int32_t bricks = AddTexture(Solid(Grey(10)), "Bricks");
    EXPECT_EQ(surface_modifier_test::Script(d, "texture Bricks", true).result, 1);
    EXPECT_EQ(d.GetTextureId(), checkerId) << "test mode stores nothing";
    // Values are stored as given: a minimum above the maximum, a center above its track's maximum
    // and a negative strength are all accepted.
    for (const char* line : {"texture Bricks", "channel 11", "strength -4", "center 2", "min 0.5", "max 0.25"})
        EXPECT_EQ(surface_modifier_test::Script(d, line).result, 1) << line;
    EXPECT_EQ(d.GetTextureId(), bricks);
    EXPECT_EQ(d.GetChannel(), 11) << "no range check";
    EXPECT_EQ(d.GetStrength(), -4.0) << "not clamped";
    EXPECT_EQ(d.GetCenter(), 2.0);
    EXPECT_DOUBLE_EQ(d.GetMinimumThreshold(), 0.5);
    EXPECT_DOUBLE_EQ(d.GetMaximumThreshold(), 0.25);
    EXPECT_EQ(surface_modifier_test::Script(d, "type normal").result, 0);
    const struct {
        const char* line;
        const char* message;
        bool testMode;
    } failures[] = {{"texture Paint", "Texture resource is not a texture resource - possible name conflict.", false},
                    {"texture Nowhere", "Texture not found.", false},
                    {"texture Nowhere", "Texture not found.", true},
                    {"texture", "Texture name expected.", false},
                    {"channel x", "Int value expected.", false},
                    {"min x", "Float value expected.", false}};
    // The unknown texture is reported in test mode too, so the name is looked up even when nothing
    // would be stored.
    for (const auto& f : failures) {
        const auto answer = surface_modifier_test::Script(d, f.line, f.testMode);
        EXPECT_EQ(answer.result, -1) << f.line;
        EXPECT_EQ(answer.text, f.message) << f.line;
    }
    EXPECT_EQ(d.GetTextureId(), bricks);
}

// The index of a track is part of what is checked: the control ids run on from 2341 for the edit
// fields and from 2346 for the sliders, so track 2 has 2343 and 2348.
TEST(QorModifierDisplacement, TracksInTableOrder) {
    QorModifierDisplacement d(nullptr, nullptr, 0);
    EXPECT_EQ(d.GetTextureId(), -1);
    EXPECT_EQ(d.GetChannel(), 0);
    const char* names[] = {"Strength", "Center", "Minimum Threshold", "Maximum Threshold"};
    const double defaults[] = {0.1, 0.5, 0.0, 1.0};
    ASSERT_EQ(d.GetAnimatable().GetCount(), 4) << "the texture and the channel are not animatable";
    for (int i = 0; i < 4; ++i) {
        const QorController* track = d.GetAnimatable().GetAt(i);
        EXPECT_EQ(track->GetName(), QorString(names[i]));
        EXPECT_EQ(track->GetDefault(), defaults[i]);
        EXPECT_EQ(track->GetEditControlId(), 2341 + i);
        EXPECT_EQ(track->GetSliderControlId(), 2346 + i);
        EXPECT_EQ(track->GetMaximum(), i == 0 ? 10000.0 : 1.0);
    }
}

} // namespace
