#pragma once

#include "scene/QorRenderRay.h"

#include <cstdint>

class QorRenderContext;
class QorResource;
class QorSurface;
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
// distance (the reach before a search), the render surface, the primitive (triangle) and the
// barycentric weights u and v of its corners 1 and 2.
struct QorRayHit : QorRenderHit {
    // Where the ray enters the motion bound of a moving surface; starts at the reach.
    double motionBound = 0.0;
    const QorWorldNode* node = nullptr;
    // The surface's choice for the primitive; -1 when the surface's own material applies.
    int32_t materialId = -1;
    uint8_t moving = 0;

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

    // How a material's IOR is read; installed by the materials. None: every material has the
    // environment's IOR.
    using MaterialIorReader = double (*)(const QorResource* material, double fallback);
    static void SetMaterialIorReader(MaterialIorReader reader);

    QorRenderContext* context = nullptr;
    int32_t kind = kRayCamera;
    double time = 0.0;
    int32_t depth = 0;
    int32_t id = 0;
    uint8_t motionBlur = 0;
    uint8_t timeFixed = 0;
    QorRayHit hit;

private:
    const QorResource* FindMaterial(int32_t id) const;
    const QorResource* EnvironmentMaterial() const;

    const QorSurface* mediumSurfaces_[kMaxMedia] = {};
    int32_t mediumMaterialIds_[kMaxMedia] = {};
    int32_t mediumCount_ = 0;
};
