#pragma once

#include "core/QorString.h"
#include "interchange/import/QorImportScene.h"
#include "interchange/import/QorImportSettings.h"

#include <cstdint>
#include <vector>

class QorScriptManager;
class QorSurfacePolygonal;
class QorWorld;
class QorWorldNode;
struct QorXObject;

// The DirectX .x importer: frames become group nodes (a frame holding only meshes becomes their
// object node), meshes polygonal surfaces gathered per frame into one object node, and the
// meshes' materials command lines named mesh name + "_" + number (sender "QorImportX").
//
// The file is parsed whole first (QorXFile, nesting bounded there); every count of a record is
// checked against the numbers the record holds, an index outside its mesh is ignored (a face
// naming a missing vertex gives no triangle), and references read at most kReadFactor times the
// file's own data.
class QorImportX {
public:
    static constexpr const char* kSenderName = "QorImportX";
    static constexpr const char* kGroupName = "X Import";
    static constexpr const char* kMeshNodeName = "XMesh";
    static constexpr const char* kSurfaceName = "X Mesh";
    static constexpr const char* kCollapsedName = "XImport";
    // Followed by the file, its line when the text form has one, and the reason.
    static constexpr const char* kParsingFailed = "Parsing failed.";
    static constexpr const char* kSetShader = "Materials.setshader \"SurfaceGI DirectXSimple\"";
    static constexpr const char* kLoadShader = "Shaders.load \"Shaders/SurfaceGI_DirectXSimple.yvs\"";
    static constexpr int32_t kGroupSlots = 64;
    static constexpr size_t kReadFactor = 16;

    // The world receives the nodes and the command manager runs the material lines; both may be
    // null for analyse-only runs.
    QorImportX(QorWorld* world, QorScriptManager* commands);

    // True when the file was read to its end and gave a triangle; a file that does not parse
    // builds nothing, and one whose meshes give no triangle fails with kNoGeometry and leaves the
    // scene as it was.
    bool Import(const QorString& path);
    // The world later runs build into (the engine replaces its world on "new").
    void SetWorld(QorWorld* world) { scene_.SetWorld(world); }

    // Scale 0.1, no axis exchange; the scan mode is the analyse-only run.
    QorImportSettings settings;
    uint8_t createMainGroup = 1;
    uint8_t resetTransforms = 0;
    uint8_t forceNormals = 0;
    uint8_t useWelding = 1;
    uint8_t createMaterials = 1;

private:
    using MeshList = std::vector<QorSurfacePolygonal*>;

    void ReadDataObject(const QorXObject& object, QorWorldNode* node, MeshList& meshes);
    void ReadFrame(const QorXObject& object, QorWorldNode* parent);
    void ReadMatrix(const QorXObject& object, QorWorldNode* node);
    QorSurfacePolygonal* ReadMesh(const QorXObject& object);
    void ReadMaterialList(const QorXObject& object, const QorString& meshName, QorSurfacePolygonal* surface);
    void CreateMaterial(const QorXObject& object, const QorString& name);
    void BuildNode(QorWorldNode* node, MeshList& meshes);
    bool Importing() const { return settings.mode == QorImportSettings::kModeImport; }

    QorImportScene scene_;
    // What is left to read: references may name one object many times over, and a chain of
    // doubling references would otherwise take exponential time.
    size_t budget_ = 0;
    // Triangles the run's meshes gave (scanning, would give).
    size_t triangles_ = 0;
};
