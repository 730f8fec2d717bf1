#include "scene/QorPolyFaceOperations.h"

#include "core/QorWordSet.h"
#include "platform/QorLargePages.h"
#include "scene/QorPolyElementUndo.h"
#include "scene/QorPolyLocalNormals.h"
#include "scene/QorPolySortedCorners.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>

namespace {

enum Operation : int { kExtrude = 0, kInset = 1, kBevel = 2 };

constexpr uint32_t kFaceSelected = QorPolyFace::kFlagEditSelected;

// An undirected vertex pair as one word, lower index first.
uint64_t PairKey(int32_t a, int32_t b) {
    const uint32_t lo = static_cast<uint32_t>(std::min(a, b));
    const uint32_t hi = static_cast<uint32_t>(std::max(a, b));
    return (static_cast<uint64_t>(lo) << 32) | hi;
}

bool Joins(const QorPolyEdge& edge, int32_t a, int32_t b) {
    return (edge.vertices[0] == a && edge.vertices[1] == b) || (edge.vertices[0] == b && edge.vertices[1] == a);
}

int32_t CornerCount(const QorPolyFace& face) {
    return face.IsQuad() ? 4 : 3;
}

QorVector Unit(const QorVector& v) {
    QorVector unit = v.Normalized();
    unit.w = 0.0;
    return unit;
}

// The face's normal: its triangle's, or the normalised sum of a quad's two.
QorVector FaceNormal(const std::vector<QorPolyTriangle>& triangles, const QorPolyFace& face) {
    QorVector sum(0.0, 0.0, 0.0, 0.0);
    for (int32_t t : face.triangles)
        if (t >= 0 && static_cast<size_t>(t) < triangles.size())
            sum.AddTo(triangles[static_cast<size_t>(t)].normal);
    return Unit(sum);
}

// The means of a face's corners that inset and bevel blend the new corners with.
struct FaceMeans {
    QorVector centre{0.0, 0.0, 0.0, 1.0};
    QorVector normal;
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    float uvw[QorPolyVertex::kChannelCount][3] = {};
};

FaceMeans MeansOf(const std::vector<QorPolyVertex>& vertices, const int32_t* corners, int32_t n) {
    FaceMeans means;
    QorVector centre(0.0, 0.0, 0.0, 0.0);
    QorVector normal(0.0, 0.0, 0.0, 0.0);
    for (int32_t k = 0; k < n; ++k) {
        const QorPolyVertex& v = vertices[static_cast<size_t>(corners[k])];
        centre.AddTo(v.position);
        normal.AddTo(v.normal);
        means.rgb[0] += v.color.r;
        means.rgb[1] += v.color.g;
        means.rgb[2] += v.color.b;
        for (int c = 0; c < QorPolyVertex::kChannelCount; ++c) {
            means.uvw[c][0] += v.uvw[c].u;
            means.uvw[c][1] += v.uvw[c].v;
            means.uvw[c][2] += v.uvw[c].w;
        }
    }
    means.centre = QorVector::Divide(centre, n);
    means.centre.w = 1.0;
    means.normal = Unit(QorVector::Divide(normal, n));
    for (float& value : means.rgb)
        value /= static_cast<float>(n);
    for (auto& channel : means.uvw)
        for (float& value : channel)
            value /= static_cast<float>(n);
    return means;
}

// A corner of inset and bevel: halfway between the corner's values and the face means.
QorPolyVertex BlendedCorner(const QorPolyVertex& corner, const FaceMeans& means, const QorVector& position) {
    QorPolyVertex vertex;
    vertex.position = position;
    vertex.position.w = corner.position.w;
    QorVector normal = QorVector::Add(means.normal, corner.normal).Normalized();
    normal.w = corner.normal.w;
    vertex.normal = normal;
    vertex.color.r = (means.rgb[0] + corner.color.r) / 2.0f;
    vertex.color.g = (means.rgb[1] + corner.color.g) / 2.0f;
    vertex.color.b = (means.rgb[2] + corner.color.b) / 2.0f;
    vertex.color.a = corner.color.a;
    for (int c = 0; c < QorPolyVertex::kChannelCount; ++c) {
        vertex.uvw[c].u = (means.uvw[c][0] + corner.uvw[c].u) / 2.0f;
        vertex.uvw[c].v = (means.uvw[c][1] + corner.uvw[c].v) / 2.0f;
        vertex.uvw[c].w = (means.uvw[c][2] + corner.uvw[c].w) / 2.0f;
        vertex.uvw[c].spare = corner.uvw[c].spare;
    }
    vertex.next = -1;
    vertex.flags = 0;
    vertex.spare = 0;
    return vertex;
}

// A cap edge of bevel: the new corners of an outline edge x→y of the old surface.
struct Cap {
    int32_t x;
    int32_t y;
    int32_t newX;
    int32_t newY;
};

void AppendQuad(std::vector<QorPolyTriangle>& triangles, std::vector<QorPolyFace>& faces, int32_t a, int32_t b,
                int32_t c, int32_t d, int32_t t1a, int32_t t1b, int32_t t1c, int32_t t2a, int32_t t2b, int32_t t2c) {
    const int32_t first = static_cast<int32_t>(triangles.size());
    triangles.emplace_back().Set(t1a, t1b, t1c);
    triangles.emplace_back().Set(t2a, t2b, t2c);
    faces.emplace_back().SetQuad(a, b, c, d, first, first + 1);
}

void AppendTriangle(std::vector<QorPolyTriangle>& triangles, std::vector<QorPolyFace>& faces, int32_t a, int32_t b,
                    int32_t c) {
    const int32_t index = static_cast<int32_t>(triangles.size());
    triangles.emplace_back().Set(a, b, c);
    faces.emplace_back().SetTriangle(a, b, c, index);
}

// Room for extra more records; a list that must move grows by half, so that repeated operations
// on a large mesh move it seldom.
template <typename Element> void Grow(std::vector<Element>& list, size_t extra) {
    const size_t need = list.size() + extra;
    if (need > list.capacity())
        QorLargePages::Reserve(list, std::max(need, list.capacity() + list.capacity() / 2));
}

// Writes only the elements that carry a mark, so an unmarked mesh is only read.
template <typename Element> void ClearMarks(std::vector<Element>& elements) {
    for (Element& element : elements)
        if ((element.flags & QorPolyFaceOperations::kWorkMarks) != 0)
            element.flags &= ~QorPolyFaceOperations::kWorkMarks;
}

// One edge list built again from the elements, each pair taking back its kept flags.
void RebuildKeepingFlags(QorSurfacePolygonal& surface, bool triangleEdges,
                         const std::unordered_map<uint64_t, uint32_t>& flags) {
    if (triangleEdges)
        surface.BuildTriangleEdges();
    else
        surface.BuildFaceEdges();
    if (flags.empty())
        return;
    for (QorPolyEdge& edge : triangleEdges ? surface.GetTriangleEdges() : surface.GetFaceEdges()) {
        const auto it = flags.find(PairKey(edge.vertices[0], edge.vertices[1]));
        if (it != flags.end())
            edge.flags = it->second;
    }
}

// The vertex pairs of a triangle in the order the edge list is built in, lower index first.
template <typename Visit> void TrianglePairs(const QorPolyTriangle& triangle, Visit&& visit) {
    int32_t s[3];
    QorPolySortCorners(triangle.vertices, s);
    visit(s[0], s[1]);
    visit(s[1], s[2]);
    visit(s[0], s[2]);
}

// The outline pairs of a face, around it.
template <typename Visit> void FacePairs(const QorPolyFace& face, Visit&& visit) {
    const int32_t n = CornerCount(face);
    for (int32_t k = 0; k < n; ++k)
        visit(std::min(face.vertices[k], face.vertices[(k + 1) % n]),
              std::max(face.vertices[k], face.vertices[(k + 1) % n]));
}

// One edge list's update by an operation that moves some elements (triangles or faces) onto new
// vertices and appends others, leaving the rest: the pairs no element uses any more hand their
// slots to the new pairs, the other new pairs are appended, every other entry stays with its
// flags. Built before the operation from the pairs of the elements it moves; finished after it.
class EdgeListEdit {
public:
    // corner: the old vertices that moved elements use. Only pairs of two such vertices can lose
    // their last user.
    EdgeListEdit(const std::vector<uint8_t>& corner, int32_t oldVertices)
        : corner_(corner), oldVertices_(oldVertices) {}

    bool IsCornerPair(int32_t lo, int32_t hi) const {
        return hi < oldVertices_ && lo >= 0 && corner_[static_cast<size_t>(lo)] != 0 &&
               corner_[static_cast<size_t>(hi)] != 0;
    }
    // A pair that a moved element used before.
    void AddMoved(int32_t lo, int32_t hi) {
        if (IsCornerPair(lo, hi))
            moved_.Insert(PairKey(lo, hi));
    }
    // A pair that an element the operation leaves alone keeps using.
    void AddKept(int32_t lo, int32_t hi) {
        if (IsCornerPair(lo, hi))
            kept_.Insert(PairKey(lo, hi));
    }
    // After the operation, a pair of a moved or appended element, in the order of the list's build.
    void AddAfter(int32_t lo, int32_t hi) {
        const uint64_t key = PairKey(lo, hi);
        if (hi < oldVertices_) {
            // Two old vertices: the pair may exist already.
            if (IsCornerPair(lo, hi)) {
                alive_.Insert(key);
                if (moved_.Contains(key) || kept_.Contains(key))
                    return;
            } else if (lo >= 0 && (corner_[static_cast<size_t>(lo)] != 0 || corner_[static_cast<size_t>(hi)] != 0)) {
                // A pair with one old corner that nothing moved used was used by a kept element,
                // or is new; only a search of the list could tell, so it is looked up below.
                unsure_.push_back(key);
                return;
            }
        }
        if (added_.Insert(key))
            fresh_.emplace_back(lo, hi);
    }
    // Rewrites the list; false, with the list untouched, when more entries would go than come (an
    // operation that only grows never gets there).
    bool Finish(std::vector<QorPolyEdge>& edges) {
        std::vector<size_t> freed;
        // Only the unsure pairs are looked for in the list.
        QorWordSet unsure;
        for (uint64_t key : unsure_)
            unsure.Insert(key);
        QorWordSet present;
        for (size_t i = 0; i < edges.size(); ++i) {
            const int32_t lo = std::min(edges[i].vertices[0], edges[i].vertices[1]);
            const int32_t hi = std::max(edges[i].vertices[0], edges[i].vertices[1]);
            const bool cornerPair = IsCornerPair(lo, hi);
            if (!cornerPair && unsure.Empty())
                continue;
            const uint64_t key = PairKey(lo, hi);
            if (unsure.Contains(key))
                present.Insert(key);
            if (cornerPair && moved_.Contains(key) && !kept_.Contains(key) && !alive_.Contains(key))
                freed.push_back(i);
        }
        for (uint64_t key : unsure_)
            if (!present.Contains(key) && added_.Insert(key))
                fresh_.emplace_back(static_cast<int32_t>(key >> 32), static_cast<int32_t>(key & 0xffffffffu));
        if (freed.size() > fresh_.size())
            return false;
        size_t next = 0;
        for (size_t slot : freed)
            edges[slot].Set(fresh_[next].first, fresh_[next].second), ++next;
        Grow(edges, fresh_.size() - next);
        for (; next < fresh_.size(); ++next)
            edges.emplace_back().Set(fresh_[next].first, fresh_[next].second);
        return true;
    }

private:
    const std::vector<uint8_t>& corner_;
    int32_t oldVertices_;
    QorWordSet moved_;
    QorWordSet kept_;
    QorWordSet alive_;
    QorWordSet added_;
    std::vector<uint64_t> unsure_;
    std::vector<std::pair<int32_t, int32_t>> fresh_;
};

int32_t GrowSelectedFaces(QorSurfacePolygonal& surface, int operation, bool region, int32_t* extraCaps) {
    using QorPolyFaceOperations::kWorkMarks;
    auto& vertices = surface.GetVertices();
    auto& triangles = surface.GetTriangles();
    auto& faces = surface.GetFaces();
    auto& triangleEdges = surface.GetTriangleEdges();
    auto& faceEdges = surface.GetFaceEdges();
    if (extraCaps != nullptr)
        *extraCaps = 0;
    std::optional<EdgeListEdit> triangleEdit;
    std::optional<EdgeListEdit> faceEdit;
    const int32_t oldFaces = surface.GetFaceCount();
    const int32_t oldVertices = surface.GetVertexCount();
    int32_t triangleFaces = 0;
    int32_t quadFaces = 0;
    for (const QorPolyFace& face : faces)
        if ((face.flags & kFaceSelected) != 0)
            ++(face.IsQuad() ? quadFaces : triangleFaces);
    if (triangleFaces + quadFaces == 0)
        return 0;
    region = region && operation != kInset;
    // Without the region flag nothing is renumbered: the selected faces and their triangles change
    // in place, the edge lists are edited where the moved faces were, and the rest is appended.
    const bool inPlace = !region;

    // A region's edge lists are rebuilt at the end; the flags of old edges (few carry any) go with
    // their vertex pairs, so an edge selection survives.
    std::unordered_map<uint64_t, uint32_t> triangleEdgeFlags;
    std::unordered_map<uint64_t, uint32_t> faceEdgeFlags;
    const auto keepFlags = [&] {
        for (const QorPolyEdge& edge : triangleEdges)
            if ((edge.flags & ~kWorkMarks) != 0)
                triangleEdgeFlags[PairKey(edge.vertices[0], edge.vertices[1])] = edge.flags & ~kWorkMarks;
        for (const QorPolyEdge& edge : faceEdges)
            if ((edge.flags & ~kWorkMarks) != 0)
                faceEdgeFlags[PairKey(edge.vertices[0], edge.vertices[1])] = edge.flags & ~kWorkMarks;
    };
    if (!inPlace)
        keepFlags();

    // In place: the old pairs of the faces and triangles that move, and those their neighbours
    // keep using.
    const int32_t oldTriangles = surface.GetTriangleCount();
    std::vector<uint8_t> corner;
    std::vector<int32_t> movedTriangles;
    if (inPlace) {
        corner.assign(static_cast<size_t>(oldVertices), 0);
        std::vector<uint8_t> moving(triangles.size(), 0);
        for (const QorPolyFace& face : faces) {
            if ((face.flags & kFaceSelected) == 0)
                continue;
            for (int32_t k = 0; k < CornerCount(face); ++k)
                corner[static_cast<size_t>(face.vertices[k])] = 1;
            for (int32_t t : face.triangles)
                if (t >= 0 && t < oldTriangles && moving[static_cast<size_t>(t)] == 0) {
                    moving[static_cast<size_t>(t)] = 1;
                    movedTriangles.push_back(t);
                    for (int32_t c : triangles[static_cast<size_t>(t)].vertices)
                        corner[static_cast<size_t>(c)] = 1;
                }
        }
        triangleEdit.emplace(corner, oldVertices);
        faceEdit.emplace(corner, oldVertices);
        for (size_t t = 0; t < triangles.size(); ++t) {
            const QorPolyTriangle& triangle = triangles[t];
            if (corner[static_cast<size_t>(triangle.vertices[0])] + corner[static_cast<size_t>(triangle.vertices[1])] +
                    corner[static_cast<size_t>(triangle.vertices[2])] <
                2)
                continue;
            if (moving[t] != 0)
                TrianglePairs(triangle, [&](int32_t a, int32_t b) { triangleEdit->AddMoved(a, b); });
            else
                TrianglePairs(triangle, [&](int32_t a, int32_t b) { triangleEdit->AddKept(a, b); });
        }
        for (const QorPolyFace& face : faces) {
            int32_t marked = 0;
            for (int32_t k = 0; k < CornerCount(face); ++k)
                marked += corner[static_cast<size_t>(face.vertices[k])];
            if (marked < 2)
                continue;
            if ((face.flags & kFaceSelected) != 0)
                FacePairs(face, [&](int32_t a, int32_t b) { faceEdit->AddMoved(a, b); });
            else
                FacePairs(face, [&](int32_t a, int32_t b) { faceEdit->AddKept(a, b); });
        }
    }

    // Region mode: an outline edge that two selected faces share is interior. A hash of the
    // pairs, so a large region costs one pass over its faces.
    std::unordered_map<uint64_t, int32_t> outlineUse;
    if (region) {
        outlineUse.reserve(static_cast<size_t>(3 * triangleFaces + 4 * quadFaces));
        for (const QorPolyFace& face : faces) {
            if ((face.flags & kFaceSelected) == 0)
                continue;
            const int32_t n = CornerCount(face);
            for (int32_t k = 0; k < n; ++k)
                ++outlineUse[PairKey(face.vertices[k], face.vertices[(k + 1) % n])];
        }
    }
    const auto interior = [&](int32_t a, int32_t b) {
        if (!region)
            return false;
        const auto it = outlineUse.find(PairKey(a, b));
        return it != outlineUse.end() && it->second >= 2;
    };

    Grow(vertices, static_cast<size_t>(3 * triangleFaces + 4 * quadFaces));
    Grow(triangles, static_cast<size_t>(6 * triangleFaces + 8 * quadFaces));
    Grow(faces, static_cast<size_t>(3 * triangleFaces + 4 * quadFaces));

    // A region extrude shares the copy of a corner among its faces.
    std::vector<int32_t> copyOf;
    if (operation == kExtrude && region)
        copyOf.assign(static_cast<size_t>(oldVertices), -1);
    std::unordered_map<uint64_t, std::vector<Cap>> caps;
    std::vector<int32_t> oldCorners;

    for (int32_t f = 0; f < oldFaces; ++f) {
        if ((faces[static_cast<size_t>(f)].flags & kFaceSelected) == 0)
            continue;
        const QorPolyFace face = faces[static_cast<size_t>(f)];
        const int32_t n = CornerCount(face);
        int32_t corners[4];
        int32_t fresh[4];
        for (int32_t k = 0; k < n; ++k) {
            corners[k] = face.vertices[k];
            oldCorners.push_back(corners[k]);
        }
        if (operation == kExtrude) {
            for (int32_t k = 0; k < n; ++k) {
                int32_t* shared = region ? &copyOf[static_cast<size_t>(corners[k])] : nullptr;
                if (shared != nullptr && *shared >= 0) {
                    fresh[k] = *shared;
                    continue;
                }
                // The copy takes the corner's record but stays out of its ring.
                QorPolyVertex copy = vertices[static_cast<size_t>(corners[k])];
                copy.next = -1;
                copy.flags &= ~(QorPolyVertex::kFlagLinked | kWorkMarks);
                fresh[k] = static_cast<int32_t>(vertices.size());
                vertices.push_back(copy);
                if (shared != nullptr)
                    *shared = fresh[k];
            }
        } else {
            const FaceMeans means = MeansOf(vertices, corners, n);
            double lift = 0.0;
            QorVector normal;
            if (operation == kBevel) {
                normal = FaceNormal(triangles, face);
                double d = -1.0;
                for (int32_t k = 0; k < n; ++k) {
                    const double distance =
                        QorVector::Subtract(vertices[static_cast<size_t>(corners[k])].position, means.centre).Length();
                    if (d < 0.0 || distance < d)
                        d = distance;
                }
                lift = d;
            }
            for (int32_t k = 0; k < n; ++k) {
                const QorPolyVertex corner = vertices[static_cast<size_t>(corners[k])];
                QorVector position = QorVector::Add(corner.position, means.centre);
                if (operation == kBevel)
                    position.AddTo(QorVector::Scale(normal, 2.0 * lift));
                position = QorVector::Scale(position, 0.5);
                fresh[k] = static_cast<int32_t>(vertices.size());
                vertices.push_back(BlendedCorner(corner, means, position));
            }
        }

        // The face moves onto its new corners; its triangles keep their split.
        QorPolyFace& moved = faces[static_cast<size_t>(f)];
        for (int32_t k = 0; k < n; ++k)
            moved.vertices[k] = fresh[k];
        for (int32_t t : face.triangles) {
            if (t < 0 || t >= static_cast<int32_t>(triangles.size()))
                continue;
            for (int32_t& corner : triangles[static_cast<size_t>(t)].vertices)
                for (int32_t k = 0; k < n; ++k)
                    if (corner == corners[k]) {
                        corner = fresh[k];
                        break;
                    }
        }

        for (int32_t k = 0; k < n; ++k) {
            const int32_t x = corners[k];
            const int32_t y = corners[(k + 1) % n];
            const int32_t x2 = fresh[k];
            const int32_t y2 = fresh[(k + 1) % n];
            if (interior(x, y)) {
                if (operation == kBevel)
                    caps[PairKey(x, y)].push_back({x, y, x2, y2});
                continue;
            }
            AppendQuad(triangles, faces, x, y, y2, x2, x, y, y2, y2, x2, x);
        }
    }

    if (operation == kBevel && region) {
        // Bridges in the order of the old face-edge list, so the result does not hang on the hash.
        for (const QorPolyEdge& edge : faceEdges) {
            const auto it = caps.find(PairKey(edge.vertices[0], edge.vertices[1]));
            if (it == caps.end() || it->second.size() < 2)
                continue;
            const int32_t a = edge.vertices[0];
            const int32_t b = edge.vertices[1];
            const std::vector<Cap>& list = it->second;
            if (extraCaps != nullptr)
                *extraCaps += static_cast<int32_t>(list.size()) - 2;
            const auto oriented = [a](const Cap& cap, int32_t& ofA, int32_t& ofB) {
                ofA = cap.x == a ? cap.newX : cap.newY;
                ofB = cap.x == a ? cap.newY : cap.newX;
            };
            int32_t v = 0, c = 0, h = 0, e = 0;
            oriented(list[0], v, c);
            oriented(list[1], h, e);
            const QorVector reference =
                Unit(QorVector::Add(vertices[static_cast<size_t>(a)].normal, vertices[static_cast<size_t>(b)].normal));
            const QorVector& pv = vertices[static_cast<size_t>(v)].position;
            const QorVector& ph = vertices[static_cast<size_t>(h)].position;
            const QorVector& pe = vertices[static_cast<size_t>(e)].position;
            const QorVector test = Unit(QorVector::Cross(QorVector::Subtract(ph, pv), QorVector::Subtract(ph, pe)));
            if (QorVector::Dot(test, reference) > 0.0) {
                AppendTriangle(triangles, faces, v, a, h);
                AppendQuad(triangles, faces, v, h, e, c, v, h, e, e, c, v);
                AppendTriangle(triangles, faces, e, b, c);
            } else {
                AppendTriangle(triangles, faces, h, a, v);
                AppendQuad(triangles, faces, h, v, c, e, h, v, c, c, e, h);
                AppendTriangle(triangles, faces, c, b, e);
            }
        }
    }

    // A region extrude moves an interior edge's flags to the copies of its ends.
    if (!copyOf.empty()) {
        const auto carry = [&](std::unordered_map<uint64_t, uint32_t>& flags) {
            std::vector<std::pair<uint64_t, uint32_t>> moved;
            for (const auto& [key, value] : flags) {
                const int32_t lo = static_cast<int32_t>(key >> 32);
                const int32_t hi = static_cast<int32_t>(key & 0xffffffffu);
                if (interior(lo, hi) && copyOf[static_cast<size_t>(lo)] >= 0 && copyOf[static_cast<size_t>(hi)] >= 0)
                    moved.emplace_back(PairKey(copyOf[static_cast<size_t>(lo)], copyOf[static_cast<size_t>(hi)]),
                                       value);
            }
            for (const auto& [key, value] : moved)
                flags[key] = value;
        };
        carry(triangleEdgeFlags);
        carry(faceEdgeFlags);
    }

    if (inPlace) {
        // Every old corner keeps its walls, so nothing is left unused and nothing renumbered.
        for (int32_t t : movedTriangles)
            TrianglePairs(triangles[static_cast<size_t>(t)],
                          [&](int32_t a, int32_t b) { triangleEdit->AddAfter(a, b); });
        for (size_t t = static_cast<size_t>(oldTriangles); t < triangles.size(); ++t)
            TrianglePairs(triangles[t], [&](int32_t a, int32_t b) { triangleEdit->AddAfter(a, b); });
        for (int32_t f = 0; f < oldFaces; ++f)
            if ((faces[static_cast<size_t>(f)].flags & kFaceSelected) != 0)
                FacePairs(faces[static_cast<size_t>(f)], [&](int32_t a, int32_t b) { faceEdit->AddAfter(a, b); });
        for (size_t f = static_cast<size_t>(oldFaces); f < faces.size(); ++f)
            FacePairs(faces[f], [&](int32_t a, int32_t b) { faceEdit->AddAfter(a, b); });
        const bool triangleEdgesDone = triangleEdit->Finish(triangleEdges);
        const bool faceEdgesDone = faceEdit->Finish(faceEdges);
        if (!triangleEdgesDone || !faceEdgesDone) {
            keepFlags();
            if (!triangleEdgesDone)
                RebuildKeepingFlags(surface, true, triangleEdgeFlags);
            if (!faceEdgesDone)
                RebuildKeepingFlags(surface, false, faceEdgeFlags);
        }
        ClearMarks(triangleEdges);
        ClearMarks(faceEdges);
        ClearMarks(vertices);
        ClearMarks(triangles);
        ClearMarks(faces);
        surface.SetGeometryChanged(true);
        return triangleFaces + quadFaces;
    }

    // Extrude and bevel drop the old corners that nothing uses any more.
    if (operation != kInset) {
        std::vector<uint8_t> used(vertices.size(), 0);
        for (const QorPolyTriangle& triangle : triangles)
            for (int32_t corner : triangle.vertices)
                used[static_cast<size_t>(corner)] = 1;
        for (const QorPolyFace& face : faces)
            for (int32_t k = 0; k < CornerCount(face); ++k)
                used[static_cast<size_t>(face.vertices[k])] = 1;
        // An old corner nothing uses any more is marked 2 in the same array.
        constexpr uint8_t kDropped = 2;
        bool anyUnused = false;
        for (int32_t corner : oldCorners)
            if (used[static_cast<size_t>(corner)] != 1) {
                used[static_cast<size_t>(corner)] = kDropped;
                anyUnused = true;
            }
        if (anyUnused) {
            // Only unused vertices go and the order stays, so the lists are renumbered in place:
            // a copy of a large mesh's lists would be mostly fresh pages.
            std::vector<int32_t> vertexMap(vertices.size());
            int32_t next = 0;
            for (size_t v = 0; v < vertices.size(); ++v)
                vertexMap[v] = used[v] == kDropped ? -1 : next++;
            const auto mapped = [&](int32_t v) {
                return v >= 0 && static_cast<size_t>(v) < vertexMap.size() ? vertexMap[static_cast<size_t>(v)] : -1;
            };
            for (size_t v = 0; v < vertexMap.size(); ++v)
                if (vertexMap[v] < 0)
                    surface.UnlinkVertex(static_cast<int32_t>(v));
            for (size_t v = 0; v < vertexMap.size(); ++v) {
                if (vertexMap[v] < 0)
                    continue;
                QorPolyVertex vertex = vertices[v];
                if (vertex.next != -1)
                    vertex.next = mapped(vertex.next);
                vertices[static_cast<size_t>(vertexMap[v])] = vertex;
            }
            vertices.resize(static_cast<size_t>(next));
            for (QorPolyTriangle& triangle : triangles)
                for (int32_t& c : triangle.vertices)
                    c = mapped(c);
            for (QorPolyFace& face : faces)
                for (int32_t k = 0; k < CornerCount(face); ++k)
                    face.vertices[k] = mapped(face.vertices[k]);
            // Rebuilt below.
            triangleEdges.clear();
            faceEdges.clear();
            const auto renumber = [&](std::unordered_map<uint64_t, uint32_t>& flags) {
                std::unordered_map<uint64_t, uint32_t> kept;
                for (const auto& [key, value] : flags) {
                    const int32_t lo = mapped(static_cast<int32_t>(key >> 32));
                    const int32_t hi = mapped(static_cast<int32_t>(key & 0xffffffffu));
                    if (lo >= 0 && hi >= 0)
                        kept[PairKey(lo, hi)] = value;
                }
                flags = std::move(kept);
            };
            renumber(triangleEdgeFlags);
            renumber(faceEdgeFlags);
        }
    }

    RebuildKeepingFlags(surface, true, triangleEdgeFlags);
    RebuildKeepingFlags(surface, false, faceEdgeFlags);
    ClearMarks(vertices);
    ClearMarks(triangles);
    ClearMarks(faces);
    surface.SetGeometryChanged(true);
    return triangleFaces + quadFaces;
}

} // namespace

namespace QorPolyFaceOperations {

std::vector<int32_t> SelectedFaceCorners(const QorSurfacePolygonal& surface) {
    std::vector<uint8_t> mark(static_cast<size_t>(surface.GetVertexCount()), 0);
    for (const QorPolyFace& face : surface.GetFaces())
        if ((face.flags & kFaceSelected) != 0)
            for (int32_t k = 0; k < CornerCount(face); ++k)
                mark[static_cast<size_t>(face.vertices[k])] = 1;
    std::vector<int32_t> corners;
    for (size_t v = 0; v < mark.size(); ++v)
        if (mark[v] != 0)
            corners.push_back(static_cast<int32_t>(v));
    return corners;
}

void CollectSpreadChanges(const QorSurfacePolygonal& surface, QorPolyElementSet& set) {
    const std::vector<int32_t> corners = SelectedFaceCorners(surface);
    const auto& faces = surface.GetFaces();
    const int32_t triangleCount = surface.GetTriangleCount();
    std::vector<uint8_t> mark(static_cast<size_t>(surface.GetVertexCount()), 0);
    for (int32_t v : corners)
        mark[static_cast<size_t>(v)] = 1;
    for (size_t f = 0; f < faces.size(); ++f) {
        if ((faces[f].flags & kFaceSelected) == 0) {
            if ((faces[f].flags & kWorkMarks) != 0)
                set.Faces().push_back(static_cast<int32_t>(f));
            continue;
        }
        set.Faces().push_back(static_cast<int32_t>(f));
        for (int32_t t : faces[f].triangles)
            if (t >= 0 && t < triangleCount) {
                set.Triangles().push_back(t);
                for (int32_t c : surface.GetTriangles()[static_cast<size_t>(t)].vertices)
                    mark[static_cast<size_t>(c)] = 1;
            }
    }
    // The normal pass over the old corners afterwards: their rings' positions, the normals around.
    QorPolyLocalNormals::CollectFootprint(surface, corners, set.triangleNormals, set.vertexNormals);
    for (int32_t v : corners) {
        const int32_t n = surface.GetLinkedVertexCount(v);
        for (int32_t k = 0; k < n; ++k)
            set.Vertices().push_back(surface.GetLinkedVertex(v, k));
    }
    // The edge entries between corners, which the edge lists' edit may give to new pairs.
    const auto edges = [&](const std::vector<QorPolyEdge>& list, std::vector<int32_t>& out) {
        for (size_t e = 0; e < list.size(); ++e) {
            const QorPolyEdge& edge = list[e];
            const bool between = edge.vertices[0] >= 0 && edge.vertices[1] >= 0 &&
                                 mark[static_cast<size_t>(edge.vertices[0])] != 0 &&
                                 mark[static_cast<size_t>(edge.vertices[1])] != 0;
            if (between || (edge.flags & kWorkMarks) != 0)
                out.push_back(static_cast<int32_t>(e));
        }
    };
    edges(surface.GetTriangleEdges(), set.TriangleEdges());
    edges(surface.GetFaceEdges(), set.FaceEdges());
    // Working marks left on anything else go too.
    const auto& vertices = surface.GetVertices();
    for (size_t v = 0; v < vertices.size(); ++v)
        if ((vertices[v].flags & kWorkMarks) != 0)
            set.Vertices().push_back(static_cast<int32_t>(v));
    const auto& triangles = surface.GetTriangles();
    for (size_t t = 0; t < triangles.size(); ++t)
        if ((triangles[t].flags & kWorkMarks) != 0)
            set.Triangles().push_back(static_cast<int32_t>(t));
}

void UpdateSpreadNormals(QorSurfacePolygonal& surface, const std::vector<int32_t>& corners, int32_t firstNew) {
    std::vector<int32_t> moved = corners;
    for (int32_t v = std::max(firstNew, 0); v < surface.GetVertexCount(); ++v)
        moved.push_back(v);
    QorPolyLocalNormals pass;
    pass.Begin(surface, moved);
    pass.Update(surface);
}

int32_t ExtrudeFaces(QorSurfacePolygonal& surface, bool region) {
    return GrowSelectedFaces(surface, kExtrude, region, nullptr);
}

int32_t InsetFaces(QorSurfacePolygonal& surface) {
    return GrowSelectedFaces(surface, kInset, false, nullptr);
}

int32_t BevelFaces(QorSurfacePolygonal& surface, bool region, int32_t* extraCaps) {
    return GrowSelectedFaces(surface, kBevel, region, extraCaps);
}

int32_t FindEdgeInArray(const std::vector<QorPolyEdge>& edges, int32_t count, int32_t a, int32_t b) {
    const int32_t n = std::min(count, static_cast<int32_t>(edges.size()));
    for (int32_t i = 0; i < n; ++i)
        if (Joins(edges[static_cast<size_t>(i)], a, b))
            return i;
    return -1;
}

int32_t FindMarkedEdge(const std::vector<QorPolyEdge>& edges, int32_t a, int32_t b) {
    for (size_t i = 0; i < edges.size(); ++i)
        if ((edges[i].flags & kInteriorMark) != 0 && Joins(edges[i], a, b))
            return static_cast<int32_t>(i);
    return -1;
}

int32_t FindMarkedTriangleEdge(const QorSurfacePolygonal& surface, int32_t a, int32_t b) {
    return FindMarkedEdge(surface.GetTriangleEdges(), a, b);
}

int32_t FindMarkedFaceEdge(const QorSurfacePolygonal& surface, int32_t a, int32_t b) {
    return FindMarkedEdge(surface.GetFaceEdges(), a, b);
}

} // namespace QorPolyFaceOperations
