#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>
#include <vector>

class CQorEditView;

struct QorDrawColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
    bool operator==(const QorDrawColor&) const = default;
};

// What the engine draws into a view: either batched commands (line lists and small marker meshes
// the view renders with its own transform) or immediate lines and points in world space that the
// view projects. Points handed over always have w = 1.
class QorDrawSink {
public:
    virtual ~QorDrawSink() = default;

    virtual QorVector GetViewDirection() const = 0;
    // World size of one screen unit of gizmo at the view's zoom.
    virtual double GetGizmoScale() const = 0;
    // True when the view's batched drawing is present and in use.
    virtual bool UsesCommandBatches() const = 0;

    // Point pairs, one line each.
    virtual void AddDrawLines(const std::vector<QorVector>& pairs, QorDrawColor color, float alpha,
                              bool transparent) = 0;
    virtual void AddGizmoMesh(int32_t shape, const QorVector& position, const QorMatrix& transform,
                              const QorVector& viewDirection, QorDrawColor color) = 0;
    virtual void DrawLine(const QorVector& from, const QorVector& to, int32_t width, QorDrawColor color) = 0;
    virtual void DrawPoint(const QorVector& point, int32_t size, QorDrawColor color) = 0;
    // The move, rotate and scale gizmo of the node tools, drawn with the placement at the position
    // and turned by the angles (degrees).
    virtual void DrawTransformGizmo(const QorMatrix& placement, const QorVector& position, const QorVector& angles) = 0;

    // The sink of a view, through the resolver the interface installs; null without one.
    using Resolver = QorDrawSink* (*)(CQorEditView* view);
    static void SetResolver(Resolver resolver);
    static QorDrawSink* ForView(CQorEditView* view);
};

// A sink that keeps every command in order, for a view to replay and for tests to read.
class QorDrawCommandList : public QorDrawSink {
public:
    enum class Kind { Lines, GizmoMesh, Line, Point, TransformGizmo };
    struct Command {
        Kind kind = Kind::Lines;
        std::vector<QorVector> points;
        QorDrawColor color;
        float alpha = 1.0f;
        bool transparent = false;
        int32_t shape = 0;
        int32_t size = 0;
        QorMatrix transform;
        QorVector viewDirection;
        QorVector angles;
    };

    QorDrawCommandList(bool batched, double gizmoScale, const QorVector& viewDirection)
        : batched_(batched), gizmoScale_(gizmoScale), viewDirection_(viewDirection) {}

    QorVector GetViewDirection() const override { return viewDirection_; }
    double GetGizmoScale() const override { return gizmoScale_; }
    bool UsesCommandBatches() const override { return batched_; }
    void AddDrawLines(const std::vector<QorVector>& pairs, QorDrawColor color, float alpha, bool transparent) override;
    void AddGizmoMesh(int32_t shape, const QorVector& position, const QorMatrix& transform,
                      const QorVector& viewDirection, QorDrawColor color) override;
    void DrawLine(const QorVector& from, const QorVector& to, int32_t width, QorDrawColor color) override;
    void DrawPoint(const QorVector& point, int32_t size, QorDrawColor color) override;
    void DrawTransformGizmo(const QorMatrix& placement, const QorVector& position, const QorVector& angles) override;

    const std::vector<Command>& GetCommands() const { return commands_; }
    void Clear() { commands_.clear(); }

private:
    bool batched_;
    double gizmoScale_;
    QorVector viewDirection_;
    std::vector<Command> commands_;
};
