#include "interchange/import/QorImportPlan.h"

#include "core/QorSceneFile.h"
#include "interchange/import/QorImportSettings.h"
#include "scene/QorPolyRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Bytes per item at the peak of an import into a scene, measured by bench/import_plan.cpp on this
// program (RelWithDebInfo, glibc's heap): a node with its properties, stack, constructor and name;
// a surface with its Object share (a Wavefront group's, in a node it shares, with the corners it
// makes of its own: far less than a mesh object's); a vertex with its normal, mapping and what the
// weld and the normals hold for it; a face with its corners and the triangle mesh; a material with
// its shader machine, inputs and preview (the grey preview shared); a file byte as the reader holds
// the file (text, tokens or tree). A mesh object of its own (3DS, ASE, .x) of one triangle: 13 KB at
// the peak of 8,000 of them in the test of real-shaped files, 18.5–18.9 KB as the process's high-water
// mark grew from 4,000 to 8,000 (ASE, .x): its surface 6.5–11.5 KB of that.
// Order: node, surface, vertex, face, material, texture, name, file byte.
const QorImportPlan::Costs kCosts[QorImportPlan::kReaderCount] = {
    /* 3DS     */ {5440, 8192, 360, 350, 29300, 4096, 64, 1.0},
    /* ASE     */ {5440, 8192, 360, 350, 29300, 4096, 64, 6.0},
    /* WaveOBJ */ {5540, 4600, 360, 350, 29300, 4096, 64, 1.0},
    /* RawOBJ  */ {5440, 65536, 360, 350, 0, 0, 64, 1.0},
    /* STL     */ {5440, 65536, 200, 500, 0, 0, 64, 1.0},
    /* X       */ {5440, 8192, 320, 340, 26600, 4096, 64, 3.0},
};

// Beside the table, not in it: the trial checks every value the scene save would write by writing
// one resource or node at a time into one buffer, so once the read is done it holds the save of the
// largest surface on top of the world it built. A surface stores each vertex as one record and each
// face as a triangle, a face and about three edges (half of each triangle's and each face's three
// are shared). Measured as the rise of the peak with the check against without it (the test of
// real-shaped files): OBJ, 50,625 vertices and 100,352 faces in one surface, 52.6 to 74.3 MB, as
// these records give (22.9 MB). STL none (1,000,000 triangles: 1086.1 MB without, 1085.5 MB with):
// its read holds every corner before the weld, more than the check's records. X: its largest
// surface, not its instanced copies (100 frames of 2,601 vertices: 267.2 MB with and without).
// A Wavefront file's groups are surfaces of one node, which the check writes whole: each adds its own
// framing (100,000 one-face groups: a peak of 529 MB without the check, 777.5 MB with it).
// Order as kCosts.
constexpr QorImportPlan::SaveCheckCosts kRecordsCheck = {
    QorPolyVertex::kStoredSize,
    QorPolyTriangle::kStoredSize + QorPolyFace::kStoredSize + 3 * QorPolyEdge::kStoredSize,
    0,
};
const QorImportPlan::SaveCheckCosts kSaveCheck[QorImportPlan::kReaderCount] = {
    /* 3DS     */ kRecordsCheck,
    /* ASE     */ kRecordsCheck,
    /* WaveOBJ */ {kRecordsCheck.vertex, kRecordsCheck.face, 2600},
    /* RawOBJ  */ kRecordsCheck,
    /* STL     */ {0, 0, 0},
    /* X       */ kRecordsCheck,
};

// What a save writes per item an import builds, measured as the growth of the scene's save size over
// files of two sizes of each shape (tests/commands/QorSceneSizeTest.cpp holds the plan to it): a
// node with its transformation, stack and constructor, 2,371–2,404 bytes; a mesh object's surface
// with its mapping channels and settings, 4,348 (a Wavefront group's 4,123, with the copies of the
// three vertices a one-face group takes: each group keeps its own); a vertex, its 160-byte record
// with its normal and mapping, 192; a face, 132 on a grid: its triangle (56), its face (44) and the
// edges it does not share, planned at all three (16 each); a material with its shader inputs,
// 51,100–51,894 with a name of two letters. An STL file counts three vertices per triangle before they are welded,
// where a mesh keeps about one in six. No reader makes textures of its own. Order: node, surface, vertex, face,
// material, texture; names and file bytes add nothing a save writes.
constexpr double kNodeSave = 2400;
constexpr double kSurfaceSave = 4400;
constexpr double kVertexSave = 192;
constexpr double kFaceSave = 56 + 44 + 3 * 16;
constexpr double kMaterialSave = 53000;
const QorImportPlan::Costs kSaveCosts[QorImportPlan::kReaderCount] = {
    /* 3DS     */ {kNodeSave, kSurfaceSave, kVertexSave, kFaceSave, kMaterialSave, 0, 0, 0},
    /* ASE     */ {kNodeSave, kSurfaceSave, kVertexSave, kFaceSave, kMaterialSave, 0, 0, 0},
    /* WaveOBJ */ {kNodeSave, 4700, kVertexSave, kFaceSave, kMaterialSave, 0, 0, 0},
    /* RawOBJ  */ {kNodeSave, kSurfaceSave, kVertexSave, kFaceSave, 0, 0, 0, 0},
    /* STL     */ {kNodeSave, kSurfaceSave, kVertexSave / 6, kFaceSave, 0, 0, 0, 0},
    /* X       */ {kNodeSave, kSurfaceSave, kVertexSave, kFaceSave, kMaterialSave, 0, 0, 0},
};

// Beside the table too: what a Wavefront import holds for a face's corners past the third (a
// triangle and a face of the fan each, with their edges and the check's records: one face of
// 1,000,000 corners over three vertices peaks at 302.9 MB), for each texture coordinate and normal
// kept (its entry; 2,000,000 unused "vt" and "vn" lines: 64 MB), and for each group's message line
// (1,000,000 "g" lines with no face: 96.3 MB), as the plan's test of real-shaped files measures them; bench/import_linearity.cpp prints the marginal
// cost beside them. Order as kCosts.
const QorImportPlan::ReadCosts kReadCosts[QorImportPlan::kReaderCount] = {
    /* 3DS     */ {0, 0, 0},
    /* ASE     */ {0, 0, 0},
    /* WaveOBJ */ {316, 32, 100},
    /* RawOBJ  */ {0, 0, 0},
    /* STL     */ {0, 0, 0},
    /* X       */ {0, 0, 0},
};

constexpr uint64_t kMaxBytes = uint64_t{1} << 62;

// count × cost, saturating.
uint64_t Times(uint64_t count, double cost) {
    const double bytes = static_cast<double>(count) * cost;
    return bytes >= static_cast<double>(kMaxBytes) ? kMaxBytes : static_cast<uint64_t>(std::ceil(bytes));
}

uint64_t Sum(uint64_t a, uint64_t b) {
    return a >= kMaxBytes - std::min(b, kMaxBytes) ? kMaxBytes : a + b;
}

} // namespace

QorImportCounts QorImportCounts::FromStatistics(const QorImportSettings& settings, int64_t helpers,
                                                uint64_t fileBytes) {
    QorImportCounts counts;
    const auto positive = [](int64_t value) { return value > 0 ? static_cast<uint64_t>(value) : uint64_t{0}; };
    counts.surfaces = std::max(positive(settings.meshObjects), positive(settings.plannedSurfaces) + 1);
    // A mesh object is a node of its own; a Wavefront group is a surface in its object's node.
    const uint64_t meshNodes = std::max(positive(settings.meshObjects), positive(settings.plannedNodes) + 1);
    counts.nodes = meshNodes + 2 * positive(settings.lights) + 2 * positive(settings.cameras) + positive(helpers) + 1;
    counts.vertices = positive(settings.vertices);
    counts.faces = positive(settings.faces);
    counts.materials = positive(settings.materials);
    counts.names = counts.nodes;
    counts.fileBytes = fileBytes;
    counts.corners = positive(settings.plannedCorners);
    counts.attributes = positive(settings.plannedAttributes);
    counts.messages = positive(settings.plannedMessages);
    return counts;
}

const QorImportPlan::Costs& QorImportPlan::GetCosts(Reader reader) {
    return kCosts[reader >= 0 && reader < kReaderCount ? reader : kX];
}

const QorImportPlan::SaveCheckCosts& QorImportPlan::GetSaveCheckCosts(Reader reader) {
    return kSaveCheck[reader >= 0 && reader < kReaderCount ? reader : kX];
}

const QorImportPlan::Costs& QorImportPlan::GetSaveCosts(Reader reader) {
    return kSaveCosts[reader >= 0 && reader < kReaderCount ? reader : kX];
}

uint64_t QorImportPlan::SavedBytes(Reader reader, const QorImportCounts& counts) {
    return CostedBytes(GetSaveCosts(reader), counts);
}

const QorImportPlan::ReadCosts& QorImportPlan::GetReadCosts(Reader reader) {
    return kReadCosts[reader >= 0 && reader < kReaderCount ? reader : kX];
}

uint64_t QorImportPlan::CostedBytes(const Costs& cost, const QorImportCounts& counts) {
    uint64_t bytes = Times(counts.nodes, cost.node);
    bytes = Sum(bytes, Times(counts.surfaces, cost.surface));
    bytes = Sum(bytes, Times(counts.vertices, cost.vertex));
    bytes = Sum(bytes, Times(counts.faces, cost.face));
    bytes = Sum(bytes, Times(counts.materials, cost.material));
    bytes = Sum(bytes, Times(counts.textures, cost.texture));
    bytes = Sum(bytes, Times(counts.names, cost.name));
    return Sum(bytes, Times(counts.fileBytes, cost.fileByte));
}

uint64_t QorImportPlan::PlannedBytes(Reader reader, const QorImportCounts& counts) {
    uint64_t bytes = CostedBytes(GetCosts(reader), counts);
    const uint64_t checkedVertices = counts.largestVertices > 0 ? counts.largestVertices : counts.vertices;
    const uint64_t checkedFaces = counts.largestFaces > 0 ? counts.largestFaces : counts.faces;
    const SaveCheckCosts& check = GetSaveCheckCosts(reader);
    bytes = Sum(bytes, Times(checkedVertices, check.vertex));
    bytes = Sum(bytes, Times(counts.surfaces, check.surface));
    bytes = Sum(bytes, Times(checkedFaces, check.face));
    const ReadCosts& read = GetReadCosts(reader);
    bytes = Sum(bytes, Times(counts.corners, read.corner));
    bytes = Sum(bytes, Times(counts.attributes, read.attribute));
    return Sum(bytes, Times(counts.messages, read.message));
}

QorImportPlan::Room QorImportPlan::MeasureRoom(uint64_t planned, uint64_t sceneBytes) {
    return QorMemoryRoom::Measure(Sum(Sum(kMarginFloor, sceneBytes), planned / 4));
}

QorImportPlan::Verdict QorImportPlan::Check(Reader reader, const QorImportCounts& counts, int64_t sceneBytes) {
    Verdict verdict;
    const uint64_t scene = sceneBytes > 0 ? static_cast<uint64_t>(sceneBytes) : 0;
    verdict.planned = PlannedBytes(reader, counts);
    verdict.room = MeasureRoom(verdict.planned, scene);
    verdict.fits = verdict.planned <= verdict.room.available;
    verdict.saveBytes = sceneBytes < 0 ? 0 : Sum(scene, SavedBytes(reader, counts));
    verdict.saves = sceneBytes >= 0 && verdict.saveBytes <= QorSceneFile::GetSaveLimit();
    return verdict;
}

std::string QorImportPlan::Megabytes(uint64_t bytes) {
    char text[48];
    std::snprintf(text, sizeof(text), "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

std::vector<std::string> QorImportPlan::Lines(const QorImportCounts& counts, const Verdict& verdict) {
    const auto number = [](uint64_t value) { return std::to_string(value); };
    std::vector<std::string> lines;
    lines.push_back("Planned: " + number(counts.nodes) + " nodes, " + number(counts.surfaces) + " surfaces, " +
                    number(counts.vertices) + " vertices, " + number(counts.faces) + " faces, " +
                    number(counts.materials) + " materials: " + Megabytes(verdict.planned) + ".");
    const Room& room = verdict.room;
    std::string available =
        "Available: " + Megabytes(room.available) + " (physical memory available " + Megabytes(room.physicalAvailable);
    if (room.addressLimit > 0)
        available +=
            ", address space " + Megabytes(room.addressLimit) + " of which " + Megabytes(room.addressUsed) + " in use";
    available += ", less a margin of " + Megabytes(room.margin) + ").";
    lines.push_back(available);
    return lines;
}
