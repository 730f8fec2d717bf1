// Photon map builds: the photons do not depend on the number of workers, a stop keeps the rows
// before it, the storing rules of the first hit, and the media photons of a locked global map
// staying as they are while the caustics map is rebuilt frame after frame.

#include "core/QorMath.h"
#include "render/PhotonSceneSupport.h"
#include "render/QorRenderJob.h"
#include "render/QorRenderWorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using photon_scene::KeptLight;

// A sink that asks to stop once the first row has reported its progress.
class StopAfterFirstRow : public QorRenderSink {
public:
    void AddLine(const QorString&) override {}
    void SetProgress(double) override { stop_ = true; }
    int32_t GetCommandWord() const override { return stop_ ? QorRenderJob::kCommandStop : 0; }

private:
    bool stop_ = false;
};

// A job whose first progress report (a row done) posts a stop and waits until the word reads it.
class StoppingJob : public QorRenderJob {
public:
    StoppingJob() : QorRenderJob(8, 8) { TakeCommand(); }
    ~StoppingJob() override { Release(); }
    void SetProgress(double fraction) override {
        QorRenderJob::SetProgress(fraction);
        if (posted_.exchange(true))
            return;
        poster_ = std::thread([this] { PostCommand(kCommandStop); });
        while (GetCommandWord() == kCommandNone)
            std::this_thread::yield();
    }
    // Takes the stop, letting the poster return.
    void Release() {
        if (poster_.joinable()) {
            TakeCommand();
            poster_.join();
        }
    }

private:
    std::atomic<bool> posted_{false};
    std::thread poster_;
};

class PhotonEmission : public trace_test::TraceScene {
protected:
    void BuildScene() {
        Settings().SetWidth(16);
        Settings().SetHeight(12);
        Settings().SetGI(false);
        QorWorldNode* floor = Create("polyplane", "Floor", 0.0, 0.0, 0.0);
        auto* plane = Constructor<QorModifierCtrPlane>(floor);
        plane->width = 8.0;
        plane->depth = 8.0;
        floor->GetStack().Evaluate();
        floor->SetColor(QorColor(0.8f, 0.7f, 0.6f, 1.0f));
        Sphere("Ball", 0.5, 0.7, 0.3, 0.7)->SetColor(QorColor(0.3f, 0.6f, 0.9f, 1.0f));
        bulb = Light("lightpoint", "Bulb", 0.0, 3.0, 0.0);
        spot = Light("lightspot", "Spot", -2.0, 4.0, -1.0);
        Place(spot->GetChild(0), 0.0, 0.0, 0.0);
        for (QorWorldNode* node : {bulb, spot}) {
            QorLight* light = KeptLight(node);
            light->SetGIGlobalSamples(900);
            light->SetGICausticsSamples(900);
        }
        Global().searchdensity = 0.0;
        Global().storedirect = 1;
        Global().projectionmaps = 0;
    }
    QorPhotonMap& Global() { return *Settings().GetPhotonMap(QorPhotonMap::kGlobal); }
    QorPhotonMap& Caustics() { return *Settings().GetPhotonMap(QorPhotonMap::kCaustics); }
    QorPhotonMap& Media() { return *Settings().GetPhotonMap(QorPhotonMap::kMedia); }

    // The global map built anew, on a pool of the given workers (0: on the calling thread).
    void BuildGlobal(int32_t workers, QorRenderSink* progress = nullptr) {
        Global().ResetPhotons();
        Media().ResetPhotons();
        if (workers == 0) {
            Global().ComputeMap(context, progress, Global().lightiterations, 0);
            return;
        }
        QorRenderJob job(8, 8);
        job.TakeCommand();
        QorRenderWorkerPool pool(job, workers);
        pool.BorrowFrame(context);
        Global().ComputeMap(context, progress, Global().lightiterations, 0, &pool);
    }
    QorWorldNode* bulb = nullptr;
    QorWorldNode* spot = nullptr;
};

TEST_F(PhotonEmission, PhotonsAreTheSameOnTheCallingThreadAndOnOneOrEightWorkers) {
    BuildScene();
    Frame();
    BuildGlobal(0);
    const QorPhotonArray alone = Global().GetPhotons();
    ASSERT_GT(alone.GetCount(), 100);
    for (int32_t workers : {1, 8}) {
        BuildGlobal(workers);
        EXPECT_EQ(alone.GetCount(), Global().GetPhotons().GetCount()) << workers;
        photon_scene::ExpectSamePhotons(alone, Global().GetPhotons(), alone.GetCount());
    }
}

TEST_F(PhotonEmission, AStopKeepsTheRowsBeforeItInTheirOrder) {
    BuildScene();
    Frame();
    BuildGlobal(0);
    const QorPhotonArray full = Global().GetPhotons();

    // On the calling thread the stop is seen after the first row of the first light.
    StopAfterFirstRow sink;
    BuildGlobal(0, &sink);
    const int32_t firstRow = Global().GetPhotons().GetCount();
    EXPECT_GT(firstRow, 0);
    EXPECT_LT(firstRow * 10, full.GetCount());
    photon_scene::ExpectSamePhotons(full, Global().GetPhotons(), firstRow);

    // On the pool the rows in flight finish; only the unbroken run of rows from the first is kept.
    Global().ResetPhotons();
    Media().ResetPhotons();
    StoppingJob job;
    {
        QorRenderWorkerPool pool(job, 8);
        pool.BorrowFrame(context);
        Global().ComputeMap(context, &job, Global().lightiterations, 0, &pool);
    }
    job.Release();
    const int32_t kept = Global().GetPhotons().GetCount();
    EXPECT_LT(kept, full.GetCount());
    EXPECT_FALSE(Global().GetPhotons().HasTree());
    photon_scene::ExpectSamePhotons(full, Global().GetPhotons(), kept);
}

namespace {

// Records the lines; asks to stop once it has seen the given number of progress reports.
class StopAfterReports : public QorRenderSink {
public:
    explicit StopAfterReports(int reports) : left_(reports) {}
    void AddLine(const QorString& line) override { lines.push_back(line.ToStdString()); }
    void SetProgress(double) override { --left_; }
    int32_t GetCommandWord() const override { return left_ <= 0 ? QorRenderJob::kCommandStop : 0; }
    std::vector<std::string> lines;

private:
    int left_;
};

std::vector<uint8_t> StoreBytes(const QorPhotonArray& store) {
    std::vector<uint8_t> bytes(static_cast<size_t>(store.GetSaveSize()));
    store.Save(bytes.data(), 0);
    return bytes;
}

} // namespace

TEST_F(PhotonEmission, ABuildGoneOnFromItsCursorAfterStopsStoresTheWholeMap) {
    BuildScene();
    Global().projectionmaps = 1;
    Frame();
    auto whole = [&](std::vector<std::string>& lines) {
        StopAfterReports never(1 << 30);
        Global().ResetPhotons();
        Media().ResetPhotons();
        EXPECT_TRUE(Global().ComputeMap(context, &never, Global().lightiterations, 0));
        EXPECT_GT(Global().GetPhotons().GetCount(), 100);
        lines = never.lines;
        return StoreBytes(Global().GetPhotons());
    };
    std::vector<std::string> wholeLines;
    const std::vector<uint8_t> full = whole(wholeLines);

    // On the calling thread, stopped after one to three reports: a light's projection map
    // reports 130 times, so the stop falls before its first row, and the map is kept for the
    // calls that go on with two to four rows each.
    Global().ResetPhotons();
    Media().ResetPhotons();
    QorPhotonBuildCursor cursor;
    std::vector<std::string> lines;
    int calls = 0;
    for (bool done = false; !done; ++calls) {
        ASSERT_LT(calls, 500);
        StopAfterReports sink(1 + calls % 3);
        done = Global().ComputeMap(context, &sink, Global().lightiterations, 0, nullptr, &cursor);
        lines.insert(lines.end(), sink.lines.begin(), sink.lines.end());
    }
    EXPECT_GT(calls, 10);
    EXPECT_EQ(StoreBytes(Global().GetPhotons()), full);
    EXPECT_EQ(lines, wholeLines) << "a light's line is written once";
    EXPECT_EQ(cursor.light, 0) << "a finished build leaves its cursor at the start";
    EXPECT_FALSE(cursor.resumed);
    EXPECT_TRUE(cursor.grid.empty());

    // On eight workers, stopped by the job after its first row each time (without projection
    // maps, whose first report would stop every call before any row).
    Global().projectionmaps = 0;
    const std::vector<uint8_t> unprojected = whole(wholeLines);
    Global().ResetPhotons();
    Media().ResetPhotons();
    calls = 0;
    for (bool done = false; !done; ++calls) {
        ASSERT_LT(calls, 500);
        StoppingJob job;
        {
            QorRenderWorkerPool pool(job, 8);
            pool.BorrowFrame(context);
            done = Global().ComputeMap(context, &job, Global().lightiterations, 0, &pool, &cursor);
        }
        job.Release();
    }
    EXPECT_GT(calls, 10);
    EXPECT_EQ(StoreBytes(Global().GetPhotons()), unprojected);
}

TEST_F(PhotonEmission, StoringStartsAtTheBounceTheMapAllows) {
    BuildScene();
    // Only the floor under a point light: a photon's second hit never comes.
    global.GetWorld()->FindNodeByName(QorString("Ball"), false)->SetHidden(true);
    KeptLight(spot)->SetEnabled(false);
    Frame();
    struct Case {
        int32_t firstStoring;
        bool stores;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}}) {
        Global().ResetPhotons();
        Global().ComputeMap(context, nullptr, 8, c.firstStoring);
        EXPECT_EQ(c.stores, Global().GetPhotons().GetCount() > 0) << c.firstStoring;
    }
    // A caustics photon whose first hit is a diffuse surface without a photon section ends there.
    Caustics().ResetPhotons();
    Caustics().projectionmaps = 0;
    Caustics().ComputeMap(context, nullptr, 8, 1);
    EXPECT_EQ(0, Caustics().GetPhotons().GetCount());
}

TEST_F(PhotonEmission, ALightOfThreePhotonsEmitsOneOfTheWholeSpheresPower) {
    BuildScene();
    global.GetWorld()->FindNodeByName(QorString("Ball"), false)->SetHidden(true);
    KeptLight(spot)->SetEnabled(false);
    KeptLight(bulb)->SetGIGlobalSamples(3);
    KeptLight(bulb)->SetIntensity(0.5);
    KeptLight(bulb)->SetColor(QorColor(1.0f, 1.0f, 1.0f, 1.0f));
    Frame();
    // Seeds where the one photon goes down and survives its first hit are the ones that store;
    // whichever it is, at most one photon is stored, carrying 4 pi times the light.
    Global().ResetPhotons();
    Global().ComputeMap(context, nullptr, 0, 0);
    ASSERT_LE(Global().GetPhotons().GetCount(), 1);
    if (Global().GetPhotons().GetCount() == 1) {
        EXPECT_NEAR(Global().GetPhotons().GetPhoton(0).power[0], 0.5 * 4.0 * QorMath::kPi, 1e-4);
    }
    KeptLight(bulb)->SetGIGlobalSamples(0);
    Frame();
    Global().ResetPhotons();
    Global().ComputeMap(context, nullptr, 8, 0);
    EXPECT_EQ(0, Global().GetPhotons().GetCount());
}

// Records what the frame's steps report.
class RecordingSink : public QorRenderSink {
public:
    void AddLine(const QorString& line) override { lines.push_back(line.ToStdString()); }
    void SetCaption(const QorString& caption) override { captions.push_back(caption.ToStdString()); }
    std::vector<std::string> lines;
    std::vector<std::string> captions;
};

TEST_F(PhotonEmission, TheGlobalIlluminationStepReportsAndRebuildsOnlyWhatIsEnabledAndUnlocked) {
    BuildScene();
    Settings().SetGI(true);
    KeptLight(spot)->SetEnabled(false);
    Frame();
    RecordingSink sink;
    QorRenderContext reporting(&sink, &host);
    ASSERT_TRUE(reporting.StartFrame(global.GetRenderSettings(), global.GetEnvironment(), global.GetWorld(), 0.0));
    reporting.TessellateScene();
    sink.lines.clear();
    Global().irradianceenable = 1;
    reporting.PrecomputeGlobalIllumination();
    const std::vector<std::string> lines = {" * Computing GI Global Photon Map...",
                                            " - Light 1/2",
                                            " - Light 2/2",
                                            " * Precomputing GI Global Photon Map Irradiance...",
                                            " * Computing GI Caustics Photon Map...",
                                            " - Light 1/2",
                                            " - Light 2/2"};
    EXPECT_EQ(lines, sink.lines);
    const std::vector<std::string> captions = {"GI Global - Computing Map...",
                                               "Creating KD Tree...",
                                               "Precomputing Irradiance...",
                                               "GI Caustics - Computing Map...",
                                               "GI Caustics - Creating Projection Map...",
                                               "GI Caustics - Computing Map...",
                                               "Creating KD Tree..."};
    EXPECT_EQ(captions, sink.captions);
    EXPECT_TRUE(Global().GetPhotons().HasTree());
    EXPECT_EQ(1, Global().GetPhotons().GetPrecomputedFlag());

    // Locked or disabled maps keep what they hold; with gi off nothing is logged at all.
    const int32_t photons = Global().GetPhotons().GetCount();
    Global().lock = 1;
    Caustics().enable = 0;
    sink.lines.clear();
    Global().irradianceenable = 0;
    reporting.PrecomputeGlobalIllumination();
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_EQ(photons, Global().GetPhotons().GetCount());
    Global().lock = 0;
    Settings().SetGI(false);
    reporting.PrecomputeGlobalIllumination();
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_EQ(photons, Global().GetPhotons().GetCount());
    reporting.EndFrame();
}

// The media photons come from the global build alone: with the global map locked, the caustics
// map rebuilt every frame leaves the media map as the global build left it, balanced.
class MediaBoxWithGlass : public PhotonEmission {
protected:
    void BuildMediaScene() {
        BuildScene();
        global.GetWorld()->FindNodeByName(QorString("Ball"), false)->SetHidden(true);
        KeptLight(spot)->SetEnabled(false);
        KeptLight(bulb)->SetGICausticsSamples(2500);
        Settings().SetGI(true);
        Settings().SetMedia(true);
        Caustics().projectionmaps = 1;
        // A box of fog around the glass: photons enter through its walls and store as they march.
        box = Create("sphere", "Fog", 0.0, 1.2, 0.0);
        Constructor<QorModifierCtrSphereUniform>(box)->radius = 1.2;
        box->GetStack().Evaluate();
        glass = Sphere("Glass", 0.0, 1.0, 0.0, 0.4);
        Properties(glass).generatesCaustics = 1;
        Properties(box).generatesCaustics = 1;
        fog = shade_test::MakeMaterial(global.GetResourceManager());
        fog.Data().SetShaderId(3, fog.shader->GetId());
        fog.Install(QOR_SHADER_SECTION_GI_PHOTON, photon_scene::PassPhoton());
        fog.Install(QOR_SHADER_SECTION_GI_MEDIA, photon_scene::StoringMedium());
        glassMaterial = shade_test::MakeMaterial(global.GetResourceManager());
        glassMaterial.Data().ior = 1.5;
        glassMaterial.Install(QOR_SHADER_SECTION_GI_PHOTON, photon_scene::GlassPhoton());
    }
    void NextFrame() {
        context.EndFrame();
        ASSERT_TRUE(context.StartFrame(global.GetRenderSettings(), global.GetEnvironment(), global.GetWorld(), 0.0));
        shade_test::Assign(context.FindNodeObject(*box), fog.Id());
        shade_test::Assign(context.FindNodeObject(*glass), glassMaterial.Id());
        context.PrepareFrame();
    }

    QorWorldNode* box = nullptr;
    QorWorldNode* glass = nullptr;
    shade_test::SceneMaterial fog;
    shade_test::SceneMaterial glassMaterial;
};

TEST_F(MediaBoxWithGlass, LockedGlobalMapKeepsTheMediaPhotonsWhileCausticsAreRebuilt) {
    BuildMediaScene();
    NextFrame();
    const int32_t media = Media().GetPhotons().GetCount();
    ASSERT_GT(media, 0);
    ASSERT_GT(Caustics().GetPhotons().GetCount(), 0);
    EXPECT_TRUE(Media().GetPhotons().HasTree());
    const QorPhotonArray first = Media().GetPhotons();
    Global().lock = 1;
    for (int frame = 2; frame <= 3; ++frame) {
        NextFrame();
        EXPECT_EQ(media, Media().GetPhotons().GetCount()) << frame;
        EXPECT_TRUE(Media().GetPhotons().HasTree()) << frame;
        photon_scene::ExpectSamePhotons(first, Media().GetPhotons(), media);
        EXPECT_GT(Caustics().GetPhotons().GetCount(), 0) << frame;
    }
}

} // namespace
