#pragma once

#include <QIcon>

// The small pictures on the list pages' buttons (16 × 16), drawn as shapes.
namespace QorPageButtonIcons {

enum class Kind {
    kEnabled,
    kDisabled,
    kRemove,
    kCacheOn,
    kCacheOff,
    kEndResult,
    kCollapse,
    kCollapseAll,
    kDown,
    kUp,
    kAdd,
    kKey
};

QIcon Icon(Kind kind);

} // namespace QorPageButtonIcons
