/*
 * Puts what an importer has parsed into the world: nodes, objects with their surfaces, and
 * materials made by running script lines. An object is built in a fixed order: CreateObjectNode,
 * CreateObject, AddSurface for each surface, then CompleteObjectNode once the geometry is filled
 * in. When a material queue exists for the world, materials and closing messages are handed to it
 * instead of being carried out at once. Resources filed by material lines are remembered in
 * madeResources_, so that a failed import can take them back.
 */
#include "interchange/import/QorImportScene.h"

#include "interchange/import/QorImportMaterialQueue.h"

#include "command/QorScriptManager.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "core/QorBoundingBox.h"
#include "core/QorMatrix.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>

namespace {

constexpr int32_t kBroadcastParam = 255;
constexpr int kDecimals = 4;

} // namespace

QorWorldNode* QorImportScene::GetRoot() const {
    return world_ != nullptr ? world_->GetRoot() : nullptr;
}

// Null when there is no world or it has no root; the caller has to check, and nothing has been
// allocated by then.
QorWorldNode* QorImportScene::CreateGroupNode(const QorString& name) const {
    QorWorldNode* root = GetRoot();
    if (root == nullptr)
        return nullptr;
    auto* group = new QorWorldNode(world_, root, QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, kGroupTypeCode,
                                   new QorNodeProperties());
    group->SetName(name);
    root->AddChild(group);
    group->SetParent(root);
    return group;
}

QorWorldNode* QorImportScene::CreateObjectNode(QorWorldNode* parent, const QorString& name) const {
    // A null parent means directly under the root. The result is null only when there is no root
    // either.
    if (parent == nullptr)
        parent = GetRoot();
    if (parent == nullptr)
        return nullptr;
    auto* node = new QorWorldNode(world_, parent, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, kObjectTypeCode,
                                  new QorNodePropertiesObject());
    node->SetParentMatrix(MatrixIdentity());
    node->SetName(name);
    parent->AddChild(node);
    return node;
}

QorObject* QorImportScene::CreateObject(QorWorldNode* node) const {
    auto* object = new QorObject(world_, node != nullptr ? node->GetId() : -1);
    // This reference belongs to the caller, who gives it back with Release after
    // CompleteObjectNode, as QorImportSTL::Build does.
    object->AddRef();
    return object;
}

// Surface and record are tied by the id that the node's list returns for the record; name and
// material live in the record, not in the surface. Without a node the surface is still added, but
// it has no record and both values are dropped.
QorSurfacePolygonal* QorImportScene::AddSurface(QorWorldNode* node, QorObject* object, const QorString& name,
                                                int32_t materialId) {
    QorSurfaceInfoList* records = node != nullptr ? &node->GetSurfaceInfos() : nullptr;
    auto* surface = new QorSurfacePolygonal(records);
    if (records != nullptr) {
        auto* record = new QorSurfaceInfo(records, QorSurface::kPolygonal, name);
        record->SetMaterialId(materialId);
        surface->SetSurfaceInfoId(records->Add(record));
    }
    object->AddSurface(surface);
    return surface;
}

// Both node and object must be non-null, and the geometry must be complete, because the bounding
// volume is taken from the object's box as it stands now.
void QorImportScene::CompleteObjectNode(QorWorldNode* node, QorObject* object, const QorString& sourceName) const {
    if (QorSurfaceGeneric* generic = object->GetGenericSurface())
        if (QorBoundingVolume* volume = generic->GetBoundingVolume())
            volume->SetFromBox(QorBoundingVolume::kTypeBox, object->GetBoundingBox(MatrixIdentity()));
    // Filed before the stack refers to it: lookups by id, such as the one in QorImportSTL::Write,
    // go through this manager.
    if (QorResourceManager* resources = world_ != nullptr ? world_->GetResourceManager() : nullptr)
        resources->Add(object);
    object->LinkSurfacesToNode();

    QorModifierStack& stack = node->GetStack();
    const QorModifierDescriptor* descriptor =
        QorModifierStack::GetRegistry().FindByClassId(QorModifierCtrCollapsed::kClassId);
    auto* constructor = new QorModifierCtrCollapsed(&stack, descriptor, 0);
    constructor->AddCollapsedName(sourceName);
    constructor->SetResource(object);
    stack.Append(constructor, descriptor, -1);
    // Comes last, since the constructor must hold its object and be in the stack before the stack
    // is worked out.
    stack.Evaluate();
}

// A scene made with null commands runs no lines and gets false for each.
bool QorImportScene::Execute(const QorString& line) const {
    return commands_ != nullptr && commands_->Execute(line);
}

// Either queues the lines or runs them now, one command after another. The create line must come
// first, as the fixed lines after it do not say which material they mean.
void QorImportScene::CreateMaterial(const MaterialLines& lines) {
    // An import building in a world of its own runs its lines in the scene once it is checked.
    if (QorImportMaterialQueue* queue = QorImportMaterialQueue::For(world_)) {
        queue->Add(lines);
        return;
    }
    QorResourceManager* resources = world_ != nullptr ? world_->GetResourceManager() : nullptr;
    // Taken before the first line runs. If the next id goes from 40 to 43 meanwhile, 40, 41 and 42
    // are looked up at the end, and those still filed are remembered for DiscardMaterials.
    const int32_t firstId = resources != nullptr ? resources->GetNextId() : 0;
    Execute(QorString("Materials.create \"") + SanitiseName(lines.name) + "\"");
    Execute("Materials.setmode surface");
    Execute("Materials.previewtype color");
    Execute(QorString("Materials.previewcolor ") + ColorText(lines.diffuse));
    Execute("Materials.ior 1.45");
    // The shader is set straight away if it can be; only a failure leads to loading it and trying
    // once more. A null setShader skips the whole step.
    if (lines.setShader != nullptr && !Execute(lines.setShader)) {
        Execute(lines.loadShader);
        Execute(lines.setShader);
    }
    for (const QorString& line : lines.values)
        Execute(line);
    Execute("Materials.previewupdate");
    // Ids are handed out in order and never twice: what the lines filed lies between the marks.
    if (resources != nullptr)
        for (int32_t id = firstId; id < resources->GetNextId(); ++id)
            if (resources->Find(id, false) != nullptr)
                madeResources_.push_back(id);
}

// Drops queued materials and removes filed ones, newest first, so later resources go before the
// earlier ones they may use. The list is then emptied, and a second call removes nothing twice.
void QorImportScene::DiscardMaterials() {
    if (QorImportMaterialQueue* queue = QorImportMaterialQueue::For(world_))
        queue->Clear();
    QorResourceManager* resources = world_ != nullptr ? world_->GetResourceManager() : nullptr;
    if (resources != nullptr)
        for (auto id = madeResources_.rbegin(); id != madeResources_.rend(); ++id)
            resources->Remove(*id);
    madeResources_.clear();
}

// With a queue the result is the queue's token for the name, not a resource id. Otherwise it is -1
// when the name is unknown or belongs to a resource that is not a material.
int32_t QorImportScene::FindMaterialId(const QorString& name) const {
    if (QorImportMaterialQueue* queue = QorImportMaterialQueue::For(world_))
        return queue->Token(name);
    const QorResourceManager* resources = world_ != nullptr ? world_->GetResourceManager() : nullptr;
    const QorResource* found = resources != nullptr ? resources->FindByName(name, false) : nullptr;
    return found != nullptr && found->GetKind() == QorResource::kMaterial ? found->GetId() : -1;
}

// Wider than FindMaterialId: a filed resource of whatever kind takes the name, and so does a
// queued material.
bool QorImportScene::IsResourceNameTaken(const QorString& name) const {
    const QorResourceManager* resources = world_ != nullptr ? world_->GetResourceManager() : nullptr;
    if (const QorImportMaterialQueue* queue = QorImportMaterialQueue::For(world_); queue != nullptr &&
                                                                                  queue->IsNameTaken(name))
        return true;
    return resources != nullptr && resources->FindByName(name, false) != nullptr;
}

void QorImportScene::DiscardNode(QorWorldNode* node) {
    // A null node or one without a parent, such as a root, is left alone.
    QorWorldNode* parent = node != nullptr ? node->GetParent() : nullptr;
    if (parent != nullptr)
        parent->RemoveChildById(node->GetId(), true);
}

// A queue only notes the sender, which holds the messages back. Otherwise they go to the world's
// own bus, or to the global one when there is no world, as in a scan.
void QorImportScene::SendClosingMessages(const char* sender) const {
    if (QorImportMaterialQueue* queue = QorImportMaterialQueue::For(world_)) {
        queue->AddClosingSender(sender);
        return;
    }
    QorMessageManager* bus = world_ != nullptr ? world_->GetBus() : QorMessageManager::Global();
    if (bus == nullptr)
        return;
    bus->Send(QorString(sender), QOR_MESSAGE_UI_WORLD_TREE_UPDATE, kBroadcastParam, 0);
    bus->Send(QorString(sender), QOR_MESSAGE_UI_VIEW_UPDATE, kBroadcastParam, 0);
}

// Makes a name fit between the double quotes of a script line, where a quote of its own would end
// the argument early. Each byte is replaced one for one, so the length stays the same: Red "A"
// becomes Red 'A'.
QorString QorImportScene::SanitiseName(const QorString& name) {
    std::string text = name.ToStdString();
    for (char& c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control codes;
        // the cast keeps UTF-8 names whole.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"')
            c = '\'';
        else if (byte < 0x20 || byte == 0x7F)
            c = ' ';
    }
    return QorString(text);
}

// The limit is in bytes, and text needs no terminating zero, as the length alone says where it
// ends.
QorString QorImportScene::CutName(const char* text, size_t length) {
    return QorString(std::string(text, std::min(length, kMaxNameLength)));
}

QorString QorImportScene::ColorText(const QorColor& color) {
    return QorString("(") + QorString(color.r, kDecimals) + ", " + QorString(color.g, kDecimals) + ", " +
           QorString(color.b, kDecimals) + ")";
}

// Passes through float first, so digits beyond its precision are lost: 16777217 is written as
// 16777216.
QorString QorImportScene::NumberText(double value) {
    return QorString(static_cast<float>(value), kDecimals);
}
