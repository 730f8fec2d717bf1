/*
 * Turns flat contours into triangles or boundary segments by driving the GLU tessellator. Run
 * feeds it the points, and its C callbacks find their way back to the object through the polygon
 * data, filling vertices_ and indices_. Triangulate and Outline choose the mode before the run and
 * afterwards convert the index list, whose entries are slots in vertices_, into their own result
 * form.
 */
#include "geometry/QorPolygonTessellator.h"

#include "geometry/QorVectorAxis.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <new>

// Mesa's header leaves the calling convention of the callbacks undefined. Undefined again at the
// end, so no other source sees it.
#ifndef CALLBACK
#define CALLBACK
#define QOR_TESSELLATOR_OWNS_CALLBACK
#endif

namespace {

using Callback = void(CALLBACK*)();

// Vertex data carries index + 1, so that no vertex is ever named by a null pointer (the
// tessellator reads a null combine answer as "no combine callback").
void* IndexData(int32_t index) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(index) + 1);
}

int32_t DataIndex(void* data) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(data) - 1);
}

QorPolygonTessellator* Self(void* polygonData) {
    return static_cast<QorPolygonTessellator*>(polygonData);
}

// No exception may cross the tessellator's C frames: memory that runs out in a callback is noted
// and thrown again once the tessellator is done.
void CALLBACK Begin(GLenum primitive, void* polygonData) {
    try {
        Self(polygonData)->OnBegin(static_cast<int32_t>(primitive));
    } catch (const std::bad_alloc&) {
        Self(polygonData)->OnOutOfMemory();
    }
}

// Does nothing, but must stay registered: with an edge flag callback GLU emits separate triangles
// only, no fans or strips, and Triangulate reads the indices in threes.
void CALLBACK EdgeFlag(GLboolean, void*) {}

void CALLBACK Vertex(void* vertexData, void* polygonData) {
    try {
        Self(polygonData)->OnVertex(DataIndex(vertexData));
    } catch (const std::bad_alloc&) {
        Self(polygonData)->OnOutOfMemory();
    }
}

void CALLBACK End(void*) {}

void CALLBACK Combine(GLdouble coords[3], void* /*neighbours*/[4], GLfloat /*weights*/[4], void** out,
                      void* polygonData) {
    try {
        *out = IndexData(Self(polygonData)->OnCombine(coords));
    } catch (const std::bad_alloc&) {
        // The run goes on with an arbitrary non-null vertex; its output is dropped, as Run throws
        // at the end.
        Self(polygonData)->OnOutOfMemory();
        *out = IndexData(0);
    }
}

void CALLBACK Error(GLenum, void* polygonData) {
    Self(polygonData)->OnError();
}

} // namespace

QorPolygonTessellator::QorPolygonTessellator() {
    indices_.reserve(16);
}

// Only boundary loops need marks. Each new loop first closes the one before: with 0 1 2 collected,
// the next begin appends 0 and sets loopStart_ to 4. Outline closes the last loop itself.
void QorPolygonTessellator::OnBegin(int32_t primitive) {
    if (!boundaryOnly_ || primitive != GL_LINE_LOOP)
        return;
    if (loopStart_ == -1) {
        indices_.clear();
        loopStart_ = 0;
    }
    if (!indices_.empty())
        AppendIndex(indices_[static_cast<size_t>(loopStart_)]);
    loopStart_ = static_cast<int32_t>(indices_.size());
}

void QorPolygonTessellator::OnVertex(int32_t index) {
    AppendIndex(index);
}

// The new point's slot is returned rather than its address, so growth of vertices_ does no harm.
int32_t QorPolygonTessellator::OnCombine(const double coords[3]) {
    vertices_.emplace_back(coords[0], coords[1], coords[2], 1.0);
    return static_cast<int32_t>(vertices_.size()) - 1;
}

void QorPolygonTessellator::AppendIndex(int32_t index) {
    indices_.push_back(index);
}

// Clears vertices_ but not indices_: the caller empties those and sets boundaryOnly_ first.
bool QorPolygonTessellator::Run(int32_t contourCount, const int32_t* pointCounts, const QorVector* points) {
    error_ = false;
    ranOut_ = false;
    vertices_.clear();
    int64_t total = 0;
    for (int32_t c = 0; c < contourCount; ++c)
        total += pointCounts[c] > 0 ? pointCounts[c] : 0;
    // Checks the points of contours too short to take part as well, so one of those can also fail
    // the run.
    for (int64_t i = 0; i < total; ++i)
        if (!QorVectorFinite(points[i]))
            return false;
    // Room for all input points is taken before the tessellator exists, so the push_back below
    // cannot throw and leave it undeleted.
    vertices_.reserve(static_cast<size_t>(total));

    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
        return false;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&Begin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&EdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&Vertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&End));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&Combine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&Error));
    // GLU then reports closed line loops instead of triangles. The winding rule stays at GLU's
    // default, odd.
    if (boundaryOnly_)
        gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, 1.0);

    gluTessBeginPolygon(tess, this);
    int64_t at = 0;
    for (int32_t c = 0; c < contourCount; ++c) {
        const int32_t n = pointCounts[c] > 0 ? pointCounts[c] : 0;
        if (n >= 3) {
            gluTessBeginContour(tess);
            for (int32_t i = 0; i < n; ++i) {
                vertices_.push_back(points[at + i]);
                // The slot can differ from the input position, as skipped contours store nothing:
                // after a contour of 2 points, input point 2 gets slot 0.
                const int32_t slot = static_cast<int32_t>(vertices_.size()) - 1;
                // The tessellator copies the coordinates as it takes them.
                GLdouble xyz[3] = {points[at + i].x, points[at + i].y, points[at + i].z};
                gluTessVertex(tess, xyz, IndexData(slot));
            }
            gluTessEndContour(tess);
        }
        at += n;
    }
    // The sweep runs inside this call, and the callbacks with it.
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // Thrown only now, with the tessellator deleted and no C frame left on the stack.
    if (ranOut_)
        throw std::bad_alloc();
    return !error_;
}

// A 0 can also mean a run without error that yielded no triangles; the result is then overwritten
// with an empty list.
int32_t QorPolygonTessellator::Triangulate(int32_t contourCount, const int32_t* pointCounts, const QorVector* points,
                                           QorTriangulation& result) {
    boundaryOnly_ = false;
    indices_.clear();
    if (!Run(contourCount, pointCounts, points))
        return 0;
    const int32_t triangles = static_cast<int32_t>(indices_.size() / 3);
    result.vertices = vertices_;
    result.vertexCount = static_cast<int32_t>(vertices_.size());
    result.triangleCount = triangles;
    result.triangles.resize(static_cast<size_t>(triangles) * 3);
    // Indices 4 5 6 become 6 5 4, which turns the winding round.
    for (int32_t t = 0; t < triangles; ++t) {
        const size_t k = static_cast<size_t>(t) * 3;
        result.triangles[k] = indices_[k + 2];
        result.triangles[k + 1] = indices_[k + 1];
        result.triangles[k + 2] = indices_[k];
    }
    return triangles;
}

void QorPolygonTessellator::Outline(int32_t contourCount, const int32_t* pointCounts, const QorVector* points,
                                    std::vector<QorOutlineSegment>& segments) {
    segments.clear();
    boundaryOnly_ = true;
    // -1 tells OnBegin that the next loop is the first; if it is still -1 after the run, there was
    // no loop.
    loopStart_ = -1;
    indices_.clear();
    const bool ran = Run(contourCount, pointCounts, points);
    boundaryOnly_ = false;
    if (!ran || indices_.size() <= 1 || loopStart_ < 0)
        return;
    AppendIndex(indices_[static_cast<size_t>(loopStart_)]);

    const size_t count = indices_.size();
    segments.reserve(count);
    // For 0 1 2 0 3 4 5 3 the walk gives 0-1, 1-2, 2-0, then steps from entry 2 to entry 4, takes
    // 3 as the new first and gives 3-4, 4-5, 5-3.
    int32_t first = indices_[0];
    size_t l = 0;
    while (l + 1 < count) {
        segments.push_back(
            {vertices_[static_cast<size_t>(indices_[l])], vertices_[static_cast<size_t>(indices_[l + 1])]});
        if (indices_[l + 1] == first) {
            // The entry after a closing one starts the next loop; no segment joins the two.
            if (l + 2 < count)
                first = indices_[l + 2];
            l += 2;
        } else {
            ++l;
        }
    }
}

#ifdef QOR_TESSELLATOR_OWNS_CALLBACK
#undef CALLBACK
#undef QOR_TESSELLATOR_OWNS_CALLBACK
#endif
