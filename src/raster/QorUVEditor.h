#pragma once

#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"
#include "core/QorString.h"
#include "scene/QorPolyRecords.h"
#include "scene/QorSurfaceUVUndo.h"

#include <cstdint>
#include <functional>
#include <new>
#include <vector>

class QorColorScheme;
class QorKdTree;
class QorObject;
class QorSurface;
class QorSurfaceNURBS;
class QorSurfacePolygonal;
class QorTexture;
struct RasterClip;

// How one surface record is shown in the UV editor.
struct QorUVSurfaceDisplay {
    int32_t id = -1;
    QorColor color{0.6f, 0.6f, 0.6f, 1.0f};
    bool display = true;
};

// The view of UV space: its centre, UV units per pixel and the buffer's size. V grows upwards, pixel
// rows downwards; (left, top) is the view's corner in the coordinates of the mouse positions.
struct QorUVViewMapping {
    static constexpr double kMinScale = 0.0005;
    static constexpr double kMaxScale = 0.1;

    double cu = 0.5;
    double cv = 0.5;
    double su = 0.002;
    double sv = 0.002;
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;

    void ScreenToUV(double x, double y, double& u, double& v) const;
    void UVToNormalized(double u, double v, double& nx, double& ny) const;
    // A UV difference, without the centre.
    void DeltaToNormalized(double du, double dv, double& nx, double& ny) const;
    void NormalizedToPixel(double nx, double ny, double& x, double& y) const;
    void PixelToNormalized(double x, double y, double& nx, double& ny) const;
    // The content follows the mouse.
    void Pan(double dx, double dy);
    // Moving down (dy > 0) zooms out; the scale stays within kMinScale to kMaxScale.
    void Zoom(double dy);
};

// Modifier keys held with a mouse event.
struct QorUVKeys {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// The UV editor without its window: the surfaces of one Object with their display records, the
// settings of the tool row, the view and its two pixel buffers (the cached background and the view
// itself, 0xAARRGGBB rows top first), picking, selection, the Move, Rotate and Scale drags with
// snapping and soft selection, flips and type-ins, and one undo record per changing gesture. The
// window feeds it plain mouse events in view pixels and shows its buffer.
class QorUVEditor {
public:
    enum Tool : int32_t { kSelector = 0, kMove = 1, kRotate = 2, kScale = 3 };
    enum ElementMode : int32_t { kSurfaces = 0, kVertices = 1, kEdges = 2, kTriangles = 3, kFaces = 4, kPatches = 5 };
    enum SelectionMode : int32_t { kSet = 0, kAdd = 1, kRemove = 2, kToggle = 3 };
    enum Falloff : int32_t { kNone = 0, kRoot = 1, kLinear = 2, kQuadratic = 3, kCubic = 4 };
    enum GridDisplay : int32_t { kGridHide = 0, kGridPrimary = 1, kGridComplete = 2 };
    enum TextureDisplay : int32_t { kTextureHide = 0, kTextureSingle = 1, kTextureWrap = 2 };
    // Drag states; the idle ones are 0, 1, 5, 6, 7, 40 and 41.
    enum DragState : int32_t {
        kIdle = 0,
        kOverElement = 1,
        kMoveIdle = 5,
        kScaleIdle = 6,
        kRotateIdle = 7,
        kCtrlIdle = 40,
        kCtrlOverElement = 41,
        kPanning = 42,
        kZooming = 43,
        kMoving = 50,
        kRotating = 53,
        kScaling = 57,
    };
    // The flag bits the editor reads and writes in the surfaces.
    static constexpr uint32_t kElementSelected = 0x08;
    static constexpr uint32_t kPatchSelected = 0x04;
    static constexpr uint32_t kUVDone = 0x10;
    static constexpr double kPickPixels = 8.0;
    static constexpr double kMinRange = 1e-7;

    // One display record per surface record of the Object's node, the first one current.
    explicit QorUVEditor(QorObject* object);
    ~QorUVEditor();
    QorUVEditor(const QorUVEditor&) = delete;
    QorUVEditor& operator=(const QorUVEditor&) = delete;

    QorObject* GetObject() const { return object_; }
    std::vector<QorUVSurfaceDisplay>& GetDisplays() { return displays_; }
    // Null when there is none.
    QorUVSurfaceDisplay* FindDisplay(int32_t id);
    const QorUVSurfaceDisplay* FindDisplay(int32_t id) const;
    // The surface of the Object with the current id, or null.
    QorSurface* GetCurrentSurface() const;

    // --- Settings (public: the window's controls read and write them, then redraw) ---
    int32_t currentSurface = -1;
    int32_t channel = 0;
    int32_t tool = kSelector;
    int32_t elementMode = kSurfaces;
    int32_t selectionMode = kSet;
    int32_t positionSnap = 0;
    int32_t angleSnap = 0;
    int32_t scaleSnap = 0;
    int32_t falloff = kNone;
    // 0 XYZ, 1 UVW.
    int32_t rangeSpace = 0;
    double range = 0.1;
    int32_t gridDisplay = kGridPrimary;
    int32_t textureDisplay = kTextureSingle;
    bool dimTexture = false;
    bool greyTexture = false;
    bool autoUpdate = false;
    double typedU = 0.0;
    double typedV = 0.0;
    double infoU = 0.0;
    double infoV = 0.0;
    double infoAngle = 0.0;
    double infoScale = 1.0;

    // The colours of the drawing; null uses the standard scheme.
    void SetColorScheme(const QorColorScheme* scheme) { scheme_ = scheme; }
    // The background texture and its resource id (-1 and null: none).
    void SetTexture(int32_t id, const QorTexture* texture);
    int32_t GetTextureId() const { return textureId_; }
    // Sent after both change flags of the surfaces concerned were set (Auto Update, Update Views).
    std::function<void()> onViewUpdate;

    // --- View and drawing ---
    QorUVViewMapping& GetMapping() { return mapping_; }
    const QorUVViewMapping& GetMapping() const { return mapping_; }
    // A new size reallocates both buffers, rebuilds the background and redraws.
    void Resize(int32_t width, int32_t height);
    const std::vector<uint32_t>& GetPixels() const { return pixels_; }
    const std::vector<uint32_t>& GetBackground() const { return background_; }
    void RebuildBackground();
    void Redraw();
    // The whole drawing into a caller's buffer with the present mapping: background, surfaces, and
    // neither rectangle nor frame.
    void DrawLayout(uint32_t* buffer, int32_t width, int32_t height);
    void DrawTexture(uint32_t* buffer) const;
    void DrawGrid(uint32_t* buffer) const;
    // With a clip, only the pixels inside it are drawn, each as the whole drawing would make it.
    void DrawSurfaces(uint32_t* buffer, const RasterClip* clip = nullptr) const;
    void DrawPolygonalSurface(uint32_t* buffer, const QorSurfacePolygonal& surface, bool current, const QorColor& color,
                              const RasterClip* clip = nullptr) const;
    void DrawNURBSSurface(uint32_t* buffer, const QorSurfaceNURBS& surface, bool current, const QorColor& color,
                          const RasterClip* clip = nullptr) const;
    // Off: every Redraw draws the whole view; kept to compare against.
    bool useChangedPart = true;
    // The pixels the last Redraw drew again: all of the view, or the part that changed.
    int64_t GetRedrawnPixels() const { return redrawnPixels_; }
    // The layout of the unit square as an n × n image: mapping set for it and given back after.
    std::vector<uint32_t> RenderBitmap(int32_t side);

    // --- Picking and selection (positions in view pixels) ---
    static bool HitPoint(double pu, double pv, double u, double v, double& best);
    static bool HitSegment(double pu, double pv, double au, double av, double bu, double bv, double& best);
    static bool PointInBox(double px, double py, double ax, double ay, double bx, double by);
    static bool SegmentHitsBox(double sx, double sy, double tx, double ty, double ax, double ay, double bx, double by);
    // The element of the mode hit on the surface (-1 none); radius in UV holds the best distance.
    int32_t HitElement(const QorSurface& surface, int32_t mode, double u, double v, double& radius) const;
    bool HitsSurface(const QorSurface& surface, double u, double v) const;
    bool HitsAny(double x, double y) const;
    // True when the selection (or the current surface) changed.
    bool SelectAt(double x, double y);
    bool SelectInRect(double x0, double y0, double x1, double y1);

    // --- Transforms ---
    QorVector ComputePivot() const;
    void DragMove(double dx, double dy, double DX, double DY, bool shift);
    void DragRotate(double dx, double dy);
    void DragScale(double dx, double dy, bool shift);
    void ApplyTransform(const QorMatrix& matrix);
    static void BlendVertexUV(QorPolyVertex& vertex, int32_t channel, const QorMatrix& matrix, double weight);
    void ApplySoftSelection(QorSurfacePolygonal& surface, const QorMatrix& matrix);
    // The falloff's weight at distance d for the range, 0 at the range and beyond.
    static double SoftWeight(int32_t falloff, double d, double range);
    // Each a gesture of its own: one undo record when it changed anything.
    void FlipU();
    void FlipV();
    void SetSelectedU();
    void SetSelectedV();
    // Sets both change flags of every surface and sends one view update.
    void UpdateViews();
    // The brute-force search the soft selection replaced, kept to compare against.
    bool useQuadraticSearch = false;
    // Off: every step makes its full passes, as without the drag's cache; kept to compare against.
    bool useDragCache = true;

    // --- Mouse (view pixels) ---
    void OnMouseMove(double x, double y, const QorUVKeys& keys);
    void OnLeftDown(double x, double y, const QorUVKeys& keys);
    void OnLeftUp(double x, double y);
    void OnRightDown(double x, double y, const QorUVKeys& keys);
    void OnRightUp();
    int32_t GetDragState() const { return dragState_; }
    bool IsRectActive() const { return rectActive_; }
    void ResetDragAccumulators();

private:
    void UpdateHoverCursor(double x, double y, const QorUVKeys& keys);
    bool SelectPolygonalAt(QorSurfacePolygonal& surface, double u, double v);
    bool SelectPatchAt(QorSurfaceNURBS& surface, double u, double v);
    bool SelectPolygonalInRect(QorSurfacePolygonal& surface, double u0, double v0, double u1, double v1);
    bool SelectPatchesInRect(QorSurfaceNURBS& surface, double u0, double v0, double u1, double v1);
    void FlipPolygonalUV(QorSurfacePolygonal& surface, bool flipU);
    void FlipPatchUV(QorSurfaceNURBS& surface, bool flipU);
    void SetSelectedUV(bool setU);
    void AfterChange(QorSurface& surface);
    double NearestSelected(const QorSurfacePolygonal& surface, const QorVector& point, double limit);
    void BuildSoftTree(const QorSurfacePolygonal& surface);
    // The polygonal step through the drag's cache; false when the cache does not serve.
    bool ApplyCachedStep(QorSurfacePolygonal& surface, const QorMatrix& matrix);
    void RefreshDragCache(QorSurfacePolygonal& surface);
    void GatherSoftCandidates(const QorSurfacePolygonal& surface);
    double SnapStep() const;
    // Records what the surfaces draw now and finds the part of the view that differs from the last
    // Redraw; false when the whole view must be drawn.
    bool FindChangedPart(RasterClip& clip);
    // Gestures: the state before, and the record pushed at the end when anything changed.
    void BeginGesture();
    void EndGesture(const QorString& changedName, const QorString& selectedName);
    // A gesture that ran out of memory before its record was pushed: the surface as it was before,
    // and no drag going on.
    void TakeBackGesture();
    // Runs the gesture's work; work that runs out of memory is taken back whole, and the refusal
    // goes on to the caller's guard.
    template <typename Work> void Whole(Work&& work) {
        try {
            work();
        } catch (const std::bad_alloc&) {
            TakeBackGesture();
            throw;
        }
    }
    // The press's selection and the drag its tool begins.
    void PressTool(double x, double y);
    void Flip(bool flipU);
    // The typed U (or V) given to the selection, as one gesture.
    void SetSelectedTyped(bool isU);

    QorObject* object_;
    std::vector<QorUVSurfaceDisplay> displays_;
    const QorColorScheme* scheme_ = nullptr;
    int32_t textureId_ = -1;
    const QorTexture* texture_ = nullptr;
    QorUVViewMapping mapping_;
    std::vector<uint32_t> background_;
    std::vector<uint32_t> pixels_;
    // Counts the background's rebuilds, so that a view drawn over an older one is drawn again whole.
    uint64_t backgroundVersion_ = 0;
    int64_t redrawnPixels_ = 0;

    // What the last Redraw drew over the background: every setting the surfaces' drawing reads, and per
    // polygonal surface its vertices mapped to the view, their selection bits and its edges.
    struct DrawnState {
        bool valid = false;
        uint64_t background = 0;
        std::vector<double> settings;
        std::vector<const QorSurface*> surfaces;
        std::vector<std::vector<double>> mapped;
        std::vector<std::vector<uint8_t>> selected;
        std::vector<std::vector<int32_t>> edges;
    };
    DrawnState drawn_;
    DrawnState drawing_;
    std::vector<uint8_t> changed_;

    int32_t dragState_ = kIdle;
    double lastX_ = 0, lastY_ = 0, pressX_ = 0, pressY_ = 0;
    bool rectActive_ = false;
    double rectAnchorX_ = 0, rectAnchorY_ = 0;
    double rect_[4] = {0, 0, 0, 0};

    QorVector moveRemainder_;
    QorVector pivot_{0.5, 0.5, 0.0, 0.0};
    double angleRemainder_ = 0.0;
    double totalAngle_ = 0.0;
    double scaleRatio_ = 1.0;
    double totalScale_ = 1.0;

    // The soft selection's nearest-selected search.
    QorKdTree* softTree_ = nullptr;
    std::vector<QorVector> softPoints_;
    // The box of the selected points: a vertex farther than the range from it gets no weight.
    QorVector softMin_;
    QorVector softMax_;

    // What one drag's steps share, from ResetDragAccumulators to the gesture's end: the 3D positions
    // do not change meanwhile, and while the selection stays as it was, the soft weights in 3D are
    // found once. In UV space the soft candidates are the
    // vertices inside a region around the selection, gathered again when the selection leaves it;
    // the others cannot come within the range, so they never move.
    struct DragCache {
        bool armed = false;
        bool built = false;
        // 3D: the weights found; UV: the candidates gathered.
        bool weighed = false;
        bool gathered = false;
        const QorSurfacePolygonal* surface = nullptr;
        int32_t vertexCount = 0;
        int32_t channel = 0;
        int32_t elementMode = 0;
        int32_t falloff = 0;
        int32_t rangeSpace = 0;
        double range = 0.0;
        std::vector<int32_t> moved;
        std::vector<int32_t> selected;
        // The step's own lists, compared with the kept ones.
        std::vector<int32_t> nextMoved;
        std::vector<int32_t> nextSelected;
        std::vector<int32_t> soft;
        // 3D: each soft vertex's weight.
        std::vector<double> weights;
        // UV: the box the candidates were gathered for.
        QorVector regionMin;
        QorVector regionMax;
    };
    DragCache dragCache_;

    QorSurface* gestureSurface_ = nullptr;
    QorSurfaceUVState gestureBefore_;
    QorString gestureName_;
};
