#pragma once

#include <cstdint>
#include <string>

// A seeded random walk over the engine's undoable edits, from the default scene: every edit is made
// as its command makes it and pushes the record that command pushes; undo, redo and depth changes
// come in between. After every step the undo and redo lists must have the lengths of a model of
// them, and after every undo or redo the saved scene must equal the scene saved when the model
// was at that point. At the end everything is undone (the oldest reachable scene: the starting one
// unless a depth change dropped records) and redone (the final scene).
//
// With words, edits are also made through the words themselves (copy, group, swap, collapse,
// delete, resetxform and the "tr" words, a selection word now and then before them); the scene then holds
// a lathe and a node that follows by a constraint, both on one Curves node, so that deletes of
// sources come up, and the comparison takes in the box of every node's displayed result, which is
// not saved but must follow the edits. With drags too, view drags (a transform record, then "move",
// "rotate" or "scale") join them.
//
// The comparison leaves out the counters that only grow (the world's next node id, the resource
// manager's next id, each stack's next entry id, each node's next link id) and compares link ids
// by what they link (an undone collapse links its sources again under new ids); it takes in each
// stack's current entry, but for the scenes saved before a selection word chose another (no record
// gives that choice back).
namespace undo_driver {

struct Options {
    uint32_t seed = 1;
    int64_t steps = 3000;
    // Depth changes now and then; with false the depth stays at the value below and the full undo
    // must reach the starting scene.
    bool changeDepth = true;
    int32_t depth = 64;
    bool verbose = false;
    // The words too (and the lathe and follower on one Curves node, and the results' boxes in the
    // comparison); without, the edits made as the commands make them.
    bool words = false;
    // View drags too.
    bool dragWords = false;
    // The freezexform word too.
    bool freezeWord = false;
    // The seven scene tools as their dialogs run them, and the surface tools.
    bool sceneTools = false;
    // The curves editor's edits of the Curves node (kind-66 records): point moves, added points,
    // selections and knot insertions, as the editor makes them; with words only.
    bool curvesEdits = false;
};

struct Result {
    bool ok = false;
    std::string failure;
    int64_t steps = 0;
    int64_t edits = 0;
    int64_t undos = 0;
    int64_t redos = 0;
    int64_t depthChanges = 0;
    bool reachedStart = false;
    double seconds = 0.0;
};

Result Run(const Options& options);

} // namespace undo_driver
