// The four OpenGL views of the main window, read back as pixels, against pictures kept in
// reference/views: a small scene of cubes, a NURBS sphere, a torus in a coloured material, a cube in
// a textured one and an analytic sphere, seen in wireframe, flat with edges, smooth and in an orbit
// view; then with two nodes selected, then with the polygonal editor open on an editable cube.
// Every pixel below the caption must stay what it was when the pictures were made: the draw path
// may grow faster, never different.
//
// VANTOR_WRITE_VIEW_PICTURES=1 writes the pictures instead (and skips the comparison).
// (kept in tests/app/reference/views)

#include "support/TestDisplay.h"
#include "app/EditorSmokeFixture.h"

#include "command/QorScriptManager.h"
#include "core/QorResourceManager.h"
#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QImage>
#include <QOpenGLWidget>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using app_test::EditorSmokeFixture;
namespace user = vantor_test::user;

// tests/app/reference/views in the sources, found through the folder the build names beside the program.
std::filesystem::path PictureFolder() {
    return std::filesystem::path(vantor_test::BuildPath("cases")).parent_path() / "reference" / "views";
}

class ViewPicturesKept : public EditorSmokeFixture {
protected:
    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }

    QorMaterial* AddMaterial(const char* name) {
        auto* material = new QorMaterial();
        material->SetName(name);
        Global().GetResourceManager().Add(material);
        return material;
    }

    // Every surface record of the node takes the material.
    void Assign(const char* node, int32_t material) {
        QorWorldNode* found = Global().GetWorld()->FindNodeByName(QorString(node), false);
        ASSERT_NE(found, nullptr) << node;
        QorSurfaceInfoList& records = found->GetSurfaceInfos();
        for (int i = 0; i < records.GetCount(); ++i) {
            records.GetAt(i)->SetMaterialId(material);
            records.GetAt(i)->SetChanged(true);
        }
    }

    void BuildScene() {
        // A 3 x 3 field of cubes, and one of each other kind of surface around it.
        for (int i = 0; i < 9; ++i) {
            const std::string name = "Cube" + std::to_string(i);
            ASSERT_TRUE(Run("create polyCube " + name));
            ASSERT_TRUE(Run("move <" + std::to_string(2.5 * (i % 3) - 2.5) + ", 0, " +
                            std::to_string(2.5 * (i / 3) - 2.5) + ">"));
        }
        for (const char* line :
             {"create nurbsSphere Ball", "move <5.5, 1, 0>", "create polyTorus Ring", "move <-5.5, 1, 0>",
              "create sphere Orb", "move <0, 3.5, 0>", "create polyCube Checked", "move <5, 1, 4.5>",
              "create rawCube Edit", "move <-5, 1, -4.5>", "select -none"})
            ASSERT_TRUE(Run(line)) << line;
        QorMaterial* gold = AddMaterial("Gold");
        gold->GetData()->displayType = 0;
        gold->GetData()->displayColor = QorColor(0.9f, 0.7f, 0.1f, 1.0f);
        QorMaterial* checker = AddMaterial("Checker");
        std::vector<uint32_t> image(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image[size_t(y * 16 + x)] = ((x / 4 + y / 4) % 2) != 0 ? 0xFF2040E0u : 0xFFE0E0E0u;
        checker->GetData()->displayType = 1;
        checker->GetData()->SetDisplayImage(image, 16);
        Assign("Ring", gold->GetId());
        Assign("Checked", checker->GetId());
    }

    // Wireframe front, flat top with edges, smooth side, and a shaded orbit view from above the front
    // right with edges and highlights.
    void SetViews() {
        const auto views = Frame().GetViews();
        const int32_t types[4] = {QorViewState::kTypeFront, QorViewState::kTypeTop, QorViewState::kTypeSide,
                                  QorViewState::kTypeOrbit};
        const int32_t shading[4] = {0, 1, 2, 2};
        const uint8_t edges[4] = {1, 1, 0, 1};
        for (int i = 0; i < 4; ++i) {
            QorViewState& state = *views[size_t(i)]->GetViewState();
            state.viewType = types[i];
            state.shadingMode = shading[i];
            state.edgedFaces = edges[i];
            state.specular = i == 3 ? 1 : 0;
            state.centre = QorVector(0.0, 1.0, 0.0, 1.0);
            state.zoom = QorVector(0.05, 0.05, 0.05, 0.0);
        }
        QorViewState& orbit = *views[3]->GetViewState();
        orbit.orbitNodeId = -1;
        // An orbit view stands centre.x away from the origin, looking along its direction.
        orbit.centre = QorVector(12.0, 0.0, 0.0, 1.0);
        orbit.direction = QorVector(-0.45, -0.6, 0.65, 0.0).Normalized();
        orbit.up = QorVector(0.0, 1.0, 0.0, 0.0);
    }

    // The view's picture below its caption, once it has painted again.
    static QImage Painted(CQorEditView& view) {
        const int before = view.GetFrameCounter();
        view.Redraw(true);
        if (!user::WaitFor([&] { return view.GetFrameCounter() > before; }, 5000))
            return {};
        auto* gl = dynamic_cast<QOpenGLWidget*>(view.GetPane());
        if (gl == nullptr)
            return {};
        return app_test::BelowCaption(gl->grabFramebuffer()).convertToFormat(QImage::Format_ARGB32);
    }

    // Each view against its kept picture (or written as it, when asked).
    void CheckViews(const std::string& state) {
        const bool write = !qEnvironmentVariableIsEmpty("VANTOR_WRITE_VIEW_PICTURES");
        const auto views = Frame().GetViews();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(state + " view " + std::to_string(i));
            const QImage shown = Painted(*views[size_t(i)]);
            ASSERT_FALSE(shown.isNull());
            const std::filesystem::path path = PictureFolder() / (state + "-" + std::to_string(i) + ".png");
            if (write) {
                std::filesystem::create_directories(path.parent_path());
                ASSERT_TRUE(shown.save(QString::fromStdString(path.string())));
                continue;
            }
            QImage kept(QString::fromStdString(path.string()));
            ASSERT_FALSE(kept.isNull()) << path;
            kept = kept.convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(shown.size(), kept.size());
            int differing = 0;
            for (int y = 0; y < kept.height(); ++y)
                for (int x = 0; x < kept.width(); ++x)
                    differing += shown.pixel(x, y) != kept.pixel(x, y) ? 1 : 0;
            if (differing != 0)
                shown.save(QDir::temp().filePath(
                    QString::fromStdString("vantor-" + state + "-" + std::to_string(i) + "-shown.png")));
            EXPECT_EQ(differing, 0) << "pixels differ from " << path
                                    << " (the picture shown is in the temporary folder)";
        }
    }
};

TEST_F(ViewPicturesKept, FourViewsShowThePicturesKeptShadedSelectedAndEdited) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    ASSERT_TRUE(ShowActiveMainWindow(880, 680, false));
    ASSERT_FALSE(Frame().GetViews()[0]->IsSoftware());
    BuildScene();
    SetViews();
    CheckViews("scene");

    ASSERT_TRUE(Run("select Cube4"));
    ASSERT_TRUE(Run("select -add Ball"));
    ASSERT_EQ(Global().GetSelection().GetCount(), 2);
    CheckViews("selected");

    ASSERT_TRUE(Run("select Edit"));
    CQorEditSideToolBarEditors* page = ShowEditorsPage();
    ASSERT_NE(page, nullptr);
    ASSERT_GE(OpenEditorOfKind(*page, QStringLiteral("Polygonal")), 0);
    ASSERT_NE(dynamic_cast<CQorEditEditorPolygonal*>(page->GetEditorWindow()), nullptr);
    ASSERT_TRUE(user::Activate(&Frame()));
    SetViews();
    CheckViews("edited");
    if (!qEnvironmentVariableIsEmpty("VANTOR_WRITE_VIEW_PICTURES"))
        GTEST_SKIP() << "pictures written to " << PictureFolder();
}

} // namespace
