// Our render beside POV-Ray's render of our own POV-Ray export of the same scene, 800 × 600 with
// anti-aliasing on (threshold 0.3 for both), on every core this process may use:
//   - the reference box: walls, a block and a ball under a point light with a size, soft shadows
//     (the export writes the light as a point light: POV-Ray's shadows are hard, no image match);
//   - 1,000 spheres over a plane under two point lights;
//   - an imported mesh of 1,310,720 triangles (a noisy sphere written as OBJ and read by importobj);
//   - three spheres on a floor under two point lights, hard shadows, the default camera.
// The RMSE compares the pictures as they come: where the scenes' materials, file gamma or framing
// differ, it measures that difference.
// BM_SideBySide renders ours in-process through the render job and POV-Ray as its own process,
// 3 times each, alternating, and reports wall and CPU seconds (medians), ours over POV-Ray's, and
// the RMSE (0..1) between the two images. BM_OurThreads renders ours with 1, 2, 4 and 8 workers:
// wall seconds and the parallel efficiency t1 / (n × tn).

#include "commands/QorCommandHandlers.h"
#include "constructors/QorModifierCtrSphereUniform.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "interchange/pov/QorPOVExportSettings.h"
#include "interchange/pov/QorPOVExporter.h"
#include "render/QorRenderHeadless.h"
#include "render/QorRenderJob.h"
#include "render/QorRenderSettings.h"
#include "scene/QorLight.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/NoisySphere.h"
#include "support/POVRayRun.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using bench_support::RunInFolder;
using bench_support::TempFolder;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

enum SceneKind : int64_t {
    kReferenceBox = 0,
    kThousandSpheres = 1,
    kImportedMesh = 2,
    kThreeSpheres = 3,
    kThreeSpheresEqualFields = 4
};

const char* SceneName(int64_t kind) {
    switch (kind) {
    case kReferenceBox:
        return "reference box, soft shadows";
    case kThousandSpheres:
        return "1,000 spheres, two lights";
    case kImportedMesh:
        return "imported mesh, 1.31 M triangles";
    case kThreeSpheres:
        return "three spheres, default camera";
    default:
        return "three spheres, equal fields";
    }
}

int32_t UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

class SideBySideScene {
public:
    explicit SideBySideScene(int64_t kind) : global_(engine_.GetGlobal()), handlers_(global_) {
        global_.CreateDefaultScene();
        QorRenderSettings& settings = *global_.GetRenderSettings();
        settings.SetWidth(kWidth);
        settings.SetHeight(kHeight);
        settings.SetAAEnable(true);
        settings.SetAAContrast(0.3);
        settings.SetNoSave(true);
        settings.SetSingleFrame(true);
        switch (kind) {
        case kReferenceBox:
            BuildBox();
            break;
        case kThousandSpheres:
            BuildSpheres();
            break;
        case kImportedMesh:
            BuildMesh();
            break;
        default:
            BuildThreeSpheres();
            break;
        }
    }
    ~SideBySideScene() { global_.GetHistory().Clear(); }

    bool Ok() const { return ok_; }
    QorGlobal& Global() { return global_; }

    // Ours through the render job; the colour of every pixel, clamped, when it rendered.
    bool RenderOurs(int32_t threads, std::vector<float>* pixels) {
        QorRenderSettings& settings = *global_.GetRenderSettings();
        QorEngineRenderHost host(global_);
        QorRenderJob job(settings.GetWidth(), settings.GetHeight(), &host);
        if (!QorRenderHeadless::Render(
                {&settings, global_.GetEnvironment(), global_.GetWorld(), &host}, threads, [](const QorString&) {},
                &job))
            return false;
        if (pixels != nullptr) {
            const std::vector<float>& colour = job.GetImages().GetImage(0);
            pixels->resize(static_cast<size_t>(kWidth) * kHeight * 3);
            for (int32_t row = 0; row < kHeight; ++row)
                for (int32_t col = 0; col < kWidth; ++col)
                    for (int k = 0; k < 3; ++k)
                        (*pixels)[(static_cast<size_t>(row) * kWidth + col) * 3 + k] =
                            std::clamp(colour[(static_cast<size_t>(row) * (kWidth + 1) + col) * 4 + k], 0.0f, 1.0f);
        }
        return true;
    }

    // Our export of the scene into a fresh folder, and POV-Ray's command line for it on the cores.
    bool Export(int32_t cores) {
        const QorString home = QorPOVExporter::GetPOVRayHome();
        if (home.IsEmpty())
            return false;
        QorPOVExportSettings& pov = *global_.GetPOVExportSettings();
        pov.SetExecutablePath(home + QorString("povray"));
        pov.cameraId = global_.GetRenderSettings()->GetCamera();
        pov.width = kWidth;
        pov.height = kHeight;
        pov.antialiasing = 1;
        pov.antialiasingThreshold = 0.3;
        pov.generateTextures = 0;
        // The export's own default background is not the scene's.
        pov.backgroundColor = global_.GetEnvironment()->GetBackgroundColor();
        folder_ = TempFolder();
        QorPOVExporter exporter(&pov, global_.GetWorld(), global_.GetAnimation());
        if (!exporter.WriteScene(nullptr, QorString(folder_.c_str()), "Scene", false))
            return false;
        args_.clear();
        for (const QorString& arg : exporter.BuildCommandArguments("Scene", false))
            args_.push_back(arg.ToStdString());
        args_.push_back("+WT" + std::to_string(cores));
        return true;
    }

    bool RenderPOVRay(std::vector<float>* pixels) {
        if (RunInFolder(folder_, args_) != 0)
            return false;
        if (pixels == nullptr)
            return true;
        QorPicture picture;
        if (!QorImageIO::LoadImage(folder_ + "Scene.tga", picture) || picture.width != kWidth ||
            picture.height != kHeight)
            return false;
        pixels->resize(static_cast<size_t>(kWidth) * kHeight * 3);
        for (int32_t row = 0; row < kHeight; ++row) {
            for (int32_t col = 0; col < kWidth; ++col) {
                const uint32_t p = picture.At(col, row);
                float* out = &(*pixels)[(static_cast<size_t>(row) * kWidth + col) * 3];
                out[0] = static_cast<float>((p >> 16) & 0xFF) / 255.0f;
                out[1] = static_cast<float>((p >> 8) & 0xFF) / 255.0f;
                out[2] = static_cast<float>(p & 0xFF) / 255.0f;
            }
        }
        return true;
    }

    void RemoveExport() {
        if (!folder_.empty() && folder_ != "/tmp/")
            std::filesystem::remove_all(folder_);
    }

private:
    QorWorldNode* Create(const char* word, const char* name) {
        if (!global_.GetScriptManager().Execute(QorString(word) + QorString(" \"") + QorString(name) + QorString("\"")))
            ok_ = false;
        return global_.GetWorld()->FindNodeByName(QorString(name), false);
    }

    void Place(QorWorldNode* node, double x, double y, double z, double sx = 1.0, double sy = 1.0, double sz = 1.0) {
        if (node == nullptr) {
            ok_ = false;
            return;
        }
        node->GetTransform().SetTranslate(x, y, z, 0.0);
        node->GetTransform().SetPivot(x, y, z, 0.0);
        node->GetTransform().SetScale(sx, sy, sz, 0.0);
        node->UpdateTransform();
    }

    void Sphere(const std::string& name, double x, double y, double z, double radius) {
        QorWorldNode* node = Create("create sphere", name.c_str());
        if (node == nullptr)
            return;
        auto* sphere = dynamic_cast<QorModifierCtrSphereUniform*>(node->GetStack().GetEntry(0)->modifier);
        if (sphere == nullptr) {
            ok_ = false;
            return;
        }
        sphere->radius = radius;
        node->GetStack().Evaluate();
        Place(node, x, y, z);
    }

    QorLight* PointLight(const char* name, double x, double y, double z) {
        QorWorldNode* node = Create("create lightpoint", name);
        Place(node, x, y, z);
        auto* light = node != nullptr ? dynamic_cast<QorLight*>(node->GetLightResource()) : nullptr;
        // Undimmed by distance: the export writes POV-Ray's fade of power 0 for it, a factor of 1.
        if (light != nullptr)
            light->SetDecay(QorLight::kDecayNone);
        return light;
    }

    void Floor(double half) {
        // A flat cube: the floor's top at y = 0.
        Place(Create("create polycube", "Floor"), 0.0, -0.05, 0.0, half, 0.05, half);
    }

    void BuildBox() {
        Floor(3.0);
        Place(Create("create polycube", "Back"), 0.0, 1.5, 3.0, 3.0, 1.5, 0.05);
        Place(Create("create polycube", "Left"), -3.0, 1.5, 0.0, 0.05, 1.5, 3.0);
        Place(Create("create polycube", "Right"), 3.0, 1.5, 0.0, 0.05, 1.5, 3.0);
        Place(Create("create polycube", "Block"), -0.8, 0.6, 0.6, 0.5, 0.6, 0.5);
        Sphere("Ball", 0.9, 0.7, -0.2, 0.7);
        QorLight* light = PointLight("Lamp", 0.0, 2.8, -0.5);
        if (light != nullptr)
            light->SetSize(0.6);
        global_.GetRenderSettings()->SetSoftShadows(true);
    }

    void BuildSpheres() {
        Floor(4.0);
        for (int i = 0; i < 1000; ++i) {
            const int col = i % 40;
            const int row = i / 40;
            Sphere("S" + std::to_string(i), -2.8 + col * 0.144, 0.06, -1.8 + row * 0.144, 0.06);
        }
        PointLight("Key", 3.0, 6.0, -6.0);
        PointLight("Fill", -4.0, 5.0, -2.0);
    }

    void BuildMesh() {
        const bench_sphere::Mesh mesh = bench_sphere::NoisySphere(8);
        const std::string path = TempFolder() + "mesh.obj";
        {
            std::ofstream out(path);
            char line[128];
            for (const auto& p : mesh.points) {
                std::snprintf(line, sizeof(line), "v %.6f %.6f %.6f\n", 2.0 * p[0], 2.0 * p[1], 2.0 * p[2]);
                out << line;
            }
            for (const auto& t : mesh.triangles)
                out << "f " << t[0] + 1 << ' ' << t[1] + 1 << ' ' << t[2] + 1 << '\n';
        }
        if (!global_.GetScriptManager().Execute(QorString(("importobj -file \"" + path + "\"").c_str())))
            ok_ = false;
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
        PointLight("Key", 3.0, 6.0, -6.0);
        PointLight("Fill", -4.0, 5.0, -2.0);
    }

    void BuildThreeSpheres() {
        Floor(4.0);
        Sphere("Left", -1.4, 0.6, 0.3, 0.6);
        Sphere("Middle", 0.0, 0.8, 0.8, 0.8);
        Sphere("Right", 1.4, 0.5, -0.2, 0.5);
        PointLight("Key", 3.0, 6.0, -6.0);
        PointLight("Fill", -4.0, 5.0, -2.0);
    }

    QorEngine engine_;
    QorGlobal& global_;
    QorCommandHandlers handlers_;
    bool ok_ = true;
    std::string folder_;
    std::vector<std::string> args_;
};

double Rmse(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size() || a.empty())
        return -1.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
    return std::sqrt(sum / static_cast<double>(a.size()));
}

void BM_SideBySide(benchmark::State& state) {
    SideBySideScene scene(state.range(0));
    const int32_t cores = UsableCores();
    if (!scene.Ok() || !scene.Export(cores)) {
        state.SkipWithError("the scene, its export or povray is missing");
        return;
    }
    std::vector<double> oursWall, oursCpu, theirsWall, theirsCpu;
    std::vector<float> ours, theirs;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            double cpu = CpuSeconds(RUSAGE_SELF);
            auto start = std::chrono::steady_clock::now();
            if (!scene.RenderOurs(cores, round == 0 ? &ours : nullptr))
                state.SkipWithError("our render failed");
            oursWall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            oursCpu.push_back(CpuSeconds(RUSAGE_SELF) - cpu);
            cpu = CpuSeconds(RUSAGE_CHILDREN);
            start = std::chrono::steady_clock::now();
            if (!scene.RenderPOVRay(round == 0 ? &theirs : nullptr))
                state.SkipWithError("povray failed");
            theirsWall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            theirsCpu.push_back(CpuSeconds(RUSAGE_CHILDREN) - cpu);
        }
    }
    const double ow = Median(oursWall), tw = Median(theirsWall), oc = Median(oursCpu), tc = Median(theirsCpu);
    state.counters["cores"] = cores;
    state.counters["ours_wall_s"] = ow;
    state.counters["povray_wall_s"] = tw;
    state.counters["wall_ratio"] = tw > 0.0 ? ow / tw : 0.0;
    state.counters["ours_cpu_s"] = oc;
    state.counters["povray_cpu_s"] = tc;
    state.counters["cpu_ratio"] = tc > 0.0 ? oc / tc : 0.0;
    state.counters["rmse"] = Rmse(ours, theirs);
    state.SetLabel(SceneName(state.range(0)));
    scene.RemoveExport();
}
BENCHMARK(BM_SideBySide)
    ->DenseRange(kReferenceBox, kThreeSpheres)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_OurThreads(benchmark::State& state) {
    SideBySideScene scene(state.range(0));
    if (!scene.Ok()) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    double seconds[4] = {};
    const int32_t counts[4] = {1, 2, 4, 8};
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!scene.RenderOurs(counts[i], nullptr))
                state.SkipWithError("our render failed");
            seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(counts[i]);
        state.counters["t" + n + "_s"] = seconds[i];
        if (i > 0)
            state.counters["eff" + n] = seconds[i] > 0.0 ? seconds[0] / (counts[i] * seconds[i]) : 0.0;
    }
    state.SetLabel(SceneName(state.range(0)));
}
BENCHMARK(BM_OurThreads)
    ->DenseRange(kReferenceBox, kImportedMesh)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
