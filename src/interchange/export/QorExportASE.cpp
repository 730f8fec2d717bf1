/*
 * Writes a scene as ASE text in one pass. Export opens the file, writes the scene header and the
 * material list, then hands each child of the root to WriteNode, which picks a writer by node kind
 * and recurses into groups. The text goes out through Line, which uses out_ and indent_, both set
 * up by Export for the length of one run. The material list has to come before the nodes, because
 * it fills the id-to-index map that meshes look their material up in. A number that is not finite
 * only marks the writer as failed; the walk goes on and Export reports it at the end.
 */
#include "interchange/export/QorExportASE.h"

#include "interchange/export/QorTextWriter.h"
#include "interchange/import/QorImportScene.h"

#include "core/QorQuaternion.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "core/QorStructAnimation.h"
#include "platform/QorPrompts.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Shared by the built-in default material and WriteMaterial. The tabs are part of the text because
// indent_ is still 0 while materials are written, and the five decimals stay whatever
// settings.precision says.
constexpr const char* kClosingMaterialLines[] = {
    "\t\t*MATERIAL_TRANSPARENCY 0.00000", "\t\t*MATERIAL_WIRESIZE 1.00000",  "\t\t*MATERIAL_SHADING Phong",
    "\t\t*MATERIAL_XP_FALLOFF 0.00000",   "\t\t*MATERIAL_SELFILLUM 0.00000", "\t\t*MATERIAL_FALLOFF In",
    "\t\t*MATERIAL_XP_TYPE Filter",
};
// Applied after the mesh has been moved to world space, so it is measured in world units whatever
// the node's scale.
constexpr double kWeldTolerance = 1e-7;

// A name cannot close its own quotes or break its line.
std::string Quoted(const QorString& text) {
    return "\"" + QorImportScene::SanitiseName(text).ToStdString() + "\"";
}

std::string Int(int64_t value) {
    return std::to_string(value);
}

} // namespace

QorExportASE::QorExportASE(QorWorld* world, const QorStructAnimation* animation, Refresh refresh)
    : world_(world), animation_(animation), refresh_(std::move(refresh)) {}

// An index outside the list gives an empty string. The test for a negative index must come before
// the cast, which would turn it into a huge one.
QorString QorExportASE::GetMessage(int index) const {
    return index >= 0 && index < GetMessageCount() ? messages_[static_cast<size_t>(index)] : QorString();
}

// Clears the counters and the messages but leaves the options in the same struct as they are.
// Export does not call this, so a caller who wants figures for one run resets first.
void QorExportASE::ResetStatistics() {
    settings.meshObjects = 0;
    settings.lights = 0;
    settings.cameras = 0;
    settings.helpers = 0;
    settings.materials = 0;
    settings.faces = 0;
    settings.vertices = 0;
    messages_.clear();
}

// Const, yet it can fail the export, since it acts on the writer behind out_. It still returns
// text after a failure, so callers need no check of their own.
std::string QorExportASE::Number(double value) const {
    // Written as a float: a double beyond its range is as unreadable as an infinity.
    const auto written = static_cast<float>(value);
    if (!std::isfinite(written) && out_ != nullptr)
        out_->Fail();
    return QorTextWriter::Fixed(static_cast<double>(written), settings.precision);
}

std::string QorExportASE::Triple(double a, double b, double c) const {
    return Number(a) + "\t" + Number(b) + "\t" + Number(c);
}

// Needs out_ to be set, so it can run only inside Export. Tabs at the start of the text add to
// indent_: with indent_ 2 and one leading tab the line starts three deep.
void QorExportASE::Line(const std::string& text) {
    for (int32_t i = 0; i < indent_; ++i)
        *out_ << '\t';
    *out_ << text;
    out_->EndLine();
}

bool QorExportASE::Export(const QorString& path) {
    QorTextWriter out;
    AddMessage(QorString("Starting ASE Export..."));
    // The failed open returns before out_ is set and before any counter changes.
    if (!out.Open(path)) {
        QorPrompt::MessageBox("Failed to open the output file!", std::string(), QorPromptButtons::kOk,
                              QorPromptIcon::kExclamation);
        AddMessage(QorString("Export failed - failed to open new file."));
        return false;
    }
    // out_ points at a local of this function, so every way out from here on has to pass the reset
    // below, or the member would outlive the writer.
    out_ = &out;
    indent_ = 0;
    const double start = animation_ != nullptr ? animation_->GetStart() : 0.0;
    const double end = animation_ != nullptr ? animation_->GetEnd() : 100.0;
    Line("*3DSMAX_ASCIIEXPORT 200");
    Line("*COMMENT \"Vantor ASE Exporter 1.0\"");
    Line("*SCENE {");
    Line("\t*SCENE_FILENAME " + Quoted(sceneFileName));
    // The cast drops the fraction, so a start of 12.9 is written as 12.
    Line("\t*SCENE_FIRSTFRAME " + Int(static_cast<int64_t>(start)));
    Line("\t*SCENE_LASTFRAME " + Int(static_cast<int64_t>(end)));
    // The rate is fixed at 30 frames of 160 ticks, 4800 ticks a second; the animation record
    // supplies only the first and last frame.
    Line("\t*SCENE_FRAMESPEED 30");
    Line("\t*SCENE_TICKSPERFRAME 160");
    Line("\t*SCENE_BACKGROUND_STATIC " + Triple(0.0, 0.0, 0.0));
    Line("\t*SCENE_AMBIENT_STATIC " + Triple(0.2, 0.2, 0.2));
    Line("}");

    AddMessage(QorString("Writing materials..."));
    QorResourceManager* resources = world_ != nullptr ? world_->GetResourceManager() : nullptr;
    // Without a world or a resource manager the count is 0, which leads to the default material
    // below.
    const int32_t count = resources != nullptr ? resources->GetCount(QorResource::kMaterial, false) : 0;
    // The exporter can be used again. Ids left from an earlier run would win over the new ones,
    // because try_emplace keeps what is already there.
    materialRefs_.clear();
    if (count > 0 && settings.exportMaterials != 0) {
        Line("*MATERIAL_LIST {");
        Line("\t*MATERIAL_COUNT " + Int(count));
        for (int32_t i = 0; i < count; ++i) {
            const QorResource* material = resources->GetByType(QorResource::kMaterial, i, false, false);
            if (material == nullptr)
                continue;
            // Surfaces name a material by id, the file by its index in this list. A material with
            // id 57 at i = 2 is stored as 57 -> 2, and its meshes then write reference 2. The
            // index is the manager's position, so skipping a null entry does not shift the others.
            materialRefs_.try_emplace(material->GetId(), i);
            ++settings.materials;
            Line("\t*MATERIAL " + Int(i) + " {");
            WriteMaterial(*material);
            Line("\t}");
        }
        Line("}");
    } else {
        // With no materials, or with their export switched off, one default entry is written and
        // counted. The map stays empty, so each mesh falls back to reference 0, which is this
        // entry.
        ++settings.materials;
        for (const char* line :
             {"*MATERIAL_LIST {", "\t*MATERIAL_COUNT 1", "\t*MATERIAL 0 {", "\t\t*MATERIAL_NAME \"Default\"",
              "\t\t*MATERIAL_CLASS \"Standard\"", "\t\t*MATERIAL_AMBIENT 0.70000\t0.70000\t0.70000",
              "\t\t*MATERIAL_DIFFUSE 0.70000\t0.70000\t0.70000", "\t\t*MATERIAL_SPECULAR 1.00000\t1.00000\t1.00000",
              "\t\t*MATERIAL_SHINE 0.50000", "\t\t*MATERIAL_SHINESTRENGTH 0.05000"})
            Line(line);
        for (const char* line : kClosingMaterialLines)
            Line(line);
        Line("\t}");
        Line("}");
    }

    // The root itself gets no block; only its children are written, and WriteNode passes over a
    // null one.
    if (QorWorldNode* root = world_ != nullptr ? world_->GetRoot() : nullptr)
        for (int32_t i = 0; i < root->GetChildCount(); ++i)
            WriteNode(root->GetChild(i));
    out_ = nullptr;
    indent_ = 0;
    // The atomic writer sees a failed write at the end and leaves no partial file.
    const bool refused = out.Failed();
    // A failure here is told through the result and the message list; the message box is raised
    // only for a failed open. The counters keep what the run had added.
    if (!out.Close()) {
        AddMessage(QorString(refused ? "Export failed - the scene holds a value that is not finite."
                                     : "Export failed - failed to write the file."));
        return false;
    }
    AddMessage(QorString("ASE Export completed."));
    return true;
}

// Called with indent_ at 0, so each line brings its own two tabs. Only the name and the diffuse
// colour come from the material; the other values are constants.
void QorExportASE::WriteMaterial(const QorResource& material) {
    const QorColor colour = previewColour ? previewColour(material) : QorColor(0.5f, 0.5f, 0.5f, 1.0f);
    Line("\t\t*MATERIAL_NAME " + Quoted(material.GetName()));
    Line("\t\t*MATERIAL_CLASS \"Standard\"");
    Line("\t\t*MATERIAL_AMBIENT " + Triple(0.0, 0.0, 0.0));
    Line("\t\t*MATERIAL_DIFFUSE " + Triple(colour.r, colour.g, colour.b));
    Line("\t\t*MATERIAL_SPECULAR " + Triple(1.0, 1.0, 1.0));
    Line("\t\t*MATERIAL_SHINE " + Number(0.5));
    Line("\t\t*MATERIAL_SHINESTRENGTH " + Number(0.05));
    for (const char* line : kClosingMaterialLines)
        Line(line);
}

// Only groups recurse. The first child of a camera or light is read as its target by that node's
// own writer, and other children of a node that is not a group are not visited.
void QorExportASE::WriteNode(QorWorldNode* node) {
    if (node == nullptr)
        return;
    // Tested first because calling an empty std::function throws.
    if (refresh_)
        refresh_();
    switch (node->GetKind()) {
    case QorWorldNode::kKindCamera:
        if (settings.exportCameras != 0)
            WriteCamera(node);
        break;
    case QorWorldNode::kKindLight:
        if (settings.exportLights != 0)
            WriteLight(node);
        break;
    case QorWorldNode::kKindObject:
        if (settings.exportMeshes != 0)
            WriteGeomObject(node);
        break;
    // Groups have no switch of their own, so the block is written even when the options leave out
    // everything inside it.
    case QorWorldNode::kKindGroup:
        Line("*GROUP " + Quoted(node->GetName()) + " {");
        ++indent_;
        for (int32_t i = 0; i < node->GetChildCount(); ++i)
            WriteNode(node->GetChild(i));
        --indent_;
        Line("}");
        break;
    default:
        if (settings.exportHelpers != 0)
            WriteHelper(node);
    }
}

// Writes the matrix and its separated parts side by side. Only the rotation is worked out here, so
// the caller must pass a position and scale that belong to the same matrix. The name is a
// parameter because cameras and lights write a second block for their target.
void QorExportASE::WriteNodeTM(const QorString& name, const QorMatrix& matrix, const QorVector& position,
                               const QorVector& scale, const QorVector& scaleAxis) {
    double angle = 0.0;
    QorVector axis(1.0, 0.0, 0.0, 0.0);
    QorQuaternion::FromMatrix(matrix).ToAxisAngle(angle, axis);
    Line("*NODE_TM {");
    ++indent_;
    Line("*NODE_NAME " + Quoted(name));
    Line("*INHERIT_POS 0 0 0");
    Line("*INHERIT_ROT 0 0 0");
    Line("*INHERIT_SCL 0 0 0");
    // The columns go out as rows: TM_ROW0 is m[0][0], m[1][0], m[2][0], and TM_ROW3 is m[0][3],
    // m[1][3], m[2][3]. The fourth component of each column is not written.
    for (int column = 0; column < 4; ++column)
        Line("*TM_ROW" + Int(column) + " " + Triple(matrix.m[0][column], matrix.m[1][column], matrix.m[2][column]));
    Line("*TM_POS " + Triple(position));
    Line("*TM_ROTAXIS " + Triple(axis));
    Line("*TM_ROTANGLE " + Number(angle));
    Line("*TM_SCALE " + Triple(scale));
    Line("*TM_SCALEAXIS " + Triple(scaleAxis));
    Line("*TM_SCALEAXISANG 0.0000");
    --indent_;
    Line("}");
}

void QorExportASE::WriteNodeXFormTM(QorWorldNode* node) {
    const QorNodeXForm& transform = node->GetTransform();
    WriteNodeTM(node->GetName(), transform.GetMatrix(), transform.GetTranslate(), transform.GetScale(),
                transform.GetPivot());
}

// Builds one mesh from all usable surfaces of the node's object, moves it to world space, welds
// it, and then writes the vertex, face, mapping, colour and normal lists. Those lists share one
// vertex numbering, so the welded mesh must not change once writing has begun.
void QorExportASE::WriteGeomObject(QorWorldNode* node) {
    QorResourceManager* resources = world_ != nullptr ? world_->GetResourceManager() : nullptr;
    // The mesh is taken from the final result of the node's modifier stack. A node whose result is
    // not an object is skipped without a message or a count.
    QorResource* resource =
        resources != nullptr ? resources->Find(node->GetStack().GetFinalResultId(), false) : nullptr;
    auto* object = resource != nullptr && resource->GetKind() == QorResource::kObject
                       ? dynamic_cast<QorObject*>(resource)
                       : nullptr;
    if (object == nullptr)
        return;
    const auto* properties = dynamic_cast<const QorNodePropertiesObject*>(node->GetProperties());
    // Only a stored value of 1 is written as 1; any other value, or a node without object
    // properties, gives 0.
    const int motionBlur = properties != nullptr && properties->motionBlur == 1 ? 1 : 0;
    const int castShadows = properties != nullptr && properties->castsShadows == 1 ? 1 : 0;
    const int receiveShadows = properties != nullptr && properties->receivesShadows == 1 ? 1 : 0;

    int32_t materialId = -1;
    // The parts are gathered and joined at once: joined one by one, the growing mesh would be
    // bounded again after each. Polygonal surfaces are read where they are.
    std::vector<std::unique_ptr<QorSurfacePolygonal>> converted;
    // Borrowed pointers, either into the object or into converted, which has to live until the
    // join. Growth of converted moves its unique_ptrs but not the surfaces, so pointers gathered
    // earlier stay valid.
    std::vector<const QorSurfacePolygonal*> parts;
    for (int s = 0; s < object->GetSurfaceCount(); ++s) {
        const QorSurface* surface = object->GetSurface(s);
        if (surface == nullptr)
            continue;
        const QorSurfaceInfoList* list = surface->GetSurfaceInfoList();
        // The whole mesh gets a single material, and the last surface that has one decides: with
        // ids 5, -1 and 8 the mesh uses 8.
        if (const QorSurfaceInfo* record = list != nullptr ? list->FindById(surface->GetSurfaceInfoId()) : nullptr)
            if (record->GetMaterialId() != -1)
                materialId = record->GetMaterialId();
        if (surface->GetKind() == QorSurface::kPolygonal) {
            if (const auto* polygonal = dynamic_cast<const QorSurfacePolygonal*>(surface))
                parts.push_back(polygonal);
        } else if (surface->GetKind() == QorSurface::kNURBS) {
            if (const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(surface)) {
                // The one setting is used for both directions of the surface. A null result stays
                // in converted but is kept out of the join.
                converted.emplace_back(nurbs->ToPolygonal(settings.nurbsSubdivisions, settings.nurbsSubdivisions));
                if (converted.back() != nullptr)
                    parts.push_back(converted.back().get());
            }
        }
    }
    // The join yields a surface owned here, so the transform and the weld below leave the scene's
    // own surfaces alone. Without a result the node is dropped before it is counted.
    std::unique_ptr<QorSurfacePolygonal> mesh = QorSurfacePolygonal::Join(parts);
    if (mesh == nullptr)
        return;

    AddMessage(QorString("Writing mesh object - ") + node->GetName());
    ++settings.meshObjects;
    mesh->Transform(node->GetWorldMatrix());
    std::unique_ptr<QorSurfacePolygonal> welded(mesh->Clone());
    welded->WeldVertices(kWeldTolerance, true);
    // Taken after the weld, so that the counts written ahead of each list match its length.
    const int32_t nv = welded->GetVertexCount();
    const int32_t nf = welded->GetTriangleCount();
    const bool flip = settings.flipYZ != 0;
    // Swapping y and z mirrors the mesh, which already reverses its winding, so the corners then
    // keep their order. Without the swap they are reversed instead: 4, 5, 6 is written as 6, 5, 4.
    // Every face list must go through this, or its corners would no longer match those of
    // MESH_FACE.
    auto corners = [&](const QorPolyTriangle& t) {
        return flip ? std::array<int32_t, 3>{t.vertices[0], t.vertices[1], t.vertices[2]}
                    : std::array<int32_t, 3>{t.vertices[2], t.vertices[1], t.vertices[0]};
    };

    Line("*GEOMOBJECT {");
    ++indent_;
    Line("*NODE_NAME " + Quoted(node->GetName()));
    QorWorldNode* parent = node->GetParent();
    // A direct child of the root names no parent, because the root has no block in the file.
    // world_ cannot be null here, since the object was found through it.
    if (parent != nullptr && parent != world_->GetRoot())
        Line("*NODE_PARENT " + Quoted(parent->GetName()));
    WriteNodeXFormTM(node);
    Line("*MESH {");
    ++indent_;
    Line("*TIMEVALUE 0");
    Line("*MESH_NUMVERTEX " + Int(nv));
    Line("*MESH_NUMFACES " + Int(nf));
    Line("*MESH_VERTEX_LIST {");
    ++indent_;
    const std::vector<QorPolyVertex>& vertices = welded->GetVertices();
    for (int32_t i = 0; i < nv; ++i) {
        const QorVector& p = vertices[static_cast<size_t>(i)].position;
        // With flipYZ the point (1, 2, 3) is written as 1, 3, 2.
        Line("*MESH_VERTEX " + Int(i) + "\t" + (flip ? Triple(p.x, p.z, p.y) : Triple(p.x, p.y, p.z)));
    }
    --indent_;
    Line("}");
    Line("*MESH_FACE_LIST {");
    ++indent_;
    const std::vector<QorPolyTriangle>& triangles = welded->GetTriangles();
    for (int32_t i = 0; i < nf; ++i) {
        const std::array<int32_t, 3> c = corners(triangles[static_cast<size_t>(i)]);
        Line("*MESH_FACE " + Int(i) + ":\tA:\t" + Int(c[0]) + " B:\t" + Int(c[1]) + " C:\t" + Int(c[2]) +
             " AB:\t1 BC:\t1 CA:\t1\t*MESH_SMOOTHING 0\t*MESH_MTLID 0");
    }
    --indent_;
    Line("}");
    settings.faces += nf;
    settings.vertices += nv;
    // One mapping vertex is written per mesh vertex, from the first uvw set, so mapping vertex i
    // belongs to mesh vertex i.
    Line("*MESH_NUMTVERTEX " + Int(nv));
    Line("*MESH_TVERTLIST {");
    ++indent_;
    for (int32_t i = 0; i < nv; ++i) {
        const QorPolyTexCoord& t = vertices[static_cast<size_t>(i)].uvw[0];
        Line("*MESH_TVERT " + Int(i) + " " + Triple(t.u, t.v, t.w));
    }
    --indent_;
    Line("}");
    // The mapping and colour lists run parallel to the vertex list, so their faces repeat the
    // corner indices of MESH_FACE and differ only in keywords.
    auto faceIndexList = [&](const char* count, const char* list, const char* entry) {
        Line(std::string(count) + Int(nf));
        Line(std::string(list) + " {");
        ++indent_;
        for (int32_t i = 0; i < nf; ++i) {
            const std::array<int32_t, 3> c = corners(triangles[static_cast<size_t>(i)]);
            Line(std::string(entry) + Int(i) + "\t" + Int(c[0]) + "\t" + Int(c[1]) + "\t" + Int(c[2]));
        }
        --indent_;
        Line("}");
    };
    faceIndexList("*MESH_NUMTVFACES ", "*MESH_TFACELIST", "*MESH_TFACE ");
    Line("*MESH_NUMCVERTEX " + Int(nv));
    Line("*MESH_CVERTLIST {");
    ++indent_;
    for (int32_t i = 0; i < nv; ++i) {
        const QorColor& c = vertices[static_cast<size_t>(i)].color;
        Line("*MESH_VERTCOL " + Int(i) + " " + Triple(c.r, c.g, c.b));
    }
    --indent_;
    Line("}");
    faceIndexList("*MESH_NUMCVFACES ", "*MESH_CFACELIST", "*MESH_CFACE ");
    Line("*MESH_NORMALS {");
    ++indent_;
    for (int32_t i = 0; i < nf; ++i) {
        const QorPolyTriangle& t = triangles[static_cast<size_t>(i)];
        Line("*MESH_FACENORMAL " + Int(i) + " " + Triple(t.normal));
        // Each face repeats the normals of its three corners, so a vertex shared by four faces is
        // written four times, in the same corner order as its MESH_FACE line.
        for (int32_t v : corners(t))
            Line("\t*MESH_VERTEXNORMAL " + Int(v) + "\t" + Triple(vertices[static_cast<size_t>(v)].normal));
    }
    --indent_;
    Line("}");
    --indent_;
    Line("}");
    Line("*PROP_MOTIONBLUR " + Int(motionBlur));
    Line("*PROP_CASTSHADOW " + Int(castShadows));
    Line("*PROP_RECVSHADOW " + Int(receiveShadows));
    // Index 0 stands in when materials are switched off, when no surface has one, or when its id
    // is not in the list.
    int32_t reference = 0;
    if (settings.exportMaterials != 0 && materialId != -1)
        if (const auto found = materialRefs_.find(materialId); found != materialRefs_.end())
            reference = found->second;
    Line("*MATERIAL_REF " + Int(reference));
    --indent_;
    Line("}");
}

// Writes the camera as two points, its own world position and that of its first child. Without a
// child the target falls on the camera itself.
void QorExportASE::WriteCamera(QorWorldNode* node) {
    auto* camera = dynamic_cast<QorCamera*>(node->GetCameraResource());
    if (camera == nullptr)
        return;
    AddMessage(QorString("Writing camera object - ") + node->GetName());
    ++settings.cameras;
    const QorVector p = node->GetWorldPosition();
    QorWorldNode* target = node->GetChild(0);
    const QorVector q = target != nullptr ? target->GetWorldPosition() : p;
    const QorVector one(1.0, 1.0, 1.0, 0.0);
    const QorVector zero(0.0, 0.0, 0.0, 0.0);
    Line("*CAMERAOBJECT {");
    ++indent_;
    Line("*NODE_NAME " + Quoted(node->GetName()));
    Line("*CAMERA_TYPE Target");
    // Both transforms are pure translations, so the viewing direction shows only in the line from
    // the first point to the second.
    WriteNodeTM(node->GetName(), MatrixTranslation(p), p, one, zero);
    WriteNodeTM(node->GetName() + ".target", MatrixTranslation(q), q, one, zero);
    Line("*CAMERA_SETTINGS {");
    Line("\t*TIMEVALUE 0");
    Line("\t*CAMERA_NEAR " + Number(camera->GetNearPlane()));
    Line("\t*CAMERA_FAR " + Number(camera->GetFarPlane()));
    // The field of view and the target distance are constants, not read from the camera.
    Line("\t*CAMERA_FOV 0.8");
    Line("\t*CAMERA_TDIST 100.00000");
    Line("}");
    --indent_;
    Line("}");
}

void QorExportASE::WriteLight(QorWorldNode* node) {
    auto* light = dynamic_cast<QorLight*>(node->GetLightResource());
    const int32_t type = light != nullptr ? light->GetType() : 0;
    // A missing light counts as type 0 and is skipped here too. The check also keeps the index
    // into kTypes within 1 to 3; its empty first entry only fills slot 0.
    if (type < 1 || type > 3)
        return;
    AddMessage(QorString("Writing light object - ") + node->GetName());
    ++settings.lights;
    const QorVector p = node->GetWorldPosition();
    QorWorldNode* target = node->GetChild(0);
    const QorVector q = target != nullptr ? target->GetWorldPosition() : p;
    const QorVector one(1.0, 1.0, 1.0, 0.0);
    const QorVector zero(0.0, 0.0, 0.0, 0.0);
    static constexpr const char* kTypes[] = {"", "Directional", "Omni", "Target"};
    Line("*LIGHTOBJECT {");
    ++indent_;
    Line("*NODE_NAME " + Quoted(node->GetName()));
    Line(std::string("*LIGHT_TYPE ") + kTypes[type]);
    WriteNodeTM(node->GetName(), MatrixTranslation(p), p, one, zero);
    // An omni light shines in all directions, so it gets no target block; the other two types do.
    if (type != 2)
        WriteNodeTM(node->GetName() + ".target", MatrixTranslation(q), q, one, zero);
    Line("*LIGHT_SHADOWS Mapped");
    // A light that is switched off is still written and counted, with 0 here.
    Line("*LIGHT_USELIGHT " + Int(light->IsEnabled() ? 1 : 0));
    Line("*LIGHT_SPOTSHAPE Circle");
    Line("*LIGHT_USEGLOBAL 0");
    Line("*LIGHT_ABSMAPBIAS 0");
    Line("*LIGHT_OVERSHOOT 0");
    Line("*LIGHT_SETTINGS {");
    Line("\t*TIMEVALUE 0");
    const QorColor colour = light->GetColor();
    Line("\t*LIGHT_COLOR " + Triple(colour.r, colour.g, colour.b));
    Line("\t*LIGHT_INTENS " + Number(light->GetIntensity()));
    Line("\t*LIGHT_ASPECT 1.00000");
    Line("\t*LIGHT_HOTSPOT " + Number(light->GetConeAngle()));
    Line("\t*LIGHT_FALLOFF " + Number(light->GetPenumbraAngle()));
    Line("\t*LIGHT_TDIST 0.00000");
    Line("\t*LIGHT_MAPBIAS 0.50000");
    Line("\t*LIGHT_MAPRANGE 4.00000");
    Line("\t*LIGHT_MAPSIZE 640");
    Line("\t*LIGHT_RAYBIAS 0.00000");
    Line("}");
    --indent_;
    Line("}");
}

// Takes every node kind that WriteNode has no case for. Only the name and transform are kept; the
// class is Dummy whatever the kind was.
void QorExportASE::WriteHelper(QorWorldNode* node) {
    AddMessage(QorString("Writing helper object - ") + node->GetName());
    ++settings.helpers;
    Line("*HELPEROBJECT {");
    ++indent_;
    Line("*NODE_NAME " + Quoted(node->GetName()));
    Line("*HELPER_CLASS \"Dummy\"");
    WriteNodeXFormTM(node);
    --indent_;
    Line("}");
}
