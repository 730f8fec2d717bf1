/*
 * Turns edits in a properties window into undo steps by comparing and merging records in their
 * saved form. BeginWindowChange must run before the live record changes, because MakeRecord copies
 * it at that moment. EndWindowChange then drops a step without effect, Close adds the copy from
 * after the edit, and Restored builds the record that undo gives back.
 */
#include "scene/QorNodePropertiesHistory.h"

#include "core/QorChunk.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorldNode.h"

#include <typeinfo>
#include <vector>

namespace QorNodePropertiesHistory {

namespace {

// The saved bytes serve as the comparison, so a field counts as soon as its kind saves it. Size
// and content both come from virtual calls and must agree.
std::vector<uint8_t> Bytes(const QorNodeProperties& properties) {
    std::vector<uint8_t> bytes(static_cast<size_t>(properties.GetSaveSize(0)));
    properties.Save(bytes.data(), 0);
    return bytes;
}

bool Unchanged(const QorHistoryRecord& record, const QorWorldNode& node) {
    const QorNodeProperties* held = record.GetModifierCopy(0);
    const QorNodeProperties* live = node.GetProperties();
    // A missing record on either side counts as changed, so the step is kept.
    return held != nullptr && live != nullptr && Bytes(*held) == Bytes(*live);
}

} // namespace

bool IsOpenWindowStep(const QorHistoryManager& history, const QorWorldNode& node) {
    const QorHistoryRecord* newest = history.GetUndoAt(0);
    return newest != nullptr && newest->IsOpen() && newest->GetKind() == QorHistoryKind::kNodeChangeProperties &&
           newest->GetTarget() == &node;
}

QorHistoryRecord* MakeRecord(QorWorldNode& node) {
    const QorNodeProperties* properties = node.GetProperties();
    if (properties == nullptr)
        return nullptr;
    auto* record = new QorHistoryRecord(QorHistoryKind::kNodeChangeProperties,
                                        QorString("Properties Change of ") + node.GetName());
    record->SetTarget(&node);
    record->SetModifierCopy(0, properties->Clone());
    // The history takes the properties as the window's changes leave them when it seals the step.
    record->SetOpen(true);
    return record;
}

void BeginWindowChange(QorHistoryManager& history, QorWorldNode& node) {
    if (!IsOpenWindowStep(history, node))
        history.PushUndo(MakeRecord(node));
}

void EndWindowChange(QorHistoryManager& history, const QorWorldNode& node) {
    // The first test also ensures that there is a newest step to dereference in the second.
    if (!IsOpenWindowStep(history, node) || !Unchanged(*history.GetUndoAt(0), node))
        return;
    history.DiscardNewestUndo();
    history.UpdateEditMenu();
}

bool Close(QorHistoryRecord& record) {
    const auto* node = dynamic_cast<const QorWorldNode*>(record.GetTarget());
    const QorNodeProperties* held = record.GetModifierCopy(0);
    const QorNodeProperties* live = node != nullptr ? node->GetProperties() : nullptr;
    // Nothing to compare: the record closes without a second copy, and Restored will return the
    // first one whole.
    if (held == nullptr || live == nullptr)
        return true;
    if (Bytes(*held) == Bytes(*live))
        return false;
    record.SetModifierCopy(1, live->Clone());
    return true;
}

QorNodeProperties* Restored(const QorHistoryRecord& record, const QorNodeProperties* live) {
    const QorNodeProperties* before = record.GetModifierCopy(0);
    const QorNodeProperties* after = record.GetModifierCopy(1);
    if (before == nullptr)
        return nullptr;
    // A byte offset means the same field only within one class, so the merge needs all three
    // records to be of the same type.
    if (after == nullptr || live == nullptr || typeid(*before) != typeid(*live) || typeid(*after) != typeid(*live))
        return before->Clone();
    const std::vector<uint8_t> was = Bytes(*before);
    const std::vector<uint8_t> edited = Bytes(*after);
    std::vector<uint8_t> merged = Bytes(*live);
    if (was.size() != edited.size() || was.size() != merged.size())
        return before->Clone();
    // Suppose the window changed a curves node's hidden from 0 to 1 and a word then set quality
    // from 1 to 2. Only byte 24, hidden, differs between the copies, so it returns to 0 while
    // quality stays 2.
    for (size_t i = 0; i < merged.size(); ++i)
        if (was[i] != edited[i])
            merged[i] = was[i];
    // The merged bytes go into a clone, so the live record is untouched even when loading them
    // fails.
    QorNodeProperties* restored = live->Clone();
    if (restored->Load(QorLoadBuffer(merged.data(), static_cast<int32_t>(merged.size())), 0) < 0) {
        delete restored;
        return before->Clone();
    }
    return restored;
}

} // namespace QorNodePropertiesHistory
