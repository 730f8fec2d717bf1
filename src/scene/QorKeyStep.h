#pragma once

#include "core/QorColor.h"
#include "core/QorControllerKey.h"
#include "scene/QorNodeXForm.h"

#include <cstdint>
#include <vector>

// One node's key step as an undo record holds it: the node's state outside its keys before the step
// and, once the step is over, after it, and each key the step changed beside the key that was there
// before. It stands for whole copies of the transform and the colour tracks, so that a record costs
// what its step changed and not every key the tracks hold (QorTransformKeyUndo).
class QorKeyStep {
public:
    // What the node holds outside its keys.
    struct State {
        QorNodeXForm::Fields fields;
        // Per transform track, the value it drives, and whether it drives one.
        std::vector<double> values;
        std::vector<uint8_t> driven;
        QorColor colour;
    };

    enum class Table : uint8_t { kTransform, kColour };

    // A key of one track at one index: `before` is what performing the record puts back, `after`
    // what the step left. A key put in by the step had none before; one the step took out has none
    // after.
    struct Key {
        Table table = Table::kTransform;
        int32_t track = 0;
        int32_t index = 0;
        bool hadKey = false;
        bool hasKey = false;
        QorControllerKey before;
        QorControllerKey after;
    };

    State before;
    State after;
    // The after state is taken.
    bool closed = false;
    std::vector<Key> keys;
};
