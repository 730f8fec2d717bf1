#pragma once

#include "scene/QorControlPoint.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorPolyRecords.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <cstdint>

// Where the surface editors keep what they show of the surface they edit, and where its display
// mesh reads it: a word per element (drawn, drawn selected) and a word per surface (which extras
// are shown, and how). The words travel with the surface through copies, undo and files.
namespace QorEditorDisplay {

// Element words: the spare word of a polygonal vertex, triangle, face or edge; the second word of
// a NURBS control point; the display flags of a NURBS patch (selected reads "highlighted").
constexpr uint32_t kDrawn = 0x1;
constexpr uint32_t kDrawnSelected = 0x2;

// The surface word of a polygonal surface (its spare word 0).
constexpr uint32_t kNormalsOfSelected = 0x04;
constexpr uint32_t kCentresOfSelected = 0x08;
constexpr uint32_t kNormalsOfUnselected = 0x10;
constexpr uint32_t kCentresOfUnselected = 0x20;
// Edges, normals and centres per triangle; otherwise per face.
constexpr uint32_t kTriangleMode = 0x40;
constexpr uint32_t kUseVertexColors = 0x80;
constexpr uint32_t kPolygonalTransparent = 0x200;
constexpr uint32_t kPolygonalDoubleSided = 0x400;

// The surface word of a NURBS surface (its editor word 0).
constexpr uint32_t kNetOfSelected = 0x04;
constexpr uint32_t kIsoparmsOfSelected = 0x08;
constexpr uint32_t kWireframeOfSelected = 0x10;
constexpr uint32_t kNetOfUnselected = 0x20;
constexpr uint32_t kIsoparmsOfUnselected = 0x40;
constexpr uint32_t kWireframeOfUnselected = 0x80;
constexpr uint32_t kNURBSTransparent = 0x100;
constexpr uint32_t kNURBSDoubleSided = 0x200;

inline uint32_t MakeWord(bool drawn, bool selected) {
    return (drawn ? kDrawn : 0u) | (selected ? kDrawnSelected : 0u);
}
inline int32_t Replace(int32_t word, bool drawn, bool selected) {
    return static_cast<int32_t>((static_cast<uint32_t>(word) & ~(kDrawn | kDrawnSelected)) | MakeWord(drawn, selected));
}

// Polygonal elements: QorPolyVertex, QorPolyTriangle, QorPolyFace, QorPolyEdge.
template <typename Element> bool IsDrawn(const Element& element) {
    return (static_cast<uint32_t>(element.spare) & kDrawn) != 0;
}
template <typename Element> bool IsDrawnSelected(const Element& element) {
    return (static_cast<uint32_t>(element.spare) & kDrawnSelected) != 0;
}
template <typename Element> void SetDrawn(Element& element, bool drawn, bool selected) {
    element.spare = Replace(element.spare, drawn, selected);
}
// A vertex of a ring of coincident vertices.
inline bool IsWelded(const QorPolyVertex& vertex) {
    return vertex.next != -1;
}
inline uint32_t GetSurfaceBits(const QorSurfacePolygonal& surface) {
    return static_cast<uint32_t>(surface.GetSpareWord(0));
}
inline void SetSurfaceBits(QorSurfacePolygonal& surface, uint32_t bits) {
    surface.SetSpareWord(0, static_cast<int32_t>(bits));
}

// NURBS control points.
inline bool IsDrawn(const QorControlPoint& point) {
    return (point.reserved & kDrawn) != 0;
}
inline bool IsDrawnSelected(const QorControlPoint& point) {
    return (point.reserved & kDrawnSelected) != 0;
}
inline void SetDrawn(QorControlPoint& point, bool drawn, bool selected) {
    point.reserved = (point.reserved & ~(kDrawn | kDrawnSelected)) | MakeWord(drawn, selected);
}

// NURBS patches.
inline bool IsDrawn(const QorNURBSPatch& patch) {
    return (static_cast<uint32_t>(patch.GetDisplayFlags()) & kDrawn) != 0;
}
inline bool IsHighlighted(const QorNURBSPatch& patch) {
    return (static_cast<uint32_t>(patch.GetDisplayFlags()) & kDrawnSelected) != 0;
}
inline void SetDrawn(QorNURBSPatch& patch, bool drawn, bool highlighted) {
    patch.SetDisplayFlags(Replace(patch.GetDisplayFlags(), drawn, highlighted));
}
inline uint32_t GetSurfaceBits(const QorSurfaceNURBS& surface) {
    return static_cast<uint32_t>(surface.GetEditorWord(0));
}
inline void SetSurfaceBits(QorSurfaceNURBS& surface, uint32_t bits) {
    surface.SetEditorWord(0, static_cast<int32_t>(bits));
}

} // namespace QorEditorDisplay
