#pragma once

#include "constructors/QorConstructorResource.h"
#include "scene/QorCollapsedConstructor.h"
#include "scene/QorModifier.h"

#include <vector>

class QorResource;
class QorResourceManager;

// The constructor of a node whose geometry is a finished resource (an Object or a Curves
// resource) rather than parameters: what a collapsed stack, an import or a boolean leaves at entry
// 0. Every evaluation outputs a copy of the held resource. It keeps the names of what was folded
// into it.
//
// Chunk 0x61C0: header | modifier chunk 0x6000 | held resource id i32 | name count i32 | names.
class QorModifierCtrCollapsed : public QorModifier, public QorCollapsedConstructor {
public:
    static constexpr int32_t kClassId = kCollapsedClassId;
    static constexpr const char* kDisplayName = "Editable Resource Constructor";
    static constexpr const char* kClassName = "QorModifierCtrCollapsed";

    QorModifierCtrCollapsed(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);

    // The registry's factory: the descriptor is the registered one of the class id.
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);
    // The class's own name: the edit-panel factory finds the dialog by it.
    QorString GetBaseName() const override { return kClassName; }

    // Holds the resource (filed in the resource manager) and makes it persistent; returns it.
    QorResource* SetResource(QorResource* resource) override;
    QorResource* GetResource() const { return resource_.Get(); }
    int32_t GetResourceId() const { return resource_.GetId(); }
    void AddCollapsedName(const QorString& name) override { names_.push_back(name); }
    int32_t GetCollapsedCount() const override { return static_cast<int32_t>(names_.size()); }
    QorString GetCollapsedName(int index) const;
    void ClearCollapsedNames() { names_.clear(); }
    // Lets go of the held resource without removing it (a copy read from damaged data).
    void ForgetResource() override { resource_.Forget(); }

    // Small Objects for the node, each with a surface record of its own ("Quick Edit Plane",
    // "Quick Edit Tetrahedron", "Quick Edit Cube"), filed and made the held resource; no
    // collapsed name is recorded.
    QorObject* BuildQuickEditPlane();
    QorObject* BuildQuickEditTetrahedron();
    QorObject* BuildQuickEditCube();

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    // Logs "Modify" and outputs a copy of the held resource: an Object's surfaces linked to the
    // node, its NURBS patches tessellated at the node's display steps and its volume refreshed;
    // a Curves resource's volume refreshed.
    void Modify(QorModifierContext& context) override;
    void MarkDeleted() override;
    void MarkRestored() override;
    bool IsAnimated() const override { return true; }

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

private:
    QorResourceManager* GetManager() const;
    QorObject* BuildQuickEdit(const void* table);

    QorConstructorResource resource_;
    std::vector<QorString> names_;
};
