#pragma once

#include "scenetools/QorSurfaceTool.h"

// The render-quality settings of the one selected record, which the page changes directly after
// RecordUndo (kind 33: a copy of that record).
class QorSurfaceToolRenderQuality : public QorSurfaceTool {
public:
    using QorSurfaceTool::QorSurfaceTool;

    // The selected record, or null.
    QorSurfaceInfo* GetSurfaceInfo() const { return GetSelected(0); }
    void RecordUndo();

protected:
    bool IsOnlySelectedOfKind(const QorSurfaceSelection* selected, int32_t kind) const;
};

class QorSurfaceToolRenderQualityNURBS : public QorSurfaceToolRenderQuality {
public:
    static constexpr const char* kClassName = "QorSurfaceToolRenderQualityNURBS";
    using QorSurfaceToolRenderQuality::QorSurfaceToolRenderQuality;
    bool IsAvailable(const QorSurfaceSelection* selected, bool editable) override;
    const char* GetClassName() const override { return kClassName; }
};

class QorSurfaceToolRenderQualityPoly : public QorSurfaceToolRenderQuality {
public:
    static constexpr const char* kClassName = "QorSurfaceToolRenderQualityPoly";
    using QorSurfaceToolRenderQuality::QorSurfaceToolRenderQuality;
    bool IsAvailable(const QorSurfaceSelection* selected, bool editable) override;
    const char* GetClassName() const override { return kClassName; }
};
