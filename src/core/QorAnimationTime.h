#pragma once

#include <atomic>

// The current animation time (in frames) and the auto-key switch that key setting and the control
// exchange read. The scene's animation record takes this over by deriving from it and installing
// itself; until then, and in tests, the built-in source is set directly.
class QorAnimationTime {
public:
    QorAnimationTime() = default;
    QorAnimationTime(const QorAnimationTime&) = delete;
    QorAnimationTime& operator=(const QorAnimationTime&) = delete;
    virtual ~QorAnimationTime();

    virtual double GetCurrentTime() const { return currentTime_; }
    virtual void SetCurrentTime(double frames) { currentTime_ = frames; }
    virtual bool IsAutoKey() const { return autoKey_; }
    virtual void SetAutoKey(bool on) { autoKey_ = on; }

    // The installed source, or the built-in one.
    static QorAnimationTime& Get();
    // Null goes back to the built-in source. The caller keeps ownership; a source that is
    // destroyed while installed uninstalls itself.
    static void Install(QorAnimationTime* source);

private:
    double currentTime_ = 0.0;
    bool autoKey_ = false;

    static std::atomic<QorAnimationTime*> installed_;
};
