#pragma once

#include "core/QorAnimatable.h"
#include "core/QorBaseClass.h"
#include "core/QorChunk.h"
#include "core/QorColor.h"
#include "scene/QorDependenciesManager.h"
#include "core/QorMatrix.h"
#include "core/QorString.h"
#include "core/QorVector.h"
#include "core/QorBoundingBox.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeChildList.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorSurfaceInfoList.h"

#include <cstdint>
#include <utility>
#include <vector>

class QorNodeProperties;
class QorResource;
class QorWorld;

// One node of the scene tree: an object, curves, a camera, a light, a helper or a group. It holds
// its place in the tree, its display colour, kind and role, its transform with the matrices
// derived from it, and the per-node containers of the scene model (properties, dependencies,
// transformation stack, surface records, constraints, colour tracks).
//
// Lifetime: the constructor registers the node with its world, which gives it its id; a parent's
// child list holds one reference to each child; the release of the last reference unregisters the
// node and deletes it, and its destructor releases its children in turn. The parent pointer is not
// a counted reference: the destructor clears it in the children it lets go.
//
// Chunk 0x1210: header | base chunk 0x1010 | colour 4 f32 | kind, role, CSG operation, target mode
// i32 | transform 0x1220 | properties 0x83x0 | dependencies 0x4110 | stack 0x6010 | surface
// records 0x2110 | constraints 0x4010 | colour tracks 0x9000 | world position, world pivot 4 f64 |
// parent matrix, world matrix 16 f64 | type code i32 | expanded u8 | child count i32 | per child:
// id i32, its chunk 0x1210. The inverse world matrix and the not-listed byte are not saved.
class QorWorldNode : public QorBaseClass {
public:
    enum Kind : int32_t {
        kKindCamera = 0,
        kKindLight = 1,
        kKindObject = 2,
        kKindCurves = 3,
        kKindHelper = 4,
        kKindGroup = 5
    };
    enum Role : int32_t { kRoleRoot = 0, kRoleGroup = 1, kRoleCSG = 2, kRoleLeaf = 3, kRoleDeleted = 4 };
    enum CSGOperation : int32_t { kCSGAdd = 0, kCSGSub = 1, kCSGAnd = 2 };
    // Complex: a camera or light whose child is its target; Target: that child.
    enum TargetMode : int32_t { kTargetAlone = 0, kTargetComplex = 1, kTargetTarget = 2 };

    // SortChildren flags.
    static constexpr int kSortRecurse = 1;
    static constexpr int kSortDescending = 2;
    static constexpr int kSortByName = 4;
    static constexpr int kSortByKind = 8;

    static constexpr int32_t kBroadcastParam = 255;
    static constexpr const char* kSenderName = "QorWorldNode";

    // Takes over the properties (null gets a base record). Registers with the world last, so the
    // id is given to a complete node; neither joins the parent's child list nor computes the
    // transform: the creator calls the parent's AddChild.
    QorWorldNode(QorWorld* world, QorWorldNode* parent, int32_t kind, int32_t role, int32_t typeCode,
                 QorNodeProperties* properties);
    ~QorWorldNode() override;

    // --- The tree ---

    // Takes a reference to the child, appends it, hands it this node's world matrix and updates its
    // transform. The child's parent pointer is not changed: a caller that moves a node sets it.
    void AddChild(QorWorldNode* child);
    // Room for that many more children, so that a move takes its memory before it changes anything.
    void ReserveChildren(size_t more) { children_.Reserve(more); }
    // AddChild without the transform update: a list with room for one more allocates nothing.
    void LinkChild(QorWorldNode* child);
    // AddChild at the index (0 .. count; beyond the end appends): the children from there on move
    // up by one.
    void InsertChild(int index, QorWorldNode* child);
    // Takes the direct child out of the list and releases it. Unless quiet (or the world is quiet)
    // the child leaves the selection and QOR_MESSAGE_WORLD_NODE_DELETED is sent with its id.
    void RemoveChildById(int32_t id, bool quiet);
    // Puts the node in place of the child at a valid index, releasing that child and referencing
    // the node; parent pointers and matrices stay as they are.
    void ReplaceChild(int index, QorWorldNode* node);
    int32_t GetChildCount() const { return static_cast<int32_t>(children_.Size()); }
    // Null outside 0 .. count - 1.
    QorWorldNode* GetChild(int index) const;
    QorWorldNode* FindChildById(int32_t id) const;
    // The child's place in the list, -1 when it is not a direct child. Found without a walk.
    int32_t IndexOfChild(const QorWorldNode* child) const;
    void RelinkSiblings();
    // True when the node lies on this node's parent chain; a node is not its own descendant.
    bool IsDescendantOf(const QorWorldNode* node) const;

    QorWorldNode* GetParent() const { return parent_; }
    void SetParent(QorWorldNode* parent) { parent_ = parent; }
    QorWorldNode* GetPreviousSibling() const { return previousSibling_; }
    QorWorldNode* GetNextSibling() const { return nextSibling_; }
    // Null once the world is gone while the node was held elsewhere.
    QorWorld* GetWorld() const { return world_; }

    // --- Transform ---

    // Stores the parent matrix and updates the transform of this node and its subtree.
    void SetParentMatrix(const QorMatrix& matrix);
    // The transform (QorNodeXForm::Swap) and the parent matrix exchanged with the other node's,
    // allocating nothing, so that no half-done exchange is left; neither node's world matrices
    // are worked out again (UpdateTransform).
    void SwapPlacement(QorWorldNode& other) noexcept;
    // Constraints, local matrices, world = parent × local and its inverse, world position and
    // pivot, constraints again (which may move the world position into the matrix), the dependent
    // nodes, the surface editor open on the node; then the subtree, each child under this node's
    // world matrix (Alone) or under this node's parent matrix (Complex, Target), so that a target
    // does not follow its camera. The walk is iterative, so any depth is safe.
    void UpdateTransform();
    // After a node it depends on moved: its constraints are evaluated once, and when it has any,
    // its world matrix, inverse, position and pivot follow at once, then its dependents and its
    // subtree, so that views, picking and the renderer never meet a stale follower.
    void FollowConstraints();

    const QorMatrix& GetParentMatrix() const { return parentMatrix_; }
    const QorMatrix& GetWorldMatrix() const { return worldMatrix_; }
    const QorMatrix& GetInverseWorldMatrix() const { return inverseWorldMatrix_; }
    const QorVector& GetWorldPosition() const { return worldPosition_; }
    // Position constraints write the constrained position here between the two evaluations.
    void SetWorldPosition(const QorVector& position) { worldPosition_ = position; }
    const QorVector& GetWorldPivot() const { return worldPivot_; }

    // --- Time ---

    // Writes every animated parameter at the time, this node first, then its children in order.
    // World matrices are not recomputed.
    void ApplyAtTime(double time);
    bool HasKeyAt(double time) const;

    // The box of the displayed results of the subtree under matrix × each node's world matrix;
    // target nodes add nothing of their own; invalid when nothing contributes.
    QorBoundingBox GetTreeBoundingBox(const QorMatrix& matrix) const;

    // Bubble-sort order (stable): flag 8 by the sort rank of the type code, flag 4 by name
    // (bytes, case-sensitive), flag 2 reversed, flag 1 the subtree too. A CSG node keeps its
    // order and its subtree is left alone.
    void SortChildren(int flags);
    // The whole tree from the world's root: recursing, plus class, alphabetical and reverse
    // sorting as the scene settings ask. The world remembers the tree sorted under those flags.
    void SortTree();
    static int GetSortTreeFlags(bool byClass, bool alphabetical, bool reverse);
    // Whether a goes before b in a list sorted under the flags: the sort's own order.
    static bool SortsBefore(int flags, const QorWorldNode* a, const QorWorldNode* b);
    // Renames the node and leaves the tree as SortTree would. When the world knows the tree sorted
    // under the present flags with nothing changed since, only this node moves, to its place among
    // its siblings: after the ones whose keys equal its own when it moves towards the front, before
    // them when it moves towards the end. Otherwise the whole tree is sorted.
    void SetNameSorted(const QorString& name);
    // The order of every child list of two or more in the subtree, to be put back: a sort or a
    // rename refused for memory leaves the tree as it found it. Reading allocates, putting back
    // does not.
    using ChildOrders = std::vector<std::pair<QorWorldNode*, std::vector<QorWorldNode*>>>;
    ChildOrders ReadChildOrders();
    static void PutChildOrders(const ChildOrders& orders);
    // Moves the child at from to to, the others keeping their order; allocates nothing.
    void MoveChild(size_t from, size_t to);

    // The resource produced by the constructor at entry 0 of the stack: a camera (class 432) or
    // editable resource (448) constructor for the first, a light (416) or editable resource
    // constructor for the second; null otherwise. No reference is added.
    QorResource* GetCameraResource() const;
    QorResource* GetLightResource() const;

    // --- Fields ---

    QorColor GetColor() const { return color_; }
    void SetColor(const QorColor& color) { color_ = color; }
    int32_t GetKind() const { return kind_; }
    void SetKind(int32_t kind) { kind_ = kind; }
    int32_t GetRole() const { return role_; }
    // A CSG node's children are not sorted: the world's sorted tree is no longer known.
    void SetRole(int32_t role);
    int32_t GetCSGOperation() const { return csgOperation_; }
    void SetCSGOperation(int32_t operation) { csgOperation_ = operation; }
    int32_t GetTargetMode() const { return targetMode_; }
    void SetTargetMode(int32_t mode) { targetMode_ = mode; }
    int32_t GetTypeCode() const { return typeCode_; }
    // The type code is a key of the sort: the world's sorted tree is no longer known.
    void SetTypeCode(int32_t typeCode);
    bool IsExpanded() const { return expanded_ != 0; }
    void SetExpanded(bool expanded) { expanded_ = expanded ? 1 : 0; }
    bool IsNotListed() const { return notListed_ != 0; }
    void SetNotListed(bool notListed) { notListed_ = notListed ? 1 : 0; }

    QorNodeProperties* GetProperties() const { return properties_; }
    // Takes over the record and deletes the old one; null is ignored.
    void SetProperties(QorNodeProperties* properties);
    QorDependenciesManager& GetDependencies() { return dependencies_; }
    const QorDependenciesManager& GetDependencies() const { return dependencies_; }
    QorModifierStack& GetStack() { return stack_; }
    const QorModifierStack& GetStack() const { return stack_; }
    QorSurfaceInfoList& GetSurfaceInfos() { return surfaceInfos_; }
    QorConstrainManager& GetConstraints() { return constraints_; }
    const QorConstrainManager& GetConstraints() const { return constraints_; }
    QorAnimatable& GetColorTracks() { return colorTracks_; }
    const QorAnimatable& GetColorTracks() const { return colorTracks_; }
    QorNodeXForm& GetTransform() { return transform_; }
    const QorNodeXForm& GetTransform() const { return transform_; }

    // The sort rank of the type code: 18 curves 1, 3 objects 2, 5 to 7 CSG 3 to 5, 8 camera
    // targets of imported scenes 6, 9 targets 7, 2 lights 8, 1 cameras 9, 4 groups 10, others 255.
    int32_t GetSortRank() const { return GetSortRank(typeCode_); }
    static int32_t GetSortRank(int32_t typeCode);

    QorString GetKindName() const { return GetKindName(kind_); }
    QorString GetRoleName() const { return GetRoleName(role_); }
    QorString GetCSGOperationName() const { return GetCSGOperationName(csgOperation_); }
    QorString GetTargetModeName() const { return GetTargetModeName(targetMode_); }
    // "UNKNOWN" for a value outside the enumeration.
    static QorString GetKindName(int32_t kind);
    static QorString GetRoleName(int32_t role);
    static QorString GetCSGOperationName(int32_t operation);
    static QorString GetTargetModeName(int32_t mode);

    // --- Object root operations ---

    // A new node of the same world, parent, kind, role and type code that has copied this one:
    // a new id, in no child list.
    QorWorldNode* Clone() const override;
    // Clone, holding no link: what an undo record keeps of the node's placement. The links the
    // copy made are taken down again and their numbers given back in the nodes they named, so
    // the scene saves as before the clone.
    QorWorldNode* CloneUnlinked() const;
    using QorBaseClass::CopyFrom;
    // Name, hidden byte, parent pointer, colour, kind, role, CSG operation, target mode, the
    // matrices, world position and pivot, colour tracks, transform, a clone of the properties,
    // then the dependencies, stack, surface records and constraints with this node as owner. Not
    // the children, type code, expanded and not-listed bytes, nor the world: a node stays in the
    // world that registered it.
    virtual void CopyFrom(const QorWorldNode& other);
    // Deletes the properties and reads a new record of the class the chunk's tag names (a base
    // record for unknown tags). Returns the offset after the chunk, or QOR_LOAD_FAILED.
    virtual int LoadProperties(const QorLoadBuffer& buffer, int offset);
    // Marks every link the node and its subtree take part in active (inactive).
    virtual void ActivateLinks();
    virtual void DeactivateLinks();

    // Drops the dependency links both ways, then has the world unregister and delete the node.
    void Destroy() override;
    QorString GetDescription() const override { return QorString(); }
    int GetBaseKind() const override { return 0; }
    QorString GetBaseName() const override { return kSenderName; }

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Reads the node's chunk and builds its subtree: each child is constructed under the id
    // stored before its chunk, loaded, its stack updated, and added; at the end the children's
    // transforms are updated under this node's world matrix. A chunk of another tag or version is
    // skipped by its length and the node left as it was. Damage fails with QOR_LOAD_FAILED, the
    // node partly read and the children it made removed: a chunk cut short, a child count beyond
    // the chunk, a child id below 1 or already registered, a child whose chunk holds another id,
    // a value that is not a finite number, or a tree deeper than QorWorld::kMaxDepth.
    int Load(const QorLoadBuffer& buffer, int offset) override;

    // The pass of dependency evaluation in which the node was last evaluated (QorWorld).
    uint64_t GetDependencyPass() const { return dependencyPass_; }
    void SetDependencyPass(uint64_t pass) { dependencyPass_ = pass; }

protected:
    void NameChanged(const QorString& previous) override;

private:
    friend class QorWorld;
    friend class QorNodeChildList;

    // The node's own chunk size without its children.
    int32_t GetOwnSaveSize(int flags) const;
    int SaveOwn(uint8_t* buffer, int offset, int32_t length) const;
    // Reads the fields after the header up to and including the child count.
    int LoadOwn(const QorLoadBuffer& chunk, int offset, int32_t& childCount);
    // Steps 1 to 8 of UpdateTransform, for this node alone.
    void UpdateOwnTransform();
    void ComputeInverseWorld();
    // Out of the list, out of the selection and announced (unless quiet), parent pointer cleared
    // when it names this node, released.
    void RemoveChildAt(size_t index, bool quiet);
    // The sibling links of the children at first .. last (clipped to the list).
    void RelinkRange(size_t first, size_t last);
    // Tells the world that a child list, a name, a type code or a role changed.
    void NoteOrderEdit();
    // Moves this node to its place in its parent's sorted list; false when the tree's shape does
    // not allow it to be done alone.
    bool PlaceAmongSiblings(int flags);
    void BindColorTracks();
    void SetAllLinks(bool active);

    QorWorldNode* parent_;
    QorWorldNode* previousSibling_ = nullptr;
    QorWorldNode* nextSibling_ = nullptr;
    QorNodeChildList children_;
    // Where this node stands in the list that holds it.
    QorChildPlace place_;
    QorWorld* world_;
    QorColor color_{0.9f, 0.9f, 0.9f, 1.0f};
    int32_t kind_;
    int32_t role_;
    int32_t csgOperation_ = kCSGAdd;
    int32_t targetMode_ = kTargetAlone;
    QorNodeProperties* properties_;
    QorDependenciesManager dependencies_;
    QorModifierStack stack_;
    QorSurfaceInfoList surfaceInfos_;
    QorConstrainManager constraints_;
    QorAnimatable colorTracks_;
    QorMatrix parentMatrix_ = MatrixIdentity();
    QorMatrix worldMatrix_ = MatrixIdentity();
    QorMatrix inverseWorldMatrix_ = MatrixIdentity();
    QorNodeXForm transform_;
    QorVector worldPosition_{0.0, 0.0, 0.0, 1.0};
    QorVector worldPivot_{0.0, 0.0, 0.0, 1.0};
    int32_t typeCode_;
    uint8_t expanded_ = 0;
    uint8_t notListed_ = 0;

    // The id and bucket under which the world filed the node, whatever the id has become since.
    int32_t registeredId_ = -1;
    bool registered_ = false;
    // Where the node sits in the world's list of nodes of its name: taken out in constant time.
    size_t nameSlot_ = 0;
    uint64_t dependencyPass_ = 0;
    // The next node the world deletes after this one, while both wait in its queue.
    QorWorldNode* pendingNext_ = nullptr;
};
