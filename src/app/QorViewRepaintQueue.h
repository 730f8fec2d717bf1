#pragma once

#include <QObject>

#include <vector>

class CQorEditView;

// One repaint per view for each gesture. A view asked to redraw is only marked; the marked views
// are handed to Qt's update once the input event or the command line that asked has been handled
// (a queued call, held while a command line or a view's input handler runs, so events handled inside
// one, such as by the Escape poll of a long operation, paint nothing half done). However many
// bus messages a gesture sends, each view paints once, after it.
class QorViewRepaintQueue : public QObject {
public:
    // The interface thread's queue.
    static QorViewRepaintQueue& Get();

    // Marks the view; it repaints once the outermost handler has returned.
    void Request(CQorEditView& view);
    // A view going away, or one that has just painted what is there now.
    void Forget(const CQorEditView& view);
    bool IsPending(const CQorEditView& view) const;

    // Handlers that may send many messages hold the queue while they run; the outermost release
    // lets the marked views through. A release runs on the way out of a handler (from destructors
    // among them) and lets nothing through: one that runs out of memory as it posts leaves the marked
    // views to the next post. A hold keeps to the event loop it was taken in: a modal
    // dialog opened inside the handler runs a loop of its own, whose views paint as it goes.
    void Hold();
    void Release();
    bool IsHeld() const;
    // A modal dialog runs (inside a held handler or not): until it ends, requests go through.
    void OpenDialog();
    void CloseDialog();

    // Hands every marked view its update now: it paints when the event loop next turns.
    void Flush();

    class Scope {
    public:
        Scope() { Get().Hold(); }
        ~Scope() { Get().Release(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

private:
    void Post();

    std::vector<CQorEditView*> pending_;
    // Each hold taken (its event-loop level) and each dialog running (no level), innermost last.
    static constexpr int kDialog = -1;
    std::vector<int> holds_;
    bool posted_ = false;
};
