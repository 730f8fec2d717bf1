/*
 * Keeps a node's placement as plain vectors and derives its matrices from them on request.
 * Thirteen tracks, built from one table, point straight at the components of those vectors and at
 * the visible flag, so a track writes into the object that owns it and must be bound again by name
 * whenever tracks arrive from a copy or a load. Moves, turns and scalings edit the vectors only;
 * UpdateMatrices has to run afterwards, before the matrices are read or saved. Saving writes
 * vectors and matrices side by side, and loading takes both as stored without deriving one from
 * the other.
 */
#include "scene/QorNodeXForm.h"

#include "core/QorChunkValues.h"
#include "core/QorChunkTags.h"
#include "core/QorController.h"

#include <cmath>

namespace {

// Selects the member a track drives; the constructor, BindTracks and ClearPlacementKeys all branch
// on it.
enum class NodeXFormField { Translate, Rotate, Scale, Pivot, Visible };

// One row describes one track. The name is also the key by which BindTracks and ClearPlacementKeys
// find the track later, so it must be unique in the table and equal to the name in saved track
// tables.
struct NodeXFormTrackRow {
    const char* name;
    NodeXFormField field;
    // Not used for the visible row, which drives a single flag.
    int component; // 0 x, 1 y, 2 z
    int32_t editId;
    int32_t spinnerId;
    double minimum;
    double maximum;
    double defaultValue;
    float red, green, blue;
};

// The order, names, control ids, ranges and colours are those that saved scenes and the parameter
// dialogs know.
constexpr NodeXFormTrackRow kNodeXFormTracks[] = {
    {"Translate X", NodeXFormField::Translate, 0, 1005, 1534, -1000000.0, 1000000.0, 0.0, 1, 0, 0},
    {"Translate Y", NodeXFormField::Translate, 1, 1006, 1538, -1000000.0, 1000000.0, 0.0, 0, 1, 0},
    {"Translate Z", NodeXFormField::Translate, 2, 1007, 1537, -1000000.0, 1000000.0, 0.0, 0, 0, 1},
    {"Rotate X", NodeXFormField::Rotate, 0, 1202, 1535, -1000000.0, 1000000.0, 0.0, 1, 0, 0},
    {"Rotate Y", NodeXFormField::Rotate, 1, 1203, 1536, -1000000.0, 1000000.0, 0.0, 0, 1, 0},
    {"Rotate Z", NodeXFormField::Rotate, 2, 1204, 1541, -1000000.0, 1000000.0, 0.0, 0, 0, 1},
    {"Scale X", NodeXFormField::Scale, 0, 1205, 1542, 0.0, 1000000.0, 1.0, 1, 0, 0},
    {"Scale Y", NodeXFormField::Scale, 1, 1206, 1539, 0.0, 1000000.0, 1.0, 0, 1, 0},
    {"Scale Z", NodeXFormField::Scale, 2, 1207, 1540, 0.0, 1000000.0, 1.0, 0, 0, 1},
    {"Pivot X", NodeXFormField::Pivot, 0, 1208, 1545, -1000000.0, 1000000.0, 0.0, 1, 0, 0},
    {"Pivot Y", NodeXFormField::Pivot, 1, 1209, 1544, -1000000.0, 1000000.0, 0.0, 0, 1, 0},
    {"Pivot Z", NodeXFormField::Pivot, 2, 1210, 1543, -1000000.0, 1000000.0, 0.0, 0, 0, 1},
    {"Visible", NodeXFormField::Visible, 0, 1211, 0, 0.0, 1.0, 1.0, 0, 0, 0},
};

// Returns the address inside the vector, not a value, because the tracks keep it as their target.
// A component other than 0 or 1 yields z.
double* NodeXFormComponent(QorVector& v, int component) {
    return component == 0 ? &v.x : component == 1 ? &v.y : &v.z;
}

// Below this a scale factor counts as a collapsed axis when the local matrix cannot be inverted.
constexpr double kCollapsedScale = 1e-12;

// The test is on the magnitude, so a mirroring factor keeps its reciprocal: -2 gives -0.5, while
// 1e-13 gives 0. NaN fails the comparison and also gives 0.
double ReciprocalOrZero(double s) {
    return std::fabs(s) >= kCollapsedScale ? 1.0 / s : 0.0;
}

// Needed beside the result of Invert because a tiny factor can overflow the reciprocal: 1 / 1e-310
// exceeds the range of a double and becomes infinity.
bool IsFinite(const QorMatrix& matrix) {
    for (const auto& row : matrix.m) {
        for (double value : row) {
            if (!std::isfinite(value))
                return false;
        }
    }
    return true;
}

// Applies the 3 × 3 part of a rotation to a direction, keeping its w.
QorVector Turn(const QorMatrix& rotation, const QorVector& v) {
    return QorMatrix::Transform(rotation, v);
}

} // namespace

// Creates the tracks in table order, each aimed at a field of this very object. The same mapping
// from row to field is repeated in BindTracks, so a new kind of field has to be added in both
// places.
QorNodeXForm::QorNodeXForm() {
    for (const NodeXFormTrackRow& row : kNodeXFormTracks) {
        QorControllerVariable variable;
        switch (row.field) {
        case NodeXFormField::Translate:
            variable = NodeXFormComponent(translate_, row.component);
            break;
        case NodeXFormField::Rotate:
            variable = NodeXFormComponent(rotate_, row.component);
            break;
        case NodeXFormField::Scale:
            variable = NodeXFormComponent(scale_, row.component);
            break;
        case NodeXFormField::Pivot:
            variable = NodeXFormComponent(pivot_, row.component);
            break;
        case NodeXFormField::Visible:
            variable = &visible_;
            break;
        }
        // The type has to agree with the pointer chosen above: visible_ is a single byte, all
        // other targets are doubles.
        const int32_t type =
            row.field == NodeXFormField::Visible ? QorController::kTypeBool : QorController::kTypeDouble;
        Add(new QorController(row.name, type, row.editId, row.spinnerId, variable, row.red, row.green, row.blue, 1.0f,
                              row.minimum, row.maximum, row.defaultValue));
    }
}

QorNodeXForm::~QorNodeXForm() = default;

// Aims the tracks at this object's own fields by name. It must follow every step that replaces the
// tracks, as in CopyFrom and Load; otherwise they would not drive this transform.
void QorNodeXForm::BindTracks() {
    for (const NodeXFormTrackRow& row : kNodeXFormTracks) {
        switch (row.field) {
        case NodeXFormField::Translate:
            BindVariable(row.name, NodeXFormComponent(translate_, row.component));
            break;
        case NodeXFormField::Rotate:
            BindVariable(row.name, NodeXFormComponent(rotate_, row.component));
            break;
        case NodeXFormField::Scale:
            BindVariable(row.name, NodeXFormComponent(scale_, row.component));
            break;
        case NodeXFormField::Pivot:
            BindVariable(row.name, NodeXFormComponent(pivot_, row.component));
            break;
        case NodeXFormField::Visible:
            BindVariable(row.name, &visible_);
            break;
        }
    }
}

void QorNodeXForm::ClearPlacementKeys() {
    for (const NodeXFormTrackRow& row : kNodeXFormTracks) {
        // The visible row gives null here, so its keys survive. A name that is missing from the
        // table is passed over. The current field values are not touched.
        QorController* track = row.field != NodeXFormField::Visible ? Find(row.name) : nullptr;
        if (track != nullptr)
            track->ClearKeys();
    }
}

void QorNodeXForm::SetTranslate(double x, double y, double z, double w) {
    translate_ = QorVector(x, y, z, w);
}

void QorNodeXForm::SetRotate(double x, double y, double z, double w) {
    rotate_ = QorVector(x, y, z, w);
}

void QorNodeXForm::SetScale(double x, double y, double z, double w) {
    scale_ = QorVector(x, y, z, w);
}

void QorNodeXForm::SetPivot(double x, double y, double z, double w) {
    pivot_ = QorVector(x, y, z, w);
}

// Each inverse is worked out from its forward matrix, and the rotation pair is finished first
// because the fallback for the local inverse uses inverseRotation_.
void QorNodeXForm::UpdateMatrices() {
    const QorMatrix t = MatrixTranslation(translate_);
    rotation_ = MatrixRotationEuler(rotate_);
    const QorMatrix s = MatrixScalingVector(scale_);
    local_ = QorMatrix::Multiply(QorMatrix::Multiply(t, rotation_), s);

    inverseRotation_ = rotation_;
    if (!inverseRotation_.Invert()) {
        // Angles that are not finite numbers; a rotation is never singular otherwise.
        inverseRotation_ = MatrixIdentity();
    }

    inverseLocal_ = local_;
    // The fallback inverts the three factors one by one in reverse order. With scale (2, 0, 4) the
    // reciprocals are (0.5, 0, 0.25): x and z are recovered, and y comes back as the translate's y
    // after the full round trip.
    if (!inverseLocal_.Invert() || !IsFinite(inverseLocal_)) {
        // S⁺ × R⁻¹ × T⁻¹, with 0 for each collapsed scale factor.
        const QorMatrix sInverse =
            MatrixScaling(ReciprocalOrZero(scale_.x), ReciprocalOrZero(scale_.y), ReciprocalOrZero(scale_.z));
        const QorMatrix tInverse = MatrixTranslation(QorVector(-translate_.x, -translate_.y, -translate_.z));
        inverseLocal_ = QorMatrix::Multiply(QorMatrix::Multiply(sInverse, inverseRotation_), tInverse);
    }
}

// The pivot moves by the same amount, so the distance between position and pivot, which later
// turns and scalings depend on, stays as it was.
void QorNodeXForm::Translate(double dx, double dy, double dz) {
    translate_.x += dx;
    translate_.y += dy;
    translate_.z += dz;
    pivot_.x += dx;
    pivot_.y += dy;
    pivot_.z += dz;
}

void QorNodeXForm::TranslateLocal(const QorVector& offset) {
    // The rotation is built from rotate_ instead of read from rotation_, which may be out of date
    // until UpdateMatrices runs. The rotating methods below do the same.
    const QorVector turned = Turn(MatrixRotationEuler(rotate_), offset);
    Translate(turned.x, turned.y, turned.z);
}

void QorNodeXForm::MovePivot(double dx, double dy, double dz) {
    pivot_.x += dx;
    pivot_.y += dy;
    pivot_.z += dz;
}

void QorNodeXForm::MovePivotLocal(const QorVector& offset) {
    const QorVector turned = Turn(MatrixRotationEuler(rotate_), offset);
    MovePivot(turned.x, turned.y, turned.z);
}

void QorNodeXForm::Rotate(const QorVector& angles) {
    RotateAboutPoint(angles, pivot_);
}

// The new turn is multiplied on the left, so it acts after the present rotation and therefore
// about the world axes. The position swings by the same turn: with 180 degrees about z, centre (1,
// 0, 0) and translate (3, 0, 0), the offset (2, 0, 0) becomes (-2, 0, 0) and the position (-1, 0,
// 0).
void QorNodeXForm::RotateAboutPoint(const QorVector& angles, const QorVector& centre) {
    const QorMatrix m = MatrixRotationEuler(rotate_);
    const QorMatrix d = MatrixRotationEuler(angles);
    const QorMatrix n = QorMatrix::Multiply(d, m);
    const QorVector swung = Turn(d, QorVector::Subtract(translate_, centre));
    translate_ = QorVector::Add(centre, swung);
    // The angles are read back from the combined matrix, so they describe the same orientation but
    // need not be the sum of old and new; full turns are lost, since a matrix cannot tell 370
    // degrees from 10.
    rotate_ = MatrixToEulerAngles(n);
}

void QorNodeXForm::RotateLocal(const QorVector& angles) {
    const QorMatrix m = MatrixRotationEuler(rotate_);
    const QorMatrix d = MatrixRotationEuler(angles);
    // Multiplied on the right, the new turn acts before the present rotation, hence about the
    // node's own axes.
    const QorMatrix n = QorMatrix::Multiply(m, d);
    QorMatrix mInverse = m;
    if (!mInverse.Invert())
        mInverse = MatrixIdentity();
    // M × D × M⁻¹ is the same turn expressed in world axes. The offset from the pivot is a world
    // vector, so it needs this form and not D itself.
    const QorMatrix turn = QorMatrix::Multiply(n, mInverse);
    const QorVector swung = Turn(turn, QorVector::Subtract(translate_, pivot_));
    translate_ = QorVector::Add(pivot_, swung);
    rotate_ = MatrixToEulerAngles(n);
}

void QorNodeXForm::ScaleAboutPivot(double sx, double sy, double sz) {
    ScaleAboutPoint(sx, sy, sz, pivot_);
}

// With sx = 2, centre x 1 and translate x 3, the position goes to 1 + 2 × 2 = 5. A factor of 0
// puts the position on the centre, and a negative one mirrors it to the other side.
void QorNodeXForm::ScaleAboutPoint(double sx, double sy, double sz, const QorVector& centre) {
    scale_.x *= sx;
    scale_.y *= sy;
    scale_.z *= sz;
    translate_.x = centre.x + sx * (translate_.x - centre.x);
    translate_.y = centre.y + sy * (translate_.y - centre.y);
    translate_.z = centre.z + sz * (translate_.z - centre.z);
    translate_.w = centre.w;
}

void QorNodeXForm::CopyFrom(const QorNodeXForm& other) {
    if (&other == this)
        return;
    QorAnimatable::CopyFrom(other);
    translate_ = other.translate_;
    rotate_ = other.rotate_;
    scale_ = other.scale_;
    pivot_ = other.pivot_;
    visible_ = other.visible_;
    local_ = other.local_;
    inverseLocal_ = other.inverseLocal_;
    rotation_ = other.rotation_;
    inverseRotation_ = other.inverseRotation_;
    // Tracks cloned from the other table would otherwise go on driving its fields.
    BindTracks();
}

// Only keys and values change places, so the tracks stay where they are and no new binding is
// needed. The own fields are copied out first because SetFields overwrites them.
void QorNodeXForm::Swap(QorNodeXForm& other) noexcept {
    if (&other == this)
        return;
    SwapKeys(other);
    const Fields mine = GetFields();
    SetFields(other.GetFields());
    other.SetFields(mine);
}

QorNodeXForm::Fields QorNodeXForm::GetFields() const {
    return {translate_, rotate_, scale_, pivot_, visible_, local_, inverseLocal_, rotation_, inverseRotation_};
}

void QorNodeXForm::SetFields(const Fields& fields) {
    translate_ = fields.translate;
    rotate_ = fields.rotate;
    scale_ = fields.scale;
    pivot_ = fields.pivot;
    visible_ = fields.visible;
    local_ = fields.local;
    inverseLocal_ = fields.inverseLocal;
    rotation_ = fields.rotation;
    inverseRotation_ = fields.inverseRotation;
}

QorNodeXForm* QorNodeXForm::Clone() const {
    auto* copy = new QorNodeXForm();
    copy->CopyFrom(*this);
    return copy;
}

// Has to equal what Save writes: the table, the chunk header and 641 bytes of fields (128 for the
// vectors, 1 for the flag, 512 for the matrices).
int32_t QorNodeXForm::GetSaveSize(int flags) const {
    return QorAnimatable::GetSaveSize(flags) + QorChunk::kHeaderSize + kFieldsSize;
}

// The header goes out with length 0 and is patched once the end is known. The order of the fields
// must match Load. The matrices are written as they stand, so changed parameters need
// UpdateMatrices beforehand.
int QorNodeXForm::Save(uint8_t* buffer, int offset) const {
    const int start = offset;
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_NODE_TRANSFORM, 0);
    offset = QorAnimatable::Save(buffer, offset);
    offset = QorChunk::WriteVector(buffer, offset, translate_);
    offset = QorChunk::WriteVector(buffer, offset, rotate_);
    offset = QorChunk::WriteVector(buffer, offset, scale_);
    offset = QorChunk::WriteVector(buffer, offset, pivot_);
    offset = QorChunk::WriteUInt8(buffer, offset, visible_);
    offset = QorChunk::WriteMatrix(buffer, offset, local_);
    offset = QorChunk::WriteMatrix(buffer, offset, inverseLocal_);
    offset = QorChunk::WriteMatrix(buffer, offset, rotation_);
    offset = QorChunk::WriteMatrix(buffer, offset, inverseRotation_);
    QorChunk::PatchLength(buffer, start, offset);
    return offset;
}

int QorNodeXForm::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int start = 0;
    // When the chunk is not opened, start already holds the value to return: the offset past a
    // skipped chunk, or the failure.
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_NODE_TRANSFORM, header, chunk, start))
        return start;

    // The fixed fields are read first, so that the only step that changes anything before the
    // whole chunk is known to be sound is the table's own all-or-nothing load.
    QorChunkHeader table;
    // Only the header of the track table is read here, to learn where the table ends and the fixed
    // fields begin.
    if (QorChunk::ReadHeader(chunk, start, table) < 0)
        return QOR_LOAD_FAILED;
    QorVector translate, rotate, scale, pivot;
    uint8_t visible = 0;
    QorMatrix local, inverseLocal, rotation, inverseRotation;
    // The offsets are chained and tested once after the last read, which relies on each reader
    // handing a negative offset on.
    int next = QorChunk::ReadFiniteVector(chunk, table.end, translate);
    next = QorChunk::ReadFiniteVector(chunk, next, rotate);
    next = QorChunk::ReadFiniteVector(chunk, next, scale);
    next = QorChunk::ReadFiniteVector(chunk, next, pivot);
    next = QorChunk::ReadUInt8(chunk, next, visible);
    next = QorChunk::ReadFiniteMatrix(chunk, next, local);
    next = QorChunk::ReadFiniteMatrix(chunk, next, inverseLocal);
    next = QorChunk::ReadFiniteMatrix(chunk, next, rotation);
    next = QorChunk::ReadFiniteMatrix(chunk, next, inverseRotation);
    if (next < 0)
        return QOR_LOAD_FAILED;

    if (QorAnimatable::Load(chunk, start) < 0)
        return QOR_LOAD_FAILED;
    translate_ = translate;
    rotate_ = rotate;
    scale_ = scale;
    pivot_ = pivot;
    // Any nonzero byte is stored as 1, so the flag in memory stays 0 or 1.
    visible_ = visible != 0 ? 1 : 0;
    local_ = local;
    inverseLocal_ = inverseLocal;
    rotation_ = rotation;
    inverseRotation_ = inverseRotation;
    BindTracks();
    return header.end;
}
