#pragma once

#include "core/QorChunk.h"

#include <cstdint>

class QorScriptContext;

// The three photon maps the scene root carries. They hold no photons until the renderer exists:
// each writes its chunk empty (the header alone) and reads a stored one past by its length, as
// maps are rebuilt by every render anyway.
class QorPhotonMap {
public:
    explicit QorPhotonMap(uint16_t tag) : tag_(tag) {}
    virtual ~QorPhotonMap() = default;

    uint16_t GetTag() const { return tag_; }
    virtual int32_t GetSaveSize(int flags) const { return QorChunk::kHeaderSize; }
    virtual int Save(uint8_t* buffer, int offset) const;
    virtual int Load(const QorLoadBuffer& buffer, int offset);
    // The keyword setter the render settings' gi_ keys forward to: reads the key (-1 when there
    // is none) and, knowing no key until the maps have settings, answers 0.
    virtual int ScriptSet(QorScriptContext& context);

private:
    uint16_t tag_;
};

// The global map with final gather, chunk 0x7100.
class QorGlobalMap : public QorPhotonMap {
public:
    QorGlobalMap() : QorPhotonMap(0x7100) {}
    // The final gather's keyword setter; as ScriptSet.
    int ScriptSetFinalGather(QorScriptContext& context);
};

// Chunk 0x7200.
class QorCausticsMap : public QorPhotonMap {
public:
    QorCausticsMap() : QorPhotonMap(0x7200) {}
};

// Chunk 0x7300.
class QorMediaMap : public QorPhotonMap {
public:
    QorMediaMap() : QorPhotonMap(0x7300) {}
};
