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
