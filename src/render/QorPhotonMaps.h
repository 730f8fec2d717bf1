#pragma once

#include "core/QorChunk.h"
#include "core/QorColor.h"
#include "core/QorString.h"
#include "render/QorPhotonArray.h"
#include "render/QorSampleOctree.h"

#include <cstdint>
#include <vector>

class QorRay;
class QorRenderContext;
class QorRenderSink;
class QorRenderWorkerPool;
class QorScriptContext;
struct QorRenderLight;

// The photons one row of a light's strata stores, by map (global, caustics, media): a worker
// fills it, the building thread appends it to the stores in row order.
struct QorPhotonRow {
    std::vector<QorPhoton> photons[3];
    void Clear() {
        for (std::vector<QorPhoton>& list : photons)
            list.clear();
    }
};

// Where a stopped build goes on: the light and the first row of its strata not yet stored,
// whether that light's line was already written, and its projection map when it was complete.
struct QorPhotonBuildCursor {
    int32_t light = 0;
    int32_t row = 0;
    bool resumed = false;
    std::vector<int32_t> grid;
};
class QorVector;

// A photon map: the photons of one kind of light transport with the settings that build and
// look them up. The engine keeps three for the whole run (global, caustics, media).
class QorPhotonMap {
public:
    enum Kind : int32_t { kGlobal = 0, kCaustics = 1, kMedia = 2 };
    static constexpr uint16_t kSettingsTag = 0x7000;
    // The photons are read whole: a file larger than the most photons a store holds is refused
    // before anything is allocated for it.
    static constexpr int64_t kMaxFileSize = 8 + QorPhotonArray::kHeaderBytes + 64LL * QorPhotonArray::kMaxPhotons;
    static constexpr uint32_t kFileMagic = 0x314D5059; // "YPM1"

    explicit QorPhotonMap(int32_t kind);
    virtual ~QorPhotonMap();
    QorPhotonMap(const QorPhotonMap&) = delete;
    QorPhotonMap& operator=(const QorPhotonMap&) = delete;

    // The chunk of the class (0x7100, 0x7200 or 0x7300) with the settings chunk inside.
    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    virtual int Load(const QorLoadBuffer& buffer, int offset);
    uint16_t GetTag() const { return static_cast<uint16_t>(0x7100 + 0x100 * (classKind_ & 3)); }

    void ResetPhotons();
    void StorePhoton(const double* position, const double* normal, const double* incidence, const float* power);
    // The record StorePhoton files: position as floats, direction codes, power, flags 0.
    static QorPhoton MakePhoton(const double* position, const double* normal, const double* incidence,
                                const float* power);

    // Caps on what the settings and lights may ask of a build: photons emitted per light, bounces
    // of a path and steps of the march through a medium.
    static constexpr int32_t kMaxLightPhotons = 16777216;
    static constexpr int32_t kMaxBounces = 64;
    static constexpr int32_t kMaxMediaSteps = 1 << 20;
    static constexpr int32_t kProjectionSize = 128;

    // Builds the map from the frame's lights: per light an optional projection map, then the
    // n × n strata of its photons traced row by row (rows on the pool's workers when there is
    // one), appended in row order so the photons do not depend on the thread count, and finally
    // merged. The global build also stores the media map's photons. Ends early on a stop (false);
    // given a cursor, it records where it stopped, and a call with that cursor goes on from there,
    // so the stored photons are those of a build never stopped.
    bool ComputeMap(QorRenderContext& context, QorRenderSink* progress, int32_t maxBounces, int32_t firstStoringBounce,
                    QorRenderWorkerPool* pool = nullptr, QorPhotonBuildCursor* cursor = nullptr);
    // The 128 × 128 cells of the directions in which the light sees a target: 1 seen, 2 next to
    // one seen, 0 nothing. False when a stop left it partial (only on the pool).
    bool BuildProjectionMap(QorRenderContext& context, QorRenderSink* progress, const QorRenderLight& light,
                            std::vector<int32_t>& grid, QorRenderWorkerPool* pool = nullptr) const;
    // Emits and traces photon (row, column) of the light's n × n strata into the row's lists.
    void TracePhoton(QorRenderContext& context, int32_t maxBounces, int32_t firstStoringBounce, int32_t row,
                     int32_t column, int32_t n, int32_t lightIndex, const int32_t* grid, double powerScale,
                     QorPhotonRow& out) const;
    int ScriptSet(QorScriptContext& context);
    void SetFileName(const QorString& name) { file_ = name; }
    bool SaveFile(const QorString& name) const;
    bool LoadFile(const QorString& name);
    // The checks and load of LoadFile over a file image already in memory.
    bool LoadFileBytes(const uint8_t* data, int64_t size);

    // Density estimates over the nearest photons; the search runs in the caller's query record.
    QorColor RadianceEstimate(const double* point, const double* normal, QorPhotonQuery& query, bool& valid) const;
    QorColor VolumeRadianceEstimate(const double* point, QorPhotonQuery& query, bool& valid) const;
    // Area of the approximate convex hull of the accepted photons of the query, in the tangent plane.
    static double ConvexHullArea(const QorPhotonQuery& query, int32_t count, const double* normal);
    // False when a stop ended them early: the store's precomputed flag then stays off, and only
    // the photons reached hold the precomputed mark.
    bool PrecomputeIrradiance(QorRenderSink* progress);
    bool PrecomputeVolumeIrradiance(QorRenderSink* progress);

    // The settings chunk 0x7000 alone.
    int32_t GetSettingsSize() const { return 52 + file_.GetSaveSize(0); }
    int SaveSettings(uint8_t* buffer, int offset) const;
    int LoadSettings(const QorLoadBuffer& buffer, int offset);

    QorPhotonArray& GetPhotons() { return photons_; }
    const QorPhotonArray& GetPhotons() const { return photons_; }

    int32_t kind = 0;
    uint8_t enable = 1;
    uint8_t lock = 0;
    uint8_t convex = 0;
    uint8_t fixed = 0;
    uint8_t storedirect = 0;
    uint8_t filter = 1;
    uint8_t projectionmaps = 1;
    int32_t searchcount = 64;
    double searchradius = 0.1;
    double searchdensity = 0.005;
    int32_t lightiterations = 8;
    int32_t mediasteps = 1;
    double cooef = 1.0;
    uint8_t autoload = 0;
    uint8_t autosave = 0;
    // Global and media maps only: values precomputed at photons, and kept.
    uint8_t irradianceenable = 0;
    uint8_t irradiancelock = 0;
    // Off on a copy that only checks a chunk: loading it then reads no photon or cache file.
    bool followFiles = true;

    const QorString& GetFileName() const { return file_; }

protected:
    int SaveOuter(uint8_t* buffer, int offset) const;

private:
    bool Precompute(QorRenderSink* progress, bool volume);
    int32_t ClampedSearchCount() const;

    int32_t classKind_ = 0;
    QorPhotonArray photons_;
    QorString file_;
};

// The global map: chunk 0x7100, which also carries the final-gather settings, and the final
// gather with its irradiance cache.
class QorGlobalMap : public QorPhotonMap {
public:
    static constexpr uint32_t kCacheFileMagic = 0x31474659; // "YFG1"
    static constexpr int32_t kCacheHeaderBytes = 40;
    static constexpr int32_t kCacheSampleBytes = 184;
    // The cache stops growing at this many samples, and a cache file holding more is refused
    // before anything is allocated for it (about 370 MB of samples).
    static constexpr int32_t kMaxCacheSamples = 2000000;
    static constexpr int64_t kMaxCacheFileSize = kCacheHeaderBytes + int64_t{kCacheSampleBytes} * kMaxCacheSamples;
    // A gather shoots samples x (samples x pi) rays; samples is taken within 0..this where used.
    static constexpr int32_t kMaxGatherSamples = 64;

    QorGlobalMap();
    ~QorGlobalMap() override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // The final gather's keyword setter ("gi_finalgather" keys).
    int ScriptSetFinalGather(QorScriptContext& context);

    // A new empty cache over the photons' bounds (or +-reach on every axis with fewer than 9
    // photons); the old one is freed.
    void ResetCache(double reach);
    bool SaveCache(const QorString& name) const;
    bool LoadCache(const QorString& name);
    // The checks and load of LoadCache over a file image already in memory; a file that fails
    // any check leaves the cache as it was.
    bool LoadCacheBytes(const uint8_t* data, int64_t size);
    // The bytes SaveCache writes; false without a cache or when the count and the collected
    // samples differ.
    bool CacheImage(std::vector<uint8_t>& bytes) const;
    void SetCacheFileName(const QorString& name) { gatherFile = name; }
    QorSampleOctree* GetCache() const { return cache_; }
    // Samples held by the cache (kept as they are inserted, so the cap costs no walk).
    int32_t GetCacheCount() const { return cacheCount_; }
    // Files a sample the lookup or the pre-pass made; false (and the sample is released) when the
    // cache is missing, full or the sample's path is too deep.
    bool InsertSample(QorIrradianceSample* sample);

    // The indirect light at a point of a surface with the normal, from a stratified hemisphere
    // of gather rays, children of the shading ray. The sample receives the value, the gradients
    // (with the flag) and R, the harmonic mean distance of the hits; tooClose is set when a
    // gather ray hit nearer than mindistance, which makes the sample not storable.
    QorColor FinalGather(const QorVector& point, const QorVector& normal, QorRenderContext& context, const QorRay& ray,
                         bool withGradients, QorIrradianceSample& sample, bool& tooClose) const;
    // The radiance leaving a surface hit by a gather ray toward the direction (the reversed ray
    // direction), from the photon estimate there: the GI radiance section of the ray's current
    // material, else the material's (or the node's) colour times the estimate.
    static QorColor GatherRadiance(QorRay& ray, const QorVector& point, const QorVector& normal,
                                   const QorVector& direction, const QorColor& estimate);
    // The lookup's weighing of the cached samples around a point of a surface with the normal
    // (Ward's weights, with the gradients when the flag is set): true when the cached value
    // serves there (enough weight from at least 3 samples, or a locked cache, or render pass 2),
    // with that value in result. The search runs in the caller's query.
    bool InterpolateCache(const QorVector& point, const QorVector& normal, bool secondPass, QorSampleQuery& query,
                          QorColor& result) const;
    // The value of the nearest cached sample within maxradius; false when there is none.
    bool NearestCachedValue(const QorVector& point, QorSampleQuery& query, QorColor& result) const;
    // Rays of one gather for the samples setting: M x N after the cap, M x N with N = M pi.
    static void GatherStrata(int32_t samples, int32_t& rows, int32_t& columns);

    uint8_t gatherEnable = 0;
    uint8_t gatherLock = 0;
    uint8_t viewcache = 1;
    uint8_t gradients = 0;
    uint8_t direct = 0;
    uint8_t photonmap = 1;
    int32_t samples = 8;
    double allowedweight = 4.0;
    double requiredweight = 12.0;
    double mindistance = 0.001;
    double maxangle = 30.0;
    double maxradius = 0.4;
    uint8_t gatherAutoload = 0;
    uint8_t gatherAutosave = 0;
    QorString gatherFile{"FinalGather.yfg"};
    int32_t output = 3;

private:
    void ReplaceCache(QorSampleOctree* cache, int32_t count);

    QorSampleOctree* cache_ = nullptr;
    int32_t cacheCount_ = 0;
};

// Chunk 0x7200.
class QorCausticsMap : public QorPhotonMap {
public:
    QorCausticsMap() : QorPhotonMap(kCaustics) {}
};

// Chunk 0x7300.
class QorMediaMap : public QorPhotonMap {
public:
    QorMediaMap() : QorPhotonMap(kMedia) {}
};
