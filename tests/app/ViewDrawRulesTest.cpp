// What the views draw of each node, by the display rules, on both drawing paths of the real main window:
// the OpenGL frame's draw list read back command by command, and the software picture read back as
// pixels. Both paths take their decisions from the one overlay walk, so a rule kept by one and missed by
// the other shows here as two different sets of drawn surfaces.

#include "app/EditorSmokeFixture.h"

#include "command/QorScriptManager.h"
#include "constructors/QorEditableResource.h"
#include "core/QorConfigColorScheme.h"
#include "core/QorHistoryManager.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridge.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scenetools/QorSurfaceTool.h"
#include "support/DrawListProbe.h"
#include "support/UserInput.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "viewport/QorGLSurfaceMesh.h"

#include <QCheckBox>
#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace user = vantor_test::user;
namespace drawlist = vantor_test::drawlist;
using drawlist::SurfaceSet;

// The mark of a curves node in a set of drawn elements (objects use their surface index).
constexpr int32_t kCurvesMark = -100;
// Points per span of the test curve's display polyline.
constexpr int kCurveQuality = 8;

// Three cubes side by side (A, B, C), B with a NURBS sheet as a second surface placed above it, and a
// curves node K below them, in a front view that shows them all apart, with no grid or tripod.
class ViewDrawRules : public app_test::EditorSmokeFixture {
public:
    // The table's cases reach into the fixture from outside it.
    using AppFixture::Global;

protected:
    void SetUp() override {
        EditorSmokeFixture::SetUp();
        ASSERT_TRUE(ShowActiveMainWindow(1200, 900, false));
        view_ = Frame().GetViews()[0];
        system_ = Global().GetDrawingSystem();
        if (view_->IsSoftware() || system_ == nullptr)
            GTEST_SKIP() << "no OpenGL views";
        QorWorldNode* root = Global().GetWorld()->GetRoot();
        for (int i = 0; i < root->GetChildCount(); ++i)
            root->GetChild(i)->GetTransform().SetVisible(false);
        a_ = Make("create rawCube", "A", -4.0, 0.0);
        b_ = Make("create rawCube", "B", 0.0, 0.0);
        c_ = Make("create rawCube", "C", 4.0, 0.0);
        k_ = Make("create curves", "K", 0.0, -3.5);
        ASSERT_TRUE(a_ != nullptr && b_ != nullptr && c_ != nullptr && k_ != nullptr);
        QorObject* object = QorSurfaceTool::GetEditableObject(*b_);
        ASSERT_NE(object, nullptr);
        QorSurfaceNURBS* sheet = AddSheetAbove(*b_, *object);
        // K holds one open polyline from x -1 to 1.
        QorCurves* curves = QorEditableResource::FindCurves(*k_);
        ASSERT_NE(curves, nullptr);
        auto* curve = new QorCurve();
        curve->SetDegree(1);
        for (int i = 0; i < 3; ++i) {
            QorControlPoint point;
            point.SetPosition(QorVector(-1.0 + i, 0.0, 0.0, 1.0));
            curve->AddControlPoint(point);
        }
        curve->RebuildSpans();
        curve->BuildLengthTable(kCurveQuality);
        curves->AddCurve(curve);
        k_->GetStack().Evaluate();
        ASSERT_EQ(SurfaceCount(*b_), 2);
        sheetId_ = sheet->GetSurfaceInfo() != nullptr ? sheet->GetSurfaceInfo()->GetId() : -1;
        Reset();
    }
    void TearDown() override {
        Global().SetActiveBridge(nullptr);
        EditorSmokeFixture::TearDown();
    }

public:
    // A flat 4 × 4 bicubic NURBS sheet over x in [-0.75, 0.75], y in [2.75, 4.25], added to the node's
    // editable object as its second surface and evaluated.
    static QorSurfaceNURBS* AddSheetAbove(QorWorldNode& node, QorObject& object) {
        auto* sheet = new QorSurfaceNURBS(&node.GetSurfaceInfos());
        for (int u = 0; u < 4; ++u)
            for (int v = 0; v < 4; ++v) {
                QorControlPoint point;
                point.SetPosition(QorVector(-0.75 + 0.5 * u, 2.75 + 0.5 * v, 0.0, 1.0));
                sheet->GetControlPoints().push_back(point);
            }
        auto* patch = new QorNURBSPatch(sheet);
        patch->SetKnotTypeU(QorNURBSPatch::kClampedKnots);
        patch->AllocateControlGrid(4, 4);
        for (int u = 0; u < 4; ++u)
            for (int v = 0; v < 4; ++v)
                patch->SetControlIndex(u, v, u * 4 + v);
        sheet->AddPatch(patch);
        patch->BuildKnots();
        patch->Tessellate(sheet->GetDisplaySteps());
        sheet->GetBoundingVolume()->SetFromBox(QorBoundingVolume::kTypeBox, sheet->GetBoundingBox(MatrixIdentity()));
        sheet->SetSurfaceInfoId(node.GetSurfaceInfos().Add(new QorSurfaceInfo(nullptr, QorSurface::kNURBS, "Sheet")));
        object.AddSurface(sheet);
        node.GetStack().Evaluate();
        return sheet;
    }

    QorWorldNode* Make(const char* command, const char* name, double x, double y) {
        const std::string line = std::string(command) + " \"" + name + "\"";
        if (!Global().GetScriptManager().Execute(QorString(line.c_str())))
            return nullptr;
        QorWorldNode* node = Global().GetWorld()->FindNodeByName(QorString(name), false);
        if (node != nullptr) {
            node->GetTransform().SetTranslate(x, y, 0.0, 0.0);
            node->GetTransform().SetPivot(x, y, 0.0, 1.0);
            node->UpdateTransform();
        }
        return node;
    }
    QorResource* Displayed(const QorWorldNode& node) {
        return Global().GetResourceManager().Find(node.GetStack().GetDisplayedResultId(), false);
    }
    int SurfaceCount(const QorWorldNode& node) {
        const auto* object = dynamic_cast<const QorObject*>(Displayed(node));
        return object != nullptr ? object->GetSurfaceCount() : 0;
    }
    QorSurfaceInfo* Info(const QorWorldNode& node, int surface) {
        auto* object = dynamic_cast<QorObject*>(Displayed(node));
        return object != nullptr && surface < object->GetSurfaceCount() ? object->GetSurface(surface)->GetSurfaceInfo()
                                                                        : nullptr;
    }
    static QorNodePropertiesObject& Properties(QorWorldNode& node) {
        return *dynamic_cast<QorNodePropertiesObject*>(node.GetProperties());
    }

    // Every switch back where a new scene has it: all shown, nothing selected, no editor, the front view.
    void Reset() {
        Global().SetDirect3DOn(true);
        Global().SetActiveBridge(nullptr);
        bridge_.reset();
        Global().showOnlyCurrentObject = 0;
        Global().showOnlySelectedSurfaces = 0;
        Global().showOnlyNodesCurves = 0;
        QorStructGlobal& editing = *Global().GetEditingState();
        editing.showFilter.Reset();
        editing.showFilter.grid = 0;
        editing.showFilter.axis = 0;
        editing.showFilter.pivots = 0;
        editing.SetTool(0);
        Global().GetSelection().Clear();
        for (QorWorldNode* node : {a_, b_, c_, k_})
            node->GetTransform().SetVisible(true);
        if (QorWorldNode* group = Global().GetWorld()->FindNodeByName(QorString("G"), false))
            group->GetTransform().SetVisible(true);
        for (QorWorldNode* node : {a_, b_, c_}) {
            Properties(*node).displayType = QorNodePropertiesObject::kDisplayAll;
            // The software picture shows a NURBS surface by its isoparms only.
            Properties(*node).displayIsoparms = 1;
            for (int i = 0; i < SurfaceCount(*node); ++i) {
                Info(*node, i)->SetDisplayAsBox(false);
                Info(*node, i)->SetSelected(false);
            }
        }
        QorViewState& state = *view_->GetViewState();
        state.viewType = QorViewState::kTypeFront;
        state.centre = QorVector(0.0, 0.0, 0.0, 1.0);
        state.zoom = QorVector(0.03, 0.03, 0.03, 0.0);
    }

    // An editor of the kind open on the node and surface, as its bridge tells the views; its own
    // drawing of the edited surface is left out.
    void OpenEditor(int32_t kind, const QorWorldNode& node, int32_t surfaceId) {
        bridge_ = std::make_unique<QorEditorBridge>(kind);
        bridge_->nodeId = node.GetId();
        bridge_->surfaceId = surfaceId;
        Global().SetActiveBridge(bridge_.get());
    }

    // The view painted once more, and what it handed the drawing system.
    drawlist::Frame DrawGL() {
        drawlist::FrameRecorder recorder(*system_, Global());
        const int before = view_->GetFrameCounter();
        view_->Redraw(true);
        EXPECT_TRUE(user::WaitFor([&] { return view_->GetFrameCounter() > before; }));
        return recorder.LastFrameOf(view_->GetViewState()->viewIndex);
    }

    // The drawn objects' surfaces and curves nodes of a frame.
    static SurfaceSet Elements(const drawlist::Frame& frame) {
        SurfaceSet set = drawlist::DrawnSurfaces(frame);
        for (int32_t node : drawlist::DrawnCurves(frame))
            set.insert({node, kCurvesMark});
        return set;
    }
    // The same as the software picture can tell them apart: the box of a whole object covers the
    // parts of every surface of it. Curves are left to the draw list: the test curve's polyline shows in
    // neither picture.
    SurfaceSet AsSeen(const SurfaceSet& drawn) {
        SurfaceSet set;
        for (const auto& [node, surface] : drawn) {
            if (surface == kCurvesMark)
                continue;
            if (surface != drawlist::kWholeObject) {
                set.insert({node, surface});
                continue;
            }
            const QorWorldNode* owner = Global().GetWorld()->FindNode(node, false);
            for (int i = 0; owner != nullptr && i < SurfaceCount(*owner); ++i)
                set.insert({node, i});
        }
        return set;
    }

    // The same, read from the software picture: an element is drawn when pixels of its own part of the
    // view differ from the background.
    SurfaceSet DrawnBySoftware() {
        Global().SetDirect3DOn(false);
        const int before = view_->GetFrameCounter();
        view_->Redraw(true);
        EXPECT_TRUE(user::WaitFor([&] { return view_->GetFrameCounter() > before; }));
        Global().SetDirect3DOn(true);
        const std::vector<uint32_t>& pixels = view_->GetPixels();
        const int width = view_->GetPane()->width();
        const int height = width > 0 ? static_cast<int>(pixels.size()) / width : 0;
        SurfaceSet set;
        if (height == 0)
            return set;
        const uint32_t background = pixels[static_cast<size_t>(height - 2) * width + 2];
        for (const auto& [element, box] : Regions()) {
            const auto lo = view_->WorldToScreen(box.first);
            const auto hi = view_->WorldToScreen(box.second);
            int drawn = 0;
            for (int y = std::max(0, std::min(lo[1], hi[1])); y <= std::min(height - 1, std::max(lo[1], hi[1])); ++y)
                for (int x = std::max(0, std::min(lo[0], hi[0])); x <= std::min(width - 1, std::max(lo[0], hi[0])); ++x)
                    drawn += pixels[static_cast<size_t>(y) * width + x] != background ? 1 : 0;
            if (drawn > 4)
                set.insert(element);
        }
        return set;
    }

    // Each element's part of the view: its world box grown by half, corners of the front view.
    std::map<std::pair<int32_t, int32_t>, std::pair<QorVector, QorVector>> Regions() {
        std::map<std::pair<int32_t, int32_t>, std::pair<QorVector, QorVector>> regions;
        const auto grown = [](const QorBoundingBox& box, const QorMatrix& m) {
            QorVector lo = QorMatrix::Transform(m, box.GetMinimum());
            QorVector hi = QorMatrix::Transform(m, box.GetMaximum());
            const double dx = (hi.x - lo.x) / 4 + 0.1, dy = (hi.y - lo.y) / 4 + 0.1;
            return std::pair<QorVector, QorVector>{QorVector(lo.x - dx, lo.y - dy, 0, 1),
                                                   QorVector(hi.x + dx, hi.y + dy, 0, 1)};
        };
        for (QorWorldNode* node : {a_, b_, c_}) {
            const auto* object = dynamic_cast<const QorObject*>(Displayed(*node));
            for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i) {
                const QorBoundingBox box = object->GetSurface(i)->GetBoundingBox(MatrixIdentity());
                regions[{node->GetId(), i}] = grown(box, node->GetWorldMatrix());
            }
        }
        return regions;
    }

    std::pair<int32_t, int32_t> A() const { return {a_->GetId(), 0}; }
    std::pair<int32_t, int32_t> B() const { return {b_->GetId(), 0}; }
    std::pair<int32_t, int32_t> Sheet() const { return {b_->GetId(), 1}; }
    std::pair<int32_t, int32_t> C() const { return {c_->GetId(), 0}; }
    std::pair<int32_t, int32_t> K() const { return {k_->GetId(), kCurvesMark}; }

    CQorEditView* view_ = nullptr;
    QorDrawingSystem* system_ = nullptr;
    QorWorldNode *a_ = nullptr, *b_ = nullptr, *c_ = nullptr, *k_ = nullptr;
    int32_t sheetId_ = -1;
    std::unique_ptr<QorEditorBridge> bridge_;
};

// One rule's scene: what to switch, and what the views then show.
struct RuleCase {
    const char* name;
    std::function<void(ViewDrawRules&)> apply;
    std::function<SurfaceSet(ViewDrawRules&)> shown;
};

} // namespace

// Exposes the fixture's parts to the table, which is written as plain data outside the class.
class ViewDrawRulesTable : public ViewDrawRules {
public:
    static std::vector<RuleCase> Cases() {
        using E = QorEditorBridge;
        return {
            {"everything shown", [](ViewDrawRules&) {}, [](ViewDrawRules& t) { return Self(t).All(); }},
            {"B's Visible cleared", [](ViewDrawRules& t) { Self(t).b_->GetTransform().SetVisible(false); },
             [](ViewDrawRules& t) {
                 return Self(t).Without({Self(t).B(), Self(t).Sheet()});
             }},
            {"a hidden parent hides its child",
             [](ViewDrawRules& t) {
                 auto& s = Self(t);
                 if (QorWorldNode* group = s.Group(*s.c_))
                     group->GetTransform().SetVisible(false);
             },
             [](ViewDrawRules& t) { return Self(t).Without({Self(t).C()}); }},
            {"Show filter without objects",
             [](ViewDrawRules& t) { Self(t).Global().GetEditingState()->showFilter.objects = 0; },
             [](ViewDrawRules& t) { return SurfaceSet{Self(t).K()}; }},
            {"Show filter without curves",
             [](ViewDrawRules& t) { Self(t).Global().GetEditingState()->showFilter.curves = 0; },
             [](ViewDrawRules& t) { return Self(t).Without({Self(t).K()}); }},
            {"display type hide", [](ViewDrawRules& t) { Properties(*Self(t).b_).displayType = 3; },
             [](ViewDrawRules& t) {
                 return Self(t).Without({Self(t).B(), Self(t).Sheet()});
             }},
            {"display type object: one box", [](ViewDrawRules& t) { Properties(*Self(t).b_).displayType = 2; },
             [](ViewDrawRules& t) {
                 SurfaceSet set = Self(t).Without({Self(t).B(), Self(t).Sheet()});
                 set.insert({Self(t).b_->GetId(), drawlist::kWholeObject});
                 return set;
             }},
            {"display type surface: a box each", [](ViewDrawRules& t) { Properties(*Self(t).b_).displayType = 1; },
             [](ViewDrawRules& t) { return Self(t).All(); }},
            {"polygonal editor, Show Only Current Object",
             [](ViewDrawRules& t) {
                 Self(t).OpenEditor(E::kKindPolygonal, *Self(t).b_, Self(t).Info(*Self(t).b_, 0)->GetId());
                 Self(t).Global().showOnlyCurrentObject = 1;
             },
             [](ViewDrawRules& t) { return SurfaceSet{Self(t).Sheet()}; }},
            {"polygonal editor, every object shown",
             [](ViewDrawRules& t) {
                 Self(t).OpenEditor(E::kKindPolygonal, *Self(t).b_, Self(t).Info(*Self(t).b_, 0)->GetId());
             },
             [](ViewDrawRules& t) { return Self(t).Without({Self(t).B()}); }},
            {"NURBS editor, Show Only Current Object keeps the curves",
             [](ViewDrawRules& t) {
                 Self(t).OpenEditor(E::kKindNURBS, *Self(t).b_, Self(t).sheetId_);
                 Self(t).Global().showOnlyCurrentObject = 1;
             },
             [](ViewDrawRules& t) {
                 return SurfaceSet{Self(t).B(), Self(t).K()};
             }},
            {"NURBS editor, Show Only Selected Surfaces",
             [](ViewDrawRules& t) {
                 Self(t).OpenEditor(E::kKindNURBS, *Self(t).b_, Self(t).sheetId_);
                 Self(t).Global().showOnlySelectedSurfaces = 1;
             },
             [](ViewDrawRules& t) {
                 return SurfaceSet{Self(t).A(), Self(t).C(), Self(t).K()};
             }},
            {"curves editor, Show Only Node's Curves",
             [](ViewDrawRules& t) {
                 Self(t).OpenEditor(E::kKindCurves, *Self(t).k_, -1);
                 Self(t).Global().showOnlyNodesCurves = 1;
             },
             [](ViewDrawRules&) { return SurfaceSet{}; }},
            {"camera view, camera hidden",
             [](ViewDrawRules& t) { Self(t).LookThrough("create camera", "Cam", QorViewState::kTypeCamera); },
             [](ViewDrawRules&) { return SurfaceSet{}; }},
            {"spotlight view, light hidden",
             [](ViewDrawRules& t) { Self(t).LookThrough("create lightSpot", "Spot", QorViewState::kTypeSpotlight); },
             [](ViewDrawRules&) { return SurfaceSet{}; }},
        };
    }

    static ViewDrawRulesTable& Self(ViewDrawRules& t) { return static_cast<ViewDrawRulesTable&>(t); }

    SurfaceSet All() { return {A(), B(), Sheet(), C(), K()}; }
    SurfaceSet Without(const SurfaceSet& gone) {
        SurfaceSet set;
        for (const auto& element : All())
            if (gone.count(element) == 0)
                set.insert(element);
        return set;
    }
    // The group "G", made at the first call, with the node moved into it as the "parent" command does.
    QorWorldNode* Group(QorWorldNode& child) {
        QorString result;
        QorWorld& world = *Global().GetWorld();
        Global().GetSelection().Clear();
        if (world.FindNodeByName(QorString("G"), false) == nullptr)
            Global().GetScriptManager().ExecuteWithResult(QorString("group \"G\""), result);
        QorWorldNode* group = world.FindNodeByName(QorString("G"), false);
        Global().GetSelection().Clear();
        Global().GetSelection().Add(child.GetId());
        if (group != nullptr && child.GetParent() != group)
            Global().GetScriptManager().ExecuteWithResult(QorString("parent \"G\""), result);
        Global().GetSelection().Clear();
        adopted_ = group != nullptr && child.GetParent() == group;
        return group;
    }
    // Whether the view, painted afresh, shows something other than its background in the part of the
    // node's first surface.
    bool ShowsObject(const QorWorldNode& node) {
        const int before = view_->GetFrameCounter();
        view_->Redraw(true);
        if (!user::WaitFor([&] { return view_->GetFrameCounter() > before; }))
            return false;
        const QImage image = user::Grab(view_->GetPane());
        const QorColor background = Global().GetColorScheme()->GetColor(0);
        const QColor bg = QColor::fromRgbF(background.r, background.g, background.b);
        const double ratio = image.devicePixelRatio();
        const auto region = Regions().at({node.GetId(), 0});
        const auto lo = view_->WorldToScreen(region.first);
        const auto hi = view_->WorldToScreen(region.second);
        int differ = 0;
        for (int y = std::min(lo[1], hi[1]); y <= std::max(lo[1], hi[1]); ++y)
            for (int x = std::min(lo[0], hi[0]); x <= std::max(lo[0], hi[0]); ++x) {
                const QPoint at(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
                if (!image.rect().contains(at))
                    continue;
                const QColor c = image.pixelColor(at);
                differ +=
                    std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue()) >
                            24
                        ? 1
                        : 0;
            }
        return differ > 10;
    }
    // The view looks through a camera or spotlight node made for it, then hidden.
    void LookThrough(const char* command, const char* name, int32_t type) {
        QorWorldNode* eye = Global().GetWorld()->FindNodeByName(QorString(name), false);
        if (eye == nullptr)
            eye = Make(command, name, 0.0, 0.0);
        ASSERT_NE(eye, nullptr);
        eye->GetTransform().SetTranslate(0.0, 0.0, -20.0, 0.0);
        eye->UpdateTransform();
        QorViewState& state = *view_->GetViewState();
        state.viewType = type;
        if (type == QorViewState::kTypeCamera)
            state.cameraNodeId = eye->GetId();
        else
            state.lightNodeId = eye->GetId();
        eye->GetTransform().SetVisible(false);
    }

    bool adopted_ = true;
};

// Each rule on the OpenGL path: the frame draws what the rule leaves, and the software picture the same.
TEST_F(ViewDrawRulesTable, EachRuleDrawsTheSameElementsOnBothPaths) {
    for (const RuleCase& rule : Cases()) {
        SCOPED_TRACE(rule.name);
        Reset();
        rule.apply(*this);
        if (!adopted_) {
            ADD_FAILURE() << "the child could not be linked";
            adopted_ = true;
            continue;
        }
        const drawlist::Frame frame = DrawGL();
        const SurfaceSet gl = Elements(frame);
        EXPECT_EQ(gl, rule.shown(*this)) << drawlist::Describe(frame);
        EXPECT_EQ(DrawnBySoftware(), AsSeen(gl));
    }
}

// Display types and "Show As Box" reach the surface command as boxes, and highlights as its flags.
TEST_F(ViewDrawRulesTable, SurfaceCommandsCarryBoxesAndHighlights) {
    struct Case {
        const char* name;
        std::function<void(ViewDrawRulesTable&)> apply;
        int32_t flagsB, flagsSheet; // -1: not drawn as a surface command
        bool boxB, boxSheet;
        int32_t flagsA;
    };
    const std::vector<Case> cases = {
        {"plain", [](ViewDrawRulesTable&) {}, 0, 0, false, false, 0},
        {"B selected", [](ViewDrawRulesTable& t) { t.Global().GetSelection().Add(t.b_->GetId()); }, 1, 1, false, false,
         0},
        {"its group selected",
         [](ViewDrawRulesTable& t) {
             if (QorWorldNode* group = t.Group(*t.b_))
                 t.Global().GetSelection().Add(group->GetId());
         },
         2, 2, false, false, 0},
        {"the sheet picked on the surfaces page", [](ViewDrawRulesTable& t) { t.Info(*t.b_, 1)->SetSelected(true); }, 0,
         4, false, false, 0},
        {"the sheet shown as a box", [](ViewDrawRulesTable& t) { t.Info(*t.b_, 1)->SetDisplayAsBox(true); }, 0, 0,
         false, true, 0},
        {"display type surface", [](ViewDrawRulesTable& t) { Properties(*t.b_).displayType = 1; }, 0, 0, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        c.apply(*this);
        ASSERT_TRUE(adopted_);
        const drawlist::Frame frame = DrawGL();
        std::map<int32_t, drawlist::Command> bySurface;
        for (const drawlist::Command& command : drawlist::SurfaceCommands(frame, b_->GetId()))
            bySurface[command.surface] = command;
        ASSERT_EQ(bySurface.size(), 2u) << drawlist::Describe(frame);
        EXPECT_EQ(bySurface[0].flags, c.flagsB);
        EXPECT_EQ(bySurface[0].box, c.boxB);
        EXPECT_EQ(bySurface[1].flags, c.flagsSheet);
        EXPECT_EQ(bySurface[1].box, c.boxSheet);
        const std::vector<drawlist::Command> a = drawlist::SurfaceCommands(frame, a_->GetId());
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].flags, c.flagsA);
        EXPECT_EQ(DrawnBySoftware(), AsSeen(Elements(frame)));
    }
}

// A display type changed between two frames: the cached mesh follows, box or full.
TEST_F(ViewDrawRulesTable, DisplayTypeChangedBetweenFramesRebuildsTheMesh) {
    const QorSurface* cube = dynamic_cast<QorObject*>(Displayed(*b_))->GetSurface(0);
    for (const int32_t type : {QorNodePropertiesObject::kDisplayAll, QorNodePropertiesObject::kDisplaySurfaceBoxes,
                               QorNodePropertiesObject::kDisplayAll}) {
        SCOPED_TRACE(type);
        Properties(*b_).displayType = type;
        const drawlist::Frame frame = DrawGL();
        const auto* mesh = dynamic_cast<const QorGLSurfaceMesh*>(system_->FindRenderObject(cube->GetDisplaySlot()));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->IsBox(), type == QorNodePropertiesObject::kDisplaySurfaceBoxes);
    }
}

// The grid and tripod first, the manipulators after every object surface, so their hidden parts show
// through the surfaces in front of them.
TEST_F(ViewDrawRulesTable, ManipulatorsComeAfterTheSurfaces) {
    QorStructGlobal& editing = *Global().GetEditingState();
    editing.showFilter.grid = 1;
    editing.showFilter.axis = 1;
    Global().GetSelection().Add(a_->GetId());
    editing.SetTool(1);
    const drawlist::Frame frame = DrawGL();
    const int lastSurface = drawlist::LastOf(frame, QorGLDrawCommand::kSurface);
    const int firstSurface = drawlist::FirstOf(frame, QorGLDrawCommand::kSurface);
    ASSERT_GE(lastSurface, 0) << drawlist::Describe(frame);
    // The grid's lines lie before the first surface; the manipulator's see-through lines after the last.
    EXPECT_LT(drawlist::FirstOf(frame, QorGLDrawCommand::kLines), firstSurface) << drawlist::Describe(frame);
    int manipulator = -1;
    for (size_t i = 0; i < frame.commands.size(); ++i)
        if (frame.commands[i].kind == QorGLDrawCommand::kLines && frame.commands[i].seeThrough)
            manipulator = static_cast<int>(i);
    EXPECT_GT(manipulator, lastSurface) << drawlist::Describe(frame);
}

// Through the window: the Nodes page's "Visible" box cleared for the second of two objects, and the views'
// pixels show it gone.
TEST_F(ViewDrawRulesTable, VisibleClearedOnTheNodesPageHidesTheObjectInTheViews) {
    CQorEditSideToolBarXForm* page = ShowNodesPage();
    ASSERT_NE(page, nullptr);
    Global().GetSelection().Add(c_->GetId());
    Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
    Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_XFORM_UPDATE, 255, 0);
    CQorCheckButton* visible = page->GetVisibleCheck();
    ASSERT_TRUE(user::WaitFor([&] { return visible->isVisible() && visible->isEnabled() && visible->IsChecked(); }));
    ASSERT_TRUE(user::Reachable(visible));
    ASSERT_TRUE(ShowsObject(*c_)) << "C is drawn before";
    ASSERT_TRUE(ShowsObject(*a_));

    user::Click(visible);
    ASSERT_TRUE(user::WaitFor([&] { return !c_->GetTransform().IsVisible(); }));
    EXPECT_FALSE(ShowsObject(*c_)) << "C hidden";
    EXPECT_TRUE(ShowsObject(*a_)) << "A stays";
    Global().GetHistory().Undo();
    EXPECT_TRUE(c_->GetTransform().IsVisible());
    EXPECT_TRUE(ShowsObject(*c_)) << "C back after Undo";
}

// Through the window: the polygonal editor open on B with "Show Only Current Object" ticked on the
// Editors page; the other objects' pixels are gone.
TEST_F(ViewDrawRulesTable, ShowOnlyCurrentObjectLeavesOnlyTheEditedObject) {
    CQorEditSideToolBarEditors* editors = ShowEditorsPage();
    ASSERT_NE(editors, nullptr);
    Global().GetSelection().Add(b_->GetId());
    Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
    ASSERT_TRUE(user::WaitFor([&] { return OpenEditorOfKind(*editors, QStringLiteral("Polygonal")) >= 0; }));
    ASSERT_TRUE(user::WaitFor([&] {
        const QorEditorBridge* bridge = Global().GetActiveBridge();
        return bridge != nullptr && bridge->kind == QorEditorBridge::kKindPolygonal && bridge->nodeId == b_->GetId();
    }));
    ASSERT_TRUE(ShowsObject(*a_));
    ASSERT_TRUE(ShowsObject(*c_));
    QCheckBox* only = nullptr;
    for (QCheckBox* box : editors->findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("Show Only Current Object"))
            only = box;
    ASSERT_NE(only, nullptr);
    ASSERT_FALSE(only->isChecked());
    ASSERT_TRUE(user::Reachable(only));
    user::Click(only);
    ASSERT_TRUE(user::WaitFor([&] { return Global().showOnlyCurrentObject != 0; }));
    EXPECT_FALSE(ShowsObject(*a_));
    EXPECT_FALSE(ShowsObject(*c_));
    EXPECT_TRUE(ShowsObject(*b_)) << "the edited object stays";
}
