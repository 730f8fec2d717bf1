#include "viewport/GLTestSupport.h"

#include "scene/MeshTestSupport.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "viewport/QorGLDrawCommands.h"
#include "viewport/QorGLStateGuard.h"
#include "viewport/QorGLVertexBuffer.h"

#include <QOpenGLWidget>

#include <memory>
#include <thread>

namespace {

using gl_test::GLFixture;
using Pixel = std::array<int, 3>;

std::unique_ptr<QorSurfacePolygonal> Triangle(bool clockwise) {
    const QorVector a(0, 0, 0, 1), b(1, 0, 0, 1), c(0, 1, 0, 1);
    return clockwise ? mesh_test::MakeMesh({c, b, a}, {{0, 1, 2}}, {})
                     : mesh_test::MakeMesh({a, b, c}, {{0, 1, 2}}, {});
}

class QorDrawingSystemGL : public GLFixture {
protected:
    void DrawRed(QorSurface* surface, int32_t flags = 0) {
        system_->AddDrawCommand(new QorGLDrawMaterial(*system_, 1.0f, 0.0f, 0.0f, 1.0f));
        system_->AddDrawCommand(new QorGLDrawSurface(*system_, surface, flags));
    }
};

} // namespace

TEST_F(QorDrawingSystemGL, ContextIsAtLeast33) {
    const QSurfaceFormat format = QOpenGLContext::currentContext()->format();
    EXPECT_GE(format.majorVersion() * 10 + format.minorVersion(), 33);
}

// The handedness decision: +X right, +Y up; a triangle counter-clockwise on screen faces the
// viewer (its engine normal points at the camera) and shows; the clockwise one is culled; flipped
// normals turn both round; double-sided shows both.
TEST_F(QorDrawingSystemGL, TriangleOfKnownWindingShowsOrIsCulled) {
    const Pixel red{255, 0, 0};
    // A back face shown double-sided gets no light from the front: the ambient 0.3 alone.
    const Pixel back{76, 0, 0};
    const struct {
        const char* name;
        bool clockwise, flip, doubleSided, shown;
        Pixel color;
    } cases[] = {
        {"counter-clockwise", false, false, false, true, red},
        {"clockwise", true, false, false, false, red},
        {"counter-clockwise flipped", false, true, false, false, red},
        {"clockwise flipped", true, true, false, true, red},
        {"clockwise double sided", true, false, true, true, back},
    };
    for (const auto& c : cases) {
        QorSurfacePolygonal* triangle = Own(Triangle(c.clockwise));
        triangle->GetSurfaceInfo()->SetFlipNormals(c.flip);
        triangle->GetSurfaceInfo()->SetDoubleSided(c.doubleSided);
        DrawRed(triangle);
        const auto pixels = Capture();
        if (c.shown) {
            // Lit head-on when the normal faces the light: ambient 0.3 + 0.7.
            EXPECT_EQ(AtWorld(pixels, 0.25, 0.25), c.color) << c.name;
        } else {
            EXPECT_EQ(AtWorld(pixels, 0.25, 0.25), Background()) << c.name;
        }
        EXPECT_EQ(AtWorld(pixels, -0.25, 0.25), Background()) << c.name << ": +X is to the right";
        EXPECT_EQ(AtWorld(pixels, 0.25, -0.25), Background()) << c.name << ": +Y is up";
    }
}

TEST_F(QorDrawingSystemGL, RedCubeWhereTheProjectionPutsItAndMovedByItsWorldTransform) {
    QorSurfacePolygonal* cube = Own(mesh_test::MakeCube());
    // Flat: the front face takes its own normal, so it is lit evenly.
    cube->GetSurfaceInfo()->SetSmooth(false);
    DrawRed(cube);
    auto pixels = Capture();
    EXPECT_EQ(AtWorld(pixels, 0.5, 0.5), (Pixel{255, 0, 0}));
    EXPECT_EQ(AtWorld(pixels, 0.03, 0.97), (Pixel{255, 0, 0}));
    EXPECT_EQ(AtWorld(pixels, -0.03, 0.5), Background());
    EXPECT_EQ(AtWorld(pixels, 0.5, 1.03), Background());
    EXPECT_EQ(AtWorld(pixels, 1.5, 1.5), Background());

    system_->AddDrawCommand(new QorGLDrawTransform(*system_, -1, MatrixTranslation(QorVector(-1.5, -1.5, 0, 0))));
    DrawRed(cube);
    pixels = Capture();
    EXPECT_EQ(AtWorld(pixels, -1.0, -1.0), (Pixel{255, 0, 0}));
    EXPECT_EQ(AtWorld(pixels, 0.5, 0.5), Background());
    EXPECT_EQ(system_->GetMeshBuildCount(), 1) << "the cached mesh served both frames";
}

TEST_F(QorDrawingSystemGL, EdgesComeOutInTheirAmbientColour) {
    QorSurfacePolygonal* cube = Own(mesh_test::MakeCube());
    system_->shadingMode = 0;
    const struct {
        int32_t flags;
        Pixel line;
    } cases[] = {{0, {51, 153, 255}}, {1, {255, 255, 255}}, {4, {255, 128, 0}}};
    for (const auto& c : cases) {
        system_->AddDrawCommand(new QorGLDrawMaterial(*system_, 0.2f, 0.6f, 1.0f, 1.0f));
        system_->AddDrawCommand(new QorGLDrawSurface(*system_, cube, c.flags));
        const auto pixels = Capture();
        int lineCount = 0, other = 0;
        for (int y = 0; y < gl_test::kSize; ++y)
            for (int x = 0; x < gl_test::kSize; ++x) {
                const Pixel p = At(pixels, x, y);
                if (p == c.line)
                    ++lineCount;
                else if (p != Background())
                    ++other;
            }
        EXPECT_GE(lineCount, 4 * 14) << c.flags << ": the square outline of the cube";
        EXPECT_EQ(other, 0) << c.flags;
    }
}

TEST_F(QorDrawingSystemGL, LinesAndPointsAndEveryCommandLeavesTheStateAsItFoundIt) {
    ASSERT_TRUE(system_->BeginFrame());
    system_->Execute();
    const QorGLDeviceState before = system_->State();
    QorGLDrawLines lines(*system_, {QorVector(-1, 0, 0, 1), QorVector(1, 0, 0, 1)}, 1, 1, 0, 0, 1, true, true);
    QorGLDrawPoints points(*system_, {QorVector(0, 1, 0, 1)}, 1, 0, 1, 0, 1, 5.0);
    QorSurfacePolygonal* cube = Own(mesh_test::MakeCube());
    QorGLDrawSurface surface(*system_, cube, 1);
    for (QorGLDrawCommand* command : std::initializer_list<QorGLDrawCommand*>{&lines, &points, &surface}) {
        command->Execute();
        const QorGLDeviceState& after = system_->State();
        EXPECT_EQ(after.lighting, before.lighting) << command->GetKind();
        EXPECT_EQ(after.depthAlways, before.depthAlways) << command->GetKind();
        EXPECT_EQ(after.alphaBlend, before.alphaBlend) << command->GetKind();
        EXPECT_EQ(after.cull, before.cull) << command->GetKind();
        EXPECT_EQ(after.pointSize, before.pointSize) << command->GetKind();
        EXPECT_EQ(after.ambient.r, before.ambient.r) << command->GetKind();
        EXPECT_EQ(after.material.diffuse.r, before.material.diffuse.r) << command->GetKind();
    }
    // Lines keep their colour at 35 % alpha whatever alpha they are given.
    EXPECT_EQ(lines.GetVertices()[0].color, 0x59FF0000u);

    system_->AddDrawCommand(
        new QorGLDrawLines(*system_, {QorVector(-2, 0.5, 0, 1), QorVector(2, 0.5, 0, 1)}, 1, 1, 0, 0, 1, false, false));
    system_->AddDrawCommand(new QorGLDrawPoints(*system_, {QorVector(-1, -1, 0, 1)}, 1, 0, 0, 1, 1, 4.0));
    const auto pixels = Capture();
    EXPECT_EQ(At(pixels, 10, 24), (Pixel{255, 0, 0}));
    EXPECT_EQ(AtWorld(pixels, -1.0, -1.0), (Pixel{0, 0, 255}));
}

TEST_F(QorDrawingSystemGL, EditedSurfaceIsRebuiltAndAnUnchangedOneIsNot) {
    QorSurfacePolygonal* cube = Own(mesh_test::MakeCube());
    cube->GetSurfaceInfo()->SetSmooth(false);
    DrawRed(cube);
    EXPECT_EQ(system_->GetMeshBuildCount(), 1);
    const int32_t first = cube->GetDisplaySlot();
    EXPECT_GE(first, 0);
    EXPECT_FALSE(cube->IsGeometryChanged());
    Capture();
    DrawRed(cube);
    EXPECT_EQ(system_->GetMeshBuildCount(), 1);
    Capture();

    // An edit marks the surface dirty: a new mesh under a new id, the old one released.
    for (QorPolyVertex& vertex : cube->GetVertices())
        vertex.position.x -= 1.5;
    cube->UpdateMesh(0);
    cube->SetGeometryChanged(true);
    DrawRed(cube);
    EXPECT_EQ(system_->GetMeshBuildCount(), 2);
    EXPECT_GT(cube->GetDisplaySlot(), first);
    EXPECT_EQ(system_->FindRenderObject(first), nullptr);
    const auto pixels = Capture();
    EXPECT_EQ(AtWorld(pixels, -1.0, 0.5), (Pixel{255, 0, 0}));
    EXPECT_EQ(AtWorld(pixels, 0.5, 0.5), Background());

    // A changed record rebuilds too, and has its flag cleared.
    cube->GetSurfaceInfo()->SetChanged(true);
    DrawRed(cube);
    EXPECT_EQ(system_->GetMeshBuildCount(), 3);
    EXPECT_FALSE(cube->GetSurfaceInfo()->IsChanged());
    system_->ClearDrawList();
    // A mesh lost from the cache (all released) is built again rather than never shown.
    system_->ReleaseAllRenderObjects();
    DrawRed(cube);
    EXPECT_EQ(system_->GetMeshBuildCount(), 4);
    system_->ClearDrawList();
}

TEST_F(QorDrawingSystemGL, SurfaceDestroyedOnAnotherThreadIsFreedAtTheNextPaint) {
    auto cube = mesh_test::MakeCube();
    DrawRed(cube.get());
    Capture();
    const int32_t id = cube->GetDisplaySlot();
    ASSERT_NE(system_->FindRenderObject(id), nullptr);
    std::thread([&cube] { cube.reset(); }).join();
    EXPECT_NE(system_->FindRenderObject(id), nullptr) << "nothing is freed outside a paint";
    EXPECT_EQ(system_->GetCache().GetQueuedCount(), 1);
    ASSERT_TRUE(system_->BeginFrame());
    EXPECT_EQ(system_->FindRenderObject(id), nullptr);
    EXPECT_EQ(system_->GetCache().GetCount(), 0);
}

// A buffer dies in the context that made it: queued while another context is current, deleted at
// its maker's next frame; once its maker is gone, at any context's next frame.
TEST_F(QorDrawingSystemGL, ABufferIsDeletedByTheContextThatMadeIt) {
    const auto makeContext = [this] {
        auto context = std::make_unique<QOpenGLContext>();
        context->setFormat(context_->format());
        context->setShareContext(context_.get());
        EXPECT_TRUE(context->create());
        return context;
    };
    const auto madeBuffer = [this] {
        unsigned name = 0;
        system_->GL()->glGenBuffers(1, &name);
        system_->GL()->glBindBuffer(GL_ARRAY_BUFFER, name);
        system_->GL()->glBindBuffer(GL_ARRAY_BUFFER, 0);
        return name;
    };
    const auto exists = [this](unsigned name) { return system_->GL()->glIsBuffer(name) == GL_TRUE; };
    ASSERT_TRUE(system_->BeginFrame());
    const uint32_t maker = system_->GetContextKey();
    const unsigned first = madeBuffer();
    std::unique_ptr<QOpenGLContext> other = makeContext();
    ASSERT_TRUE(other->makeCurrent(surface_.get()));
    ASSERT_TRUE(system_->BeginFrame());
    ASSERT_NE(system_->GetContextKey(), maker);
    system_->QueueBufferDeletion(maker, first);
    EXPECT_TRUE(exists(first)) << "deleted by another context";
    ASSERT_TRUE(system_->BeginFrame());
    EXPECT_TRUE(exists(first));
    ASSERT_TRUE(context_->makeCurrent(surface_.get()));
    ASSERT_TRUE(system_->BeginFrame());
    EXPECT_FALSE(exists(first));
    // Deleted at once in its own context.
    const unsigned own = madeBuffer();
    system_->QueueBufferDeletion(maker, own);
    EXPECT_FALSE(exists(own));

    // Made in a context that goes before it could delete it.
    std::unique_ptr<QOpenGLContext> gone = makeContext();
    ASSERT_TRUE(gone->makeCurrent(surface_.get()));
    ASSERT_TRUE(system_->BeginFrame());
    const uint32_t goneKey = system_->GetContextKey();
    const unsigned orphan = madeBuffer();
    ASSERT_TRUE(context_->makeCurrent(surface_.get()));
    ASSERT_TRUE(system_->BeginFrame());
    system_->QueueBufferDeletion(goneKey, orphan);
    EXPECT_TRUE(exists(orphan));
    gone.reset();
    ASSERT_TRUE(context_->makeCurrent(surface_.get()));
    ASSERT_TRUE(system_->BeginFrame());
    EXPECT_FALSE(exists(orphan));
    other.reset();
    ASSERT_TRUE(context_->makeCurrent(surface_.get()));
}

TEST_F(QorDrawingSystemGL, MaterialOfAMissingNodeDrawsNothing) {
    QorGLDrawMaterial material(*system_, 12345, 7);
    EXPECT_FALSE(material.OwnsObject());
    EXPECT_FALSE(material.Execute());
    // Handed the node rather than its id, a node the program's world does not hold is missing too.
    QorWorld world(nullptr);
    auto* node =
        new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 1, nullptr);
    world.GetRoot()->AddChild(node);
    QorGLDrawMaterial byNode(*system_, *node, 7);
    EXPECT_EQ(byNode.GetNodeId(), node->GetId());
    EXPECT_FALSE(byNode.OwnsObject());
    EXPECT_FALSE(byNode.Execute());
}

TEST_F(QorDrawingSystemGL, PresentViewWithoutAClientDrawsNothingAndAnswersTrue) {
    QOpenGLWidget widget;
    system_->AddDrawCommand(new QorGLDrawMarker(*system_, 0));
    EXPECT_TRUE(system_->PresentView(0, &widget, 0, 0, 0, 100));
    EXPECT_TRUE(system_->PresentView(0, &widget, 0, 0, 100, -2));
    EXPECT_TRUE(system_->PresentView(0, &widget, -1, 0, 100, 100));
    EXPECT_EQ(system_->GetDrawCommandCount(), 1) << "the list waits for a frame that draws";
    EXPECT_FALSE(system_->PresentView(0, nullptr, 0, 0, 100, 100));
    EXPECT_TRUE(system_->PresentView(0, &widget, 0, 0, 100, 100));
    EXPECT_EQ(system_->GetDrawCommandCount(), 0);
}

class QorDrawingSystemGLSampled : public QorDrawingSystemGL {
protected:
    void SetUp() override { Start(4); }
};

TEST_F(QorDrawingSystemGLSampled, SupersampledCaptureAveragesAlongEdges) {
    QorSurfacePolygonal* triangle = Own(Triangle(false));
    auto blended = [&](bool supersample) {
        DrawRed(triangle);
        const auto pixels = Capture(supersample);
        int count = 0;
        for (int y = 0; y < gl_test::kSize; ++y)
            for (int x = 0; x < gl_test::kSize; ++x) {
                const Pixel p = At(pixels, x, y);
                if (p != Background() && p != Pixel{255, 0, 0})
                    ++count;
            }
        EXPECT_EQ(AtWorld(pixels, 0.25, 0.25), (Pixel{255, 0, 0}));
        return count;
    };
    EXPECT_EQ(blended(false), 0);
    EXPECT_GE(blended(true), 8) << "the diagonal edge is averaged";
}

// Small display meshes share one buffer per vertex layout; a mesh placed before the buffer grew
// draws the same pixels from the grown one, and a long stream keeps a buffer of its own.
TEST_F(QorDrawingSystemGL, AMeshPlacedBeforeTheSharedBufferGrewDrawsTheSame) {
    QorSurfacePolygonal* cube = Own(mesh_test::MakeCube());
    cube->GetSurfaceInfo()->SetSmooth(false);
    for (const int32_t flags : {0, 1})
        DrawRed(cube, flags);
    const auto before = Capture();
    ASSERT_EQ(AtWorld(before, 0.5, 0.5), (Pixel{255, 0, 0}));
    QorGLVertexArena& faces = system_->GetArena(QorGLVertexBuffer::kFace);
    const unsigned firstBuffer = faces.GetBuffer();
    const int64_t firstCapacity = faces.GetCapacity();
    ASSERT_NE(firstBuffer, 0u);

    // Far off to the side: drawn, they would change no pixel of the capture.
    std::vector<QorFaceVertex> far(static_cast<size_t>(QorGLVertexArena::kLargestPlaced),
                                   QorFaceVertex{1000.0f, 1000.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f});
    std::vector<std::unique_ptr<QorGLVertexBuffer>> fillers;
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(std::make_unique<QorGLVertexBuffer>(*system_, QorGLVertexBuffer::kFace));
        ASSERT_TRUE(fillers.back()->Upload(far.data(), static_cast<int32_t>(far.size()), {}));
        EXPECT_TRUE(fillers.back()->IsPlaced()) << i;
    }
    EXPECT_GT(faces.GetCapacity(), firstCapacity);
    EXPECT_NE(faces.GetBuffer(), firstBuffer) << "a grown buffer has a new name";
    far.push_back(far.back());
    QorGLVertexBuffer own(*system_, QorGLVertexBuffer::kFace);
    ASSERT_TRUE(own.Upload(far.data(), static_cast<int32_t>(far.size()), {}));
    EXPECT_FALSE(own.IsPlaced()) << "a stream past the largest placed one";

    for (const int32_t flags : {0, 1})
        DrawRed(cube, flags);
    EXPECT_EQ(Capture(), before);
    EXPECT_EQ(system_->GetMeshBuildCount(), 1) << "the mesh was not built again";

    // Freed runs come back to the buffer whole.
    const int64_t freeBefore = faces.GetFreeVertices();
    fillers.clear();
    EXPECT_EQ(faces.GetFreeVertices(), freeBefore + 3 * int64_t{QorGLVertexArena::kLargestPlaced});
}

// Draws of one state one after another whose vertices follow one another in the shared buffer go to
// the driver as one call; in another order, or with a colour set between them, each is a call of its
// own. The joined call draws the same picture.
TEST_F(QorDrawingSystemGL, DrawsOfOneStateInARowGoToTheDriverAsOne) {
    system_->shadingMode = 0;
    std::vector<QorSurfacePolygonal*> squares;
    for (int i = 0; i < 3; ++i) {
        const double x = -1.5 + i;
        squares.push_back(Own(mesh_test::MakeMesh({QorVector(x, -0.4, 0, 1), QorVector(x + 0.8, -0.4, 0, 1),
                                                   QorVector(x + 0.8, 0.4, 0, 1), QorVector(x, 0.4, 0, 1)},
                                                  {}, {{0, 1, 2, 3}})));
    }
    const auto frame = [&](const std::vector<int>& order, bool colourBetween) {
        system_->AddDrawCommand(new QorGLDrawMaterial(*system_, 0.2f, 0.6f, 1.0f, 1.0f));
        for (const int i : order) {
            if (colourBetween)
                system_->AddDrawCommand(new QorGLDrawMaterial(*system_, 0.2f, 0.6f, i == 1 ? 0.5f : 1.0f, 1.0f));
            system_->AddDrawCommand(new QorGLDrawSurface(*system_, squares[static_cast<size_t>(i)], 0));
        }
        const int64_t before = system_->GetDriverDrawCount();
        std::vector<uint8_t> pixels = Capture();
        return std::make_pair(system_->GetDriverDrawCount() - before, std::move(pixels));
    };
    // The first frame places the squares' edges in the shared buffer in this order; each upload
    // sends the draw held before it.
    EXPECT_EQ(frame({0, 1, 2}, false).first, 3);
    const auto inOrder = frame({0, 1, 2}, false);
    const auto reversed = frame({2, 1, 0}, false);
    const auto coloured = frame({0, 1, 2}, true);
    EXPECT_EQ(inOrder.first, 1);
    EXPECT_EQ(reversed.first, 3);
    EXPECT_EQ(coloured.first, 3);
    EXPECT_EQ(inOrder.second, reversed.second);
    EXPECT_NE(inOrder.second, coloured.second);
    EXPECT_EQ(frame({0, 1, 2}, false), inOrder);
}

namespace {

// A square facing the camera, lit by the fixture's light head on, in a material of this specular colour
// and power, with specular on or off.
class LitSquare : public QorGLDrawCommand {
public:
    LitSquare(QorDrawingSystem& system, QorGLVertexBuffer& square, bool specular, const QorColor& colour,
              float emissiveAlpha)
        : QorGLDrawCommand(system), square_(square), specular_(specular), colour_(colour),
          emissiveAlpha_(emissiveAlpha) {}
    bool Execute() override {
        QorGLStateGuard guard(system_);
        QorGLDeviceState& state = system_.State();
        state.lighting = true;
        state.specularEnable = specular_;
        state.material.diffuse = state.material.ambient = QorColor(0.2f, 0.2f, 0.2f, 1.0f);
        state.material.specular = colour_;
        state.material.emissive = QorColor(0.0f, 0.0f, 0.0f, emissiveAlpha_);
        state.material.power = specular_ ? 1.0f : 64.0f;
        square_.Draw(GL_TRIANGLES, false, false);
        return true;
    }

private:
    QorGLVertexBuffer& square_;
    bool specular_;
    QorColor colour_;
    float emissiveAlpha_;
};

} // namespace

// The program leaves a value that a draw does not read (the specular colour and power with specular off,
// the emissive alpha) as it was: the next draw that reads it still gets its own.
TEST_F(QorDrawingSystemGL, AValueADrawDoesNotReadIsStillSetForTheNextThatDoes) {
    ASSERT_TRUE(system_->BeginFrame());
    const QorFaceVertex corners[6] = {{-1, -1, 0, 0, 0, -1, 0, 0}, {1, -1, 0, 0, 0, -1, 0, 0},
                                      {1, 1, 0, 0, 0, -1, 0, 0},   {-1, -1, 0, 0, 0, -1, 0, 0},
                                      {1, 1, 0, 0, 0, -1, 0, 0},   {-1, 1, 0, 0, 0, -1, 0, 0}};
    QorGLVertexBuffer square(*system_, QorGLVertexBuffer::kFace);
    ASSERT_TRUE(square.Upload(corners, 6, {}));
    const QorColor red(1.0f, 0.0f, 0.0f, 1.0f), blue(0.0f, 0.0f, 1.0f, 1.0f);

    system_->AddDrawCommand(new LitSquare(*system_, square, false, blue, 1.0f));
    const auto alone = Capture();
    system_->AddDrawCommand(new LitSquare(*system_, square, true, red, 1.0f));
    system_->AddDrawCommand(new LitSquare(*system_, square, false, blue, 1.0f));
    const auto withoutSpecular = Capture();
    EXPECT_EQ(AtWorld(withoutSpecular, 0.0, 0.0), AtWorld(alone, 0.0, 0.0));

    system_->AddDrawCommand(new LitSquare(*system_, square, true, blue, 1.0f));
    const auto blueAlone = Capture();
    EXPECT_NE(AtWorld(blueAlone, 0.0, 0.0), AtWorld(alone, 0.0, 0.0)) << "the specular shows";
    system_->AddDrawCommand(new LitSquare(*system_, square, true, red, 0.0f));
    system_->AddDrawCommand(new LitSquare(*system_, square, false, blue, 1.0f));
    system_->AddDrawCommand(new LitSquare(*system_, square, true, blue, 1.0f));
    const auto afterOthers = Capture();
    EXPECT_EQ(AtWorld(afterOthers, 0.0, 0.0), AtWorld(blueAlone, 0.0, 0.0));
    EXPECT_TRUE(afterOthers == blueAlone);
}
