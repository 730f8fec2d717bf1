#pragma once

#include "core/QorColor.h"
#include "scene/QorRenderRay.h"

#include <cstdint>

class QorGlobalMap;
class QorHitList;
class QorLight;
class QorMaterial;
class QorPhotonMap;
class QorShaderVM;
struct QorMediaMarch;
struct QorMediaSum;
class QorRenderContext;
class QorResource;
class QorSurface;
struct QorSubsurfaceCoefficients;
struct QorSubsurfaceOctree;
struct QorSubsurfaceSample;
class QorWorldNode;

// The kinds of ray the kernel tells apart; any other value behaves as a camera ray.
enum QorRayKind : int32_t {
    kRayCamera = 0,
    kRaySecondary = 1,
    kRayShadow = 2,
    // A secondary ray shaded without ambient light and without direct lights: caustic paths.
    kRayCausticPath = 5,
};

// The nearest hit of a ray so far, and one crossing of a hit list. The scene's part carries the
// distance (the reach before a search), the render surface, the primitive (triangle), the
// barycentric weights u and v of its corners 1 and 2, the motion bound, material and moving flag.
struct QorRayHit : QorRenderHit {
    // The node whose Object was hit; the tracer writes it, since the surfaces do not know it.
    const QorWorldNode* node = nullptr;

    // An empty record that counts hits nearer than the reach.
    void Reset(double reach);
};

// One traced ray: where it starts and goes (render space), its kind, the transparent volumes it is
// inside, its motion-blur time, depth and id, and its nearest hit. A plain value on the tracer's
// stack; a child copies what it needs from its parent.
class QorRay : public QorRenderRay {
public:
    static constexpr int32_t kMaxMedia = 64;

    // Empty medium stack, depth 0, the context's next ray id, time not fixed, motion blur from the
    // context's settings, counting into the context's statistics.
    void InitPrimary(QorRenderContext& context);
    // The parent's medium stack, kind, time and flags; depth + 1; the next ray id.
    void InitChild(QorRenderContext& context, const QorRay& parent);

    // False when the stack is full: the ray then counts as outside that surface, and nesting
    // deeper than the stack can never write past it.
    bool PushMedium(const QorSurface* surface, int32_t materialId);
    // The former top surface, or null on an empty stack.
    const QorSurface* PopMedium();
    const QorSurface* TopMediumSurface() const;
    // -1 on an empty stack.
    int32_t TopMediumMaterialId() const;
    bool IsInsideSurface(const QorSurface* surface) const;
    // Removes the first entry of the surface with its material id, the later entries moving down
    // together; returns its index, or the count when absent (nothing removed).
    int32_t RemoveMedium(const QorSurface* surface);
    const QorSurface* GetMediumSurface(int32_t i) const;
    int32_t GetMediumMaterialId(int32_t i) const;
    int32_t GetMediumCount() const { return mediumCount_; }

    // The material of the medium the ray is in: the top entry's (none for an id below 1), or the
    // environment's media material on an empty stack.
    const QorResource* GetCurrentMaterial() const;
    // The medium around the top entry: the entry below it, or the environment's with fewer than two.
    const QorResource* GetOuterMaterial() const;
    // IOR(a) / IOR(b); a missing material has the environment's "Media IOR".
    double RelativeIOR(const QorResource* a, const QorResource* b) const;

    // --- Tracing through the scene ---

    // The light arriving along this ray (origin, direction, medium stack and time are those of the
    // ray to trace): a child is traced per motion-blur time sample; (x, y) is the image point of a
    // background texture; weight is the ray's share of the pixel; rays and hits count what was
    // sent and what hit; timeWeight scales the number of time samples; glow receives the shading's
    // glow.
    QorColor Trace(double x, double y, double weight, int32_t& rays, int32_t& hits, double timeWeight, QorColor& glow);
    // Whether the ray meets the node's subtree nearer than its hit distance; the hit then holds
    // the nearest such hit.
    bool TraceNode(const QorWorldNode* node, bool useTime);
    // TraceNode from the world's root, through the frame's hierarchy over the render copies when
    // the context has one: the same nearest hit (ties go to the node the walk meets first).
    bool TraceScene(bool useTime);
    // Appends every crossing of the subtree along the ray's line to the list (CSG evaluation).
    bool CollectHits(const QorWorldNode* node, QorHitList& hits);
    // The fraction of light that passes the segment: 1 unoccluded, 0 blocked. The reach is the
    // distance, at most the light's "Max Range" when a light is given.
    double TraceShadow(const QorLight* light, const QorVector& origin, const QorVector& direction, double distance,
                       double timeWeight);
    // The average light of count rays drawn around the axis within the half-angle (degrees),
    // from the point of a surface with the normal; black while secondary rays are off or the
    // nesting is at its limit. A direction on the wrong side of the surface is drawn again, at
    // most kMaxConeRedraws times for a sample, then the axis is taken.
    QorColor TraceCone(const QorVector& point, const QorVector& normal, const QorVector& axis, double weight,
                       double halfAngle, int32_t count, bool uniform, bool gather, QorColor& glow);
    // The colour seen through the environment's fog over the ray's hit distance.
    QorColor ApplyFog(const QorColor& colour) const;

    // The colour of the hit: the medium entered or left, the far side's material run on the next
    // free shading machine ("Surface Ambient", then "Surface Light" per light), or without one
    // the refraction out of a volume or the diffuse shading in the node colour. The glow
    // accumulator is set to the material's glow and receives the sections' glow.
    QorColor ShadeHit(double weight, QorColor& glow);
    // The light one light delivers at the point: position and target in render space, shadows
    // the receiver's flag, scale the caller's weight (sky sampling). Alpha: the light colour's,
    // 1 for object and sky lights.
    QorColor LightIllumination(const QorLight& light, const QorVector& point, const QorVector& normal,
                               const QorVector& position, const QorVector& target, bool shadows, double scale);
    // The irradiance cache's value at the point: interpolated from the cached samples where they
    // weigh enough, else a new final gather, which the context's gather mode keeps in the cache,
    // collects for the pre-pass or only uses. Black without a cache.
    QorColor IrradianceCacheLookup(QorGlobalMap& map, const QorVector& point, const QorVector& normal,
                                   QorRenderContext& context, double weight);
    // Sky and object lights through LightIllumination; with gi on the photon maps' light, else
    // the ambient lights; alpha 1.
    QorColor AmbientLight(const QorVector& point, const QorVector& normal, double weight, bool shadows);
    // The sum of the enabled ambient lights: colour times intensity, each clamped to 0..1 unless
    // it may overexpose; alpha 1.
    QorColor AmbientLightsSum() const;
    // The global map's irradiance at the point: the mean of nearby precomputed values that face
    // as the normal does, or else the map's radiance estimate.
    QorColor GlobalPhotonIrradiance(const QorPhotonMap& map, const QorVector& point, const QorVector& normal);
    // The caustics map's radiance estimate at the point; black without photons.
    QorColor CausticsRadiance(const QorPhotonMap& map, const QorVector& point, const QorVector& normal);

    // The direction out of a volume of relative IOR eta: refracted, or reflected when the
    // refraction is total; normal is turned against the direction first.
    static QorVector RefractOut(const QorVector& direction, QorVector& normal, double eta);
    // Theta and phi strata of a sky light's samples (either may be 0: the light is black).
    static void SkyStrata(int32_t samples, double scale, bool sphere, int32_t& thetaStrata, int32_t& phiStrata);
    // The sky model's weight of a sample W: gamma = angle(sun, W), zenith = angle(up, W),
    // sun = angle(up, sun), radians; clamped to 1e-7 .. 8.
    static double SkyModelWeight(int32_t model, double gamma, double zenith, double sun);
    // A sky light's up direction from its axis code: 0 +X, 1 +Y, 2 +Z, 3 -X, 4 -Y, 5 -Z; +Y otherwise.
    static QorVector SkyUp(int32_t axis);

    // --- Participating media ---

    // The colour seen through the medium (a material, or none) over the ray's hit distance, at
    // most the material's range: the media sections sampled along the stretch, refined where
    // samples differ, blended in front of the colour behind. Unchanged when media are off or the
    // material has no media section.
    QorColor ApplyMedia(const QorColor& colour, const QorResource* medium);
    // The medium's sample at distance t along the ray ("Media Ambient", then "Media Light" per
    // light); alpha is its opacity per unit length.
    QorColor SampleMedia(QorMediaMarch& march, double t);
    // Adds the march's current segment to the sum, split where its end samples differ by more
    // than the threshold, at most the march's refinement levels deep.
    void RefineMediaSegment(QorMediaMarch& march, QorMediaSum& sum, int32_t level);
    // The light a medium receives at a point besides the direct lights: with gi on the media
    // photon map's estimate (when that map is enabled), otherwise the ambient lights. Alpha 1.
    QorColor MediaAmbientLight(const QorVector& point);
    // The media map's volume estimate at the point; black without photons.
    QorColor MediaPhotonRadiance(const QorPhotonMap& map, const QorVector& point) const;
    // The light scattered under the surface to the point of this ray's hit: the sum over the hit
    // mesh's subsurface samples through their octree, with the frame's coefficients of the
    // material. Black (alpha 1) off a render mesh, on a mesh without a complete octree, or for a
    // material the frame has no coefficients for.
    QorColor SubsurfaceRadiance(const QorMaterial& material, const QorVector& point) const;
    // The contribution of one octree node to the point: its aggregate when it is small as seen
    // from the point (solid-angle measure at most maxError) and the point is not inside its box,
    // else the sum over its children or its samples. Black for no node.
    static QorColor EvaluateSubsurfaceNode(const QorSubsurfaceCoefficients& coefficients, double maxError,
                                           const QorSubsurfaceOctree& octree, const QorSubsurfaceSample* samples,
                                           int32_t node, const QorVector& minimum, const QorVector& maximum,
                                           const QorVector& point);
    // The participating medium along the ray: the colour unchanged until media are traced.
    QorColor ApplyMedia(const QorColor& colour, const QorResource* medium) const;

    static constexpr int32_t kMaxConeRedraws = 64;
    // CSG crossings at or below this lie at the ray's own origin.
    static constexpr double kCSGEpsilon = 1e-7;

    // How a material's IOR is read; installed by the materials. None: every material has the
    // environment's IOR.
    using MaterialIorReader = double (*)(const QorResource* material, double fallback);
    static void SetMaterialIorReader(MaterialIorReader reader);

    QorRenderContext* context = nullptr;
    int32_t kind = kRayCamera;
    int32_t depth = 0;
    int32_t id = 0;
    uint8_t motionBlur = 0;
    uint8_t timeFixed = 0;
    QorRayHit hit;

    // Restores the medium stack on leaving a scope of shading: the count, and the entry removed
    // on leaving a volume at its own place.
    class MediumScope {
    public:
        explicit MediumScope(QorRay& ray) : ray_(ray), count_(ray.mediumCount_) {}
        MediumScope(const MediumScope&) = delete;
        MediumScope& operator=(const MediumScope&) = delete;
        ~MediumScope();
        // RemoveMedium, keeping the removed entry for the restore.
        void Remove(const QorSurface* surface);

    private:
        QorRay& ray_;
        int32_t count_;
        int32_t removedAt_ = -1;
        const QorSurface* removedSurface_ = nullptr;
        int32_t removedMaterialId_ = -1;
    };

private:
    const QorResource* FindMaterial(int32_t id) const;
    QorColor ShadeMaterial(QorShaderVM& machine, const QorMaterial& material, const QorVector& point,
                           const QorVector& normal, const QorVector& surfaceNormal, const QorResource* incoming,
                           bool receive, double weight, QorColor& glow);
    QorColor ShadeDefault(const QorVector& point, const QorVector& normal, bool receive, double weight);
    double SoftShadowFactor(const QorLight& light, const QorVector& point, const QorVector& position,
                            const QorVector& l, double distance);
    QorColor ObjectLight(const QorLight& light, const QorVector& point, bool shadows);
    QorColor SkyLight(const QorLight& light, const QorVector& point, const QorVector& normal, const QorVector& position,
                      const QorVector& target, bool shadows, double scale);
    const QorResource* EnvironmentMaterial() const;

    // Only the first mediumCount_ entries are ever read, so the entries are left unset: zeroing them
    // cost every ray (a shadow ray most of all) a kilobyte of stores.
    const QorSurface* mediumSurfaces_[kMaxMedia];
    int32_t mediumMaterialIds_[kMaxMedia];
    int32_t mediumCount_ = 0;
};
