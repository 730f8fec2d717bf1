#pragma once

#include <cstdint>

class QorModifier;
class QorResource;
class QorResourceManager;

// The one resource a constructor keeps and hands out copies of (a camera, a light, an editable
// Object or a Curves resource). A constructor made for a stack in use files it with the resource
// manager; an undo copy keeps it to itself, so that the copies held by undo records never show
// among the scene's resources. A filed resource is reached through the manager by its id, so one
// the manager has let go of is never reached; the constructor takes it out when it goes.
class QorConstructorResource {
public:
    QorConstructorResource() = default;
    QorConstructorResource(const QorConstructorResource&) = delete;
    QorConstructorResource& operator=(const QorConstructorResource&) = delete;
    // Lets go: out of the manager when filed there, else destroyed.
    ~QorConstructorResource();

    // Takes over the new resource; filed when asked and the modifier's stack has a manager.
    void Hold(const QorModifier& owner, QorResource* resource, bool file);
    // Holds a resource the caller made or found: as filed when the manager has it, else owned. What
    // was held before is let go as it is (see Forget); a filed resource may be held by several
    // constructors this way (a chunk read again while its constructor lives).
    void Take(const QorModifier& owner, QorResource* resource);
    // Lets go of the held resource without taking it out or destroying it (a copy read from damaged
    // data names what belongs to others).
    void Forget();
    QorResource* Get() const;
    bool IsFiled() const { return filed_; }
    int32_t GetId() const;
    // Exchanges the held resource for the filed one with the id, when it is of the kind and no
    // constructor holds it yet; otherwise keeps the held resource and files it. True when the
    // stored resource is the held one afterwards.
    bool Adopt(const QorModifier& owner, int32_t id, int32_t kind);
    // The held resource, filed in `from`, is filed under the same id in `to` now.
    void ManagerMoved(const QorResourceManager* from, QorResourceManager* to) {
        if (manager_ == from)
            manager_ = to;
    }
    // The hidden flag of the held resource.
    void SetHidden(bool hidden);

private:
    void Drop();

    QorResource* resource_ = nullptr;
    int32_t id_ = -1; // the filed id, kept so that letting go never reads a resource already freed
    QorResourceManager* manager_ = nullptr;
    bool filed_ = false;
};
