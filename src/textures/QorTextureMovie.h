#pragma once

#include "core/QorString.h"
#include "textures/QorPicture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureTracks.h"
#include "textures/QorVideoFile.h"

#include <cstdint>
#include <memory>

constexpr uint16_t QOR_CHUNK_TEXTURE_MOVIE = 0x5089;

// "2D Movie": one frame of a movie file shown as a texture. The shown frame changes only when
// SelectFrame is called (the panel does); the "frame" word and the "Playback Frame" track set the
// stored frame only. Opening a movie shows its frame 0.
//
// Chunk 0x5089: header | definition chunk 0x6000 | playback frame i32 | file name | path.
// Length = definition size + both strings' sizes + 12. Loading and copying open the movie again.
//
// The shown frame is never changed: a new frame is a new picture swapped in.
class QorTextureMovie : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x108;

    explicit QorTextureMovie(QorTexture* owner);
    ~QorTextureMovie() override;

    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override;
    QorTextureDefinition* Clone(QorTexture* owner) const override;
    // Shares the open movie and the frame read last instead of opening the file again.
    QorTextureDefinition* Duplicate(QorTexture* owner) const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length; a damaged one opens no file.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // "load" file [path] (1 even when the movie cannot be opened), "frame" integer.
    int ScriptSet(QorScriptContext& context) override;
    int32_t GetDimension() const override { return 1; }
    // The frame's pixel, each byte / 256; opaque black without a frame.
    QorColor Evaluate(double u, double v) const override;
    QorColor EvaluateFiltered(double u, double v, int32_t filterType, double size, int32_t samples, bool acrossU,
                              bool acrossV) const override;

    // Opens path + file name, else the Image Maps folder + file name, and shows frame 0. The names
    // are kept as given either way; a movie that cannot be opened leaves no movie and no frame.
    bool OpenMovie(const QorString& fileName, const QorString& path);
    // Shows the frame with this index of the open movie; no frame without a movie or when the
    // frame cannot be had.
    void SelectFrame(int32_t frameIndex);

    const QorString& GetFileName() const { return fileName_; }
    const QorString& GetPath() const { return path_; }
    bool HasMovie() const { return video_ != nullptr; }
    // Null without a movie.
    const QorMovieInfo* GetMovieInfo() const { return info_.get(); }
    // Null without a frame.
    std::shared_ptr<const QorPicture> GetFrame() const { return frame_; }

    int32_t playbackFrame = 0;

private:
    QorTextureTrackList Tracks();

    // Shared by the copies an edit makes (Duplicate): only the interface thread reads frames.
    std::shared_ptr<QorVideoFile> video_;
    std::shared_ptr<QorMovieInfo> info_;
    std::shared_ptr<const QorPicture> frame_;
    QorString fileName_;
    QorString path_;
};
