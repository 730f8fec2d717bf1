// Tearing the scene down while a page, window or editor shows a part of it: File > New, then File >
// Open of the same scene, then quitting, from every side bar page on the object it edits, every
// constraint's and sourced constructor's page, the windows that follow the world and the three
// editors; and the shading editor previewing across a New. Under AddressSanitizer (the CI's sanitizer
// stage) any read of a freed node, constructor or resource fails the run; here each page must also
// show the new scene afterwards.

#include "app/EditorSmokeFixture.h"
#include "app/WindowGestures.h"
#include "app/MenuBarInput.h"

#include "constructors/QorModifierCtrSourceList.h"
#include "constructors/QorModifierCtrSourced.h"
#include "core/QorController.h"
#include "core/QorResourceManager.h"
#include "editors/animation/CQorEditAnimation.h"
#include "editors/material/CQorEditShaderMaterials.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "scenetools/QorSurfaceTool.h"
#include "scene/QorConstrainCurve.h"
#include "scene/QorConstrainLockPosition.h"
#include "scene/QorConstrainLockXForm.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorConstrainNodeAverage.h"
#include "scene/QorConstrainNodeDistance.h"
#include "scene/QorConstrainNodeOffset.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "constructors/QorEditableResource.h"
#include "scene/QorWorld.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "shading/QorShaderData.h"
#include "support/TestFiles.h"
#include "ui/QorModalRunner.h"
#include "ui/bars/CQorEditToolBarConstructors.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorMultiTreeView.h"
#include "ui/sidebar/CQorEditSideToolBarConstrains.h"
#include "ui/sidebar/CQorEditSideToolBarCurves.h"
#include "ui/sidebar/CQorEditSideToolBarDependencies.h"
#include "ui/sidebar/CQorEditSideToolBarModifiers.h"
#include "ui/sidebar/CQorEditSideToolBarSurfaces.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"

#include <QMenu>
#include <QTabBar>

#include <array>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace user = vantor_test::user;

// The sourced constructors, each made by its word and given its sources: curves for the sweeps,
// lofts and rails, objects for the boolean and the object morph.
const char* const kSourcedWords[] = {"polyBevel",  "polyBirail",  "polyExtrude",  "polyLathe",    "polyLoft",
                                     "polyCookie", "nurbsBevel",  "nurbsBirail",  "nurbsExtrude", "nurbsLathe",
                                     "nurbsLoft",  "morphcurves", "morphobjects", "boolean"};

// The side bar's pages by their index, with the node each is shown on.
const struct {
    int page;
    const char* node;
} kPageCases[] = {{0, "Box"}, {1, "Box"}, {2, "Box"}, {3, "Box"}, {4, "Box"}, {5, "Raw"}, {6, "Path"}};

class TeardownSweep : public app_test::EditorSmokeFixture {
protected:
    void SetUp() override {
        EditorSmokeFixture::SetUp();
        path_ = vantor_test::MakeTempDir("teardown") + "/every-kind.yvf";
    }

    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }
    QorWorldNode* Node(const std::string& name) {
        return Global().GetWorld()->FindNodeByName(QorString(name.c_str()), false);
    }
    int32_t IdOf(const std::string& name) {
        const QorWorldNode* node = Node(name);
        return node != nullptr ? node->GetId() : -1;
    }
    void Select(const std::string& name) {
        Global().GetSelection().Clear();
        ASSERT_TRUE(Run("select \"" + name + "\"")) << name;
        QApplication::processEvents();
    }

    // A curve of three points, so that what follows or sweeps it has something to work on.
    void AddCurve(const std::string& name, double y) {
        ASSERT_TRUE(Run("create curves \"" + name + "\""));
        QorWorldNode* node = Node(name);
        ASSERT_NE(node, nullptr);
        QorCurves* curves = QorEditableResource::FindCurves(*node);
        ASSERT_NE(curves, nullptr);
        auto* curve = new QorCurve();
        curve->SetDegree(1);
        for (int i = 0; i < 3; ++i) {
            QorControlPoint point;
            point.SetPosition(QorVector(-0.5 + 0.5 * i, y + 0.25 * (i % 2), 0.0, 1.0));
            curve->AddControlPoint(point);
        }
        curves->AddCurve(curve);
        node->GetStack().Evaluate();
    }

    // Every node kind of the Constructors ToolBar, the six constraint kinds each on a node of its
    // own with its sources, the sourced constructors with theirs, a keyed ball, an editable object
    // with a NURBS sheet, an animated material on the box and a texture; saved to path_.
    void BuildScene() {
        AddCurve("Path", 0.0);
        AddCurve("Rail", 1.0);
        ASSERT_TRUE(Run("create polyCube Box"));
        ASSERT_TRUE(Run("create polyCube Other"));
        ASSERT_TRUE(Run("create sphere Ball"));
        QorController* z = Node("Ball")->GetTransform().GetAt(2);
        z->InsertKey(QorControllerKey(0.0f, 0.0));
        z->InsertKey(QorControllerKey(20.0f, 3.0));
        ASSERT_TRUE(Run("create camera Cam"));
        for (const CQorEditToolBarConstructors::Row& row : CQorEditToolBarConstructors::Rows()) {
            if (row.tooltip != nullptr) {
                ASSERT_TRUE(Run(std::string("create ") + row.icon + " \"K " + row.icon + "\"")) << row.icon;
            }
        }
        for (const char* word : kSourcedWords)
            GiveSources(std::string("K ") + word);

        ASSERT_TRUE(Run("create rawCube Raw"));
        QorWorldNode* raw = Node("Raw");
        QorObject* object = QorSurfaceTool::GetEditableObject(*raw);
        ASSERT_NE(object, nullptr);
        AddFlatNurbsSheet(*raw, *object);

        const int32_t ball = IdOf("Ball");
        const int32_t path = IdOf("Path");
        auto constrain = [&](const char* name, auto create) -> QorConstrain* {
            EXPECT_TRUE(Run(std::string("create polyCube \"") + name + "\""));
            QorConstrainManager& list = Node(name)->GetConstraints();
            QorConstrain* made = create(&list);
            list.Append(made);
            return made;
        };
        constrain("Locked", &QorConstrainLockPosition::Create);
        constrain("Held", &QorConstrainLockXForm::Create);
        static_cast<QorConstrainCurve*>(constrain("Follower", &QorConstrainCurve::Create))->SetCurve(path);
        static_cast<QorConstrainNodeOffset*>(constrain("Offset", &QorConstrainNodeOffset::Create))->SetTarget(ball);
        static_cast<QorConstrainNodeDistance*>(constrain("Distant", &QorConstrainNodeDistance::Create))
            ->SetTarget(ball);
        auto* average = static_cast<QorConstrainNodeAverage*>(constrain("Between", &QorConstrainNodeAverage::Create));
        average->AddSource(ball);
        average->AddSource(IdOf("Box"));
        // The box follows the curve too, and the camera's target stays beside the ball.
        QorConstrainManager& box = Node("Box")->GetConstraints();
        auto* follow = static_cast<QorConstrainCurve*>(QorConstrainCurve::Create(&box));
        box.Append(follow);
        follow->SetCurve(path);
        QorWorldNode* cam = Node("Cam");
        if (cam != nullptr && cam->GetChildCount() > 0) {
            QorConstrainManager& target = cam->GetChild(0)->GetConstraints();
            auto* offset = static_cast<QorConstrainNodeOffset*>(QorConstrainNodeOffset::Create(&target));
            target.Append(offset);
            offset->SetTarget(ball);
        }

        ASSERT_TRUE(Run("materials.create Gold"));
        ASSERT_TRUE(Run("textures.create Wood"));
        auto* gold = dynamic_cast<QorMaterial*>(Global().GetResourceManager().FindByName(QorString("Gold"), false));
        ASSERT_NE(gold, nullptr);
        QorController* ior = gold->GetData()->GetParameterTable().Find(QorString("IOR"));
        ASSERT_NE(ior, nullptr);
        ior->InsertKey(QorControllerKey(0.0f, 1.0));
        ior->InsertKey(QorControllerKey(10.0f, 1.5));
        QorSurfaceInfoList& surfaces = Node("Box")->GetSurfaceInfos();
        for (int32_t i = 0; i < surfaces.GetCount(); ++i)
            surfaces.GetAt(i)->SetMaterialId(gold->GetId());
        ASSERT_TRUE(Run("saveas -file \"" + path_ + "\""));
    }

    void GiveSources(const std::string& name) {
        QorWorldNode* node = Node(name);
        ASSERT_NE(node, nullptr) << name;
        ASSERT_GT(node->GetStack().GetCount(), 0) << name;
        QorModifier* bottom = node->GetStack().GetEntry(0)->modifier;
        const bool objects =
            name.find("boolean") != std::string::npos || name.find("morphobjects") != std::string::npos;
        const int32_t first = objects ? IdOf("Box") : IdOf("Path");
        const int32_t second = objects ? IdOf("Other") : IdOf("Rail");
        if (auto* sourced = dynamic_cast<QorModifierCtrSourced*>(bottom)) {
            for (int i = 0; i < sourced->GetSourceCount(); ++i)
                sourced->SetSourceNode(i, i == 0 ? first : second);
        } else if (auto* list = dynamic_cast<QorModifierCtrSourceList*>(bottom)) {
            for (int i = 0; i < list->GetFixedCount(); ++i)
                list->SetFixedNode(i, i == 0 ? first : second);
            list->AddSource(first);
            list->AddSource(second);
        } else {
            FAIL() << name << " takes no sources";
        }
        node->GetStack().Evaluate();
    }

    // The node a side bar page shows, -1 for none.
    static int32_t ShownNode(CQorEditDialog& page) {
        if (auto* p = qobject_cast<CQorEditSideToolBarXForm*>(&page))
            return p->GetNodeId();
        if (auto* p = qobject_cast<CQorEditSideToolBarModifiers*>(&page))
            return p->GetNodeId();
        if (auto* p = qobject_cast<CQorEditSideToolBarSurfaces*>(&page))
            return p->GetNodeId();
        if (auto* p = qobject_cast<CQorEditSideToolBarConstrains*>(&page))
            return p->GetNodeId();
        if (auto* p = qobject_cast<CQorEditSideToolBarDependencies*>(&page))
            return p->GetNodeId();
        if (auto* p = qobject_cast<CQorEditSideToolBarEditors*>(&page))
            return p->GetNode() != nullptr ? p->GetNode()->GetId() : -1;
        if (auto* p = qobject_cast<CQorEditSideToolBarCurves*>(&page))
            return p->GetNode() != nullptr ? p->GetNode()->GetId() : -1;
        return -2;
    }

    // File > New and File > Open of the saved scene, through the menu bar, the question answered Yes.
    bool NewScene() {
        // A command that changes the menus builds the bar anew: it is laid out before it is used.
        QApplication::processEvents();
        prompts_.QueueAnswer(QorPromptAnswer::kYes);
        return app_test::ChooseFromMenuBar(*Frame().menuBar(), "File", "New") && Node("Box") == nullptr;
    }
    bool OpenScene() {
        QApplication::processEvents();
        prompts_.QueueAnswer(QorPromptAnswer::kYes);
        prompts_.QueuePath(path_);
        return app_test::ChooseFromMenuBar(*Frame().menuBar(), "File", "Open") && Node("Box") != nullptr;
    }
    // The scene as saved, in a program shown wide.
    void Prepare() {
        ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
        BuildScene();
        ASSERT_TRUE(OpenScene());
    }

    // The side bar page on the node: shown, then the scene reset under it (it shows nothing), opened
    // again (still nothing chosen), the node chosen again (the page shows the new scene's node).
    // The next case's Open, or the quit, tears the scene down with the page showing it.
    void SweepPage(int index, const std::string& name, const std::function<bool(CQorEditDialog&)>& showsIt) {
        SCOPED_TRACE("page " + std::to_string(index) + " on " + name);
        ASSERT_TRUE(OpenScene());
        Select(name);
        CQorEditDialog* page = ShowTab(index);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(user::WaitFor([&] { return ShownNode(*page) == IdOf(name) && showsIt(*page); }));
        ASSERT_TRUE(NewScene());
        QApplication::processEvents();
        EXPECT_EQ(ShownNode(*page), -1);
        ASSERT_TRUE(OpenScene());
        QApplication::processEvents();
        EXPECT_EQ(ShownNode(*page), -1);
        Select(name);
        EXPECT_TRUE(user::WaitFor([&] { return ShownNode(*page) == IdOf(name) && showsIt(*page); }));
    }

    std::string path_;
};

TEST_F(TeardownSweep, EverySideBarPageOnItsObject) {
    Prepare();
    for (const auto& c : kPageCases)
        SweepPage(c.page, c.node, [](CQorEditDialog&) { return true; });
}

TEST_F(TeardownSweep, EveryConstraintsPage) {
    Prepare();
    for (const char* name : {"Locked", "Held", "Follower", "Offset", "Distant", "Between", "Box"})
        SweepPage(3, name, [](CQorEditDialog& page) {
            return static_cast<CQorEditSideToolBarConstrains&>(page).GetEditor() != nullptr;
        });
}

TEST_F(TeardownSweep, EverySourcedConstructorsPage) {
    Prepare();
    for (const char* word : kSourcedWords)
        SweepPage(1, std::string("K ") + word, [](CQorEditDialog& page) {
            return static_cast<CQorEditSideToolBarModifiers&>(page).GetPanel() != nullptr;
        });
}

TEST_F(TeardownSweep, TheThreeEditorsOnTheirObjects) {
    Prepare();
    const struct {
        int page;
        const char* node;
        const char* kind;
    } editors[] = {{CQorEditSideToolBarEditors::kPageIndex, "Raw", "Polygonal"},
                   {CQorEditSideToolBarEditors::kPageIndex, "Raw", "NURBS"},
                   {CQorEditSideToolBarCurves::kPageIndex, "Path", nullptr}};
    for (const auto& e : editors) {
        SCOPED_TRACE(e.kind != nullptr ? e.kind : "Curves");
        ASSERT_TRUE(OpenScene());
        Select(e.node);
        CQorEditDialog* page = ShowTab(e.page);
        ASSERT_NE(page, nullptr);
        if (e.kind != nullptr) {
            auto* editors = static_cast<CQorEditSideToolBarEditors*>(page);
            ASSERT_GE(OpenEditorOfKind(*editors, QString::fromUtf8(e.kind)), 0);
            ASSERT_TRUE(user::WaitFor([&] { return editors->GetEditorWindow() != nullptr; }));
        } else {
            auto* curves = static_cast<CQorEditSideToolBarCurves*>(page);
            ASSERT_TRUE(user::WaitFor([&] { return curves->GetHostedWidget() != nullptr; }));
        }
        ASSERT_TRUE(NewScene());
        QApplication::processEvents();
        EXPECT_EQ(ShownNode(*page), -1);
        if (auto* editors = qobject_cast<CQorEditSideToolBarEditors*>(page)) {
            EXPECT_EQ(editors->GetEditorWindow(), nullptr);
        }
        ASSERT_TRUE(OpenScene());
        Select(e.node);
        EXPECT_TRUE(user::WaitFor([&] { return ShownNode(*page) == IdOf(e.node); }));
    }
}

// The windows that follow the world, each opened by its word with the box chosen (a modal one is
// closed again at once), then the scene reset and opened under all of them together.
TEST_F(TeardownSweep, TheWindowsThatFollowTheWorld) {
    Prepare();
    QorModalRunner::ScopedHandler handler([](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Select("Box");
        std::set<QWidget*> before;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                before.insert(top);
        // The words the reachability sweep opens its windows with.
        for (const char* word :
             {"setupenviorment", "setuprender", "viewphotons", "windowanimation", "windowscript", "windowoutliner",
              "recentcommands", "about", "debugnodes", "debugevents", "debugscript", "debugprofiler", "parameters"})
            EXPECT_TRUE(Run(word)) << word;
        Select("Ball");
        int shown = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && before.count(top) == 0 && qobject_cast<QMenu*>(top) == nullptr)
                ++shown;
        // The node's own window is new each round; the others stay open from the first.
        EXPECT_GE(shown, round == 0 ? 3 : 1);
        if (round == 0) {
            ASSERT_TRUE(NewScene());
        }
        ASSERT_TRUE(OpenScene());
        // The animation editor lists the new scene's nodes once they are chosen.
        Select("Ball");
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* editor = qobject_cast<CQorEditAnimation*>(top); editor != nullptr && editor->isVisible()) {
                EXPECT_TRUE(user::WaitFor([editor] { return editor->GetTree()->model()->rowCount() > 0; }));
            }
    }
}

class MaterialPreviewAfterReset : public TeardownSweep {
protected:
    // A name the built scene's own "Gold" does not share: of two materials of one name, the name
    // finds the one whose id's bucket comes last, whichever was made first.
    static constexpr const char* kPreviewed = "Red Gold";

    CQorEditShader* ShowShadingEditor() {
        if (!Run("windowshader"))
            return nullptr;
        return app_test::WaitShownWindow<CQorEditShader>();
    }

    // "Red Gold" made with a flat red shader and shown on the Materials page, the room behind the ball switched off,
    // then "Preview Material" clicked: the Quick-Render's buffer once the preview has come back.
    QImage PreviewGold(CQorEditShader& shader) {
        // A shader of its own: a material without one renders black.
        auto* red = new QorShader();
        red->SetName("Red");
        for (const char* line : {"#surfaceAmbient", "return cColor(0.9, 0.2, 0.1, 1.0);"})
            red->GetData()->AddSourceLine(QorString(line));
        Global().GetResourceManager().Add(red);
        if (red->Compile() != 1 || !Run(std::string("materials.create \"") + kPreviewed + "\"") ||
            !Run("materials.setshader Red"))
            return {};
        auto* gold = dynamic_cast<QorMaterial*>(Global().GetResourceManager().FindByName(QorString(kPreviewed), false));
        if (gold == nullptr)
            return {};
        QTabBar* tabs = shader.GetTabs()->tabBar();
        user::Click(tabs, Qt::LeftButton, {}, tabs->tabRect(CQorEditShader::kPageMaterials).center());
        CQorEditShaderMaterials* page = shader.GetMaterials();
        page->SetMaterial(gold);
        auto* room = static_cast<QAbstractButton*>(page->GetControl(CQorEditShaderMaterials::kOptionChecks[0]));
        if (room->isChecked())
            user::Click(room);
        const qint64 before = shader.GetLargePreview().cacheKey();
        user::Click(page->GetControl(CQorEditShaderMaterials::kPreviewMaterial));
        auto* preview = static_cast<CQorImagePreview*>(page->GetControl(CQorEditShaderMaterials::kPreviewImage));
        // The image comes back whole with the progress back at 0; a partial one shows at half way.
        if (!user::WaitFor([&] {
                return shader.GetLargePreview().cacheKey() != before && !shader.GetLargePreview().isNull() &&
                       shader.GetLargePreviewProgress() == 0;
            }))
            return {};
        page->update();
        QTest::qWait(100);
        return preview->GetBuffer().copy();
    }

    // The ball's extent along the buffer's middle row and column: from the centre out to the
    // first pixel of the background (the colour just inside the fitted square's corner).
    static void BallExtent(const QImage& buffer, int& width, int& height, int& lit) {
        const int side = std::min(buffer.width(), buffer.height());
        const int left = (buffer.width() - side) / 2;
        const int top = (buffer.height() - side) / 2;
        const QRgb background = buffer.pixel(left + 1, top + 1);
        const auto isBall = [&](int x, int y) {
            const QRgb p = buffer.pixel(x, y);
            return std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                       std::abs(qBlue(p) - qBlue(background)) >
                   24;
        };
        const int cx = buffer.width() / 2;
        const int cy = buffer.height() / 2;
        int x0 = cx, x1 = cx, y0 = cy, y1 = cy;
        while (x0 > 0 && isBall(x0 - 1, cy))
            --x0;
        while (x1 < buffer.width() - 1 && isBall(x1 + 1, cy))
            ++x1;
        while (y0 > 0 && isBall(cx, y0 - 1))
            --y0;
        while (y1 < buffer.height() - 1 && isBall(cx, y1 + 1))
            ++y1;
        width = x1 - x0 + 1;
        height = y1 - y0 + 1;
        lit = qRed(buffer.pixel(cx, cy)) + qGreen(buffer.pixel(cx, cy)) + qBlue(buffer.pixel(cx, cy));
    }

    // The Material Selector's thumbnail of "Red Gold": drawn (not the flat grey it starts as), the ball
    // in its middle unlike its corner.
    void ExpectGoldThumbnail(const char* when) {
        SCOPED_TRACE(when);
        auto* gold = dynamic_cast<QorMaterial*>(Global().GetResourceManager().FindByName(QorString(kPreviewed), false));
        ASSERT_NE(gold, nullptr);
        ASSERT_TRUE(user::WaitFor([gold] { return gold->GetPreviewState() == 2; }));
        const auto& bytes = gold->GetPreview();
        const auto at = [&bytes](int x, int y) {
            const size_t i = (static_cast<size_t>(y) * QorMaterial::kPreviewSide + x) * 4;
            return std::array<uint8_t, 3>{bytes[i], bytes[i + 1], bytes[i + 2]};
        };
        const int middle = QorMaterial::kPreviewSide / 2;
        EXPECT_NE(at(middle, middle), at(1, 1));
        EXPECT_NE(at(middle, middle), (std::array<uint8_t, 3>{QorMaterial::kPreviewGrey, QorMaterial::kPreviewGrey,
                                                              QorMaterial::kPreviewGrey}));
    }

    void ExpectRoundLitBall(const QImage& buffer, const char* when) {
        SCOPED_TRACE(when);
        ASSERT_FALSE(buffer.isNull());
        int width = 0;
        int height = 0;
        int lit = 0;
        BallExtent(buffer, width, height, lit);
        EXPECT_GT(lit, 150) << "black";
        EXPECT_GT(width, buffer.width() / 8);
        EXPECT_NEAR(width, height, 1);
    }
};

// After File > New the preview was black for the rest of the session and stretched to its frame;
// the window's end after many resets read resources a reset had freed.
TEST_F(MaterialPreviewAfterReset, TheQuickRenderShowsARoundBallAfterNewAndOpen) {
    Prepare();
    CQorEditShader* shader = ShowShadingEditor();
    ASSERT_NE(shader, nullptr);
    ExpectRoundLitBall(PreviewGold(*shader), "first");
    ExpectGoldThumbnail("first");
    ASSERT_TRUE(NewScene());
    QApplication::processEvents();
    ExpectRoundLitBall(PreviewGold(*shader), "after New");
    ExpectGoldThumbnail("after New");
    ASSERT_TRUE(OpenScene());
    QApplication::processEvents();
    ExpectRoundLitBall(PreviewGold(*shader), "after Open");
    ExpectGoldThumbnail("after Open");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(NewScene());
    shader->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

} // namespace
