#pragma once

#include "core/QorAnimatable.h"
#include "core/QorChunk.h"
#include "core/QorColor.h"

#include <cstdint>
#include <vector>

class CQorEditDialog;
class QorHistoryManager;
class QorImagePathList;
class QorScriptContext;
class QorTexture;

// Texture types store their own chunk after the base chunk of the definition. (Modifiers use the
// same tag with another payload; the two never meet.)
constexpr uint16_t QOR_CHUNK_TEXTURE_DEFINITION = 0x6000;

// The type of a texture: what colour it answers for a coordinate. The base is a type of its own
// (opaque black everywhere, the generic filters); every texture type derives from it.
//
// Chunk 0x6000: header | parameter table 0x9000 | type id u32. Length = table size + 12.
//
// Threads: a definition installed in a texture is evaluated from several threads at once and is
// never changed there. Changes are made on a copy (Duplicate) that the texture swaps in
// (QorTexture::EditDefinition, ScriptSetDefinition, SetDefinition), so an evaluation always reads
// one whole definition, and the one it reads lives until it is done. Only the animation tracks
// and the undo-armed flag, which evaluations never read, change in place.
class QorTextureDefinition {
public:
    // A derived texture may enter this many levels of other textures.
    static constexpr int32_t kMaxNestingDepth = 8;
    // History record kinds of texture changes.
    static constexpr int32_t kUndoTypeChange = 56;
    static constexpr int32_t kUndoDefinitionChange = 58;

    // Undo armed; the owner is not owned.
    QorTextureDefinition(QorTexture* owner, int32_t typeId);
    QorTextureDefinition(const QorTextureDefinition&) = delete;
    QorTextureDefinition& operator=(const QorTextureDefinition&) = delete;
    virtual ~QorTextureDefinition();

    // The table's keys (see QorAnimatable::CopyFrom) and the type id; takes the given owner.
    virtual void CopyFrom(QorTexture* owner, const QorTextureDefinition& other);
    // A new definition of the same class for the owner, filled by CopyFrom; the caller owns it.
    virtual QorTextureDefinition* Clone(QorTexture* owner) const;
    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length and the definition kept. The
    // stored type id is read but not taken: the class decides the type.
    virtual int Load(const QorLoadBuffer& buffer, int offset);
    // One setting word of the type: 1 applied (or only parsed in test mode), 0 not a word of the
    // type, -1 a bad value with the context's error text set. The base knows no words.
    virtual int ScriptSet(QorScriptContext& context);
    // The next RecordUndo records nothing.
    virtual void SuppressNextUndo();
    // Before a change: pushes a kind-58 record "Texture Defintion Change - " + the owner's name
    // holding the owner and a clone of this definition. When SuppressNextUndo was called it only
    // re-arms; without an owner or an installed history it records nothing.
    virtual void RecordUndo();
    // 1 a 2D type, 2 a 3D type; derived types answer their source's dimension. The base answers 0.
    virtual int32_t GetDimension() const;
    // The colour at (u, v); the base answers opaque black.
    virtual QorColor Evaluate(double u, double v) const;
    // The generic 2D filter (see the .cpp); types may replace it.
    virtual QorColor EvaluateFiltered(double u, double v, int32_t filterType, double size, int32_t samples,
                                      bool acrossU, bool acrossV) const;
    // Evaluate (u, v) in the base.
    virtual QorColor Evaluate3D(double u, double v, double w) const;
    // The generic 3D filter.
    virtual QorColor EvaluateFiltered3D(double u, double v, double w, int32_t filterType, double size, int32_t samples,
                                        bool acrossU, bool acrossV, bool acrossW) const;
    virtual bool HasKeyAt(double time) const;
    virtual void ApplyAtTime(double time);
    // Whether any track of the type has a key at all: a type without keys has nothing for
    // ApplyAtTime to write. Types that keep tracks outside their own table answer for those too.
    virtual bool HasAnyKeys() const;
    // Every table of tracks the type keeps, its own first, in a fixed order.
    virtual std::vector<QorAnimatable*> GetTables();
    // The type's parameter panel, from the installed edit-panel factory; null headless.
    virtual CQorEditDialog* CreateEditPanel(CQorEditDialog* parent);
    virtual void SetKeysAtCurrentTime();
    virtual QorAnimatable& GetAnimatable();

    // The copy a change is made on before it is swapped in: the definition exactly as it is in
    // memory, undo-armed flag included. Clone in the base; types whose Clone reads files again
    // share what they have loaded instead.
    virtual QorTextureDefinition* Duplicate(QorTexture* owner) const;

    const QorAnimatable& GetAnimatable() const { return table_; }
    int32_t GetTypeId() const { return typeId_; }
    QorTexture* GetOwner() const { return owner_; }
    void SetOwner(QorTexture* owner) { owner_ = owner; }
    bool IsUndoArmed() const { return undoArmed_ != 0; }

    // The nesting guard through which a derived type enters before it evaluates (or asks the
    // dimension of) another texture, and leaves after, only when the entry was granted. The depth
    // is counted per thread: one thread's nested evaluation never limits or unfilters another's.
    // Entry is refused, changing nothing, at depth kMaxNestingDepth or more.
    static bool EnterNesting();
    static void LeaveNesting();
    static int32_t GetNestingDepth();

    // Off on this thread while a scene file is only checked: the types that show a file keep its
    // name from their record but read, decode and report nothing of it. On (the start) otherwise.
    static void SetFollowFiles(bool follow);
    static bool FollowsFiles();

    // The history that RecordUndo pushes on; the global engine object installs its own. Null (the
    // start) records nothing.
    static void SetHistoryManager(QorHistoryManager* history);
    static QorHistoryManager* GetHistoryManager();

    // The preferences' image search paths, which the types that show a file try after their
    // default folders; the global engine object installs its list. Null (the start) searches none.
    static void SetImagePathList(const QorImagePathList* paths);
    static const QorImagePathList* GetImagePathList();

protected:
    // The base part of a Duplicate: CopyFrom's base fields and the undo-armed flag.
    void CopyBaseFrom(QorTexture* owner, const QorTextureDefinition& other);

private:
    int32_t typeId_;
    QorAnimatable table_;
    QorTexture* owner_;
    uint8_t undoArmed_ = 1;
};
