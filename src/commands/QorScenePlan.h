#pragma once

#include "core/QorChunk.h"
#include "interchange/import/QorImportPlan.h"

#include <cstdint>

// The plan of an open: one walk of a scene chunk's records, without building anything, counts
// what reading it builds (nodes, surfaces with their vertices and faces, materials, textures), at
// the memory one item of each costs when a scene is read, set against what the process can get.
// What the walk cannot place (a record of a layout it does not know) is left uncounted: the read
// itself finds the damage, and the plan never refuses a scene for it.
class QorScenePlan {
public:
    // Bytes at the peak of an open per item it builds, and per byte of the scene chunk, which the
    // read holds throughout (measured by bench/scene_open.cpp, which prints the open beside the import).
    static const QorImportPlan::Costs& GetCosts();

    // The counts of the scene root chunk that starts at offset; fileBytes is the chunk's size.
    static QorImportCounts Count(const QorLoadBuffer& buffer, int offset);
    // The counts against the room the process has now; sceneBytes is the open scene's save size,
    // which stays held while the new scene is read.
    static QorImportPlan::Verdict Check(const QorImportCounts& counts, uint64_t sceneBytes);
};
