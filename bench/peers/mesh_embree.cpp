// Embree 3's rtcIntersect1 on the rays and meshes of bench_mesh_kdtree (same generator, same ray
// order), for the ratios of the closing figures. A peer measured beside the program, never linked
// into it; built only when scripts/bench has installed libembree-dev.

#include "../support/NoisySphere.h"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <limits>
#include <map>

namespace {

// A null scene marks a level that has not been built yet; Get relies on this default to decide
// whether to build.
struct Scene {
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
    size_t triangles = 0;
};

// Level 6 or 8, built once per level; the build is timed by BM_EmbreeBuild.
Scene& Get(int level) {
    static std::map<int, Scene> scenes;
    // Indexing inserts an empty Scene on the first request for a level. References into a std::map
    // survive later insertions, so the one returned for level 6 stays valid after level 8 is
    // added.
    Scene& s = scenes[level];
    if (s.scene != nullptr)
        return s;
    const bench_sphere::Mesh mesh = bench_sphere::NoisySphere(level);
    // Embree is held to one thread, so its builds do not spread over the cores.
    s.device = rtcNewDevice("threads=1");
    s.scene = rtcNewScene(s.device);
    RTCGeometry geometry = rtcNewGeometry(s.device, RTC_GEOMETRY_TYPE_TRIANGLE);
    // Embree allocates this buffer and the geometry owns it, so it is filled in place and never
    // freed here. The stride is three packed floats, 12 bytes.
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                 3 * sizeof(float), mesh.points.size()));
    // Coordinates are narrowed to float and laid out flat: the y of point 2 goes to vertices[3 * 2
    // + 1], element 7.
    for (size_t i = 0; i < mesh.points.size(); ++i)
        for (int a = 0; a < 3; ++a)
            vertices[3 * i + static_cast<size_t>(a)] = static_cast<float>(mesh.points[i][static_cast<size_t>(a)]);
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                   3 * sizeof(unsigned), mesh.triangles.size()));
    for (size_t i = 0; i < mesh.triangles.size(); ++i)
        for (int c = 0; c < 3; ++c)
            indices[3 * i + static_cast<size_t>(c)] = mesh.triangles[i][static_cast<size_t>(c)];
    rtcCommitGeometry(geometry);
    // Attaching gives the scene its own reference, so the release below drops only the local one
    // and the geometry lives on with the scene.
    rtcAttachGeometry(s.scene, geometry);
    rtcReleaseGeometry(geometry);
    // The scene commit builds the acceleration structure and must come after the geometry is
    // committed and attached, and before any ray is traced.
    rtcCommitScene(s.scene);
    s.triangles = mesh.triangles.size();
    return s;
}

void BM_EmbreeRays(benchmark::State& state) {
    // Fetched before the timing loop, so a first-use build does not count towards the ray rate.
    Scene& s = Get(static_cast<int>(state.range(0)));
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    int64_t rays = 0, hits = 0;
    for (auto _ : state) {
        double origin[3], direction[3];
        // The running ray count doubles as the ray's index, so each run starts again from ray 0.
        // Generating the ray is part of the timed work.
        bench_sphere::BenchRay(static_cast<int>(state.range(1)), rays, origin, direction);
        RTCRayHit rayhit{};
        rayhit.ray.org_x = static_cast<float>(origin[0]);
        rayhit.ray.org_y = static_cast<float>(origin[1]);
        rayhit.ray.org_z = static_cast<float>(origin[2]);
        rayhit.ray.dir_x = static_cast<float>(direction[0]);
        rayhit.ray.dir_y = static_cast<float>(direction[1]);
        rayhit.ray.dir_z = static_cast<float>(direction[2]);
        rayhit.ray.tnear = 0.0f;
        // Embree shortens tfar to the hit distance, so the record is set up afresh for every ray.
        rayhit.ray.tfar = std::numeric_limits<float>::infinity();
        rayhit.ray.mask = 0xFFFFFFFFu;
        // A miss leaves geomID untouched. Without this the zeroed record would hold 0, a valid
        // geometry ID, and every miss would count as a hit.
        rayhit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(s.scene, &context, &rayhit);
        hits += rayhit.hit.geomID != RTC_INVALID_GEOMETRY_ID ? 1 : 0;
        ++rays;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["rays/s"] = benchmark::Counter(static_cast<double>(rays), benchmark::Counter::kIsRate);
    state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(rays);
}
// Arguments: level, rays (0 camera rays, 1 incoherent rays), as bench_mesh_kdtree's.
BENCHMARK(BM_EmbreeRays)->ArgNames({"level", "rays"})->ArgsProduct({{6, 8}, {0, 1}});

void BM_EmbreeBuild(benchmark::State& state) {
    // The mesh and the device are made once outside the loop; the timed part covers buffer
    // allocation, vertex and index copying, the commits and the scene's release.
    const bench_sphere::Mesh mesh = bench_sphere::NoisySphere(static_cast<int>(state.range(0)));
    RTCDevice device = rtcNewDevice("threads=1");
    for (auto _ : state) {
        RTCScene scene = rtcNewScene(device);
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), mesh.points.size()));
        for (size_t i = 0; i < mesh.points.size(); ++i)
            for (int a = 0; a < 3; ++a)
                vertices[3 * i + static_cast<size_t>(a)] = static_cast<float>(mesh.points[i][static_cast<size_t>(a)]);
        auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), mesh.triangles.size()));
        for (size_t i = 0; i < mesh.triangles.size(); ++i)
            for (int c = 0; c < 3; ++c)
                indices[3 * i + static_cast<size_t>(c)] = mesh.triangles[i][static_cast<size_t>(c)];
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene);
        // This drops the last reference to the scene and with it the attached geometry, so memory
        // does not pile up over the iterations.
        rtcReleaseScene(scene);
    }
    rtcReleaseDevice(device);
    // Total millions of triangles over all iterations, divided by the elapsed time: 5 builds of
    // 2,000,000 triangles in 2 s would give 10 / 2 = 5.
    state.counters["Mtri/s"] =
        benchmark::Counter(static_cast<double>(mesh.triangles.size()) * 1e-6 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmbreeBuild)->ArgName("level")->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
