/*
 * Packs a run of ints into an undo record and reads them back in the same order. Push decides
 * whether a record is wanted, has Make build it from what capture returns, and hands it to the
 * manager. Nothing here interprets the words, so whoever captures them and whoever reads them must
 * agree on the layout.
 */
#include "scene/QorSurfaceWordsRecord.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorString.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceUndoText.h"
#include "scene/QorWorldNode.h"

#include <cstddef>

namespace QorSurfaceWordsRecord {

QorHistoryRecord* Make(QorSurface& surface, int32_t kind, const QorString& action, const std::vector<int32_t>& words) {
    QorSurfaceInfoList* list = surface.GetSurfaceInfoList();
    auto* record = new QorHistoryRecord(kind, QorSurfaceUndoText(surface, action));
    // A surface outside a list gets a null target; slot 0 still names the surface.
    record->SetTarget(list != nullptr ? list->GetOwner() : nullptr);
    record->SetSurface(0, &surface);
    record->SetFirstString(action);
    // Sized by its last int first.
    record->SetInt(static_cast<int>(words.size()) - 1, 0);
    for (size_t i = 0; i < words.size(); ++i)
        record->SetInt(static_cast<int>(i), words[i]);
    return record;
}

bool Push(QorSurface& surface, int32_t kind, const QorString& action,
          const std::function<std::vector<int32_t>()>& capture) {
    if (!surface.IsUndoEnabled()) {
        // The surface's own path turns undo back on for the next record.
        surface.RecordUndo(action);
        return false;
    }
    QorHistoryManager* manager = QorSurface::GetHistoryManager();
    if (manager == nullptr)
        return false;
    // Capture reads the surface at this moment, so Push has to come before the edit.
    manager->PushUndo(Make(surface, kind, action, capture()));
    return true;
}

std::vector<int32_t> Words(const QorHistoryRecord& record) {
    std::vector<int32_t> words(static_cast<size_t>(record.GetIntCount()));
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = record.GetInt(static_cast<int>(i));
    return words;
}

} // namespace QorSurfaceWordsRecord
