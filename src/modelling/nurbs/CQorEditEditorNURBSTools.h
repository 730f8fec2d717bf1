#pragma once

#include "ui/controls/CQorEditDialog.h"

#include <cstdint>

class CQorEditEditorNURBS;
class QorEditorTool;
class QFrame;

// The Tools page of the NURBS editor: hosts the settings panel of the current editing tool in its
// frame, and names the tool in the page's title.
class CQorEditEditorNURBSTools : public CQorEditDialog {
    Q_OBJECT
public:
    // The frame the settings panel is placed in.
    static constexpr int32_t kFrame = 2409;
    static constexpr int kInset = 4;

    CQorEditEditorNURBSTools(CQorEditEditorNURBS& editor, QWidget* parent);
    ~CQorEditEditorNURBSTools() override;

    // The tool's panel replaces the one shown; null shows none. The page's title follows.
    void ShowTool(QorEditorTool* tool);

    QWidget* GetSettings() const { return settings_; }
    QFrame* GetFrame() const { return frame_; }

protected:
    void OnOK() override;

private:
    void DeleteSettings();
    // The page sized to its settings and the roll-up laid out again.
    void Refit();

    CQorEditEditorNURBS& editor_;
    QFrame* frame_ = nullptr;
    QWidget* settings_ = nullptr;
};
