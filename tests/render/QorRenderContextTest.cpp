// A frame of the engine's scene started, prepared and ended headlessly: camera maths, lights, lens
// table, statistics, render surfaces, motion blur, the busy word and the render's own random draws.

#include "commands/CommandsTestSupport.h"
#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrPlane.h"
#include "core/QorControllerKey.h"
#include "core/QorRandom.h"
#include "core/QorStructAnimation.h"
#include "engine/QorEngineRenderHost.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderHost.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderSink.h"
#include "scene/QorLight.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorShaderVM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Stands in for the render's output: it keeps the lines and errors as plain strings and answers
// the command word a test sets. The word 0 lets the work run on, and the stop test sets 2.
class ContextRecordingSink : public QorRenderSink {
public:
    void AddLine(const QorString& line) override { lines.push_back(line.ToStdString()); }
    void Error(const QorString& text) override { errors.push_back(text.ToStdString()); }
    int32_t GetCommandWord() const override { return commandWord; }
    std::vector<std::string> lines;
    std::vector<std::string> errors;
    int32_t commandWord = 0;
};

// The engine's host, noting where a watched node stood each time the render let the word go.
class WatchingHost : public QorEngineRenderHost {
public:
    explicit WatchingHost(QorGlobal& global) : QorEngineRenderHost(global), global_(global) {}
    void WaitAndSetBusyState(int32_t state) override {
        // The base call comes first, so the check below sees the word as it is once the take has
        // finished.
        QorEngineRenderHost::WaitAndSetBusyState(state);
        ++takes;
        // Overwritten by each take, so after a frame it tells only about the last one.
        heldDuringTake = global_.GetBusyState() == QorRenderHost::kBusyRendering;
    }
    void SetBusyState(int32_t state) override {
        // The position is read before the base call, while the word has not yet changed. Nothing
        // is recorded until a test sets the watched node.
        if (watched != nullptr)
            releasedAt.push_back(watched->GetWorldPosition().x);
        QorEngineRenderHost::SetBusyState(state);
    }
    const QorWorldNode* watched = nullptr;
    std::vector<double> releasedAt;
    int takes = 0;
    bool heldDuringTake = false;

private:
    QorGlobal& global_;
};

class RenderFrame : public commands_test::CommandsFixture {
protected:
    // The context keeps working with the sink and host of this fixture, which are declared before
    // it and so are destroyed after it.
    RenderFrame() : host(global), context(&sink, &host) {}

    QorWorldNode* Create(const std::string& word, const std::string& name) {
        // A non-fatal check, since GoogleTest's fatal assertions need a function that returns
        // void. A failed command therefore shows here and the lookup still runs.
        EXPECT_TRUE(Run("create " + word + " \"" + name + "\"").done) << word;
        return global.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
    }
    // The emitter of an object, directional or sky light, kept by its constructor.
    static void SetEmitter(QorWorldNode* light, const QorWorldNode* emitter) {
        // The constructor is the first entry of the node's modifier stack. The cast gives null for
        // any other modifier, and the fatal check then leaves this helper, not the calling test.
        auto* constructor = dynamic_cast<QorModifierCtrLight*>(light->GetStack().GetEntry(0)->modifier);
        ASSERT_NE(constructor, nullptr);
        constructor->GetLight()->SetEmittingObjectId(emitter->GetId());
    }
    bool Start(double time = 0.0) {
        // Takes the scene's own settings, environment and world, so a test configures a frame by
        // changing them before it calls Start.
        return context.StartFrame(global.GetRenderSettings(), global.GetEnvironment(), global.GetWorld(), time);
    }
    // Collects the surface records of a node in index order, so element 0 is its first surface. A
    // node without an object gives an empty list.
    std::vector<QorSurfaceInfo*> Records(QorWorldNode* node) {
        std::vector<QorSurfaceInfo*> records;
        QorObject* object = context.FindNodeObject(*node);
        for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i)
            records.push_back(object->GetSurface(i)->GetSurfaceInfo());
        return records;
    }

    ContextRecordingSink sink;
    WatchingHost host;
    QorRenderContext context;
};

TEST_F(RenderFrame, CameraSetUpGivesThePixelScaleAndRowsGrowDownward) {
    ASSERT_TRUE(Start());
    EXPECT_NEAR(context.GetPixelScaleX(), 0.0036084, 1e-7);
    // For an image 320 pixels wide, half the width is 160 and 1 / (1.7320508 * 160) = 0.0036084.
    // The first check pins the number, this one the formula.
    EXPECT_NEAR(context.GetPixelScaleX(), 1.0 / (std::sqrt(3.0) * 160.0), 1e-15);
    EXPECT_EQ(context.GetHalfWidth(), 160.0);
    EXPECT_EQ(context.GetHalfHeight(), 120.0);
    EXPECT_EQ(context.GetImagePlaneDistance(), 1.0);
    // The 64 samples spread over 8 rings, which is the division the lens table test relies on.
    EXPECT_EQ(context.GetMaxLensSamples(), 64);
    EXPECT_EQ(context.GetLensRings(), 8);
    EXPECT_EQ(context.GetExposition(), 0.5);

    const QorVector target = context.GetCameraTarget();
    double column = 0, row = 0, columnAbove = 0, rowAbove = 0;
    // A point must be brought into camera space before it is projected. The camera looks at its
    // target, so the result is the image centre, column 160 and row 120.
    context.ProjectToImage(QorMatrix::Transform(context.GetCameraMatrix(), target), column, row);
    const QorVector above(target.x, target.y + 1.0, target.z, 1.0);
    context.ProjectToImage(QorMatrix::Transform(context.GetCameraMatrix(), above), columnAbove, rowAbove);
    EXPECT_NEAR(column, 160.0, 1e-9);
    EXPECT_NEAR(row, 120.0, 1e-9);
    // One unit up in the world gives a smaller row number, so row 0 lies at the top.
    EXPECT_LT(rowAbove, row);
    context.EndFrame();
}

TEST_F(RenderFrame, AMissingCameraFailsTheFrameWithTheRenderCommandsText) {
    global.GetRenderSettings()->SetCamera(-1);
    EXPECT_FALSE(Start());
    // The id of a node that exists but is no camera is refused like the id -1, with the same
    // message.
    global.GetRenderSettings()->SetCamera(global.GetWorld()->FindNodeByName("Default Camera.Target", false)->GetId());
    EXPECT_FALSE(Start());
    EXPECT_EQ(sink.errors, std::vector<std::string>(2, QorRenderContext::kNoCameraMessage));
    // Ending is allowed after a start that failed.
    context.EndFrame();
}

TEST_F(RenderFrame, LightsAreListedInNodeOrderWithoutTheirTargets) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(context.GetLightCount(), 0);
    context.EndFrame();

    Create("lightSpot", "Spot");
    Create("lightPoint", "Bulb");
    Create("lightDirectional", "Sun");
    ASSERT_TRUE(Start());
    std::vector<const QorWorldNode*> expected;
    // Builds the expected list by walking the context's nodes, so the order is compared as well as
    // the count. A light's target is itself a node of the light kind and has to be filtered out.
    for (const QorWorldNode* node : context.GetNodes()) {
        if (node->GetKind() == QorWorldNode::kKindLight && node->GetTargetMode() != QorWorldNode::kTargetTarget)
            expected.push_back(node);
    }
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_EQ(context.GetLightCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(context.GetLights()[static_cast<size_t>(i)].node, expected[static_cast<size_t>(i)]);
        // The frame stores light positions in camera space, so the world position is transformed
        // before the comparison.
        const QorVector position =
            QorMatrix::Transform(context.GetCameraMatrix(), expected[static_cast<size_t>(i)]->GetWorldPosition());
        EXPECT_NEAR(context.GetLights()[static_cast<size_t>(i)].position.z, position.z, 1e-12);
    }
    context.EndFrame();
}

TEST_F(RenderFrame, EachFrameClearsStatisticsResetsRayIdsAndDrawsItsLensTable) {
    ASSERT_TRUE(Start(1.0));
    context.GetStatistics()[QorRenderStatistics::kPrimaryRays] = 5;
    context.NextRayId();
    // A copy, because the next start fills the table again and a reference would then compare it
    // with itself.
    const std::vector<QorVector> first = context.GetLensTable();
    // There is no EndFrame in between on purpose: the start itself has to clear what the first
    // frame left.
    ASSERT_TRUE(Start(2.0));
    EXPECT_EQ(context.GetCounters()[QorRenderStatistics::kPrimaryRays], 0);
    // The first id of a frame is 1, even though the frame before had already handed one out.
    EXPECT_EQ(context.NextRayId(), 1);
    const std::vector<QorVector>& table = context.GetLensTable();
    ASSERT_EQ(table.size(), 64u);
    bool differs = false;
    for (size_t i = 0; i < table.size(); ++i) {
        const double radius = std::hypot(table[i].x, table[i].y);
        // Ring i mod 8 of width 0.001 / 8.
        EXPECT_GE(radius, 0.000125 * static_cast<double>(i % 8) - 1e-15);
        // Entry 11, for example, is in ring 3, so its radius lies between 0.000375 and 0.0005. The
        // tiny margin allows for rounding.
        EXPECT_LE(radius, 0.000125 * static_cast<double>(i % 8 + 1) + 1e-15);
        EXPECT_EQ(table[i].z, 0.0);
        EXPECT_EQ(table[i].w, 1.0);
        // One changed entry is enough to show that the table was drawn anew and not reused.
        differs = differs || table[i].x != first[i].x;
    }
    EXPECT_TRUE(differs);
    context.EndFrame();
}

// Repeating a start without ending the frame must replace the lists and arrays, not add to them.
// Both lights share one emitter, so its samples must not be doubled by the second light either.
TEST_F(RenderFrame, ASecondStartLeavesOneListOneArrayOneTableAndTheSamplersOfEveryType) {
    QorWorldNode* plane = Create("polyPlane", "Emitter");
    QorWorldNode* sun = Create("lightDirectional", "Sun");
    QorWorldNode* sky = Create("lightSky", "Sky");
    for (QorWorldNode* light : {sun, sky})
        SetEmitter(light, plane);
    QorObject* object = context.FindNodeObject(*plane);
    ASSERT_TRUE(Start());
    // The object is looked up again because the start may have changed what the node holds.
    ASSERT_NE(object = context.FindNodeObject(*plane), nullptr);
    const int32_t nodes = context.GetNodeCount();
    EXPECT_EQ(object->GetAreaSampleCount(), QorRenderContext::kAreaSamplerSize);
    ASSERT_TRUE(Start());
    EXPECT_EQ(context.GetNodeCount(), nodes);
    EXPECT_EQ(context.GetLightCount(), 2);
    EXPECT_EQ(context.GetLensTable().size(), 64u);
    EXPECT_EQ(object->GetAreaSampleCount(), QorRenderContext::kAreaSamplerSize);
    context.EndFrame();
    // The end of the frame empties the emitter's samples along with the node list, the lights and
    // the lens table.
    EXPECT_EQ(object->GetAreaSampleCount(), 0);
    EXPECT_EQ(context.GetNodeCount(), 0);
    EXPECT_EQ(context.GetLightCount(), 0);
    EXPECT_TRUE(context.GetLensTable().empty());
}

TEST_F(RenderFrame, TessellationMakesRenderSurfacesThatTheFrameEndReleases) {
    QorWorldNode* plane = Create("polyPlane", "Floor");
    ASSERT_TRUE(Start());
    context.TessellateScene();
    const std::vector<QorSurfaceInfo*> records = Records(plane);
    ASSERT_FALSE(records.empty());
    const QorSurface* copy = records[0]->GetRenderSurface();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetKind(), QorSurface::kMesh);
    // The expected text is built from the surface's own name and the count of the mesh, so the
    // line is checked against what was really built.
    const std::string line = "  -Floor." + records[0]->GetName().ToStdString() + " " +
                             std::to_string(copy->GetTriangleCount()) + " triangles";
    // The whole list is compared, so one surface gives one line and the start before it writes
    // none.
    EXPECT_EQ(sink.lines, std::vector<std::string>{line});

    context.EndFrame();
    EXPECT_EQ(global.GetBusyState(), QorRenderHost::kBusyFree);
}

TEST_F(RenderFrame, AStoppedTessellationGoesOnFromTheSurfaceItStoppedAt) {
    QorWorldNode* plane = Create("polyPlane", "Floor");
    ASSERT_TRUE(Start());
    // A stop request ends the step before the next surface.
    sink.commandWord = 2;
    // False reports that the step was cut short, which tells the caller to call it again to go on.
    EXPECT_FALSE(context.TessellateScene());
    const std::vector<QorSurfaceInfo*> records = Records(plane);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0]->GetRenderSurface(), nullptr);
    EXPECT_TRUE(sink.lines.empty());
    // Resumed, the surface left out is built, once.
    sink.commandWord = 0;
    EXPECT_TRUE(context.TessellateScene());
    ASSERT_NE(records[0]->GetRenderSurface(), nullptr);
    EXPECT_EQ(sink.lines.size(), 1u);
    // A third call finds the surface already built, so it succeeds without building or reporting
    // it again.
    EXPECT_TRUE(context.TessellateScene());
    EXPECT_EQ(sink.lines.size(), 1u);
    context.EndFrame();
}

TEST_F(RenderFrame, SelectionOnlyRendersTheSelectedNodes) {
    QorWorldNode* chosen = Create("polyPlane", "Chosen");
    QorWorldNode* other = Create("polyPlane", "Other");
    // The selection is emptied first, so that the chosen plane is the only node in it whatever
    // creating the planes left selected.
    global.GetSelection().Clear();
    global.GetSelection().Add(chosen->GetId());
    global.GetRenderSettings()->SetSelectionOnly(true);
    ASSERT_TRUE(Start());
    context.TessellateScene();
    EXPECT_NE(Records(chosen)[0]->GetRenderSurface(), nullptr);
    EXPECT_EQ(Records(other)[0]->GetRenderSurface(), nullptr);
    context.EndFrame();
}

TEST_F(RenderFrame, MotionBlurSamplesTheShutterEndsOfMovingNodesOnlyAndRestoresTheFrame) {
    QorWorldNode* moving = Create("polyPlane", "Moving");
    QorWorldNode* still = Create("polyPlane", "Still");
    // Turned off for this node, which also has no keys, so it must not appear among the shutter
    // surfaces.
    dynamic_cast<QorNodePropertiesObject*>(still->GetProperties())->motionBlur = 0;
    QorController* track = moving->GetTransform().Find("Translate X");
    // The two keys make the node's x change with time, which lets a position tell at what time the
    // scene was standing.
    track->InsertKey(QorControllerKey(0.0f, 0.0));
    track->InsertKey(QorControllerKey(20.0f, 40.0));
    // Differs from the rendered time of 10, so that returning to the animation's own time can be
    // told apart from staying at the frame.
    global.GetAnimation()->SetCurrentTime(3.0);
    global.GetRenderSettings()->SetMotionBlur(true);
    // Moves the real world to the time asked for and reads the position there. The root matrix has
    // to be updated after the controllers are applied, before the world position is read.
    auto xAt = [&](double time) {
        global.GetWorld()->ApplyAtTime(time);
        global.GetWorld()->SetRootMatrix(MatrixIdentity());
        return moving->GetWorldPosition().x;
    };
    // Frame time, shutter start, shutter end, frame time again, then the animation's current time.
    // A braced list is evaluated from left to right, so the last call also leaves the world at 3.0
    // before the render starts.
    const double expected[] = {xAt(10.0), xAt(9.5), xAt(10.5), xAt(10.0), xAt(3.0)};
    // If the node stood still between the shutter ends, the comparisons below would prove nothing.
    ASSERT_NE(expected[1], expected[2]);

    host.watched = moving;
    ASSERT_TRUE(Start(10.0));
    // Drops what the start wrote, leaving the lines of the preparation and the end.
    sink.lines.clear();
    context.PrepareFrame();
    context.EndFrame();
    // Five releases over the start, the preparation and the end, each with the node where the list
    // above expects it. The count is fatal because the loop reads by index.
    ASSERT_EQ(host.releasedAt.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(host.releasedAt[i], expected[i]) << "release " << i;
    EXPECT_TRUE(host.heldDuringTake);
    EXPECT_EQ(global.GetBusyState(), QorRenderHost::kBusyFree);

    const std::string surface = Records(moving)[0]->GetName().ToStdString();
    const std::string stillSurface = Records(still)[0]->GetName().ToStdString();
    std::vector<std::string> shutterLines;
    bool inShutter = false;
    // Collects the lines after a shutter tessellation heading, up to the next line that begins
    // with " * ". The test rfind(text, 0) == 0 means "starts with".
    for (const std::string& line : sink.lines) {
        if (line == " - Tessellate:")
            inShutter = true;
        else if (line.rfind(" * ", 0) == 0)
            inShutter = false;
        else if (inShutter)
            shutterLines.push_back(line);
    }
    // One surface at the start and one at the end of the shutter, both of the moving node.
    ASSERT_EQ(shutterLines.size(), 2u);
    for (const std::string& line : shutterLines)
        EXPECT_EQ(line.rfind("  -Moving." + surface + " ", 0), 0u) << line;
    const std::vector<std::string> steps = {
        " * Computing Start Frame Representation...", " - Animate and XForm...",        " - Tessellate:",
        " * Computing End Frame Representation...",   " * Computing motion vectors...", "  -Moving." + surface};
    // This compares whole lines. The last entry has no triangle count, so only the line of the
    // motion vector step matches it, not a tessellation line of the same surface.
    for (const std::string& step : steps)
        EXPECT_NE(std::find(sink.lines.begin(), sink.lines.end(), step), sink.lines.end()) << step;
    EXPECT_EQ(std::find(sink.lines.begin(), sink.lines.end(), "  -Still." + stillSurface), sink.lines.end());
    // The shutter surfaces are gone once the paths are fitted.
    EXPECT_EQ(Records(moving)[0]->GetStartSurface(), nullptr);
    EXPECT_EQ(Records(moving)[0]->GetEndSurface(), nullptr);
}

TEST_F(RenderFrame, ARenderNeverDrawsFromTheSharedGenerator) {
    QorWorldNode* plane = Create("polyPlane", "Emitter");
    QorWorldNode* sun = Create("lightDirectional", "Sun");
    SetEmitter(sun, plane);
    global.GetRenderSettings()->SetMotionBlur(true);
    // Read after the scene is built, so only draws made by the frame itself can change the count.
    const uint64_t before = QorRandom::GetDrawCount();
    ASSERT_TRUE(Start(4.0));
    context.PrepareFrame();
    context.EndFrame();
    // The frame had a lens table, area samples and motion blur to prepare, and none of them
    // advanced the shared count.
    EXPECT_EQ(QorRandom::GetDrawCount(), before);
}

TEST_F(RenderFrame, CountersRaisedByTheObjectAndVolumeTestsReadBackByTheirRows) {
    QorWorldNode* plane = Create("polyPlane", "Floor");
    // 8 triangles: a render mesh of fewer than 4 skips its volume test.
    auto* constructor = dynamic_cast<QorModifierCtrPlane*>(plane->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(constructor, nullptr);
    // Two segments each way make 4 cells of 2 triangles, the 8 named above.
    constructor->widthSegments = 2;
    constructor->depthSegments = 2;
    // Changing the fields alone does not rebuild the mesh; the stack has to be evaluated before
    // the frame tessellates it.
    plane->GetStack().Evaluate();
    ASSERT_TRUE(Start());
    context.TessellateScene();
    QorObject* object = context.FindNodeObject(*plane);
    ASSERT_NE(object, nullptr);
    // From the camera at a point of the plane near its centre (the world origin), off the diagonal
    // its two triangles share.
    QorRay ray;
    ray.InitPrimary(context);
    ray.origin = QorVector(0, 0, 0, 1);
    // In camera space the camera is at the origin, so the transformed point is also the direction
    // towards it. The values 0.1 and 0.13 keep it off x = 0 and z = 0, where the four cells meet,
    // and off x = z.
    ray.direction = QorMatrix::Transform(context.GetCameraMatrix(), QorVector(0.1, 0.0, 0.13, 1));
    // A direction has no position part. Clearing w before normalising keeps it out of the length.
    ray.direction.w = 0.0;
    ray.direction = ray.direction.Normalized();
    ray.hit.Reset(1e4);
    const QorSurface* copy = Records(plane)[0]->GetRenderSurface();
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(object->IntersectRay(0, ray, ray.hit, 0));
    // Finds a statistics row by its caption and gives its tests and hits. A row without a hit
    // counter gives -1 for the hits.
    auto row = [&](const char* caption) {
        for (const QorRenderStatistics::Row& r : QorRenderStatistics::kRows) {
            if (std::string(r.caption) == caption)
                return std::pair<int64_t, int64_t>(context.GetCounters()[static_cast<size_t>(r.tests)],
                                                   r.hits < 0 ? -1
                                                              : context.GetCounters()[static_cast<size_t>(r.hits)]);
        }
        // An unknown caption gives a pair no real row can have, so a misspelt one fails even where
        // zeros are expected.
        return std::pair<int64_t, int64_t>(-2, -2);
    };
    // One ray at one object raises each level once: the object, its bounding volume and the mesh.
    // The sphere row stays at zero because the plane is a mesh.
    EXPECT_EQ(row("Objects"), std::make_pair(int64_t{1}, int64_t{1}));
    EXPECT_EQ(row("Bounding Surfaces"), std::make_pair(int64_t{1}, int64_t{1}));
    EXPECT_EQ(row("Polygonal Surfaces"), std::make_pair(int64_t{1}, int64_t{1}));
    EXPECT_EQ(row("Sphere Surfaces"), std::make_pair(int64_t{0}, int64_t{0}));
    // Raised by hand, as this ray was tested directly against the object. It shows that the
    // writable statistics and the counters read back are the same numbers.
    context.GetStatistics()[QorRenderStatistics::kPrimaryRays] += 1;
    EXPECT_EQ(row("Primary"), std::make_pair(int64_t{1}, int64_t{-1}));
    context.EndFrame();
}

TEST_F(RenderFrame, ASceneFileWithWidthZeroAndARegionPastTheImageStillRenders) {
    Create("polyPlane", "Floor");
    QorRenderSettings& settings = *global.GetRenderSettings();
    settings.SetWidth(0);
    settings.SetHeight(-5);
    settings.SetByFrame(0);
    settings.SetGamma(0.0);
    settings.SetMaxRays(100000);
    settings.SetRegion(true, 9000, 9000, 20000, -3);
    // Through the scene file, as a damaged or hand-made one would come.
    const std::vector<uint8_t> scene = engine_test::SaveScene(global);
    ASSERT_FALSE(scene.empty());
    // The reset clears the scene, so the odd values seen afterwards can only come from the file.
    global.Reset();
    ASSERT_EQ(global.Load(QorLoadBuffer(scene.data(), static_cast<int32_t>(scene.size())), 0),
              static_cast<int>(scene.size()));
    // Loading keeps the width of 0 as it was stored. The limits are applied when the frame starts
    // and leave the settings alone.
    ASSERT_EQ(settings.GetWidth(), 0);

    ASSERT_TRUE(Start());
    context.PrepareFrame();
    const QorRenderFrameLimits& limits = context.GetLimits();
    // A width of 0 and a height of -5 both become 1, so the image is one pixel and half its width
    // is 0.5.
    EXPECT_EQ(limits.width, 1);
    EXPECT_EQ(limits.height, 1);
    EXPECT_EQ(limits.byFrame, 1);
    // A gamma of 0 is replaced by 1.0, while the ray depth of 100000 is cut to the largest one
    // allowed.
    EXPECT_EQ(limits.gamma, 1.0);
    EXPECT_EQ(limits.maxRays, QorRenderFrameLimits::kMaxRayDepth);
    // The only column and row of a one-pixel image have index 0, so the region is pulled back to
    // them from values on either side.
    EXPECT_EQ(limits.regionStartColumn, 0);
    EXPECT_EQ(limits.regionEndColumn, 0);
    EXPECT_EQ(limits.regionEndRow, 0);
    EXPECT_EQ(context.GetHalfWidth(), 0.5);
    EXPECT_TRUE(std::isfinite(context.GetPixelScaleX()));
    context.EndFrame();
}

TEST(QorRenderContext, ThirtyTwoMachineSlotsAndNoFrameWithoutAWorld) {
    // The maker is process-wide (the engine installs the shader machine's): without one the slots
    // stay empty, with one each slot holds a machine of its own.
    QorRenderContext::SetMachineMaker(nullptr);
    {
        QorRenderContext empty;
        for (int i = 0; i < QorRenderContext::kMachineCount; ++i)
            EXPECT_EQ(empty.GetMachine(i), nullptr);
    }
    // Installed before the next context is built, so that its slots are filled. The maker stays in
    // place after this test, for the whole process.
    QorRenderContext::SetMachineMaker([] { return std::make_unique<QorShaderVM>(); });
    QorRenderContext context;
    EXPECT_EQ(context.GetNextMachine(), 0);
    std::set<QorShadingMachine*> machines;
    for (int i = 0; i < QorRenderContext::kMachineCount; ++i) {
        EXPECT_NE(dynamic_cast<QorShaderVM*>(context.GetMachine(i)), nullptr);
        machines.insert(context.GetMachine(i));
    }
    // A set keeps each pointer once, so the full count proves that no two slots share a machine.
    EXPECT_EQ(machines.size(), static_cast<size_t>(QorRenderContext::kMachineCount));
    // The index one past the last slot gives null.
    EXPECT_EQ(context.GetMachine(QorRenderContext::kMachineCount), nullptr);
    QorRenderSettings settings;
    // Without a world the start fails by returning false, and ending the frame afterwards is still
    // allowed, even for a context built without a sink or host.
    EXPECT_FALSE(context.StartFrame(&settings, nullptr, nullptr, 0.0));
    context.EndFrame();
}

} // namespace
