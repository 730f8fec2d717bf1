#pragma once

#include "scenetools/QorSurfaceTool.h"

// Name, material and shading switches of the selected records. Every setter records one undo
// step (kind 31: every record of the node) before it changes anything.
class QorSurfaceToolProperties : public QorSurfaceTool {
public:
    static constexpr const char* kClassName = "QorSurfaceToolProperties";

    using QorSurfaceTool::QorSurfaceTool;

    bool IsAvailable(const QorSurfaceSelection* selected, bool editable) override;
    const char* GetClassName() const override { return kClassName; }

    void RecordUndo();
    // Only with exactly one record selected; otherwise nothing, not even an undo step.
    void SetName(const QorString& name);
    void SetMaterial(int32_t materialId);
    void SetSmoothShading(int32_t on);
    void SetFlipNormals(int32_t on);
    void SetDoubleSided(int32_t on);
    void SetShowAsBox(int32_t on);

private:
    template <typename Apply> void SetFlag(Apply&& apply);
};
