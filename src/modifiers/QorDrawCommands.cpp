/*
 * Finds the draw sink of a view through an installed resolver, and records draw calls as commands.
 * Each recording method fills a fresh Command and appends it, so the list keeps the order of the
 * calls until Clear. Fields that a kind doesn't use keep their defaults, so a reader must look at
 * kind first.
 */
#include "modifiers/QorDrawCommands.h"

#include <atomic>

namespace {

// Atomic, so that installing and reading the resolver on different threads is no data race.
std::atomic<QorDrawSink::Resolver> g_resolver{nullptr};

} // namespace

void QorDrawSink::SetResolver(Resolver resolver) {
    g_resolver.store(resolver);
}

QorDrawSink* QorDrawSink::ForView(CQorEditView* view) {
    // Loaded once, so the null test and the call use the same pointer.
    const Resolver resolver = g_resolver.load();
    return resolver != nullptr ? resolver(view) : nullptr;
}

void QorDrawCommandList::AddDrawLines(const std::vector<QorVector>& pairs, QorDrawColor color, float alpha,
                                      bool transparent) {
    Command command;
    command.kind = Kind::Lines;
    command.points = pairs;
    command.color = color;
    command.alpha = alpha;
    command.transparent = transparent;
    commands_.push_back(std::move(command));
}

void QorDrawCommandList::AddGizmoMesh(int32_t shape, const QorVector& position, const QorMatrix& transform,
                                      const QorVector& viewDirection, QorDrawColor color) {
    Command command;
    command.kind = Kind::GizmoMesh;
    command.shape = shape;
    command.points = {position};
    command.transform = transform;
    command.viewDirection = viewDirection;
    command.color = color;
    commands_.push_back(std::move(command));
}

void QorDrawCommandList::DrawLine(const QorVector& from, const QorVector& to, int32_t width, QorDrawColor color) {
    Command command;
    command.kind = Kind::Line;
    command.points = {from, to};
    // The size field holds the line width here and the point size in DrawPoint.
    command.size = width;
    command.color = color;
    commands_.push_back(std::move(command));
}

void QorDrawCommandList::DrawPoint(const QorVector& point, int32_t size, QorDrawColor color) {
    Command command;
    command.kind = Kind::Point;
    command.points = {point};
    command.size = size;
    command.color = color;
    commands_.push_back(std::move(command));
}

void QorDrawCommandList::DrawTransformGizmo(const QorMatrix& placement, const QorVector& position,
                                            const QorVector& angles) {
    Command command;
    command.kind = Kind::TransformGizmo;
    // Placement, position and angles are stored apart and not combined, which leaves that to
    // whoever replays the command.
    command.points = {position};
    command.transform = placement;
    command.angles = angles;
    commands_.push_back(std::move(command));
}
