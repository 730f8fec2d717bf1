#pragma once

#include "constructors/QorConstructorResource.h"
#include "scene/QorCollapsedConstructor.h"
#include "scene/QorModifier.h"

#include <unordered_set>
#include <vector>

class QorResource;
class QorResourceManager;
class QorSurface;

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
    void TakeOutResource() override;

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
    // The next evaluation may hand on the previous result's copies of the held Object's surfaces
    // rather than copy them again, but for the surfaces of the record ids given: the caller has
    // changed no other held surface since that result was made, only taken some out or put back
    // ones that the history kept. Surfaces the held Object has newly taken in are copied. Holds
    // for the next evaluation only: the caller ends it after evaluating, with EndReuse, in case
    // the entry was off and nothing was evaluated.
    void ReuseUnchangedCopiesOnce(std::unordered_set<int32_t> changedRecordIds);
    void EndReuse();
    void MarkDeleted() override;
    void MarkRestored() override;
    void ResourceManagerMoved(const QorResourceManager* from, QorResourceManager* to) override {
        resource_.ManagerMoved(from, to);
    }
    bool IsAnimated() const override { return true; }

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

private:
    QorResourceManager* GetManager() const;
    QorObject* BuildQuickEdit(const void* table);

    // The held Object's copy: each surface copied anew, or handed on from the previous result.
    QorResource* CopyHeldObject(const QorObject& held, const QorResource* previous);

    QorConstructorResource resource_;
    std::vector<QorString> names_;
    // What the last evaluation made: the result, its id, and the held surface each of its
    // surfaces was copied from, in the result's order. Never saved or copied.
    const QorResource* lastResult_ = nullptr;
    int32_t lastResultId_ = -1;
    const QorResource* lastHeld_ = nullptr;
    std::vector<const QorSurface*> lastSources_;
    bool reuseArmed_ = false;
    std::unordered_set<int32_t> changedRecordIds_;
};
