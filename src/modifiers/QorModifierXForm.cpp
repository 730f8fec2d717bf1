/*
 * Applies one translate, rotate and scale, led by a pre-matrix, to copies of the objects and
 * curves handed in. The constructor offers the components of its four vectors as named
 * controllers, each given the address of its field, and GetMatrix composes the matrix from those
 * fields when one is needed. Save and Load walk the same chunk layout in the same order and must
 * change together. CopyFrom carries the same six fields between instances, and Clone goes through
 * it.
 */
#include "modifiers/QorModifierXForm.h"

#include "command/QorScriptContext.h"
#include "core/QorController.h"
#include "core/QorEventManager.h"
#include "modifiers/QorDrawCommands.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorCurves.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <cmath>
#include <memory>

namespace {

constexpr const char* kSource = "QorModifierXForm";
constexpr double kRange = 1000000.0;

// The name is the key: AddTracks creates a controller under it and BindTracks finds that
// controller again by it, so both work from the same tables. component picks x, y or z of the
// vector as 0, 1 or 2.
struct Track {
    const char* name;
    int component;
    int32_t editId;
    int32_t spinnerId;
};

// Per vector: X, Y, Z with their controls; the curves are drawn red, green and blue.
constexpr Track kTranslate[] = {
    {"Translate X", 0, 1005, 1534}, {"Translate Y", 1, 1006, 1538}, {"Translate Z", 2, 1007, 1537}};
constexpr Track kRotate[] = {{"Rotate X", 0, 1202, 1535}, {"Rotate Y", 1, 1203, 1536}, {"Rotate Z", 2, 1204, 1541}};
constexpr Track kScale[] = {{"Scale X", 0, 1205, 1542}, {"Scale Y", 1, 1206, 1539}, {"Scale Z", 2, 1207, 1540}};
constexpr Track kPivot[] = {{"Pivot X", 0, 1208, 1545}, {"Pivot Y", 1, 1209, 1544}, {"Pivot Z", 2, 1210, 1543}};

// Returns an address inside v, not a value, so v must outlive whatever is bound to it.
double* Component(QorVector& v, int component) {
    return component == 0 ? &v.x : component == 1 ? &v.y : &v.z;
}

void AddTracks(QorAnimatable& table, const Track (&tracks)[3], QorVector& v, double minimum, double defaultValue) {
    for (const Track& t : tracks) {
        table.Add(new QorController(t.name, QorController::kTypeDouble, t.editId, t.spinnerId,
                                    Component(v, t.component), t.component == 0 ? 1.0f : 0.0f,
                                    t.component == 1 ? 1.0f : 0.0f, t.component == 2 ? 1.0f : 0.0f, 1.0f, minimum,
                                    kRange, defaultValue));
    }
}

void BindTracks(QorAnimatable& table, const Track (&tracks)[3], QorVector& v) {
    for (const Track& t : tracks)
        table.BindVariable(t.name, Component(v, t.component));
}

int WriteVector(uint8_t* buffer, int offset, const QorVector& v) {
    offset = QorChunk::WriteDouble(buffer, offset, v.x);
    offset = QorChunk::WriteDouble(buffer, offset, v.y);
    offset = QorChunk::WriteDouble(buffer, offset, v.z);
    return QorChunk::WriteDouble(buffer, offset, v.w);
}

int ReadVector(const QorLoadBuffer& buffer, int offset, QorVector& v) {
    offset = QorChunk::ReadDouble(buffer, offset, v.x);
    offset = QorChunk::ReadDouble(buffer, offset, v.y);
    offset = QorChunk::ReadDouble(buffer, offset, v.z);
    return QorChunk::ReadDouble(buffer, offset, v.w);
}

int WriteMatrix(uint8_t* buffer, int offset, const QorMatrix& matrix) {
    for (const auto& row : matrix.m)
        for (double value : row)
            offset = QorChunk::WriteDouble(buffer, offset, value);
    return offset;
}

int ReadMatrix(const QorLoadBuffer& buffer, int offset, QorMatrix& matrix) {
    for (auto& row : matrix.m)
        for (double& value : row)
            offset = QorChunk::ReadDouble(buffer, offset, value);
    return offset;
}

void Log(const char* operation, const QorString& name) {
    if (QorEventManager* log = QorModifier::GetEventLog())
        log->AddEvent(
            QorEvent(QorModifier::kEventTypeModifier, 0, kSource, QorString(operation) + " : " + name, QorString()));
}

} // namespace

QorModifierXForm::QorModifierXForm(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                   int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName("XForm");
    QorAnimatable& table = GetAnimatable();
    AddTracks(table, kTranslate, translate_, -kRange, 0.0);
    AddTracks(table, kRotate, rotate_, -kRange, 0.0);
    // Scale alone has a floor of 0 and a default of 1, the neutral factor; the other vectors run
    // from -1000000 to 1000000 and default to 0.
    AddTracks(table, kScale, scale_, 0.0, 1.0);
    AddTracks(table, kPivot, pivot_, -kRange, 0.0);
}

QorModifier* QorModifierXForm::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierXForm(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierXForm::BindParameters() {
    QorAnimatable& table = GetAnimatable();
    BindTracks(table, kTranslate, translate_);
    BindTracks(table, kRotate, rotate_);
    BindTracks(table, kScale, scale_);
    BindTracks(table, kPivot, pivot_);
}

// Builds the matrix afresh on each call in a local node transform, so there is no cached copy to
// go stale. UpdateMatrices has to follow the setters, since the result is read right after it.
QorMatrix QorModifierXForm::GetMatrix() const {
    QorNodeXForm transform;
    transform.SetTranslate(translate_.x, translate_.y, translate_.z, translate_.w);
    transform.SetRotate(rotate_.x, rotate_.y, rotate_.z, rotate_.w);
    transform.SetScale(scale_.x, scale_.y, scale_.z, scale_.w);
    transform.SetPivot(pivot_.x, pivot_.y, pivot_.z, pivot_.w);
    transform.UpdateMatrices();
    return QorMatrix::Multiply(preMatrix_, transform.GetMatrix());
}

int32_t QorModifierXForm::GetSaveSize(int flags) const {
    // kFieldsSize adds up as header 8, reserved 16, four vectors of 32, visible with padding 8 and
    // five matrices of 128: 8 + 16 + 128 + 8 + 640 = 800. A field added to Save must raise it too,
    // as this size goes into the chunk header.
    return GetModifierChunkSize() + kFieldsSize;
}

int QorModifierXForm::Save(uint8_t* buffer, int offset) const {
    QorNodeXForm transform;
    transform.SetTranslate(translate_.x, translate_.y, translate_.z, translate_.w);
    transform.SetRotate(rotate_.x, rotate_.y, rotate_.z, rotate_.w);
    transform.SetScale(scale_.x, scale_.y, scale_.z, scale_.w);
    transform.UpdateMatrices();
    const uint8_t zeros[16] = {};
    // The qualified call bypasses virtual dispatch, so an override in a derived class cannot
    // change the length written for this chunk.
    offset = QorChunk::WriteHeader(buffer, offset, kClassChunkTag, QorModifierXForm::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    offset = QorChunk::WriteBytes(buffer, offset, zeros, 16);
    offset = WriteVector(buffer, offset, translate_);
    offset = WriteVector(buffer, offset, rotate_);
    offset = WriteVector(buffer, offset, scale_);
    offset = WriteVector(buffer, offset, pivot_);
    offset = QorChunk::WriteUInt8(buffer, offset, visible_);
    offset = QorChunk::WriteBytes(buffer, offset, zeros, 7);
    offset = WriteMatrix(buffer, offset, transform.GetMatrix());
    offset = WriteMatrix(buffer, offset, transform.GetInverseMatrix());
    offset = WriteMatrix(buffer, offset, transform.GetRotationMatrix());
    offset = WriteMatrix(buffer, offset, transform.GetInverseRotationMatrix());
    return WriteMatrix(buffer, offset, preMatrix_);
}

int QorModifierXForm::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, kClassChunkTag, header, chunk, next))
        return next;
    // Everything is read into locals first, so a chunk that breaks off midway leaves this class's
    // own fields as they were.
    QorVector translate, rotate, scale, pivot;
    uint8_t visible = 1;
    // The stored matrices are rebuilt from the parameters before every use.
    QorMatrix stored, preMatrix;
    next = LoadModifierChunk(chunk, next);
    // A negative offset stands for failure. With fewer than 16 bytes left the sum lands exactly on
    // QOR_LOAD_FAILED: from 40 it is 40 + (QOR_LOAD_FAILED - 40). The reads below are still called
    // with that offset, and the test after the last one ends the load.
    if (next >= 0)
        next += chunk.Has(next, 16) ? 16 : QOR_LOAD_FAILED - next;
    next = ReadVector(chunk, next, translate);
    next = ReadVector(chunk, next, rotate);
    next = ReadVector(chunk, next, scale);
    next = ReadVector(chunk, next, pivot);
    next = QorChunk::ReadUInt8(chunk, next, visible);
    if (next >= 0)
        next += chunk.Has(next, 7) ? 7 : QOR_LOAD_FAILED - next;
    // Each pass overwrites the one before; the reads serve to move the offset over 4 x 128 = 512
    // bytes to the pre-matrix.
    for (int i = 0; i < 4; ++i)
        next = ReadMatrix(chunk, next, stored);
    next = ReadMatrix(chunk, next, preMatrix);
    if (next < 0)
        return QOR_LOAD_FAILED;
    translate_ = translate;
    rotate_ = rotate;
    scale_ = scale;
    pivot_ = pivot;
    visible_ = visible;
    preMatrix_ = preMatrix;
    BindParameters();
    // Loading continues at the chunk's recorded end, not where reading stopped, so bytes after the
    // known fields are skipped.
    return header.end;
}

void QorModifierXForm::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    // The base part is copied whatever the type of other. The fields below need another
    // QorModifierXForm; for a different modifier they are not taken over.
    QorModifier::CopyFrom(other);
    const auto* xform = dynamic_cast<const QorModifierXForm*>(&other);
    if (xform == nullptr)
        return;
    translate_ = xform->translate_;
    rotate_ = xform->rotate_;
    scale_ = xform->scale_;
    pivot_ = xform->pivot_;
    visible_ = xform->visible_;
    preMatrix_ = xform->preMatrix_;
}

QorModifier* QorModifierXForm::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierXForm(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// Returns 1 when an option was handled, 0 when none of the three words matched and -1 when one of
// its numbers could not be read. Nothing is stored until all three numbers are in, and in test
// mode they are read but not stored. words and targets are paired by index.
int QorModifierXForm::SetParameterFromScript(QorScriptContext& context) {
    QorVector* targets[] = {&translate_, &rotate_, &scale_};
    const char* words[] = {"translation", "rotation", "scale"};
    for (int i = 0; i < 3; ++i) {
        if (!context.MatchOption(words[i]))
            continue;
        double x = 0.0, y = 0.0, z = 0.0;
        if (!context.GetFloat(x, QorScriptContext::kFloatExpected) ||
            !context.GetFloat(y, QorScriptContext::kFloatExpected) ||
            !context.GetFloat(z, QorScriptContext::kFloatExpected))
            return -1;
        if (!context.IsTestMode())
            context.Store(*targets[i], QorVector(x, y, z, 1.0));
        return 1;
    }
    return 0;
}

QorObject* QorModifierXForm::ModifyObject(const QorObject& object) {
    Log("ModifyObject", object.GetName());
    QorObject* result = object.CloneEmpty(object.GetOwnerNodeId());
    if (result == nullptr)
        return nullptr;
    const QorMatrix matrix = GetMatrix();
    for (int i = 0; i < object.GetSurfaceCount(); ++i) {
        QorSurface* copy = object.GetSurface(i)->Clone();
        // A surface whose Clone gives null is left out, so the result can hold fewer surfaces than
        // the input.
        if (copy == nullptr)
            continue;
        copy->Transform(matrix);
        // Normals follow from the vertex positions, which have just moved, so they are computed
        // after Transform; before it they would describe the old shape. The kind test is what
        // makes the static_cast valid.
        if (copy->GetKind() == QorSurface::kPolygonal)
            static_cast<QorSurfacePolygonal*>(copy)->ComputeTriangleNormals();
        result->AddSurface(copy);
    }
    if (QorSurfaceGeneric* generic = result->GetGenericSurface())
        generic->Transform(matrix);
    return result;
}

QorResource* QorModifierXForm::ModifyCurves(const QorResource& curves) {
    Log("ModifyCurves", curves.GetName());
    QorResource* result = curves.Clone(curves.GetOwnerNodeId());
    // A null clone or a resource of another kind fails the cast and is returned as it is,
    // untransformed.
    if (auto* moved = dynamic_cast<QorCurves*>(result))
        moved->Transform(GetMatrix());
    return result;
}

bool QorModifierXForm::DrawGizmo(CQorEditView* view) {
    QorDrawSink* sink = QorDrawSink::ForView(view);
    // False only when the view offers no draw sink, as DrawGizmoTo returns true in every case.
    return sink != nullptr && DrawGizmoTo(*sink);
}

bool QorModifierXForm::DrawGizmoTo(QorDrawSink& sink) const {
    QorMatrix placement = MatrixIdentity();
    const QorModifierStack* stack = GetStack();
    const QorWorldNode* node = GetNode();
    if (node != nullptr && stack != nullptr && stack->IsShowingEndResult())
        placement = node->GetWorldMatrix();
    // A homogeneous point needs w = 1 for the placement's translation to reach it. The stored w
    // can be whatever a file or SetPivot supplied, so it is set on a copy.
    QorVector pivot = pivot_;
    pivot.w = 1.0;
    sink.DrawTransformGizmo(placement, QorMatrix::Transform(placement, pivot), rotate_);
    return true;
}
