// The search of the world's node tree for a ray's nearest hit, and the crossings of CSG groups.

#include "render/QorHitList.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderStatistics.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// Whether a ray of the kind sees the leaf's object; CSG crossings ask only renderable.
bool SeesLeaf(const QorWorldNode& node, int32_t kind, bool forCrossings) {
    const QorNodeProperties* properties = node.GetProperties();
    if (properties == nullptr)
        return false;
    // Every ray asks this of every leaf it passes: the exact type, the usual case, is checked
    // first, which costs far less than a cast through the hierarchy.
    const auto* p = typeid(*properties) == typeid(QorNodePropertiesObject)
                        ? static_cast<const QorNodePropertiesObject*>(properties)
                        : dynamic_cast<const QorNodePropertiesObject*>(properties);
    if (p == nullptr)
        return false;
    if (forCrossings)
        return p->renderable != 0;
    switch (kind) {
    case kRayShadow:
        return p->castsShadows != 0;
    case kRaySecondary:
        return p->renderable != 0 && p->visibleInSecondaryRays != 0;
    default:
        return p->renderable != 0;
    }
}

bool InsideGroup(int32_t operation, const std::vector<uint8_t>& inside) {
    switch (operation) {
    case QorWorldNode::kCSGAdd:
        for (uint8_t in : inside)
            if (in != 0)
                return true;
        return false;
    case QorWorldNode::kCSGSub:
        if (inside.empty() || inside[0] == 0)
            return false;
        for (size_t i = 1; i < inside.size(); ++i)
            if (inside[i] != 0)
                return false;
        return true;
    case QorWorldNode::kCSGAnd:
        for (uint8_t in : inside)
            if (in == 0)
                return false;
        return !inside.empty();
    default:
        return false;
    }
}

QorVolumeRay VolumeRayOf(const QorRenderRay& ray) {
    QorVolumeRay volumeRay;
    volumeRay.origin = ray.origin;
    volumeRay.direction = ray.direction;
    volumeRay.maxDistance = ray.maxDistance;
    if (ray.statistics != nullptr) {
        volumeRay.testCounter = ray.statistics + QorRenderRay::kCounterVolumeTests;
        volumeRay.hitCounter = ray.statistics + QorRenderRay::kCounterBoundingHits;
    }
    return volumeRay;
}

// The object's ray tests over the frame's snapshot of its render copies: the same tests and
// counts as the object's own, without its list. With anyHit the first copy hit ends the tests
// (a shadow ray without time samples asks only whether something blocks it).
bool IntersectCopiesInOrder(const QorRenderNodeCopies& copies, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag,
                            bool anyHit) {
    QorVolumeRay volumeRay = VolumeRayOf(ray);
    bool any = false;
    for (const QorRenderCopy& copy : copies.copies) {
        volumeRay.maxDistance = std::fmin(ray.maxDistance, hit.distance);
        if (!copy.render->GetBoundingVolume()->IntersectsRay(volumeRay))
            continue;
        ray.Count(QorRenderRay::kCounterVolumeHits + copy.kind);
        if (copy.render->IntersectRay(0, ray, hit, flag)) {
            ray.Count(QorRenderRay::kCounterSurfaceHits + copy.kind);
            any = true;
            if (anyHit)
                break;
        }
    }
    return any;
}

bool FiniteRay(const QorRenderRay& ray) {
    return std::isfinite(ray.origin.x) && std::isfinite(ray.origin.y) && std::isfinite(ray.origin.z) &&
           std::isfinite(ray.direction.x) && std::isfinite(ray.direction.y) && std::isfinite(ray.direction.z);
}

// The same answer through the hierarchy over the copies' boxes: the copies near the ray are met
// nearer boxes first, and the copies hit at the nearest distance are then tested again in list
// order from the hit the ray came with, so that the walk's rule for hits at one distance (each
// copy's own rule, a later copy winning only when strictly nearer) gives the hit. Each copy met is
// asked for hits up to and including the nearest distance so far, so every tied copy is known.
bool IntersectCopiesByBoxes(const QorRenderNodeCopies& copies, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag,
                            bool anyHit) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    QorVolumeRay volumeRay = VolumeRayOf(ray);
    const QorRenderHit start = hit;
    QorRenderHit saved;
    double nearest = kInfinity;
    // Usually one copy; coplanar faces may tie in any number.
    std::vector<int32_t> tied;
    const auto limit = [&] {
        const double reach = std::fmin(ray.maxDistance, hit.distance);
        return tied.empty() ? reach : std::nextafter(reach, kInfinity);
    };
    const auto visit = [&](int32_t index) {
        const QorRenderCopy& copy = copies.copies[static_cast<size_t>(index)];
        const bool held = !tied.empty();
        if (held) {
            saved = hit;
            hit.distance = std::nextafter(nearest, kInfinity);
        }
        volumeRay.maxDistance = std::fmin(ray.maxDistance, hit.distance);
        bool found = false;
        if (copy.render->GetBoundingVolume()->IntersectsRay(volumeRay)) {
            ray.Count(QorRenderRay::kCounterVolumeHits + copy.kind);
            found = copy.render->IntersectRay(0, ray, hit, flag);
            if (found)
                ray.Count(QorRenderRay::kCounterSurfaceHits + copy.kind);
        }
        if (!found || (held && hit.distance > nearest)) {
            if (held)
                hit = saved;
            return false;
        }
        if (!held || hit.distance < nearest) {
            nearest = hit.distance;
            tied.assign(1, index);
        } else {
            tied.push_back(index);
        }
        return anyHit;
    };
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    copies.hierarchy->Walk(o, d, limit, visit);
    if (tied.empty())
        return false;
    if (anyHit || (tied.size() == 1 && copies.allMeshes))
        return true;
    // The replay counts nothing: the copies were counted when met.
    std::sort(tied.begin(), tied.end());
    hit = start;
    QorVolumeRay quiet = volumeRay;
    quiet.testCounter = nullptr;
    quiet.hitCounter = nullptr;
    for (const int32_t index : tied) {
        const QorRenderCopy& copy = copies.copies[static_cast<size_t>(index)];
        quiet.maxDistance = std::fmin(ray.maxDistance, hit.distance);
        if (copy.render->GetBoundingVolume()->IntersectsRay(quiet))
            copy.render->IntersectRay(0, ray, hit, flag);
    }
    return true;
}

bool IntersectCopies(const QorRenderNodeCopies& copies, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag,
                     bool anyHit) {
    ray.Count(QorRenderRay::kCounterObjectTests);
    const bool any = copies.hierarchy != nullptr && FiniteRay(ray)
                         ? IntersectCopiesByBoxes(copies, ray, hit, flag, anyHit)
                         : IntersectCopiesInOrder(copies, ray, hit, flag, anyHit);
    if (any)
        ray.Count(QorRenderRay::kCounterObjectHits);
    return any;
}

bool CollectCopies(const QorRenderNodeCopies& copies, const QorRenderRay& ray, QorRenderHitCollector& hits) {
    ray.Count(QorRenderRay::kCounterObjectTests);
    const QorVolumeRay volumeRay = VolumeRayOf(ray);
    bool any = false;
    const auto collect = [&](const QorRenderCopy& copy) {
        if (!copy.render->GetBoundingVolume()->IntersectsLine(volumeRay))
            return;
        ray.Count(QorRenderRay::kCounterVolumeHits + copy.kind);
        if (copy.render->IntersectRayAll(0, ray, hits)) {
            ray.Count(QorRenderRay::kCounterSurfaceHits + copy.kind);
            any = true;
        }
    };
    if (copies.hierarchy != nullptr && FiniteRay(ray)) {
        // The whole line: the boxes met forwards and backwards, then the copies in list order, so
        // that crossings at one distance are entered as the walk enters them.
        std::vector<int32_t> met;
        const auto gather = [&](int32_t index) {
            met.push_back(index);
            return false;
        };
        const auto unlimited = [] { return std::numeric_limits<double>::infinity(); };
        const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
        const double forwards[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
        const double backwards[3] = {-ray.direction.x, -ray.direction.y, -ray.direction.z};
        copies.hierarchy->Walk(o, forwards, unlimited, gather);
        copies.hierarchy->Walk(o, backwards, unlimited, gather);
        std::sort(met.begin(), met.end());
        met.erase(std::unique(met.begin(), met.end()), met.end());
        for (const int32_t index : met)
            collect(copies.copies[static_cast<size_t>(index)]);
    } else {
        for (const QorRenderCopy& copy : copies.copies)
            collect(copy);
    }
    if (any)
        ray.Count(QorRenderRay::kCounterObjectHits);
    return any;
}

} // namespace

bool QorRay::TraceNode(const QorWorldNode* node, bool useTime) {
    if (node == nullptr || node->IsHidden() || context == nullptr)
        return false;
    switch (node->GetRole()) {
    case QorWorldNode::kRoleRoot:
    case QorWorldNode::kRoleGroup: {
        bool any = false;
        for (int i = 0; i < node->GetChildCount(); ++i) {
            if (TraceNode(node->GetChild(i), useTime)) {
                any = true;
                // Any blocker will do for a shadow.
                if (kind == kRayShadow)
                    return true;
            }
        }
        return any;
    }
    case QorWorldNode::kRoleCSG: {
        QorHitList list;
        CollectHits(node, list);
        Count(QorRenderStatistics::kCSGTests);
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            const QorRayHit& crossing = list.GetHit(i);
            if (crossing.distance > kCSGEpsilon && crossing.distance < hit.distance) {
                const double motionBound = hit.motionBound;
                hit = crossing;
                hit.motionBound = motionBound;
                Count(QorRenderStatistics::kCSGHits);
                return true;
            }
        }
        return false;
    }
    case QorWorldNode::kRoleLeaf: {
        // Cameras and lights are leaves too; only an Object node can be a render node, and the
        // kind is read here without the full test's call.
        if (node->GetKind() != QorWorldNode::kKindObject || !context->IsRenderNode(*node) ||
            !SeesLeaf(*node, kind, false))
            return false;
        if (const QorRenderNodeCopies* copies = context->FindRenderCopies(*node)) {
            if (!IntersectCopies(*copies, *this, hit, useTime ? 1 : 0, kind == kRayShadow && !useTime))
                return false;
        } else {
            QorObject* object = context->FindNodeObject(*node);
            if (object == nullptr || !object->IntersectRay(0, *this, hit, useTime ? 1 : 0))
                return false;
        }
        hit.node = node;
        return true;
    }
    default:
        return false;
    }
}

bool QorRay::TraceScene(bool useTime) {
    if (context == nullptr)
        return false;
    const QorWorld* world = context->GetWorld();
    const QorWorldNode* root = world != nullptr ? world->GetRoot() : nullptr;
    const QorRenderCopyHierarchy* hierarchy = context->GetCopyHierarchy();
    const bool finite = std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z) &&
                        std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z);
    if (hierarchy == nullptr || root == nullptr || root->IsHidden() || !finite)
        return TraceNode(root, useTime);

    const uint8_t seen = kind == kRayShadow      ? QorRenderCopyHierarchy::kSeenByShadow
                         : kind == kRaySecondary ? QorRenderCopyHierarchy::kSeenBySecondary
                                                 : QorRenderCopyHierarchy::kSeenByCamera;
    const bool shadow = kind == kRayShadow;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const int32_t flag = useTime ? 1 : 0;
    const auto test = [&](const QorRenderCopyHierarchy::Item& item) {
        if (item.copies == nullptr)
            return TraceNode(item.node, useTime);
        if (!IntersectCopies(*item.copies, *this, hit, flag, shadow && !useTime))
            return false;
        hit.node = item.node;
        return true;
    };

    // The items are met out of the walk's order, so the walk's rule for hits at one distance
    // (which depends on each surface's own rule) is kept by replaying, in the walk's order, the
    // items that hit at the nearest distance. Each item is asked for hits up to and including the
    // nearest distance so far, so that every tied item is known.
    constexpr int32_t kMaxTied = 8;
    int32_t tied[kMaxTied];
    int32_t tiedCount = 0;
    bool overflow = false;
    double nearest = kInfinity;
    const QorRayHit start = hit;
    QorRayHit saved;
    const double o[3] = {origin.x, origin.y, origin.z};
    const double d[3] = {direction.x, direction.y, direction.z};
    const auto limit = [&] {
        const double reach = std::fmin(maxDistance, hit.distance);
        return tiedCount == 0 ? reach : std::nextafter(reach, kInfinity);
    };
    const auto visit = [&](int32_t index) {
        const QorRenderCopyHierarchy::Item& item = hierarchy->GetItem(index);
        if ((item.seenBy & seen) == 0)
            return false;
        const bool held = tiedCount > 0;
        if (held) {
            saved = hit;
            hit.distance = std::nextafter(nearest, kInfinity);
        }
        const bool found = test(item);
        if (!found || (held && hit.distance > nearest)) {
            if (held)
                hit = saved;
            return false;
        }
        if (!held || hit.distance < nearest) {
            nearest = hit.distance;
            tied[0] = index;
            tiedCount = 1;
        } else if (tiedCount < kMaxTied) {
            tied[tiedCount++] = index;
        } else {
            overflow = true;
        }
        // Any blocker will do for a shadow.
        return shadow;
    };
    hierarchy->Walk(o, d, limit, visit);
    if (tiedCount == 0)
        return false;
    if (shadow || tiedCount == 1)
        return true;
    hit = start;
    if (overflow)
        return TraceNode(root, useTime);
    // A few entries: an insertion sort into the walk's order.
    for (int32_t i = 1; i < tiedCount; ++i)
        for (int32_t j = i; j > 0 && tied[j - 1] > tied[j]; --j)
            std::swap(tied[j - 1], tied[j]);
    for (int32_t i = 0; i < tiedCount; ++i)
        test(hierarchy->GetItem(tied[i]));
    return true;
}

bool QorRay::CollectHits(const QorWorldNode* node, QorHitList& hits) {
    if (node == nullptr || node->IsHidden() || context == nullptr)
        return false;
    switch (node->GetRole()) {
    case QorWorldNode::kRoleRoot:
    case QorWorldNode::kRoleGroup: {
        bool any = false;
        for (int i = 0; i < node->GetChildCount(); ++i)
            any = CollectHits(node->GetChild(i), hits) || any;
        return any;
    }
    case QorWorldNode::kRoleLeaf: {
        if (!context->IsRenderNode(*node) || !SeesLeaf(*node, kind, true))
            return false;
        const int32_t first = hits.GetCount();
        if (const QorRenderNodeCopies* copies = context->FindRenderCopies(*node)) {
            if (!CollectCopies(*copies, *this, hits))
                return false;
        } else {
            QorObject* object = context->FindNodeObject(*node);
            if (object == nullptr || !object->CollectRayHits(0, *this, hits))
                return false;
        }
        hits.SetNodeFrom(first, node);
        return true;
    }
    case QorWorldNode::kRoleCSG:
        break;
    default:
        return false;
    }

    // A CSG group: every child's crossings, walked together in order of distance; a crossing
    // that changes whether the line is inside the group is one of the group's. Any number of
    // children is taken.
    const int32_t children = node->GetChildCount();
    std::vector<QorHitList> lists(static_cast<size_t>(children));
    for (int32_t c = 0; c < children; ++c)
        CollectHits(node->GetChild(c), lists[static_cast<size_t>(c)]);
    std::vector<int32_t> cursors(static_cast<size_t>(children), 0);
    std::vector<uint8_t> inside(static_cast<size_t>(children), 0);
    const double limit = context->GetFarDistance();
    const int32_t operation = node->GetCSGOperation();
    bool groupInside = false;
    bool any = false;
    for (;;) {
        int32_t nearest = -1;
        double distance = 0.0;
        for (int32_t c = 0; c < children; ++c) {
            const QorHitList& list = lists[static_cast<size_t>(c)];
            const int32_t at = cursors[static_cast<size_t>(c)];
            if (at >= list.GetCount())
                continue;
            const double d = list.GetHit(at).distance;
            if (d < limit && (nearest < 0 || d < distance)) {
                nearest = c;
                distance = d;
            }
        }
        if (nearest < 0)
            break;
        const QorRayHit& crossing = lists[static_cast<size_t>(nearest)].GetHit(cursors[static_cast<size_t>(nearest)]);
        ++cursors[static_cast<size_t>(nearest)];
        inside[static_cast<size_t>(nearest)] ^= 1;
        const bool nowInside = InsideGroup(operation, inside);
        if (nowInside != groupInside) {
            groupInside = nowInside;
            QorRayHit& out = hits.Append();
            out = crossing;
            hits.InsertSorted();
            any = true;
        }
    }
    return any;
}
