#pragma once

#include "core/QorList.h"
#include "core/QorResource.h"
#include "scene/QorCurve.h"

#include <cstdint>

class QorHistoryManager;
class QorSurfaceGeneric;

// Releases the drawing system's cached display object of a Curves resource by its id; installed by
// the interface. Ids below 0 are never passed.
using QorCurvesDisplayRelease = void (*)(int32_t id);

// The Curves resource (kind 7, "Curves"): the geometry of a curves node, any number of rational
// B-spline curves. Curve constructors build it, the curve editor edits it with undo, the views draw
// it through a cached display object that is rebuilt while the changed flag is set, and sweeps,
// constraints and tools sample its curves by length.
//
// Chunk 0x3000: header | resource chunk 0x1110 | curve count C i32 | C curve chunks 0x3010 |
// display flags u32. Its length is the resource chunk's + 16 + the curve chunks'.
class QorCurves : public QorResource {
public:
    static constexpr uint16_t kChunkTag = 0x3000;
    static constexpr int32_t kUndoKind = 66;
    static constexpr const char* kUndoName = "Curve Editor Change";

    // Display options of the curve editor that the views read.
    static constexpr uint32_t kDisplayExtra1 = 0x40;
    static constexpr uint32_t kDisplayExtra2 = 0x80;

    // Kind 7 named "Curves" with a base parameter block, no curves, display object -1, changed and
    // undo armed set; the generic surface is made for the owner node's surface-info list when the
    // world has the node.
    QorCurves(QorWorldLookup* world, int32_t ownerNodeId);
    // Deletes the generic surface and the curves and releases the display object.
    ~QorCurves() override;

    // The factory of kind 7 for scenes being read, and its after-load fix-up (LinkToNode):
    // registers with QorResourceManager::RegisterKind.
    static bool RegisterResourceKind();

    using QorResource::Clone;
    using QorResource::CopyFrom;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length and the resource left as it was.
    // Otherwise the curves are replaced by the stored ones, each with its length table built at
    // quality 1; their knot values and spans are taken as stored; the generic surface is linked to
    // the stored owner node when the world has it. A damaged chunk fails with QOR_LOAD_FAILED and
    // leaves the curves as they were (the resource chunk may be read already).
    int Load(const QorLoadBuffer& buffer, int offset) override;

    // The resource's base copy, the other's generic surface, a clone of each of the other's curves
    // in place of this one's, the display flags; changed is set. The display object id and the
    // undo-armed flag stay.
    void CopyFrom(const QorResource& other) override;
    // A new Curves resource of the same world for the owner node, copied from this one.
    QorResource* Clone(int32_t ownerNodeId) const override;
    // The union of the curves' boxes.
    QorBoundingBox GetBoundingBox(const QorMatrix& matrix) const override;

    // The next RecordUndo records nothing.
    virtual void SuppressNextUndo();
    // Unless suppressed: pushes an undo record of kind 66 "Curves - <node> - <action>" with the
    // owner node as target, a hidden clone of this resource in resource slot 0 and the action as
    // string 0, onto the installed history manager (none installed: nothing is pushed). A
    // suppressed call only arms the next one.
    virtual void RecordUndo(const QorString& action);
    // The generic surface, then every curve's points, knot positions and length tables; changed
    // is set.
    virtual void Transform(const QorMatrix& matrix);

    // The empty surface every resource of this family carries; never null.
    QorSurfaceGeneric* GetGenericSurface() const { return generic_; }
    // Binds the generic surface to the owner node's surface-info list (none without the node).
    void LinkToNode();

    // --- Curves ---

    int32_t GetCurveCount() const { return curves_.GetCount(); }
    // Null outside the list.
    QorCurve* GetCurve(int index) const { return curves_.GetAt(index); }
    // Takes ownership; null is ignored.
    void AddCurve(QorCurve* curve);
    // Unlinks and deletes the curve; false (nothing deleted) when it is not in the list.
    bool RemoveCurve(QorCurve* curve);
    void ClearCurves();
    // The curve operation of the same name on every curve in order, then changed is set.
    void RebuildKnots();
    void RebuildSpans();
    void RebuildLengthTables(int quality);

    // --- Fields ---

    int32_t GetDisplayObjectId() const { return displayObjectId_; }
    void SetDisplayObjectId(int32_t id) { displayObjectId_ = id; }
    bool IsChanged() const { return changed_ != 0; }
    void SetChanged(bool changed) { changed_ = changed ? 1 : 0; }
    bool IsUndoArmed() const { return undoArmed_ != 0; }
    uint32_t GetDisplayFlags() const { return displayFlags_; }
    void SetDisplayFlags(uint32_t flags) { displayFlags_ = flags; }

    // Where RecordUndo pushes; installed by the global engine object, null records nothing.
    static void SetHistoryManager(QorHistoryManager* manager);
    static QorHistoryManager* GetHistoryManager();
    // How the display object is released at destruction; installed by the interface.
    static void SetDisplayRelease(QorCurvesDisplayRelease release);

private:
    QorSurfaceGeneric* generic_;
    QorList<QorCurve> curves_;
    int32_t displayObjectId_ = -1;
    uint8_t changed_ = 1;
    uint8_t undoArmed_ = 1;
    uint32_t displayFlags_ = 0;
};
