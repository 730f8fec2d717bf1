#pragma once

#include "modifiers/QorDrawCommands.h"

class QorViewPrimitives;
struct QorOverlayScene;

// The engine's drawing (the gizmos of the modifier being edited) into a view during its overlay pass:
// lines and points go to the view's primitives, the transform gizmo is the view's manipulator. The
// marker meshes are shaded see-through gizmo meshes with commands and points in the software picture.
class QorOverlayDrawSink : public QorDrawSink {
public:
    // Makes the sink the one every view resolves to while the scope lives (the overlay pass runs on
    // the interface thread, one view at a time).
    class Scope {
    public:
        explicit Scope(QorOverlayDrawSink& sink);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        QorOverlayDrawSink* previous_;
    };

    static constexpr int32_t kMarkerSize = 7;

    // Both must outlive the sink.
    QorOverlayDrawSink(QorViewPrimitives& out, const QorOverlayScene& scene) : out_(out), scene_(scene) {}

    QorVector GetViewDirection() const override;
    double GetGizmoScale() const override;
    bool UsesCommandBatches() const override;
    void AddDrawLines(const std::vector<QorVector>& pairs, QorDrawColor color, float alpha, bool transparent) override;
    void AddGizmoMesh(int32_t shape, const QorVector& position, const QorMatrix& transform,
                      const QorVector& viewDirection, QorDrawColor color) override;
    void DrawLine(const QorVector& from, const QorVector& to, int32_t width, QorDrawColor color) override;
    void DrawPoint(const QorVector& point, int32_t size, QorDrawColor color) override;
    void DrawTransformGizmo(const QorMatrix& placement, const QorVector& position, const QorVector& angles) override;

private:
    QorViewPrimitives& out_;
    const QorOverlayScene& scene_;
};
