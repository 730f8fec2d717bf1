#include "scene/QorWorldNode.h"

#include <cstdint>

#include "core/QorChunkValues.h"
#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "core/QorMessageManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorEditorBridge.h"
#include "scene/QorLinkNumbers.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Header, colour, four ints, world position and pivot, parent and world matrices, type code,
// expanded byte and child count: the node chunk's bytes besides its embedded chunks.
constexpr int32_t kFixedSaveSize = 8 + 16 + 16 + 64 + 256 + 4 + 1 + 4;
// A child's id and at least a chunk header.
constexpr int kMinStoredChild = 4 + QorChunk::kHeaderSize;

struct ColorTrack {
    const char* name;
    float QorColor::*component;
    float red, green, blue;
};

constexpr ColorTrack kColorTracks[] = {
    {"Color.Red", &QorColor::r, 0.95f, 0.0f, 0.0f},
    {"Color.Green", &QorColor::g, 0.0f, 0.95f, 0.0f},
    {"Color.Blue", &QorColor::b, 0.0f, 0.0f, 0.95f},
};

bool WorldNodeNameLess(const QorString& a, const QorString& b) {
    const size_t common = static_cast<size_t>(std::min(a.GetLength(), b.GetLength()));
    const int order = std::memcmp(a.GetBuffer(), b.GetBuffer(), common);
    return order != 0 ? order < 0 : a.GetLength() < b.GetLength();
}

// Pre-order over the subtree: the node, then each child's subtree in list order. Iterative, so
// that the depth of a tree never matters.
template <typename Node, typename Visit> void WalkSubtree(Node* top, Visit visit) {
    std::vector<Node*> pending{top};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (!visit(node))
            continue;
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
}

} // namespace

QorWorldNode::QorWorldNode(QorWorld* world, QorWorldNode* parent, int32_t kind, int32_t role, int32_t typeCode,
                           QorNodeProperties* properties)
    : parent_(parent), world_(world), kind_(kind), role_(role),
      properties_(properties != nullptr ? properties : new QorNodeProperties()), stack_(this), surfaceInfos_(this),
      constraints_(this), typeCode_(typeCode) {
    dependencies_.SetOwner(this);
    if (world_ != nullptr) {
        QorColor schemeColor;
        if (world_->GetServices().GetDefaultNodeColor(schemeColor))
            color_ = schemeColor;
    }
    for (const ColorTrack& track : kColorTracks) {
        colorTracks_.Add(new QorController(track.name, QorController::kTypeFloat, 0, 0, &(color_.*track.component),
                                           track.red, track.green, track.blue, 1.0f, 0.0, 1.0, 0.9));
    }
    if (world_ != nullptr)
        world_->RegisterNode(this);
}

QorWorldNode::~QorWorldNode() {
    // The whole list at once. Nothing can reach the list of a node being destroyed.
    std::vector<QorWorldNode*> children = children_.TakeAll();
    const bool announce = world_ != nullptr && !world_->IsQuiet();
    for (QorWorldNode* child : children) {
        if (announce) {
            world_->GetServices().Deselect(child->GetId());
            if (QorMessageManager* bus = world_->GetBus())
                bus->Send(kSenderName, QOR_MESSAGE_WORLD_NODE_DELETED, kBroadcastParam, child->GetId());
        }
        // A child that lives on (an undo record holds it) must not point at freed memory.
        if (child->parent_ == this)
            child->parent_ = nullptr;
        child->previousSibling_ = nullptr;
        child->nextSibling_ = nullptr;
        child->Release();
    }
    dependencies_.RemoveAll();
    delete properties_;
}

// --- The tree ---

void QorWorldNode::AddChild(QorWorldNode* child) {
    if (child == nullptr)
        return;
    LinkChild(child);
    child->UpdateTransform();
}

void QorWorldNode::LinkChild(QorWorldNode* child) {
    if (child == nullptr)
        return;
    // The room first: a link that runs out of memory takes no reference.
    children_.Reserve(1);
    child->AddRef();
    QorWorldNode* last = children_.Empty() ? nullptr : children_.Back();
    children_.PushBack(child);
    NoteOrderEdit();
    child->parentMatrix_ = worldMatrix_;
    // Appending changes the links of the new last pair only.
    child->previousSibling_ = last;
    child->nextSibling_ = nullptr;
    if (last != nullptr)
        last->nextSibling_ = child;
}

void QorWorldNode::InsertChild(int index, QorWorldNode* child) {
    if (child == nullptr)
        return;
    if (index < 0)
        index = 0;
    if (index >= GetChildCount()) {
        AddChild(child);
        return;
    }
    child->AddRef();
    const auto at = static_cast<size_t>(index);
    children_.Insert(at, child);
    NoteOrderEdit();
    child->parentMatrix_ = worldMatrix_;
    RelinkRange(at > 0 ? at - 1 : 0, at + 1);
    child->UpdateTransform();
}

void QorWorldNode::RelinkRange(size_t first, size_t last) {
    const size_t count = children_.Size();
    for (size_t i = first; i <= last && i < count; ++i) {
        QorWorldNode* child = children_.At(i);
        child->previousSibling_ = i > 0 ? children_.At(i - 1) : nullptr;
        child->nextSibling_ = i + 1 < count ? children_.At(i + 1) : nullptr;
    }
}

void QorWorldNode::NoteOrderEdit() {
    if (world_ != nullptr)
        world_->NoteOrderEdit();
}

void QorWorldNode::RemoveChildAt(size_t index, bool quiet) {
    QorWorldNode* child = children_.At(index);
    const bool announce = !quiet && world_ != nullptr && !world_->IsQuiet();
    if (announce)
        world_->GetServices().Deselect(child->GetId());
    children_.Erase(index);
    NoteOrderEdit();
    // Only the pair around the gap changes its links: relinking the whole list would make
    // removing every child of a wide group cost the square of its width.
    QorWorldNode* before = index > 0 ? children_.At(index - 1) : nullptr;
    QorWorldNode* after = index < children_.Size() ? children_.At(index) : nullptr;
    if (before != nullptr)
        before->nextSibling_ = after;
    if (after != nullptr)
        after->previousSibling_ = before;
    if (announce) {
        if (QorMessageManager* bus = world_->GetBus())
            bus->Send(kSenderName, QOR_MESSAGE_WORLD_NODE_DELETED, kBroadcastParam, child->GetId());
    }
    child->previousSibling_ = nullptr;
    child->nextSibling_ = nullptr;
    child->Release();
}

void QorWorldNode::RemoveChildById(int32_t id, bool quiet) {
    // The world's table gives the node, and the node its place. A child the table does not know
    // under the id is looked for by id.
    int32_t index = -1;
    if (world_ != nullptr) {
        if (QorWorldNode* registered = world_->FindRegistered(id); registered != nullptr && registered->GetId() == id)
            index = IndexOfChild(registered);
    }
    for (size_t i = 0; index < 0 && i < children_.Size(); ++i) {
        if (children_.At(i)->GetId() == id)
            index = static_cast<int32_t>(i);
    }
    if (index >= 0)
        RemoveChildAt(static_cast<size_t>(index), quiet);
}

void QorWorldNode::ReplaceChild(int index, QorWorldNode* node) {
    if (index < 0 || index >= GetChildCount() || node == nullptr)
        return;
    // The reference first: the node may be the very child it replaces.
    node->AddRef();
    const size_t at = static_cast<size_t>(index);
    QorWorldNode* old = children_.At(at);
    children_.Set(at, node);
    NoteOrderEdit();
    old->Release();
    // The links of the place and its two neighbours, read from the list.
    RelinkRange(at > 0 ? at - 1 : 0, at + 1);
}

QorWorldNode* QorWorldNode::GetChild(int index) const {
    return index >= 0 && index < GetChildCount() ? children_.At(static_cast<size_t>(index)) : nullptr;
}

QorWorldNode* QorWorldNode::FindChildById(int32_t id) const {
    for (QorWorldNode* child : children_) {
        if (child->GetId() == id)
            return child;
    }
    return nullptr;
}

int32_t QorWorldNode::IndexOfChild(const QorWorldNode* child) const {
    return static_cast<int32_t>(children_.IndexOf(child));
}

void QorWorldNode::RelinkSiblings() {
    if (!children_.Empty())
        RelinkRange(0, children_.Size() - 1);
}

bool QorWorldNode::IsDescendantOf(const QorWorldNode* node) const {
    if (node == nullptr)
        return false;
    for (const QorWorldNode* ancestor = parent_; ancestor != nullptr; ancestor = ancestor->parent_) {
        if (ancestor == node)
            return true;
    }
    return false;
}

// --- Transform ---

void QorWorldNode::SetParentMatrix(const QorMatrix& matrix) {
    parentMatrix_ = matrix;
    UpdateTransform();
}

void QorWorldNode::SwapPlacement(QorWorldNode& other) noexcept {
    if (&other == this)
        return;
    transform_.Swap(other.transform_);
    std::swap(parentMatrix_, other.parentMatrix_);
}

void QorWorldNode::ComputeInverseWorld() {
    QorMatrix inverse = worldMatrix_;
    if (!inverse.Invert()) {
        // A collapsed axis: undo what can be undone, as the transform's own inverse does, so
        // that picking and rendering never meet an infinity.
        QorMatrix parentInverse = parentMatrix_;
        if (!parentInverse.Invert())
            parentInverse = MatrixIdentity();
        inverse = QorMatrix::Multiply(transform_.GetInverseMatrix(), parentInverse);
    }
    inverseWorldMatrix_ = inverse;
}

void QorWorldNode::UpdateOwnTransform() {
    constraints_.EvaluateAll();
    transform_.UpdateMatrices();
    worldMatrix_ = QorMatrix::Multiply(parentMatrix_, transform_.GetMatrix());
    ComputeInverseWorld();
    worldPosition_ = QorMatrix::Transform(worldMatrix_, QorVector(0.0, 0.0, 0.0, 1.0));
    // The pivot lives in the parent's space.
    worldPivot_ = QorMatrix::Transform(parentMatrix_, transform_.GetPivot());
    // A position constraint may now overwrite the world position.
    constraints_.EvaluateAll();
    // Unless a constraint moved the node, the matrix and its inverse are already right.
    if (worldMatrix_.m[0][3] != worldPosition_.x || worldMatrix_.m[1][3] != worldPosition_.y ||
        worldMatrix_.m[2][3] != worldPosition_.z) {
        worldMatrix_.m[0][3] = worldPosition_.x;
        worldMatrix_.m[1][3] = worldPosition_.y;
        worldMatrix_.m[2][3] = worldPosition_.z;
        ComputeInverseWorld();
    }
    dependencies_.UpdateDependents();
    if (world_ != nullptr) {
        if (QorEditorBridge* editor = world_->GetServices().GetActiveEditor(GetId()))
            editor->RebuildWorkingCopies();
    }
}

void QorWorldNode::FollowConstraints() {
    if (constraints_.GetCount() == 0) {
        constraints_.EvaluateAll();
        return;
    }
    // From the node's own place, so that a constraint whose target is gone leaves it there.
    transform_.UpdateMatrices();
    worldMatrix_ = QorMatrix::Multiply(parentMatrix_, transform_.GetMatrix());
    const QorVector own(worldMatrix_.m[0][3], worldMatrix_.m[1][3], worldMatrix_.m[2][3], worldPosition_.w);
    worldPosition_ = own;
    constraints_.EvaluateAll();
    // A transform lock may have written the transform parameters.
    transform_.UpdateMatrices();
    worldMatrix_ = QorMatrix::Multiply(parentMatrix_, transform_.GetMatrix());
    if (worldPosition_.x != own.x || worldPosition_.y != own.y || worldPosition_.z != own.z) {
        worldMatrix_.m[0][3] = worldPosition_.x;
        worldMatrix_.m[1][3] = worldPosition_.y;
        worldMatrix_.m[2][3] = worldPosition_.z;
    } else {
        worldPosition_ = QorMatrix::Transform(worldMatrix_, QorVector(0.0, 0.0, 0.0, 1.0));
    }
    ComputeInverseWorld();
    worldPivot_ = QorMatrix::Transform(parentMatrix_, transform_.GetPivot());
    dependencies_.UpdateDependents();
    if (world_ != nullptr) {
        if (QorEditorBridge* editor = world_->GetServices().GetActiveEditor(GetId()))
            editor->RebuildWorkingCopies();
    }
    const QorMatrix& handed = targetMode_ == kTargetAlone ? worldMatrix_ : parentMatrix_;
    for (QorWorldNode* child : children_) {
        child->parentMatrix_ = handed;
        child->UpdateTransform();
    }
}

void QorWorldNode::UpdateTransform() {
    WalkSubtree(this, [](QorWorldNode* node) {
        node->UpdateOwnTransform();
        // A camera's or light's target lies in its owner's space and does not follow it.
        const QorMatrix& handed = node->targetMode_ == kTargetAlone ? node->worldMatrix_ : node->parentMatrix_;
        for (QorWorldNode* child : node->children_)
            child->parentMatrix_ = handed;
        return true;
    });
}

// --- Time ---

void QorWorldNode::ApplyAtTime(double time) {
    WalkSubtree(this, [time](QorWorldNode* node) {
        node->colorTracks_.ApplyAtTime(time);
        node->transform_.ApplyAtTime(time);
        node->stack_.SetTime(time);
        node->surfaceInfos_.ApplyAtTime(time);
        node->constraints_.ApplyAtTime(time);
        return true;
    });
}

bool QorWorldNode::HasKeyAt(double time) const {
    bool found = false;
    WalkSubtree(this, [time, &found](const QorWorldNode* node) {
        if (!found) {
            found = node->colorTracks_.HasKeyAt(time) || node->transform_.HasKeyAt(time) ||
                    node->stack_.HasKeyAtTime(time) || node->surfaceInfos_.HasKeyAt(time) ||
                    node->constraints_.HasKeyAt(time);
        }
        return !found;
    });
    return found;
}

QorBoundingBox QorWorldNode::GetTreeBoundingBox(const QorMatrix& matrix) const {
    QorBoundingBox box;
    QorResourceManager* resources = world_ != nullptr ? world_->GetResourceManager() : nullptr;
    if (resources == nullptr)
        return box;
    WalkSubtree(this, [&](const QorWorldNode* node) {
        const int32_t resultId = node->stack_.GetDisplayedResultId();
        if (resultId >= 0 && node->targetMode_ != kTargetTarget) {
            if (const QorResource* result = resources->Find(resultId, false))
                box.AddBox(result->GetBoundingBox(QorMatrix::Multiply(matrix, node->worldMatrix_)));
        }
        return true;
    });
    return box;
}

bool QorWorldNode::SortsBefore(int flags, const QorWorldNode* a, const QorWorldNode* b) {
    // The verdict of a neighbour pair: negative in order, positive out of order, 0 equal.
    int order = 0;
    if ((flags & kSortByKind) != 0) {
        const int32_t rankA = a->GetSortRank();
        const int32_t rankB = b->GetSortRank();
        if (rankA != rankB)
            order = rankA < rankB ? -1 : 1;
    }
    if (order == 0 && (flags & kSortByName) != 0) {
        if (WorldNodeNameLess(a->GetName(), b->GetName()))
            order = -1;
        else if (WorldNodeNameLess(b->GetName(), a->GetName()))
            order = 1;
    }
    return (flags & kSortDescending) != 0 ? order > 0 : order < 0;
}

void QorWorldNode::SortChildren(int flags) {
    NoteOrderEdit();
    // Every list's order is found before any is put in, which takes no memory: a sort that runs
    // out part-way leaves the tree as it was.
    std::vector<std::pair<QorWorldNode*, std::vector<QorWorldNode*>>> orders;
    WalkSubtree(this, [&](QorWorldNode* node) {
        if (node->role_ == kRoleCSG)
            return false;
        if (node->children_.Size() > 1) {
            // A stable sort is what bubble passes that never swap equal pairs converge to.
            std::vector<QorWorldNode*> order = node->children_.ToVector();
            std::stable_sort(order.begin(), order.end(), [flags](const QorWorldNode* a, const QorWorldNode* b) {
                return SortsBefore(flags, a, b);
            });
            orders.emplace_back(node, std::move(order));
        }
        return (flags & kSortRecurse) != 0;
    });
    PutChildOrders(orders);
}

QorWorldNode::ChildOrders QorWorldNode::ReadChildOrders() {
    ChildOrders orders;
    WalkSubtree(this, [&](QorWorldNode* node) {
        if (node->children_.Size() > 1)
            orders.emplace_back(node, node->children_.ToVector());
        return true;
    });
    return orders;
}

void QorWorldNode::PutChildOrders(const ChildOrders& orders) {
    for (const auto& [node, order] : orders) {
        node->NoteOrderEdit();
        node->children_.Reorder(order);
        node->RelinkSiblings();
    }
}

void QorWorldNode::MoveChild(size_t from, size_t to) {
    if (from == to || from >= children_.Size() || to >= children_.Size())
        return;
    children_.Move(from, to);
    NoteOrderEdit();
    RelinkRange(from > 0 ? from - 1 : 0, from + 1);
    RelinkRange(to > 0 ? to - 1 : 0, to + 1);
}

void QorWorldNode::SortTree() {
    if (world_ == nullptr || world_->GetRoot() == nullptr)
        return;
    const int flags = world_->GetServices().GetTreeSortFlags();
    world_->GetRoot()->SortChildren(flags);
    world_->MarkSorted(flags);
}

void QorWorldNode::SetNameSorted(const QorString& name) {
    const int flags = world_ != nullptr ? world_->GetServices().GetTreeSortFlags() : 0;
    const bool sorted = world_ != nullptr && world_->IsSortedUnder(flags);
    SetName(name);
    if (sorted && PlaceAmongSiblings(flags))
        world_->MarkSorted(flags);
    else
        SortTree();
}

bool QorWorldNode::PlaceAmongSiblings(int flags) {
    if (parent_ == nullptr)
        return this == world_->GetRoot();
    // The tree must hold the node where its parent pointers say, up to the root: any other shape
    // is left to the whole sort.
    bool sortedList = true;
    const QorWorldNode* at = this;
    for (; at->parent_ != nullptr; at = at->parent_) {
        if (at->place_.lists != 1 || at->place_.list != &at->parent_->children_)
            return false;
        sortedList = sortedList && at->parent_->role_ != kRoleCSG;
    }
    if (at != world_->GetRoot())
        return false;
    // The sort leaves lists under a CSG node alone, and without recursion all but the root's.
    if (!sortedList || ((flags & kSortRecurse) == 0 && parent_ != at))
        return true;

    QorNodeChildList& list = parent_->children_;
    const std::ptrdiff_t found = list.IndexOf(this);
    if (found < 0)
        return false;
    const auto from = static_cast<size_t>(found);
    // The others stand sorted: the first that does not go before this node, and the first that
    // this node goes before, by halving. Of the equal ones between, those before it stay before.
    const size_t others = list.Size() - 1;
    const auto other = [&](size_t i) { return list.At(i < from ? i : i + 1); };
    const auto partition = [&](auto before) {
        size_t low = 0;
        size_t high = others;
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (before(other(middle)))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    const size_t first = partition([&](const QorWorldNode* o) { return SortsBefore(flags, o, this); });
    const size_t last = partition([&](const QorWorldNode* o) { return !SortsBefore(flags, this, o); });
    const size_t to = std::clamp(from, first, last);
    parent_->MoveChild(from, to);
    return true;
}

int QorWorldNode::GetSortTreeFlags(bool byClass, bool alphabetical, bool reverse) {
    return kSortRecurse | (byClass ? kSortByKind : 0) | (alphabetical ? kSortByName : 0) |
           (reverse ? kSortDescending : 0);
}

QorResource* QorWorldNode::GetCameraResource() const {
    const int32_t classId = stack_.GetConstructorClassId();
    if (classId == QorModifierStack::kClassCameraConstructor || classId == QorModifierStack::kClassEditableResource)
        return stack_.GetConstructorResource();
    return nullptr;
}

QorResource* QorWorldNode::GetLightResource() const {
    const int32_t classId = stack_.GetConstructorClassId();
    if (classId == QorModifierStack::kClassLightConstructor || classId == QorModifierStack::kClassEditableResource)
        return stack_.GetConstructorResource();
    return nullptr;
}

// --- Fields ---

void QorWorldNode::SetProperties(QorNodeProperties* properties) {
    if (properties == nullptr || properties == properties_)
        return;
    delete properties_;
    properties_ = properties;
}

int32_t QorWorldNode::GetSortRank(int32_t typeCode) {
    switch (typeCode) {
    case 1:
        return 9;
    case 2:
        return 8;
    case 3:
        return 2;
    case 4:
        return 10;
    case 5:
        return 3;
    case 6:
        return 4;
    case 7:
        return 5;
    case 8:
        return 6;
    case 9:
        return 7;
    case 18:
        return 1;
    default:
        return 255;
    }
}

QorString QorWorldNode::GetKindName(int32_t kind) {
    static const char* const kNames[] = {"Camera", "Light", "Object", "Curves", "Helper", "Group"};
    return kind >= 0 && kind < 6 ? kNames[kind] : "UNKNOWN";
}

QorString QorWorldNode::GetRoleName(int32_t role) {
    static const char* const kNames[] = {"Root", "Group", "CSG", "Leaf", "Deleted"};
    return role >= 0 && role < 5 ? kNames[role] : "UNKNOWN";
}

QorString QorWorldNode::GetCSGOperationName(int32_t operation) {
    static const char* const kNames[] = {"Add", "Sub", "And"};
    return operation >= 0 && operation < 3 ? kNames[operation] : "UNKNOWN";
}

QorString QorWorldNode::GetTargetModeName(int32_t mode) {
    static const char* const kNames[] = {"Alone", "Complex", "Target"};
    return mode >= 0 && mode < 3 ? kNames[mode] : "UNKNOWN";
}

// --- Object root operations ---

QorWorldNode* QorWorldNode::Clone() const {
    auto* clone = new QorWorldNode(world_, parent_, kind_, role_, typeCode_, new QorNodeProperties());
    try {
        clone->CopyFrom(*this);
    } catch (...) {
        // A copy that runs out of memory leaves the world: a counted release destroys it.
        clone->AddRef();
        clone->Release();
        throw;
    }
    return clone;
}

QorWorldNode* QorWorldNode::CloneUnlinked() const {
    const QorLinkNumbers numbers = QorLinkNumbers::Read(*this);
    QorWorldNode* clone = nullptr;
    try {
        clone = Clone();
        clone->dependencies_.UnlinkAll();
    } catch (...) {
        // Memory that runs out part way: the clone goes, its links with it, and their numbers too.
        if (clone != nullptr) {
            clone->AddRef();
            clone->Release();
        }
        if (world_ != nullptr)
            numbers.GiveBack(*world_);
        throw;
    }
    if (world_ != nullptr)
        numbers.GiveBack(*world_);
    return clone;
}

void QorWorldNode::NameChanged(const QorString& previous) {
    if (registered_ && world_ != nullptr)
        world_->NodeRenamed(this, previous);
    NoteOrderEdit();
}

void QorWorldNode::SetRole(int32_t role) {
    if (role != role_)
        NoteOrderEdit();
    role_ = role;
}

void QorWorldNode::SetTypeCode(int32_t typeCode) {
    if (typeCode != typeCode_)
        NoteOrderEdit();
    typeCode_ = typeCode;
}

void QorWorldNode::CopyFrom(const QorWorldNode& other) {
    if (&other == this)
        return;
    QorBaseClass::CopyFrom(other);
    NoteOrderEdit();
    parent_ = other.parent_;
    color_ = other.color_;
    kind_ = other.kind_;
    role_ = other.role_;
    csgOperation_ = other.csgOperation_;
    targetMode_ = other.targetMode_;
    parentMatrix_ = other.parentMatrix_;
    worldMatrix_ = other.worldMatrix_;
    inverseWorldMatrix_ = other.inverseWorldMatrix_;
    worldPosition_ = other.worldPosition_;
    worldPivot_ = other.worldPivot_;
    colorTracks_.CopyFrom(other.colorTracks_);
    // The copied tracks may drive the other node's colour until bound to this one's.
    BindColorTracks();
    transform_.CopyFrom(other.transform_);
    SetProperties(other.properties_->Clone());
    dependencies_.CopyFrom(this, other.dependencies_);
    // The records first: the stack's evaluation reads them.
    surfaceInfos_.CopyFrom(this, other.surfaceInfos_);
    stack_.CopyFrom(this, other.stack_);
    constraints_.CopyFrom(this, other.constraints_);
}

int QorWorldNode::LoadProperties(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    if (QorChunk::ReadHeader(buffer, offset, header) < 0)
        return QOR_LOAD_FAILED;
    std::unique_ptr<QorNodeProperties> loaded(QorNodeProperties::CreateForTag(header.tag));
    const int next = loaded->Load(buffer, offset);
    if (next < 0)
        return QOR_LOAD_FAILED;
    SetProperties(loaded.release());
    return next;
}

void QorWorldNode::SetAllLinks(bool active) {
    WalkSubtree(this, [active](QorWorldNode* node) {
        if (active) {
            node->dependencies_.ActivateLinks();
            node->stack_.ActivateLinks();
            node->surfaceInfos_.ActivateLinks();
            node->constraints_.ActivateAll();
        } else {
            node->dependencies_.DeactivateLinks();
            node->stack_.DeactivateLinks();
            node->surfaceInfos_.DeactivateLinks();
            node->constraints_.DeactivateAll();
        }
        return true;
    });
}

void QorWorldNode::ActivateLinks() {
    SetAllLinks(true);
}

void QorWorldNode::DeactivateLinks() {
    SetAllLinks(false);
}

void QorWorldNode::Destroy() {
    dependencies_.UnlinkAll();
    if (world_ != nullptr)
        world_->UnregisterNode(this);
    else
        delete this;
}

void QorWorldNode::BindColorTracks() {
    for (const ColorTrack& track : kColorTracks)
        colorTracks_.BindVariable(track.name, &(color_.*track.component));
}

// --- Persistence ---

int32_t QorWorldNode::GetOwnSaveSize(int flags) const {
    return kFixedSaveSize + QorBaseClass::GetSaveSize(flags) + transform_.GetSaveSize(flags) +
           properties_->GetSaveSize(flags) + dependencies_.GetSaveSize(flags) + stack_.GetSaveSize(flags) +
           surfaceInfos_.GetSaveSize(flags) + constraints_.GetSaveSize(flags) + colorTracks_.GetSaveSize(flags);
}

int32_t QorWorldNode::GetSaveSize(int flags) const {
    int64_t size = 0;
    WalkSubtree(this, [&](const QorWorldNode* node) {
        // Every node but this one is preceded by its id in its parent's chunk.
        size += node->GetOwnSaveSize(flags) + (node != this ? 4 : 0);
        return true;
    });
    // A subtree whose chunk cannot be stored answers -1: a wrapped size would size a buffer the
    // save then writes past.
    return size <= INT32_MAX ? static_cast<int32_t>(size) : -1;
}

int QorWorldNode::SaveOwn(uint8_t* buffer, int offset, int32_t length) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_WORLD_NODE, length);
    offset = QorBaseClass::Save(buffer, offset);
    offset = QorChunk::WriteFloat(buffer, offset, color_.r);
    offset = QorChunk::WriteFloat(buffer, offset, color_.g);
    offset = QorChunk::WriteFloat(buffer, offset, color_.b);
    offset = QorChunk::WriteFloat(buffer, offset, color_.a);
    offset = QorChunk::WriteInt32(buffer, offset, kind_);
    offset = QorChunk::WriteInt32(buffer, offset, role_);
    offset = QorChunk::WriteInt32(buffer, offset, csgOperation_);
    offset = QorChunk::WriteInt32(buffer, offset, targetMode_);
    offset = transform_.Save(buffer, offset);
    offset = properties_->Save(buffer, offset);
    offset = dependencies_.Save(buffer, offset);
    offset = stack_.Save(buffer, offset);
    offset = surfaceInfos_.Save(buffer, offset);
    offset = constraints_.Save(buffer, offset);
    offset = colorTracks_.Save(buffer, offset);
    offset = QorChunk::WriteVector(buffer, offset, worldPosition_);
    offset = QorChunk::WriteVector(buffer, offset, worldPivot_);
    offset = QorChunk::WriteMatrix(buffer, offset, parentMatrix_);
    offset = QorChunk::WriteMatrix(buffer, offset, worldMatrix_);
    offset = QorChunk::WriteInt32(buffer, offset, typeCode_);
    offset = QorChunk::WriteUInt8(buffer, offset, expanded_);
    return QorChunk::WriteInt32(buffer, offset, GetChildCount());
}

int QorWorldNode::Save(uint8_t* buffer, int offset) const {
    // Pre-order is the byte order of the nested chunks: a node's fields, then per child its id
    // and its whole chunk. A node's length is patched in once its last descendant is written, so
    // no chunk is sized twice.
    struct Open {
        const QorWorldNode* node;
        int start;
        int nextChild;
    };
    std::vector<Open> open{{this, offset, 0}};
    {
        const QorChunk::WriteOwner owner(this);
        offset = SaveOwn(buffer, offset, 0);
    }
    while (!open.empty()) {
        Open& top = open.back();
        if (top.nextChild < top.node->GetChildCount()) {
            const QorWorldNode* child = top.node->GetChild(top.nextChild++);
            offset = QorChunk::WriteInt32(buffer, offset, child->GetId());
            open.push_back({child, offset, 0});
            const QorChunk::WriteOwner owner(child);
            offset = child->SaveOwn(buffer, offset, 0);
        } else {
            QorChunk::PatchLength(buffer, top.start, offset);
            open.pop_back();
        }
    }
    return offset;
}

int QorWorldNode::LoadOwn(const QorLoadBuffer& chunk, int offset, int32_t& childCount) {
    int next = QorBaseClass::Load(chunk, offset);
    // The id inside the chunk must be the one the node is filed under, or lookups would miss it.
    if (next >= 0 && registered_ && GetId() != registeredId_) {
        SetId(registeredId_);
        return QOR_LOAD_FAILED;
    }
    QorColor color;
    int32_t kind = 0;
    int32_t role = 0;
    int32_t csgOperation = 0;
    int32_t targetMode = 0;
    next = QorChunk::ReadFloat(chunk, next, color.r);
    next = QorChunk::ReadFloat(chunk, next, color.g);
    next = QorChunk::ReadFloat(chunk, next, color.b);
    next = QorChunk::ReadFloat(chunk, next, color.a);
    next = QorChunk::ReadInt32(chunk, next, kind);
    next = QorChunk::ReadInt32(chunk, next, role);
    next = QorChunk::ReadInt32(chunk, next, csgOperation);
    next = QorChunk::ReadInt32(chunk, next, targetMode);
    if (next < 0)
        return QOR_LOAD_FAILED;
    color_ = color;
    kind_ = kind;
    role_ = role;
    csgOperation_ = csgOperation;
    targetMode_ = targetMode;

    if ((next = transform_.Load(chunk, next)) < 0 || (next = LoadProperties(chunk, next)) < 0 ||
        (next = dependencies_.Load(chunk, next)) < 0 || (next = stack_.Load(chunk, next)) < 0 ||
        (next = surfaceInfos_.Load(chunk, next)) < 0 || (next = constraints_.Load(chunk, next)) < 0 ||
        (next = colorTracks_.Load(chunk, next)) < 0)
        return QOR_LOAD_FAILED;
    // The loaded tracks replaced the ones the constructor bound.
    BindColorTracks();

    QorVector worldPosition;
    QorVector worldPivot;
    QorMatrix parentMatrix;
    QorMatrix worldMatrix;
    int32_t typeCode = 0;
    uint8_t expanded = 0;
    next = QorChunk::ReadFiniteVector(chunk, next, worldPosition);
    next = QorChunk::ReadFiniteVector(chunk, next, worldPivot);
    next = QorChunk::ReadFiniteMatrix(chunk, next, parentMatrix);
    next = QorChunk::ReadFiniteMatrix(chunk, next, worldMatrix);
    next = QorChunk::ReadInt32(chunk, next, typeCode);
    next = QorChunk::ReadUInt8(chunk, next, expanded);
    next = QorChunk::ReadCount(chunk, next, childCount, kMinStoredChild);
    if (next < 0)
        return QOR_LOAD_FAILED;
    worldPosition_ = worldPosition;
    worldPivot_ = worldPivot;
    parentMatrix_ = parentMatrix;
    worldMatrix_ = worldMatrix;
    ComputeInverseWorld();
    typeCode_ = typeCode;
    expanded_ = expanded;
    notListed_ = 0;
    return next;
}

int QorWorldNode::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_WORLD_NODE, header, chunk, next))
        return next;

    NoteOrderEdit();
    const size_t firstNew = children_.Size();
    auto fail = [this, firstNew]() {
        while (children_.Size() > firstNew)
            RemoveChildAt(children_.Size() - 1, true);
        RelinkSiblings();
        return QOR_LOAD_FAILED;
    };

    int32_t childCount = 0;
    next = LoadOwn(chunk, next, childCount);
    if (next < 0)
        return fail();

    // The tree is read with a stack of open chunks rather than by recursion, so a deep file
    // cannot exhaust the call stack; its depth is bounded all the same.
    struct OpenChunk {
        QorWorldNode* node;
        int end;
        int32_t remaining;
    };
    std::vector<OpenChunk> open{{this, header.end, childCount}};
    while (!open.empty()) {
        OpenChunk& top = open.back();
        if (top.remaining == 0) {
            QorWorldNode* done = top.node;
            next = top.end;
            open.pop_back();
            if (done != this)
                done->stack_.Update();
            continue;
        }
        --top.remaining;
        if (world_ == nullptr || open.size() > static_cast<size_t>(QorWorld::kMaxDepth))
            return fail();

        const QorLoadBuffer parentChunk = buffer.Limit(top.end);
        int32_t childId = -1;
        QorChunkHeader childHeader;
        next = QorChunk::ReadInt32(parentChunk, next, childId);
        const int childStart = QorChunk::ReadHeader(parentChunk, next, childHeader);
        if (childStart < 0 || childId < 1 || world_->FindRegistered(childId) != nullptr)
            return fail();

        const bool wasLoading = world_->loading_;
        world_->loading_ = true;
        world_->storedId_ = childId;
        auto* child = new QorWorldNode(world_, top.node, kKindObject, kRoleLeaf, 0, new QorNodeProperties());
        world_->loading_ = wasLoading;
        // Into the parent's list at once, so that a failure further on takes it away with the rest.
        QorWorldNode* parent = top.node;
        child->AddRef();
        child->previousSibling_ = parent->children_.Empty() ? nullptr : parent->children_.Back();
        if (child->previousSibling_ != nullptr)
            child->previousSibling_->nextSibling_ = child;
        parent->children_.PushBack(child);

        if (!childHeader.Is(QOR_CHUNK_WORLD_NODE)) {
            // Not a node chunk: passed over, the child stays as constructed.
            next = childHeader.end;
            child->stack_.Update();
            continue;
        }
        int32_t grandchildCount = 0;
        next = child->LoadOwn(buffer.Limit(childHeader.end), childStart, grandchildCount);
        if (next < 0)
            return fail();
        open.push_back({child, childHeader.end, grandchildCount});
    }

    // What adding each child does: it takes this node's world matrix and updates its subtree.
    for (size_t i = firstNew; i < children_.Size(); ++i) {
        children_.At(i)->parentMatrix_ = worldMatrix_;
        children_.At(i)->UpdateTransform();
    }
    return header.end;
}
