#pragma once

#include "core/QorChunk.h"
#include "core/QorString.h"

#include <atomic>
#include <cstdint>

// The root of every engine object (world node, resource, surface, modifier, constraint): a name,
// an id given by the registry that files it, two flags and a reference count.
//
// Persistence: a derived class's chunk begins, right after its own 8-byte header, with its base
// class's complete chunk; the innermost is this class's chunk:
//   header (tag 0x1010) | name (save form) | id int32 | hidden uint8 | persistent uint8
// The reference count is not saved. Each class's Save writes its own length with a qualified
// call (Widget::GetSaveSize(0)), never the virtual one, which would give the most derived size.
class QorBaseClass {
public:
    QorBaseClass();
    QorBaseClass(const QorBaseClass&) = delete;
    QorBaseClass& operator=(const QorBaseClass&) = delete;
    virtual ~QorBaseClass();

    // Copies the name and the hidden flag; id, reference count and persistent flag stay.
    virtual void CopyFrom(const QorBaseClass& other);
    // A new object of the same class and content; every creatable class provides its own.
    virtual QorBaseClass* Clone() const;

    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // Skips a chunk of another tag or version by its length, leaving the object as it was; fails
    // (QOR_LOAD_FAILED) on damage, also leaving the object as it was.
    virtual int Load(const QorLoadBuffer& buffer, int offset);

    // Shared between the main and the render thread, so the count is atomic. The release that
    // brings it from 1 to 0 calls Destroy once; a release at 0 only takes it to -1.
    virtual void AddRef();
    virtual void Release();
    // Unregisters and deletes the object; each family provides it.
    virtual void Destroy() = 0;

    virtual QorString GetDescription() const;
    // 0 world node, 1 resource, 2 modifier, 3 surface, 4 constraint.
    virtual int GetBaseKind() const = 0;
    // "QorWorldNode", "QorResource", "QorModifier", "QorSurface" or "QorConstrain".
    virtual QorString GetBaseName() const = 0;

    // By reference: registries compare names of every object they hold, and a copy per look is costly.
    const QorString& GetName() const { return name_; }
    void SetName(const QorString& name);

    int32_t GetId() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    int32_t GetRefCount() const { return refCount_.load(); }

    // Internal objects that the interface's lists and counts leave out.
    bool IsHidden() const { return hidden_ != 0; }
    void SetHidden(bool hidden) { ReplaceHidden(hidden ? 1 : 0); }
    // Only persistent resources are written with the scene.
    bool IsPersistent() const { return persistent_ != 0; }
    void SetPersistent(bool persistent) { persistent_ = persistent ? 1 : 0; }

protected:
    // Told after the name changed (by SetName, CopyFrom or Load), so that an index of names held
    // elsewhere can follow it.
    virtual void NameChanged(const QorString& previous) {}
    // Told after the hidden flag changed (by SetHidden, CopyFrom or Load), so that a count of the
    // visible objects kept elsewhere can follow it.
    virtual void HiddenChanged() {}

private:
    void ReplaceName(const QorString& name);
    void ReplaceHidden(uint8_t hidden);

    QorString name_;
    int32_t id_ = -1;
    std::atomic<int32_t> refCount_{0};
    // Kept as the stored bytes, so that loading and saving again gives the same file.
    uint8_t hidden_ = 0;
    uint8_t persistent_ = 1;
};
