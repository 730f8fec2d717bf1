#pragma once

#include <QIcon>

#include <cstdint>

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
// The icon of a surface record's kind (1 polygonal, 2 NURBS, 3 sphere, 4 quadric, 5 torus, 6 height
// field), 18 × 16; another kind gives a plain frame.
QIcon SurfaceKindIcon(int32_t kind);

} // namespace QorPageButtonIcons
