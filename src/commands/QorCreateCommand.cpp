/*
 * Turns a type word and an optional name into a new node under the world's root. The word's table
 * row drives everything: it selects the node's shape, its constructor class, a possible target
 * child and the extra set-up. ExecuteCreateCommand checks the row and reads the name, Build and
 * BuildInto assemble the node outside the tree, and AppendConstructor fills its stack. Only then
 * is the node evaluated, attached, selected and recorded, and the user interface told. Until it is
 * attached, reference counts alone decide the node's life, so each failure path has to drop it
 * explicitly.
 */
#include "commands/QorCreateCommand.h"

#include "command/QorScriptContext.h"
#include "commands/QorNotice.h"
#include "constructors/QorModifierCtrBoolean.h"
#include "constructors/QorModifierCtrCamera.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrCone.h"
#include "constructors/QorModifierCtrCube.h"
#include "constructors/QorModifierCtrCookiePoly.h"
#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrCylinder.h"
#include "constructors/QorModifierCtrExtrudeNURBS.h"
#include "constructors/QorModifierCtrExtrudePoly.h"
#include "constructors/QorModifierCtrLatheNURBS.h"
#include "constructors/QorModifierCtrLathePoly.h"
#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrBevelNURBS.h"
#include "constructors/QorModifierCtrBevelPoly.h"
#include "constructors/QorModifierCtrBirailNURBS.h"
#include "constructors/QorModifierCtrBirailPoly.h"
#include "constructors/QorModifierCtrLoftNURBS.h"
#include "constructors/QorModifierCtrLoftPoly.h"
#include "constructors/QorModifierCtrMorphCurves.h"
#include "constructors/QorModifierCtrMorphObjects.h"
#include "constructors/QorModifierCtrNURBSCone.h"
#include "constructors/QorModifierCtrNURBSCube.h"
#include "constructors/QorModifierCtrNURBSCylinder.h"
#include "constructors/QorModifierCtrNURBSPlane.h"
#include "constructors/QorModifierCtrNURBSSphere.h"
#include "constructors/QorModifierCtrNURBSTeapot.h"
#include "constructors/QorModifierCtrNURBSTorus.h"
#include "constructors/QorModifierCtrPlanarPoly.h"
#include "constructors/QorModifierCtrPlane.h"
#include "constructors/QorModifierCtrSourced.h"
#include "constructors/QorModifierCtrSphere.h"
#include "constructors/QorModifierCtrTeapot.h"
#include "constructors/QorModifierCtrText.h"
#include "constructors/QorModifierCtrHeightField.h"
#include "constructors/QorModifierCtrQuadric.h"
#include "constructors/QorModifierCtrSphereUniform.h"
#include "constructors/QorModifierCtrTorus.h"
#include "constructors/QorModifierCtrTorusAlgebraic.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMatrix.h"
#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "scene/QorCurves.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr int32_t kTargetTypeCode = 9;
constexpr const char* kTargetSuffix = ".Target";

// The constructors built so far.
constexpr std::array<int32_t, 38> kWiredClasses = {
    QorModifierCtrPlane::kClassId,          QorModifierCtrCube::kClassId,
    QorModifierCtrCone::kClassId,           QorModifierCtrCylinder::kClassId,
    QorModifierCtrSphere::kClassId,         QorModifierCtrTorus::kClassId,
    QorModifierCtrTeapot::kClassId,         QorModifierCtrNURBSPlane::kClassId,
    QorModifierCtrNURBSCube::kClassId,      QorModifierCtrNURBSCone::kClassId,
    QorModifierCtrNURBSCylinder::kClassId,  QorModifierCtrNURBSSphere::kClassId,
    QorModifierCtrNURBSTorus::kClassId,     QorModifierCtrNURBSTeapot::kClassId,
    QorModifierCtrCollapsed::kClassId,      QorModifierCtrCurves::kClassId,
    QorModifierCtrLight::kClassId,          QorModifierCtrCamera::kClassId,
    QorModifierCtrLathePoly::kClassId,      QorModifierCtrLatheNURBS::kClassId,
    QorModifierCtrExtrudePoly::kClassId,    QorModifierCtrExtrudeNURBS::kClassId,
    QorModifierCtrPlanarPoly::kClassId,     QorModifierCtrCookiePoly::kClassId,
    QorModifierCtrSphereUniform::kClassId,  QorModifierCtrQuadric::kClassId,
    QorModifierCtrTorusAlgebraic::kClassId, QorModifierCtrHeightField::kClassId,
    QorModifierCtrLoftPoly::kClassId,       QorModifierCtrLoftNURBS::kClassId,
    QorModifierCtrBevelPoly::kClassId,      QorModifierCtrBevelNURBS::kClassId,
    QorModifierCtrBirailPoly::kClassId,     QorModifierCtrBirailNURBS::kClassId,
    QorModifierCtrMorphCurves::kClassId,    QorModifierCtrMorphObjects::kClassId,
    QorModifierCtrText::kClassId,           QorModifierCtrBoolean::kClassId,
};

// The arguments of the QorWorldNode constructor that depend on the row's node type; propertiesTag
// selects the properties object made for the node.
struct NodeShape {
    int32_t kind;
    int32_t typeCode;
    uint16_t propertiesTag;
};

NodeShape ShapeOf(QorCreateWord::Node node) {
    switch (node) {
    case QorCreateWord::kCurves:
        return {QorWorldNode::kKindCurves, 18, QorNodeProperties::kTagCurves};
    case QorCreateWord::kLight:
        return {QorWorldNode::kKindLight, 2, QorNodeProperties::kTagLight};
    case QorCreateWord::kCamera:
        return {QorWorldNode::kKindCamera, 1, QorNodeProperties::kTagCamera};
    // Leaves the switch for the return below, which also serves a value without a case of its own.
    case QorCreateWord::kObject:
        break;
    }
    return {QorWorldNode::kKindObject, 3, QorNodeProperties::kTagObject};
}

// Sets translation and pivot to the same point, so the pivot sits where the node is put: a row
// with 0, 2, 0 gives both that position.
void Place(QorWorldNode& node, const QorCreateWord& word) {
    node.GetTransform().SetTranslate(word.x, word.y, word.z, 0.0);
    node.GetTransform().SetPivot(word.x, word.y, word.z, 0.0);
}

} // namespace

// The test goes by class, not by word, so all rows that share a class id are wired by a single
// entry of the list.
bool QorCreateCommand::IsWired(const QorCreateWord& word) {
    return std::find(kWiredClasses.begin(), kWiredClasses.end(), word.classId) != kWiredClasses.end();
}

// Callers take any id of 0 or more as a source. While a node is being built this still sees the
// selection the user made, because the new node is selected only after Build has returned.
int32_t QorCreateCommand::GetSourceId() const {
    QorSelectionManager& selection = global_.GetSelection();
    if (selection.GetCount() != 1 || global_.GetWorld() == nullptr)
        return -1;
    const QorWorldNode* node = global_.GetWorld()->FindNode(selection.GetAt(0), false);
    return node != nullptr && node->GetRole() == QorWorldNode::kRoleLeaf ? node->GetId() : -1;
}

int QorCreateCommand::ExecuteCreateCommand(QorScriptContext& context, int32_t id) {
    if (id != kCreate)
        return 0;
    QorString typeWord;
    if (!context.GetString(typeWord, QorString("Object type missing.")))
        return -1;
    const QorCreateWord* word = QorCreateWords::Find(typeWord);
    // The null test has to come first, as IsWired reads the row.
    if (word == nullptr || !IsWired(*word))
        return context.SetError(QorString("Unknown object type."));
    // The name is not looked at in a test run.
    if (context.IsTestMode())
        return 1;

    QorString given;
    const bool hasName = !context.IsAtEnd();
    // GetString runs only when a token is left, so a missing name counts as read and leaves the
    // generated one in use. A failed read is remembered rather than answered at once, because the
    // name counter below has to advance first.
    const bool nameRead = !hasName || context.GetString(given, QorString("Object name was expected"));
    QorWorld* world = global_.GetWorld();
    QorStructGlobal* editing = global_.GetEditingState();
    // Generated even when a name was given: Build names the node with it, and the given name
    // replaces it later. The callback lets the generator ask the world whether a candidate is
    // still free.
    const QorString name =
        editing->GenerateNodeName(word->nameIndex, [world](const QorString& n) { return world->IsNameFree(n); });
    if (!nameRead)
        return -1;

    QorWorldNode* node = Build(*word, name);
    // Null means the registry had no descriptor for the class or no constructor came out of it;
    // BuildInto has already dropped the node by then.
    if (node == nullptr)
        return context.SetError(QorString("Unknown object type."));
    // Built beside the tree and recorded as it goes in: a node that runs out of memory on the
    // way leaves the world with its id.
    QorWorldNode* root = world->GetRoot();
    // Held while it goes in: the record dropped on the way must not take it with it.
    node->AddRef();
    // The steps are ordered so that the catch can tell how far they got. Whatever throws before
    // AddChild leaves nothing in the tree to remove, and the undo step is pushed last, once the
    // node is attached and selected.
    try {
        if (hasName)
            node->SetName(given);
        node->SetParentMatrix(MatrixIdentity());
        node->GetStack().Evaluate();
        // Made after the naming, so the undo text carries the final name: a node given the name
        // Box is recorded as "Create Box". The unique_ptr deletes the record if attaching or
        // selecting throws before release() hands it to the history.
        auto record = std::make_unique<QorHistoryRecord>(kUndoKind, QorString("Create ") + node->GetName());
        record->SetNode(0, node);
        root->AddChild(node);
        global_.GetSelection().SelectOnly(node->GetId());
        global_.GetHistory().PushUndo(record.release());
    } catch (...) {
        // The failure may have come before or after AddChild. Comparing the pointer found under
        // the id with the node makes sure that only this node is taken out, and only if it went
        // in.
        if (root->FindChildById(node->GetId()) == node)
            root->RemoveChildById(node->GetId(), true);
        // Gives up the count taken before the try; this must stay the last use of the node, which
        // may be destroyed here.
        node->Release();
        throw;
    }
    // The temporary count is no longer needed once the tree holds the node.
    node->Release();

    Send(QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QorNotice::kParam, 0);
    Send(QOR_MESSAGE_UI_SIDE_BAR_UPDATE, QorNotice::kParam, 0);
    // A negative page leaves the side bar on its current page, as for the light rows, which carry
    // -1.
    if (word->sideBarPage >= 0)
        Send(QOR_MESSAGE_UI_SIDE_BAR_SWITCH, QorNotice::kParam, word->sideBarPage);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, QorNotice::kParam, 0);
    editing->FocusActiveView();
    return 1;
}

// Separates the allocation from the assembly, so that one catch covers every step of BuildInto.
// The node is given the root as its parent here but joins the root's children only in
// ExecuteCreateCommand.
QorWorldNode* QorCreateCommand::Build(const QorCreateWord& word, const QorString& name) {
    QorWorld* world = global_.GetWorld();
    const NodeShape shape = ShapeOf(word.node);
    auto* node = new QorWorldNode(world, world->GetRoot(), shape.kind, QorWorldNode::kRoleLeaf, shape.typeCode,
                                  QorNodeProperties::CreateForTag(shape.propertiesTag));
    try {
        return BuildInto(word, name, *node);
    } catch (...) {
        // Out of memory before it joined the tree: a counted release destroys it and its subtree.
        node->AddRef();
        // The count goes from the one just taken back to none, which is what destroys a node
        // nobody else holds.
        node->Release();
        throw;
    }
}

// Names the node, adds the target child if the row asks for one, then appends the constructor. The
// result is the node passed in, or null after that node has been let go, so a caller must not use
// its own pointer after a null.
QorWorldNode* QorCreateCommand::BuildInto(const QorCreateWord& word, const QorString& name, QorWorldNode& built) {
    QorWorld* world = global_.GetWorld();
    const NodeShape shape = ShapeOf(word.node);
    QorWorldNode* node = &built;
    node->SetName(name);
    if (word.extra == QorCreateWord::kTarget) {
        // The target has the same kind as its light or camera but its own type code and plain
        // properties, and its name is the node's generated name with ".Target" added.
        auto* target = new QorWorldNode(world, node, shape.kind, QorWorldNode::kRoleLeaf, kTargetTypeCode,
                                        new QorNodeProperties());
        target->SetName(name + kTargetSuffix);
        target->SetTargetMode(QorWorldNode::kTargetTarget);
        target->SetNotListed(word.targetNotListed);
        node->SetTargetMode(QorWorldNode::kTargetComplex);
        // One of the two is moved at most. The directional light's row puts its target at 0, 0, 1
        // and the camera's row puts the camera itself at 0, 2, -2; with kPlaceNone both stay where
        // they were created.
        if (word.place == QorCreateWord::kPlaceTarget)
            Place(*target, word);
        else if (word.place == QorCreateWord::kPlaceNode)
            Place(*node, word);
        // From here the target is part of the node's subtree, so dropping the node drops it too.
        node->AddChild(target);
    }
    if (!AppendConstructor(word, *node)) {
        // Never attached: the world lets go of the node and its subtree.
        world->GetRoot()->AddChild(node);
        world->GetRoot()->RemoveChildById(node->GetId(), true);
        return nullptr;
    }
    return node;
}

// Returns false only before anything was appended. A missing or unsuitable source is no failure:
// the constructor then stays without one and the word still succeeds.
bool QorCreateCommand::AppendConstructor(const QorCreateWord& word, QorWorldNode& node) {
    QorModifierStack& stack = node.GetStack();
    const QorModifierDescriptor* descriptor = QorModifierStack::GetRegistry().FindByClassId(word.classId);
    if (descriptor == nullptr)
        return false;
    // Lights bypass the descriptor's Create, which has no parameter for the light type; the light
    // rows share one class id and differ by that type, 3 in the row of word 42 for instance.
    QorModifier* constructor = word.node == QorCreateWord::kLight
                                   ? new QorModifierCtrLight(&stack, descriptor, word.lightType, 0)
                                   : descriptor->Create(&stack, 0);
    if (constructor == nullptr)
        return false;
    stack.Append(constructor, descriptor, -1);
    // The static casts below are unchecked and trust the table: a row with a quick-edit extra must
    // carry the collapsed class, and one with kNewCurves the curves class. The two source cases
    // use dynamic_cast and skip a constructor of another type.
    switch (word.extra) {
    case QorCreateWord::kQuickPlane:
        static_cast<QorModifierCtrCollapsed*>(constructor)->BuildQuickEditPlane();
        break;
    case QorCreateWord::kQuickTetrahedron:
        static_cast<QorModifierCtrCollapsed*>(constructor)->BuildQuickEditTetrahedron();
        break;
    case QorCreateWord::kQuickCube:
        static_cast<QorModifierCtrCollapsed*>(constructor)->BuildQuickEditCube();
        break;
    case QorCreateWord::kSourceCurve:
        // Only a Curves node can be a curve source.
        if (const int32_t id = GetSourceId(); id >= 0) {
            const QorWorldNode* source = global_.GetWorld()->FindNode(id, false);
            if (auto* sourced = dynamic_cast<QorModifierCtrSourced*>(constructor);
                sourced != nullptr && source != nullptr && source->GetKind() == QorWorldNode::kKindCurves)
                sourced->SetSourceNode(QorModifierCtrSourced::kFirst, id);
        }
        break;
    case QorCreateWord::kLoftSection:
        if (const int32_t id = GetSourceId(); id >= 0) {
            const QorWorldNode* source = global_.GetWorld()->FindNode(id, false);
            if (auto* loft = dynamic_cast<QorModifierCtrSourceList*>(constructor);
                loft != nullptr && source != nullptr && source->GetKind() == QorWorldNode::kKindCurves) {
                loft->AddSource(id);
                // The list belongs to a constructor made just above, so index 0 is the section
                // that was added.
                loft->selectedIndex = 0;
            }
        }
        break;
    case QorCreateWord::kNewCurves: {
        QorCurves* curves = QorModifierCtrCurves::CreateCurves(&node);
        // The curves are filed with the manager before the constructor is pointed at them.
        global_.GetResourceManager().Add(curves);
        static_cast<QorModifierCtrCurves*>(constructor)->SetResource(curves);
        break;
    }
    // Reached for rows without an extra and for kTarget, whose child BuildInto has already made.
    default:
        break;
    }
    return true;
}
