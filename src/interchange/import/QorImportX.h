#pragma once

#include "core/QorString.h"
#include "interchange/import/QorImportPlan.h"
#include "interchange/import/QorImportScene.h"
#include "interchange/import/QorImportSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QorScriptManager;
class QorSurfacePolygonal;
class QorWorld;
class QorWorldNode;
class QorXFile;
struct QorXObject;

// The DirectX .x importer: frames become group nodes (a frame holding only meshes becomes their
// object node), meshes polygonal surfaces gathered per frame into one object node, and the
// meshes' materials command lines named mesh name + "_" + number (sender "QorImportX").
//
// The file is parsed whole first (QorXFile: nesting bounded there, each block held to its
// template's layout). Before anything is built the walk is planned: references may name one
// object many times over, so what the walk would build is added up, each reference charged what
// it builds (nodes, surfaces, vertices, faces and materials), and must fit the memory the process
// can get (QorImportPlan), and frames must not nest, through their references, deeper than a
// scene holds (QorWorld::kMaxDepth, the main group counted). A file past either is refused whole
// with kRefused and the cause; the walk itself keeps its own stack, never the call stack. The
// plan also counts what the walk reads (kNodeCost per node, kMaterialCost per material, otherwise
// one per object and one per number read), which the walk counts again as it goes.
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
    // Followed by the file and the cause: a file whose walk would go past a bound.
    static constexpr const char* kRefused = "Import refused.";
    // The cause of a refusal from the plan, followed by its planned and available lines.
    static constexpr const char* kNoMemoryCause = "it would build more than the memory this process can get.";
    static constexpr int32_t kGroupSlots = 64;
    static constexpr uint64_t kNodeCost = 64;
    static constexpr uint64_t kMaterialCost = 1024;

    // The world receives the nodes and the command manager runs the material lines; both may be
    // null for analyse-only runs.
    QorImportX(QorWorld* world, QorScriptManager* commands);

    // True when the file was read to its end and gave a triangle; a file that does not parse or
    // that the plan refuses builds nothing, and one whose meshes give no triangle fails with
    // kNoGeometry and leaves the scene as it was.
    bool Import(const QorString& path);
    // What the last run's plan counted the walk would read, and what its walk counted as it went
    // (the two agree).
    uint64_t GetPlannedCost() const { return planned_; }
    uint64_t GetWalkedCost() const { return walked_; }
    // What the last run's plan counted the file builds (fileBytes: the parsed body), and whether
    // the run was refused because that does not fit the memory the process can get.
    const QorImportCounts& GetPlanCounts() const { return counts_; }
    bool RefusedForMemory() const { return refusedForMemory_; }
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
    // Owned until an object node takes them: memory that runs out halfway leaves none behind.
    using MeshList = std::vector<std::unique_ptr<QorSurfacePolygonal>>;

    struct OpenFrame;

    // What the walk would cost and how deep its frames nest; false with the cause in `cause`.
    bool Plan(const QorXFile& file, size_t bodySize, std::string& cause);
    void Walk(const std::vector<const QorXObject*>& objects, QorWorldNode* parent, MeshList& meshes);
    void ReadDataObject(const QorXObject& object, QorWorldNode* node, MeshList& meshes, std::vector<OpenFrame>& open);
    QorWorldNode* OpenFrameNode(const QorXObject& object, QorWorldNode* parent);
    void CloseFrame(QorWorldNode* node, MeshList& meshes);
    void ReadMatrix(const QorXObject& object, QorWorldNode* node);
    std::unique_ptr<QorSurfacePolygonal> ReadMesh(const QorXObject& object);
    void ReadMaterialList(const QorXObject& object, const QorString& meshName, QorSurfacePolygonal* surface);
    void CreateMaterial(const QorXObject& object, const QorString& name);
    void BuildNode(QorWorldNode* node, MeshList& meshes);
    bool Importing() const { return settings.mode == QorImportSettings::kModeImport; }

    QorImportScene scene_;
    uint64_t planned_ = 0;
    QorImportCounts counts_;
    bool refusedForMemory_ = false;
    // The import source whose first pass made the plan's verdict (0: none).
    uint64_t plannedFor_ = 0;
    uint64_t walked_ = 0;
    // Triangles the run's meshes gave (scanning, would give).
    size_t triangles_ = 0;
};
