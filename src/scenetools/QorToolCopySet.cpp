/*
 * Keeps a tool's clones of one source node at a requested number and finally turns them into an
 * undo step. Resize builds a fresh batch under the root and swaps it for the old one; the tool
 * then places the copies through GetAt, and Commit hands them to a history record. Clear takes the
 * copies out of the scene, whereas Release gives up the set's references and leaves the scene
 * alone. An entry in copies_ stands for one reference taken in Resize, so entries must not be
 * dropped without a Release.
 */
#include "scenetools/QorToolCopySet.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "platform/QorPrompts.h"
#include "scene/QorNodeHierarchy.h"
#include "scene/QorTransformFinite.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSceneTool.h"

#include <string>

namespace {

constexpr int32_t kGroupTypeCode = 4;

} // namespace

QorToolCopySet::QorToolCopySet(QorWorld* world, QorWorldNode* source) : world_(world), source_(source) {}

QorToolCopySet::~QorToolCopySet() {
    Release();
}

bool QorToolCopySet::Resize(int64_t count) {
    if (count < 0)
        count = 0;
    // An unchanged number keeps the nodes already made, so a tool can call this on every Compute
    // and merely move them.
    if (count == static_cast<int64_t>(copies_.size()))
        return true;
    if (count > kAskAbove && !confirmed_) {
        const std::string text = "This makes " + std::to_string(count) + " copies of the node. Continue?";
        if (QorPrompt::MessageBox(text, "", QorPromptButtons::kYesNo, QorPromptIcon::kQuestion) !=
            QorPromptAnswer::kYes)
            return false;
        confirmed_ = true;
    }
    if (source_ == nullptr || world_ == nullptr) {
        Clear();
        return count == 0;
    }
    QorWorldNode* root = world_->GetRoot();
    // Noted before the first Clone, so that the failure path can hand back the ids the clones
    // used.
    const int32_t firstId = world_->GetNextId();
    // The new copies are made beside the tree and put in whole: memory that runs out part way
    // leaves the copies shown before as they were, and no id used.
    std::vector<QorWorldNode*> made;
    try {
        // With the room reserved up front push_back does not allocate, so a clone that has its
        // reference is sure to be in made when the catch block releases it.
        made.reserve(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) {
            QorWorldNode* copy = source_->Clone();
            copy->AddRef();
            made.push_back(copy);
        }
        for (QorWorldNode* copy : made) {
            // The clone keeps the source's parent; the copy lives under the root, and undo detaches
            // it from there.
            copy->SetParent(root);
            root->AddChild(copy);
        }
    } catch (...) {
        for (QorWorldNode* copy : made) {
            // The failure may come before some clones were attached, hence the test by pointer.
            // Detaching precedes Release because the reference keeps the node alive until then.
            if (root->FindChildById(copy->GetId()) == copy)
                root->RemoveChildById(copy->GetId(), true);
            copy->Release();
        }
        world_->GiveBackIds(firstId);
        throw;
    }
    Clear();
    copies_ = std::move(made);
    return true;
}

void QorToolCopySet::Clear() {
    for (QorWorldNode* copy : copies_) {
        QorWorldNode* parent = copy->GetParent();
        // The lookup must yield this very node: a copy that has already left its parent is skipped
        // and just released.
        if (parent != nullptr && parent->FindChildById(copy->GetId()) == copy)
            parent->RemoveChildById(copy->GetId(), false);
    }
    Release();
}

void QorToolCopySet::Release() {
    for (QorWorldNode* copy : copies_)
        copy->Release();
    copies_.clear();
}

void QorToolCopySet::Commit(const QorSceneTool& tool, int32_t kind, const char* description, bool createGroup,
                            const QorString& groupName, QorWorldNode* movedSource, const QorNodeXForm* sourceBefore) {
    if (sourceBefore == nullptr)
        movedSource = nullptr;
    if ((copies_.empty() && movedSource == nullptr) || world_ == nullptr)
        return;
    auto* record = new QorHistoryRecord(kind, description);
    if (createGroup && !copies_.empty()) {
        QorWorldNode* root = world_->GetRoot();
        QorWorldNode* group =
            QorNodeHierarchy::AddGroup(*world_, *root, QorWorldNode::kRoleGroup, kGroupTypeCode, 0, groupName);
        group->SetParentMatrix(MatrixIdentity());
        for (QorWorldNode* copy : copies_)
            QorNodeHierarchy::MoveTo(*copy, *group);
        record->SetNode(0, group);
    } else {
        for (size_t i = 0; i < copies_.size(); ++i)
            record->SetNode(static_cast<int>(i), copies_[i]);
    }
    if (movedSource != nullptr) {
        // The only entry with a transform: undo swaps it back instead of taking the node out.
        const int index = record->GetNodeCount();
        // The source goes behind what is already recorded: at index 3 after three loose copies, at
        // index 1 after a group, at index 0 without copies.
        record->SetNode(index, movedSource);
        record->SetTransform(index, sourceBefore->Clone());
    }
    // Once the set is empty, a later Clear finds nothing to remove and the committed copies stay
    // in the scene.
    Release();
    const QorSceneToolContext& context = tool.GetContext();
    if (context.history != nullptr)
        context.history->PushUndo(record);
    else
        delete record;
}

bool QorToolCopySet::IsFinite() const {
    for (const QorWorldNode* copy : copies_)
        if (!QorTransformFinite::IsSubtreeFinite(*copy))
            return false;
    return true;
}
