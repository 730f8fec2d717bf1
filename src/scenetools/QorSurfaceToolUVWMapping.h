#pragma once

#include "scenetools/QorSurfaceTool.h"

#include <cstdint>

// The texture mapping of the one selected record: its mapping panel, copies between its surface's
// mapping channels, and the UV editor of the node's editable Object.
class QorSurfaceToolUVWMapping : public QorSurfaceTool {
public:
    static constexpr const char* kClassName = "QorSurfaceToolUVWMapping";
    static constexpr int32_t kChannelCount = 4;

    using QorSurfaceTool::QorSurfaceTool;

    // Also keeps the editable flag, which the page enables its actions by.
    bool IsAvailable(const QorSurfaceSelection* selected, bool editable) override;
    const char* GetClassName() const override { return kClassName; }

    QorSurfaceInfo* GetSurfaceInfo() const { return GetSelected(0); }
    // Kind 32: a copy of the selected record.
    void RecordUndo();
    // Opens or focuses the record's mapping panel, captioned "<node> (<record>)".
    void OpenMappingPanel();
    // Copies mapping channel from into channel to in the record's surface of the editable Object,
    // as one undo step (the record and the surface's channels). Nothing, not even a message, for
    // equal channels, a channel outside 0-3, no editable Object or no such surface in it.
    void CopyChannel(int32_t from, int32_t to);
    // The record changed: its flags are marked and the views told.
    void Update();
    // Focuses the UV editor, or opens it for the editable Object; nothing without one.
    void OpenUVEditor();

    uint8_t editable = 0;

private:
    void MarkAndSend(QorSurfaceInfo* record) const;
};
