/*
 * Lets overlay code run without a renderer by turning each drawing call into a Call record at the
 * end of one list. A record has one flat set of fields for all primitives, and kind tells which of
 * them carry data. Tests read the list directly when the order across kinds matters, or through Of
 * when only one kind is of interest.
 */
#pragma once

#include "raster/QorViewPrimitives.h"

#include <string>
#include <vector>

// Records every primitive an overlay draws, in order, for tests that need no pixels.
class QorRecordingPrimitives : public QorViewPrimitives {
public:
    // Fields that a kind does not use keep their defaults, so a check on them passes or fails
    // without saying anything about the drawing. Look at kind first.
    struct Call {
        // "point", "pointWorld", "line", "lineWorld", "transform", "lines", "gizmo", "curves",
        // "editedSurface", "material", "colorMaterial", "surface", "status", "editedCurves"
        std::string kind;
        // Used by the flat "point" and "line" records; the world variants fill from and to
        // instead.
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        QorVector from, to;
        // The size of a point, or the width of a line.
        double size = 0;
        bool dotted = false;
        bool onTop = false;
        bool seeThrough = false;
        QorColor color;
        std::vector<QorVector> pairs;
        QorMatrix matrix;
        std::string text;
        int32_t statusKind = 0;
        // Gizmo meshes: the shape, placed at from, turned by matrix, lit along viewDirection.
        int32_t shape = -1;
        QorVector viewDirection;
        // Curves: the resource, whether its start points show and whether it is drawn selected; the
        // edited curves.
        const QorCurves* curves = nullptr;
        // Set only by "curves" records; "editedCurves" shares the pointer above but leaves both
        // flags false.
        bool startPoints = false;
        bool selected = false;
        // Edited surfaces: the surface and its mode; surfaces: the surface, its highlight and the box.
        const QorSurface* surface = nullptr;
        // Starts at -1, as do highlight, nodeId and materialId, so a recorded 0 can be told from a
        // field that was not set.
        int32_t mode = -1;
        int32_t highlight = -1;
        bool box = false;
        // Materials of a node's surface.
        int32_t nodeId = -1;
        int32_t materialId = -1;
    };

    // The answer of IsCommandPath. Set it before the overlay runs, to send the code under test
    // down the branch it takes for that answer.
    bool commands = false;
    std::vector<Call> calls;

    // The one override that leaves no record, so asking does not disturb the order or the count of
    // the calls.
    bool IsCommandPath() const override { return commands; }
    void DrawPoint(double x, double y, double size, const QorColor& color) override {
        Call c;
        c.kind = "point";
        c.x0 = x;
        c.y0 = y;
        c.size = size;
        c.color = color;
        calls.push_back(c);
    }
    void DrawPointWorld(const QorVector& point, double size, const QorColor& color) override {
        Call c;
        c.kind = "pointWorld";
        c.from = point;
        c.size = size;
        c.color = color;
        calls.push_back(c);
    }
    void DrawLine(double x0, double y0, double x1, double y1, double width, bool dotted,
                  const QorColor& color) override {
        Call c;
        c.kind = "line";
        c.x0 = x0;
        c.y0 = y0;
        c.x1 = x1;
        c.y1 = y1;
        c.size = width;
        c.dotted = dotted;
        c.color = color;
        calls.push_back(c);
    }
    // The ends are stored as given: nothing is projected or clipped, so tests compare world
    // positions.
    void DrawLineWorld(const QorVector& from, const QorVector& to, double width, bool dotted,
                       const QorColor& color) override {
        Call c;
        c.kind = "lineWorld";
        c.from = from;
        c.to = to;
        c.size = width;
        c.dotted = dotted;
        c.color = color;
        calls.push_back(c);
    }
    // Recorded as an entry of its own and not applied to later records. A test that needs the
    // placement of a primitive has to look for the "transform" entry by its position in calls.
    void AppendTransform(const QorMatrix& world) override {
        Call c;
        c.kind = "transform";
        c.matrix = world;
        calls.push_back(c);
    }
    // Copies the whole list, so the overlay may reuse or clear its vector afterwards.
    void AppendLineList(const std::vector<QorVector>& pairs, const QorColor& color, bool onTop,
                        bool seeThrough) override {
        Call c;
        c.kind = "lines";
        c.pairs = pairs;
        c.color = color;
        c.onTop = onTop;
        c.seeThrough = seeThrough;
        calls.push_back(c);
    }
    void AppendGizmoMesh(int32_t shape, const QorVector& position, const QorMatrix& transform,
                         const QorVector& viewDirection, const QorColor& color, bool seeThrough) override {
        Call c;
        c.kind = "gizmo";
        c.shape = shape;
        c.from = position;
        c.matrix = transform;
        c.viewDirection = viewDirection;
        c.color = color;
        c.seeThrough = seeThrough;
        calls.push_back(c);
    }
    // Keeps the address and not a copy, so a test can check which object was drawn. The curves
    // must still exist if the test looks inside them, and it then sees their present state, not
    // the one at the time of the call. The same holds for the recorded surfaces.
    void AppendCurves(const QorCurves& curves, const QorColor& nodeColor, bool showStartPoints,
                      bool selected) override {
        Call c;
        c.kind = "curves";
        c.curves = &curves;
        c.color = nodeColor;
        c.startPoints = showStartPoints;
        c.selected = selected;
        calls.push_back(c);
    }
    void AppendEditedSurface(QorSurface* surface, int32_t mode) override {
        Call c;
        c.kind = "editedSurface";
        c.surface = surface;
        c.mode = mode;
        calls.push_back(c);
    }
    void AppendMaterial(int32_t nodeId, int32_t materialId) override {
        Call c;
        c.kind = "material";
        c.nodeId = nodeId;
        c.materialId = materialId;
        calls.push_back(c);
    }
    // Fills only the colour; nodeId and materialId stay at -1, unlike in a "material" record.
    void AppendColorMaterial(const QorColor& color) override {
        Call c;
        c.kind = "colorMaterial";
        c.color = color;
        calls.push_back(c);
    }
    // The surface info has no name here because it is not recorded, so a test cannot tell from the
    // record what was passed for it.
    void AppendSurface(const QorSurface& surface, const QorSurfaceInfo*, int32_t highlight, bool asBox) override {
        Call c;
        c.kind = "surface";
        c.surface = &surface;
        c.highlight = highlight;
        c.box = asBox;
        calls.push_back(c);
    }
    // The characters are copied into a std::string, so the record does not depend on how long the
    // passed text lives.
    void PostStatus(const QorString& text, int32_t kind) override {
        Call c;
        c.kind = "status";
        c.text = text.GetBuffer();
        c.statusKind = kind;
        calls.push_back(c);
    }
    void AppendEditedCurves(QorCurves* curves) override {
        Call c;
        c.kind = "editedCurves";
        c.curves = curves;
        calls.push_back(c);
    }

    // Returns copies in drawing order, which stay valid when more calls are recorded. The position
    // relative to other kinds is lost, and a kind that does not occur, or is misspelt, gives an
    // empty vector.
    std::vector<Call> Of(const std::string& kind) const {
        std::vector<Call> found;
        for (const Call& c : calls)
            if (c.kind == kind)
                found.push_back(c);
        return found;
    }
};
