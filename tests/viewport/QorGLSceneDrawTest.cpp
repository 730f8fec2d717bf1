#include "viewport/GLTestSupport.h"

#include "command/QorScriptManager.h"
#include "commands/QorCommandHandlers.h"
#include "commands/QorCommandWindow.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "core/QorConfigColorScheme.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "viewport/QorGLSceneDraw.h"
#include "viewport/QorGLDrawCommands.h"
#include "viewport/QorGLViewPrimitives.h"
#include "raster/QorViewMath.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "core/QorResourceManager.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

class NoSceneWindow : public QorCommandWindow {
public:
    void SetTitle(const QorString&) override {}
    void MenuChanged(int32_t) override {}
};

// A created scene drawn as a view draws it: the front view's camera, the view's own shading.
class QorGLSceneDrawScene : public gl_test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        handlers_.SetWindow(&window_);
        engine_.GetGlobal().CreateDefaultScene();
        // The front view shows 6.4 units over the 64 pixels.
        for (int i = 0; i < QorGlobal::kViewCount; ++i)
            if (QorViewState* state = engine_.GetGlobal().GetViewState(i))
                state->zoom = QorVector(0.1, 0.1, 0.1, 0.0);
    }
    void TearDown() override {
        engine_.GetGlobal().GetHistory().Clear();
        GLFixture::TearDown();
    }

    bool Run(const char* line) {
        QorString result;
        return engine_.GetGlobal().GetScriptManager().ExecuteWithResult(QorString(line), result);
    }

    // Pixels that are not the background.
    int DrawnPixels(int32_t shading) {
        QorGlobal& global = engine_.GetGlobal();
        QorViewState own;
        own.shadingMode = shading;
        QorGLSceneDraw::SetUpFrontView(*system_, global, &own, gl_test::kSize, gl_test::kSize);
        QorGLSceneDraw::AppendScene(*system_, global, gl_test::kSize, gl_test::kSize);
        const auto pixels = Capture();
        const QorColor background = QorDrawingSystem::GetSchemeColor(0);
        const std::array<int, 3> bg{static_cast<int>(background.r * 255 + 0.5f),
                                    static_cast<int>(background.g * 255 + 0.5f),
                                    static_cast<int>(background.b * 255 + 0.5f)};
        int count = 0;
        for (int y = 0; y < gl_test::kSize; ++y)
            for (int x = 0; x < gl_test::kSize; ++x)
                count += At(pixels, x, y) != bg ? 1 : 0;
        return count;
    }

    QorEngine engine_;
    QorCommandHandlers handlers_{engine_.GetGlobal()};
    NoSceneWindow window_;
};

} // namespace

TEST_F(QorGLSceneDrawScene, CreatedObjectsAppearInEveryShadingMode) {
    EXPECT_EQ(DrawnPixels(2), 0) << "the default scene has no object";
    ASSERT_TRUE(Run("create polycube"));
    ASSERT_TRUE(Run("create nurbstorus"));
    // New objects take the scheme's "Objects (Default Color)", not its background.
    const QorColor objects = engine_.GetGlobal().GetColorScheme()->GetColor(3);
    for (QorWorldNode* node : engine_.GetGlobal().GetWorld()->GetNodes(0, false)) {
        if (node->GetKind() == QorWorldNode::kKindObject) {
            EXPECT_EQ(node->GetColor().r, objects.r) << node->GetName().ToStdString();
        }
    }
    const int wireframe = DrawnPixels(0);
    const int flat = DrawnPixels(1);
    const int gouraud = DrawnPixels(2);
    EXPECT_GT(wireframe, 20);
    EXPECT_GT(flat, wireframe);
    EXPECT_GT(gouraud, wireframe);
}

// A cube of six surfaces costs the driver one call where its draws follow one another: its edges in
// the wireframe, its faces in a shaded view without edges (its surfaces' faces lie one after another
// in the shared buffer). With edges, each surface draws its edges and then its faces, twelve calls.
TEST_F(QorGLSceneDrawScene, ACubeOfSixSurfacesIsOneCallWhereItsDrawsFollowOneAnother) {
    const struct {
        int32_t shading;
        bool edged;
        int64_t perCube;
    } cases[] = {{0, true, 1}, {1, false, 1}, {2, false, 1}, {2, true, 12}};
    const auto calls = [&](int32_t shading, bool edged) {
        QorGlobal& global = engine_.GetGlobal();
        QorViewState own;
        own.shadingMode = shading;
        own.edgedFaces = edged ? 1 : 0;
        int64_t made = 0;
        // The second frame: the first sends the meshes to the GPU.
        for (int frame = 0; frame < 2; ++frame) {
            QorGLSceneDraw::SetUpFrontView(*system_, global, &own, gl_test::kSize, gl_test::kSize);
            QorGLSceneDraw::AppendScene(*system_, global, gl_test::kSize, gl_test::kSize);
            const int64_t before = system_->GetDriverDrawCount();
            Capture();
            made = system_->GetDriverDrawCount() - before;
        }
        return made;
    };
    ASSERT_TRUE(Run("create polyCube"));
    ASSERT_TRUE(Run("select -none"));
    std::vector<int64_t> one;
    for (const auto& c : cases)
        one.push_back(calls(c.shading, c.edged));
    for (const char* line : {"create polyCube", "move <2.5, 0, 0>", "create polyCube", "move <-2.5, 0, 0>",
                             "create polyCube", "move <0, 2.5, 0>", "select -none"})
        ASSERT_TRUE(Run(line)) << line;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(calls(cases[i].shading, cases[i].edged) - one[i], 3 * cases[i].perCube)
            << "shading " << cases[i].shading << (cases[i].edged ? " with edges" : "");
}

namespace {

// The view's primitives with a marker after each surface: no two surfaces of a node follow one another
// in the list, so the meshes go to the GPU one by one, each with all its streams, at their first draw.
class SurfaceBySurface : public QorGLViewPrimitives {
public:
    SurfaceBySurface(QorDrawingSystem& system, const QorViewMath& math)
        : QorGLViewPrimitives(system, math), system_(system) {}
    void AppendSurface(const QorSurface& surface, const QorSurfaceInfo* info, int32_t highlight, bool asBox) override {
        QorGLViewPrimitives::AppendSurface(surface, info, highlight, asBox);
        system_.AddDrawCommand(new QorGLDrawMarker(system_, 0));
    }

private:
    QorDrawingSystem& system_;
};

// Touching and overlapping cubes of six surfaces each (every edge of a cube lies on a neighbouring
// surface's face), one in a see-through colour beside an opaque one, one in a texture with
// see-through texels, one in two materials, a NURBS sphere (isoparms and tessellation lines)
// through them, the last one selected.
class NodeSurfacesSentTogether : public QorGLSceneDrawScene {
protected:
    static constexpr int kSide = 160;

    void SetUp() override {
        QorGLSceneDrawScene::SetUp();
        if (IsSkipped())
            return;
        for (const char* line :
             {"create polyCube Opaque", "create polyCube Beside", "move <2, 0, 0>", "create polyCube Above",
              "move <0.5, 2, 0.5>", "create polyCube Seen", "move <-2, 0, 0>", "create polyCube Checked",
              "move <0, 0, 2>", "create polyCube Turned", "move <1, 1, 1>", "rotate <30, 40, 0>",
              "create nurbsSphere Ball", "move <-1, 1.5, 1>"})
            ASSERT_TRUE(Run(line)) << line;
        QorMaterial* glass = AddMaterial("Glass");
        glass->GetData()->displayType = 0;
        glass->GetData()->displayColor = QorColor(0.3f, 0.8f, 0.9f, 0.35f);
        QorMaterial* gold = AddMaterial("Gold");
        gold->GetData()->displayType = 0;
        gold->GetData()->displayColor = QorColor(0.9f, 0.7f, 0.1f, 1.0f);
        QorMaterial* checker = AddMaterial("Checker");
        std::vector<uint32_t> image(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image[size_t(y * 16 + x)] = ((x / 4 + y / 4) % 2) != 0 ? 0x402040E0u : 0xFFE0E0E0u;
        checker->GetData()->displayType = 1;
        checker->GetData()->SetDisplayImage(image, 16);
        Assign("Seen", glass->GetId());
        Assign("Opaque", gold->GetId());
        Assign("Beside", gold->GetId(), 3);
        Assign("Checked", checker->GetId());
    }

    QorMaterial* AddMaterial(const char* name) {
        auto* material = new QorMaterial();
        material->SetName(name);
        engine_.GetGlobal().GetResourceManager().Add(material);
        return material;
    }

    // The node's surface records from the first on take the material.
    void Assign(const char* node, int32_t material, int first = 0) {
        QorWorldNode* found = engine_.GetGlobal().GetWorld()->FindNodeByName(QorString(node), false);
        ASSERT_NE(found, nullptr) << node;
        QorSurfaceInfoList& records = found->GetSurfaceInfos();
        for (int i = first; i < records.GetCount(); ++i) {
            records.GetAt(i)->SetMaterialId(material);
            records.GetAt(i)->SetChanged(true);
        }
    }

    // The scene through the camera as the views draw it, its meshes sent to the GPU node by node or
    // surface by surface (all made again first): the pixels and the draw calls of the second frame.
    // Perspective as an orbit view's.
    std::pair<std::vector<uint8_t>, int64_t> Frames(const QorVector& eye, const QorVector& target, bool perspective,
                                                    bool together) {
        system_->ReleaseAllRenderObjects();
        Frame(eye, target, perspective, together);
        return Frame(eye, target, perspective, together);
    }

    std::pair<std::vector<uint8_t>, int64_t> Frame(const QorVector& eye, const QorVector& target, bool perspective,
                                                   bool together) {
        QorGlobal& global = engine_.GetGlobal();
        const QorVector up(0.0, 1.0, 0.0, 0.0);
        const QorVector direction = QorVector::Subtract(target, eye).Normalized();
        const double distance = QorVector::Subtract(target, eye).Length();
        if (perspective)
            system_->SetViewProjection(MatrixLookAt(eye, target, up, 0.0),
                                       MatrixProjection(0.1, 1024.0, distance / 4.5, distance / 4.5));
        else
            system_->SetCamera(eye, direction, up, 9.0, 9.0);
        system_->DisableLights();
        system_->SetAmbient(0.3f, 0.3f, 0.3f, 1.0f);
        system_->SetDirectionalLight(0, direction, QorColor{0.7f, 0.7f, 0.7f, 1.0f});
        QorViewState front;
        front.zoom = QorVector(0.05, 0.05, 0.05, 0.0);
        const QorViewMath math(front, kSide, kSide, QorViewEye::Find(global.GetWorld(), front));
        QorGLViewPrimitives joined(*system_, math);
        SurfaceBySurface apart(*system_, math);
        QorViewPrimitives& out = together ? static_cast<QorViewPrimitives&>(joined) : apart;
        QorGLSceneDraw::DrawScene(out, global, front, math);
        std::vector<uint8_t> pixels(size_t{kSide} * kSide * 4);
        const int64_t before = system_->GetDriverDrawCount();
        EXPECT_TRUE(system_->CaptureView(pixels.data(), kSide, kSide, false));
        return {std::move(pixels), system_->GetDriverDrawCount() - before};
    }
};

} // namespace

// Sent to the GPU node by node, a node's surfaces draw the pictures they drew sent one by one, in every
// shading, with edges and without, through cameras that see the edges shared with neighbouring faces
// head on, at a slant, near and far in perspective: and far, a surface's edge and an earlier surface's
// face meet at one depth step, where the order of the draws decides the pixel.
TEST_F(NodeSurfacesSentTogether, DrawWhatTheyDrewSentOneByOne) {
    const QorVector target(0.0, 0.7, 0.5, 1.0);
    struct Camera {
        std::string name;
        QorVector eye;
        bool perspective;
    };
    std::vector<Camera> cameras = {
        {"front", QorVector(0.0, 0.7, -40.0, 1.0), false},
        {"corner", QorVector(-20.0, 22.0, -25.0, 1.0), false},
        {"along an edge", QorVector(40.0, 0.7, -40.0, 1.0), false},
        {"near, in perspective", QorVector(5.0, 6.0, -7.0, 1.0), true},
    };
    for (int i = 0; i < 16; ++i) {
        const double turn = 0.39 * i, rise = 0.2 + 0.05 * (i % 7), distance = 250.0 + 20.0 * i;
        cameras.push_back({"far, in perspective, " + std::to_string(i),
                           QorVector(distance * std::cos(rise) * std::cos(turn), distance * std::sin(rise),
                                     distance * std::cos(rise) * std::sin(turn), 1.0),
                           true});
    }
    const struct {
        int32_t shading;
        bool edged;
    } shadings[] = {{1, true}, {2, false}, {2, true}, {1, false}};
    const QorColor background = QorDrawingSystem::GetSchemeColor(0);
    const auto channel = [](float value) { return static_cast<uint8_t>(value * 255 + 0.5f); };
    for (size_t c = 0; c < cameras.size(); ++c) {
        const Camera& camera = cameras[c];
        // Far away, one shading with edges and one without.
        for (size_t k = 0; k < (c < 4 ? std::size(shadings) : 2); ++k) {
            const auto& shading = shadings[k];
            SCOPED_TRACE(camera.name + ", shading " + std::to_string(shading.shading) +
                         (shading.edged ? " with edges" : ""));
            system_->shadingMode = shading.shading;
            system_->edgedFaces = shading.edged;
            const auto apart = Frames(camera.eye, target, camera.perspective, false);
            const auto together = Frames(camera.eye, target, camera.perspective, true);
            int drawn = 0;
            for (size_t i = 0; i < together.first.size(); i += 4)
                drawn += together.first[i] != channel(background.b) || together.first[i + 1] != channel(background.g) ||
                                 together.first[i + 2] != channel(background.r)
                             ? 1
                             : 0;
            EXPECT_GT(drawn, kSide * kSide / 8) << "the scene fills the picture";
            if (shading.edged) {
                EXPECT_EQ(together.second, apart.second) << "each surface's edges and faces in turn";
            } else {
                EXPECT_LT(together.second, apart.second) << "a node's faces in one call";
            }
            int differing = 0;
            for (size_t i = 0; i < together.first.size(); i += 4)
                differing += std::memcmp(&together.first[i], &apart.first[i], 4) != 0 ? 1 : 0;
            EXPECT_EQ(differing, 0) << "pixels of another colour";
        }
    }
}
