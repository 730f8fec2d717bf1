/*
 * Runs the script words that select, rename, colour, move, group, copy, delete, swap and collapse
 * scene nodes, and hands the transform words on to another handler. Apart from "select" and the
 * grouping words, which can do without one, they start from the selected node. Arguments and most
 * conditions are checked before the test-mode return, so a test run reports them without changing
 * the scene. A word that edits the scene then pushes its undo record before it changes an existing
 * node, while the old state can still be read. Notices to the tree, side bar and views come last.
 */
#include "commands/QorNodeCommands.h"

#include "command/QorScriptContext.h"
#include "command/QorScriptManager.h"
#include "commands/QorHeldNode.h"
#include "commands/QorNotice.h"
#include "core/QorController.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "core/QorStructAnimation.h"
#include "engine/QorGlobal.h"
#include "scene/QorLinkNumbers.h"
#include "scene/QorNodeHierarchy.h"
#include "scene/QorSceneServices.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <array>
#include <memory>

namespace {

// The four words that make a group node.
struct GroupWord {
    int32_t id;
    // Role, type code and operation go unchanged to AddGroup and must fit together within a row.
    int32_t role;
    int32_t typeCode;
    int32_t csgOperation;
    // Used when the script gives no name.
    const char* defaultName;
    // Ends in a space, since the node's name is appended to it for the undo step's text.
    const char* description;
    const char* nameExpected;
};

// Group starts from the first row and replaces it by the one whose id matches, so each id routed
// there needs a row.
constexpr std::array<GroupWord, 4> kGroupWords = {{
    {QorNodeCommands::kGroup, QorWorldNode::kRoleGroup, 4, QorWorldNode::kCSGAdd, "Group", "Create Group ",
     "Group name expected."},
    {QorNodeCommands::kCSGAdd, QorWorldNode::kRoleCSG, 5, QorWorldNode::kCSGAdd, "ADD", "Create CSG Add ",
     "CSG Add name expected."},
    {QorNodeCommands::kCSGSub, QorWorldNode::kRoleCSG, 6, QorWorldNode::kCSGSub, "SUB", "Create CSG Sub ",
     "CSG Sub name expected."},
    {QorNodeCommands::kCSGAnd, QorWorldNode::kRoleCSG, 7, QorWorldNode::kCSGAnd, "AND", "Create CSG And ",
     "CSG And name expected."},
}};

// The option words of "select" that add a whole kind (-1 any).
struct SelectAllWord {
    // Compared exactly as typed, unlike the keywords of the mode words, which are lowered first.
    const char* word;
    int32_t kind;
};

constexpr std::array<SelectAllWord, 5> kSelectAllWords = {{
    {"-all", -1},
    {"-allobjects", QorWorldNode::kKindObject},
    {"-allcurves", QorWorldNode::kKindCurves},
    {"-alllights", QorWorldNode::kKindLight},
    {"-allcameras", QorWorldNode::kKindCamera},
}};

// Names under which Color looks up the node's colour controllers, one for each channel.
constexpr std::array<const char*, 3> kColorTracks = {"Color.Red", "Color.Green", "Color.Blue"};

// Marks the node that another one aims at. Parent, Group, Copy, Delete, Swap and Collapse refuse
// such a node, since its place is tied to its owner.
bool IsTarget(const QorWorldNode& node) {
    return node.GetTargetMode() == QorWorldNode::kTargetTarget;
}

// The caller gives the record up with this call: Group and Copy release their unique_ptr into it,
// and nobody here frees a record afterwards.
void Push(QorGlobal& global, QorHistoryRecord* record) {
    global.GetHistory().PushUndo(record);
}

// A rename's undo step gives back the name, not the place the sort gave the node: a refused line
// puts the tree's order back. Where the tree stood sorted, only the renamed node moves.
void PutBackOrderWhenRefused(QorScriptManager& scripts, QorWorldNode& node) {
    // Must run before the sort, because it reads the places the nodes have now.
    QorWorld* world = node.GetWorld();
    if (world == nullptr || world->GetRoot() == nullptr)
        return;
    QorWorldNode* parent = node.GetParent();
    // One remembered index is enough here. If the node stood at 4 and the sort moves it to 1, the
    // take-back moves the child at 1 back to 4. A node without a parent takes the longer way
    // below.
    if (parent != nullptr && world->IsSortedUnder(world->GetServices().GetTreeSortFlags())) {
        scripts.AddLineTakeBack(
            [held = QorHoldNode(node), holder = QorHoldNode(*parent), index = parent->IndexOfChild(&node)] {
                // The place is looked up again, since the sort has moved the node since the index
                // was read. When the node is no longer a child of this parent, nothing is moved.
                const int32_t now = holder->IndexOfChild(held.get());
                if (index >= 0 && now >= 0)
                    holder->MoveChild(static_cast<size_t>(now), static_cast<size_t>(index));
            });
        return;
    }
    // In a tree that was not sorted before, the sort may move many nodes, so the child orders of
    // the whole tree are kept, from the root down.
    QorWorldNode& root = *world->GetRoot();
    scripts.AddLineTakeBack(
        [held = QorHoldNode(root), orders = root.ReadChildOrders()] { QorWorldNode::PutChildOrders(orders); });
}

} // namespace

// Returns 0 for an id that belongs neither to the cases below nor to the range of the transform
// words.
int QorNodeCommands::ExecuteNodeCommand(QorScriptContext& context, int32_t id) {
    switch (id) {
    case kSelect:
        return Select(context);
    case kSelectChildIndex:
        return SelectChild(context, true);
    case kSelectChildName:
        return SelectChild(context, false);
    case kRename:
        return Rename(context);
    case kColor:
        return Color(context);
    case kParent:
        return Parent(context);
    case kGroup:
    case kCSGAdd:
    case kCSGSub:
    case kCSGAnd:
        return Group(context, id);
    case kCopy:
        return Copy(context);
    case kDelete:
        return Delete(context);
    case kSwap:
        return Swap(context);
    case kCollapse:
        return Collapse(context);
    default:
        // Both ends of the range are included. The transform handler's own result is passed back
        // as it is.
        return id >= QorNodeTransformWords::kFirst && id <= QorNodeTransformWords::kLast
                   ? transforms_.HandleCommand(context, id)
                   : 0;
    }
}

// The pointer is not tested, so a world must exist before a node word runs.
QorWorld& QorNodeCommands::World() const {
    return *global_.GetWorld();
}

QorWorldNode* QorNodeCommands::SelectedNode() const {
    return QorNodeHierarchy::GetSelectedNode(World(), global_.GetSelection());
}

// An absent name is a success with an empty string, which callers recognise by IsEmpty; false
// means that a name was there but could not be read. The name is cleared first, so nothing from
// the caller's variable can pass for one.
bool QorNodeCommands::ReadOptionalName(QorScriptContext& context, const char* message, QorString& name) {
    name = QorString();
    return context.IsAtEnd() || context.GetString(name, QorString(message));
}

// Sends the notices in the order listed, with the same parameters for each. Color sends its own,
// because its view notice carries 1.
void QorNodeCommands::SendAll(std::initializer_list<int32_t> ids) const {
    for (const int32_t id : ids)
        Send(id, QorNotice::kParam, 0);
}

// The first word is either an option or already the node's name. The plain name and "-set" do the
// same: both make the node the only one selected.
int QorNodeCommands::Select(QorScriptContext& context) {
    QorString first;
    if (!context.GetString(first, QorString(kNodeNameExpected)))
        return -1;
    // Option words as typed: "-ALL" is a name.
    const SelectAllWord* all = nullptr;
    for (const SelectAllWord& word : kSelectAllWords) {
        if (first == QorString(word.word))
            all = &word;
    }
    const bool none = first == QorString("-none");
    const bool invert = first == QorString("-invert");
    const bool add = first == QorString("-add");
    const bool remove = first == QorString("-remove");
    QorString name = first;
    // These three take the name from the next word, which is not compared with the options again.
    // "-set -all" therefore selects a node named "-all".
    if (add || remove || first == QorString("-set")) {
        if (!context.GetString(name, QorString(kNodeNameExpected)))
            return -1;
    }
    // The name is looked up only past this point, so a test run accepts a name that no node has.
    if (context.IsTestMode())
        return 1;

    QorSelectionManager& selection = global_.GetSelection();
    if (all != nullptr) {
        selection.SelectAll(all->kind, World());
    } else if (none) {
        selection.Clear();
    } else if (invert) {
        selection.Invert(World());
    } else {
        QorWorldNode* node = World().FindNodeByName(name, false);
        if (node == nullptr)
            return context.SetError(QorString(kNoNodeWithName));
        if (add)
            selection.Add(node->GetId());
        else if (remove)
            selection.Remove(node->GetId());
        else
            selection.SelectOnly(node->GetId());
    }
    SendAll({QorNotice::kSide, QorNotice::kView});
    return 1;
}

// The parent is the currently selected node, and the child is looked up before the test-mode
// return, so a missing child is an error in a test run too.
int QorNodeCommands::SelectChild(QorScriptContext& context, bool byIndex) {
    QorWorldNode* node = SelectedNode();
    if (node == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    QorWorldNode* child = nullptr;
    if (byIndex) {
        int32_t index = 0;
        if (!context.GetInt(index, QorString("Child index expected.")))
            return -1;
        // The index is not checked here; a null child is how an index without a node shows.
        child = node->GetChild(index);
        if (child == nullptr)
            return context.SetError(QorString("No child node exist for that index value."));
    } else {
        QorString name;
        if (!context.GetString(name, QorString("Child name expected.")))
            return -1;
        child = QorNodeHierarchy::FindChildByName(*node, name);
        if (child == nullptr)
            return context.SetError(QorString("No child node exist with that name."));
    }
    if (context.IsTestMode())
        return 1;
    global_.GetSelection().SelectOnly(child->GetId());
    SendAll({QorNotice::kSide, QorNotice::kView});
    return 1;
}

// The syntax is checked in every run, but whether the name is free only in a run that executes.
int QorNodeCommands::Rename(QorScriptContext& context) {
    QorWorldNode* node = SelectedNode();
    if (node == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    QorString name;
    if (!context.GetString(name, QorString("New name expected.")))
        return -1;
    if (context.IsTestMode())
        return 1;
    // Its own name counts as used; the side bar shows the old name again.
    if (name.IsEmpty() || !World().IsNameFree(name)) {
        Send(QorNotice::kSide, QorNotice::kParam, 0);
        return context.SetError(QorString("New name is already used or is incorrect."));
    }
    auto* record = new QorHistoryRecord(QorHistoryKind::kNodeChangeName, QorString("Change Name to ") + name);
    record->SetTarget(node);
    // The old name has to be stored before SetName or SetNameSorted replaces it; the step's text
    // shows the new one.
    record->SetString(0, node->GetName());
    Push(global_, record);
    // With automatic sorting on, the new name may also move the node, so its place is remembered
    // first. Otherwise the name changes and the order stays.
    if (const QorStructGlobal* editing = global_.GetEditingState();
        editing != nullptr && editing->treeSortFlags[QorStructGlobal::kSortAutomatic] != 0) {
        PutBackOrderWhenRefused(global_.GetScriptManager(), *node);
        node->SetNameSorted(name);
    } else
        node->SetName(name);
    SendAll({QorNotice::kTree, QorNotice::kSide});
    return 1;
}

int QorNodeCommands::Color(QorScriptContext& context) {
    QorWorldNode* node = SelectedNode();
    if (node == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    QorColor color;
    if (!context.GetColor(color, QorString(QorScriptContext::kColorExpected)))
        return -1;
    if (context.IsTestMode())
        return 1;
    auto* record =
        new QorHistoryRecord(QorHistoryKind::kNodeChangeColor, QorString("Change Color of ") + node->GetName());
    record->SetTarget(node);
    // The colour before the change, which undo needs; it has to be read ahead of SetColor.
    record->SetDependencyLink(0, node->GetColor());
    Push(global_, record);
    node->SetColor(color);
    // With auto key on, the colour channels get a key at the current time. A channel without a
    // controller is passed over.
    if (const QorStructAnimation* animation = global_.GetAnimation(); animation != nullptr && animation->IsAutoKey()) {
        for (const char* track : kColorTracks) {
            if (QorController* controller = node->GetColorTracks().Find(QorString(track)))
                controller->SetKeyAtCurrentTime();
        }
    }
    Send(QorNotice::kSide, QorNotice::kParam, 0);
    Send(QorNotice::kView, 1, 0);
    Send(QorNotice::kAnim, QorNotice::kParam, 0);
    return 1;
}

// Moves the selected node under the named one. The tree conditions are checked in test runs as
// well, so the parent must already exist then.
int QorNodeCommands::Parent(QorScriptContext& context) {
    QorWorldNode* node = SelectedNode();
    if (node == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    QorString name;
    if (!context.GetString(name, QorString("New parent node name expected.")))
        return -1;
    if (IsTarget(*node))
        return context.SetError(QorString(kComplexChild));
    QorWorldNode* parent = World().FindNodeByName(name, false);
    if (parent == nullptr)
        return context.SetError(QorString("No new parent node with that name has been found."));
    if (parent->GetRole() == QorWorldNode::kRoleLeaf)
        return context.SetError(QorString("The new parent node can not accept any children."));
    QorWorldNode* old = node->GetParent();
    // Already in place: the word succeeds and leaves no undo step.
    if (old == parent)
        return 1;
    // Neither the node itself nor anything below it can take it, and the root has nowhere to go.
    if (old == nullptr || QorNodeHierarchy::IsInSubtree(*parent, *node))
        return context.SetError(QorString(kNewParentIsChild));
    // A tree its own scene file refuses would be lost work.
    if (!QorNodeHierarchy::Fits(node, *parent, 1))
        return context.SetError(QorString(QorNodeHierarchy::kTooDeep));
    if (context.IsTestMode())
        return 1;

    // The new parent's room before the step is recorded: the move cannot then run out halfway.
    parent->ReserveChildren(1);
    auto* record = new QorHistoryRecord(QorHistoryKind::kNodeMove,
                                        QorString("Move ") + node->GetName() + " to " + parent->GetName());
    record->SetNode(0, node);
    record->SetNode(1, parent);
    record->SetNode(2, old);
    // The old place among the siblings is read before the move, because afterwards the node is no
    // longer in the old parent's list.
    record->SetInt(0, QorNodeHierarchy::IndexOfChild(*old, *node));
    Push(global_, record);
    QorNodeHierarchy::MoveTo(*node, *parent);
    // The moved node ends as the only one selected, even if several were selected before.
    global_.GetSelection().SelectOnly(node->GetId());
    SendAll({QorNotice::kTree, QorNotice::kSide, QorNotice::kView});
    return 1;
}

// Makes a group near the selected node, and what happens depends on that node. With a leaf Cube
// under A, the result is A > Group > Cube. With A itself selected, the group becomes a new child
// of A and nothing else moves.
int QorNodeCommands::Group(QorScriptContext& context, int32_t id) {
    const GroupWord* word = &kGroupWords[0];
    for (const GroupWord& row : kGroupWords) {
        if (row.id == id)
            word = &row;
    }
    QorString name;
    if (!ReadOptionalName(context, word->nameExpected, name))
        return -1;
    // Without a selection the root serves as reference, so the group is made directly under it.
    QorWorldNode* reference = SelectedNode();
    if (reference == nullptr)
        reference = World().GetRoot();
    if (IsTarget(*reference))
        return context.SetError(QorString(kComplexChild));
    const bool leaf = reference->GetRole() == QorWorldNode::kRoleLeaf;
    // A leaf cannot hold the group, so the leaf's parent takes it. A leaf without a parent ends in
    // the error below.
    QorWorldNode* parent = leaf ? reference->GetParent() : reference;
    if (parent == nullptr)
        return context.SetError(QorString(kNoParent));
    // The new node, and a leaf one level below it.
    if (!QorNodeHierarchy::Fits(leaf ? reference : nullptr, *parent, leaf ? 2 : 1))
        return context.SetError(QorString(QorNodeHierarchy::kTooDeep));
    if (context.IsTestMode())
        return 1;

    // For example, a CSG Sub word without a name creates a node called "SUB".
    if (name.IsEmpty())
        name = word->defaultName;
    // The step is made before the group: once the group is in the tree, it is recorded.
    auto record = std::make_unique<QorHistoryRecord>(
        QorHistoryKind::kNodeCreateGroup, QorString(word->description) + name + " under " + reference->GetName());
    // Slot 2 holds the parent and slot 1 the reference; slot 0 stays for the group, which does not
    // exist yet.
    record->SetNode(2, parent);
    record->SetNode(1, reference);
    QorWorldNode* group =
        QorNodeHierarchy::AddGroup(World(), *parent, word->role, word->typeCode, word->csgOperation, name);
    record->SetNode(0, group);
    try {
        // The group's room for the leaf before the step is recorded: the move cannot then run out.
        if (leaf)
            group->ReserveChildren(1);
        // The unique_ptr lets go before the history is called. If making room fails instead, the
        // record is still owned here and is freed as the exception leaves.
        Push(global_, record.release());
    } catch (...) {
        // Not recorded: the group leaves the tree and, with its last reference, the world.
        group->AddRef();
        // The extra reference taken above keeps the group alive while its parent lets it go; the
        // Release that follows gives that reference back.
        parent->RemoveChildById(group->GetId(), false);
        group->Release();
        // Thrown on, so that the caller still learns of the failure after the tree is restored.
        throw;
    }
    // Comes last, when the step is recorded and the room is reserved. A reference that can hold
    // children stays where it is.
    if (leaf)
        QorNodeHierarchy::MoveTo(*reference, *group);
    global_.GetSelection().SelectOnly(group->GetId());
    SendAll({QorNotice::kTree, QorNotice::kSide, QorNotice::kView});
    return 1;
}

// Copies the selected node and selects the copy. All conditions are checked first, so neither the
// link numbers nor the tree are touched by a refused word.
int QorNodeCommands::Copy(QorScriptContext& context) {
    QorWorldNode* node = SelectedNode();
    if (node == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    QorString name;
    if (!ReadOptionalName(context, "New node name expected.", name))
        return -1;
    // A second target under its owner would no longer be the one it aims at.
    if (IsTarget(*node))
        return context.SetError(QorString(kComplexChild));
    if (node->GetParent() == nullptr)
        return context.SetError(QorString(kNoParent));
    if (context.IsTestMode())
        return 1;

    // A copy of "Cube" is then called "Cube Copy".
    if (name.IsEmpty())
        name = node->GetName() + " Copy";
    // The copy links to what the node depends on, numbering a record in each of those nodes; the
    // numbers are saved with them, so a refused copy gives them back once its links have gone.
    global_.GetScriptManager().AddTakeBack([this, numbers = QorLinkNumbers::Read(*node)] {
        // The world is asked for again when the take-back runs, since the closure keeps no pointer
        // to it; without a world there is nothing to give back.
        if (const QorWorld* world = global_.GetWorld())
            numbers.GiveBack(*world);
    });
    // The step is made before the copy: once the copy is in the tree, it is recorded.
    auto record = std::make_unique<QorHistoryRecord>(QorHistoryKind::kNodeCopy, QorString("Copy ") + node->GetName());
    record->SetNode(0, nullptr);
    QorWorldNode* copy = QorNodeHierarchy::Copy(*node, name);
    record->SetNode(0, copy);
    try {
        Push(global_, record.release());
    } catch (...) {
        // Not recorded: the copy leaves the tree and, with its last reference, the world.
        copy->AddRef();
        // The copy's own parent is asked, as QorNodeHierarchy::Copy chose the place. The reference
        // taken before keeps the copy valid through the removal, as for the group above.
        copy->GetParent()->RemoveChildById(copy->GetId(), false);
        copy->Release();
        throw;
    }
    global_.GetSelection().SelectOnly(copy->GetId());
    SendAll({QorNotice::kTree, QorNotice::kSide, QorNotice::kView});
    return 1;
}

// Removes the selected node from the tree. The root, a target and a node without a parent are
// refused, the root first, so that it gets its own message rather than the one about the parent.
int QorNodeCommands::Delete(QorScriptContext& context) {
    QorWorldNode* node = SelectedNode();
    if (node == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    if (node->GetRole() == QorWorldNode::kRoleRoot)
        return context.SetError(QorString(kIsRoot));
    if (IsTarget(*node))
        return context.SetError(QorString(kComplexChild));
    QorWorldNode* parent = node->GetParent();
    if (parent == nullptr)
        return context.SetError(QorString(kNoParent));
    if (context.IsTestMode())
        return 1;

    // The record keeps the node, hidden, and its place among its siblings.
    auto* record = new QorHistoryRecord(QorHistoryKind::kNodeDelete, QorString("Delete ") + node->GetName());
    record->SetNode(0, node);
    // Read before the deletion, while the node still stands among its siblings.
    record->SetInt(0, QorNodeHierarchy::IndexOfChild(*parent, *node));
    Push(global_, record);
    QorNodeHierarchy::Delete(*node);
    SendAll({QorNotice::kTree, QorNotice::kSide, QorNotice::kView, QorNotice::kAnim});
    // Done after the notices and only if there is an editing state; the word succeeds either way.
    if (QorStructGlobal* editing = global_.GetEditingState())
        editing->FocusActiveView();
    return 1;
}

// Exchanges two nodes of the same parent. The partner is the second selected node, else the named
// one, else the next sibling.
int QorNodeCommands::Swap(QorScriptContext& context) {
    QorWorldNode* first = SelectedNode();
    if (first == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    QorString name;
    if (!ReadOptionalName(context, kNodeNameExpected, name))
        return -1;
    QorWorldNode* parent = first->GetParent();
    if (parent == nullptr)
        return context.SetError(QorString(kNoParent));
    if (IsTarget(*first))
        return context.SetError(QorString(kComplexChild));
    const QorSelectionManager& selection = global_.GetSelection();
    // Checked before a partner is sought, so three selected nodes are refused even if a name was
    // given.
    if (selection.GetCount() >= 3)
        return context.SetError(QorString("At most two nodes can be selected for swap operation."));
    QorWorldNode* second = nullptr;
    // With two nodes selected the selection decides, and a name on the line is read but not used.
    if (selection.GetCount() == 2) {
        second = World().FindNode(selection.GetAt(1), false);
        if (second == nullptr)
            return context.SetError(QorString(kNoNodeWithName));
    } else if (!name.IsEmpty()) {
        second = World().FindNodeByName(name, false);
        if (second == nullptr)
            return context.SetError(QorString(kNoNodeWithName));
    } else {
        // The next sibling: a node at index 2 is paired with the child at 3. For the last child
        // there is none, and the null result becomes an error.
        second = parent->GetChild(QorNodeHierarchy::IndexOfChild(*parent, *first) + 1);
        if (second == nullptr)
            return context.SetError(QorString("The selected node was the last one in the group."));
    }
    // The partner must name the same parent and also be found in that parent's list. A named node
    // from another branch fails here.
    if (second->GetParent() != parent || QorNodeHierarchy::IndexOfChild(*parent, *second) < 0)
        return context.SetError(QorString("The nodes have different parents."));
    if (IsTarget(*second))
        return context.SetError(QorString(kComplexChild));
    if (context.IsTestMode())
        return 1;

    auto* record = new QorHistoryRecord(QorHistoryKind::kNodeSwap,
                                        QorString("Swap ") + first->GetName() + " <-> " + second->GetName());
    // The two nodes are enough for the step, without their places: exchanging the same pair once
    // more restores the order.
    record->SetNode(0, first);
    record->SetNode(1, second);
    Push(global_, record);
    QorNodeHierarchy::SwapSiblings(*first, *second);
    SendAll({QorNotice::kTree, QorNotice::kSide, QorNotice::kView});
    return 1;
}

// Takes away a group that holds exactly one child.
int QorNodeCommands::Collapse(QorScriptContext& context) {
    QorWorldNode* group = SelectedNode();
    if (group == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    if (group->GetRole() == QorWorldNode::kRoleRoot)
        return context.SetError(QorString(kIsRoot));
    if (group->GetRole() == QorWorldNode::kRoleLeaf)
        return context.SetError(QorString("Selected node is a leaf."));
    // An empty group is refused just as one with two children: the record has one slot for the
    // child, and it must be filled.
    if (group->GetChildCount() != 1)
        return context.SetError(QorString("Selected node does not have a single child."));
    if (IsTarget(*group))
        return context.SetError(QorString(kComplexChild));
    QorWorldNode* parent = group->GetParent();
    if (parent == nullptr)
        return context.SetError(QorString(kNoParent));
    if (context.IsTestMode())
        return 1;

    auto* record = new QorHistoryRecord(QorHistoryKind::kNodeCollapse, QorString("Collapse ") + group->GetName());
    // Group, parent and child are stored while they are still linked; after Dissolve the group
    // could no longer be asked for its child.
    record->SetNode(0, group);
    record->SetNode(1, parent);
    record->SetNode(2, group->GetChild(0));
    // The group leaves the selection before anything moves: telling the views may run out of
    // memory, and the tree is then as it was.
    global_.GetSelection().Remove(group->GetId());
    Push(global_, record);
    QorNodeHierarchy::Dissolve(*group);
    SendAll({QorNotice::kTree, QorNotice::kSide, QorNotice::kView});
    return 1;
}
