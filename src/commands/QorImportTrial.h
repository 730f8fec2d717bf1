#pragma once

#include "core/QorResourceManager.h"
#include "interchange/import/QorImportMaterialQueue.h"
#include "interchange/import/QorImportPlan.h"
#include "scene/QorWorld.h"

#include <functional>
#include <memory>

class QorGlobal;

// A silent world with a resource list of its own, into which a file is imported before the scene
// is touched: what the import builds there goes with it. Only when it brought something in is the
// file imported into the scene, so a file that is gone, damaged or holds nothing to import leaves
// the scene, its ids and its undo history as they were, whichever way the import was asked for.
// Memory that runs out while the file is read there is such a refusal too: what the reader built
// goes with the world, and the program carries on.
// So is a file whose values, or what was worked out from them (scaled and moved points, normals,
// bounds, matrices), are not all finite: the scene file could not hold them, so a save of the scene
// would be refused. What the trial built is checked as a save writes it.
//
// The trial of an import is the import itself: made for the scene, its ids follow the scene's and
// the readers' material lines wait in it, and once it has passed its checks MoveInto hands what it
// built to the scene, so a file is built once.
class QorImportTrial {
public:
    static constexpr const char* kNoMemory = QorImportPlan::kNoMemory;

    // A trial whose world is thrown away (a scan).
    QorImportTrial();
    // The import into the scene of `global`; `newScene`: the scene is replaced ("new") before the
    // move, so no name of the open one counts as taken.
    QorImportTrial(QorGlobal& global, bool newScene);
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

    // Hands what the trial built to the scene of the trial's engine: its resources, each under its
    // id, then the material lines run there in order and the materials they found or made put in
    // place of the tokens, then its nodes under the scene's root, each under its id; every move is
    // announced as a build in the scene announces it. False, with nothing moved, when the scene
    // has handed out the trial's ids meanwhile (a new scene that made more than the old one held).
    // Memory that runs out throws: the caller guards it (QorImportGuard::RealPass).
    bool MoveInto();

    // Test builds: run as a trial starts to go, before its world is taken down (a test lowers the
    // address limit there: taking a world down never allocates). Null removes it.
    static void SetTeardownHook(std::function<void()> hook);

private:
    QorGlobal* global_ = nullptr;
    int32_t firstNodeId_ = 1;
    int32_t firstResourceId_ = 1;
    // Declared first: the world's nodes release their meshes into it as the world goes.
    QorResourceManager resources_;
    QorWorld world_;
    std::unique_ptr<QorImportMaterialQueue> materials_;
    bool outOfMemory_ = false;
    bool nonFinite_ = false;

    // Whether every value of the world and its resources is finite, as a save writes them.
    bool HoldsOnlyFinite() const;
    // The material tokens of the moved nodes' records and Objects' face groups swapped for ids.
    void ResolveTokens(const std::vector<QorWorldNode*>& nodes, const std::vector<int32_t>& resources) const;
};
