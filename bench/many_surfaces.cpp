// One object of N surfaces, each a one-face OBJ group: the writers (OBJ, binary and ASCII STL, ASE)
// at N = 5,000, 15,000 and 45,000 and a 160 × 120 render of one frame on one worker at N = 1,000,
// 3,000 and 9,000, and the frame's rays alone at the same sizes. The writers and the frame should
// cost in proportion to N, the rays alone far less: compare the times at N and 3N.

#include "commands/QorCommandHandlers.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "interchange/export/QorExportASE.h"
#include "interchange/import/QorImportSTL.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderHeadless.h"
#include "render/QorRenderSettings.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Generates an OBJ file of N one-triangle groups, imports it into an engine as a single object and
// times the writers, a whole frame or bare rays on that object. Model keeps its files in this
// folder between runs, and the writers put their output beside them. ManySurfaceScene holds the
// engine and the imported node for one benchmark run and is built before the timed loop, so import
// time stays out of the results. Each benchmark takes N from its argument and reports it as a
// counter, which lets times at N and 3N be set side by side.
std::string Folder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string f = std::string(tmp != nullptr ? tmp : "/tmp") + "/vantor-bench-many-surfaces";
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// N groups of one triangle each on a square grid in the plane y = 0 between -2 and 2, each
// triangle half a cell, so that a camera above sees every one.
std::string Model(int64_t groups) {
    // The name carries only the group count, and an existing file is reused unread. After a change
    // to the layout written below, old files must be deleted for it to take effect.
    const std::string path = Folder() + "/groups-" + std::to_string(groups) + ".obj";
    if (std::filesystem::exists(path))
        return path;
    std::FILE* out = std::fopen(path.c_str(), "w");
    // The smallest square that holds every group: 5,000 has a root of about 70.7, so side is 71
    // with 5,041 cells, the last 41 of them empty. A cell is then 4 / 71, about 0.056, wide.
    const auto side = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
    const double cell = 4.0 / static_cast<double>(side);
    for (int64_t g = 0; g < groups; ++g) {
        // The remainder is the column and the quotient the row: with side 71, group 72 lands in
        // column 1 of row 1.
        const double x = -2.0 + cell * static_cast<double>(g % side);
        const double z = -2.0 + cell * static_cast<double>(g / side);
        // Negative OBJ indices count back from the latest vertex, so every face uses the three
        // vertices just written and no running index is needed.
        std::fprintf(out, "g part%lld\nv %.6f 0 %.6f\nv %.6f 0 %.6f\nv %.6f 0 %.6f\nf -3 -2 -1\n",
                     static_cast<long long>(g), x, z, x + cell, z, x, z + cell);
    }
    std::fclose(out);
    return path;
}

// Members are built in declaration order, the engine first, because the reference, the handlers
// and the host all depend on it. They are destroyed in reverse.
class ManySurfaceScene {
public:
    explicit ManySurfaceScene(int64_t groups) : global_(engine_.GetGlobal()), handlers_(global_), host_(global_) {
        global_.CreateDefaultScene();
        QorImportWaveOBJ reader(global_.GetWorld(), &global_.GetScriptManager());
        reader.createMainGroup = 0;
        reader.Import(QorString(Model(groups).c_str()));
        QorWorldNode* root = global_.GetWorld()->GetRoot();
        // Looks at direct children of the root and stops at the first object. If there is none,
        // node_ stays null, which the OBJ and STL benchmarks report as an error.
        for (int i = 0; i < root->GetChildCount() && node_ == nullptr; ++i)
            if (root->GetChild(i)->GetKind() == QorWorldNode::kKindObject)
                node_ = root->GetChild(i);
    }
    // This runs before the members are destroyed, so the history is emptied while the engine is
    // still whole.
    ~ManySurfaceScene() { global_.GetHistory().Clear(); }

    QorWorldNode* Node() const { return node_; }
    QorGlobal& Global() { return global_; }
    QorEngineRenderHost& Host() { return host_; }
    // The result holds borrowed pointers, one of them to host_, so this object must outlive any
    // render that uses it.
    QorRenderThread::Scene Scene() {
        return {global_.GetRenderSettings(), global_.GetEnvironment(), global_.GetWorld(), &host_};
    }

private:
    QorEngine engine_;
    QorGlobal& global_;
    QorCommandHandlers handlers_;
    QorEngineRenderHost host_;
    QorWorldNode* node_ = nullptr;
};

// A fixed name means that each export overwrites the last; the binary and ASCII STL runs even
// share out.stl.
std::string OutPath(const char* name) {
    return Folder() + "/" + name;
}

void BM_ExportOBJ(benchmark::State& state) {
    ManySurfaceScene scene(state.range(0));
    const QorImportWaveOBJ writer(scene.Global().GetWorld(), nullptr);
    // The null test comes first and short-circuits, so the writer is never handed a missing node.
    for (auto _ : state)
        if (scene.Node() == nullptr || !writer.ExportObject(QorString(OutPath("out.obj").c_str()), scene.Node()))
            state.SkipWithError("the OBJ export failed");
    state.counters["surfaces"] = static_cast<double>(state.range(0));
}

void ExportSTL(benchmark::State& state, bool binary) {
    ManySurfaceScene scene(state.range(0));
    const QorImportSTL writer(scene.Global().GetWorld());
    for (auto _ : state)
        if (scene.Node() == nullptr || !writer.Write(QorString(OutPath("out.stl").c_str()), scene.Node(), binary))
            state.SkipWithError("the STL export failed");
    state.counters["surfaces"] = static_cast<double>(state.range(0));
}
void BM_ExportSTLBinary(benchmark::State& state) {
    ExportSTL(state, true);
}
void BM_ExportSTLAscii(benchmark::State& state) {
    ExportSTL(state, false);
}

void BM_ExportASE(benchmark::State& state) {
    ManySurfaceScene scene(state.range(0));
    for (auto _ : state) {
        // Made anew in every iteration, so its construction counts towards the time. It exports
        // the world and not a node, so Node() is not tested here.
        QorExportASE writer(scene.Global().GetWorld(), nullptr);
        if (!writer.Export(QorString(OutPath("out.ase").c_str())))
            state.SkipWithError("the ASE export failed");
    }
    state.counters["surfaces"] = static_cast<double>(state.range(0));
}

void BM_RenderFrame(benchmark::State& state) {
    ManySurfaceScene scene(state.range(0));
    QorRenderSettings& settings = *scene.Global().GetRenderSettings();
    settings.SetWidth(160);
    settings.SetHeight(120);
    settings.SetNoSave(true);
    settings.SetSingleFrame(true);
    // The 1 is the number of workers, which keeps the sizes comparable whatever the machine's core
    // count.
    for (auto _ : state)
        if (!QorRenderHeadless::Render(scene.Scene(), 1, nullptr))
            state.SkipWithError("the render failed");
    state.counters["surfaces"] = static_cast<double>(state.range(0));
}

// The rays alone: 160 × 120 rays from above the plane to points spread over it, after the frame is
// prepared, through the tracer's search of the scene.
void BM_CameraRays(benchmark::State& state) {
    ManySurfaceScene scene(state.range(0));
    // Declared after the scene, so it is destroyed before the host it points to.
    QorRenderContext context(nullptr, &scene.Host());
    QorGlobal& global = scene.Global();
    // EndFrame is left out on this path, because no frame was opened.
    if (!context.StartFrame(global.GetRenderSettings(), global.GetEnvironment(), global.GetWorld(), 0.0)) {
        state.SkipWithError("the frame did not start");
        return;
    }
    context.PrepareFrame();
    const QorMatrix& camera = context.GetCameraMatrix();
    int64_t hits = 0;
    for (auto _ : state) {
        for (int row = 0; row < 120; ++row)
            for (int column = 0; column < 160; ++column) {
                QorRay ray;
                // InitPrimary fills the ray from the context; the fields set afterwards replace
                // its kind, origin, direction and reach.
                ray.InitPrimary(context);
                ray.kind = kRayCamera;
                const QorVector from(0.05, 6.0, 0.05, 1.0);
                // Targets are 4 / 160 = 0.025 apart in x and 4 / 120, about 0.033, in z. Column 0
                // aims at -2, column 80 at 0 and column 159 at 1.975, so the rays stay on the
                // model's square.
                const QorVector to(-2.0 + column * 4.0 / 160.0, 0.0, -2.0 + row * 4.0 / 120.0, 1.0);
                // The tracer gets its rays in the space the camera matrix leads to. A w of 1 lets
                // the matrix move the origin, while the w of 0 below keeps translation out of the
                // direction.
                ray.origin = QorMatrix::Transform(camera, from);
                QorVector d = QorMatrix::Transform(camera, QorVector(to.x - from.x, to.y - from.y, to.z - from.z, 0.0));
                // The direction is brought to unit length so that distances along the ray are true
                // lengths, comparable with the far distance. Its w is set back to 0 afterwards,
                // whatever the scaling left there.
                d = d.Normalized();
                d.w = 0.0;
                ray.direction = d;
                ray.maxDistance = context.GetFarDistance();
                // The hit record starts at the far distance too, so only something nearer can
                // replace it.
                ray.hit.Reset(context.GetFarDistance());
                hits += ray.TraceScene(false) ? 1 : 0;
            }
    }
    context.EndFrame();
    state.counters["surfaces"] = static_cast<double>(state.range(0));
    // 160 * 120 = 19,200 rays per iteration. For comparison, 1,000 triangles on a side of 32 cover
    // 1,000 / (2 * 1,024), about 0.49, of the square.
    state.counters["hit_share"] = static_cast<double>(hits) / (19200.0 * static_cast<double>(state.iterations()));
}

// The text follows a BENCHMARK(...) directly, hence the leading arrow. One iteration per size is
// enough for exports this long.
#define VANTOR_EXPORT_SIZES ->Arg(5000)->Arg(15000)->Arg(45000)->Iterations(1)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ExportOBJ) VANTOR_EXPORT_SIZES;
BENCHMARK(BM_ExportSTLBinary) VANTOR_EXPORT_SIZES;
BENCHMARK(BM_ExportSTLAscii) VANTOR_EXPORT_SIZES;
BENCHMARK(BM_ExportASE) VANTOR_EXPORT_SIZES;
BENCHMARK(BM_RenderFrame)->Arg(1000)->Arg(3000)->Arg(9000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraRays)->Arg(1000)->Arg(3000)->Arg(9000)->Unit(benchmark::kMillisecond);

} // namespace
