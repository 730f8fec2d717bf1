#pragma once

#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorString.h"
#include "core/QorVector.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class QorResource;
class QorStructAnimation;
class QorTextWriter;
class QorWorld;
class QorWorldNode;

// The options the ASE exporter dialog binds and the counters it shows. The counters accumulate
// over exports until ResetStatistics.
struct QorExportASESettings {
    uint8_t exportMeshes = 1;
    uint8_t exportLights = 1;
    uint8_t exportCameras = 1;
    uint8_t exportHelpers = 1;
    uint8_t exportMaterials = 1;
    uint8_t flipYZ = 0;
    // Kept for the dialog; the writer always writes world positions, normals, mapping and colours.
    uint8_t resetTransforms = 1;
    uint8_t normals = 1;
    uint8_t mappingCoordinates = 1;
    uint8_t vertexColors = 1;
    int32_t precision = 5;
    int32_t nurbsSubdivisions = 4;
    int32_t meshObjects = 0;
    int32_t lights = 0;
    int32_t cameras = 0;
    int32_t helpers = 0;
    int32_t materials = 0;
    int32_t faces = 0;
    int32_t vertices = 0;
};

// The ASE writer: the whole scene as one text file (header, material list, the root's children
// with groups nested), written through the atomic text writer so a failed export leaves no file.
// Lines end in LF like every text writer of the program; it only reads the scene.
class QorExportASE {
public:
    using PreviewColour = std::function<QorColor(const QorResource&)>;
    // Called before every node visited (the dialog repaints its information from it).
    using Refresh = std::function<void()>;

    // The animation record gives the frame range (0 to 100 without one).
    QorExportASE(QorWorld* world, const QorStructAnimation* animation, Refresh refresh = {});

    // False when the file cannot be made or written (a message box then tells the user).
    bool Export(const QorString& path);

    void ResetStatistics();
    void AddMessage(const QorString& text) { messages_.push_back(text); }
    int GetMessageCount() const { return static_cast<int>(messages_.size()); }
    QorString GetMessage(int index) const;
    void ClearMessages() { messages_.clear(); }

    QorExportASESettings settings;
    // The scene's file name, empty while the scene has none.
    QorString sceneFileName;
    // A material's preview colour; the default grey of a new material when not set.
    PreviewColour previewColour;

private:
    void WriteNode(QorWorldNode* node);
    void WriteGeomObject(QorWorldNode* node);
    void WriteLight(QorWorldNode* node);
    void WriteCamera(QorWorldNode* node);
    void WriteHelper(QorWorldNode* node);
    void WriteMaterial(const QorResource& material);
    void WriteNodeTM(const QorString& name, const QorMatrix& matrix, const QorVector& position, const QorVector& scale,
                     const QorVector& scaleAxis);
    void WriteNodeXFormTM(QorWorldNode* node);
    // An indented line: the tabs, the text and the line end.
    void Line(const std::string& text);
    std::string Number(double value) const;
    std::string Triple(double a, double b, double c) const;
    std::string Triple(const QorVector& v) const { return Triple(v.x, v.y, v.z); }

    QorWorld* world_;
    const QorStructAnimation* animation_;
    Refresh refresh_;
    QorTextWriter* out_ = nullptr;
    int32_t indent_ = 0;
    // Each material's id -> its place in the material list (the first place, should an id be met twice).
    std::unordered_map<int32_t, int32_t> materialRefs_;
    std::vector<QorString> messages_;
};
