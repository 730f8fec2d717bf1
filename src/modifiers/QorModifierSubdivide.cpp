/*
 * Smooths a polygonal mesh by subdividing it and can draw the input mesh as a wire cage over the
 * result. The parameters reach the same members through the animation tracks, a script, a chunk or
 * a copy, and ModifySurfacePolygonal gathers them into a settings struct on each call.
 * QorSubdivisionSteps does the subdivision itself; triangle normals and volume are brought up to
 * date afterwards. The cage path only reads the input surface and depends on the display flag, not
 * on the subdivision settings.
 */
#include "modifiers/QorModifierSubdivide.h"

#include "command/QorScriptContext.h"
#include "core/QorController.h"
#include "modifiers/QorDeformerGizmo.h"
#include "modifiers/QorDrawCommands.h"
#include "modifiers/QorMeshFinish.h"
#include "modifiers/QorSubdivisionSteps.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <vector>

QorModifierSubdivide::QorModifierSubdivide(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                           int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName("Subdivide (Smooth)");
    // The iteration count and the display-input flag get no track here, so they are not animated;
    // they are set from a script, a chunk or a copy.
    QorAnimatable& table = GetAnimatable();
    table.Add(MakeTrack("Weight", QorController::kTypeDouble, 1487, 1496, &weight_, 0.0, 1.0, 0.5));
    table.Add(MakeTrack("Use Faces Edges", QorController::kTypeBool, 2151, 0, &useFacesEdges_, 0.0, 1.0, 0.0));
    table.Add(MakeTrack("Freeze Contour", QorController::kTypeBool, 1714, 0, &freezeContour_, 0.0, 1.0, 0.0));
    table.Add(MakeTrack("Recompute Normals", QorController::kTypeBool, 1721, 0, &recomputeNormals_, 0.0, 1.0, 1.0));
}

QorModifier* QorModifierSubdivide::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierSubdivide(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// The names must stay identical to those in the constructor. Load calls this once its fields are
// assigned.
void QorModifierSubdivide::BindParameters() {
    QorAnimatable& table = GetAnimatable();
    table.BindVariable("Weight", &weight_);
    table.BindVariable("Use Faces Edges", &useFacesEdges_);
    table.BindVariable("Freeze Contour", &freezeContour_);
    table.BindVariable("Recompute Normals", &recomputeNormals_);
}

int32_t QorModifierSubdivide::GetSaveSize(int flags) const {
    // The fields size has to cover what Save writes after the modifier chunk: 4 bytes of
    // iterations, 8 of weight and four flags of 1, 16 in all.
    return GetModifierChunkSize() + kFieldsSize;
}

int QorModifierSubdivide::Save(uint8_t* buffer, int offset) const {
    // The qualified call bypasses virtual dispatch, so the header carries this class's size even
    // when the object is of a derived class.
    offset = QorChunk::WriteHeader(buffer, offset, kClassChunkTag, QorModifierSubdivide::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, iterations_);
    offset = QorChunk::WriteDouble(buffer, offset, weight_);
    offset = QorChunk::WriteUInt8(buffer, offset, useFacesEdges_);
    offset = QorChunk::WriteUInt8(buffer, offset, freezeContour_);
    offset = QorChunk::WriteUInt8(buffer, offset, recomputeNormals_);
    return QorChunk::WriteUInt8(buffer, offset, displayInput_);
}

int QorModifierSubdivide::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag is not an error: it is stepped over and the parameters stay as they
    // are.
    if (!header.Is(kClassChunkTag))
        return header.end;
    // Limits the reads to this chunk, so a short one fails instead of running into the data behind
    // it.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    int32_t iterations = 0;
    double weight = 0.0;
    // Filled in the order Save writes them: use faces edges, freeze contour, recompute normals,
    // display input.
    uint8_t flags[4] = {0, 0, 0, 0};
    next = LoadModifierChunk(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, iterations);
    next = QorChunk::ReadDouble(chunk, next, weight);
    for (uint8_t& flag : flags)
        next = QorChunk::ReadUInt8(chunk, next, flag);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // The own fields change only after every read succeeded, so a chunk cut short does not leave
    // them half loaded.
    iterations_ = iterations;
    weight_ = weight;
    useFacesEdges_ = flags[0];
    freezeContour_ = flags[1];
    recomputeNormals_ = flags[2];
    displayInput_ = flags[3];
    BindParameters();
    // Returns the end from the header rather than the offset reached, so extra bytes at the end of
    // the chunk are passed over.
    return header.end;
}

void QorModifierSubdivide::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    // Runs before the class test, so a modifier of another class still hands over its common part.
    QorModifier::CopyFrom(other);
    const auto* same = dynamic_cast<const QorModifierSubdivide*>(&other);
    if (same == nullptr)
        return;
    iterations_ = same->iterations_;
    weight_ = same->weight_;
    useFacesEdges_ = same->useFacesEdges_;
    freezeContour_ = same->freezeContour_;
    recomputeNormals_ = same->recomputeNormals_;
    displayInput_ = same->displayInput_;
}

QorModifier* QorModifierSubdivide::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierSubdivide(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// Returns 1 when a word was matched, -1 when its value is missing or malformed and 0 when no word
// fits. In test mode the value is still parsed, so errors show up, but nothing is stored.
int QorModifierSubdivide::SetParameterFromScript(QorScriptContext& context) {
    const bool store = !context.IsTestMode();
    if (context.MatchOption("iterations")) {
        int32_t value = 0;
        if (!context.GetInt(value, QorScriptContext::kIntExpected))
            return -1;
        if (store)
            context.Store(iterations_, value);
        return 1;
    }
    if (context.MatchOption("weight")) {
        double value = 0.0;
        if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        if (store)
            context.Store(weight_, value);
        return 1;
    }
    // The two arrays run in parallel: a flag and its script word must have the same index.
    uint8_t* flags[] = {&useFacesEdges_, &freezeContour_, &recomputeNormals_, &displayInput_};
    const char* words[] = {"usefaces", "freezecontour", "recomputenormals", "displayinput"};
    for (int i = 0; i < 4; ++i) {
        if (!context.MatchOption(words[i]))
            continue;
        bool value = false;
        if (!context.GetBool(value, QorScriptContext::kBoolExpected))
            return -1;
        if (store)
            context.Store(*flags[i], static_cast<uint8_t>(value ? 1 : 0));
        return 1;
    }
    return 0;
}

QorSurface* QorModifierSubdivide::ModifySurfacePolygonal(const QorSurfacePolygonal& surface) {
    LogSurfaceEvent("QorModifierSubdivide", "ModifySurfacePolygonal", surface);
    // The flags are held as bytes and become real booleans here, any nonzero value counting as on.
    QorSubdivisionSteps::Settings settings;
    settings.iterations = iterations_;
    settings.weight = weight_;
    settings.useFacesEdges = useFacesEdges_ != 0;
    settings.freezeContour = freezeContour_ != 0;
    settings.recomputeNormals = recomputeNormals_ != 0;
    QorSurfacePolygonal* result = QorSubdivisionSteps::Run(surface, settings, "QorModifierSubdivide");
    result->ComputeTriangleNormals();
    QorMeshFinish::RebuildVolume(*result, surface);
    return result;
}

bool QorModifierSubdivide::DrawInputPolygonal(CQorEditView* view, QorSurfacePolygonal* surface) {
    QorDrawSink* sink = QorDrawSink::ForView(view);
    return sink != nullptr && surface != nullptr && DrawInputTo(*sink, *surface);
}

bool QorModifierSubdivide::DrawInputTo(QorDrawSink& sink, const QorSurfacePolygonal& surface) const {
    // False means that nothing was to be drawn. Past this point the result is true, even if every
    // edge is skipped below.
    if (displayInput_ == 0 || surface.GetVertexCount() == 0)
        return false;
    const QorModifierStack* stack = GetStack();
    const QorWorldNode* node = GetNode();
    // The cage goes to world space only when the stack shows its end result; otherwise, or without
    // a node or stack, the points keep the surface's own coordinates.
    const bool place = node != nullptr && stack != nullptr && stack->IsShowingEndResult();
    const std::vector<QorPolyVertex>& vertices = surface.GetVertices();
    std::vector<QorVector> points;
    points.reserve(vertices.size());
    for (const QorPolyVertex& vertex : vertices) {
        QorVector p = vertex.position;
        // Lifts the point along its normal, which keeps the cage off the surface it outlines. The
        // lift comes before the world matrix, so a node's scale applies to it as well.
        p.x += kCageLift * vertex.normal.x;
        p.y += kCageLift * vertex.normal.y;
        p.z += kCageLift * vertex.normal.z;
        // One point is stored per vertex, in vertex order, so the edges' vertex indices can be
        // used on this list directly.
        points.push_back(place ? QorMatrix::Transform(node->GetWorldMatrix(), p) : p);
    }
    const auto count = static_cast<int32_t>(points.size());
    const bool batched = sink.UsesCommandBatches();
    std::vector<QorVector> pairs;
    for (const QorPolyEdge& edge : surface.GetFaceEdges()) {
        const int32_t a = edge.vertices[0];
        const int32_t b = edge.vertices[1];
        // An edge with an index outside the points, such as -1, is skipped and the rest are still
        // drawn.
        if (a < 0 || a >= count || b < 0 || b >= count)
            continue;
        QorVector from = points[static_cast<size_t>(a)];
        QorVector to = points[static_cast<size_t>(b)];
        // A point with w below one half is not a place in space.
        if (from.w < 0.5 || to.w < 0.5)
            continue;
        // w is set to 1 without dividing the coordinates by it: (2, 0, 0, 0.8) is drawn at (2, 0,
        // 0).
        from.w = 1.0;
        to.w = 1.0;
        // A batching sink gets all edges in one command as consecutive point pairs, so 10 edges
        // make 20 points; any other sink gets one line call per edge.
        if (batched) {
            pairs.push_back(from);
            pairs.push_back(to);
        } else {
            sink.DrawLine(from, to, kCageLineWidth, QorDeformerGizmo::kEdgeColor);
        }
    }
    if (batched)
        sink.AddDrawLines(pairs, QorDeformerGizmo::kEdgeColor, QorDeformerGizmo::kEdgeAlpha, true);
    return true;
}
