#pragma once

#include "core/QorMatrix.h"
#include "core/QorString.h"
#include "core/QorVector.h"
#include "geometry/QorRadixHeap.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QorEditorView;
class QorSurfaceNURBS;
class QorSurfacePolygonal;

// One of the surface editors' interactive deforming tools. A drag begins with a copy of the edited
// surface; every step then recomputes each affected vertex or control point from that copy with
// the drag's total amount, so going back to the start point gives back the start shape. Settings
// last the run (they are not saved). Main thread only.
class QorEditorTool {
public:
    // The falloff curves over t = d / R.
    enum Falloff : int32_t {
        kFalloffNone = 0,
        kFalloffRoot = 1,
        kFalloffLinear = 2,
        kFalloffQuadratic = 3,
        kFalloffCubic = 4
    };
    // The editor's selection bit of vertices, edges, triangles and faces.
    static constexpr uint32_t kFlagEditSelected = 0x08;
    // The seed mark of the distance search, cleared again before it returns.
    static constexpr uint32_t kFlagSeed = 0x10;
    // Below this a drag amount counts as no travel.
    static constexpr double kMinAmount = 1e-7;

    QorEditorTool();
    QorEditorTool(const QorEditorTool&) = delete;
    QorEditorTool& operator=(const QorEditorTool&) = delete;
    virtual ~QorEditorTool();

    virtual QorString GetName() const { return "Unknown"; }
    // Keeps a copy of the surface (the polygonal copy: its vertex list alone) and the frame
    // (tool-local to surface space).
    virtual void BeginNURBS(const QorMatrix& frame, const QorSurfaceNURBS& surface);
    virtual void BeginPolygonal(const QorMatrix& frame, const QorSurfacePolygonal& surface);
    virtual void DragStep(QorEditorView* view, double amount, bool flag) {}
    virtual void EndStep(QorEditorView* view) {}
    virtual QorVector TransformPoint(QorEditorView* view, const QorVector& p, const QorVector& n, double amount,
                                     int32_t flag) {
        return p;
    }
    // Vertex index of output takes the transform of the copy's vertex; nothing before a begin.
    virtual void ApplyToVertex(QorEditorView* view, QorSurfacePolygonal* output, int32_t index, double amount,
                               int32_t flag);
    virtual void ApplyToControlPoint(QorEditorView* view, QorSurfaceNURBS* output, int32_t index, double amount,
                                     int32_t flag);
    // The tool's settings panel through the installed panel factory; null without one.
    virtual void* CreateDialog(void* parent);
    virtual void DrawGizmo(QorEditorView* view, const QorMatrix& frame) {}

    // The panel class the factory is asked for; empty: none.
    virtual const char* GetDialogClass() const { return ""; }

    // The turn of the tool about its axis: X, Y, Z, or the view's axis (6); other codes keep it.
    void SetRotation(QorEditorView* view, int32_t axisCode, double degrees);
    // A direction perpendicular to the axis, turned by the rotation; zero for unknown codes.
    QorVector GetReferenceDirection(QorEditorView* view, int32_t axisCode, double degrees) const;
    void DrawDirectionHandle(QorEditorView* view, const QorMatrix& frame, int32_t axisCode, double degrees);
    // Right-handed about X (0), Z (2) and the given axis (6); Y (1) turns x towards z; other codes
    // leave the point. w is kept.
    static QorVector RotateAboutAxis(int32_t axisCode, const QorVector& p, double radians,
                                     const QorVector& viewAxis = QorVector());
    // The view's axis for code 6, X, Y, Z for 0 to 2; zero otherwise or without a view.
    static QorVector GetAxis(QorEditorView* view, int32_t axisCode);
    // f(t) of the falloff type for 0 <= t < 1.
    static double FalloffFactor(int32_t type, double t);
    // Each vertex's distance from the seed elements of the element mode: the shortest path over
    // edges (a ring of coincident vertices costs nothing), or straight; -1 where unreached.
    void ComputeSelectionDistances(QorSurfacePolygonal& surface, bool alongEdges, int32_t elementMode);
    // The same over surface's lists, with the seed marks set and cleared on marked's vertices: a
    // copy of surface's vertex list, so the search leaves surface untouched.
    void ComputeSelectionDistances(QorSurfacePolygonal& marked, const QorSurfacePolygonal& surface, bool alongEdges,
                                   int32_t elementMode);
    double GetGizmoScale(QorEditorView* view) const;

    const QorSurfacePolygonal* GetPolygonalCopy() const { return polygonalCopy_.get(); }
    const QorSurfaceNURBS* GetNURBSCopy() const { return nurbsCopy_.get(); }
    const std::vector<double>& GetDistances() const { return distances_; }
    const QorMatrix& GetFrame() const { return frame_; }
    const QorMatrix& GetRotation() const { return rotation_; }
    // The frame could not be inverted: the drag leaves every point.
    bool IsFrameSingular() const { return frameSingular_; }

    // 0 primary, 1 secondary (the middle button's behaviour).
    int32_t leftButtonMode = 0;
    // 0 keeps the copy, 1 the full deformation.
    double weight = 1.0;
    double rate = 1.0;
    // The edited surface's element mode at the drag's begin.
    int32_t elementMode = 0;
    // The Magnet's displacement: the drag's total so far.
    QorVector moveVector;

protected:
    // The shared path of the axis tools: no travel or a singular frame leaves P; else local is
    // handed the point in tool space and its answer is blended back. A non-finite answer leaves P.
    // local may answer nullopt: the point stays as it is, unblended.
    template <typename Local> QorVector InFrame(const QorVector& p, double amount, bool turned, Local&& local) const {
        if (std::abs(amount) < kMinAmount || frameSingular_)
            return p;
        const std::optional<QorVector> moved = local(QorMatrix::Transform(inverseFrame_, p));
        return moved ? Blend(p, *moved, turned) : p;
    }
    // W = frame × (rotation ×) local, weighed against P; a non-finite result leaves P. Inline: it
    // runs twice for every vertex of a step.
    QorVector Blend(const QorVector& p, const QorVector& local, bool turned) const {
        const QorVector w = QorMatrix::Transform(frame_, turned ? QorMatrix::Transform(rotation_, local) : local);
        const QorVector result((1.0 - weight) * p.x + weight * w.x, (1.0 - weight) * p.y + weight * w.y,
                               (1.0 - weight) * p.z + weight * w.z, w.w);
        const bool finite =
            std::isfinite(result.x) && std::isfinite(result.y) && std::isfinite(result.z) && std::isfinite(result.w);
        return finite ? result : p;
    }
    void ReleaseCopies();
    const QorMatrix& GetInverseRotation() const { return inverseRotation_; }
    // The gizmo parts, drawn only during the view's overlay pass.
    void DrawCentre(QorEditorView* view, const QorMatrix& frame) const;
    void DrawAxisRange(QorEditorView* view, const QorMatrix& frame, int32_t axisCode, double low, double high) const;
    void DrawCross(QorEditorView* view, const QorMatrix& frame) const;

    std::unique_ptr<QorSurfacePolygonal> polygonalCopy_;
    std::unique_ptr<QorSurfaceNURBS> nurbsCopy_;
    std::vector<double> distances_;
    QorMatrix frame_;
    QorMatrix inverseFrame_;
    QorMatrix rotation_;
    QorMatrix inverseRotation_;
    bool frameSingular_ = false;

private:
    void SetFrame(const QorMatrix& frame);
    // rings: the vertices whose ring link leads on to another vertex.
    void SearchAlongEdges(const QorSurfacePolygonal& surface, const std::vector<int32_t>& seeds,
                          const std::vector<int32_t>& rings);

    // The search's scratch, kept between calls: a drag recomputes over the same mesh, and fresh
    // arrays of this size cost their page faults every time (as much again as the search).
    // Each vertex's links are its edges with their lengths and, at no length, the next member of
    // its ring; the distances array itself holds the best distance so far.
    std::vector<int32_t> offsets_;
    std::vector<int32_t> neighbours_;
    std::vector<double> lengths_;
    std::vector<int32_t> seeds_;
    std::vector<int32_t> rings_;
    QorRadixHeap queue_;
};
