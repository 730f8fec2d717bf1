#pragma once

#include "core/QorChunk.h"
#include "core/QorColor.h"
#include "core/QorResource.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureFilter.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QorScriptContext;

constexpr uint16_t QOR_CHUNK_TEXTURE = 0x5000;

// A named resource of the scene (kind 4) that answers a colour for a texture coordinate at the
// current animation time. It holds a filter block (its parameter block), one definition (the
// texture's type) and a 105 x 105 preview picture for the editor.
//
// Chunk 0x5000: header | resource chunk 0x1110 (with the filter block 0x1410) | definition type
// id u32 | the definition's chunk | 44100 preview bytes | preview state u32.
// Length = resource size + definition size + 44116.
//
// Threads: the render threads, the previews and the thumbnail worker evaluate a texture while the
// interface thread changes it. Evaluations read a published pair of definition and filter
// settings, taken whole under a short lock and kept alive for the evaluation; every change
// publishes a new pair, and a replaced definition is deleted when its last evaluation is done.
// Changing, saving and loading belong to the interface thread (or to a thread it waits for).
class QorTexture : public QorResource {
public:
    static constexpr int32_t kPreviewSide = 105;
    static constexpr int32_t kPreviewBytes = kPreviewSide * kPreviewSide * 4;
    static constexpr uint8_t kPreviewGrey = 0x80;
    enum PreviewState : int32_t { kPreviewNew = 0, kPreviewChanged = 1, kPreviewCurrent = 2 };

    // "YVT1", a 32-bit length, then that many bytes holding one texture chunk.
    static constexpr char kFileMagic[4] = {'Y', 'V', 'T', '1'};

    // Kind 4, the name "Texture", no world, owner node -1, a default filter block, no definition,
    // a grey preview in state kPreviewNew.
    QorTexture();
    ~QorTexture() override;

    using QorResource::Clone;
    using QorResource::CopyFrom;

    // The resource's copy (base fields, kind, parameter table, a clone of the other's filter
    // block), then a Clone of the other's definition. The preview and its state are not copied.
    void CopyFrom(const QorResource& other) override;
    // A new texture for the same world and the given owner node, filled by CopyFrom: a grey
    // preview in state kPreviewNew.
    QorResource* Clone(int32_t ownerNodeId) const override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Reads chunk 0x5000; a chunk of another tag or version is skipped by its length and the
    // texture keeps what it has. The definition is created by the registered descriptor of the
    // stored type id. A type id without a descriptor that creates it is reported in the event log
    // and its chunk is skipped by its length and kept unread, so that saving writes it back; the
    // texture then evaluates to opaque black. Damage fails (QOR_LOAD_FAILED) with the definition,
    // the preview and its state as they were.
    int Load(const QorLoadBuffer& buffer, int offset) override;

    // The parameter table and filter block, then the definition.
    bool HasKeyAt(double time) const override;
    void ApplyAtTime(double time) override;
    void SetKeysAtCurrentTime() override;

    // The evaluation entry points, safe from any thread. With the texture's own filter settings:
    QorColor Evaluate(double u, double v) const;
    QorColor Evaluate3D(double u, double v, double w) const;
    // With the caller's: u, v (and w) are clamped to [0, 1] first; filter type 0, a size below
    // 1e-7 or exactly one sample evaluate unfiltered; without a definition the answer is opaque
    // black.
    QorColor EvaluateFiltered(double u, double v, int32_t filterType, double size, int32_t samples, bool acrossU,
                              bool acrossV) const;
    QorColor EvaluateFiltered3D(double u, double v, double w, int32_t filterType, double size, int32_t samples,
                                bool acrossU, bool acrossV, bool acrossW) const;

    // The published pair taken once for many evaluations (a modifier's pass over a mesh): the
    // answers of Evaluate3D at the time it was taken, without a lock per point. Safe from any
    // number of threads at once, as the evaluations are.
    class Reading;
    Reading Read() const;

    // The definition being evaluated now, kept alive while the caller holds it. Read it; change
    // it only through the operations below.
    std::shared_ptr<QorTextureDefinition> GetDefinition() const;
    // Installs the definition (taking it over, its owner set to this texture) in place of the
    // current one; null leaves the texture without one.
    void SetDefinition(QorTextureDefinition* definition);
    // Changes the definition: the edit works on a Duplicate, which is swapped in when the edit
    // answers true. False without a definition or when the edit declines.
    bool EditDefinition(const std::function<bool(QorTextureDefinition&)>& edit);
    // One setting word of the definition's type (QorTextureDefinition::ScriptSet), carried out on a
    // duplicate that is swapped in when the word was applied. 0 without a definition.
    int ScriptSetDefinition(QorScriptContext& context);

    // The filter block. Change it through EditFilter, which publishes the change to evaluations.
    QorTextureFilter* GetFilter() const;
    void EditFilter(const std::function<void(QorTextureFilter&)>& edit);
    // The settings evaluations use now.
    QorTextureFilterSettings GetFilterSettings() const;

    // The preview: 105 rows of 105 pixels 0xAARRGGBB (as QorColor::ToARGB writes them), row i
    // holding v = i / 105, column k holding u = k / 105. Copied in and out whole, so that the
    // thumbnail worker may write it while the interface saves it.
    void GetPreview(uint8_t* pixels) const;
    void SetPreview(const uint8_t* pixels);
    int32_t GetPreviewState() const { return StateOf(previewWord_.load()); }
    void SetPreviewState(int32_t state);
    // A change the preview must show: kPreviewChanged, counted, so that a worker drawing the
    // texture meanwhile does not call its picture current. The worker reads GetPreviewMarks before
    // it draws and ends with SetPreviewCurrentIf (those marks): false, leaving the state changed,
    // when a mark came in since.
    void MarkPreviewChanged();
    uint32_t GetPreviewMarks() const { return MarksOf(previewWord_.load()); }
    bool SetPreviewCurrentIf(uint32_t marks);

    // What a change of the definition, the filter block's settings or the preview state replaces,
    // kept for a refused word to put back: the definition itself (a change installs another
    // rather than editing it), a definition kept unread, the filter settings and the state.
    struct Kept;
    Kept Keep() const;
    // Puts it back and publishes it. The marks are counted on, so that a picture a worker drew of
    // the refused change is not called current; a state that was current is left changed, as that
    // worker may have written its picture over the one shown.
    void PutBack(const Kept& kept);

    // The type id of a definition that was kept unread (see Load); -1 when there is none.
    int32_t GetUnreadTypeId() const;

    // The texture file (.yvt) as bytes, and reading one: false for another magic, a length that
    // does not fit the data, or a damaged chunk (the texture then as Load leaves it).
    std::vector<uint8_t> SaveFileImage() const;
    bool LoadFileImage(const uint8_t* data, size_t size);

    // Makes the resource manager create textures for kind 4 and filter blocks for chunk 0x1410 when
    // a scene is read. Engine start-up calls it once.
    static void RegisterResourceClasses();

private:
    // What evaluations read: replaced whole, never changed.
    struct Published {
        std::shared_ptr<QorTextureDefinition> definition;
        QorTextureFilterSettings filter;
    };
    // The stored chunk of a definition this program could not create; shared, never changed, so
    // that a copy or a kept state does not copy its bytes.
    struct UnreadDefinition {
        int32_t typeId = -1;
        std::shared_ptr<const std::vector<uint8_t>> chunk;
        bool IsEmpty() const { return chunk == nullptr || chunk->empty(); }
    };

    std::shared_ptr<const Published> Snapshot() const;
    // Replaces the pair; the old one is let go of outside the lock.
    void Store(std::shared_ptr<const Published> published);
    // Publishes the definition with the filter block's present settings.
    void Publish(std::shared_ptr<QorTextureDefinition> definition);
    // Keeps the definition and publishes the filter block's settings.
    void PublishFilter();
    // A loaded or copied block that is not a filter block gives way to a default one.
    void EnsureFilter();

    // Held only to copy or replace the pointer. (A lock rather than std::atomic<std::shared_ptr>,
    // whose load in this standard library releases its lock without ordering the read of the
    // pointer before the next store.)
    mutable std::mutex snapshotLock_;
    std::shared_ptr<const Published> published_;
    // Serialises the publishers (a read, a change and a store).
    std::mutex publishLock_;
    UnreadDefinition unread_;

    mutable std::mutex previewLock_;
    std::array<uint8_t, kPreviewBytes> preview_;
    // The mark count (high half) and the preview state (low half) in one word, so that a mark and
    // its state, or a worker's check of the marks and its "current", are each one step.
    std::atomic<uint64_t> previewWord_{kPreviewNew};
    static int32_t StateOf(uint64_t word) { return static_cast<int32_t>(static_cast<uint32_t>(word)); }
    static uint32_t MarksOf(uint64_t word) { return static_cast<uint32_t>(word >> 32); }
    static uint64_t Word(uint32_t marks, int32_t state) {
        return (uint64_t{marks} << 32) | static_cast<uint32_t>(state);
    }
};

struct QorTexture::Kept {
    std::shared_ptr<QorTextureDefinition> definition;
    UnreadDefinition unread;
    QorTextureFilterSettings filter;
    int32_t previewState = kPreviewNew;
};

class QorTexture::Reading {
public:
    QorColor Evaluate3D(double u, double v, double w) const;

private:
    friend class QorTexture;
    explicit Reading(std::shared_ptr<const Published> state) : state_(std::move(state)) {}
    std::shared_ptr<const Published> state_;
};
