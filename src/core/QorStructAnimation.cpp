/*
 * Holds the scene's time settings, stores them in a chunk and moves the current time on during
 * idle-time playback. Save and Load walk the same fields in the same order, so a field added to
 * one has to be added to the other and to the chunk size. IdleStep works on the same fields and
 * tells listeners about the new time through the bus.
 */
#include "core/QorStructAnimation.h"

#include "core/QorChunkTags.h"
#include "core/QorMessageManager.h"

#include <cmath>

namespace {

// Turns infinity and NaN into the same failure as a short read, so Load can test one offset for
// both.
int ReadTime(const QorLoadBuffer& buffer, int offset, double& value) {
    offset = QorChunk::ReadDouble(buffer, offset, value);
    return (offset >= 0 && std::isfinite(value)) ? offset : QOR_LOAD_FAILED;
}

} // namespace

QorStructAnimation::QorStructAnimation() {
    Reset();
    QorAnimationTime::Install(this);
}

QorStructAnimation::~QorStructAnimation() {
    // Before this record's fields go, so that no reader of the time can reach them.
    if (&QorAnimationTime::Get() == this)
        QorAnimationTime::Install(nullptr);
}

void QorStructAnimation::Reset() {
    start_ = 0.0;
    end_ = 100.0;
    playbackStart_ = 0.0;
    playbackEnd_ = 100.0;
    currentTime_ = 0.0;
    playing_ = 0;
    autoKey_ = 0;
}

int QorStructAnimation::Save(uint8_t* buffer, int offset) const {
    // The five doubles and two bytes below take 5 * 8 + 2 = 42 bytes, which leaves 8 of the 50 for
    // the header.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_ANIMATION_TIME, QorStructAnimation::GetSaveSize(0));
    offset = QorChunk::WriteDouble(buffer, offset, start_);
    offset = QorChunk::WriteDouble(buffer, offset, end_);
    offset = QorChunk::WriteDouble(buffer, offset, playbackStart_);
    offset = QorChunk::WriteDouble(buffer, offset, playbackEnd_);
    offset = QorChunk::WriteDouble(buffer, offset, currentTime_);
    offset = QorChunk::WriteUInt8(buffer, offset, playing_);
    return QorChunk::WriteUInt8(buffer, offset, autoKey_);
}

int QorStructAnimation::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_ANIMATION_TIME, header, chunk, next))
        return next;
    double start = 0, end = 0, playbackStart = 0, playbackEnd = 0, current = 0;
    uint8_t playing = 0, autoKey = 0;
    next = ReadTime(chunk, next, start);
    next = ReadTime(chunk, next, end);
    next = ReadTime(chunk, next, playbackStart);
    next = ReadTime(chunk, next, playbackEnd);
    next = ReadTime(chunk, next, current);
    next = QorChunk::ReadUInt8(chunk, next, playing);
    next = QorChunk::ReadUInt8(chunk, next, autoKey);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // Assigned after the last read has succeeded, so a bad chunk cannot leave the record half
    // changed.
    start_ = start;
    end_ = end;
    playbackStart_ = playbackStart;
    playbackEnd_ = playbackEnd;
    currentTime_ = current;
    playing_ = playing;
    autoKey_ = autoKey;
    return header.end;
}

bool QorStructAnimation::IdleStep(QorMessageManager* bus) {
    if (playing_ == 0)
        return false;
    // Tested before the step: with an end of 100, a time of 99 moves to 100 and the next pass
    // stops there, while 99.5 stops at 100.5.
    if (currentTime_ >= playbackEnd_) {
        playing_ = 0;
        return false;
    }
    if (currentTime_ < playbackStart_)
        currentTime_ = playbackStart_;
    // Moved before the message goes out, so a receiver that asks for the current time gets the new
    // one.
    currentTime_ += 1.0;
    if (bus != nullptr)
        bus->Send(QorString("QorStructAnimation"), QOR_MESSAGE_ANIMATION_SETTIME, 255, 0);
    return true;
}
