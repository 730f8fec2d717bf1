#pragma once

#include "modelling/polygonal/CQorEditEditorPolygonalPage.h"

#include <QPointer>

#include <cstdint>

class QFrame;
class QorEditorTool;

// The Tools page of the polygonal editor: hosts the settings window of the current editing tool
// inside its frame, and names the tool in its roll-up title.
class CQorEditEditorPolygonalTools : public CQorEditEditorPolygonalPage {
    Q_OBJECT
public:
    enum : int32_t { kFrame = 2409 };
    // The settings window sits this far inside the frame.
    static constexpr int kInset = 4;

    CQorEditEditorPolygonalTools(CQorEditEditorPolygonal& editor, QWidget* parent);
    ~CQorEditEditorPolygonalTools() override;

    // A change of tool: the old settings window goes, the new tool makes its own.
    void SetTool(QorEditorTool* tool);
    QorEditorTool* GetTool() const { return tool_; }
    QWidget* GetSettings() const { return settings_.data(); }
    QFrame* GetFrame() const { return frame_; }
    // "Tools Settings", or with " - " and the tool's name.
    QString GetTitle() const;

protected:
    // The settings window follows the frame wherever the layout puts it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceSettings();

    QorEditorTool* tool_ = nullptr;
    QFrame* frame_ = nullptr;
    QPointer<QWidget> settings_;
};
