#pragma once

#include "core/QorString.h"
#include "core/QorVector.h"
#include "interchange/import/QorImportSettings.h"

#include <cstdint>
#include <string>
#include <vector>

class QorFile;
class QorSurfacePolygonal;
class QorTextReader;
class QorWorld;
class QorWorldNode;

// Stereolithography files, binary and ASCII: read into one node "STL Object" under the world's
// root with one surface "STL Surface" (sender "QorImportSTL"), and written from the final result
// of one object node.
//
// A file is binary exactly when its length is 84 + 50 × the count at byte 80, so the count of a
// binary file is bounded by the file itself; an ASCII file holds at most as many facets as its
// words allow. A facet list that would give more than 2^31 - 1 mesh vertices is refused, and so is
// a binary file with a NaN or an infinity in a facet. A binary file cut short is refused as binary,
// with a line saying where it ends.
class QorImportSTL : public QorImportSettings {
public:
    static constexpr const char* kSenderName = "QorImportSTL";
    static constexpr const char* kObjectName = "STL Object";
    static constexpr const char* kSurfaceName = "STL Surface";
    static constexpr int64_t kHeaderSize = 80;
    static constexpr int64_t kFacetSize = 50;
    static constexpr double kWeldDistance = 0.001;
    // The first bytes of every header we write; the rest of the 80 are zero.
    static constexpr const char* kExportSignature = "VantorSTLExport";
    // Keywords are short: a longer word is compared by its first bytes only and never matches.
    static constexpr size_t kWordLimit = 15;

    // Three transformed vertices (w 1 when used) and the facet normal.
    struct Facet {
        QorVector vertices[3];
        QorVector normal;
    };

    // The world receives the node and holds the resources the writer reads; it may be null for
    // scan runs.
    explicit QorImportSTL(QorWorld* world) : world_(world) {}

    // Imports (or scans) one file; false after a message line, with nothing built.
    bool Read(QorString path);
    // The world later runs build into (the engine replaces its world on "new").
    void SetWorld(QorWorld* world) { world_ = world; }
    // False when the file cannot be opened or its length does not match its count.
    static bool IsBinary(const QorString& path);
    // Shorter than its count says, with bytes after the count that no text holds: a binary file
    // cut short rather than an ASCII one.
    static bool IsCutBinary(const QorString& path);
    bool ReadBinary(const QorString& path);
    bool ReadAscii(const QorString& path);

    // The node's final result as one solid; false when it holds no polygonal or NURBS surface or
    // the file cannot be written (the target is then left as it was).
    bool Write(QorString path, QorWorldNode* node, bool binary) const;
    static bool WriteBinary(const QorString& path, const QorSurfacePolygonal& surface);
    static bool WriteAscii(const QorString& path, const QorSurfacePolygonal& surface);

    // Separators passed over, then bytes 0x21 to 0x7F gathered (the first kWordLimit kept); true
    // when a separator ends the word, false at the end of the stream even after some bytes.
    static bool ReadWord(QorTextReader& in, std::string& word);

    const QorString& GetObjectName() const { return objectName_; }
    // What the last reader left before the mesh was built (empty after Read).
    const std::vector<Facet>& GetFacets() const { return facets_; }

    uint8_t flipNormals = 0;
    uint8_t forceNormals = 1;
    uint8_t weld = 1;

private:
    bool ReadAsciiFacet(QorTextReader& in, std::string& word);
    void Build(const QorString& path);

    QorWorld* world_;
    std::vector<Facet> facets_;
    QorString objectName_;
};
