#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <span>

// The 45 object words of "create": for each, the node it makes, the constructor at the bottom of
// its stack, the name counter of its default name and what else the word builds.
struct QorCreateWord {
    enum Node : int32_t { kObject, kCurves, kLight, kCamera };
    enum Extra : int32_t {
        kNoExtra,
        // The constructor's curve source takes the source id (the selected leaf, or -1).
        kSourceCurve,
        // The source id, when there is one, becomes the loft's first section.
        kLoftSection,
        kQuickPlane,
        kQuickTetrahedron,
        kQuickCube,
        // A new empty Curves resource, filed and held by the constructor.
        kNewCurves,
        // A target node as the child of a light or camera.
        kTarget,
    };
    // Which node of a light or camera row is placed at the position.
    enum Place : int32_t { kPlaceNone, kPlaceNode, kPlaceTarget };
    // The class id of a constructor whose number is not settled.
    static constexpr int32_t kUnsettledClass = -1;

    int32_t id; // 1 .. 45: the word's number in the create word table of the keywords
    Node node;
    int32_t classId;
    int32_t nameIndex;
    Extra extra;
    // Light rows only.
    int32_t lightType = -1;
    bool targetNotListed = false;
    Place place = kPlaceNone;
    double x = 0.0, y = 0.0, z = 0.0;
    // The side bar page to show afterwards; -1 none.
    int32_t sideBarPage = -1;
};

namespace QorCreateWords {

constexpr int32_t kWordCount = 45;
constexpr int32_t kEditorsPage = 5;
constexpr int32_t kCurvesPage = 6;

std::span<const QorCreateWord> GetWords();
// The row of the word (any case), or null.
const QorCreateWord* Find(const QorString& word);

} // namespace QorCreateWords
