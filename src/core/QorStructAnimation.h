#pragma once

#include "core/QorAnimationTime.h"
#include "core/QorChunk.h"

#include <cstdint>

class QorMessageManager;

// The scene's animation range, playback range and current time (in frames), and the playing and
// auto-key switches. It is the engine's animation-time source: constructing one installs it, so
// key setting and the control exchange read its current time and auto-key switch, and
// destroying it goes back to the built-in source.
//
// Chunk 0x8600, always 50 bytes: header | start, end, playback start, playback end, current time
// (f64 each) | playing u8 | auto key u8.
class QorStructAnimation : public QorAnimationTime {
public:
    static constexpr int32_t kChunkSize = 50;

    // Reset, then installed as the animation time.
    QorStructAnimation();
    ~QorStructAnimation() override;

    // Range 0 to 100, playback 0 to 100, current time 0, not playing, auto key off.
    void Reset();

    double GetCurrentTime() const override { return currentTime_; }
    void SetCurrentTime(double frames) override { currentTime_ = frames; }
    bool IsAutoKey() const override { return autoKey_ != 0; }
    void SetAutoKey(bool on) override { autoKey_ = on ? 1 : 0; }

    double GetStart() const { return start_; }
    void SetStart(double frames) { start_ = frames; }
    double GetEnd() const { return end_; }
    void SetEnd(double frames) { end_ = frames; }
    double GetPlaybackStart() const { return playbackStart_; }
    void SetPlaybackStart(double frames) { playbackStart_ = frames; }
    double GetPlaybackEnd() const { return playbackEnd_; }
    void SetPlaybackEnd(double frames) { playbackEnd_ = frames; }
    // While set, the animation tool bar advances the current time at every idle pass.
    bool IsPlaying() const { return playing_ != 0; }
    void SetPlaying(bool on) { playing_ = on ? 1 : 0; }

    int32_t GetSaveSize(int flags) const { return kChunkSize; }
    int Save(uint8_t* buffer, int offset) const;
    // Another tag or version is skipped by its length and the record kept. A chunk shorter than
    // 50 bytes or cut short, or a time that is not a finite number, fails with QOR_LOAD_FAILED
    // and changes nothing.
    int Load(const QorLoadBuffer& buffer, int offset);

    // One pass of idle-time playback, the animation tool bar's step: while playing, a time below
    // the playback start first jumps to it, then the time moves one frame on and
    // QOR_MESSAGE_ANIMATION_SETTIME (255, 0) goes out under "QorStructAnimation" (no bus: nothing
    // is sent). At the playback end it stops playing instead. True while playback goes on.
    bool IdleStep(QorMessageManager* bus);

private:
    double start_ = 0.0;
    double end_ = 100.0;
    double playbackStart_ = 0.0;
    double playbackEnd_ = 100.0;
    double currentTime_ = 0.0;
    uint8_t playing_ = 0;
    uint8_t autoKey_ = 0;
};
