// A node's "Display Normal Vectors" reached three ways, with an OpenGL view watched: the Object
// Properties window's box ticked by a click, Edit > Undo of it, and the word. Each way leaves the
// view drawing what the setting says.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"

#include "app/MenuBarInput.h"
#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "dialogs/scene/CQorEditPropertiesObject.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/UserInput.h"
#include "ui/controls/CQorCheckButton.h"

#include <QOpenGLWidget>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using app_test::AppFixture;
namespace user = vantor_test::user;

class NodeDisplayViewsTest : public AppFixture {
protected:
    // The main window with OpenGL views, view 0 a flat-shaded front view of a cube.
    CQorEditView* ShowCubeInFrontView() {
        if (!ShowActiveMainWindow(1000, 800, false))
            return nullptr;
        QorStructGlobal& editing = *Global().GetEditingState();
        editing.showFilter.grid = 0;
        editing.showFilter.axis = 0;
        // Selected throughout: the window's word works on the selection, which the view draws.
        if (!Global().GetScriptManager().Execute(QorString("create polyCube Shown")) || !Run("select Shown"))
            return nullptr;
        CQorEditView* view = Frame().GetViews()[0];
        QorViewState& state = *view->GetViewState();
        state.viewType = QorViewState::kTypeFront;
        state.shadingMode = 1;
        state.edgedFaces = 0;
        state.centre = QorVector(0.0, 0.0, 0.0, 1.0);
        state.zoom = QorVector(0.03, 0.03, 0.03, 0.0);
        return view->IsSoftware() ? nullptr : view;
    }
    static QImage Painted(CQorEditView& view) {
        const int before = view.GetFrameCounter();
        view.Redraw(true);
        if (!user::WaitFor([&] { return view.GetFrameCounter() > before; }, 5000))
            return {};
        auto* gl = dynamic_cast<QOpenGLWidget*>(view.GetPane());
        if (gl == nullptr)
            return {};
        // The scene below the caption, whose frame count changes with every picture.
        const QImage image = gl->grabFramebuffer();
        const int caption = static_cast<int>(30 * image.devicePixelRatio());
        return image.copy(0, caption, image.width(), image.height() - caption);
    }
    bool Run(const char* line) { return Global().GetScriptManager().Execute(QorString(line)); }
    bool Normals() {
        QorWorldNode* node = Global().GetWorld()->FindNodeByName("Shown", false);
        return static_cast<QorNodePropertiesObject*>(node->GetProperties())->displayNormals != 0;
    }
    CQorEditPropertiesObject* OpenWindow() {
        CQorEditPropertiesObject* window = nullptr;
        if (!Run("parameters"))
            return nullptr;
        user::WaitFor([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<CQorEditPropertiesObject*>(top); found != nullptr && found->isVisible())
                    window = found;
            return window != nullptr;
        });
        return window;
    }
};

TEST_F(NodeDisplayViewsTest, NormalsTickedUndoneAndSetByTheWordShowInTheView) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    CQorEditView* view = ShowCubeInFrontView();
    ASSERT_NE(view, nullptr);
    const QImage plain = Painted(*view);
    ASSERT_FALSE(plain.isNull());

    // Ticked in the window: the normals show.
    CQorEditPropertiesObject* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(user::Activate(window));
    CQorCheckButton* box = window->GetCheck(CQorEditPropertiesObject::kNormals);
    // The settings scroll: the box is scrolled into sight first, as a user would.
    window->resize(window->sizeHint());
    for (QWidget* up = box->parentWidget(); up != nullptr; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up))
            scroll->ensureWidgetVisible(box);
    QApplication::processEvents();
    ASSERT_TRUE(user::Reachable(box));
    user::Click(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    ASSERT_TRUE(Normals());
    const QImage normals = Painted(*view);
    ASSERT_NE(normals, plain);

    // Edit > Undo: the look goes back with the setting.
    ASSERT_TRUE(user::Activate(&Frame()));
    ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), "Edit", "Undo"));
    EXPECT_FALSE(Normals());
    EXPECT_EQ(Painted(*view), plain) << "after Undo";

    // The word: the same two looks.
    ASSERT_TRUE(Run("properties.displaynormals true"));
    EXPECT_EQ(Painted(*view), normals) << "word on";
    ASSERT_TRUE(Run("properties.displaynormals false"));
    EXPECT_EQ(Painted(*view), plain) << "word off";
}

// Lines drawn on faces stay whole: every pixel an object's lines cover when drawn alone
// (wireframe) has the line colour when its faces are drawn with them (edged faces, flat and
// smooth), in a sloped perspective view, for a polygon plane's edges and a NURBS plane's isoparms.
// Planes seen from their front: no line lies rightly behind a face, as a closed shape's back ones do.
TEST_F(NodeDisplayViewsTest, LinesDrawWholeOverTheirFaces) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    CQorEditView* view = ShowCubeInFrontView();
    ASSERT_NE(view, nullptr);
    QorViewState& state = *view->GetViewState();
    state.viewType = QorViewState::kTypeOrbit;
    state.orbitNodeId = -1;
    state.direction = QorVector(0.35, -0.75, 0.55, 0.0).Normalized();
    state.up = QorVector(0.0, 1.0, 0.0, 0.0);
    state.centre = QorVector(3.0, 0.0, 0.0, 1.0);
    Global().GetEditingState()->showFilter.lights = 0;
    Global().GetEditingState()->showFilter.cameras = 0;
    for (const char* word : {"polyPlane", "nurbsPlane"}) {
        SCOPED_TRACE(word);
        ASSERT_TRUE(Run("select Shown"));
        ASSERT_TRUE(Run("delete Shown"));
        ASSERT_TRUE(Run((std::string("create ") + word + " Shown").c_str()));
        ASSERT_TRUE(Run("select -none"));
        state.shadingMode = 0;
        const QImage lines = Painted(*view);
        ASSERT_FALSE(lines.isNull());
        // Inside the view's frame, the background is the commonest colour and the lines the next:
        // the pivot mark is neither.
        const QRect inside = lines.rect().adjusted(8, 8, -8, -8);
        std::map<QRgb, int> counts;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                ++counts[lines.pixel(x, y)];
        std::vector<std::pair<int, QRgb>> ranked;
        for (const auto& [colour, count] : counts)
            ranked.emplace_back(count, colour);
        std::sort(ranked.rbegin(), ranked.rend());
        ASSERT_GE(ranked.size(), 2u);
        const QRgb line = ranked[1].second;
        // Flat and smooth shading, edged faces on.
        for (const int32_t shading : {1, 2}) {
            SCOPED_TRACE(shading);
            state.shadingMode = shading;
            state.edgedFaces = 1;
            const QImage faced = Painted(*view);
            ASSERT_EQ(lines.size(), faced.size());
            int covered = 0;
            int lost = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    if (lines.pixel(x, y) == line) {
                        ++covered;
                        lost += faced.pixel(x, y) != line;
                    }
            EXPECT_GT(covered, 300);
            EXPECT_EQ(lost, 0) << "of " << covered;
        }
        state.edgedFaces = 0;
    }
}

} // namespace
