#include "command/QorKeyState.h"

#include "core/QorCancel.h"

namespace {

uint8_t Pick(int side, uint8_t left, uint8_t right, uint8_t either) {
    if (side == QorKeyState::kLeft)
        return left;
    if (side == QorKeyState::kRight)
        return right;
    return either;
}

} // namespace

void QorKeyState::Refresh() {
    auto down = [this](int32_t code) -> uint8_t { return input_ != nullptr && input_->IsKeyDown(code) ? 1 : 0; };
    leftShift_ = down(kLeftShift);
    rightShift_ = down(kRightShift);
    leftCtrl_ = down(kLeftCtrl);
    rightCtrl_ = down(kRightCtrl);
    leftAlt_ = down(kLeftAlt);
    rightAlt_ = down(kRightAlt);
    shift_ = leftShift_ | rightShift_;
    ctrl_ = leftCtrl_ | rightCtrl_;
    alt_ = leftAlt_ | rightAlt_;
}

bool QorKeyState::IsShiftDown(int side) {
    Refresh();
    return Pick(side, leftShift_, rightShift_, shift_) != 0;
}

bool QorKeyState::IsAltDown(int side) {
    Refresh();
    return Pick(side, leftAlt_, rightAlt_, alt_) != 0;
}

bool QorKeyState::IsCtrlDown(int side) {
    Refresh();
    return Pick(side, leftCtrl_, rightCtrl_, ctrl_) != 0;
}

void QorKeyState::SetDrain(DrainFunction drain) {
    drain_ = std::move(drain);
    drainThread_ = std::this_thread::get_id();
}

bool QorKeyState::IsCancelRequested() {
    // The drain pumps the window system's queue, which belongs to one thread; a drain that ends up
    // polling again (a paint that checks for cancel) must not pump from inside itself.
    if (drain_ && !draining_ && std::this_thread::get_id() == drainThread_) {
        draining_ = true;
        drain_(*this);
        draining_ = false;
    }
    return QorCancel::IsCancelRequested();
}

void QorKeyState::SetCancelFlag() {
    QorCancel::Set();
}

void QorKeyState::ClearCancelFlag() {
    QorCancel::Clear();
}
