#include "app/QorViewRepaintQueue.h"

#include "app/CQorEditView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <algorithm>
#include <new>

QorViewRepaintQueue& QorViewRepaintQueue::Get() {
    static QorViewRepaintQueue queue;
    return queue;
}

void QorViewRepaintQueue::Request(CQorEditView& view) {
    if (std::find(pending_.begin(), pending_.end(), &view) == pending_.end())
        pending_.push_back(&view);
    if (!IsHeld())
        Post();
}

void QorViewRepaintQueue::Forget(const CQorEditView& view) {
    pending_.erase(std::remove(pending_.begin(), pending_.end(), &view), pending_.end());
}

bool QorViewRepaintQueue::IsPending(const CQorEditView& view) const {
    return std::find(pending_.begin(), pending_.end(), &view) != pending_.end();
}

namespace {

// Deeper than the window's nesting of layouts from a side bar page up to the views' splitter.
constexpr int kLayoutLevels = 12;

int LoopLevel() {
    return QThread::currentThread()->loopLevel();
}

} // namespace

bool QorViewRepaintQueue::IsHeld() const {
    return !holds_.empty() && holds_.back() != kDialog && holds_.back() >= LoopLevel();
}

void QorViewRepaintQueue::OpenDialog() {
    holds_.push_back(kDialog);
    if (!pending_.empty())
        Post();
}

void QorViewRepaintQueue::CloseDialog() {
    Release();
}

void QorViewRepaintQueue::Hold() {
    holds_.push_back(LoopLevel());
}

void QorViewRepaintQueue::Release() {
    if (holds_.empty())
        return;
    holds_.pop_back();
    if (IsHeld() || pending_.empty())
        return;
    try {
        Post();
    } catch (const std::bad_alloc&) {
    }
}

void QorViewRepaintQueue::Post() {
    if (posted_ || QCoreApplication::instance() == nullptr)
        return;
    // Marked once the call is queued: a post that runs out of memory leaves the next request to post.
    QMetaObject::invokeMethod(
        this,
        [this] {
            posted_ = false;
            // Still inside a handler (an event loop turned within it): its release posts again.
            if (!IsHeld())
                Flush();
        },
        Qt::QueuedConnection);
    posted_ = true;
}

void QorViewRepaintQueue::Flush() {
    // Layouts the gesture changed are laid out first, each level of the window in a pass of its
    // own (a widget's new size asks its parent's layout in turn): a view resized by them paints as
    // it resizes (an OpenGL widget does) and is done with, rather than painting again at once.
    for (int level = 0; level < kLayoutLevels; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The update may come back here (a view forgotten as it goes): work on the list taken.
    std::vector<CQorEditView*> views;
    views.swap(pending_);
    for (CQorEditView* view : views)
        view->UpdatePane();
}
