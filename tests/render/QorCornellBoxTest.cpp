// The closed box of the global-illumination reference: a red and a green wall, a white point
// light near the ceiling and a glass sphere, rendered through the render thread with the photon
// maps (no final gather) at 64 × 48. Light bounced off the red wall reddens the floor beside it,
// the glass focuses caustics on the floor, the image is the same for one and eight workers and
// matches the stored reference.

#include "render/CornellBoxReference.h"
#include "render/ImageReference.h"
#include "render/PhotonSceneSupport.h"
#include "render/RenderJobTestSupport.h"
#include "scene/QorObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using photon_scene::KeptLight;

class CornellBox : public render_job_test::RenderJobScene {
protected:
    QorObject* ObjectOf(const QorWorldNode* node) {
        return dynamic_cast<QorObject*>(global.GetResourceManager().Find(node->GetStack().GetFinalResultId(), false));
    }
    QorWorldNode* Wall(const std::string& name, double x, double y, double z, double rx, double rz, double width,
                       double depth, const QorColor& colour) {
        QorWorldNode* node = Create("polyplane", name);
        auto* plane = Constructor<QorModifierCtrPlane>(node);
        plane->width = width;
        plane->depth = depth;
        node->GetStack().Evaluate();
        node->GetTransform().SetRotate(rx, 0.0, rz, 0.0);
        Place(node, x, y, z);
        node->SetColor(colour);
        QorObject* object = ObjectOf(node);
        for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i)
            object->GetSurface(i)->GetSurfaceInfo()->SetDoubleSided(true);
        return node;
    }

    void BuildBox() {
        Settings().SetWidth(64);
        Settings().SetHeight(48);
        Settings().SetNoSave(true);
        Settings().SetSingleFrame(true);
        Settings().SetAAEnable(false);
        Settings().SetSoftShadows(false);
        Settings().SetGI(true);
        const QorColor white(0.6f, 0.6f, 0.6f, 1.0f);
        Wall("Floor", 0.0, 0.0, -1.0, 0.0, 0.0, 4.2, 6.2, white);
        Wall("Ceiling", 0.0, 4.0, -1.0, 0.0, 0.0, 4.2, 6.2, white);
        Wall("Red", -2.0, 2.0, -1.0, 0.0, 90.0, 4.2, 6.2, QorColor(0.8f, 0.12f, 0.1f, 1.0f));
        Wall("Green", 2.0, 2.0, -1.0, 0.0, 90.0, 4.2, 6.2, QorColor(0.1f, 0.7f, 0.12f, 1.0f));
        Wall("Back", 0.0, 2.0, 2.0, 90.0, 0.0, 4.2, 4.2, white);
        Wall("Front", 0.0, 2.0, -4.0, 90.0, 0.0, 4.2, 4.2, white);
        glass = Sphere("Glass", 0.6, 0.9, 0.2, 0.5);
        Properties(glass).generatesCaustics = 1;
        Properties(glass).castsShadows = 0;
        material = shade_test::MakeMaterial(global.GetResourceManager());
        material.Data().ior = 1.5;
        material.Install(QOR_SHADER_SECTION_SURFACE_AMBIENT, shade_test::Refracting());
        material.Install(QOR_SHADER_SECTION_GI_PHOTON, photon_scene::GlassPhoton());
        shade_test::Assign(ObjectOf(glass), material.Id());

        QorWorldNode* camera = global.GetWorld()->FindNode(Settings().GetCamera(), false);
        Place(camera, 0.0, 2.0, -3.8);
        Place(camera->GetChild(0), 0.0, 1.2, 1.0);
        QorWorldNode* bulb = Light("lightpoint", "Bulb", 0.0, 2.6, -0.6);
        QorLight* light = KeptLight(bulb);
        light->SetIntensity(1.0);
        light->SetColor(QorColor(1.0f, 1.0f, 1.0f, 1.0f));
        light->SetGIGlobalSamples(40000);
        light->SetGICausticsSamples(40000);

        QorPhotonMap& global = Map(QorPhotonMap::kGlobal);
        // Direct light comes from the light itself: the map holds the bounced light alone.
        global.storedirect = 0;
        global.convex = 0;
        global.searchcount = 200;
        global.searchradius = 0.35;
        QorPhotonMap& caustics = Map(QorPhotonMap::kCaustics);
        caustics.searchradius = 0.2;
    }
    QorPhotonMap& Map(int32_t kind) { return *Settings().GetPhotonMap(kind); }

    // The light at a world point of the floor facing up, from the fixture's own frame.
    QorColor Probe(bool caustics, double x, double z) {
        QorRay ray;
        ray.InitPrimary(context);
        const QorVector p = QorMatrix::Transform(context.GetCameraMatrix(), QorVector(x, 0.0, z, 1.0));
        QorVector n = QorMatrix::Transform(context.GetCameraMatrix(), QorVector(0.0, 1.0, 0.0, 0.0));
        n.w = 0.0;
        n = n.Normalized();
        return caustics ? ray.CausticsRadiance(Map(QorPhotonMap::kCaustics), p, n)
                        : ray.GlobalPhotonIrradiance(Map(QorPhotonMap::kGlobal), p, n);
    }

    // The global map's irradiance averaged over a strip of the floor along the side walls.
    QorColor Patch(double x0, double x1) {
        QorColor sum(0.0f, 0.0f, 0.0f, 1.0f);
        for (double x = x0; x <= x1 + 1e-9; x += 0.1) {
            for (double z = -3.0; z <= 1.5 + 1e-9; z += 0.25) {
                const QorColor c = Probe(false, x, z);
                sum.r += c.r;
                sum.g += c.g;
                sum.b += c.b;
            }
        }
        return sum;
    }

    QorWorldNode* glass = nullptr;
    shade_test::SceneMaterial material;
};

TEST_F(CornellBox, RedWallReddensTheFloorAndGlassFocusesCaustics) {
    BuildBox();
    const Result one = RenderWith(1);
    const Result eight = RenderWith(8);
    ASSERT_FALSE(one.colour.empty());
    EXPECT_EQ(one.colour, eight.colour);
    const std::vector<uint8_t> image = image_reference::ToRGB(eight.colour);

    // The maps as the render left them, read at floor points from a frame of the fixture.
    Map(QorPhotonMap::kGlobal).lock = 1;
    Map(QorPhotonMap::kCaustics).lock = 1;
    Frame();
    ASSERT_GT(Map(QorPhotonMap::kGlobal).GetPhotons().GetCount(), 1000);
    ASSERT_GT(Map(QorPhotonMap::kCaustics).GetPhotons().GetCount(), 100);
    const QorColor nearRed = Patch(-1.9, -1.3);
    const QorColor nearGreen = Patch(1.3, 1.9);
    // Measured: red over green 1.088 along the red wall, green over red 1.094 along the green
    // one, so the floor's red-to-green balance differs by a factor of 1.19 from side to side.
    EXPECT_GT(nearRed.r, 1.05f * nearRed.g);
    EXPECT_GT(nearGreen.g, 1.05f * nearGreen.r);
    EXPECT_GT(nearRed.r / nearRed.g, 1.15f * (nearGreen.r / nearGreen.g));
    float focus = 0.0f;
    for (double x = 0.3; x <= 1.3; x += 0.1) {
        for (double z = -0.2; z <= 0.8; z += 0.1)
            focus = std::max(focus, Probe(true, x, z).r);
    }
    EXPECT_GT(focus, 0.05f);
    EXPECT_EQ(0.0f, Probe(true, -1.5, -2.5).r);

    if (image_reference::WriteIfAsked(
            image, "kCornellBoxReference",
            "// The 65 × 49 corner samples of the global-illumination box (red and green walls, a glass\n"
            "// sphere, a point light; photon maps without final gather), RGB, 8 bits per channel, rows\n"
            "// from the top. It is made again by running the box test with VANTOR_WRITE_REFERENCE\n"
            "// naming this file.\n"))
        GTEST_SKIP() << "reference written";
    image_reference::ExpectClose(image, kCornellBoxReference, sizeof(kCornellBoxReference), 30, 0.5);
}

// Stops at seeded random moments through the whole frame (the photon builds, the precompute,
// the cache pre-pass and the passes), each followed by a resume, leave the photon maps, the
// irradiance cache, the image and the log lines of a render never stopped, on one worker and on
// several.
TEST_F(CornellBox, StopsThroughTheMapsThePrecomputeAndTheCacheGiveTheUninterruptedFrame) {
    BuildBox();
    Settings().SetWidth(24);
    Settings().SetHeight(18);
    QorLight* light = KeptLight(global.GetWorld()->FindNodeByName(QorString("Bulb"), false));
    light->SetGIGlobalSamples(10000);
    light->SetGICausticsSamples(10000);
    Map(QorPhotonMap::kGlobal).irradianceenable = 1;
    auto& gather = dynamic_cast<QorGlobalMap&>(Map(QorPhotonMap::kGlobal));
    gather.gatherEnable = 1;
    gather.samples = 2;
    gather.maxradius = 1.0;
    auto store = [&](int32_t kind) {
        const QorPhotonArray& photons = Map(kind).GetPhotons();
        std::vector<uint8_t> bytes(static_cast<size_t>(photons.GetSaveSize()));
        photons.Save(bytes.data(), 0);
        return bytes;
    };
    auto cache = [&] {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(gather.CacheImage(bytes));
        return bytes;
    };
    // The log lines of the preparation: the steps and the lights, without the timed ones.
    auto preparation = [](const std::vector<QorString>& lines) {
        std::vector<std::string> kept;
        for (const QorString& line : lines) {
            const std::string s = line.ToStdString();
            if (s.rfind(" * ", 0) == 0 || s.rfind(" - Light", 0) == 0 || s == QorRenderThread::kGlobalIllumination ||
                s == QorRenderThread::kCachePrePass)
                kept.push_back(s);
        }
        return kept;
    };

    const Result whole = RenderWith(4);
    const std::vector<uint8_t> global = store(QorPhotonMap::kGlobal);
    const std::vector<uint8_t> caustics = store(QorPhotonMap::kCaustics);
    const std::vector<uint8_t> samples = cache();
    ASSERT_GT(Map(QorPhotonMap::kGlobal).GetPhotons().GetCount(), 1000);
    ASSERT_EQ(Map(QorPhotonMap::kGlobal).GetPhotons().GetPrecomputedFlag(), 1);
    ASSERT_GT(gather.GetCache()->CountSamples(), 10);
    const std::vector<std::string> lines = preparation(whole.lines);

    // The pauses grow with the stops, so that the first ones fall in the photon builds and the
    // later ones reach the precompute, the cache pre-pass and the passes.
    std::mt19937 random(3507);
    std::uniform_int_distribution<int> pause(0, 300);
    for (int32_t threads : {1, 3}) {
        QorRenderJob job(Settings().GetWidth(), Settings().GetHeight(), &host);
        QorRenderThread thread(job, JobScene(), threads);
        ASSERT_TRUE(thread.Start());
        int stops = 0;
        std::map<std::string, int> captions;
        while (!job.finished.load() && stops < 80) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random) * (1 + stops / 4)));
            job.PostCommand(QorRenderJob::kCommandStop);
            ++captions[job.GetCaption().ToStdString()];
            ++stops;
            job.PostCommand(QorRenderJob::kCommandRender);
        }
        ASSERT_TRUE(WaitFinished(job));
        thread.Quit();
        std::string where = std::to_string(threads) + " workers, " + std::to_string(stops) + " stops:";
        for (const auto& [caption, count] : captions)
            where += " " + std::to_string(count) + " in \"" + caption + "\"";
        EXPECT_EQ(store(QorPhotonMap::kGlobal), global) << where;
        EXPECT_EQ(store(QorPhotonMap::kCaustics), caustics) << where;
        EXPECT_EQ(cache(), samples) << where;
        EXPECT_EQ(job.GetImages().GetImage(0), whole.colour) << where;
        EXPECT_EQ(preparation(job.TakeLines()), lines) << where;
    }
}

} // namespace
