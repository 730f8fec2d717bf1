/*
 * Links the probes of a thread through outer_, so an inner probe hides the one around it until it
 * is destroyed; probes must therefore end in reverse order of their creation.
 */
#include "platform/QorPictureSizeProbe.h"

namespace {

thread_local QorPictureSizeProbe* t_probe = nullptr;

} // namespace

QorPictureSizeProbe::QorPictureSizeProbe() : outer_(t_probe) {
    t_probe = this;
}

QorPictureSizeProbe::~QorPictureSizeProbe() {
    t_probe = outer_;
}

bool QorPictureSizeProbe::Takes(int64_t width, int64_t height) {
    QorPictureSizeProbe* probe = t_probe;
    if (probe == nullptr)
        return false;
    if (!probe->seen_) {
        probe->seen_ = true;
        probe->width_ = width;
        probe->height_ = height;
    }
    return true;
}
