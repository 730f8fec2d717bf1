// The views draw a surface with its material's viewport preview: a colour, or the preview image as
// a texture. The lookup they read is the one the application installs at start-up, before any
// material editor was opened; without it these red nodes would be drawn red.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"

#include "core/QorResourceManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"

#include <QOpenGLWidget>
#include <QTest>

#include <string>
#include <vector>

namespace {

using app_test::AppFixture;

const QorColor kRed{1.0f, 0.0f, 0.0f, 1.0f};

class MaterialViewPreview : public AppFixture {
protected:
    // The main window with OpenGL views, view 0 a flat-shaded front view at the origin with
    // nothing drawn over the faces.
    CQorEditView* ShowShadedFrontView() {
        if (!ShowActiveMainWindow(1000, 800, false))
            return nullptr;
        QorStructGlobal& editing = *Global().GetEditingState();
        editing.showFilter.grid = 0;
        editing.showFilter.axis = 0;
        CQorEditView* view = Frame().GetViews()[0];
        QorViewState& state = *view->GetViewState();
        state.viewType = QorViewState::kTypeFront;
        state.shadingMode = 1;
        state.edgedFaces = 0;
        state.specular = 0;
        state.centre = QorVector(0.0, 0.0, 0.0, 1.0);
        state.zoom = QorVector(0.03, 0.03, 0.03, 0.0);
        return view->IsSoftware() ? nullptr : view;
    }
    QorMaterial* AddMaterial(const char* name) {
        auto* material = new QorMaterial();
        material->SetName(name);
        Global().GetResourceManager().Add(material);
        return material;
    }
    // A red polyCube at (x, 0, 0) whose every surface has the material (none for -1).
    QorWorldNode* AddCube(const std::string& name, double x, int32_t material) {
        EXPECT_TRUE(Global().GetScriptManager().Execute(QorString(("create polyCube \"" + name + "\"").c_str())));
        QorWorldNode* node = Global().GetWorld()->FindNodeByName(QorString(name.c_str()), false);
        if (node == nullptr)
            return nullptr;
        node->SetColor(kRed);
        node->GetTransform().SetTranslate(x, 0.0, 0.0, 0.0);
        node->GetTransform().SetPivot(x, 0.0, 0.0, 0.0);
        node->UpdateTransform();
        QorSurfaceInfoList& records = node->GetSurfaceInfos();
        EXPECT_GT(records.GetCount(), 0) << name;
        for (int i = 0; i < records.GetCount(); ++i) {
            records.GetAt(i)->SetMaterialId(material);
            records.GetAt(i)->SetChanged(true);
        }
        return node;
    }
    static void Painted(CQorEditView& view) {
        const int before = view.GetFrameCounter();
        view.Redraw(true);
        QTRY_VERIFY_WITH_TIMEOUT(view.GetFrameCounter() > before, 5000);
    }
    // The picture's colour where the point shows, and the 5 x 5 pixels around it.
    static std::vector<QColor> Around(CQorEditView& view, const QorVector& point) {
        auto* gl = dynamic_cast<QOpenGLWidget*>(view.GetPane());
        if (gl == nullptr)
            return {};
        const QImage image = gl->grabFramebuffer();
        const double ratio = image.devicePixelRatio();
        const auto at = view.GetViewMath().WorldToScreen(point);
        std::vector<QColor> colors;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                colors.push_back(
                    image.pixelColor(static_cast<int>((at[0] + dx) * ratio), static_cast<int>((at[1] + dy) * ratio)));
        return colors;
    }
};

// The one channel (0 red, 1 green, 2 blue) far above the other two, else -1.
int Dominant(const QColor& c) {
    const int v[3] = {c.red(), c.green(), c.blue()};
    for (int k = 0; k < 3; ++k)
        if (v[k] > 60 && v[k] > 3 * v[(k + 1) % 3] + 10 && v[k] > 3 * v[(k + 2) % 3] + 10)
            return k;
    return -1;
}

} // namespace

TEST_F(MaterialViewPreview, AViewDrawsEachMaterialInItsPreviewColourOrImage) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    CQorEditView* view = ShowShadedFrontView();
    ASSERT_NE(view, nullptr);

    // Green by its colour; blue by its 16 x 16 image, whose colour is left white.
    QorMaterial* colour = AddMaterial("Leaf");
    colour->GetData()->displayType = 0;
    colour->GetData()->displayColor = QorColor(0.0f, 1.0f, 0.0f, 1.0f);
    QorMaterial* image = AddMaterial("Sea");
    image->GetData()->displayType = 1;
    image->GetData()->displayColor = QorColor(1.0f, 1.0f, 1.0f, 1.0f);
    image->GetData()->SetDisplayImage(std::vector<uint32_t>(16 * 16, 0xFF0000FFu), 16);

    const struct {
        const char* name;
        double x;
        int32_t material;
        int channel;
    } cases[] = {
        {"Plain", -3.0, -1, 0},
        {"Leafy", 0.0, colour->GetId(), 1},
        {"Watery", 3.0, image->GetId(), 2},
    };
    for (const auto& each : cases)
        ASSERT_NE(AddCube(each.name, each.x, each.material), nullptr) << each.name;
    Global().GetSelection().Clear();
    Painted(*view);
    for (const auto& each : cases) {
        const std::vector<QColor> colors = Around(*view, QorVector(each.x, 0.0, 0.0, 1.0));
        ASSERT_EQ(colors.size(), 25u);
        for (size_t i = 0; i < colors.size(); ++i)
            EXPECT_EQ(Dominant(colors[i]), each.channel)
                << each.name << " pixel " << i << ": " << colors[i].name().toStdString();
    }
}

// The preview words change what the views show at once, as the material page does: the cached look
// of the material is built again.
TEST_F(MaterialViewPreview, APreviewWordShowsInTheViewAtOnce) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    CQorEditView* view = ShowShadedFrontView();
    ASSERT_NE(view, nullptr);
    QorMaterial* material = AddMaterial("Leaf");
    material->GetData()->displayType = 0;
    material->GetData()->displayColor = QorColor(0.0f, 1.0f, 0.0f, 1.0f);
    material->GetData()->SetDisplayImage(std::vector<uint32_t>(16 * 16, 0xFFFF0000u), 16);
    ASSERT_NE(AddCube("Leafy", 0.0, material->GetId()), nullptr);
    Global().GetSelection().Clear();
    const QorVector centre(0.0, 0.0, 0.0, 1.0);
    Painted(*view);
    ASSERT_EQ(Dominant(Around(*view, centre)[12]), 1);

    const struct {
        const char* line;
        int channel;
    } cases[] = {
        {"materials.previewcolor (0, 0, 1)", 2},
        {"materials.previewtype texture", 0},
        {"materials.previewtype color", 2},
    };
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("materials.select Leaf")));
    for (const auto& each : cases) {
        SCOPED_TRACE(each.line);
        ASSERT_TRUE(Global().GetScriptManager().Execute(QorString(each.line)));
        Painted(*view);
        const std::vector<QColor> colors = Around(*view, centre);
        ASSERT_EQ(colors.size(), 25u);
        for (size_t i = 0; i < colors.size(); ++i)
            EXPECT_EQ(Dominant(colors[i]), each.channel) << "pixel " << i << ": " << colors[i].name().toStdString();
    }
}

// A mapping scale set by its word shows on the textured cube at once: the picture is the one the
// view draws once the surfaces are marked changed by other means.
TEST_F(MaterialViewPreview, AMappingScaleSetByItsWordShowsAtOnce) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    CQorEditView* view = ShowShadedFrontView();
    ASSERT_NE(view, nullptr);
    QorMaterial* material = AddMaterial("Halves");
    material->GetData()->displayType = 1;
    material->GetData()->displayColor = QorColor(1.0f, 1.0f, 1.0f, 1.0f);
    std::vector<uint32_t> halves(16 * 16);
    for (size_t i = 0; i < halves.size(); ++i)
        halves[i] = i % 16 < 8 ? 0xFFFF0000u : 0xFF0000FFu;
    material->GetData()->SetDisplayImage(halves, 16);
    QorWorldNode* cube = AddCube("Mapped", 0.0, material->GetId());
    ASSERT_NE(cube, nullptr);
    Global().GetSelection().Clear();
    // The scene below the caption, whose frame count changes with every picture.
    const auto grab = [view] {
        Painted(*view);
        const QImage image = dynamic_cast<QOpenGLWidget*>(view->GetPane())->grabFramebuffer();
        const int caption = static_cast<int>(30 * image.devicePixelRatio());
        return image.copy(0, caption, image.width(), image.height() - caption);
    };
    const QImage once = grab();
    // Selected only for the word: a selected node is drawn in another look.
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("select Mapped")));
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("sruvwadjust.scaleu 0 4")));
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("select -none")));
    const QImage scaled = grab();
    EXPECT_NE(scaled, once);
    QorSurfaceInfoList& records = cube->GetSurfaceInfos();
    for (int i = 0; i < records.GetCount(); ++i)
        records.GetAt(i)->SetChanged(true);
    EXPECT_EQ(grab(), scaled);
}
