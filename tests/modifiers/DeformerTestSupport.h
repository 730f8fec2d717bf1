#pragma once

// What the point-deformer tests share: script words on a modifier, point comparisons, the track
// table of a class, the fields of a class chunk after its modifier chunk, and the cage a gizmo
// draws into a command list.

#include "command/QorScriptContext.h"
#include "core/QorAnimatable.h"
#include "core/QorController.h"
#include "modifiers/QorDeformerGizmo.h"
#include "modifiers/QorDrawCommands.h"
#include "modifiers/QorModifierAxial.h"
#include "scene/QorModifier.h"

#include "command/ScriptTestSupport.h"
#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace deformer_test {

// The axes of an axial deformer, short for the tables of cases.
constexpr int32_t kX = QorModifierAxial::kAxisX;
constexpr int32_t kY = QorModifierAxial::kAxisY;
constexpr int32_t kZ = QorModifierAxial::kAxisZ;

inline int Script(QorModifier& modifier, const std::string& text, bool test = false, std::string* error = nullptr) {
    script_test::TokenizedLine line(text);
    QorScriptContext context(&line.line, test, "None");
    const int result = modifier.SetParameterFromScript(context);
    if (error != nullptr)
        *error = context.GetText().ToStdString();
    return result;
}

// Every line must be taken.
inline void ScriptAll(QorModifier& modifier, std::initializer_list<const char*> lines) {
    for (const char* line : lines)
        ASSERT_EQ(Script(modifier, line), 1) << line;
}

constexpr double kTolerance = 1e-12;

inline void ExpectNear(const QorVector& got, const QorVector& expected, const std::string& label,
                       double tolerance = kTolerance) {
    EXPECT_NEAR(got.x, expected.x, tolerance) << label;
    EXPECT_NEAR(got.y, expected.y, tolerance) << label;
    EXPECT_NEAR(got.z, expected.z, tolerance) << label;
    EXPECT_EQ(got.w, expected.w) << label;
}

inline void ExpectSame(const QorVector& got, const QorVector& expected, const std::string& label) {
    EXPECT_EQ(got.x, expected.x) << label;
    EXPECT_EQ(got.y, expected.y) << label;
    EXPECT_EQ(got.z, expected.z) << label;
    EXPECT_EQ(got.w, expected.w) << label;
}

struct Track {
    const char* name;
    int32_t type;
    double minimum, maximum, defaultValue;
    int32_t editId, sliderId;
};

constexpr int32_t kDouble = QorController::kTypeDouble;
constexpr int32_t kBool = QorController::kTypeBool;

inline void ExpectTracks(const QorAnimatable& table, std::initializer_list<Track> tracks) {
    ASSERT_EQ(table.GetCount(), static_cast<int>(tracks.size())) << "the axis is not animatable";
    int i = 0;
    for (const Track& expected : tracks) {
        const QorController* track = table.GetAt(i++);
        EXPECT_EQ(track->GetName(), QorString(expected.name)) << i;
        EXPECT_EQ(track->GetValueType(), expected.type) << expected.name;
        EXPECT_EQ(track->GetMinimum(), expected.minimum) << expected.name;
        EXPECT_EQ(track->GetMaximum(), expected.maximum) << expected.name;
        EXPECT_EQ(track->GetDefault(), expected.defaultValue) << expected.name;
        EXPECT_EQ(track->GetEditControlId(), expected.editId) << expected.name;
        EXPECT_EQ(track->GetSliderControlId(), expected.sliderId) << expected.name;
        EXPECT_EQ(track->GetColor().r, 0.0f) << expected.name << ": modifier tracks are black";
    }
}

// The class chunk's header checked against its tag and length; returns the bytes after the
// modifier chunk.
inline std::vector<uint8_t> ClassFields(const QorModifier& modifier, uint16_t tag, int32_t fieldsSize) {
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(modifier);
    const int32_t n = modifier.QorModifier::GetSaveSize(0);
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), n + fieldsSize);
    if (static_cast<int32_t>(bytes.size()) != n + fieldsSize)
        return {};
    EXPECT_EQ(bytes[0], tag & 0xFF);
    EXPECT_EQ(bytes[1], tag >> 8);
    EXPECT_EQ(bytes[2], 0x00) << "version 0";
    EXPECT_EQ(bytes[3], 0x00);
    EXPECT_EQ(chunk_test::I32At(bytes, 4), n + fieldsSize);
    EXPECT_EQ(bytes[8], 0x00);
    EXPECT_EQ(bytes[9], 0x60) << "the modifier chunk sits at offset 8";
    return std::vector<uint8_t>(bytes.begin() + 8 + n, bytes.end());
}

// A cage as drawn through the batched commands: the point pairs of each edge group, then the
// markers' points and colours.
struct DrawnCage {
    std::vector<std::vector<QorVector>> groups;
    std::vector<std::pair<QorVector, QorDrawColor>> markers;
};

inline DrawnCage ReadCage(const QorDrawCommandList& list) {
    DrawnCage cage;
    for (const auto& command : list.GetCommands()) {
        if (command.kind == QorDrawCommandList::Kind::Lines) {
            EXPECT_TRUE(cage.markers.empty()) << "edges come before markers";
            EXPECT_EQ(command.color, QorDeformerGizmo::kEdgeColor);
            cage.groups.push_back(command.points);
        } else if (command.kind == QorDrawCommandList::Kind::GizmoMesh) {
            cage.markers.emplace_back(command.points.at(0), command.color);
        } else {
            ADD_FAILURE() << "unexpected command";
        }
    }
    return cage;
}

// What a gizmo shows for a model point: its deformation, as a position.
template <typename M> QorVector Shown(const M& modifier, const QorVector& model) {
    QorVector p = modifier.DeformPoint(QorVector(model.x, model.y, model.z, 0.0));
    p.w = 1.0;
    return p;
}

// Corner i of the cross-section square of size k at an axis coordinate, in the two other
// coordinates in x, y, z order: (-k, -k), (-k, k), (k, k), (k, -k).
inline QorVector Corner(int32_t axis, double axial, double k, int i) {
    const double a[4] = {-k, -k, k, k};
    const double b[4] = {-k, k, k, -k};
    switch (axis) {
    case 0:
        return QorVector(axial, a[i], b[i], 1.0);
    case 2:
        return QorVector(a[i], b[i], axial, 1.0);
    default:
        return QorVector(a[i], axial, b[i], 1.0);
    }
}

// The expected pairs of corner i of one square to corner i of another (spokes) or to corner i + 1
// of the same (a ring), given the squares' shown points.
inline std::vector<QorVector> SpokePairs(const std::vector<QorVector>& from, const std::vector<QorVector>& to) {
    std::vector<QorVector> pairs;
    for (int i = 0; i < 4; ++i) {
        pairs.push_back(from[static_cast<size_t>(i)]);
        pairs.push_back(to[static_cast<size_t>(i)]);
    }
    return pairs;
}

inline std::vector<QorVector> RingPairs(const std::vector<QorVector>& square) {
    std::vector<QorVector> pairs;
    for (int i = 0; i < 4; ++i) {
        pairs.push_back(square[static_cast<size_t>(i)]);
        pairs.push_back(square[static_cast<size_t>((i + 1) % 4)]);
    }
    return pairs;
}

template <typename M> std::vector<QorVector> ShownSquare(const M& modifier, int32_t axis, double axial, double k) {
    std::vector<QorVector> square;
    for (int i = 0; i < 4; ++i)
        square.push_back(Shown(modifier, Corner(axis, axial, k, i)));
    return square;
}

inline void ExpectGroups(const DrawnCage& cage, const std::vector<std::vector<QorVector>>& groups) {
    ASSERT_EQ(cage.groups.size(), groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        ASSERT_EQ(cage.groups[g].size(), groups[g].size()) << "group " << g;
        for (size_t p = 0; p < groups[g].size(); ++p)
            ExpectNear(cage.groups[g][p], groups[g][p], "group " + std::to_string(g) + " point " + std::to_string(p));
    }
}

inline void ExpectMarkers(const DrawnCage& cage, const std::vector<std::pair<QorVector, QorDrawColor>>& markers) {
    ASSERT_EQ(cage.markers.size(), markers.size());
    for (size_t m = 0; m < markers.size(); ++m) {
        ExpectNear(cage.markers[m].first, markers[m].first, "marker " + std::to_string(m));
        EXPECT_EQ(cage.markers[m].second, markers[m].second) << "marker " << m;
    }
}

constexpr QorDrawColor kGreen{0, 1, 0, 1};
constexpr QorDrawColor kYellow{1, 1, 0, 1};
constexpr QorDrawColor kRed{1, 0, 0, 1};
constexpr QorDrawColor kBlue{0, 0, 1, 1};
const QorVector kOrigin(0, 0, 0, 1);

} // namespace deformer_test
