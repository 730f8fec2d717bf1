/*
 * Limits a point's axis coordinate to a band, has the derived class deform the point, and mixes
 * the result with the input by the weight. The frame's fields are also reached through named
 * tracks, script words, copying and the stored chunk. A derived class adds the tracks in its
 * constructor and passes on script words it doesn't know. For the chunk it supplies pointers to
 * its own fields, and their order fixes the byte layout for size, save and load alike. Loading
 * ends by binding the tracks to the fields again.
 */
#include "modifiers/QorModifierAxial.h"

#include "command/QorScriptContext.h"
#include "core/QorChunk.h"
#include "core/QorController.h"

QorModifierAxial::QorModifierAxial(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                   int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {}

// The track is given the address of weight_, and its default of 1.0 equals the member's initial
// value, so a new modifier deforms fully.
void QorModifierAxial::AddWeightParameter() {
    GetAnimatable().Add(
        MakeTrack("Weight", QorController::kTypeDouble, kWeightEditId, kWeightSpinnerId, &weight_, 0.0, 1.0, 1.0));
}

void QorModifierAxial::AddBoundingParameter() {
    GetAnimatable().Add(MakeTrack("Bounding", QorController::kTypeBool, kBoundingEditId, 0, &bounding_, 0.0, 1.0, 0.0));
}

// The two ranges meet at 0, so bounds kept within them always enclose the origin of the axis. The
// defaults 1 and -1 repeat the members' initial values.
void QorModifierAxial::AddBoundParameters() {
    GetAnimatable().Add(MakeTrack("Upper Bound", QorController::kTypeDouble, kUpperBoundEditId, kUpperBoundSpinnerId,
                                  &upperBound_, 0.0, 10000.0, 1.0));
    GetAnimatable().Add(MakeTrack("Lower Bound", QorController::kTypeDouble, kLowerBoundEditId, kLowerBoundSpinnerId,
                                  &lowerBound_, -10000.0, 0.0, -1.0));
}

void QorModifierAxial::AddDoubleTrack(const char* name, int32_t editId, int32_t spinnerId, double* field,
                                      double minimum, double maximum, double defaultValue) {
    GetAnimatable().Add(
        MakeTrack(name, QorController::kTypeDouble, editId, spinnerId, field, minimum, maximum, defaultValue));
}

void QorModifierAxial::AddFlagTrack(const char* name, int32_t editId, uint8_t* field, double defaultValue) {
    GetAnimatable().Add(MakeTrack(name, QorController::kTypeBool, editId, 0, field, 0.0, 1.0, defaultValue));
}

int QorModifierAxial::SetWordsFromScript(QorScriptContext& context, std::initializer_list<FloatWord> floats,
                                         std::initializer_list<FlagWord> flags) {
    for (const FloatWord& entry : floats) {
        if (!context.MatchOption(entry.word))
            continue;
        // The value is read even in test mode, so a bad one is reported there too; only the store
        // is skipped. The first matching word ends the call, so one call takes one option at most.
        double value = 0.0;
        if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        if (!context.IsTestMode())
            context.Store(*entry.field, value);
        return 1;
    }
    for (const FlagWord& entry : flags) {
        if (!context.MatchOption(entry.word))
            continue;
        bool value = false;
        if (!context.GetBool(value, QorScriptContext::kBoolExpected))
            return -1;
        if (!context.IsTestMode())
            context.Store(*entry.field, static_cast<uint8_t>(value ? 1 : 0));
        return 1;
    }
    return 0;
}

// Tracks are found by name, so each string here must equal the one its Add helper passes to
// MakeTrack.
void QorModifierAxial::BindParameters() {
    QorAnimatable& table = GetAnimatable();
    table.BindVariable("Weight", &weight_);
    table.BindVariable("Bounding", &bounding_);
    table.BindVariable("Upper Bound", &upperBound_);
    table.BindVariable("Lower Bound", &lowerBound_);
}

void QorModifierAxial::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    const auto* axial = dynamic_cast<const QorModifierAxial*>(&other);
    // A source of an unrelated class still passes on what the base copies; the frame's fields then
    // keep their values.
    if (axial == nullptr)
        return;
    weight_ = axial->weight_;
    axis_ = axial->axis_;
    bounding_ = axial->bounding_;
    upperBound_ = axial->upperBound_;
    lowerBound_ = axial->lowerBound_;
}

int QorModifierAxial::SetParameterFromScript(QorScriptContext& context) {
    const bool store = !context.IsTestMode();
    double value = 0.0;
    if (context.MatchOption("weight")) {
        if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        if (store)
            context.Store(weight_, value);
        return 1;
    }
    if (context.MatchOption("axis")) {
        const AxisMessages messages = GetAxisMessages();
        QorString text;
        if (!context.GetString(text, messages.missing))
            return -1;
        text.MakeLower();
        // -1 marks a word that is none of the three letters. Lower-casing first lets "X" and "x"
        // both select axis 0, and the error texts come from a virtual so that each class can word
        // its own.
        int32_t axis = -1;
        if (text == QorString("x"))
            axis = kAxisX;
        else if (text == QorString("y"))
            axis = kAxisY;
        else if (text == QorString("z"))
            axis = kAxisZ;
        if (axis < 0)
            return context.SetError(messages.other);
        if (store)
            context.Store(axis_, axis);
        return 1;
    }
    if (context.MatchOption("bounding")) {
        bool flag = false;
        if (!context.GetBool(flag, QorScriptContext::kBoolExpected))
            return -1;
        if (store)
            context.Store(bounding_, static_cast<uint8_t>(flag ? 1 : 0));
        return 1;
    }
    if (context.MatchOption("upperbound")) {
        if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        if (store)
            context.Store(upperBound_, value);
        return 1;
    }
    if (context.MatchOption("lowerbound")) {
        if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        if (store)
            context.Store(lowerBound_, value);
        return 1;
    }
    return 0;
}

double QorModifierAxial::AxisCoordinate(const QorVector& point) const {
    switch (axis_) {
    case kAxisX:
        return point.x;
    case kAxisZ:
        return point.z;
    default:
        return point.y;
    }
}

QorVector QorModifierAxial::DeformPoint(const QorVector& point) const {
    if (LeavesPointsUnchanged())
        return point;
    double axial = AxisCoordinate(point);
    double overshoot = 0.0;
    // With the band [-1, 1], a coordinate of 1.5 becomes axial 1 with overshoot 0.5, and -3
    // becomes axial -1 with overshoot -2. The overshoot keeps its sign, so the class can carry the
    // point on past either end. A coordinate equal to a bound counts as inside.
    if (bounding_ != 0) {
        if (axial > upperBound_) {
            overshoot = axial - upperBound_;
            axial = upperBound_;
        }
        if (axial < lowerBound_) {
            overshoot = axial - lowerBound_;
            axial = lowerBound_;
        }
    }
    const QorVector deformed = DeformAlongAxis(point, axial, overshoot);
    // With weight 0.25, a point at x = 4 whose deformed x is 8 ends at 0.25 * 8 + 0.75 * 4 = 5.
    // The weight isn't clamped here, so a value above 1 goes beyond the full deformation.
    const double keep = 1.0 - weight_;
    return QorVector(weight_ * deformed.x + keep * point.x, weight_ * deformed.y + keep * point.y,
                     weight_ * deformed.z + keep * point.z, point.w);
}

// --- Stored form ---

int32_t QorModifierAxial::GetAxialChunkSize() const {
    // The terms follow the order in which SaveAxialChunk writes: weight, values, axis, flags,
    // bounding, late flags, two bounds. A class with three values and no flags needs 8 + 24 + 4 +
    // 0 + 1 + 0 + 16 = 53 bytes besides the header and the modifier chunk. A field added to the
    // writer must be added here and to the loader too.
    const StoredFields fields = const_cast<QorModifierAxial*>(this)->GetStoredFields();
    return GetModifierChunkSize() + QorChunk::kHeaderSize + 8 + 8 * static_cast<int32_t>(fields.values.size()) + 4 +
           static_cast<int32_t>(fields.flags.size()) + 1 + static_cast<int32_t>(fields.lateFlags.size()) + 16;
}

int QorModifierAxial::SaveAxialChunk(uint8_t* buffer, int offset, uint16_t tag) const {
    // The fields are only read here; the list hands out writable pointers for the loader's sake.
    const StoredFields fields = const_cast<QorModifierAxial*>(this)->GetStoredFields();
    offset = QorChunk::WriteHeader(buffer, offset, tag, GetAxialChunkSize());
    offset = SaveModifierChunk(buffer, offset);
    offset = QorChunk::WriteDouble(buffer, offset, weight_);
    for (const double* value : fields.values)
        offset = QorChunk::WriteDouble(buffer, offset, *value);
    offset = QorChunk::WriteInt32(buffer, offset, axis_);
    for (const uint8_t* flag : fields.flags)
        offset = QorChunk::WriteUInt8(buffer, offset, *flag);
    offset = QorChunk::WriteUInt8(buffer, offset, bounding_ != 0 ? 1 : 0);
    for (const uint8_t* flag : fields.lateFlags)
        offset = QorChunk::WriteUInt8(buffer, offset, *flag);
    offset = QorChunk::WriteDouble(buffer, offset, upperBound_);
    return QorChunk::WriteDouble(buffer, offset, lowerBound_);
}

int QorModifierAxial::LoadAxialChunk(const QorLoadBuffer& buffer, int offset, uint16_t tag) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    // When the chunk can't be opened for this tag, next already holds the result to hand back, and
    // no field has been touched.
    if (!QorChunk::Open(buffer, offset, tag, header, chunk, next))
        return next;
    const StoredFields fields = GetStoredFields();
    double weight = 0.0, upper = 0.0, lower = 0.0;
    int32_t axis = 0;
    uint8_t bounding = 0;
    // The number of pointers the class lists decides how many values and flags are read, so
    // changing that list changes which chunks can be read.
    std::vector<double> values(fields.values.size(), 0.0);
    std::vector<uint8_t> flags(fields.flags.size(), 0), lateFlags(fields.lateFlags.size(), 0);
    next = LoadModifierChunk(chunk, next);
    next = QorChunk::ReadDouble(chunk, next, weight);
    for (double& value : values)
        next = QorChunk::ReadDouble(chunk, next, value);
    next = QorChunk::ReadInt32(chunk, next, axis);
    for (uint8_t& flag : flags)
        next = QorChunk::ReadUInt8(chunk, next, flag);
    next = QorChunk::ReadUInt8(chunk, next, bounding);
    for (uint8_t& flag : lateFlags)
        next = QorChunk::ReadUInt8(chunk, next, flag);
    next = QorChunk::ReadDouble(chunk, next, upper);
    next = QorChunk::ReadDouble(chunk, next, lower);
    // One check serves the whole chain of reads, which relies on a failed read handing its
    // negative offset on through the later ones. Members are written only below this point.
    if (next < 0)
        return QOR_LOAD_FAILED;
    SetWeight(weight);
    for (size_t i = 0; i < values.size(); ++i)
        *fields.values[i] = values[i];
    SetAxis(axis);
    for (size_t i = 0; i < flags.size(); ++i)
        *fields.flags[i] = flags[i];
    SetBounding(bounding != 0);
    for (size_t i = 0; i < lateFlags.size(); ++i)
        *fields.lateFlags[i] = lateFlags[i];
    SetUpperBound(upper);
    SetLowerBound(lower);
    // The call is virtual, so a derived class's override runs here and binds its own tracks as
    // well as the frame's.
    BindParameters();
    // The end comes from the header rather than from next, so bytes left over in a longer chunk
    // are skipped.
    return header.end;
}
