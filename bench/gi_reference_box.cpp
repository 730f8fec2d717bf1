// The global-illumination reference box (red and green walls, a white point light, a glass
// sphere) at 320 × 240 with GI as a user turns it on: the global photon map read through the final
// gather and its irradiance cache at the gather's default samples 8 (8 × 25 = 200 rays a gather),
// and the caustics map. Rendered through the render thread on every core, in seconds a frame.
//
// rmse: the root mean square difference of that frame's 320 × 240 pixels (the saved image's
// pixels: linear colour, each channel clamped to 0..1; red, green and blue pooled, and rmse_r,
// rmse_g, rmse_b each alone) from our own reference, the same box rendered once with 16 times the
// gather rays (samples 32: 32 × 100 = 3,200 rays a gather) and kept for the program's run;
// reference_rms, the reference's own root mean square value, is the scale to read it against.
//
// Beside it, as information: POV-Ray rendering our export of the box at 320 × 240 on every core
// with radiosity (recursion_limit 1, count 100, its other radiosity settings at POV-Ray's
// defaults), the box's colours as diffuse pigments and the sphere as clear glass of index 1.5.
// Its time is the wall time of the whole run (start-up and parsing included); radiosity_s and
// trace_s are the pretrace and trace times POV-Ray reports for itself.

#include "interchange/pov/QorPOVExportSettings.h"
#include "interchange/pov/QorPOVExporter.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderJob.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderThread.h"
#include "scene/QorLight.h"
#include "scene/QorWorldNode.h"
#include "support/POVRayRun.h"
#include "support/ReferenceBox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench_support::ReferenceBox;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int32_t kPhotons = 100000;
// The gather's default, and the setting that shoots 16 times its rays (M × trunc(M π) rays).
constexpr int32_t kSamples = 8;
constexpr int32_t kReferenceSamples = 32;

QorGlobalMap& GlobalMap(ReferenceBox& box) {
    return *dynamic_cast<QorGlobalMap*>(box.Settings().GetPhotonMap(QorPhotonMap::kGlobal));
}

int32_t GatherRays(int32_t samples) {
    int32_t rows = 0, columns = 0;
    QorGlobalMap::GatherStrata(samples, rows, columns);
    return rows * columns;
}

// The box with the final gather and its cache on ("gi_finalgather" enable), every other gather
// setting at its default.
void TurnOnFinalGather(ReferenceBox& box, int32_t samples) {
    QorGlobalMap& map = GlobalMap(box);
    map.gatherEnable = 1;
    map.samples = samples;
}

// One frame through the render thread on every core: the colour image's (width + 1) × (height +
// 1) points, empty when the render did not start or did not finish within ten minutes.
std::vector<float> RenderFrame(ReferenceBox& box) {
    QorRenderThread::Scene scene{&box.Settings(), box.Global().GetEnvironment(), box.Global().GetWorld(), &box.Host()};
    QorRenderJob job(kWidth, kHeight, &box.Host());
    {
        QorRenderThread thread(job, scene, 0);
        if (!thread.Start())
            return {};
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (!job.finished.load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        thread.Quit();
    }
    return job.finished.load() ? job.GetImages().GetImage(0) : std::vector<float>();
}

// The 16-times-the-rays frame, rendered on first use and kept; its render time alongside.
const std::vector<float>& ReferenceImage(double& seconds) {
    static double referenceSeconds = 0.0;
    static const std::vector<float> image = [] {
        ReferenceBox box(kWidth, kHeight, kPhotons);
        TurnOnFinalGather(box, kReferenceSamples);
        const auto start = std::chrono::steady_clock::now();
        std::vector<float> colour = box.Ok() ? RenderFrame(box) : std::vector<float>();
        referenceSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return colour;
    }();
    seconds = referenceSeconds;
    return image;
}

// Root mean square difference over the width × height pixels the saved image keeps (the top-left
// point of each pixel), channels clamped to 0..1 as there: [0..2] red, green, blue, [3] pooled.
std::vector<double> PixelRMSE(const std::vector<float>& a, const std::vector<float>& b) {
    double sums[3] = {0.0, 0.0, 0.0};
    for (int32_t row = 0; row < kHeight; ++row) {
        for (int32_t col = 0; col < kWidth; ++col) {
            const size_t at = (static_cast<size_t>(row) * (kWidth + 1) + static_cast<size_t>(col)) * 4;
            for (size_t c = 0; c < 3; ++c) {
                const double d = std::clamp(a[at + c], 0.0f, 1.0f) - std::clamp(b[at + c], 0.0f, 1.0f);
                sums[c] += d * d;
            }
        }
    }
    const double pixels = static_cast<double>(kWidth) * kHeight;
    return {std::sqrt(sums[0] / pixels), std::sqrt(sums[1] / pixels), std::sqrt(sums[2] / pixels),
            std::sqrt((sums[0] + sums[1] + sums[2]) / (3.0 * pixels))};
}

void BM_ReferenceBoxFinalGather(benchmark::State& state) {
    double referenceSeconds = 0.0;
    const std::vector<float>& reference = ReferenceImage(referenceSeconds);
    const size_t points = static_cast<size_t>(kWidth + 1) * (kHeight + 1) * 4;
    if (reference.size() != points) {
        state.SkipWithError("the reference did not render");
        return;
    }
    ReferenceBox box(kWidth, kHeight, kPhotons);
    TurnOnFinalGather(box, kSamples);
    std::vector<float> colour;
    for (auto _ : state) {
        colour = box.Ok() ? RenderFrame(box) : std::vector<float>();
        if (colour.size() != points) {
            state.SkipWithError("the render did not finish");
            break;
        }
    }
    if (colour.size() != points)
        return;
    const std::vector<double> rmse = PixelRMSE(colour, reference);
    const std::vector<double> black = PixelRMSE(reference, std::vector<float>(points, 0.0f));
    state.counters["rmse"] = rmse[3];
    state.counters["rmse_r"] = rmse[0];
    state.counters["rmse_g"] = rmse[1];
    state.counters["rmse_b"] = rmse[2];
    // The reference's root mean square value, for reading the rmse against.
    state.counters["reference_rms"] = black[3];
    state.counters["gather_rays"] = GatherRays(kSamples);
    state.counters["reference_rays"] = GatherRays(kReferenceSamples);
    state.counters["cache_samples"] = GlobalMap(box).GetCacheCount();
    state.counters["reference_s"] = referenceSeconds;
}
BENCHMARK(BM_ReferenceBoxFinalGather)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

// Our export leaves the walls (no material) with POV-Ray's default texture and the glass with a
// grey one: each object's first texture line after its "// Object: " comment gets the given text.
bool ReplaceTexture(std::string& scene, const std::string& object, const std::string& texture) {
    const size_t at = scene.find("// Object: " + object + "\n");
    const size_t start = at != std::string::npos ? scene.find("texture {", at) : std::string::npos;
    const size_t end = start != std::string::npos ? scene.find('\n', start) : std::string::npos;
    if (end == std::string::npos)
        return false;
    scene.replace(start, end - start, texture);
    return true;
}

std::string Number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The box's colours as diffuse pigments without ambient (the radiosity brings the indirect
// light), the glass clear with the sphere's index of refraction. Our light fades as 1 / d^2; the
// export writes its decay with a fade distance of 100, which POV-Ray reads as a nearly constant
// 2: half the colour with a fade distance of 1 gives 1 / (1 + d^2) instead, close to ours at the
// box's distances of 2 to 6.
bool GiveBoxMaterials(std::string& scene, ReferenceBox& box) {
    const size_t light = scene.find("light_source {");
    const size_t fade = light != std::string::npos ? scene.find("fade_distance\t100", light) : std::string::npos;
    const size_t colour = light != std::string::npos ? scene.find("color rgb\t", light) : std::string::npos;
    const size_t colourEnd = colour != std::string::npos ? scene.find('\n', colour) : std::string::npos;
    if (fade == std::string::npos || colourEnd == std::string::npos || colourEnd > fade)
        return false;
    scene.replace(fade, std::string("fade_distance\t100").size(), "fade_distance\t1");
    const QorWorldNode* bulb = box.Node("Bulb");
    const auto* source = bulb != nullptr ? dynamic_cast<const QorLight*>(bulb->GetLightResource()) : nullptr;
    if (source == nullptr)
        return false;
    const QorColor c = source->GetColor();
    const double half = 0.5 * source->GetIntensity();
    scene.replace(colour, colourEnd - colour,
                  "color rgb\t<" + Number(half * c.r) + ", " + Number(half * c.g) + ", " + Number(half * c.b) + ">");
    for (const char* wall : {"Floor", "Ceiling", "Red", "Green", "Back", "Front"}) {
        const QorColor c = box.Node(wall)->GetColor();
        const std::string texture = "texture { pigment { color rgb <" + Number(c.r) + ", " + Number(c.g) + ", " +
                                    Number(c.b) + "> } finish { ambient 0 diffuse 1 } }";
        if (!ReplaceTexture(scene, wall, texture))
            return false;
    }
    return ReplaceTexture(scene, "Glass",
                          "texture { pigment { color rgbf <1, 1, 1, 1> } finish { ambient 0 diffuse 0 } } "
                          "interior { ior 1.5 }");
}

void BM_ReferenceBoxPOVRayRadiosity(benchmark::State& state) {
    const QorString home = QorPOVExporter::GetPOVRayHome();
    if (home.IsEmpty()) {
        state.SkipWithError("povray is not installed");
        return;
    }
    ReferenceBox box(kWidth, kHeight, kPhotons);
    QorPOVExportSettings& settings = *box.Global().GetPOVExportSettings();
    settings.SetExecutablePath(home + QorString("povray"));
    settings.cameraId = box.Settings().GetCamera();
    settings.width = kWidth;
    settings.height = kHeight;
    settings.antialiasing = 0;
    settings.generateTextures = 0;
    settings.radiosity = 1;
    settings.radiosityRecursionLimit = 1;
    settings.radiosityCount = 100;
    // POV-Ray's own default; the export's starting value would sample again in the final trace.
    settings.radiosityAlwaysSample = 0;
    const std::string folder = bench_support::TempFolder();
    QorPOVExporter exporter(&settings, box.Global().GetWorld(), box.Global().GetAnimation());
    bool exported = box.Ok() && exporter.WriteScene(nullptr, QorString(folder.c_str()), "Box", false);
    const std::string path = folder + "Box.pov";
    if (exported) {
        std::ifstream in(path);
        std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        exported = GiveBoxMaterials(scene, box);
        std::ofstream out(path, std::ios::trunc);
        out << scene;
        exported = exported && static_cast<bool>(out.flush());
    }
    if (!exported) {
        state.SkipWithError("the export failed");
        std::filesystem::remove_all(folder);
        return;
    }
    std::vector<std::string> args;
    for (const QorString& arg : exporter.BuildCommandArguments("Box", false))
        args.push_back(arg.ToStdString());
    args.push_back("+WT" + std::to_string(std::max(1u, std::thread::hardware_concurrency())));

    double radiosity = 0.0, trace = 0.0, samples = 0.0;
    for (auto _ : state) {
        if (bench_support::RunInFolder(folder, args) != 0) {
            state.SkipWithError("povray failed");
            break;
        }
        radiosity += bench_support::StatisticSeconds(folder, "Radiosity Time:");
        samples = bench_support::StatisticCount(folder, "Radiosity samples calculated:");
        trace += bench_support::StatisticSeconds(folder, "Trace Time:");
    }
    const auto n = static_cast<double>(std::max<int64_t>(1, static_cast<int64_t>(state.iterations())));
    state.counters["radiosity_s"] = radiosity / n;
    state.counters["trace_s"] = trace / n;
    state.counters["radiosity_samples"] = samples;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReferenceBoxPOVRayRadiosity)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

} // namespace
