/*
 * Builds a new Object node from the boolean of two operand nodes and swaps it for the previous
 * result. SetOperand turns a node into a mesh and renews the prepared operation; Compute takes the
 * cut meshes from it, lets BuildResult make a node outside the tree, and only then removes the old
 * result and hooks in the new one. The tool holds a reference on both operands and on the result,
 * while the remembered visibility flags sit beside plain pointers. Closing the tool records the
 * result for undo, and Revert removes it.
 */
#include "scenetools/QorToolBoolean.h"

#include "constructors/QorBooleanSurfaces.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "core/QorResourceManager.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorModifierDescriptor.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int32_t kObjectTypeCode = 3;
} // namespace

QorToolBoolean::QorToolBoolean(const QorSceneToolContext& context) : QorSceneTool(context) {
    Reset();
    std::vector<QorWorldNode*> objects;
    for (QorWorldNode* node : SelectedNodes()) {
        if (IsObjectSource(*node))
            objects.push_back(node);
    }
    // Selection order decides the roles. With a single Object B stays empty, and Objects after the
    // second are ignored.
    if (objects.size() > 0)
        SetOperandA(objects[0]->GetId());
    if (objects.size() > 1)
        SetOperandB(objects[1]->GetId());
}

QorToolBoolean::~QorToolBoolean() {
    if (result_ != nullptr) {
        auto* record = new QorHistoryRecord(QorHistoryKind::kToolBoolean, "Tool Boolean Objects");
        record->SetNode(0, result_);
        Push(record);
    }
    // Forget comes last: the history record and the visibility flags are handled while the tool's
    // references still hold the nodes.
    RestoreVisibility(true);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE);
    Send(QOR_MESSAGE_UI_WORLD_TREE_UPDATE);
    Forget();
}

void QorToolBoolean::Forget() {
    // Each pointer is cleared after its release, so a second call, or the one from the
    // constructor's Reset, does nothing.
    for (QorWorldNode** node : {&a_, &b_, &result_}) {
        if (*node != nullptr)
            (*node)->Release();
        *node = nullptr;
    }
}

void QorToolBoolean::Reset() {
    Forget();
    // The remembered flags are dropped here without being applied, so a caller that wants them
    // back has to run RestoreVisibility first, as Revert does.
    saved_.clear();
    vertexCountA = triangleCountA = vertexCountB = triangleCountB = 0;
    resultVertexCount = resultTriangleCount = 0;
    name = kDefaultName;
    operation = 1;
    outputMode = 0;
    display = 0;
    optimise = 1;
    threshold = 0.01;
}

void QorToolBoolean::SetOperandA(int32_t nodeId) {
    SetOperand(a_, nodeId, true);
}

void QorToolBoolean::SetOperandB(int32_t nodeId) {
    SetOperand(b_, nodeId, false);
}

// Sets one operand and rebuilds the operation from its new mesh and the other operand's kept one.
// An id that finds no node clears the operand: its mesh is null, its counts are 0 and its id
// enters the seed as -1.
void QorToolBoolean::SetOperand(QorWorldNode*& operand, int32_t nodeId, bool first) {
    QorWorldNode* node = context_.world != nullptr ? context_.world->FindNode(nodeId, false) : nullptr;
    // The operand's mesh and the pair's cut are built aside and taken whole: memory that runs out
    // leaves the operands, their cut and their counts as they were.
    std::unique_ptr<QorBooleanMesh> mesh;
    if (node != nullptr)
        mesh = QorBooleanSurfaces::CreateMesh(ResultObject(*node), node->GetWorldMatrix());
    const int32_t vertices = mesh != nullptr ? mesh->GetVertexCount(true) : 0;
    const int32_t triangles = mesh != nullptr ? mesh->GetTriangleCount(true) : 0;
    const int32_t id = node != nullptr ? node->GetId() : -1;
    const QorBooleanMesh* kept = first ? operationMeshes_.GetOperandB() : operationMeshes_.GetOperandA();
    // A copy, not a move: the present operation has to stay whole in case a later allocation
    // throws.
    std::unique_ptr<QorBooleanMesh> other = kept != nullptr ? std::make_unique<QorBooleanMesh>(*kept) : nullptr;
    QorBooleanOperation next;
    // The classification's rays follow the two nodes: the same pair gives the same result.
    next.SetSeed(
        QorBooleanOperation::MakeSeed(first ? id : GetOperandA(), static_cast<double>(first ? GetOperandB() : id)));
    if (first) {
        next.SetOperandB(std::move(other));
        next.SetOperandA(std::move(mesh));
    } else {
        next.SetOperandA(std::move(other));
        next.SetOperandB(std::move(mesh));
    }
    // The members change only from here on, after the meshes have been built.
    operationMeshes_ = std::move(next);
    // The new reference is taken before the old one is released, so choosing the same node again
    // cannot drop its last reference in between.
    if (node != nullptr)
        node->AddRef();
    if (operand != nullptr)
        operand->Release();
    operand = node;
    if (first) {
        vertexCountA = vertices;
        triangleCountA = triangles;
    } else {
        vertexCountB = vertices;
        triangleCountB = triangles;
    }
    RestoreVisibility(false);
}

int32_t QorToolBoolean::GetOperandA() const {
    return a_ != nullptr ? a_->GetId() : -1;
}

int32_t QorToolBoolean::GetOperandB() const {
    return b_ != nullptr ? b_->GetId() : -1;
}

void QorToolBoolean::SetVisible(QorWorldNode* node, bool visible) {
    if (node == nullptr)
        return;
    // Only the first call stores the flag, since later ones would store what the tool itself had
    // set. A node hidden at the start is stored as false, may be shown by display 0, and still
    // gets false back.
    const bool known = std::any_of(saved_.begin(), saved_.end(), [node](const Saved& s) { return s.node == node; });
    if (!known)
        saved_.push_back({node, node->GetTransform().IsVisible()});
    node->GetTransform().SetVisible(visible);
}

// With all false, entries of the present operands stay, because their own flags are still needed
// when the tool ends or the operand is replaced.
void QorToolBoolean::RestoreVisibility(bool all) {
    for (auto it = saved_.begin(); it != saved_.end();) {
        if (all || (it->node != a_ && it->node != b_)) {
            // Only while the node is alive: the tool holds its operands, not the nodes it let go of.
            if (context_.world != nullptr && context_.world->FindNode(it->node->GetId(), false) == it->node)
                it->node->GetTransform().SetVisible(it->visible);
            it = saved_.erase(it);
        } else {
            ++it;
        }
    }
}

void QorToolBoolean::SetDisplay(int32_t mode) {
    display = mode;
    SetVisible(a_, mode == 0);
    SetVisible(b_, mode == 0);
    // Set directly and not through SetVisible: the result is the tool's own node and has no
    // earlier flag to give back. A mode other than 0 or 1 hides operands and result alike.
    if (result_ != nullptr)
        result_->GetTransform().SetVisible(mode == 1);
}

void QorToolBoolean::RemoveResult() {
    if (result_ == nullptr)
        return;
    // Unhooked before the release below, while the node can still be asked for its parent and id.
    if (QorWorldNode* parent = result_->GetParent())
        parent->RemoveChildById(result_->GetId(), false);
    // The last reference: the node goes, and its name is free again.
    result_->Release();
    result_ = nullptr;
    resultVertexCount = resultTriangleCount = 0;
}

QorWorldNode* QorToolBoolean::BuildResult() {
    QorBooleanMesh* cutA = operationMeshes_.GetCutA();
    QorBooleanMesh* cutB = operationMeshes_.GetCutB();
    QorWorld* world = context_.world;
    if (cutA == nullptr || cutB == nullptr || world == nullptr)
        return nullptr;
    QorWorldNode* root = world->GetRoot();
    // Read before the node is made, so that the failure path can hand back the ids used from here
    // on, the node's own included.
    const int32_t firstId = world->GetNextId();
    auto* node = new QorWorldNode(world, root, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, kObjectTypeCode,
                                  QorNodeProperties::CreateForTag(QorNodeProperties::kTagObject));
    // Built beside the tree: a result that runs out of memory leaves no node, no Object and no id
    // used.
    node->AddRef();
    QorObject* object = nullptr;
    try {
        QorModifierStack& stack = node->GetStack();
        const QorModifierDescriptor* descriptor =
            QorModifierStack::GetRegistry().FindByClassId(QorModifierCtrCollapsed::kClassId);
        auto* constructor = static_cast<QorModifierCtrCollapsed*>(descriptor->Create(&stack, 0));
        stack.Append(constructor, descriptor, -1);
        QorSurfaceInfoList* records = &node->GetSurfaceInfos();
        // One surface record for each operand, both under the same name; AddResult gets their
        // indices to tell them apart.
        const int32_t recordA = records->Add(new QorSurfaceInfo(records, QorSurface::kPolygonal, kRecordName));
        const int32_t recordB = records->Add(new QorSurfaceInfo(records, QorSurface::kPolygonal, kRecordName));
        object = new QorObject(world, node->GetId());
        object->AddRef();
        // The setting is in thousandths: the default 0.01 becomes 0.00001. Zero, a negative value,
        // NaN or infinity turns into 0.
        const double scaled = std::isfinite(threshold) && threshold > 0.0 ? threshold * 0.001 : 0.0;
        QorBooleanSurfaces::AddResult(*object, *cutA, *cutB, {operation, outputMode, optimise != 0, scaled}, records,
                                      recordA, recordB);
        QorResourceManager* manager = stack.GetResourceManager();
        if (manager != nullptr)
            manager->Add(object);
        // The inner handler covers the time after the Object was added to the manager and takes it
        // out again; the outer one then releases Object and node.
        try {
            if (manager != nullptr)
                object->LinkSurfacesToNode();
            constructor->SetResource(object);
            stack.Evaluate();
        } catch (...) {
            if (manager != nullptr)
                manager->Remove(object->GetId());
            throw;
        }
    } catch (...) {
        if (object != nullptr)
            object->Release();
        node->Release();
        world->GiveBackIds(firstId);
        throw;
    }
    // Ends the reference taken when the Object was made. The node's reference is not released: it
    // passes to the caller and becomes the one result_ holds.
    object->Release();
    return node;
}

void QorToolBoolean::Compute() {
    // A node combined with itself is nothing the user asked for: no result until B differs.
    if (a_ != nullptr && a_ == b_) {
        RemoveResult();
        return;
    }
    // The new result is built before the one shown goes: one that runs out of memory leaves it.
    QorWorldNode* node = BuildResult();
    // Also runs when nothing was built, so a missing cut mesh leaves no outdated result in the
    // scene.
    RemoveResult();
    if (node == nullptr)
        return;
    result_ = node;
    if (const QorObject* object = ResultObject(*node)) {
        resultVertexCount = object->GetVertexCount();
        resultTriangleCount = object->GetTriangleCount();
    }
    node->GetTransform().SetVisible(display == 1);
    // Named after the old result is gone; otherwise that node would still occupy the name and each
    // Compute would have to find a different one.
    node->SetName(context_.world->MakeUniqueName(name));
    QorWorldNode* root = context_.world->GetRoot();
    node->SetParent(root);
    // Until this call the root does not list the node among its children, so the tree first sees
    // it built, named and with its visibility set.
    root->AddChild(node);
}

// The order matters: Reset forgets the result pointer and the remembered flags, so both have to be
// used before it.
void QorToolBoolean::Revert() {
    RemoveResult();
    RestoreVisibility(true);
    Reset();
}
