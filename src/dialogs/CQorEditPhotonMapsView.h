#pragma once

#include <QDialog>

#include <array>

class CQorImagePreview;
class QShowEvent;
class QorPhotonMap;

// The photon map view: the photons stored in the global, caustics and media maps, one picture per
// map, seen in perspective from the render camera's distance to its target. A diagnostic view:
// it reads the maps once, when it first shows, and changes nothing.
class CQorEditPhotonMapsView : public QDialog {
public:
    static constexpr const char* kTitle = "Photon Maps View";
    // 171 × 148 dialog units of the dialogs' 8-point font.
    static constexpr int kPreviewWidth = 256;
    static constexpr int kPreviewHeight = 240;
    static constexpr double kScale = 2.0;
    static constexpr int kOkId = 1;
    static constexpr int kGlobalId = 1014;
    static constexpr int kCausticsId = 1346;
    static constexpr int kMediaId = 1015;

    // Global, caustics and media; any may be null (its picture stays black).
    using Maps = std::array<const QorPhotonMap*, 3>;

    CQorEditPhotonMapsView(const Maps& maps, double distance, QWidget* parent = nullptr);

    // Clears the three pictures and draws each map into its own.
    void DrawMaps();
    CQorImagePreview* GetPreview(int map) const { return previews_[static_cast<size_t>(map)]; }
    double GetDistance() const { return distance_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Maps maps_;
    double distance_;
    std::array<CQorImagePreview*, 3> previews_{};
    bool drawn_ = false;
};
