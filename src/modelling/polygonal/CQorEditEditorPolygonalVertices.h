#pragma once

#include "core/QorColor.h"
#include "modelling/polygonal/CQorEditEditorPolygonalPage.h"

class CQorImagePreview;

// The Vertices page of the polygonal editor: deletes the selected or the unused vertices, locks the
// selected ones against subdivision, colours them, types their u, v, w in one of the four mapping
// channels, welds them within a radius (linked into rings, or combined into one vertex) and
// separates welded ones. Every control is enabled only in vertices mode.
class CQorEditEditorPolygonalVertices : public CQorEditEditorPolygonalPage {
    Q_OBJECT
public:
    enum : int32_t {
        kLocked = 1950,
        kChannel = 1940,
        kChannelSpinner = 2852,
        kU = 1942,
        kUSpinner = 2845,
        kV = 1943,
        kVSpinner = 2847,
        kW = 1944,
        kWSpinner = 2846,
        kColor = 1013,
        kRadius = 1935,
        kRadiusSpinner = 2844,
        kCombine = 1888,
        kDelete = 1875,
        kDeleteIsolated = 1874,
        kChangeColor = 1665,
        kSeparate = 1889,
        kWeld = 1671
    };

    CQorEditEditorPolygonalVertices(CQorEditEditorPolygonal& editor, QWidget* parent);

    void Refresh(bool redraw) override;

    // The buttons, also the bus's and the context menu's entry points.
    void OnDelete();
    void OnDeleteIsolated();
    void OnChangeColor();
    void OnSeparate();
    void OnWeld();
    void OnLocked();
    // Component 0 u, 1 v, 2 w typed for the selected vertices.
    void OnMapping(int component);

    void SetCombine(bool combine);
    bool IsCombine() const { return combine_; }
    int32_t GetChannel() const { return channel_; }
    double GetRadius() const { return radius_; }
    const QorColor& GetColor() const { return color_; }
    CQorImagePreview* GetColorPreview() const { return preview_; }

private:
    void ShowColor();

    bool locked_ = false;
    int32_t channel_ = 0;
    double u_ = 0.0;
    double v_ = 0.0;
    double w_ = 0.0;
    QorColor color_{0.0f, 0.0f, 0.0f, 1.0f};
    double radius_ = 0.001;
    bool combine_ = false;
    CQorImagePreview* preview_ = nullptr;
};
