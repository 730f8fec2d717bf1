#pragma once

#include "core/QorChunk.h"

#include <cstdint>

class QorNodeProperties;

// Creates an empty properties object of one kind, for a node chunk being read.
using QorNodePropertiesFactory = QorNodeProperties* (*)();

// The per-kind settings a world node owns. This base is the record of nodes that are neither
// objects, lights, cameras nor curves (the root, groups, helpers, targets), and what every new
// node starts with; the kinds derive from it and register themselves by chunk tag.
//
// Chunk 0x8300, 12 bytes: header | kind code i32. The kinds' chunks (0x8310 object, 0x8320
// light, 0x8330 camera, 0x8340 curves) embed it right after their own header.
class QorNodeProperties {
public:
    static constexpr int32_t kKindGeneric = 0;
    static constexpr int32_t kKindObject = 1;
    static constexpr int32_t kKindLight = 2;
    static constexpr int32_t kKindCamera = 3;
    static constexpr int32_t kKindCurves = 4;

    static constexpr uint16_t kTagObject = 0x8310;
    static constexpr uint16_t kTagLight = 0x8320;
    static constexpr uint16_t kTagCamera = 0x8330;
    static constexpr uint16_t kTagCurves = 0x8340;

    explicit QorNodeProperties(int32_t kindCode = kKindGeneric);
    QorNodeProperties(const QorNodeProperties&) = delete;
    QorNodeProperties& operator=(const QorNodeProperties&) = delete;
    virtual ~QorNodeProperties();

    // Copies the kind's own fields from a record of the same kind; the base has none. The kind
    // code is not copied.
    virtual void CopyFrom(const QorNodeProperties& other);
    // A new record of the same kind, owned by the caller, that has copied this one.
    virtual QorNodeProperties* Clone() const;

    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length and the record kept.
    virtual int Load(const QorLoadBuffer& buffer, int offset);

    int32_t GetKindCode() const { return kindCode_; }

    // The kinds register here (object, light, camera, curves); a null factory unregisters. False
    // for a tag outside 0x8301 to 0x83FF.
    static bool RegisterKind(uint16_t tag, QorNodePropertiesFactory factory);
    // A new, empty record of the class whose chunk has the tag; a base record (kind code 0) for
    // 0x8300 and for every tag no kind registered.
    static QorNodeProperties* CreateForTag(uint16_t tag);

private:
    int32_t kindCode_;
};
