/*
 * Turns the tokens of an ASE scene into nodes and materials by recursive descent. Import loads or
 * reuses the tokens, then Parse walks the top-level records and hands each to a method that reads
 * exactly its own block, all of them sharing one cursor. A material table filled from the material
 * list is looked up by index when a mesh object is built, so the list has to come before the
 * objects that refer to it. Scan runs take the same path with null parents: the values are read
 * and counted, but no node is made. Nodes are remembered as they are placed, so a damaged or empty
 * file can be undone at the end.
 */
#include "interchange/import/QorImportASE.h"

#include "interchange/import/QorASEKeywords.h"
#include "interchange/import/QorASEMesh.h"
#include "interchange/import/QorImportCount.h"

#include "core/QorMatrix.h"
#include "scene/QorLight.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <limits>

// Groups nest no deeper than the parsers go, below the main group, with a light's or camera's target
// one more: far within what a scene file holds.
static_assert(QorImportASE::kMaxDepth + 3 <= QorWorld::kMaxDepth);

namespace {

constexpr int32_t kHelperTypeCode = 17;
constexpr int32_t kTargetTypeCode = 9;
// Stays the name of a mesh, light, camera or helper whose block holds no name record, both on the
// node and in the message line.
constexpr const char* kNoName = "No Name";

// The records ParseNodeRecord reads: each may place a node.
bool IsNodeRecord(int32_t id) {
    // Has to list the same ids as the cases of ParseNodeRecord. If one were missing here and came
    // first in the file, its node would go straight under the root instead of into the main group.
    return id == kASECommandGroup || id == kASECommandGeomObject || id == kASECommandLightObject ||
           id == kASECommandCameraObject || id == kASECommandHelperObject;
}

// The components are read into named locals because C++ does not fix the order in which call
// arguments are evaluated; three reads inside the constructor call could swap red and blue. Alpha
// is not in the file and is set to 1.
QorColor ReadColor(QorImportASE& reader) {
    const float r = reader.NextFloat();
    const float g = reader.NextFloat();
    const float b = reader.NextFloat();
    return QorColor(r, g, b, 1.0f);
}

} // namespace

// The node transform of a "NODE_TM" block before it is given to a node.
struct QorASETransform {
    QorVector translate{0.0, 0.0, 0.0, 0.0};
    QorVector rotate{0.0, 0.0, 0.0, 0.0};
    QorVector scale{1.0, 1.0, 1.0, 0.0};
};

QorImportASE::QorImportASE(QorWorld* world, QorScriptManager* commands, Progress progress)
    : scene_(world, commands), progress_(std::move(progress)) {
    settings.scale = 0.1;
    settings.flipYZ = 1;
    settings.ResetStatistics();
}

// With tokenize set, the held source is dropped and the path is read anew; without it, the tokens
// of the last whole read are parsed again and the path is not used, so a scan can be followed by
// an import without reading twice. The closing messages go out whether or not the run succeeded.
bool QorImportASE::Import(const QorString& path, bool tokenize) {
    bool result = false;
    if (tokenize) {
        Rewind();
        streaming_ = false;
        source_.reset();
        sourceSize_ = 0;
        total_ = 0;
        result = ReadSource(path);
        tokensWhole_ = result;
    } else {
        // The tokens a refused file left are no file: they would build what the file does not say.
        result = tokensWhole_ && End() >= static_cast<size_t>(kMinimumTokens);
    }
    // Cleared even when the source was refused, so that FindNode cannot return a node of an
    // earlier run and no mesh picks up an earlier run's material ids.
    materials_.clear();
    made_.clear();
    if (result) {
        // Parse itself only sets the cursor back to zero, so a streamed source has to be wound
        // back before it is walked.
        if (streaming_)
            Rewind();
        result = Parse();
    }
    scene_.SendClosingMessages(kSenderName);
    return result;
}

// Searches the nodes of the last run in the order they were placed, so the first of several equal
// names wins. The main group is among them; the targets of lights and cameras are not.
QorWorldNode* QorImportASE::FindNode(const QorString& name) const {
    for (QorWorldNode* node : made_)
        if (node->GetName() == name)
            return node;
    return nullptr;
}

// Links parent and child in both directions before the transform is updated, so that the update
// already sees the new parent. Does nothing when either is null, as in a scan run.
void QorImportASE::Place(QorWorldNode* parent, QorWorldNode* node) const {
    if (parent == nullptr || node == nullptr)
        return;
    parent->AddChild(node);
    node->SetParent(parent);
    node->UpdateTransform();
}

// Resets the state of the run, walks every top-level record, and decides only at the end whether
// the result stays. Returns false for a damaged file and for one without a triangle, light or
// camera; in both cases the nodes and materials made on the way are discarded.
bool QorImportASE::Parse() {
    cursor_ = 0;
    commandReads_ = 0;
    importable_ = 0;
    settings.noGeometry = false;
    scene_.ForgetMaterials();
    meshesRead_ = 0;
    damage_ = QorString();
    // The counters in settings are not reset here and may hold earlier counts, so the run is
    // judged by whether they changed, not by their being above zero.
    const int32_t lights = settings.lights;
    const int32_t cameras = settings.cameras;
    QorWorldNode* root = scene_.GetRoot();
    // A null parent is what tells the object parsers below to read their blocks without placing a
    // node.
    QorWorldNode* parent = Importing() ? root : nullptr;
    // The main group comes with the first object: a file without one leaves no group behind.
    bool wantGroup = createMainGroup != 0 && parent != nullptr;
    while (cursor_ < End()) {
        const int32_t id = NextCommand();
        switch (id) {
        case kASECommandASCIIExport:
            NextInt();
            break;
        case kASECommandComment:
            NextSymbol();
            break;
        case kASECommandScene:
            ParseScene();
            break;
        case kASECommandMaterialList:
            ParseMaterialList();
            break;
        default:
            if (wantGroup && IsNodeRecord(id)) {
                wantGroup = false;
                parent = scene_.CreateGroupNode(QorString(kGroupName));
                made_.push_back(parent);
            }
            // A record that is not a node record is skipped with its block, unless it was the last
            // thing in the file and nothing is left to skip.
            if (!ParseNodeRecord(id, parent, 0) && cursor_ < End())
                SkipBlock();
        }
    }
    const bool damaged = !damage_.IsEmpty();
    // One light and no mesh is enough: importable_ is 0, but settings.lights has gone from, say, 2
    // to 3. Damage is tested first, since a file may break off after its first light was counted.
    if (!damaged && (importable_ > 0 || settings.lights != lights || settings.cameras != cameras))
        return true;
    // Nothing to import, or a damaged file: whatever the run placed goes again, the scene stays as it was.
    std::vector<QorWorldNode*> placed;
    // Only nodes directly under the root are gathered, because the others hang below one of these
    // and would otherwise be discarded twice. The list is taken before made_ is cleared, and made_
    // is cleared before the nodes go, so it never holds pointers to discarded nodes.
    for (QorWorldNode* node : made_)
        if (root != nullptr && node->GetParent() == root)
            placed.push_back(node);
    made_.clear();
    for (QorWorldNode* node : placed)
        QorImportScene::DiscardNode(node);
    scene_.DiscardMaterials();
    // A damaged file reports its damage alone; noGeometry stays false, since what the rest of the
    // file holds is not known.
    if (damaged) {
        settings.AddMessage(damage_);
        return false;
    }
    settings.noGeometry = true;
    settings.AddMessage(QorString(QorImportSettings::kNoGeometry));
    return false;
}

// Keeps the first message, as later ones may only follow from the same damage, and moves the
// cursor to the end so that the loop in Parse stops. The caller still returns normally, so code
// that runs after its block has to test damage_ before it trusts what was read.
void QorImportASE::Damaged(const QorString& message) {
    if (damage_.IsEmpty())
        damage_ = message;
    cursor_ = End();
}

// Returns whether the id was a node record and its block has been read; on false nothing was
// consumed and the caller has to skip the block. Only groups add to the depth, because only they
// can hold further node records.
bool QorImportASE::ParseNodeRecord(int32_t id, QorWorldNode* parent, int depth) {
    switch (id) {
    case kASECommandGroup:
        ParseGroup(parent, depth + 1);
        return true;
    case kASECommandGeomObject:
        ParseGeomObject(parent);
        return true;
    case kASECommandLightObject:
        ParseLightObject(parent);
        return true;
    case kASECommandCameraObject:
        ParseCameraObject(parent);
        return true;
    case kASECommandHelperObject:
        ParseHelperObject(parent);
        return true;
    default:
        return false;
    }
}

// Nothing of the scene block is kept. Each value is still read with its own type so that the
// cursor lands on the next record.
void QorImportASE::ParseScene() {
    OpenBlock();
    while (!IsBlockEnd()) {
        switch (NextCommand()) {
        case kASECommandSceneFilename:
            NextSymbol();
            break;
        case kASECommandSceneFirstframe:
        case kASECommandSceneLastframe:
        case kASECommandSceneTicksperframe:
            NextInt();
            break;
        case kASECommandSceneFramespeed:
            NextFloat();
            break;
        case kASECommandSceneBackground:
        case kASECommandSceneAmbient:
            ReadColor(*this);
            break;
        case kASECommandSceneEnviormentMap:
            SkipBlock();
            break;
        default:
            break;
        }
    }
}

// The count record sizes the table and the entries then fill it by index, so an entry that comes
// before the count, or has an index at or above it, finds no slot.
void QorImportASE::ParseMaterialList() {
    OpenBlock();
    while (!IsBlockEnd()) {
        switch (NextCommand()) {
        case kASECommandMaterialCount:
            // Every entry needs at least its record, index and braces.
            materials_.assign(static_cast<size_t>(Bounded(NextInt(), 4)), QorASEMaterialSlot());
            break;
        case kASECommandMaterial: {
            const int32_t entry = NextInt();
            const bool inside = entry >= 0 && static_cast<size_t>(entry) < materials_.size();
            // An index that comes twice starts from an empty slot, so the sub-materials of the
            // first entry do not linger in the second.
            if (inside)
                materials_[static_cast<size_t>(entry)] = QorASEMaterialSlot();
            // A material outside the table is read and made, but no mesh can refer to it.
            ParseMaterial(inside ? entry : -1, -1, 1);
            break;
        }
        default:
            break;
        }
    }
}

// Reads one material block, calling itself for sub-materials, and creates the material after its
// block has ended; sub-materials are therefore created before the material that holds them. With
// entry 3 and subMaterial -1 the id goes to slot 3 itself, with entry 3 and subMaterial 1 to the
// second sub-material of slot 3, and with entry -1 it is not stored.
void QorImportASE::ParseMaterial(int32_t entry, int32_t subMaterial, int depth) {
    // The pointer stays valid through the nested calls because the table is resized only in
    // ParseMaterialList, never while a material is being read.
    QorASEMaterialSlot* slot = entry >= 0 ? &materials_[static_cast<size_t>(entry)] : nullptr;
    QorString name;
    QorColor ambient(0.0f, 0.0f, 0.0f, 1.0f);
    QorColor diffuse(1.0f, 1.0f, 1.0f, 1.0f);
    QorColor specular(1.0f, 1.0f, 1.0f, 1.0f);
    double specularPower = 16.0;
    double specularLevel = 0.0;
    double selfIllumination = 0.0;
    double refraction = 0.0;
    OpenBlock();
    while (!IsBlockEnd()) {
        switch (NextCommand()) {
        case kASECommandMaterialName:
            name = NextSymbol();
            break;
        case kASECommandMaterialClass:
        case kASECommandMaterialShading:
        case kASECommandMaterialFalloff:
        case kASECommandMaterialXpType:
            NextSymbol();
            break;
        case kASECommandMaterialAmbient:
            ambient = ReadColor(*this);
            break;
        case kASECommandMaterialDiffuse:
            diffuse = ReadColor(*this);
            break;
        case kASECommandMaterialSpecular:
            specular = ReadColor(*this);
            break;
        case kASECommandMaterialEmissive:
            ReadColor(*this);
            break;
        case kASECommandMaterialShine:
            // Scales the file's shine to the range of the shader's specular power: 0.25 becomes
            // 10.
            specularPower = NextFloat() * 40.0;
            break;
        case kASECommandMaterialShinestrength:
            specularLevel = NextFloat();
            break;
        case kASECommandMaterialSelfillum:
            selfIllumination = NextFloat();
            break;
        case kASECommandMaterialTransparency:
            refraction = NextFloat();
            break;
        case kASECommandMaterialWiresize:
        case kASECommandMaterialXpFalloff:
            NextFloat();
            break;
        // These two are bare flags without a value, so reading one here would swallow the next
        // record.
        case kASECommandMaterialSoften:
        case kASECommandMaterialTwosided:
            break;
        case kASECommandMaterialNumSubMaterial: {
            // Only an entry's own block sets its sub-materials; a nested one would replace them.
            const int32_t count = Bounded(NextInt(), 4);
            if (slot != nullptr && subMaterial < 0 && count > 0) {
                slot->subMaterialCount = count;
                // Until its own block is read, each sub-material is -1, the same id a surface gets
                // when its object has no material.
                slot->subMaterialIds.assign(static_cast<size_t>(count), -1);
            }
            break;
        }
        case kASECommandMaterialSubMaterial: {
            const int32_t index = NextInt();
            // With a count of 2, indices 0 and 1 are stored; index 2 is still read and made, but
            // under entry -1. The same holds for materials nested inside a sub-material, because
            // the table has only one level below an entry.
            const bool inside = slot != nullptr && subMaterial < 0 && index >= 0 && index < slot->subMaterialCount;
            // Bounds the recursion, which the file controls: the entry itself is depth 1, and
            // blocks below kMaxDepth are skipped unread.
            if (depth < kMaxDepth)
                ParseMaterial(inside ? entry : -1, inside ? index : -1, depth + 1);
            else
                SkipBlock();
            break;
        }
        case kASECommandMaterialMapDiffuse:
        case kASECommandMaterialMapAmbient:
        case kASECommandMaterialMapSpecular:
        case kASECommandMaterialMapBump:
        case kASECommandMaterialMapReflect:
        case kASECommandMaterialMapOpacity:
        case kASECommandMaterialMapGeneric:
        default:
            SkipBlock();
        }
    }

    // Counting comes before the Building test below, so a run that makes nothing still reports the
    // material. The message shows the name as the file has it.
    if (Counting(createMaterials)) {
        QorImportAddCount(settings.materials, 1);
        settings.AddMessage(QorString(" * Material: ") + name);
    }
    if (!Building(createMaterials))
        return;
    // The cleaned name is used both to create the material and to look up its id afterwards;
    // looking up the raw name could miss a material whose name was changed.
    const QorString safe = QorImportScene::SanitiseName(name);
    QorImportScene::MaterialLines lines;
    lines.name = safe;
    lines.diffuse = diffuse;
    lines.setShader = kSetShader;
    lines.loadShader = kLoadShader;
    auto value = [](const char* input, const QorString& text) {
        return QorString("Materials.setvalue \"") + input + "\" " + text;
    };
    lines.values = {value("cAmbientColor", QorImportScene::ColorText(ambient)),
                    value("cDiffuseColor", QorImportScene::ColorText(diffuse)),
                    value("cSpecularColor", QorImportScene::ColorText(specular)),
                    value("fSpecularLevel", QorImportScene::NumberText(specularLevel)),
                    value("fSpecularPower", QorImportScene::NumberText(specularPower)),
                    value("fSelfIllumination", QorImportScene::NumberText(selfIllumination)),
                    value("fKRefract", QorImportScene::NumberText(refraction)),
                    value("fKReflect", QorImportScene::NumberText(0.0))};
    scene_.CreateMaterial(lines);
    // Has to follow CreateMaterial, as the id is found by name among the materials that exist.
    const int32_t id = scene_.FindMaterialId(safe);
    if (slot == nullptr)
        return;
    if (subMaterial < 0)
        slot->materialId = id;
    else if (subMaterial < slot->subMaterialCount)
        slot->subMaterialIds[static_cast<size_t>(subMaterial)] = id;
}

// Reads a transform block into a translation, Euler angles and a scale. Records that are absent
// leave identity values, and the conversion waits until the block has ended, so their order does
// not matter and a repeated record replaces the earlier one.
void QorImportASE::ParseNodeTM(QorNodeXForm& transform) {
    QorMatrix axes = MatrixIdentity();
    double position[3] = {0.0, 0.0, 0.0};
    double scale[3] = {1.0, 1.0, 1.0};
    OpenBlock();
    while (!IsBlockEnd()) {
        const int32_t id = NextCommand();
        switch (id) {
        case kASECommandNodeName:
            NextSymbol();
            break;
        case kASECommandTMInheritPosition:
        case kASECommandTMInheritRot:
        case kASECommandTMInheritScl:
            NextInt();
            NextInt();
            NextInt();
            break;
        case kASECommandTMRow0:
        case kASECommandTMRow1:
        case kASECommandTMRow2:
        case kASECommandTMRow3: {
            // File row r is the image of axis r: it becomes column r.
            const int column = id - kASECommandTMRow0;
            for (int row = 0; row < 3; ++row)
                axes.m[row][column] = NextFloat();
            break;
        }
        case kASECommandTMPos:
            for (double& p : position)
                p = NextFloat();
            break;
        case kASECommandTMScale:
            for (double& s : scale)
                s = NextFloat();
            break;
        case kASECommandTMRotationAxis:
        case kASECommandTMScaleaxis:
            NextFloat();
            NextFloat();
            NextFloat();
            break;
        case kASECommandTMRotangle:
        case kASECommandTMScaleaxisang:
            NextFloat();
            break;
        default:
            break;
        }
    }
    const QorVector translate = settings.TransformPoint(position[0], position[1], position[2], 0.0, true);
    const QorVector rotate = axes.GetEulerAngles();
    transform.SetTranslate(translate.x, translate.y, translate.z, 0.0);
    transform.SetRotate(rotate.x, rotate.y, rotate.z, 0.0);
    transform.SetScale(scale[0], scale[1], scale[2], 0.0);
    transform.UpdateMatrices();
}

// Reads the whole block first and builds afterwards, because the material reference, flags and
// colour may come after the mesh. The build order matters: the node's transform is set before the
// surface is moved by its inverse, and the volumes are refreshed once the vertices are final.
void QorImportASE::ParseGeomObject(QorWorldNode* parent) {
    QorString name(kNoName);
    QorNodeXForm transform;
    // Makes the matrices valid for an object whose block has no transform record.
    transform.UpdateMatrices();
    Mesh mesh;
    bool hasMesh = false;
    int32_t motionBlur = 1;
    int32_t castShadow = 1;
    int32_t receiveShadow = 1;
    int32_t materialRef = -1;
    QorColor wireColor(0.8f, 0.8f, 0.8f, 1.0f);
    OpenBlock();
    while (!IsBlockEnd()) {
        switch (NextCommand()) {
        case kASECommandNodeName:
            name = NextSymbol();
            break;
        case kASECommandNodeParent:
            NextSymbol();
            break;
        case kASECommandNodeTM:
            ParseNodeTM(transform);
            break;
        case kASECommandNodeMesh:
            // A second mesh block replaces the first instead of adding to it.
            mesh = Mesh();
            ParseMesh(mesh);
            hasMesh = true;
            break;
        case kASECommandNodeMotionBlur:
            motionBlur = NextInt();
            break;
        case kASECommandNodeCastShadow:
            castShadow = NextInt();
            break;
        case kASECommandNodeReceiveShadow:
            receiveShadow = NextInt();
            break;
        case kASECommandNodeMaterialRef:
            // Every negative reference becomes -1, meaning no material.
            materialRef = std::max(-1, NextInt());
            break;
        case kASECommandNodeWireframeColor:
            wireColor = ReadColor(*this);
            break;
        case kASECommandNodeBoundingBoxMin:
        case kASECommandNodeBoundingBoxMax:
            NextFloat();
            NextFloat();
            NextFloat();
            break;
        default:
            SkipBlock();
        }
    }

    // After damage the mesh may be incomplete, so the object is neither counted nor built; Parse
    // then discards what was placed before it.
    if (!damage_.IsEmpty())
        return;
    if (Counting(importMeshes)) {
        QorImportAddCount(settings.meshObjects, 1);
        settings.AddMessage(QorString(" * Mesh: ") + name);
        // A scan has no surface to ask and counts the faces read; an import adds the triangles
        // actually built further down. The two never both count the same object.
        if (!Building(importMeshes))
            importable_ += static_cast<int64_t>(mesh.faces.size());
    }
    // An object without a mesh block has nothing to hold: no node is made for it.
    if (!Building(importMeshes) || !hasMesh || parent == nullptr)
        return;

    QorWorldNode* node = scene_.CreateObjectNode(parent, name);
    if (node == nullptr)
        return;
    made_.push_back(node);
    node->SetColor(QorColor(wireColor.r, wireColor.g, wireColor.b, 1.0f));
    QorNodeXForm& own = node->GetTransform();
    own.SetTranslate(transform.GetTranslate().x, transform.GetTranslate().y, transform.GetTranslate().z, 0.0);
    own.SetRotate(transform.GetRotate().x, transform.GetRotate().y, transform.GetRotate().z, 0.0);
    own.SetScale(transform.GetScale().x, transform.GetScale().y, transform.GetScale().z, 0.0);
    // The inverse matrix used on the surface below comes from this transform, so its matrices have
    // to be current before then.
    own.UpdateMatrices();
    node->UpdateTransform();

    // A reference beyond the table gives a null slot: with 3 entries, reference 3 leaves the
    // surface with material -1 and its faces are not regrouped.
    const bool inTable = materialRef >= 0 && static_cast<size_t>(materialRef) < materials_.size();
    const QorASEMaterialSlot* slot = inTable ? &materials_[static_cast<size_t>(materialRef)] : nullptr;
    QorObject* object = scene_.CreateObject(node);
    QorSurfacePolygonal* surface =
        QorImportScene::AddSurface(node, object, QorString(kSurfaceName), slot != nullptr ? slot->materialId : -1);
    // Taken before BuildSurface gets the mesh, so the difference gives the faces it left out: 100
    // read and 97 built adds 3 to skippedFaces.
    const size_t read = mesh.faces.size();
    BuildSurface(mesh, surface);
    QorImportAddCount(settings.vertices, surface->GetVertexCount());
    importable_ += surface->GetTriangleCount();
    QorImportAddCount(settings.skippedFaces, static_cast<int64_t>(read) - surface->GetTriangleCount());

    if (slot != nullptr && slot->subMaterialCount > 0) {
        // A surface takes at most kGroupSlots groups from the material; sub-materials beyond that
        // are not assigned to one.
        const int32_t slots = std::min(slot->subMaterialCount, kGroupSlots);
        for (int32_t k = 0; k < slots; ++k)
            if (QorPolyGroup* group = surface->GetGroup(k))
                group->materialId = slot->subMaterialIds[static_cast<size_t>(k)];
        // Pairs faces by position, so faceMaterials needs an entry for each face of the built
        // surface, at the same index. With 3 sub-materials, id 2 stays group 2, while 3 and -1
        // fall back to group 0.
        for (int32_t f = 0; f < surface->GetFaceCount(); ++f) {
            const int32_t id = mesh.faceMaterials[static_cast<size_t>(f)];
            surface->GetFaces()[static_cast<size_t>(f)].group =
                id >= 0 && id < kGroupSlots && id < slot->subMaterialCount ? id : 0;
        }
    }

    // With the reset, the vertices stay as they were read and the node gets an identity transform.
    // Otherwise they are moved into the node's own space: with the node at x = 5, unrotated and
    // unscaled, a vertex read at 7 is stored as 2 and the node's transform brings it back to 7.
    if (resetTransforms != 0) {
        own.SetTranslate(0.0, 0.0, 0.0, 0.0);
        own.SetRotate(0.0, 0.0, 0.0, 0.0);
        own.SetScale(1.0, 1.0, 1.0, 0.0);
        own.SetPivot(0.0, 0.0, 0.0, 1.0);
        own.UpdateMatrices();
        node->UpdateTransform();
    } else {
        surface->Transform(own.GetInverseMatrix());
    }
    // Has to come after the vertices were moved, or the volumes would describe their old places.
    QorImportScene::RefreshVolumes(object);
    // Only the value 1 switches a flag on; any other number counts as off. A flag the file does
    // not mention is on.
    if (auto* properties = dynamic_cast<QorNodePropertiesObject*>(node->GetProperties())) {
        properties->motionBlur = motionBlur == 1 ? 1 : 0;
        properties->castsShadows = castShadow == 1 ? 1 : 0;
        properties->receivesShadows = receiveShadow == 1 ? 1 : 0;
    }
    scene_.CompleteObjectNode(node, object, name);
    // Drops the reference held here since CreateObject; object must not be used after this.
    object->Release();
}

// Unlike a mesh object, a light gets its node before the block is read, since the records set it
// directly. In a scan run node, target and light are null: every value is still read, but nothing
// is set. If the file turns out to be damaged, the node is already in made_ and Parse removes it.
void QorImportASE::ParseLightObject(QorWorldNode* parent) {
    QorString name(kNoName);
    QorWorldNode* node = nullptr;
    QorWorldNode* target = nullptr;
    if (Building(importLights) && parent != nullptr) {
        node = scene_.CreateLightNode(name, settings, 0.0, 0.0, 0.0);
        if (node != nullptr) {
            target = node->GetChild(0);
            // Puts the light at the origin, where it stays if the block has no transform record.
            node->GetTransform().SetTranslate(0.0, 0.0, 0.0, 0.0);
            Place(parent, node);
            made_.push_back(node);
        }
    }
    QorLight* light = QorImportScene::GetLight(node);
    int transforms = 0;
    OpenBlock();
    while (!IsBlockEnd()) {
        switch (NextCommand()) {
        case kASECommandNodeName:
            name = NextSymbol();
            if (node != nullptr)
                node->SetName(name);
            break;
        case kASECommandNodeTM: {
            QorNodeXForm transform;
            ParseNodeTM(transform);
            // The transforms are told apart only by their order: the first is the light's, the
            // second its target's, and later ones are read and dropped. Only the translation is
            // used.
            QorWorldNode* placed = transforms == 0 ? node : transforms == 1 ? target : nullptr;
            ++transforms;
            if (placed == nullptr)
                break;
            const QorVector& p = transform.GetTranslate();
            placed->GetTransform().SetTranslate(p.x, p.y, p.z, 0.0);
            // node cannot be null here, because target is set only when node is.
            node->SetParentMatrix(MatrixIdentity());
            break;
        }
        case kASECommandLightType: {
            // Read before the light is tested, so the cursor moves on in scan runs too; the other
            // records of this block do the same.
            const QorString type = NextSymbol();
            if (light != nullptr)
                light->SetType(type == "Target"        ? QorLight::kTypeSpot
                               : type == "Directional" ? QorLight::kTypeDirectional
                                                       : QorLight::kTypePoint);
            break;
        }
        case kASECommandLightShadows: {
            const QorString shadows = NextSymbol();
            if (light != nullptr)
                light->SetShadows(!(shadows == "Off"));
            break;
        }
        case kASECommandLightEnabled: {
            const int32_t enabled = NextInt();
            if (light != nullptr)
                light->SetEnabled(enabled == 1);
            break;
        }
        case kASECommandLightSpotshape:
            NextSymbol();
            break;
        case kASECommandLightGlobal:
            NextInt();
            break;
        case kASECommandLightAbsmapbias:
        case kASECommandLightOvershot:
            NextFloat();
            break;
        case kASECommandLightSettings:
            ParseLightSettings(node);
            break;
        default:
            SkipBlock();
        }
    }
    if (node != nullptr) {
        QorNodeXForm& own = node->GetTransform();
        // Light and target each get their final position as pivot. This waits for the end of the
        // block, since a transform record may have moved them at any point in it.
        own.SetPivot(own.GetTranslate().x, own.GetTranslate().y, own.GetTranslate().z, 0.0);
        if (target != nullptr) {
            QorNodeXForm& aim = target->GetTransform();
            aim.SetPivot(aim.GetTranslate().x, aim.GetTranslate().y, aim.GetTranslate().z, 0.0);
        }
        node->SetParentMatrix(MatrixIdentity());
        node->UpdateTransform();
        node->GetStack().Evaluate();
    }
    if (Counting(importLights)) {
        QorImportAddCount(settings.lights, 1);
        settings.AddMessage(QorString(" * Light: ") + name);
    }
}

// May be called with a null node, when the values are read and dropped. If the block comes more
// than once, the last value of each setting stays.
void QorImportASE::ParseLightSettings(QorWorldNode* node) {
    QorLight* light = QorImportScene::GetLight(node);
    OpenBlock();
    while (!IsBlockEnd()) {
        const int32_t id = NextCommand();
        switch (id) {
        case kASECommandNodeTimeValue:
        case kASECommandLightSettingsMapsize:
            NextInt();
            break;
        case kASECommandLightSettingsColor: {
            const QorColor color = ReadColor(*this);
            if (light != nullptr)
                light->SetColor(color);
            break;
        }
        case kASECommandLightSettingsIntensity:
        case kASECommandLightSettingsAspect:
        case kASECommandLightSettingsHotspot:
        case kASECommandLightSettingsFalloff: {
            // The four settings share one read, so the value is consumed exactly once whether or
            // not there is a light; the id then picks the setter. The hotspot becomes the cone
            // angle and the falloff the penumbra angle, both as the file gives them.
            const double value = NextFloat();
            if (light == nullptr)
                break;
            if (id == kASECommandLightSettingsIntensity)
                light->SetIntensity(value);
            else if (id == kASECommandLightSettingsAspect)
                light->SetProjectionAspectRatio(value);
            else if (id == kASECommandLightSettingsHotspot)
                light->SetConeAngle(value);
            else
                light->SetPenumbraAngle(value);
            break;
        }
        case kASECommandLightSettingsAttnstart:
        case kASECommandLightSettingsAttnend:
        case kASECommandLightSettingsTdist:
        case kASECommandLightSettingsMapbias:
        case kASECommandLightSettingsMaprange:
        case kASECommandLightSettingsRaybias:
            NextFloat();
            break;
        default:
            SkipBlock();
        }
    }
}

// Works like ParseLightObject: the node is placed first, the first transform moves the camera and
// the second its target, and pivots follow at the end.
void QorImportASE::ParseCameraObject(QorWorldNode* parent) {
    QorString name(kNoName);
    QorWorldNode* node = nullptr;
    QorWorldNode* target = nullptr;
    if (Building(importCameras) && parent != nullptr) {
        node = scene_.CreateCameraNode(name, settings, QorVector(), QorVector());
        if (node != nullptr) {
            node->GetTransform().SetTranslate(0.0, 0.0, 0.0, 0.0);
            target = node->GetChild(0);
            if (target != nullptr) {
                target->SetTypeCode(kTargetTypeCode);
                // Gives the target a place apart from the camera, one unit down the Y axis, which
                // it keeps when the file has no second transform.
                target->GetTransform().SetTranslate(0.0, -1.0, 0.0, 0.0);
                target->GetTransform().SetPivot(0.0, -1.0, 0.0, 0.0);
            }
            Place(parent, node);
            made_.push_back(node);
        }
    }
    int transforms = 0;
    OpenBlock();
    while (!IsBlockEnd()) {
        switch (NextCommand()) {
        case kASECommandNodeName:
            name = NextSymbol();
            if (node != nullptr)
                node->SetName(name);
            break;
        case kASECommandNodeTM: {
            QorNodeXForm transform;
            ParseNodeTM(transform);
            QorWorldNode* placed = transforms == 0 ? node : transforms == 1 ? target : nullptr;
            ++transforms;
            if (placed != nullptr) {
                const QorVector& p = transform.GetTranslate();
                placed->GetTransform().SetTranslate(p.x, p.y, p.z, 0.0);
            }
            break;
        }
        case kASECommandCameraType:
            NextSymbol();
            break;
        case kASECommandCameraSettings:
            ParseCameraSettings();
            break;
        default:
            SkipBlock();
        }
    }
    if (node != nullptr) {
        QorNodeXForm& own = node->GetTransform();
        own.SetPivot(own.GetTranslate().x, own.GetTranslate().y, own.GetTranslate().z, 0.0);
        if (target != nullptr) {
            QorNodeXForm& aim = target->GetTransform();
            aim.SetPivot(aim.GetTranslate().x, aim.GetTranslate().y, aim.GetTranslate().z, 0.0);
        }
        node->SetParentMatrix(MatrixIdentity());
        node->UpdateTransform();
        node->GetStack().Evaluate();
    }
    if (Counting(importCameras)) {
        QorImportAddCount(settings.cameras, 1);
        settings.AddMessage(QorString(" * Camera: ") + name);
    }
}

// Reads the values only to reach the end of the block; the camera keeps what CreateCameraNode gave
// it.
void QorImportASE::ParseCameraSettings() {
    OpenBlock();
    while (!IsBlockEnd()) {
        switch (NextCommand()) {
        case kASECommandNodeTimeValue:
            NextInt();
            break;
        case kASECommandCameraSettingsNear:
        case kASECommandCameraSettingsFar:
        case kASECommandCameraSettingsFov:
        case kASECommandCameraSettingsTdist:
            NextFloat();
            break;
        default:
            SkipBlock();
        }
    }
}

// Helpers have no import flag of their own, so every import run makes them.
void QorImportASE::ParseHelperObject(QorWorldNode* parent) {
    QorString name(kNoName);
    QorWorldNode* node = nullptr;
    if (Importing() && parent != nullptr) {
        node = new QorWorldNode(scene_.GetWorld(), parent, QorWorldNode::kKindHelper, QorWorldNode::kRoleLeaf,
                                kHelperTypeCode, new QorNodeProperties());
        node->SetName(name);
        node->SetParentMatrix(MatrixIdentity());
        Place(parent, node);
        made_.push_back(node);
    }
    OpenBlock();
    while (!IsBlockEnd()) {
        switch (NextCommand()) {
        case kASECommandNodeName:
            name = NextSymbol();
            if (node != nullptr)
                node->SetName(name);
            break;
        case kASECommandNodeParent:
        case kASECommandHelperClass:
            NextSymbol();
            break;
        case kASECommandNodeTM: {
            // A helper stays at the origin.
            QorNodeXForm ignored;
            ParseNodeTM(ignored);
            break;
        }
        case kASECommandNodeBoundingBoxMin:
        case kASECommandNodeBoundingBoxMax:
            NextFloat();
            NextFloat();
            NextFloat();
            break;
        default:
            SkipBlock();
        }
    }
    // Helpers are counted apart and Parse does not look at this number, so a file with nothing but
    // helpers is refused as holding no geometry and its nodes are removed again.
    QorImportAddCount(helpers, 1);
    settings.AddMessage(QorString(" * Helper: ") + name);
}

// Reads the name that stands before the braces, then the records inside, placing them under the
// new group. In a scan run group stays null and is passed on as the parent, so nothing below it is
// made either.
void QorImportASE::ParseGroup(QorWorldNode* parent, int depth) {
    const QorString name = NextSymbol();
    QorWorldNode* group = nullptr;
    if (Importing() && parent != nullptr) {
        group = new QorWorldNode(scene_.GetWorld(), parent, QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup,
                                 QorImportScene::kGroupTypeCode, new QorNodeProperties());
        group->SetName(name);
        Place(parent, group);
        made_.push_back(group);
    }
    // Parse starts at depth 0, so a top-level group is depth 1. The first group past kMaxDepth
    // still gets its node, but its contents are skipped, which bounds the recursion.
    if (depth > kMaxDepth) {
        SkipBlock();
        return;
    }
    OpenBlock();
    while (!IsBlockEnd()) {
        const int32_t id = NextCommand();
        if (!ParseNodeRecord(id, group, depth))
            SkipBlock();
    }
}
