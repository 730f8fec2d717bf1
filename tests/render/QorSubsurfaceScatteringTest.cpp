// Subsurface scattering in a render: the octree sum against the exact sum over the samples, the
// frame's coefficient table, a stop that leaves a mesh without its octree and a render stopped in
// the step that does the step again on resume, the log lines, and a
// translucent sphere lit from behind whose rim glows where the opaque one stays dark, the same for
// one and eight threads and matching the stored reference.

#include "render/ImageReference.h"
#include "render/RenderJobTestSupport.h"
#include "render/SubsurfaceSphereReference.h"

#include "constructors/QorModifierCtrSphere.h"
#include "render/QorRenderSink.h"
#include "scene/QorSubsurfacePointSet.h"
#include "scene/QorSurfaceMesh.h"
#include "shading/QorShaderSection.h"
#include "shading/QorSubsurfaceCoefficients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kSubsurfaceWidth = 64;
constexpr int32_t kSubsurfaceHeight = 48;

// --- The octree sum on its own ---

std::vector<QorSubsurfaceSample> Cloud(int32_t count) {
    std::mt19937 random(77);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<QorSubsurfaceSample> samples(static_cast<size_t>(count));
    for (QorSubsurfaceSample& s : samples) {
        for (float& p : s.position)
            p = unit(random);
        s.position[2] *= 0.05f;
        for (float& e : s.irradiance)
            e = 1.0f + unit(random) * 0.5f;
        s.area = 0.004f;
    }
    return samples;
}

struct Summed {
    QorSubsurfaceCoefficients coefficients =
        QorSubsurfaceCoefficients::Compute(1.3, 0.2, QorColor(0.8f, 0.6f, 0.4f, 1.0f), 0.0);
    std::vector<QorSubsurfaceSample> samples = Cloud(2000);
    QorSubsurfaceOctree octree;

    Summed() {
        QorSubsurfacePointSet::BuildOctree(samples.data(), static_cast<int32_t>(samples.size()), octree);
        QorSubsurfacePointSet::Aggregate(octree, samples.data(), 0);
    }
    QorColor Tree(double error, const QorVector& p) const {
        return QorRay::EvaluateSubsurfaceNode(coefficients, error, octree, samples.data(), 0, octree.minimum,
                                              octree.maximum, p);
    }
    QorColor Exact(const QorVector& p) const {
        QorColor sum(0.0f, 0.0f, 0.0f, 1.0f);
        for (const QorSubsurfaceSample& s : samples) {
            const QorVector d(s.position[0] - p.x, s.position[1] - p.y, s.position[2] - p.z, 0.0);
            const QorColor c = coefficients.EvaluateProfile(
                QorColor(s.irradiance[0], s.irradiance[1], s.irradiance[2], 1.0f), s.area, d.Length());
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
        }
        return sum;
    }
};

TEST(QorSubsurfaceScattering, ZeroErrorOpensEveryNodeAndLargerErrorsStayClose) {
    const Summed summed;
    for (const QorVector& p :
         {QorVector(0.1, 0.2, 0.0, 1.0), QorVector(0.9, -0.7, 0.1, 1.0), QorVector(3.0, 0.0, 0.5, 1.0)}) {
        const QorColor exact = summed.Exact(p);
        const QorColor all = summed.Tree(0.0, p);
        EXPECT_NEAR(all.r, exact.r, 1e-4 * exact.r);
        EXPECT_NEAR(all.b, exact.b, 1e-4 * exact.b);
        EXPECT_EQ(all.a, 1.0f);
        // Aggregates stand in for what is far: close where the light is, and far away (where the
        // profile has all but vanished) small either way.
        const QorColor coarse = summed.Tree(0.05, p);
        EXPECT_NEAR(coarse.r, exact.r, 0.1 * exact.r + 1e-5);
        EXPECT_GT(exact.r, 0.0f);
    }
    EXPECT_EQ(QorRay::EvaluateSubsurfaceNode(summed.coefficients, 0.5, summed.octree, summed.samples.data(), -1,
                                             summed.octree.minimum, summed.octree.maximum, QorVector(0, 0, 0, 1))
                  .r,
              0.0f);
}

TEST(QorSubsurfaceScattering, PointOnABoxFaceCountsAsOutsideTheNode) {
    // One leaf of two samples: seen from its own box face the aggregate stands in for it.
    std::vector<QorSubsurfaceSample> samples(2);
    samples[0].position[0] = 0.0f;
    samples[1].position[0] = 1.0f;
    samples[1].position[1] = 1.0f;
    for (QorSubsurfaceSample& s : samples) {
        s.area = 1e-4f;
        s.irradiance[0] = s.irradiance[1] = s.irradiance[2] = 1.0f;
    }
    QorSubsurfaceOctree octree;
    QorSubsurfacePointSet::BuildOctree(samples.data(), 2, octree);
    QorSubsurfacePointSet::Aggregate(octree, samples.data(), 0);
    const QorSubsurfaceCoefficients k =
        QorSubsurfaceCoefficients::Compute(1.3, 1.0, QorColor(0.5f, 0.5f, 0.5f, 1.0f), 0.0);
    const QorSubsurfaceNode& root = octree.nodes[0];
    const QorVector onFace(0.0, 0.5, 0.0, 1.0);
    const QorVector centre(root.position[0], root.position[1], root.position[2], 1.0);
    const QorColor aggregate =
        k.EvaluateProfile(QorColor(root.irradiance[0], root.irradiance[1], root.irradiance[2], 1.0f), root.area,
                          QorVector::Subtract(centre, onFace).Length());
    EXPECT_EQ(
        QorRay::EvaluateSubsurfaceNode(k, 0.5, octree, samples.data(), 0, octree.minimum, octree.maximum, onFace).r,
        aggregate.r);
}

// --- In a scene ---

// A sink whose command word the test sets, keeping the lines.
class SwitchSink : public QorRenderSink {
public:
    void AddLine(const QorString& line) override { lines.push_back(line.ToStdString()); }
    int32_t GetCommandWord() const override { return word; }
    int32_t word = 0;
    std::vector<std::string> lines;
};

class SubsurfaceSphere : public render_job_test::RenderJobScene {
protected:
    void BuildSphere() {
        Settings().SetWidth(kSubsurfaceWidth);
        Settings().SetHeight(kSubsurfaceHeight);
        Settings().SetMedia(true);
        Settings().SetNoSave(true);
        Settings().SetSingleFrame(true);
        ball = Create("polysphere", "Ball", 0.0, 0.0, 0.0);
        Constructor<QorModifierCtrSphere>(ball)->radius = 0.6;
        ball->GetStack().Evaluate();
        // The camera looks from (0, 4, -4) at the origin: the light stands behind the ball.
        Light("lightpoint", "Back", 0.0, -3.0, 3.0);

        material = shade_test::MakeMaterial(global.GetResourceManager());
        material.Data().subsurfaceEnabled = 1;
        material.Data().subsurfaceTranslucency = 0.25;
        material.Data().subsurfaceReflectance = QorColor(0.9f, 0.7f, 0.5f, 1.0f);
        material.Data().subsurfaceMaxError = 0.2;
        material.Data().ior = 1.3;
        // A dim constant plus the subsurface light, scaled up for the faint back light.
        material.Install(QOR_SHADER_SECTION_SURFACE_AMBIENT,
                         shade_test::Assembler()
                             .LoadF(64, 40.0)
                             .Op(QOR_OP_MULCF, {65, QorShadeInputs::kSubsurfaceRadiance, 64})
                             .LoadC(66, 0.05f, 0.05f, 0.05f, 1.0f)
                             .Op(QOR_OP_ADDC, {65, 65, 66})
                             .Ret(shade_test::C, 65)
                             .End());
        shade_test::Assign(FindObject(ball), material.Id());
    }
    QorObject* FindObject(QorWorldNode* node) {
        QorResourceManager* resources = global.GetWorld()->GetResourceManager();
        return dynamic_cast<QorObject*>(resources->Find(node->GetStack().GetFinalResultId(), false));
    }
    // The job's first width x height points as RGB bytes.
    std::vector<uint8_t> Image(int32_t threads, std::vector<QorString>* lines = nullptr) {
        Result result = RenderWith(threads);
        std::vector<float> cropped;
        for (int32_t row = 0; row < kSubsurfaceHeight; ++row)
            for (int32_t column = 0; column < kSubsurfaceWidth; ++column)
                for (int c = 0; c < 4; ++c)
                    cropped.push_back(result.colour[(static_cast<size_t>(row) * (kSubsurfaceWidth + 1) + column) * 4 + c]);
        if (lines != nullptr)
            *lines = result.lines;
        return image_reference::ToRGB(cropped);
    }
    const QorSurfaceMesh* BallMesh() {
        QorObject* object = FindObject(ball);
        const QorSurfaceInfo* record = object != nullptr ? object->GetSurface(0)->GetSurfaceInfo() : nullptr;
        QorSurface* copy = record != nullptr ? record->GetRenderSurface() : nullptr;
        return copy != nullptr && copy->GetKind() == QorSurface::kMesh ? static_cast<QorSurfaceMesh*>(copy) : nullptr;
    }

    QorWorldNode* ball = nullptr;
    shade_test::SceneMaterial material;
};

// Mean brightness of the sphere's pixels on its outline and well inside it, the sphere being
// what is not background (0, 0, 128).
struct RimAndCentre {
    double rim = 0.0;
    double centre = 0.0;
};
RimAndCentre Measure(const std::vector<uint8_t>& image) {
    auto on = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= kSubsurfaceWidth || y >= kSubsurfaceHeight)
            return false;
        const size_t i = (static_cast<size_t>(y) * kSubsurfaceWidth + x) * 3;
        return !(image[i] == 0 && image[i + 1] == 0 && image[i + 2] == 128);
    };
    RimAndCentre m;
    int rims = 0;
    int centres = 0;
    for (int y = 0; y < kSubsurfaceHeight; ++y) {
        for (int x = 0; x < kSubsurfaceWidth; ++x) {
            if (!on(x, y))
                continue;
            const size_t i = (static_cast<size_t>(y) * kSubsurfaceWidth + x) * 3;
            const double v = (image[i] + image[i + 1] + image[i + 2]) / 3.0;
            bool edge = false;
            bool deep = true;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    const bool in = on(x + dx, y + dy);
                    deep = deep && in;
                    if (std::abs(dx) + std::abs(dy) == 1 && !in)
                        edge = true;
                }
            if (edge) {
                m.rim += v;
                ++rims;
            } else if (deep) {
                m.centre += v;
                ++centres;
            }
        }
    }
    EXPECT_GT(rims, 10);
    EXPECT_GT(centres, 10);
    m.rim /= std::max(rims, 1);
    m.centre /= std::max(centres, 1);
    return m;
}

TEST_F(SubsurfaceSphere, TranslucentSphereLitFromBehindGlowsAtItsRim) {
    BuildSphere();
    std::vector<QorString> lines;
    const std::vector<uint8_t> translucent = Image(1, &lines);
    ASSERT_EQ(translucent.size(), static_cast<size_t>(kSubsurfaceWidth * kSubsurfaceHeight * 3));
    EXPECT_EQ(translucent, Image(8));

    bool phase = false;
    bool points = false;
    for (const QorString& line : lines) {
        const std::string s = line.ToStdString();
        phase = phase || s == " Computing Subsurface Scattering Irradiance:";
        points = points || (s.rfind("  * Subsurface Scattering points used: ", 0) == 0 &&
                            s.find(", minimum recomended: ") != std::string::npos);
    }
    EXPECT_TRUE(phase);
    EXPECT_TRUE(points);

    material.Data().subsurfaceEnabled = 0;
    const std::vector<uint8_t> opaque = Image(1);
    material.Data().subsurfaceEnabled = 1;

    const RimAndCentre lit = Measure(translucent);
    const RimAndCentre dark = Measure(opaque);
    EXPECT_GT(lit.rim, dark.rim + 20.0);
    EXPECT_GT(lit.rim, lit.centre + 10.0);
    if (image_reference::WriteIfAsked(
            translucent, "kSubsurfaceSphereReference",
            "// The 64 × 48 image of a translucent sphere lit from behind (subsurface scattering only,\n"
            "// over a dim constant), RGB, 8 bits per channel, rows from the top. It is made again by\n"
            "// running the subsurface test with VANTOR_WRITE_REFERENCE naming this file.\n"))
        GTEST_SKIP() << "reference written";
    image_reference::ExpectClose(translucent, kSubsurfaceSphereReference, sizeof(kSubsurfaceSphereReference), 30, 0.5);
}

TEST_F(SubsurfaceSphere, StopDuringTheSubsurfaceStepLeavesTheMeshWithoutOctree) {
    BuildSphere();
    SwitchSink sink;
    QorRenderContext frame(&sink, &host);
    ASSERT_TRUE(frame.StartFrame(&Settings(), &Environment(), global.GetWorld(), 0.0));
    frame.TessellateScene();
    const QorSurfaceMesh* mesh = BallMesh();
    ASSERT_NE(mesh, nullptr);
    // 1000 asked: the running sum may leave one out.
    EXPECT_GE(mesh->GetSubsurfaceSampleCount(), 999);
    EXPECT_EQ(mesh->GetSubsurfaceOctree(), nullptr);

    sink.word = 1;
    EXPECT_FALSE(frame.SetupSubsurfaceScattering());
    EXPECT_EQ(mesh->GetSubsurfaceOctree(), nullptr);
    // The table is there all the same; the shading of this mesh then finds no octree.
    ASSERT_NE(frame.FindSubsurfaceCoefficients(material.Id()), nullptr);

    sink.word = 0;
    sink.lines.clear();
    EXPECT_TRUE(frame.SetupSubsurfaceScattering());
    ASSERT_NE(mesh->GetSubsurfaceOctree(), nullptr);
    EXPECT_EQ(sink.lines,
              std::vector<std::string>({"  -Ball." + std::string(mesh->GetSurfaceInfo()->GetName().ToStdString())}));
    // The frame's table holds the coefficients the material's parameters give; the material's
    // own fields stay untouched.
    const QorSubsurfaceCoefficients expected = material.Data().MakeSubsurfaceCoefficients();
    EXPECT_EQ(frame.FindSubsurfaceCoefficients(material.Id())->zr[1], expected.zr[1]);
    EXPECT_EQ(material.Data().subsurfaceCoefficients.zr[1], 0.0f);
    EXPECT_EQ(frame.FindSubsurfaceCoefficients(-5), nullptr);
    frame.EndFrame();
}

// A job that says stop once, from inside the subsurface step. The thread reads the word again after
// it has gone idle on it: from then on the job says nothing, so a render posted afterwards cannot be
// cleared by a stop the thread read before the post.
class StopInSubsurfaceJob : public QorRenderJob {
public:
    using QorRenderJob::QorRenderJob;
    void SetProgress(double fraction) override {
        QorRenderJob::SetProgress(fraction);
        if (GetCaption().ToStdString() == QorRenderThread::kCaptionSubsurface && !fired.exchange(true))
            stopping.store(true);
    }
    int32_t GetCommandWord() const override {
        if (stopping.load()) {
            if (GetState() != kStateIdle)
                return kCommandStop;
            stopping.store(false);
            stopped.store(true);
        }
        return QorRenderJob::GetCommandWord();
    }
    std::atomic<bool> fired{false};
    mutable std::atomic<bool> stopping{false};
    mutable std::atomic<bool> stopped{false};
};

TEST_F(SubsurfaceSphere, AStopInTheSubsurfaceStepEndsTheRenderAndAResumeDoesTheStepAgain) {
    BuildSphere();
    const std::vector<uint8_t> whole = Image(2);

    StopInSubsurfaceJob job(kSubsurfaceWidth, kSubsurfaceHeight, &host);
    QorRenderThread thread(job, JobScene(), 2);
    ASSERT_TRUE(thread.Start());
    for (int i = 0; i < 60000 && !job.stopped.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(job.fired.load());
    ASSERT_TRUE(job.stopped.load());
    ASSERT_EQ(job.GetState(), QorRenderJob::kStateIdle);
    // Stopped in the step: no pass has begun.
    EXPECT_EQ(job.GetCaption().ToStdString(), QorRenderThread::kCaptionSubsurface);
    EXPECT_FALSE(job.finished.load());
    job.PostCommand(QorRenderJob::kCommandRender);
    ASSERT_TRUE(WaitFinished(job));
    thread.Quit();
    EXPECT_FALSE(job.failed.load());

    std::vector<float> cropped;
    const std::vector<float>& colour = job.GetImages().GetImage(0);
    for (int32_t row = 0; row < kSubsurfaceHeight; ++row)
        for (int32_t column = 0; column < kSubsurfaceWidth; ++column)
            for (int c = 0; c < 4; ++c)
                cropped.push_back(colour[(static_cast<size_t>(row) * (kSubsurfaceWidth + 1) + column) * 4 + c]);
    EXPECT_EQ(image_reference::ToRGB(cropped), whole);
    // The step's heading once; its mesh line once for the stopped try and once for the whole one.
    const std::vector<QorString> lines = job.TakeLines();
    const auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const QorString& line) { return line.ToStdString() == text; });
    };
    EXPECT_EQ(count(QorRenderThread::kSubsurface), 1);
    const std::string meshLine =
        "  -Ball." + std::string(FindObject(ball)->GetSurface(0)->GetSurfaceInfo()->GetName().ToStdString());
    EXPECT_EQ(count(meshLine), 2);
}

TEST_F(SubsurfaceSphere, PointsFollowTheSurfaceSettingAndTheFrameSeed) {
    BuildSphere();
    FindObject(ball)->GetSurface(0)->GetSurfaceInfo()->SetSubsurfaceSamples(300);
    std::vector<float> first;
    for (int round = 0; round < 2; ++round) {
        QorRenderContext frame(nullptr, &host);
        ASSERT_TRUE(frame.StartFrame(&Settings(), &Environment(), global.GetWorld(), 0.0));
        frame.TessellateScene();
        const QorSurfaceMesh* mesh = BallMesh();
        ASSERT_NE(mesh, nullptr);
        // 300 asked: the running sum may leave one out.
        EXPECT_GE(mesh->GetSubsurfaceSampleCount(), 299);
        EXPECT_GT(mesh->GetSubsurfaceMinimumCount(), 0);
        std::vector<float> xs;
        const QorVector centre = QorMatrix::Transform(frame.GetCameraMatrix(), QorVector(0.0, 0.0, 0.0, 1.0));
        for (const QorSubsurfaceSample& s : mesh->GetSubsurfaceSamples()) {
            xs.push_back(s.position[0]);
            // On the ball's facets, in render space.
            const double r =
                QorVector::Subtract(QorVector(s.position[0], s.position[1], s.position[2], 1.0), centre).Length();
            EXPECT_GT(r, 0.57);
            EXPECT_LT(r, 0.6001);
        }
        if (round == 0)
            first = xs;
        else
            EXPECT_EQ(first, xs);
        frame.EndFrame();
    }
    // Without media no points are made.
    Settings().SetMedia(false);
    QorRenderContext frame(nullptr, &host);
    ASSERT_TRUE(frame.StartFrame(&Settings(), &Environment(), global.GetWorld(), 0.0));
    frame.TessellateScene();
    ASSERT_NE(BallMesh(), nullptr);
    EXPECT_EQ(BallMesh()->GetSubsurfaceSampleCount(), 0);
    // The coefficients are there for every reader all the same (media and photons read them).
    ASSERT_NE(frame.FindSubsurfaceCoefficients(material.Id()), nullptr);
    EXPECT_GT(frame.FindSubsurfaceCoefficients(material.Id())->sigmaS.r, 0.0f);
    frame.EndFrame();
}

} // namespace
