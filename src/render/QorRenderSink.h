#pragma once

#include "core/QorString.h"

#include <cstdint>

// Where a render reports: log lines, the task caption and its progress, errors, and the command
// word it polls to stop early. The progress dialog is one sink; tests and the headless tools
// are others. A context without a sink reports nothing and is never stopped.
class QorRenderSink {
public:
    virtual ~QorRenderSink() = default;
    virtual void AddLine(const QorString& line) = 0;
    virtual void SetCaption(const QorString& caption) {}
    virtual void SetProgress(double fraction) {}
    // Why the render cannot go on.
    virtual void Error(const QorString& text) {}
    // 0 go on; anything else (stop, quit) ends a long step early.
    virtual int32_t GetCommandWord() const { return 0; }
};
