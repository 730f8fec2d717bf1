#pragma once

#include "core/QorSceneFile.h"

#include <cstdint>

// The scene file's save limit lowered for a test, and put back when it ends.
class SaveLimit {
public:
    explicit SaveLimit(uint32_t bytes) { QorSceneFileTestHooks::SetSaveLimit(bytes); }
    ~SaveLimit() { QorSceneFileTestHooks::SetSaveLimit(0); }
    SaveLimit(const SaveLimit&) = delete;
    SaveLimit& operator=(const SaveLimit&) = delete;
};
