#pragma once

#include "core/QorColor.h"
#include "core/QorString.h"
#include "core/QorVector.h"
#include "interchange/import/QorImportScene.h"
#include "interchange/import/QorImportSettings.h"
#include "interchange/import/QorObjFaceList.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

class QorObject;
class QorScriptManager;
class QorSurfacePolygonal;
class QorTextReader;
class QorWorld;
class QorWorldNode;

// The Wavefront OBJ reader with its MTL libraries: object nodes ("o") carrying one polygonal
// surface per group ("g") in an editable-resource constructor, materials made by command lines,
// and optionally one group node "Wavefront OBJ Import" above them (sender "QorImportWaveOBJ").
//
// The settings' mode is the analyse-only flag: a scan parses and measures, adds the message
// lines and sends the closing messages, and builds nothing. The statistics add up over several
// imports until ResetStatistics.
//
// Names from the file are cut to 4095 bytes; material names (the only ones that reach command
// lines) are sanitised where they are read, so creation, the name check and "usemtl" agree.
class QorImportWaveOBJ : public QorImportSettings {
public:
    static constexpr const char* kSenderName = "QorImportWaveOBJ";
    static constexpr const char* kGroupName = "Wavefront OBJ Import";
    static constexpr const char* kDefaultNodeName = "Object";
    static constexpr const char* kDefaultSurfaceName = "Surface";
    static constexpr const char* kCollapsedName = "Load Wavefront OBJ Object";
    static constexpr const char* kSetShader = "Materials.setshader \"SurfaceGI OBJSimple\"";
    static constexpr const char* kLoadShader = "Shaders.load \"Shaders/SurfaceGI_OBJSimple.yvs\"";
    // A path this short names no file.
    static constexpr int32_t kMinPathLength = 5;

    // The world receives the nodes and the command manager runs the material lines; either may
    // be null (a scan needs neither).
    QorImportWaveOBJ(QorWorld* world, QorScriptManager* commands);
    QorImportWaveOBJ(const QorImportWaveOBJ&) = delete;
    QorImportWaveOBJ& operator=(const QorImportWaveOBJ&) = delete;
    ~QorImportWaveOBJ();

    // True when the file was read to its end; false for a refused path, a file that cannot be
    // opened or one without a face of three corners (kNoGeometry), which leave the scene
    // untouched.
    bool Import(QorString path);
    // The world later runs build into (the engine replaces its world on "new").
    void SetWorld(QorWorld* world) { scene_.SetWorld(world); }
    // True when the library was read; its failure leaves the import going on.
    bool ReadMaterialLibrary(QorString path);
    // Reports a name taken by any resource; otherwise runs the material lines (import mode with
    // create materials set) and adds " * Material: " with the name.
    void CreateMaterial(const QorString& name, const QorColor& ambient, const QorColor& diffuse,
                        const QorColor& specular, double dissolve, double exponent, int32_t illumination);

    // What the last Import holds.
    int32_t GetVertexCount() const { return static_cast<int32_t>(positions_.size()); }
    int32_t GetTexCoordCount() const { return static_cast<int32_t>(texCoords_.size()); }
    int32_t GetNormalCount() const { return static_cast<int32_t>(normals_.size()); }
    int32_t GetFaceCount() const { return static_cast<int32_t>(faceList_.GetFaceCount()); }
    // (0, 0, 0, 1) outside the array.
    QorVector GetVertex(int index) const { return Entry(positions_, index); }
    QorVector GetTexCoord(int index) const { return Entry(texCoords_, index); }
    QorVector GetNormal(int index) const { return Entry(normals_, index); }
    // An empty face outside the list.
    QorObjFace GetFace(int index) const {
        return index >= 0 ? faceList_.GetFace(static_cast<size_t>(index)) : QorObjFace();
    }

    // The polygonal surfaces of the node's final result as one OBJ object with a group per
    // surface; false (after its message box) for a node that is no object, false without a file
    // when the node has no Object result or the file cannot be written.
    bool ExportObject(QorString path, QorWorldNode* node) const;
    // Every blank becomes '_'.
    static QorString MakeObjName(const QorString& name);

    uint8_t createMainGroup = 1;
    uint8_t surfacePerGroup = 1;
    uint8_t createMaterials = 1;
    uint8_t flipNormals = 0;
    // Stored for the command and the dialog; the reading does not consult them.
    uint8_t forceNormals = 0;
    uint8_t weld = 1;

private:
    static QorVector Entry(const std::vector<QorVector>& array, int index);

    void ResetArrays();
    // The statements, by their first character.
    void ReadFace(QorTextReader& in);
    void ReadGroup(QorTextReader& in);
    void ReadLibraryStatement(QorTextReader& in, const QorString& objPath);
    void ReadObject(QorTextReader& in);
    void ReadMaterialUse(QorTextReader& in);
    void ReadVertexData(QorTextReader& in);

    void CreateNode(const QorString& name);
    // Where a surface ends, a scan counts it when it got a face: the import builds none for it else.
    void CountSurface();
    void CloseSurface();
    void CloseObject();
    void ReleaseObject();
    // Adds the gathered faces to the triangle count and the skipped faces and indices.
    void Tally();
    // Fills the surface from the face list and empties it.
    void BuildSurface(QorSurfacePolygonal& surface);

    QorImportScene scene_;
    std::vector<QorVector> positions_;
    std::vector<QorVector> texCoords_;
    std::vector<QorVector> normals_;
    QorObjFaceList faceList_;

    // The reading state of one Import.
    QorWorldNode* parent_ = nullptr;
    bool wantGroup_ = false;
    QorWorldNode* group_ = nullptr;
    QorWorldNode* currentNode_ = nullptr;
    QorObject* currentObject_ = nullptr;
    QorString surfaceName_;
    int32_t currentMaterial_ = -1;
    bool unfinished_ = false;
    std::vector<QorWorldNode*> made_;
    int64_t triangles_ = 0;
    // The faces a scan had gathered where the surface being read began.
    size_t surfaceStart_ = 0;
    // The libraries this import has read, by the file they name: each is read once however many
    // "mtllib" lines name it.
    std::unordered_set<std::string> librariesRead_;
    std::unordered_set<std::string> librarySpellings_;
};
