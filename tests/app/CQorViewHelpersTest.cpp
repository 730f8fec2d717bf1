/*
 * Draws a spot light, a camera and a selected cube in a software-rendered front view, then reads
 * single pixels back to check that the helper figures appear where the view maths puts them. Nodes
 * are created by script and placed; the light and camera are aimed through their first child.
 * Filters, selection and tool must be set before the redraw, and pixels are read only once the
 * frame counter has moved on.
 */
#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"

#include "core/QorConfigColorScheme.h"
#include "raster/QorViewMath.h"
#include "scene/QorLight.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <QTest>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

using app_test::AppFixture;

class CQorViewHelpersTest : public AppFixture {
protected:
    QorWorldNode* Make(const std::string& word, const std::string& name, double x, double y, double z) {
        // The name goes into the command in quotes. A refused command is only recorded here, so
        // callers check the returned node for null.
        EXPECT_TRUE(Global().GetScriptManager().Execute(QorString((word + " \"" + name + "\"").c_str()))) << word;
        QorWorldNode* node = Global().GetWorld()->FindNodeByName(QorString(name.c_str()), false);
        if (node != nullptr) {
            node->GetTransform().SetTranslate(x, y, z, 0.0);
            // The pivot gets the same point as the translation, because the gizmo's pixels are
            // later measured from the world pivot.
            node->GetTransform().SetPivot(x, y, z, 1.0);
            node->UpdateTransform();
        }
        return node;
    }
    static void Aim(QorWorldNode& node, double x, double y, double z) {
        ASSERT_GT(node.GetChildCount(), 0);
        node.GetChild(0)->GetTransform().SetTranslate(x, y, z, 0.0);
        node.GetChild(0)->UpdateTransform();
    }
    // The software picture's pixel at a world point, as 0xAARRGGBB.
    static uint32_t PixelAt(const CQorEditView& view, const QorViewMath& math, const QorVector& p) {
        const auto s = math.WorldToScreen(p);
        const int width = view.GetPane()->width();
        // Pixels lie row by row: in a pane 500 wide, point (10, 2) is at index 2 * 500 + 10 =
        // 1010. The point must project inside the pane.
        return view.GetPixels()[size_t(s[1]) * size_t(width) + size_t(s[0])];
    }
    static bool Matches(uint32_t pixel, const QorColor& c) {
        const auto near = [](uint32_t value, float f) {
            // Rounds the channel to a byte and allows 2 either way: 0.75 becomes 191, so 189 to
            // 193 pass. Alpha is not compared.
            return std::abs(int(value & 0xFF) - int(f * 255.0f + 0.5f)) <= 2;
        };
        return near(pixel >> 16, c.r) && near(pixel >> 8, c.g) && near(pixel, c.b);
    }
};

} // namespace

TEST_F(CQorViewHelpersTest, ASpotLightACameraAndTheSelectedCubesMoveGizmoShowAtTheirPixels) {
    ASSERT_TRUE(Start({}, true));
    Frame().resize(1000, 800);
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
    CQorEditView* view = Frame().GetViews()[0];
    ASSERT_TRUE(view->IsSoftware());
    ASSERT_EQ(view->GetViewState()->viewType, QorViewState::kTypeFront);
    QorStructGlobal& editing = *Global().GetEditingState();
    editing.showFilter.grid = 0;
    editing.showFilter.axis = 0;
    editing.showFilter.pivots = 0;

    QorWorldNode* spot = Make("create lightSpot", "Spot", -2.0, 1.0, 0.0);
    QorWorldNode* camera = Make("create camera", "Cam", 2.0, 1.0, 0.0);
    QorWorldNode* cube = Make("create polyCube", "Box", 0.0, -1.0, 0.0);
    ASSERT_NE(spot, nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(cube, nullptr);
    Aim(*spot, -2.0, -1.0, 1.0);
    Aim(*camera, 2.0, -1.0, 1.0);
    Global().GetSelection().Clear();
    Global().GetSelection().Add(cube->GetId());
    editing.SetTool(1);
    // Constraint 1 is the y axis, which is why its head is expected in yellow below while x stays
    // red.
    editing.SetAxisConstraint(1);
    editing.localAxes = 0;
    editing.pivotLock = 0;

    // Read before the redraw is requested, so that a higher value means a newer frame; the wait
    // below keeps events running meanwhile.
    const int32_t before = view->GetFrameCounter();
    view->Redraw(true);
    QTRY_VERIFY_WITH_TIMEOUT(view->GetFrameCounter() > before, 5000);
    const QorViewMath math = view->GetViewMath();
    const QorColorScheme& scheme = *Global().GetColorScheme();

    // The spot's colour point on its icon.
    const auto* light = dynamic_cast<const QorLight*>(spot->GetLightResource());
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(Matches(PixelAt(*view, math, spot->GetWorldPosition()), light->GetColor()));
    // Seen from the front the cones' rays end on the target too, so its pixel lies between the cone's
    // "Lights" and the penumbra's darker shade (the lines are smoothed).
    const QorColor lights = scheme.GetColor(4);
    const uint32_t target = PixelAt(*view, math, spot->GetChild(0)->GetWorldPosition());
    for (const auto& [channel, value] : {std::pair{16, lights.r}, std::pair{8, lights.g}, std::pair{0, lights.b}}) {
        const int got = int((target >> channel) & 0xFF);
        // For a channel of 0.5 the bounds are 95 - 2 = 93 and 127 + 2 = 129.
        EXPECT_GE(got, int(value * 0.75f * 255.0f) - 2) << std::hex << target;
        EXPECT_LE(got, int(value * 255.0f) + 2) << std::hex << target;
    }
    // The camera's 8-pixel icon and its target point in "Cameras".
    EXPECT_TRUE(Matches(PixelAt(*view, math, camera->GetWorldPosition()), scheme.GetColor(5)));
    EXPECT_TRUE(Matches(PixelAt(*view, math, camera->GetChild(0)->GetWorldPosition()), scheme.GetColor(5)));
    // The world move gizmo on the cube: the X head red, the Y head lit yellow, one gizmo scale away.
    const double s = math.GetGizmoScale();
    const QorVector p = cube->GetWorldPivot();
    EXPECT_TRUE(Matches(PixelAt(*view, math, QorVector(p.x + s, p.y, p.z, 1.0)), QorColor(1, 0, 0, 1)));
    EXPECT_TRUE(Matches(PixelAt(*view, math, QorVector(p.x, p.y + s, p.z, 1.0)), QorColor(1, 1, 0, 1)));
}
