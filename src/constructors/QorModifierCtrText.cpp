/*
 * Turns a UTF-8 string into extruded letters held in one polygonal surface. Modify decodes the
 * text, finds a glyph for each code point, moves a pen along x and hands each flattened glyph to a
 * QorTextSolid::Builder, which fills the surface at the end. The face name and style flags are
 * copied and saved, while the font object is derived from them by SetFont; when that fails, the
 * two can differ and the old font goes on being used. Sixteen values are animatable tracks, and a
 * longer field list serves copying and the chunk.
 */
#include "constructors/QorModifierCtrText.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorParameters.h"
#include "constructors/QorGlyphFlattener.h"
#include "geometry/QorFontLoader.h"
#include "geometry/QorTrueTypeFont.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfacePolygonal.h"

#include <array>
#include <unordered_map>

namespace {

constexpr int kTextParameterCount = 16;
// Row k belongs to entry k of TextMembers. The last number in a row equals the member's initial
// value in the class, such as 2.0 for Tolerance and 2 for Cap Segments, so a changed default has
// to be changed in both places.
constexpr QorConstructorParameter kTextParameters[kTextParameterCount] = {
    {"Front Surface", nullptr, QorController::kTypeBool, 1278, 0, 0.0, 1.0, 1.0},
    {"Back Surface", nullptr, QorController::kTypeBool, 1279, 0, 0.0, 1.0, 1.0},
    {"Sides Surface", nullptr, QorController::kTypeBool, 1268, 0, 0.0, 1.0, 1.0},
    {"Weld", nullptr, QorController::kTypeBool, 2423, 0, 0.0, 1.0, 0.0},
    {"Kerning", nullptr, QorController::kTypeDouble, 1273, 1546, -10.0, 100.0, 0.05},
    {"Tilt", nullptr, QorController::kTypeDouble, 1274, 1549, -90.0, 90.0, 0.0},
    {"Extrude Segments", nullptr, QorController::kTypeInt, 2033, 2037, 0.0, 64.0, 0.0},
    {"Cap Segments", nullptr, QorController::kTypeInt, 1244, 1588, 0.0, 64.0, 2.0},
    {"Width", nullptr, QorController::kTypeDouble, 2034, 1786, -10000.0, 10000.0, 0.03},
    {"Depth", nullptr, QorController::kTypeDouble, 2035, 2028, -10000.0, 10000.0, 0.05},
    {"Extrude Depth", nullptr, QorController::kTypeDouble, 2036, 2029, -10000.0, 10000.0, 0.05},
    {"Tolerance", nullptr, QorController::kTypeDouble, 1275, 1547, 0.1, 100.0, 2.0},
    {"Min Length", nullptr, QorController::kTypeDouble, 1276, 1550, 0.001, 100.0, 0.01},
    {"Map Scale Surface", nullptr, QorController::kTypeDouble, 1468, 2795, 0.01, 100.0, 4.0},
    {"Map Scale Sides", nullptr, QorController::kTypeDouble, 1851, 2796, 0.01, 100.0, 4.0},
    {"Map Characters", nullptr, QorController::kTypeBool, 1269, 0, 0.0, 1.0, 0.0},
};

// The font flags, the cap shape and the record id are left out, as they have no row in the table
// and are not animated.
std::array<QorControllerVariable, kTextParameterCount> TextMembers(QorModifierCtrText& t) {
    return {
        &t.front,         &t.back,         &t.sides, &t.weld,         &t.kerning,   &t.tilt,      &t.extrudeSegments,
        &t.capSegments,   &t.width,        &t.depth, &t.extrudeDepth, &t.tolerance, &t.minLength, &t.mapScaleSurface,
        &t.mapScaleSides, &t.mapCharacters};
}

// The fields after the two strings, in chunk order: 95 bytes.
std::array<QorControllerVariable, 20> TextFields(const QorModifierCtrText& constant) {
    // The const_cast lets the const methods, which only read, share this list with Load and
    // CopyFrom, which write through it. The 95 bytes are 7 flags of 1 byte, 4 integers of 4 and 9
    // doubles of 8: 7 + 16 + 72.
    auto& t = const_cast<QorModifierCtrText&>(constant);
    return {&t.bold,          &t.italic,   &t.front,           &t.back,        &t.sides,           &t.weld,
            &t.kerning,       &t.tilt,     &t.extrudeSegments, &t.capSegments, &t.width,           &t.depth,
            &t.extrudeDepth,  &t.capShape, &t.tolerance,       &t.minLength,   &t.mapScaleSurface, &t.mapScaleSides,
            &t.mapCharacters, &t.recordId};
}

// A glyph that is missing, composite or damaged has no outline; an empty one (the space) has.
bool HasOutline(const QorTrueTypeGlyph* glyph) {
    // A composite glyph has a negative contour count in the TrueType format and reaches here with
    // no contours, so it fails both tests. A space has a count of 0 and passes, which lets Modify
    // move the pen for it.
    return glyph != nullptr && (glyph->contourCount == 0 || !glyph->contours.empty());
}

} // namespace

QorModifierCtrText::QorModifierCtrText(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                       int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kPolygonal, kRecordName);
    QorConstructorParameters::AddTracks(GetAnimatable(), kTextParameters, TextMembers(*this).data(),
                                        kTextParameterCount);
    // If neither face loads, font_ stays null, faceName keeps its initial value, and Modify builds
    // nothing until a later SetFont succeeds.
    if (!SetFont(QorString(kDefaultFace), false, false))
        SetFont(QorString(kFallbackFace), false, false);
}

// Defined here because the header only declares QorTrueTypeFont, and unique_ptr needs the complete
// type to delete it.
QorModifierCtrText::~QorModifierCtrText() = default;

QorModifier* QorModifierCtrText::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrText(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrText::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kTextParameters, TextMembers(*this).data(),
                                         kTextParameterCount);
}

bool QorModifierCtrText::SetFont(const QorString& face, bool isBold, bool isItalic) {
    const uint8_t b = isBold ? 1 : 0;
    const uint8_t i = isItalic ? 1 : 0;
    // The same face again needs no new font object: the installed file has not changed.
    if (font_ == nullptr || !(fontFace_ == face) || fontBold_ != b || fontItalic_ != i) {
        // The new font is held apart until it is known to exist, so a failed load leaves the old
        // font, the face name and the flags untouched. On success font_ takes ownership and
        // deletes the font it held.
        QorTrueTypeFont* loaded = QorFontLoader().LoadFont(face, isBold, isItalic);
        if (loaded == nullptr)
            return false;
        font_.reset(loaded);
        fontFace_ = face;
        fontBold_ = b;
        fontItalic_ = i;
    }
    // Set even when no font was loaded, because the fields may name a face that failed to load
    // earlier while font_ still holds another. Asking for that other face again then brings fields
    // and font back in step. CopyFrom and LoadStaged pass faceName itself, so this can be a
    // self-assignment.
    faceName = face;
    bold = b;
    italic = i;
    return true;
}

void QorModifierCtrText::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    const auto* source = dynamic_cast<const QorModifierCtrText*>(&other);
    if (source == nullptr)
        return;
    text = source->text;
    faceName = source->faceName;
    QorConstructorFields::Copy(TextFields(*this), TextFields(*source));
    // The result is not needed: if the face cannot be loaded, the copied name and flags stay and
    // this object keeps building with the font it already had.
    SetFont(faceName, bold != 0, italic != 0);
}

QorModifier* QorModifierCtrText::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrText(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

std::vector<int32_t> QorModifierCtrText::DecodeText(const QorString& value) {
    std::vector<int32_t> codes;
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.GetBuffer());
    const int32_t length = value.GetLength();
    // Each code uses up at least one byte, so the byte length is enough room.
    codes.reserve(static_cast<size_t>(length));
    int32_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        int32_t extra = 0;
        int32_t code = lead;
        int32_t lowest = 0;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms. The lead byte
        // gives its low bits, and each further byte adds six: C3 A9 starts as 3 and becomes 3 * 64
        // + 0x29 = 0xE9.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, code = lead & 0x1F, lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, code = lead & 0x0F, lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, code = lead & 0x07, lowest = 0x10000;
        }
        // False for stray continuation bytes and for the leads 0xC0, 0xC1 and 0xF5 to 0xFF, which
        // match none of the ranges above.
        bool valid = lead < 0x80 || extra > 0;
        for (int32_t k = 1; valid && k <= extra; ++k) {
            // The length test has to come first, so that a sequence cut off by the end of the text
            // does not read past the buffer.
            if (i + k >= length || (bytes[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if (valid && extra > 0 && (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (valid) {
            codes.push_back(code);
            i += extra + 1;
        } else {
            // Only this one byte is used up, and the bytes after it are tried again as leads. A
            // lone 0xE9 gives -23, and an ordinary letter following it is still decoded.
            codes.push_back(static_cast<signed char>(lead));
            ++i;
        }
    }
    return codes;
}

void QorModifierCtrText::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    // Tested before the object is made, so without a usable font nothing is added to the context.
    // It also guards the division by the units per em below.
    if (font_ == nullptr || font_->GetUnitsPerEm() <= 0)
        return;
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfacePolygonal(QorConstructorParameters::GetNodeRecords(*this));
    surface->SetSurfaceInfoId(recordId);
    object->AddSurface(surface);

    QorTextSolid::Settings settings;
    settings.front = front != 0;
    settings.back = back != 0;
    settings.sides = sides != 0;
    settings.extrudeSegments = extrudeSegments;
    settings.capSegments = capSegments;
    settings.width = width;
    settings.depth = depth;
    settings.extrudeDepth = extrudeDepth;
    settings.capShape = capShape;
    settings.mapScaleSurface = mapScaleSurface;
    settings.mapScaleSides = mapScaleSides;
    settings.mapCharacters = mapCharacters != 0;

    // Glyph coordinates are in font units, and the scale brings one em to length 1: with 2048
    // units per em, 1024 units become 0.5. The minimum length goes the other way, so the default
    // 0.01 becomes 20.48 font units.
    const double scale = 1.0 / font_->GetUnitsPerEm();
    const double minimum = minLength * font_->GetUnitsPerEm();
    QorTextSolid::Builder builder(settings, kMaxVertices);
    // A glyph's shape does not depend on where it stands: each is made once per build.
    std::unordered_map<int32_t, QorTextSolid::Shape> shapes;
    QorVector pen(0.0, 0.0, 0.0, 1.0);
    int32_t previous = 0;
    const std::vector<int32_t> codes = DecodeText(text);
    for (size_t i = 0; i < codes.size(); ++i) {
        const int32_t index = font_->GetGlyphIndex(codes[i]);
        const QorTrueTypeGlyph* glyph = font_->GetGlyph(index);
        if (!HasOutline(glyph)) {
            previous = index;
            continue;
        }
        // The first character is shifted so that its leftmost point lands at x = 0. Later ones
        // step by the previous glyph's advance less its left bearing, plus kerning in scene units:
        // an advance of 1124 and a bearing of 100 at 2048 units per em give 0.5 + 0.05 = 0.55.
        if (i == 0)
            pen.x = -glyph->xMin * scale;
        else
            pen.x += (font_->GetAdvanceWidth(previous) - font_->GetLeftSideBearing(previous)) * scale + kerning;
        previous = index;
        // Left only after the pen has moved and previous is set, so a space takes up room without
        // adding geometry.
        if (codes[i] == ' ')
            continue;
        // Keyed by glyph index, so different characters that map to the same glyph share a shape.
        // The map must not outlive this call, as the shapes depend on the tilt, tolerance, minimum
        // length and sides setting of this build.
        auto shape = shapes.find(index);
        if (shape == shapes.end()) {
            QorGlyphFlattener flattener(scale, tilt, tolerance, minimum);
            shape = shapes.emplace(index, QorTextSolid::MakeShape(flattener.Flatten(*glyph), settings.sides)).first;
        }
        builder.Add(shape->second, pen);
    }
    // Runs after the last Add, since the surface gets its mesh here and not glyph by glyph.
    builder.Finish(*surface, weld != 0);
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrText::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + text.GetSaveSize(0) + faceName.GetSaveSize(0) +
           QorConstructorFields::Size(TextFields(*this));
}

int QorModifierCtrText::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrText::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    offset = text.Save(buffer, offset);
    offset = faceName.Save(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, TextFields(*this));
}

int QorModifierCtrText::Load(const QorLoadBuffer& buffer, int offset) {
    // A full chunk of the current state is kept in memory, because LoadStaged reads the modifier
    // chunk and the fields straight into this object and cannot take them back by itself.
    std::vector<uint8_t> before(static_cast<size_t>(GetSaveSize(0)));
    Save(before.data(), 0);
    const int end = LoadStaged(buffer, offset);
    if (end == QOR_LOAD_FAILED) {
        // The modifier chunk was taken before the damage was found: back to what was saved.
        LoadStaged(QorLoadBuffer(before.data(), static_cast<int32_t>(before.size())), 0);
        return QOR_LOAD_FAILED;
    }
    return end;
}

int QorModifierCtrText::LoadStaged(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    if ((next = LoadModifierChunk(chunk, next)) < 0)
        return QOR_LOAD_FAILED;
    // The strings go into locals and are assigned only when all the fields after them have been
    // read too.
    QorString loadedText;
    QorString loadedFace;
    if ((next = loadedText.Load(chunk, next)) < 0 || (next = loadedFace.Load(chunk, next)) < 0 ||
        QorConstructorFields::Load(chunk, next, TextFields(*this)) < 0)
        return QOR_LOAD_FAILED;
    text = loadedText;
    faceName = loadedFace;
    // The result is ignored on purpose: a face that is not installed is no load error, and the
    // name just read is kept for the next save.
    SetFont(faceName, bold != 0, italic != 0);
    return header.end;
}
