#pragma once

#include <cstddef>
#include <cstdint>

class QorDrawingSystem;

// One entry of a frame's draw list: the view, the tools and the editors append them while they
// walk the scene, and the drawing system executes them in order inside one frame. Each command
// leaves the drawing state as it found it, except the commands whose purpose is to set it
// (render state, light, material, transform).
class QorGLDrawCommand {
public:
    // The kinds of the design; 3, 4, 5 and 8 draw the edited surfaces, curves and gizmos, whose
    // meshes come with their own parts of the viewport.
    enum Kind : int32_t {
        kBase = 0,
        kRenderState = 1,
        kSurface = 2,
        kEditedSurface = 3,
        kCurves = 4,
        kEditedCurves = 5,
        kLines = 6,
        kPoints = 7,
        kGizmoMesh = 8,
        kLight = 9,
        kMaterial = 10,
        kMarker = 11,
        kTransform = 12,
    };

    explicit QorGLDrawCommand(QorDrawingSystem& system) : system_(system) {}
    QorGLDrawCommand(const QorGLDrawCommand&) = delete;
    QorGLDrawCommand& operator=(const QorGLDrawCommand&) = delete;
    virtual ~QorGLDrawCommand() = default;

    virtual int32_t GetKind() const { return kBase; }
    virtual bool Execute() { return true; }
    // Asks for the memory Execute will read, a few commands before it runs: a frame's commands each
    // read an object of their own (a surface's display mesh) that is seldom in the cache by then.
    // Nothing is read or changed; an object gone meanwhile is harmless.
    virtual void Prefetch() const {}

    // A frame makes and destroys a few commands per surface shown: their memory is kept in lists by
    // size and handed out again (QorGLCommandMemory), never given back to the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size);

protected:
    QorDrawingSystem& system_;
};
