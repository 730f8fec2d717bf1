/*
 * Makes a height-field surface that carries a texture id, a resolution and its extents, together
 * with a coarse wire preview computed here from the texture. The texture is kept by id and looked
 * up again at each use, so it may be absent without stopping the build. Script input checks a
 * value before storing it, and loading limits the stored exponent. The exponent and the resolution
 * describe the same quantity, so code that sets one has to set the other.
 */
#include "constructors/QorModifierCtrHeightField.h"

#include "command/QorScriptContext.h"
#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorParameters.h"
#include "core/QorResourceManager.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceHeightField.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureSources.h"

#include <algorithm>
#include <array>

namespace {

// Indexed in step with HeightFieldMembers, and also through kHeightFieldWordOrder, so inserting a
// row means changing all three. The second entry is the script keyword.
constexpr QorConstructorParameter kHeightFieldParameters[] = {
    {"Smooth", "smooth", QorController::kTypeBool, 1178, 0, 0.0, 1.0, 1.0},
    {"Width", "width", QorController::kTypeDouble, 1006, 1569, 0.0, 10000.0, 1.0},
    {"Depth", "depth", QorController::kTypeDouble, 1165, 1548, 0.0, 10000.0, 1.0},
    {"Height", "height", QorController::kTypeDouble, 1240, 1568, 0.0, 10000.0, 1.0},
    {"Water Level", "waterlevel", QorController::kTypeDouble, 1296, 1576, 0.0, 1.0, 1.0},
};
constexpr int kHeightFieldParameterCount = 5;
// The keyword setter tries depth, height, width, water level, smooth.
constexpr int kHeightFieldWordOrder[kHeightFieldParameterCount] = {2, 3, 1, 4, 0};

std::array<QorControllerVariable, kHeightFieldParameterCount> HeightFieldMembers(QorModifierCtrHeightField& h) {
    return {&h.smooth, &h.width, &h.depth, &h.height, &h.waterLevel};
}

// Stored order of the fields, used for size, save, load and copy alike. It includes the texture,
// resolution and record id, which have no track, and so differs from the parameter list. The
// pointers are writable even when the modifier is const; only Load and the target of a copy may
// write through them.
std::array<QorControllerVariable, 9> HeightFieldFields(const QorModifierCtrHeightField& constant) {
    auto& h = const_cast<QorModifierCtrHeightField&>(constant);
    return {&h.textureId, &h.exponent, &h.resolution, &h.smooth,  &h.width,
            &h.depth,     &h.height,   &h.waterLevel, &h.recordId};
}

// A missing node, world or manager at any step falls back to the manager of the texture sources.
// The result can still be null, so callers test it.
QorResourceManager* Resources(const QorModifier& modifier) {
    const QorWorldNode* node = modifier.GetNode();
    QorWorld* world = node != nullptr ? node->GetWorld() : nullptr;
    QorResourceManager* resources = world != nullptr ? world->GetResourceManager() : nullptr;
    return resources != nullptr ? resources : QorTextureSources::GetResourceManager();
}

} // namespace

QorModifierCtrHeightField::QorModifierCtrHeightField(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                     int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // A nonzero flag makes no record, and the id stays -1 until a copy or load sets it.
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kHeightField, "Height Field");
    QorConstructorParameters::AddTracks(GetAnimatable(), kHeightFieldParameters, HeightFieldMembers(*this).data(),
                                        kHeightFieldParameterCount);
}

QorModifier* QorModifierCtrHeightField::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrHeightField(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Must use the same table and order as AddTracks in the constructor.
void QorModifierCtrHeightField::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kHeightFieldParameters, HeightFieldMembers(*this).data(),
                                         kHeightFieldParameterCount);
}

void QorModifierCtrHeightField::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    // If the other modifier is not a height field, only the base part has been copied and the
    // settings here are kept.
    if (const auto* source = dynamic_cast<const QorModifierCtrHeightField*>(&other))
        QorConstructorFields::Copy(HeightFieldFields(*this), HeightFieldFields(*source));
}

QorModifier* QorModifierCtrHeightField::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrHeightField(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// Tries the two options that need their own checks first, then leaves the rest to the shared
// parameter setter. It returns 1 for an option that was handled and -1 when its value could not be
// read; for a bad value it passes on the result of SetError.
int QorModifierCtrHeightField::SetParameterFromScript(QorScriptContext& context) {
    if (context.MatchOption("texture")) {
        QorString name;
        if (!context.GetString(name, QorString(kTextureExpected)))
            return -1;
        QorResourceManager* resources = Resources(*this);
        const QorResource* found = resources != nullptr ? resources->FindByName(name, false) : nullptr;
        if (found == nullptr)
            return context.SetError(QorString(kTextureNotFound));
        // The lookup is by name alone, so it can find a resource of another kind, which must be
        // refused before its id is stored.
        if (found->GetKind() != QorResource::kTexture)
            return context.SetError(QorString(kNotATexture));
        // In test mode the name is still checked and errors are still reported, but the modifier
        // is left unchanged.
        if (!context.IsTestMode())
            context.Store(textureId, found->GetId());
        return 1;
    }
    if (context.MatchOption("resolution")) {
        int32_t value = 0;
        if (!context.GetInt(value, QorString(kResolutionExpected)))
            return -1;
        int32_t power = -1;
        // Accepts powers of two from 8 to 4096: 64 gives power 6, while 100 matches none and
        // leaves -1, which becomes the error below. The lower end is 3 here, although Load accepts
        // exponents from kMinExponent.
        for (int32_t e = 3; e <= kMaxExponent; ++e)
            if (value == (1 << e))
                power = e;
        if (power < 0)
            return context.SetError(QorString(kResolutionExpected));
        if (!context.IsTestMode()) {
            // Both are stored together to keep resolution equal to 1 << exponent.
            context.Store(exponent, power);
            context.Store(resolution, value);
        }
        return 1;
    }
    const auto members = HeightFieldMembers(*this);
    QorConstructorParameter words[kHeightFieldParameterCount];
    QorControllerVariable variables[kHeightFieldParameterCount];
    // Rows and pointers are picked with the same index so that they stay paired: entry 0 takes row
    // 2, the depth keyword, and the pointer to depth.
    for (int k = 0; k < kHeightFieldParameterCount; ++k) {
        words[k] = kHeightFieldParameters[kHeightFieldWordOrder[k]];
        variables[k] = members[static_cast<size_t>(kHeightFieldWordOrder[k])];
    }
    return QorConstructorParameters::SetFromScript(context, words, variables, kHeightFieldParameterCount);
}

void QorModifierCtrHeightField::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* field = new QorSurfaceHeightField(QorConstructorParameters::GetNodeRecords(*this));
    field->SetSurfaceInfoId(recordId);
    object->AddSurface(field);
    // The surface gets the id itself, whether or not the lookup for the preview below succeeds.
    field->SetTextureId(textureId);
    field->SetLevels(exponent);
    field->SetResolution(resolution);
    field->SetSmooth(smooth != 0);
    field->SetExtents(width, depth, height, waterLevel);

    constexpr int32_t n = kGrid;
    // For n = 16 this is 256 grid points plus 4 base corners, and 480 grid edges plus 8 more. The
    // loops below fill exactly these counts, so a change to either must be made in both places.
    field->AllocatePointArrays(n * n + 4, 2 * n * (n - 1) + 8);
    QorResourceManager* resources = Resources(*this);
    // An unknown id or a resource that is not a texture gives null, and the preview is then drawn
    // flat at height 0.
    const auto* texture =
        resources != nullptr ? dynamic_cast<const QorTexture*>(resources->Find(textureId, false)) : nullptr;
    auto& points = field->GetProxyPoints();
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            // The divisor is kGrid - 1 written out, so that u and v run from 0 to 1 inclusive; it
            // has to change along with kGrid.
            const double u = j / 15.0;
            const double v = i / 15.0;
            // The definition alone, unfiltered: the preview is only a sketch.
            const double s =
                texture != nullptr ? texture->EvaluateFiltered(u, v, 0, 0.0, 1, false, false).MaxComponent() : 0.0;
            // Centres the grid on the origin, with v running against z: row 0 lies at +depth / 2
            // and the last row at -depth / 2. With a width of 4, j = 0 gives x = -2 and j = 15
            // gives x = 2.
            points[static_cast<size_t>(n * i + j)] = QorVector(width * (u - 0.5), height * s, depth * (0.5 - v), 1.0);
        }
    }
    // The four base corners follow the grid at height 0. The edge table below depends on their
    // order: +x -z, -x -z, +x +z, -x +z.
    points[n * n] = QorVector(0.5 * width, 0.0, -0.5 * depth, 1.0);
    points[n * n + 1] = QorVector(-0.5 * width, 0.0, -0.5 * depth, 1.0);
    points[n * n + 2] = QorVector(0.5 * width, 0.0, 0.5 * depth, 1.0);
    points[n * n + 3] = QorVector(-0.5 * width, 0.0, 0.5 * depth, 1.0);
    auto& edges = field->GetProxySegments();
    size_t e = 0;
    // Edges along the rows, 16 * 15 = 240 of them; the next loop adds as many between rows. The
    // index e runs on through all three loops.
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j + 1 < n; ++j)
            edges[e++].Set(n * i + j, n * i + j + 1);
    for (int32_t i = 0; i + 1 < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            edges[e++].Set(n * i + j, n * i + j + n);
    const int32_t b = n * n;
    // The first four pairs join each grid corner to the base corner beneath it; for example point
    // 0, at -x +z, goes to b + 3. The other four go round the base rectangle as b, b + 1, b + 3, b
    // + 2 and back to b.
    const int32_t last[8][2] = {{0, b + 3}, {n - 1, b + 2}, {n * (n - 1), b + 1}, {n * n - 1, b},
                                {b, b + 1}, {b + 1, b + 3}, {b + 3, b + 2},       {b + 2, b}};
    for (const auto& pair : last)
        edges[e++].Set(pair[0], pair[1]);

    // The box is asked of the field itself, so this must come after its extents and preview points
    // are set.
    field->GetBoundingVolume()->SetFromBox(QorBoundingVolume::kTypeNone, field->GetBoundingBox(MatrixIdentity()));
    QorConstructorParameters::FinishObject(context, object, QorBoundingVolume::kTypeSphere);
}

int32_t QorModifierCtrHeightField::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + QorConstructorFields::Size(HeightFieldFields(*this));
}

int QorModifierCtrHeightField::Save(uint8_t* buffer, int offset) const {
    // The size goes into the header ahead of the data, so GetSaveSize must count exactly what the
    // next two calls write. The qualified call keeps a derived class's override from being used
    // here.
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrHeightField::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, HeightFieldFields(*this));
}

int QorModifierCtrHeightField::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag is skipped whole, leaving the members untouched.
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    // Keeps the reads below within this chunk, even when the buffer holds more data after it.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // The base part must be read first, as it was written first; the assignment moves next to
    // where the fields begin.
    if ((next = LoadModifierChunk(chunk, next)) < 0 ||
        QorConstructorFields::Load(chunk, next, HeightFieldFields(*this)) < 0)
        return QOR_LOAD_FAILED;
    const int32_t limited = std::clamp(exponent, kMinExponent, kMaxExponent);
    if (limited != exponent)
        QorConstructorParameters::PostError(kClassName, "The height field's resolution is limited to 2 .. 4096.");
    // The limit is applied before the shift, because shifting by a negative or very large exponent
    // is undefined. The stored resolution is replaced by the one derived here: a stored exponent
    // of 20 becomes 12 and gives 4096.
    exponent = limited;
    resolution = 1 << exponent;
    // Returns the end named in the header instead of the position after the last field, so extra
    // bytes at the end of the chunk are passed over.
    return header.end;
}
