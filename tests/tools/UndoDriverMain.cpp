// undo_driver: the seeded random edit, undo and redo walk over the engine (tests only, never
// installed). Exit status 0 when every step kept the scene and the lists as the model says.
//
//   undo_driver [--seed N] [--steps N] [--depth N] [--fixed-depth] [--verbose] [--words] [--drags] [--freeze] [--tools] [--curves]

#include "UndoDriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Fills an Options from the command line, runs the walk once and prints its counters and verdict.
// An option that is not given keeps the default Options has for it. The exit status is 2 for
// arguments it refuses, before the walk starts, and 1 for a walk that failed.
int main(int argc, char** argv) {
    undo_driver::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A value option given as the last word has no value, matches none of the branches and
        // ends at the usage text: "--seed" alone returns 2.
        const bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue) {
            options.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--steps" && hasValue) {
            options.steps = std::strtoll(argv[++i], nullptr, 10);
        } else if (arg == "--depth" && hasValue) {
            // Text that is not a number parses as 0, which the check after the loop turns away for
            // the depth.
            options.depth = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
        } else if (arg == "--fixed-depth") {
            options.changeDepth = false;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--words") {
            options.words = true;
        } else if (arg == "--drags") {
            options.dragWords = true;
        } else if (arg == "--freeze") {
            options.freezeWord = true;
        } else if (arg == "--tools") {
            options.sceneTools = true;
        } else if (arg == "--curves") {
            options.curvesEdits = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seed N] [--steps N] [--depth N] [--fixed-depth] [--verbose] [--words] [--drags] "
                         "[--freeze] [--tools] [--curves]\n",
                         argv[0]);
            return 2;
        }
    }
    if (options.steps < 0 || options.depth < 1) {
        std::fprintf(stderr, "steps must be 0 or more and the depth 1 or more\n");
        return 2;
    }
    const undo_driver::Result result = undo_driver::Run(options);
    // The casts fit the 64-bit counters to %lld whatever type int64_t is on the platform. A time
    // of 0 prints a rate of 0 instead of dividing by it.
    std::printf(
        "seed %u: %lld steps (%lld edits, %lld undos, %lld redos, %lld depth changes) in %.2f s, %.0f steps/s\n",
        options.seed, static_cast<long long>(result.steps), static_cast<long long>(result.edits),
        static_cast<long long>(result.undos), static_cast<long long>(result.redos),
        static_cast<long long>(result.depthChanges), result.seconds,
        result.seconds > 0 ? static_cast<double>(result.steps) / result.seconds : 0.0);
    // Printed for information and not part of the verdict: a walk whose depth changes dropped
    // records can miss the starting scene and still pass.
    std::printf("full undo %s the starting scene\n", result.reachedStart ? "reached" : "did not reach");
    if (!result.ok) {
        std::printf("FAILED: %s\n", result.failure.c_str());
        return 1;
    }
    std::printf("1 passed, 0 failed\n");
    return 0;
}
