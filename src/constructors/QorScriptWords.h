#pragma once

#include "command/QorScriptContext.h"

#include <cstdint>
#include <span>

// The script words of one class's setters, by value type: what a resource constructor hands on
// to its camera or light.
template <typename T> struct QorScriptWords {
    struct Float {
        const char* word;
        void (T::*set)(double);
    };
    struct Int {
        const char* word;
        void (T::*set)(int32_t);
    };
    struct Bool {
        const char* word;
        void (T::*set)(bool);
    };

    std::span<const Float> floats;
    std::span<const Int> ints;
    std::span<const Bool> bools;

    // The first word of the tables that matches: its value parsed with the fixed messages and
    // given to the target's setter when store is true. 1 took the word, 0 none of them, -1 bad value.
    int Set(QorScriptContext& context, T* target, bool store) const {
        for (const Float& w : floats) {
            if (!context.MatchOption(w.word))
                continue;
            double value = 0.0;
            if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
                return -1;
            if (store)
                (target->*w.set)(value);
            return 1;
        }
        for (const Int& w : ints) {
            if (!context.MatchOption(w.word))
                continue;
            int32_t value = 0;
            if (!context.GetInt(value, QorScriptContext::kIntExpected))
                return -1;
            if (store)
                (target->*w.set)(value);
            return 1;
        }
        for (const Bool& w : bools) {
            if (!context.MatchOption(w.word))
                continue;
            bool value = false;
            if (!context.GetBool(value, QorScriptContext::kBoolExpected))
                return -1;
            if (store)
                (target->*w.set)(value);
            return 1;
        }
        return 0;
    }
};
