#pragma once

#include "core/QorColor.h"
#include "core/QorString.h"
#include "core/QorVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class QorCamera;
class QorImportSettings;
class QorLight;
class QorObject;
class QorScriptManager;
class QorSurfacePolygonal;
class QorWorld;
class QorWorldNode;

// The building steps every importer shares: object nodes whose stack holds one editable-resource
// constructor over an Object of polygonal surfaces, the optional group node above them, materials
// made by command lines, and the two messages that close a run. The importers run on the main
// thread inside their command or dialog; the world and the command manager are not owned.
//
// In a world an import builds in before it reaches the scene (QorImportMaterialQueue::For), the
// material lines, the material lookups and the closing messages wait in that queue.
class QorImportScene {
public:
    // Names from a file are cut to this many bytes.
    static constexpr size_t kMaxNameLength = 4095;
    static constexpr int32_t kObjectTypeCode = 3;
    static constexpr int32_t kGroupTypeCode = 4;

    // The material lines of one reader: its shader assignment, the shader file it loads when the
    // assignment fails, and its "Materials.setvalue" lines.
    struct MaterialLines {
        QorString name;
        QorColor diffuse;
        const char* setShader = nullptr;
        const char* loadShader = nullptr;
        std::vector<QorString> values;
    };

    // A null command manager runs no material line.
    QorImportScene(QorWorld* world, QorScriptManager* commands) : world_(world), commands_(commands) {}

    QorWorld* GetWorld() const { return world_; }
    // The engine replaces its world on "new"; a reader that outlives one follows it here.
    void SetWorld(QorWorld* world) { world_ = world; }
    QorWorldNode* GetRoot() const;

    // Kind Group, role Group, type code 4, base properties; added to the root.
    QorWorldNode* CreateGroupNode(const QorString& name) const;
    // Kind Object, role Leaf, type code 3, object properties; identity parent matrix, named and
    // added to the parent at once.
    QorWorldNode* CreateObjectNode(QorWorldNode* parent, const QorString& name) const;
    // A new Object for the node, with one reference for the caller: filed or not, the caller
    // releases it when done, so an Object that never received a surface goes with the run.
    QorObject* CreateObject(QorWorldNode* node) const;
    // A polygonal surface for the node's surface-info list, with its record (flag 1, the name,
    // the material id) in the list, added to the Object.
    static QorSurfacePolygonal* AddSurface(QorWorldNode* node, QorObject* object, const QorString& name,
                                           int32_t materialId);
    // The Object's volume from its box, the Object filed and linked to the node, and the
    // editable-resource constructor appended with the source name and evaluated.
    void CompleteObjectNode(QorWorldNode* node, QorObject* object, const QorString& sourceName) const;

    // A Point Light node named `name` at the position (through the settings, centred) with its
    // child "Target" at (0, -1, 0), its light constructor appended and evaluated; not yet placed.
    QorWorldNode* CreateLightNode(const QorString& name, const QorImportSettings& settings, double x, double y,
                                  double z) const;
    // A camera node at the position with its "Target" at the target point (both through the
    // settings, centred), its camera constructor appended and evaluated; not yet placed.
    QorWorldNode* CreateCameraNode(const QorString& name, const QorImportSettings& settings, const QorVector& position,
                                   const QorVector& target) const;
    // The resources the constructors at entry 0 hold (the ones a reader writes into), or null.
    static QorLight* GetLight(QorWorldNode* node);
    static QorCamera* GetCamera(QorWorldNode* node);
    // The Object the editable-resource constructor at entry 0 holds, or null.
    static QorObject* GetHeldObject(QorWorldNode* node);
    // Every node of the list, in order, under the group (or the root), reset first when asked;
    // the list is emptied.
    void PlaceNodes(std::vector<QorWorldNode*>& nodes, QorWorldNode* group, bool resetTransforms) const;
    // A mesh node's surfaces taken through its world matrix and its transform made the identity.
    static void ResetTransform(QorWorldNode* node);
    // Each surface's volume and the Object's from their boxes under the identity.
    static void RefreshVolumes(QorObject* object);

    // One command line through the command manager; false when it failed or there is none.
    bool Execute(const QorString& line) const;
    // The lines "Materials.create" to "Materials.previewupdate" in order; only the shader
    // assignment's result is looked at (a failure loads the shader file and assigns again). The
    // resources the lines file are remembered until ForgetMaterials or DiscardMaterials.
    void CreateMaterial(const MaterialLines& lines);
    // A new run starts: the resources earlier runs' material lines filed are theirs to keep.
    void ForgetMaterials() { madeResources_.clear(); }
    // The resources filed by the material lines since ForgetMaterials taken out again, newest
    // first: a run that imports nothing leaves no material behind.
    void DiscardMaterials();
    // The id of the resource of that name when it is a material (the last match), else -1.
    int32_t FindMaterialId(const QorString& name) const;
    // Whether any resource, of any kind, has the name.
    bool IsResourceNameTaken(const QorString& name) const;
    // A node the run placed (under the root or a group) taken out again with everything below it,
    // without a message: a run that imports nothing leaves the scene as it found it.
    static void DiscardNode(QorWorldNode* node);

    // QOR_MESSAGE_UI_WORLD_TREE_UPDATE, then QOR_MESSAGE_UI_VIEW_UPDATE, param 255, data 0.
    void SendClosingMessages(const char* sender) const;

    // A name that can stand between the double quotes of a command line: every '"' becomes '\''
    // and every control byte (line ends included) a blank.
    static QorString SanitiseName(const QorString& name);
    // At most kMaxNameLength bytes of the text.
    static QorString CutName(const char* text, size_t length);
    // "(r, g, b)" with four decimals each.
    static QorString ColorText(const QorColor& color);
    static QorString NumberText(double value);

private:
    QorWorld* world_;
    QorScriptManager* commands_;
    std::vector<int32_t> madeResources_;
};
