#pragma once

#include "core/QorList.h"
#include "core/QorString.h"
#include "core/QorVector.h"

#include <cstdint>

// The settings record every importer carries: the run's mode, the options the dialogs bind, the
// scale and centre that bring file coordinates into the scene, and the statistics of the last
// run (bounds of the raw points, counters, the size the dialog shows and the "Parsing
// Information" lines).
//
// Bounds start empty (minimum 100000, maximum -100000) and take the first point read as they are,
// so a model lying beyond 100000 still measures right; a run that reads no point keeps them empty.
class QorImportSettings {
public:
    enum Mode : uint8_t { kModeImport = 0, kModeScan = 1 };
    static constexpr const char* kNoGeometry = "The file contains no geometry that can be imported.";
    static constexpr double kEmptyMinimum = 100000.0;
    static constexpr double kEmptyMaximum = -100000.0;

    QorImportSettings();
    QorImportSettings(const QorImportSettings&) = delete;
    QorImportSettings& operator=(const QorImportSettings&) = delete;
    // Deletes the message lines.
    ~QorImportSettings();

    // Bounds emptied, counters and size 0, message lines deleted.
    void ResetStatistics();
    // Each of x, y, z lowers the minimum or raises the maximum of its axis; w is untouched.
    void ExtendBounds(double x, double y, double z);
    // scale × (p − centre) (or scale × p when not centred), then y and z exchanged with flip Y-Z.
    QorVector TransformPoint(double x, double y, double z, double w, bool centred) const;
    // A direction: scaled and flipped without the centre, then normalised (zero stays zero).
    QorVector TransformNormal(double x, double y, double z) const;
    // The centre a caller sets after a scan: the middle of the bounds with the minimum's w, or
    // zeros when auto-centre is off.
    void CentreFromBounds();
    bool HasBounds() const { return hasBounds_; }

    void AddMessage(const QorString& text);
    int32_t GetMessageCount() const { return messages_.GetCount(); }
    // A copy of the line, empty outside the list.
    QorString GetMessage(int index) const;
    void ClearMessages();

    // Counters saturate instead of wrapping on absurdly large files.
    static void Count(int32_t& counter);
    static void Add(int32_t& counter, int64_t amount);

    uint8_t mode = kModeImport;
    uint8_t flipYZ = 0;
    uint8_t autoCentre = 0;
    double scale = 1.0;
    QorVector centre{0.0, 0.0, 0.0, 0.0};
    QorVector boundsMinimum;
    QorVector boundsMaximum;
    int32_t meshObjects = 0;
    int32_t lights = 0;
    int32_t cameras = 0;
    int32_t materials = 0;
    int32_t faces = 0;
    int32_t vertices = 0;
    // What the reader passed over as invalid: statements that could not be read, faces with too
    // few corners, and corners whose index names no vertex.
    int32_t skippedLines = 0;
    int32_t skippedFaces = 0;
    int32_t skippedIndices = 0;
    // Surfaces a scan saw get a face without counting them as mesh objects (groups and objects of a
    // Wavefront file), and the nodes among them (its objects): what the import's plan sizes.
    int32_t plannedSurfaces = 0;
    int32_t plannedNodes = 0;
    // What else of a Wavefront file the import holds: the corners of its faces past the third of
    // each (each one more triangle), the texture coordinates and normals it keeps, and the message
    // lines its groups add (a group that gets no face builds nothing else).
    int64_t plannedCorners = 0;
    int64_t plannedAttributes = 0;
    int64_t plannedMessages = 0;
    // The last run read nothing that could be imported (it then failed with kNoGeometry).
    bool noGeometry = false;
    double size = 0.0;

private:
    bool hasBounds_ = false;
    QorList<QorString> messages_;
};
