#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class QorHistoryRecord;
class QorString;
class QorSurface;

// Undo records that keep a surface's state as a run of ints (the editors' selection forms): the surface
// in slot 0, the action as string 0, the node that holds the surface as target.
namespace QorSurfaceWordsRecord {

// A record of the given kind holding the words; not pushed.
QorHistoryRecord* Make(QorSurface& surface, int32_t kind, const QorString& action, const std::vector<int32_t>& words);
// A record of the words capture gives, pushed onto the surface's history manager; capture runs only
// when a record is pushed. False when nothing was: undo disabled for this one record (the surface's own
// path turns it back on) or no manager.
bool Push(QorSurface& surface, int32_t kind, const QorString& action,
          const std::function<std::vector<int32_t>()>& capture);
// The ints the record holds.
std::vector<int32_t> Words(const QorHistoryRecord& record);

} // namespace QorSurfaceWordsRecord
