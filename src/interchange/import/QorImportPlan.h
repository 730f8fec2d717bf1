#pragma once

#include "platform/QorMemoryRoom.h"

#include <cstdint>
#include <string>
#include <vector>

class QorImportSettings;

// What one import will build, added up before anything is built: nodes, surfaces, vertices and
// faces (each instanced copy counted), materials, textures and the names the world indexes, with
// the size of the file the reader holds while it reads.
struct QorImportCounts {
    uint64_t nodes = 0;
    uint64_t surfaces = 0;
    uint64_t vertices = 0;
    uint64_t faces = 0;
    uint64_t materials = 0;
    uint64_t textures = 0;
    uint64_t names = 0;
    uint64_t fileBytes = 0;
    // The vertices and faces of the largest surface, where the reader knows them; 0: all of them in
    // one, the most a surface can hold.
    uint64_t largestVertices = 0;
    uint64_t largestFaces = 0;
    // What a Wavefront file holds beside them: its faces' corners past the third of each, the
    // texture coordinates and normals it keeps, and the message lines of its groups.
    uint64_t corners = 0;
    uint64_t attributes = 0;
    uint64_t messages = 0;

    // The statistics of a reader's counting walk (scan): mesh objects are surfaces, each in a node
    // of its own (the upper bound), a Wavefront file's groups surfaces in the node of their object,
    // lights and cameras two nodes each (their targets), helpers and the main group one each; every
    // node a name. No reader makes textures of its own.
    static QorImportCounts FromStatistics(const QorImportSettings& settings, int64_t helpers, uint64_t fileBytes);
};

// The plan of an import: its counts at the memory one item of each kind costs in this program
// (measured by bench/import_plan.cpp, which prints the table below beside what it measures), set
// against the memory the process can get. Refused, the import builds nothing.
class QorImportPlan {
public:
    static constexpr const char* kNoMemory = QorMemoryRoom::kNoMemory;

    enum Reader : int32_t { k3DS, kASE, kWaveOBJ, kRawOBJ, kSTL, kX, kReaderCount };

    // Bytes held at the peak of an import per item built and per byte of its file.
    struct Costs {
        double node;
        double surface;
        double vertex;
        double face;
        double material;
        double texture;
        double name;
        double fileByte;
    };

    // What the process can get, less the margin held back for what follows an import (the scene's
    // ready copy with the import in it, its undo record and the window's own).
    using Room = QorMemoryRoom;

    // fits: the planned bytes within the room. saves: the scene's save with the import in it
    // (saveBytes; 0 when the open scene's is already past what a save size states) within what a
    // scene file holds, so no import builds a scene that cannot be saved.
    struct Verdict {
        uint64_t planned = 0;
        Room room;
        bool fits = true;
        uint64_t saveBytes = 0;
        bool saves = true;
    };

    // The margin: this floor for the window and the undo record, and the scene's ready copy (the
    // open scene's save size plus a quarter of what the import builds).
    static constexpr uint64_t kMarginFloor = QorMemoryRoom::kMarginFloor;

    // What the trial's check of the values a save writes adds to the peak: the serialised bytes of
    // its largest piece (a surface's records), per vertex and per face of the largest surface, and
    // per surface where a reader's surfaces share the node the check writes whole.
    struct SaveCheckCosts {
        double vertex;
        double face;
        double surface;
    };
    static const SaveCheckCosts& GetSaveCheckCosts(Reader reader);

    // Bytes held at the peak of an import per item the table has no column for: a face's corner
    // past its third (one more triangle and, past a quad, one more face, with what the check of
    // the save adds for them), a texture coordinate or normal held, and a message line.
    struct ReadCosts {
        double corner;
        double attribute;
        double message;
    };
    static const ReadCosts& GetReadCosts(Reader reader);

    static const Costs& GetCosts(Reader reader);

    // Bytes the scene's save grows by per item an import builds (measured by
    // tests/commands/QorSceneSizeTest.cpp, which holds them to real imports); names and
    // file bytes cost none.
    static const Costs& GetSaveCosts(Reader reader);
    // What the import adds to the scene's save, saturating.
    static uint64_t SavedBytes(Reader reader, const QorImportCounts& counts);
    // The counts at a table's costs (nodes to file bytes), saturating.
    static uint64_t CostedBytes(const Costs& cost, const QorImportCounts& counts);
    // Saturates instead of wrapping for counts no file of any size honours.
    static uint64_t PlannedBytes(Reader reader, const QorImportCounts& counts);
    // Read from the kernel now; `planned` and the scene's save size give the margin.
    static Room MeasureRoom(uint64_t planned, uint64_t sceneBytes);
    // sceneBytes: the open scene's save size, negative when it is past what a save size states.
    static Verdict Check(Reader reader, const QorImportCounts& counts, int64_t sceneBytes = 0);
    // The "Parsing Information" lines of a refusal: planned and available, with the figures.
    static std::vector<std::string> Lines(const QorImportCounts& counts, const Verdict& verdict);
    // "12.3 MB".
    static std::string Megabytes(uint64_t bytes);
};
