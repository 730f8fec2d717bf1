#pragma once

#include "scenetools/QorSurfaceTool.h"

// Removes the selected surfaces and their records from an editable node, as one undo step (kind
// 35, which holds the removed surfaces and records themselves) when any of them is there to
// remove.
class QorSurfaceToolDeleteSurfaces : public QorSurfaceTool {
public:
    static constexpr const char* kClassName = "QorSurfaceToolDeleteSurfaces";
    static constexpr const char* kSenderName = "QorSurfaceToolDeleteSurfacesInfo";

    using QorSurfaceTool::QorSurfaceTool;
    bool IsAvailable(const QorSurfaceSelection* selected, bool editable) override;
    const char* GetClassName() const override { return kClassName; }

    void Delete();
};
