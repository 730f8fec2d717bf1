#pragma once

#include "core/QorAnimatable.h"
#include "core/QorBaseClass.h"
#include "core/QorChunk.h"
#include "core/QorMatrix.h"
#include "core/QorString.h"
#include "core/QorBoundingBox.h"

#include <cstdint>

class QorResourceManager;
class QorResourceParameters;
class QorWorldLookup;
class QorWorldNode;

// Shared engine data addressed by an integer id (camera, light, Object, texture, shader, material,
// curves). Everything else refers to a resource by id and finds it in the resource manager.
//
// Chunk 0x1110: header | base chunk 0x1010 | owner node id i32 | parameter table 0x9000 |
// parameter block (0x1400, 0x1410, 0x1420 or 0x1430). The kind is stored by the manager, not here;
// every resource class writes its own chunk whose payload begins with this one.
class QorResource : public QorBaseClass {
public:
    enum Kind : int32_t {
        kUnknown = 0,
        kCamera = 1,
        kLight = 2,
        kObject = 3,
        kTexture = 4,
        kShader = 5,
        kMaterial = 6,
        kCurves = 7,
        // Given to a resource only while it is destroyed.
        kDeleted = 8,
    };

    // Kind 0, empty name, no world, no owner node, a base parameter block: what a scene reader
    // starts from.
    QorResource();
    // Takes over the block; null gets a base block.
    QorResource(int32_t kind, const QorString& name, QorWorldLookup* world, int32_t ownerNodeId,
                QorResourceParameters* parameters);
    ~QorResource() override;

    using QorBaseClass::Clone;
    using QorBaseClass::CopyFrom;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Reads chunk 0x1110 and returns the offset after it; a chunk of another tag or version is
    // skipped by its length. A damaged chunk fails (QOR_LOAD_FAILED) with the resource partly read.
    int Load(const QorLoadBuffer& buffer, int offset) override;

    // Through the manager that files the resource; a resource that is not filed is deleted.
    void Destroy() override;
    // "NodeID: " and the owner node id.
    QorString GetDescription() const override;
    int GetBaseKind() const override { return 1; }
    QorString GetBaseName() const override { return "QorResource"; }

    // Name and hidden flag, kind, the parameter table's keys (or tracks), and a clone of the other's
    // block. World, owner node id, id and persistent flag stay.
    virtual void CopyFrom(const QorResource& other);
    // A new resource of the same class for the same world and the given owner node, filled by
    // CopyFrom; null in the base.
    virtual QorResource* Clone(int32_t ownerNodeId) const;
    virtual bool HasKeyAt(double time) const;
    virtual void ApplyAtTime(double time);
    virtual void SetKeysAtCurrentTime();
    // The box of the resource's geometry under the matrix; an empty, invalid box in the base.
    virtual QorBoundingBox GetBoundingBox(const QorMatrix& matrix) const;
    // "Unknown", "Camera", "Light", "Object", "Texture", "Shader", "Material", "Curves", "Deleted",
    // any other kind "UNKNOWN".
    virtual QorString GetKindName() const;
    // The owner node in the world, without a reference; null without a world or when the world has
    // no such node.
    virtual QorWorldNode* GetNode() const;

    static QorString GetKindName(int32_t kind);

    int32_t GetKind() const { return kind_; }
    void SetKind(int32_t kind) { kind_ = kind; }
    QorWorldLookup* GetWorld() const { return world_; }
    void SetWorld(QorWorldLookup* world) { world_ = world; }
    int32_t GetOwnerNodeId() const { return ownerNodeId_; }
    void SetOwnerNodeId(int32_t id) { ownerNodeId_ = id; }
    QorResourceParameters* GetParameters() const { return parameters_; }
    // Takes over the block and deletes the old one; null is ignored.
    void SetParameters(QorResourceParameters* parameters);
    QorAnimatable& GetParameterTable() { return parameterTable_; }
    const QorAnimatable& GetParameterTable() const { return parameterTable_; }

    // The manager this resource is filed in; null when it is in none.
    QorResourceManager* GetManager() const { return manager_; }

protected:
    // The manager's index of names follows the new name.
    void NameChanged(const QorString& previous) override;
    // The manager's walks of the visible resources start again.
    void HiddenChanged() override;

private:
    friend class QorResourceManager;

    int32_t kind_ = kUnknown;
    QorWorldLookup* world_ = nullptr;
    int32_t ownerNodeId_ = -1;
    QorResourceParameters* parameters_ = nullptr;
    QorAnimatable parameterTable_;

    // Where the manager filed the resource, kept by the manager: the id's bucket (when inBucket_)
    // and the kind list (at filedSlot_), whatever the id and kind have become since.
    QorResourceManager* manager_ = nullptr;
    int32_t filedId_ = -1;
    int32_t filedKind_ = -1;
    int32_t filedSlot_ = -1;
    bool inBucket_ = false;
    // Where the resource sits in the manager's list of resources of its name (when inBucket_).
    size_t nameSlot_ = 0;
};
