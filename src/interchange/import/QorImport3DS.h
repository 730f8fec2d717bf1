#pragma once

#include "core/QorColor.h"
#include "core/QorString.h"
#include "core/QorVector.h"
#include "interchange/import/QorImportScene.h"
#include "interchange/import/QorImportSettings.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class QorObject;
class QorScriptManager;
class QorSurfacePolygonal;
class QorWorld;
class QorWorldNode;

// A map of a 3D Studio material: only the reflection map's amount is used.
struct Qor3DSMapInfo {
    QorString fileName;
    uint16_t tiling = 0;
    double amount = 1.0;
    double blur = 0.0;
    double uScale = 1.0;
    double vScale = 1.0;
    double uOffset = 0.0;
    double vOffset = 0.0;
    double rotation = 0.0;
};

// The 3D Studio reader: a tree of binary chunks whose meshes, lights, cameras and materials become
// nodes (placed at the end under "3DS Import" or the root) and material command lines (sender
// "QorImport3DS").
//
// The file is read into memory and every read is bounded by it: a read past the end gives zeros
// and every chunk loop ends there, a chunk is never read past its parent, and the mesh counts are
// 16-bit, so nothing is allocated beyond 65535 records per list. The chunk grammar is fixed (main,
// editor, object, mesh or light or camera, their leaves; material, map; keyframer, node; viewport
// layout), so no reader recurses and the nesting is at most five chunks deep.
class QorImport3DS {
public:
    static constexpr const char* kSenderName = "QorImport3DS";
    static constexpr const char* kGroupName = "3DS Import";
    static constexpr const char* kSurfaceName = "Triangle Mesh";
    static constexpr const char* kSetShader = "Materials.setshader \"SurfaceGI 3DSSimple\"";
    static constexpr const char* kLoadShader = "Shaders.load \"Shaders/SurfaceGI_3DSSimple.yvs\"";
    static constexpr int32_t kGroupSlots = 64;
    // The error text of a file cut short or holding a NaN or an infinity where a value is used;
    // a message line says where.
    static constexpr const char* kDamaged = "The file is damaged and could not be read.";

    // The world receives the nodes and the command manager runs the material lines; both may be
    // null for scan runs.
    QorImport3DS(QorWorld* world, QorScriptManager* commands);
    QorImport3DS(const QorImport3DS&) = delete;
    QorImport3DS& operator=(const QorImport3DS&) = delete;
    ~QorImport3DS();

    // True for every file that opens, starts with the main chunk and holds a triangle, a light or
    // a camera; the error text is "None" then, else why it failed (kNoGeometry when nothing can be
    // imported, kDamaged when a chunk runs past the end of the file or a used number is a NaN or
    // an infinity), and the scene is left as it was.
    bool Read(QorString path, QorString* error);
    // The world later runs build into (the engine replaces its world on "new").
    void SetWorld(QorWorld* world) { scene_.SetWorld(world); }

    // The first node of the list with exactly that name, or null.
    QorWorldNode* FindNode(const QorString& name) const;
    // For tests: each name looked up by walking the node list and each pivot applied as it is read,
    // the plain reading the name index and the gathered pivots must agree with.
    void SetPlainReadingForTests(bool plain) { plain_ = plain; }

    QorImportSettings settings;
    uint8_t importMeshes = 1;
    uint8_t importLights = 1;
    uint8_t importCameras = 1;
    uint8_t createMaterials = 1;
    uint8_t createMainGroup = 1;
    uint8_t resetTransforms = 0;

private:
    class Stream;
    struct Mesh;

    // False when nothing importable was read: no triangle, light or camera.
    bool ReadMain(Stream& in, int64_t end);
    int64_t ReadEditor(Stream& in, int64_t length);
    int64_t ReadObject(Stream& in, int64_t length);
    int64_t ReadTriangleMesh(Stream& in, int64_t length, const QorString& name);
    int64_t ReadLight(Stream& in, int64_t length, const QorString& name);
    int64_t ReadCamera(Stream& in, int64_t length, const QorString& name);
    int64_t ReadMaterial(Stream& in, int64_t length);
    int64_t ReadMap(Stream& in, int64_t length, Qor3DSMapInfo& map);
    int64_t ReadColor(Stream& in, int64_t length, QorColor& color);
    int64_t ReadPercentage(Stream& in, int64_t length, double& value);
    int64_t ReadKeyframer(Stream& in, int64_t length);
    int64_t ReadObjectNode(Stream& in, int64_t length);
    int64_t ReadViewportLayout(Stream& in, int64_t length);

    void FinishMesh(Mesh& mesh);
    // Appends to the node list and to the name index, where the first node of a name stays.
    void AddNode(QorWorldNode* node);
    void ForgetNodes();
    // The pivot records of a node, gathered while the file is read and applied once at its end.
    void GatherPivot(QorWorldNode* node, const QorVector& pivot);
    void ApplyPivots();
    void ApplyPivot(QorWorldNode* node, const QorVector& pivot, const QorVector& move);
    // The file refused with the first line given; nothing more of it is read.
    void Refuse(Stream& in, const QorString& line);
    bool Building(uint8_t flag) const { return settings.mode == QorImportSettings::kModeImport && flag != 0; }
    // Scan mode, or import mode with the flag on.
    bool Counting(uint8_t flag) const { return settings.mode == QorImportSettings::kModeScan || flag != 0; }

    struct Pivots {
        QorWorldNode* node = nullptr;
        QorVector last;
        // The sum of every record's point: the Object moves once by its negative.
        QorVector sum{0.0, 0.0, 0.0, 0.0};
    };

    QorImportScene scene_;
    std::vector<QorWorldNode*> nodes_;
    // The nodes of the list by name: a keyframer node finds its object without walking the list.
    std::unordered_map<std::string, QorWorldNode*> names_;
    // In the order their first record came, and where each node's entry is.
    std::vector<Pivots> pivots_;
    std::unordered_map<QorWorldNode*, size_t> pivotOf_;
    bool plain_ = false;
    // Triangles the run built (or, scanning, read).
    int64_t importable_ = 0;
    // Why the run refused the file, empty while it has not.
    QorString damage_;
};
