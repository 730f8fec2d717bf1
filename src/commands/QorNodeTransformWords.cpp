/*
 * Runs the script words that place, show, key and sort nodes, and those that open or set a node's
 * properties. HandleCommand picks a method by id. Words that act on a node take the selected one,
 * read what is left of their arguments from the context, and then return 1 in test mode before
 * they touch the scene. On a real run the words that alter a placement or the tree order arrange
 * the way back first, as an undo record or a take-back in the script manager, then make the change
 * and send notices to the interface. World, selection, history and editing state are all reached
 * through global_.
 */
#include "commands/QorNodeTransformWords.h"

#include "command/QorScriptContext.h"
#include "command/QorScriptManager.h"
#include "commands/QorHeldNode.h"
#include "commands/QorNotice.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "scene/QorNodeHierarchy.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorTransformFinite.h"
#include "scene/QorTransformKeyUndo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <array>
#include <memory>

namespace {

// The same texts as in QorNodeCommands, so that both handlers refuse in the same words; change
// them together.
constexpr const char* kSelectedNodeExpected = "Selected node expected.";
constexpr const char* kIsRoot = "Selected node is a root.";

// The four words that take a vector and a mode.
struct TransformWord {
    int32_t id;
    // Shown when something follows the vector but cannot be read as a string. A string that names
    // no mode does not lead here.
    const char* modeExpected;
};

// Transform starts from the first row, so an id without a row here would report the move message.
constexpr std::array<TransformWord, 4> kTransformWords = {{
    {QorNodeTransformWords::kMove, "Move mode expected."},
    {QorNodeTransformWords::kScale, "Scale mode expected."},
    {QorNodeTransformWords::kRotate, "Rotate mode expected."},
    {QorNodeTransformWords::kPivot, "Move pivot mode expected."},
}};

// A word's place in this list is its index into QorStructGlobal::treeSortFlags, so the two orders
// have to agree: "reverse" writes entry 2.
constexpr std::array<const char*, 4> kSortFlagWords = {"class", "alpha", "reverse", "auto"};

// kSet replaces the stored vector and is what a line without a mode gets; the other two change the
// placement relative to what it is now.
enum class Mode { kSet, kWorld, kLocal };

// Changes the transform only. The w of the vector is passed on as its own argument for kSet, while
// the world forms of move, scale and pivot drop it.
void Apply(QorNodeXForm& xform, int32_t id, Mode mode, const QorVector& v) {
    switch (id) {
    case QorNodeTransformWords::kMove:
        if (mode == Mode::kSet)
            xform.SetTranslate(v.x, v.y, v.z, v.w);
        else if (mode == Mode::kWorld)
            xform.Translate(v.x, v.y, v.z);
        else
            xform.TranslateLocal(v);
        break;
    case QorNodeTransformWords::kScale:
        // Scaling has one relative form: 2 2 2 with "world" and 2 2 2 with "local" both end in
        // ScaleAboutPivot(2, 2, 2).
        if (mode == Mode::kSet)
            xform.SetScale(v.x, v.y, v.z, v.w);
        else
            xform.ScaleAboutPivot(v.x, v.y, v.z);
        break;
    case QorNodeTransformWords::kRotate:
        if (mode == Mode::kSet)
            xform.SetRotate(v.x, v.y, v.z, v.w);
        else if (mode == Mode::kWorld)
            xform.Rotate(v);
        else
            xform.RotateLocal(v);
        break;
    // Stands for kPivot, the one id left of the four that Transform is called with. A fifth word
    // added without its own case would move the pivot.
    default:
        if (mode == Mode::kSet)
            xform.SetPivot(v.x, v.y, v.z, v.w);
        else if (mode == Mode::kWorld)
            xform.MovePivot(v.x, v.y, v.z);
        else
            xform.MovePivotLocal(v);
        break;
    }
}

// The placement words keep no undo step: the node's four vectors and its visibility as they are
// now are put back when the line is refused, so that a refused word changes nothing.
void PutBackPlacementWhenRefused(QorScriptManager& scripts, QorWorldNode& node) {
    const QorNodeXForm& xform = node.GetTransform();
    // The lambda shares ownership, so the node still exists when the line is refused, even if it
    // has left the tree by then.
    const std::shared_ptr<QorWorldNode> held = QorHoldNode(node);
    // The captures copy the values at this moment, so this has to be called before the change;
    // called after it, the new placement would be put back.
    scripts.AddTakeBack([held, translate = xform.GetTranslate(), rotate = xform.GetRotate(), scale = xform.GetScale(),
                         pivot = xform.GetPivot(), visible = xform.IsVisible()] {
        QorNodeXForm& transform = held->GetTransform();
        transform.SetTranslate(translate.x, translate.y, translate.z, translate.w);
        transform.SetRotate(rotate.x, rotate.y, rotate.z, rotate.w);
        transform.SetScale(scale.x, scale.y, scale.z, scale.w);
        transform.SetPivot(pivot.x, pivot.y, pivot.z, pivot.w);
        transform.SetVisible(visible);
        // The matrices are rebuilt from the restored vectors first, and only then does the node
        // update from them.
        transform.UpdateMatrices();
        held->UpdateTransform();
    });
}

} // namespace

// Returns 0 for an id that is not handled here. The methods return 1 when done, -1 when the parser
// failed, and the result of SetError when they refuse.
int QorNodeTransformWords::HandleCommand(QorScriptContext& context, int32_t id) {
    switch (id) {
    case kResetXForm:
        return ResetXForm(context);
    case kFreezeXForm:
        return FreezeXForm(context);
    case kParameters:
        return Parameters(context);
    case kSort:
        return Sort(context);
    case kSortFlags:
        return SortFlags(context);
    case kKey:
        return Key(context);
    case kMove:
    case kScale:
    case kRotate:
    case kPivot:
        return Transform(context, id);
    case kVisible:
        return Visible(context);
    case kProperties:
        return Properties(context);
    default:
        return 0;
    }
}

// A world has to be set whenever a word that needs a node runs, in test mode too, because
// SelectedNode comes before the test mode check.
QorWorld& QorNodeTransformWords::World() const {
    return *global_.GetWorld();
}

// Null when there is no selected node; callers check for that before they read arguments or change
// anything.
QorWorldNode* QorNodeTransformWords::SelectedNode() const {
    return QorNodeHierarchy::GetSelectedNode(World(), global_.GetSelection());
}

// Used by Sort and SortFlags. It works from the root whatever is selected, and does nothing in a
// world without one. The orders are read while the take-back is built, so that step must stay
// ahead of SortTree.
void QorNodeTransformWords::SortWholeTree() const {
    QorWorldNode* root = World().GetRoot();
    if (root == nullptr)
        return;
    // A sort keeps no undo step: a refused line puts every list back in the order it had.
    global_.GetScriptManager().AddLineTakeBack(
        [held = QorHoldNode(*root), orders = root->ReadChildOrders()] { QorWorldNode::PutChildOrders(orders); });
    root->SortTree();
}

// Drops the node's own placement, pivot included, so the node may jump, where FreezeXForm keeps it
// in place. The root is refused before the test mode check, so a test run reports it as well.
int QorNodeTransformWords::ResetXForm(QorScriptContext& context) {
    QorWorldNode* node = SelectedNode();
    if (node == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    if (node->GetRole() == QorWorldNode::kRoleRoot)
        return context.SetError(QorString(kIsRoot));
    if (context.IsTestMode())
        return 1;
    auto* record = new QorHistoryRecord(QorHistoryKind::kNodeResetXForm, QorString("Reset XForm ") + node->GetName());
    record->SetTarget(node);
    // A clone, because the live transform is overwritten below and undo needs the old values.
    record->SetTransform(0, node->GetTransform().Clone());
    global_.GetHistory().PushUndo(record);
    QorNodeXForm& xform = node->GetTransform();
    xform.SetTranslate(0.0, 0.0, 0.0, 0.0);
    xform.SetRotate(0.0, 0.0, 0.0, 0.0);
    // One, not zero, is the neutral scale; zero would flatten the node.
    xform.SetScale(1.0, 1.0, 1.0, 0.0);
    xform.SetPivot(0.0, 0.0, 0.0, 0.0);
    xform.UpdateMatrices();
    node->UpdateTransform();
    Send(QorNotice::kSide, QorNotice::kParam, 0);
    Send(QorNotice::kView, QorNotice::kParam, 0);
    Send(QorNotice::kAnim, QorNotice::kParam, 0);
    return 1;
}

// Moves the node's own matrix into its parent matrix and then clears its translation, rotation and
// scale, so the node stays where it is while its own values start again from neutral.
int QorNodeTransformWords::FreezeXForm(QorScriptContext& context) {
    QorWorldNode* node = SelectedNode();
    if (node == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    if (node->GetRole() == QorWorldNode::kRoleRoot)
        return context.SetError(QorString(kIsRoot));
    // Comes before the cloning, so a test run creates no node.
    if (context.IsTestMode())
        return 1;
    // The clone, taken before the change, is what undo copies back; hidden and unlinked it takes
    // no part in the scene meanwhile, nor numbers in the nodes the node depends on.
    QorWorldNode* clone = node->CloneUnlinked();
    // Held until the record holds it: a word refused before then lets it go, and its id with it.
    const auto held = QorHoldNode(*clone);
    clone->SetHidden(true);
    clone->DeactivateLinks();
    auto* record = new QorHistoryRecord(QorHistoryKind::kNodeFreezeXForm, QorString("Freeze XForm ") + node->GetName());
    record->SetTarget(node);
    // Slot 0 is the live node and slot 1 the clone with the old state.
    record->SetNode(0, node);
    record->SetNode(1, clone);
    global_.GetHistory().PushUndo(record);
    // The product needs the node's old matrix, so it is taken before the vectors are cleared. With
    // a parent shift of 5 and an own shift of 2 along x, the parent matrix becomes a shift of 7
    // and the own one 0: the node is still at 7.
    QorNodeXForm& xform = node->GetTransform();
    // Under its current parent, so a node below a moved group stays where it is shown.
    node->SetParentMatrix(QorMatrix::Multiply(node->GetParentMatrix(), xform.GetMatrix()));
    // The pivot is left as it is, unlike in ResetXForm.
    xform.SetTranslate(0.0, 0.0, 0.0, 0.0);
    xform.SetRotate(0.0, 0.0, 0.0, 0.0);
    xform.SetScale(1.0, 1.0, 1.0, 0.0);
    xform.UpdateMatrices();
    node->UpdateTransform();
    Send(QorNotice::kSide, QorNotice::kParam, 0);
    Send(QorNotice::kView, QorNotice::kParam, 0);
    Send(QorNotice::kAnim, QorNotice::kParam, 0);
    return 1;
}

// The root is accepted here. A node without properties still gives 1, while Properties returns 0
// for it.
int QorNodeTransformWords::Parameters(QorScriptContext& context) {
    QorWorldNode* node = SelectedNode();
    if (node == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    if (context.IsTestMode())
        return 1;
    // No step here: the window takes its own before its first change, so that opening it changes
    // nothing and a word run meanwhile is not taken into the window's step. The dialog itself comes
    // from the interface's window factory; without one nothing opens.
    if (QorNodeProperties* properties = node->GetProperties())
        properties->OpenDialog(node);
    return 1;
}

// Needs no selected node. The optional word only decides whether the tree view is told; the sort
// runs either way.
int QorNodeTransformWords::Sort(QorScriptContext& context) {
    QorString word;
    if (!context.IsAtEnd() && !context.GetString(word, QorString("'-refresh' was expected.")))
        return -1;
    if (context.IsTestMode())
        return 1;
    SortWholeTree();
    if (word == QorString("-refresh"))
        Send(QorNotice::kTree, QorNotice::kParam, 0);
    return 1;
}

// Takes a flag name and a switch. Both are checked before the test mode return, so a test run
// finds a wrong word in either.
int QorNodeTransformWords::SortFlags(QorScriptContext& context) {
    constexpr const char* kFlagExpected = "[class, alpha, reverse, auto] was expected.";
    constexpr const char* kSwitchExpected = "[-on, -off, -toggle] was expected.";
    QorString flag;
    if (!context.GetString(flag, QorString(kFlagExpected)))
        return -1;
    int index = -1;
    for (int i = 0; i < static_cast<int>(kSortFlagWords.size()); ++i) {
        if (flag == QorString(kSortFlagWords[i]))
            index = i;
    }
    if (index < 0)
        return context.SetError(QorString(kFlagExpected));
    QorString setting;
    if (!context.GetString(setting, QorString(kSwitchExpected)))
        return -1;
    const bool on = setting == QorString("-on");
    const bool off = setting == QorString("-off");
    const bool toggle = setting == QorString("-toggle");
    if (!on && !off && !toggle)
        return context.SetError(QorString(kSwitchExpected));
    // Without an editing state there is no flag to write, and the word succeeds without a change.
    QorStructGlobal* editing = global_.GetEditingState();
    if (context.IsTestMode() || editing == nullptr)
        return 1;
    // The take-back refers to the flag itself and not to this local name, so it stays valid after
    // the return for as long as the editing state exists.
    uint8_t& value = editing->treeSortFlags[static_cast<size_t>(index)];
    // The flags keep no undo step: a refusal puts this one back itself.
    global_.GetScriptManager().AddTakeBack([&value, kept = value] { value = kept; });
    // A toggle counts any value but 0 as on: 0 becomes 1, and 1 becomes 0.
    value = on ? 1 : off ? 0 : static_cast<uint8_t>(value != 0 ? 0 : 1);
    // Tested after the write, so switching the automatic flag on sorts at once, and switching it
    // off leaves the tree as it is.
    if (editing->treeSortFlags[QorStructGlobal::kSortAutomatic] != 0) {
        SortWholeTree();
        Send(QorNotice::kTree, QorNotice::kParam, 0);
    }
    return 1;
}

// SetKeys is given the history and takes care of the undo step, so none is pushed here.
int QorNodeTransformWords::Key(QorScriptContext& context) {
    QorWorldNode* node = SelectedNode();
    if (node == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    if (context.IsTestMode())
        return 1;
    // Undone by the XForm record's own kind; it holds the keys set, so a step costs what it sets.
    QorTransformKeyUndo::SetKeys(global_.GetHistory(), *node, QorString("XForm Key") + node->GetName());
    Send(QorNotice::kSide, QorNotice::kParam, 0);
    return 1;
}

// Shared by move, scale, rotate and pivot, which differ only in their mode message and in their
// case in Apply.
int QorNodeTransformWords::Transform(QorScriptContext& context, int32_t id) {
    const TransformWord* word = &kTransformWords[0];
    for (const TransformWord& row : kTransformWords) {
        if (row.id == id)
            word = &row;
    }
    QorWorldNode* node = SelectedNode();
    if (node == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    QorVector vector;
    // Not finite, it would poison every matrix below the node.
    if (!context.GetFiniteVector(vector, QorString(kVectorExpected)))
        return -1;
    Mode mode = Mode::kSet;
    if (!context.IsAtEnd()) {
        QorString text;
        if (!context.GetString(text, QorString(word->modeExpected)))
            return -1;
        // Lower case first, so "World" and "LOCAL" count as modes. Any other word leaves kSet: 1 0
        // 0 alone sets the vector, 1 0 0 World adds to the placement.
        text.MakeLower();
        if (text == QorString("world"))
            mode = Mode::kWorld;
        else if (text == QorString("local"))
            mode = Mode::kLocal;
    }
    if (context.IsTestMode())
        return 1;
    PutBackPlacementWhenRefused(global_.GetScriptManager(), *node);
    // A finite vector can still give a result that is not (1e308 degrees, a scale past the range).
    if (!QorTransformFinite::Change(*node, [&](QorNodeXForm& xform) { Apply(xform, id, mode, vector); }))
        return context.SetError(QorString(kNotFiniteResult));
    Send(QorNotice::kXForm, QorNotice::kParam, 0);
    Send(QorNotice::kView, QorNotice::kParam, 0);
    return 1;
}

// Only the flag changes, so no matrices are rebuilt, and the root is accepted.
int QorNodeTransformWords::Visible(QorScriptContext& context) {
    QorWorldNode* node = SelectedNode();
    if (node == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    bool visible = false;
    if (!context.GetBool(visible, QorString(QorScriptContext::kBoolExpected)))
        return -1;
    if (context.IsTestMode())
        return 1;
    PutBackPlacementWhenRefused(global_.GetScriptManager(), *node);
    node->GetTransform().SetVisible(visible);
    Send(QorNotice::kXForm, QorNotice::kParam, 0);
    Send(QorNotice::kView, QorNotice::kParam, 0);
    return 1;
}

// Reads the '.' and leaves the rest of the line to the node's own properties object, whose result
// is returned unchanged.
int QorNodeTransformWords::Properties(QorScriptContext& context) {
    QorWorldNode* node = SelectedNode();
    if (node == nullptr)
        return context.SetError(QorString(kSelectedNodeExpected));
    if (!context.ExpectOperator(QorString("'.' was expected after class name.")))
        return -1;
    QorNodeProperties* properties = node->GetProperties();
    if (properties == nullptr)
        return 0;
    // Copied beforehand because ScriptSet works on the live object, and ShowChange needs the old
    // state beside the new one. The copy is freed on return.
    const std::unique_ptr<QorNodeProperties> before(properties->Clone());
    // Called in test mode too, since the rest of the line is read in there; the context tells it
    // which kind of run this is.
    const int result = properties->ScriptSet(node, context);
    if (result == 1 && !context.IsTestMode()) {
        properties->ShowChange(*node, *before);
        Send(QorNotice::kView, QorNotice::kParam, 0);
    }
    return result;
}
