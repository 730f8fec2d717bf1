#pragma once

#include <cstdint>

class QorModifier;
class QorResource;
class QorResourceManager;

// The one resource a camera or light constructor keeps and hands out copies of. A constructor made
// for a stack in use files it with the resource manager; an undo copy keeps it to itself, so that
// the copies held by undo records never show among the scene's resources.
class QorConstructorResource {
public:
    QorConstructorResource() = default;
    QorConstructorResource(const QorConstructorResource&) = delete;
    QorConstructorResource& operator=(const QorConstructorResource&) = delete;
    // Lets go: out of the manager when filed there, else destroyed.
    ~QorConstructorResource();

    // Takes over the new resource; filed when asked and the modifier's stack has a manager.
    void Hold(const QorModifier& owner, QorResource* resource, bool file);
    QorResource* Get() const { return resource_; }
    bool IsFiled() const { return filed_; }
    int32_t GetId() const;
    // Exchanges the held resource for the filed one with the id, when it is of the kind and no
    // constructor holds it yet; otherwise keeps the held resource and files it. True when the
    // stored resource is the held one afterwards.
    bool Adopt(const QorModifier& owner, int32_t id, int32_t kind);
    // The hidden flag of the held resource.
    void SetHidden(bool hidden);

private:
    void Drop();

    QorResource* resource_ = nullptr;
    QorResourceManager* manager_ = nullptr;
    bool filed_ = false;
};
