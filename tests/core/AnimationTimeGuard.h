#pragma once

#include "core/QorAnimationTime.h"

namespace core_test {

// Sets the built-in time source for one test and puts it back afterwards.
class AnimationTimeGuard {
public:
    AnimationTimeGuard(double time, bool autoKey) {
        QorAnimationTime::Get().SetCurrentTime(time);
        QorAnimationTime::Get().SetAutoKey(autoKey);
    }
    ~AnimationTimeGuard() {
        QorAnimationTime::Get().SetCurrentTime(0.0);
        QorAnimationTime::Get().SetAutoKey(false);
    }
};

} // namespace core_test
