#pragma once

#include <cstdint>

// A display mesh or device state kept by the drawing system between frames under its id: what a
// surface, a Curves resource or a material caches instead of rebuilding every frame. Subclasses
// own their buffers and textures and free them in their destructors, which the drawing system
// runs only on the interface thread with a context current.
class QorGLRenderObject {
public:
    enum Kind : int32_t {
        kSurfaceMesh = 2,
        kEditedSurfaceMesh = 3,
        kCurves = 4,
        kEditedCurves = 5,
        kLight = 6,
        kMaterial = 7,
    };

    QorGLRenderObject(int32_t kind, int32_t ownerNodeId, int32_t resourceId, int32_t key)
        : kind_(kind), ownerNodeId_(ownerNodeId), resourceId_(resourceId), key_(key) {}
    QorGLRenderObject(const QorGLRenderObject&) = delete;
    QorGLRenderObject& operator=(const QorGLRenderObject&) = delete;
    virtual ~QorGLRenderObject() = default;

    // (Re)makes the object's data from its source.
    virtual bool Build() { return true; }

    int32_t GetKind() const { return kind_; }
    // -1 until the cache takes it.
    int32_t GetId() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    int32_t GetOwnerNodeId() const { return ownerNodeId_; }
    int32_t GetResourceId() const { return resourceId_; }
    int32_t GetKey() const { return key_; }

private:
    int32_t kind_;
    int32_t id_ = -1;
    int32_t ownerNodeId_;
    int32_t resourceId_;
    int32_t key_;
};
