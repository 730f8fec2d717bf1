#pragma once

#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"

#include <cstdint>
#include <unordered_map>

// The records of a surface-info list by id, gathered once for a writer that looks up the record
// of every surface of an object: each id gives the list's first record with it, as
// QorSurfaceInfoList::FindById does. Valid while the list does not change.
class QorSurfaceRecordIndex {
public:
    // Null for no list or an id no record has.
    const QorSurfaceInfo* Find(const QorSurfaceInfoList* list, int32_t id) {
        if (list == nullptr)
            return nullptr;
        if (list != list_) {
            list_ = list;
            records_.clear();
            records_.reserve(static_cast<size_t>(list->GetCount()));
            for (int i = 0; i < list->GetCount(); ++i)
                if (const QorSurfaceInfo* record = list->GetAt(i))
                    records_.emplace(record->GetId(), record);
        }
        const auto found = records_.find(id);
        return found != records_.end() ? found->second : nullptr;
    }

private:
    const QorSurfaceInfoList* list_ = nullptr;
    std::unordered_map<int32_t, const QorSurfaceInfo*> records_;
};
