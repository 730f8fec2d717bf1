#include "scene/QorTransformUndo.h"

#include "core/QorHistoryRecord.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorWorldNode.h"

namespace QorTransformUndo {

QorHistoryRecord* MakeRecord(const QorString& description, const std::vector<QorWorldNode*>& nodes) {
    std::vector<QorWorldNode*> kept;
    for (QorWorldNode* node : nodes)
        if (node != nullptr)
            kept.push_back(node);
    if (kept.empty())
        return nullptr;
    auto* record = new QorHistoryRecord(kKind, description);
    record->SetTarget(kept.front());
    for (size_t i = 0; i < kept.size(); ++i) {
        const int slot = static_cast<int>(i);
        record->SetNode(slot, kept[i]);
        record->SetTransform(slot, kept[i]->GetTransform().Clone());
        record->SetAnimatable(slot, kept[i]->GetColorTracks().Clone());
        record->SetDependencyLink(slot, kept[i]->GetColor());
    }
    return record;
}

} // namespace QorTransformUndo
