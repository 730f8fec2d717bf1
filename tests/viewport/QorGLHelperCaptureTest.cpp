#include "viewport/GLTestSupport.h"

#include "command/QorScriptManager.h"
#include "commands/QorCommandHandlers.h"
#include "commands/QorCommandWindow.h"
#include "core/QorConfigColorScheme.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "raster/QorNodePicking.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorSoftwarePrimitives.h"
#include "raster/QorViewMath.h"
#include "scene/QorDisplayFilter.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "viewport/QorGLViewPrimitives.h"

#include <string>

namespace {

class NoWindow : public QorCommandWindow {
public:
    void SetTitle(const QorString&) override {}
    void MenuChanged(int32_t) override {}
};

using Pixel = std::array<int, 3>;

// A spot light, a camera and a selected cube with the move tool, drawn by the overlay pass as a front
// view of 256 pixels over 8 units shows them: through OpenGL and into the software picture.
class QorGLHelperCapture : public gl_test::GLFixture {
protected:
    static constexpr int kSize = 256;

    void SetUp() override {
        GLFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        handlers_.SetWindow(&window_);
        QorGlobal& global = engine_.GetGlobal();
        global.CreateDefaultScene();
        for (int i = 0; i < global.GetWorld()->GetRoot()->GetChildCount(); ++i)
            global.GetWorld()->GetRoot()->GetChild(i)->GetTransform().SetVisible(false);
        state_.zoom = QorVector(1.0 / 32.0, 1.0 / 32.0, 1.0 / 32.0, 0.0);
        system_->SetCamera(QorVector(0, 0, -1024, 1), QorVector(0, 0, 1, 0), QorVector(0, 1, 0, 0), 8.0, 8.0);
    }
    void TearDown() override {
        engine_.GetGlobal().GetHistory().Clear();
        GLFixture::TearDown();
    }

    QorWorldNode* Create(const std::string& line, const std::string& name, double x, double y) {
        QorString result;
        EXPECT_TRUE(engine_.GetGlobal().GetScriptManager().ExecuteWithResult(
            QorString((line + " \"" + name + "\"").c_str()), result));
        QorWorldNode* node = engine_.GetGlobal().GetWorld()->FindNodeByName(QorString(name.c_str()), false);
        if (node != nullptr) {
            node->GetTransform().SetTranslate(x, y, 0.0, 0.0);
            node->GetTransform().SetPivot(x, y, 0.0, 1.0);
            node->UpdateTransform();
        }
        return node;
    }
    static void Aim(QorWorldNode& node, double x, double y) {
        node.GetChild(0)->GetTransform().SetTranslate(x, y, 0.0, 0.0);
        node.GetChild(0)->UpdateTransform();
    }

    QorOverlayScene Scene(const QorViewMath& math) {
        QorGlobal& global = engine_.GetGlobal();
        QorStructGlobal& editing = *global.GetEditingState();
        editing.showFilter.grid = 0;
        editing.showFilter.axis = 0;
        editing.showFilter.pivots = 0;
        QorOverlayScene scene;
        scene.state = &state_;
        scene.math = &math;
        scene.showFilter = &editing.showFilter;
        scene.scheme = global.GetColorScheme();
        scene.world = global.GetWorld();
        scene.selection = &global.GetSelection();
        scene.resources = &global.GetResourceManager();
        scene.editing = &editing;
        return scene;
    }

    // The engine's "Background".
    static Pixel Backdrop() {
        const QorColor c = QorDrawingSystem::GetSchemeColor(0);
        return {int(c.r * 255.0f + 0.5f), int(c.g * 255.0f + 0.5f), int(c.b * 255.0f + 0.5f)};
    }
    static Pixel AtPixel(const std::vector<uint8_t>& pixels, const std::array<int, 2>& at) {
        const uint8_t* p = &pixels[static_cast<size_t>((at[1] * kSize + at[0]) * 4)];
        return {p[2], p[1], p[0]};
    }
    static Pixel AtPixel(const std::vector<uint32_t>& pixels, const std::array<int, 2>& at) {
        const uint32_t p = pixels[static_cast<size_t>(at[1] * kSize + at[0])];
        return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    }

    QorEngine engine_;
    QorCommandHandlers handlers_{engine_.GetGlobal()};
    NoWindow window_;
    QorViewState state_;
    QorViewEye eye_;
};

QorVector Beside(const QorVector& p, double dx, double dy) {
    return QorVector(p.x + dx, p.y + dy, p.z, 1.0);
}

} // namespace

TEST_F(QorGLHelperCapture, SpotCameraAndMoveManipulatorShowTheirFiguresAtTheComputedPixels) {
    QorGlobal& global = engine_.GetGlobal();
    QorWorldNode* spot = Create("create lightSpot", "Spot", -2.5, 2.5);
    QorWorldNode* camera = Create("create camera", "Cam", 2.5, 2.5);
    QorWorldNode* cube = Create("create polyCube", "Cube", -2.0, -2.0);
    ASSERT_NE(spot, nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(cube, nullptr);
    Aim(*spot, -2.5, 0.5);
    Aim(*camera, 2.5, 0.5);
    global.GetSelection().SelectOnly(cube->GetId());
    QorStructGlobal& editing = *global.GetEditingState();
    editing.SetTool(1);
    editing.SetAxisConstraint(3);
    editing.localAxes = 1;
    editing.pivotLock = 0;

    const QorViewMath math(state_, kSize, kSize, eye_);
    const QorOverlayScene scene = Scene(math);
    ASSERT_EQ(math.WorldToScreen(QorVector(0, 0, 0, 1)), (std::array<int, 2>{128, 128}));
    const double s = math.GetGizmoScale();
    ASSERT_DOUBLE_EQ(s, 3.0);

    ASSERT_TRUE(system_->BeginFrame());
    QorGLViewPrimitives commands(*system_, math);
    bool warned = false;
    QorOverlayPass(commands, scene).DrawOverlays(warned);
    std::vector<uint8_t> gl(kSize * kSize * 4);
    ASSERT_TRUE(system_->CaptureView(gl.data(), kSize, kSize, false));
    std::vector<uint32_t> software(kSize * kSize, 0u);
    QorSoftwarePrimitives picture(software.data(), kSize, kSize, math);
    QorOverlayPass(picture, scene).DrawOverlays(warned);

    const QorColorScheme& scheme = *global.GetColorScheme();
    const QorColor lights = scheme.GetColor(4);
    const QorColor cameras = scheme.GetColor(5);
    ASSERT_GT(lights.r, 3 * lights.b);
    ASSERT_GT(cameras.b, 2 * cameras.r);

    // The spot body hangs at the light, turned down the line to its target, in "Lights" shaded.
    const Pixel lamp = AtPixel(gl, math.WorldToScreen(Beside(spot->GetWorldPosition(), 0.25, -0.3)));
    EXPECT_GT(lamp[0], 60);
    EXPECT_NEAR(lamp[0], lamp[1], 8);
    EXPECT_LT(lamp[2], lamp[0] / 2) << lamp[0] << " " << lamp[1] << " " << lamp[2];
    // It reaches no further than its shape: a quarter unit beside the light is past its rim up top.
    EXPECT_EQ(AtPixel(gl, math.WorldToScreen(Beside(spot->GetWorldPosition(), 0.3, 0.45))), Backdrop());

    // The camera body along its line of sight, in "Cameras" shaded.
    const Pixel body = AtPixel(gl, math.WorldToScreen(Beside(camera->GetWorldPosition(), 0.1, -0.2)));
    EXPECT_GT(body[2], body[0]) << body[0] << " " << body[1] << " " << body[2];
    EXPECT_GT(body[1], body[0]);
    EXPECT_GT(body[2], 60);

    // The move manipulator on the cube: cone heads at the ends of the X and Y axes, S away, red and green.
    const QorVector centre = editing.transformCentre;
    EXPECT_NEAR(centre.x, -2.0, 1e-9);
    const Pixel xHead = AtPixel(gl, math.WorldToScreen(Beside(centre, s + 0.1, 0)));
    const Pixel yHead = AtPixel(gl, math.WorldToScreen(Beside(centre, 0, s + 0.1)));
    EXPECT_GT(xHead[0], 150);
    EXPECT_LT(xHead[1], 60);
    EXPECT_LT(xHead[2], 60);
    EXPECT_GT(yHead[1], 150);
    EXPECT_LT(yHead[0], 60);
    // The cone is 0.07 S wide across its base, 2 x 0.07 S long.
    EXPECT_EQ(AtPixel(gl, math.WorldToScreen(Beside(centre, s + 0.1, 0.3))), Backdrop());
    EXPECT_EQ(AtPixel(gl, math.WorldToScreen(Beside(centre, s + 0.5, 0))), Backdrop());

    // The software picture draws the same places with its points and crosses: both pictures are drawn
    // at the pixel right of and above each icon's and head's point.
    const double onePixel = 1.0 / 32.0;
    const double twoPixels = 2.0 / 32.0;
    for (const QorVector& p :
         {spot->GetWorldPosition(), camera->GetWorldPosition(), Beside(centre, s, 0), Beside(centre, 0, s)}) {
        const auto pixel = math.WorldToScreen(Beside(p, onePixel, onePixel));
        EXPECT_NE(AtPixel(gl, pixel), Backdrop()) << pixel[0] << "," << pixel[1];
        EXPECT_NE(AtPixel(software, pixel), (Pixel{0, 0, 0})) << pixel[0] << "," << pixel[1];
    }

    // A click on a drawn icon picks its node.
    QorPickScene pick;
    pick.state = &state_;
    pick.math = &math;
    pick.world = global.GetWorld();
    pick.resources = &global.GetResourceManager();
    pick.selectable = &editing.selectableFilter;
    for (QorWorldNode* node : {spot, camera}) {
        const auto pixel = math.WorldToScreen(Beside(node->GetWorldPosition(), twoPixels, 0));
        EXPECT_EQ(QorNodePicking(pick).PickNode(pixel[0], pixel[1], false), node) << node->GetName().ToStdString();
    }
}
