#include "app/QorViewRepaintQueue.h"

#include "app/CQorEditView.h"

#include <QCoreApplication>

#include <algorithm>

QorViewRepaintQueue& QorViewRepaintQueue::Get() {
    static QorViewRepaintQueue queue;
    return queue;
}

void QorViewRepaintQueue::Request(CQorEditView& view) {
    if (std::find(pending_.begin(), pending_.end(), &view) == pending_.end())
        pending_.push_back(&view);
    if (holds_ == 0)
        Post();
}

void QorViewRepaintQueue::Forget(const CQorEditView& view) {
    pending_.erase(std::remove(pending_.begin(), pending_.end(), &view), pending_.end());
}

bool QorViewRepaintQueue::IsPending(const CQorEditView& view) const {
    return std::find(pending_.begin(), pending_.end(), &view) != pending_.end();
}

void QorViewRepaintQueue::Hold() {
    ++holds_;
}

void QorViewRepaintQueue::Release() {
    if (holds_ > 0 && --holds_ == 0 && !pending_.empty())
        Post();
}

void QorViewRepaintQueue::Post() {
    if (posted_ || QCoreApplication::instance() == nullptr)
        return;
    posted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            posted_ = false;
            // Still inside a handler (an event loop turned within it): its release posts again.
            if (holds_ == 0)
                Flush();
        },
        Qt::QueuedConnection);
}

void QorViewRepaintQueue::Flush() {
    // The update may come back here (a view forgotten as it goes): work on the list taken.
    std::vector<CQorEditView*> views;
    views.swap(pending_);
    for (CQorEditView* view : views)
        view->UpdatePane();
}
