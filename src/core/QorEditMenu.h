#pragma once

#include "core/QorString.h"

#include <cstdint>

// The Edit menu as the history manager sees it: items addressed by command id. The main frame
// implements it over its actions; texts arrive whole, with the shortcut after a tab.
class QorEditMenu {
public:
    static constexpr int32_t kUndoCommandId = 4352;
    static constexpr int32_t kRedoCommandId = 4353;

    virtual ~QorEditMenu() = default;
    virtual void SetItemText(int32_t commandId, const QorString& text) = 0;
    // A disabled item is also shown greyed.
    virtual void SetItemEnabled(int32_t commandId, bool enabled) = 0;
};
