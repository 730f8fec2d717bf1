#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class QObject;

// A page's answer to the bus that waits for the end of a running script: a script of a thousand
// lines would otherwise rebuild the page a thousand times, where once after it shows the same.
// Outside a script the work runs at once.
class QorScriptDeferral {
public:
    explicit QorScriptDeferral(QObject* owner) : owner_(owner) {}

    // Runs the work now, or keeps it to run once when the event loop next turns; a key already kept
    // keeps its first place. Kept works run in the order they were first asked for; one run now
    // drops the kept one of its key.
    void Run(int32_t key, std::function<void()> work);

    bool IsPending() const { return !pending_.empty(); }

private:
    void RunPending();

    struct Work {
        int32_t key;
        std::function<void()> work;
    };
    QPointer<QObject> owner_;
    std::vector<Work> pending_;
    bool running_ = false;
};
