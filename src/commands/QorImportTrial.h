#pragma once

#include "core/QorResourceManager.h"
#include "interchange/import/QorImportPlan.h"
#include "scene/QorWorld.h"

#include <functional>

// A silent world with a resource list of its own, into which a file is imported before the scene
// is touched: what the import builds there goes with it. Only when it brought something in is the
// file imported into the scene, so a file that is gone, damaged or holds nothing to import leaves
// the scene, its ids and its undo history as they were, whichever way the import was asked for.
// Memory that runs out while the file is read there is such a refusal too: what the reader built
// goes with the world, and the program carries on.
// So is a file whose values, or what was worked out from them (scaled and moved points, normals,
// bounds, matrices), are not all finite: the scene file could not hold them, so a save of the scene
// would be refused. What the trial built is checked as a save writes it.
class QorImportTrial {
public:
    static constexpr const char* kNoMemory = QorImportPlan::kNoMemory;

    QorImportTrial();
    QorImportTrial(const QorImportTrial&) = delete;
    QorImportTrial& operator=(const QorImportTrial&) = delete;
    ~QorImportTrial();

    QorWorld* GetWorld() { return &world_; }

    // The reader's answer, or false when memory ran out while it read (RanOutOfMemory) or it built
    // a value that is not finite (BuiltNonFinite).
    bool Run(const std::function<bool()>& read);
    bool RanOutOfMemory() const { return outOfMemory_; }
    bool BuiltNonFinite() const { return nonFinite_; }

    // A camera, a light or an object with a triangle: a group or a helper alone is no import.
    bool HoldsSomething() const;

    // Test builds: run as a trial starts to go, before its world is taken down (a test lowers the
    // address limit there: taking a world down never allocates). Null removes it.
    static void SetTeardownHook(std::function<void()> hook);

private:
    // Declared first: the world's nodes release their meshes into it as the world goes.
    QorResourceManager resources_;
    QorWorld world_;
    bool outOfMemory_ = false;
    bool nonFinite_ = false;

    // Whether every value of the world and its resources is finite, as a save writes them.
    bool HoldsOnlyFinite() const;
};
