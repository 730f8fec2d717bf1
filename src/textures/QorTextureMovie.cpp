/*
 * Shows one decoded frame of a movie file as a texture. OpenMovie opens the file and has
 * SelectFrame decode frame 0 into frame_, which both evaluation methods read; without a frame they
 * answer opaque black. CopyFrom and Load open the file anew, while Duplicate shares the open
 * video. video_ and info_ are set and cleared together, and SelectFrame needs both.
 */
#include "textures/QorTextureMovie.h"

#include "command/QorScriptContext.h"
#include "core/QorChunk.h"
#include "textures/QorImageAreaFilter.h"
#include "textures/QorTextureBitmap.h"
#include "textures/QorTextureCommon.h"
#include "textures/QorTextureScript.h"

#include <cmath>
#include <utility>

namespace {

// The strings aside: the 8-byte header and the playback frame.
constexpr int32_t kMovieFixedBytes = 12;
constexpr int32_t kMaxPlaybackFrame = 100000;

} // namespace

QorTextureMovie::QorTextureMovie(QorTexture* owner) : QorTextureDefinition(owner, kTypeId) {
    QorTextureTracks::Add(GetAnimatable(), Tracks());
}

QorTextureMovie::~QorTextureMovie() = default;

QorTextureTrackList QorTextureMovie::Tracks() {
    QorTextureTrackList tracks;
    tracks.push_back(
        {"Playback Frame", QorController::kTypeInt, &playbackFrame, 0.0, static_cast<double>(kMaxPlaybackFrame), 0.0,
         2707, 2709});
    return tracks;
}

void QorTextureMovie::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    const auto* movie = dynamic_cast<const QorTextureMovie*>(&other);
    if (movie == nullptr || movie == this)
        return;
    // The file is opened again for this object, which leaves it on frame 0 whatever frame the
    // source was showing.
    playbackFrame = movie->playbackFrame;
    OpenMovie(movie->fileName_, movie->path_);
}

QorTextureDefinition* QorTextureMovie::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureMovie(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

QorTextureDefinition* QorTextureMovie::Duplicate(QorTexture* owner) const {
    auto* copy = new QorTextureMovie(owner);
    // Only the base part is copied this way, as CopyFrom would open the file again. The pointers
    // below are shared instead; a later SelectFrame on either object replaces its own frame_ and
    // leaves the other's picture alone.
    copy->CopyBaseFrom(owner, *this);
    QorTextureTracks::Bind(copy->GetAnimatable(), copy->Tracks());
    copy->playbackFrame = playbackFrame;
    copy->video_ = video_;
    copy->info_ = info_;
    copy->frame_ = frame_;
    copy->fileName_ = fileName_;
    copy->path_ = path_;
    return copy;
}

int32_t QorTextureMovie::GetSaveSize(int flags) const {
    return QorTextureDefinition::GetSaveSize(flags) + fileName_.GetSaveSize(flags) + path_.GetSaveSize(flags) +
           kMovieFixedBytes;
}

int QorTextureMovie::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE_MOVIE, QorTextureMovie::GetSaveSize(0));
    offset = QorTextureDefinition::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, playbackFrame);
    offset = fileName_.Save(buffer, offset);
    return path_.Save(buffer, offset);
}

int QorTextureMovie::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_TEXTURE_MOVIE, header, chunk, next))
        return next;
    next = QorTextureDefinition::Load(chunk, next);
    // The movie's values are read into locals and stored only after the test, so a chunk cut short
    // leaves playbackFrame, the names and the open movie as they were. The base part has been read
    // by then.
    int32_t frame = 0;
    QorString fileName;
    QorString path;
    next = QorChunk::ReadInt32(chunk, next, frame);
    next = fileName.Load(chunk, next);
    next = path.Load(chunk, next);
    if (next < 0)
        return QOR_LOAD_FAILED;
    playbackFrame = frame;
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    // The names are stored by OpenMovie, so without this call they stay as they were too. Its
    // result is not used: a movie that cannot be opened does not make the load fail.
    if (FollowsFiles())
        OpenMovie(fileName, path);
    return header.end;
}

int QorTextureMovie::ScriptSet(QorScriptContext& context) {
    if (context.MatchOption("load")) {
        QorString fileName;
        if (!context.GetString(fileName, "Filename expected."))
            return -1;
        QorString path;
        if (!context.IsAtEnd() && !context.GetString(path, "Path expected."))
            return -1;
        // Both strings are taken from the command before this test, so they are consumed even when
        // the command is not to be executed.
        if (context.ShouldExecute())
            OpenMovie(fileName, path);
        return 1;
    }
    if (context.MatchOption("frame"))
        return QorTextureScript::SetInt(context, playbackFrame);
    return 0;
}

QorColor QorTextureMovie::Evaluate(double u, double v) const {
    const QorPicture* frame = frame_.get();
    if (frame == nullptr || frame->IsEmpty())
        return QorTextureCommon::OpaqueBlack();
    // u = 1 gives the full width, one past the last column, so the index has to pass through
    // LimitIndex before it reaches At.
    const int32_t x = QorTextureCommon::LimitIndex(std::trunc(u * frame->width), frame->width);
    const int32_t y = QorTextureCommon::LimitIndex(std::trunc(v * frame->height), frame->height);
    return QorTextureCommon::PixelColour(frame->At(x, y));
}

QorColor QorTextureMovie::EvaluateFiltered(double u, double v, int32_t filterType, double size, int32_t samples,
                                           bool acrossU, bool acrossV) const {
    const QorPicture* frame = frame_.get();
    if (frame == nullptr || frame->IsEmpty())
        return QorTextureCommon::OpaqueBlack();
    float sums[3] = {0.0f, 0.0f, 0.0f};
    double weightSum = 0.0;
    // Walk hands each pixel of the filter window to the lambda with its weight, and the result is
    // the weighted mean: red 1 with weight 3 and red 0 with weight 1 give 0.75. When Walk answers
    // false, the single pixel at the point is used.
    const bool walked =
        QorImageAreaFilter::Walk(frame->width, frame->height, u, v, filterType, size,
                                 QorImageAreaFilter::Bounds::kShiftedFloor, [&](int32_t i, int32_t j, double weight) {
                                     const QorColor c = QorTextureCommon::PixelColour(frame->At(i, j));
                                     sums[0] += static_cast<float>(weight * c.r);
                                     sums[1] += static_cast<float>(weight * c.g);
                                     sums[2] += static_cast<float>(weight * c.b);
                                     weightSum += weight;
                                 });
    if (!walked)
        return Evaluate(u, v);
    // As the other image textures: an empty window answers black rather than dividing by 0.
    if (weightSum < QorTextureCommon::kMinWeightSum)
        weightSum = QorTextureCommon::kMinWeightSum;
    const auto divisor = static_cast<float>(weightSum);
    return QorColor(sums[0] / divisor, sums[1] / divisor, sums[2] / divisor, 1.0f);
}

bool QorTextureMovie::OpenMovie(const QorString& fileName, const QorString& path) {
    // The old movie is given up before the new one is tried, so a failure or an empty name leaves
    // no movie open.
    video_.reset();
    info_.reset();
    auto video = std::make_unique<QorVideoFile>();
    auto info = std::make_unique<QorMovieInfo>();
    const std::string name = fileName.ToStdString();
    bool opened = false;
    if (!name.empty()) {
        // The path is put directly before the name, so it has to bring its own separator at the
        // end. The image maps folder is tried only when the first attempt fails.
        opened = video->OpenMovie(path.ToStdString() + name, *info) ||
                 video->OpenMovie(QorTextureBitmap::GetImageMapsFolder().ToStdString() + name, *info);
    }
    // The names are kept even when nothing could be opened, so that saving the texture does not
    // lose them.
    fileName_ = fileName;
    path_ = path;
    frame_.reset();
    if (!opened)
        return false;
    video_ = std::move(video);
    info_ = std::move(info);
    // Has to follow the two assignments above, because SelectFrame reads video_ and info_.
    SelectFrame(0);
    return true;
}

void QorTextureMovie::SelectFrame(int32_t frameIndex) {
    // Dropped first, so that a frame that cannot be read shows black and not the previous picture.
    frame_.reset();
    if (video_ == nullptr || info_ == nullptr)
        return;
    QorPicture picture;
    if (video_->GetFrame(*info_, frameIndex, picture))
        frame_ = std::make_shared<const QorPicture>(std::move(picture));
}
