#pragma once

#include "core/QorString.h"
#include "interchange/import/QorImportSettings.h"

#include <cstdint>

class QorWorld;

// The reader of "raw" OBJ text: vertex lines "v x y z", normal lines "n x y z" and triangle lines
// "f a b c" with one-based indices, nothing else. The file becomes one node "OBJ Import Object"
// under the world's root with one surface "OBJ Surface" (sender "QorImportOBJ").
//
// The reading goes one character at a time: '#', 'e' and 'g' skip their line, 'v', 'n' and 'f'
// read their numbers, any other character is passed over. A token that does not read as a number
// (a "vn" or "vt" line, a corner with slashes) ends the reading; what came before is kept. A
// face cut short at that point is dropped. Indices beyond 32 bits are out of range.
class QorImportOBJ : public QorImportSettings {
public:
    static constexpr const char* kSenderName = "QorImportOBJ";
    static constexpr const char* kNodeName = "OBJ Import Object";
    static constexpr const char* kSurfaceName = "OBJ Surface";
    // A skipped line longer than this ends the reading, as it did.
    static constexpr size_t kLineBufferSize = 4096;
    static constexpr double kWeldDistance = 1e-7;

    // The world receives the node; it may be null for scan runs.
    explicit QorImportOBJ(QorWorld* world) : world_(world) {}

    // True when the file was read and, in import mode, built.
    bool Read(QorString path);
    // The world later runs build into (the engine replaces its world on "new").
    void SetWorld(QorWorld* world) { world_ = world; }

    uint8_t flipNormals = 0;
    uint8_t forceNormals = 0;
    uint8_t weld = 1;

private:
    QorWorld* world_;
};
