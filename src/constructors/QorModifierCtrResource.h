#pragma once

#include "constructors/QorConstructorResource.h"
#include "scene/QorModifier.h"

#include <cstdint>

class QorWorld;

// What the camera and light constructors share: they own their node's resource, keep every
// parameter and key there and hand out a copy of it on every evaluation.
//
// Chunk 0x6000 + class id: header | modifier chunk 0x6000 | resource id i32. The resource itself is
// saved with the scene's resources.
class QorModifierCtrResource : public QorModifier {
public:
    int32_t GetResourceId() const { return resource_.GetId(); }

    void MarkDeleted() override { resource_.SetHidden(true); }
    void MarkRestored() override { resource_.SetHidden(false); }
    void ResourceManagerMoved(const QorResourceManager* from, QorResourceManager* to) override {
        resource_.ManagerMoved(from, to);
    }
    // Outputs a clone of the resource for its owner node.
    void Modify(QorModifierContext& context) override;

    // The held resources are compared too: they keep the parameters.
    bool SameSettingsAs(QorModifier& copy) const override;

    bool IsAnimated() const override { return true; }
    bool IsKeyAtTime(double time) const override;
    void SetTime(double time) override;
    // A key on every parameter of the resource at the current time.
    void SetKey() override;
    // The resource's table: its parameters are the constructor's.
    QorAnimatable& GetAnimatable() override;
    const QorAnimatable& GetAnimatable() const override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // The id must name a resource of the kind filed with the manager; otherwise this constructor's
    // own resource stays and is filed.
    int Load(const QorLoadBuffer& buffer, int offset) override;

protected:
    QorModifierCtrResource(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag,
                           int32_t classId, int32_t resourceKind, const char* className);

    // The world and id of the stack's node, which the resource is made for (null and -1 without).
    QorWorld* GetWorld() const;
    int32_t GetNodeId() const;

    QorConstructorResource resource_;

private:
    uint16_t ChunkTag() const { return static_cast<uint16_t>(kChunkTag + classId_); }

    int32_t classId_;
    int32_t resourceKind_;
    const char* className_;
};
