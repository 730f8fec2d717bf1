#pragma once

#include "scenetools/QorSurfaceTool.h"

#include <cstdint>

class QorSurface;

// Joins the selected surfaces of an editable node into the first one, which takes the name
// "Attached Surfaces"; the records of the others go. One undo step (kind 34) when anything will
// change, which Attach records for itself (a page calls Attach alone): the receiver as it was and
// the others themselves, moved into the record. Attach sends nothing: the page's refresh redraws
// the lists.
class QorSurfaceToolAttachSurfaces : public QorSurfaceTool {
public:
    static constexpr const char* kAttachedName = "Attached Surfaces";

    using QorSurfaceTool::QorSurfaceTool;

    // With fewer than two records selected it only has the page rebuilt; without an editable
    // Object, or when the first record's surface is missing, nothing at all. Records whose
    // surface is missing or of the other kind are passed over and stay.
    void Attach();

protected:
    bool IsAvailableForKind(const QorSurfaceSelection* selected, bool editable, int32_t kind) const;
    // Whether the surface can join the receiver.
    virtual bool Accepts(const QorSurface& surface) const = 0;
    // Joins the others, in order, into the receiver.
    virtual void Join(QorSurface& receiver, const std::vector<QorSurface*>& others) = 0;
};

class QorSurfaceToolAttachSurfacesNURBS : public QorSurfaceToolAttachSurfaces {
public:
    static constexpr const char* kClassName = "QorSurfaceToolAttachSurfacesNURBS";
    using QorSurfaceToolAttachSurfaces::QorSurfaceToolAttachSurfaces;
    bool IsAvailable(const QorSurfaceSelection* selected, bool editable) override;
    const char* GetClassName() const override { return kClassName; }

    uint8_t mergeControlPoints = 1;
    double tolerance = 0.001;

protected:
    bool Accepts(const QorSurface& surface) const override;
    void Join(QorSurface& receiver, const std::vector<QorSurface*>& others) override;
};

class QorSurfaceToolAttachSurfacesPoly : public QorSurfaceToolAttachSurfaces {
public:
    static constexpr const char* kClassName = "QorSurfaceToolAttachSurfacesPoly";
    enum WeldMode : int32_t { kWeldNone = 0, kWeldLink = 1, kWeldMerge = 2 };
    static constexpr double kWeldDistance = 1e-14;

    using QorSurfaceToolAttachSurfaces::QorSurfaceToolAttachSurfaces;
    bool IsAvailable(const QorSurfaceSelection* selected, bool editable) override;
    const char* GetClassName() const override { return kClassName; }

    int32_t weldMode = kWeldNone;

protected:
    bool Accepts(const QorSurface& surface) const override;
    void Join(QorSurface& receiver, const std::vector<QorSurface*>& others) override;
};
