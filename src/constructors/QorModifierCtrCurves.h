#pragma once

#include "constructors/QorConstructorResource.h"
#include "scene/QorModifier.h"

#include <cstdint>

class QorCurves;
class QorResourceManager;

// The constructor of a Curves node: it holds the node's Curves resource, which the curve editor
// changes directly, and outputs a copy of it on every evaluation.
//
// Chunk 0x61D0: header | modifier chunk 0x6000 | held resource id i32.
class QorModifierCtrCurves : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x1D0;
    static constexpr const char* kDisplayName = "Curves Constructor";
    static constexpr const char* kClassName = "QorModifierCtrCurves";
    static constexpr int32_t kVolumeType = 0;

    QorModifierCtrCurves(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);
    // The class's own name: the edit-panel factory finds the dialog by it.
    QorString GetBaseName() const override { return kClassName; }

    // A new empty Curves resource for the node; the caller files it.
    static QorCurves* CreateCurves(QorWorldNode* node);
    // Holds the (filed) Curves resource; returns it.
    QorCurves* SetResource(QorCurves* curves);
    QorCurves* GetResource() const;
    int32_t GetResourceId() const { return resource_.GetId(); }

    using QorModifier::CopyFrom;
    // The base, then a clone of the other's Curves for this node, filed.
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void MarkDeleted() override;
    void MarkRestored() override;
    void ResourceManagerMoved(const QorResourceManager* from, QorResourceManager* to) override {
        resource_.ManagerMoved(from, to);
    }
    // A copy with its length tables at the node's curve display quality and its volume (type 0).
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A stored id that names no Curves resource leaves the constructor without one.
    int Load(const QorLoadBuffer& buffer, int offset) override;

private:
    QorResourceManager* GetManager() const;

    QorConstructorResource resource_;
};
