#pragma once

#include "constructors/QorTextSolid.h"
#include "core/QorString.h"
#include "scene/QorModifier.h"

#include <cstdint>
#include <memory>
#include <vector>

class QorTrueTypeFont;

// Extruded lettering: every character's glyph outline is flattened, triangulated into a front and
// a back face, and swept along z into side walls with rounded, straight or coved edges. The whole
// solid is one polygonal surface, "Text Body". The text is UTF-8: it is decoded to code points
// before the glyph lookup. Composite glyphs (accented letters in most faces) have no outline here,
// so they build nothing and leave the pen where it was.
//
// Chunk 0x6130: header | modifier chunk 0x6000 | text, face name (strings) | bold, italic, front,
// back, sides, weld u8 | kerning, tilt f64 | extrude segments, cap segments i32 | width, depth,
// extrude depth f64 | cap shape i32 | tolerance, min length, map scale surface, map scale sides f64
// | map characters u8 | surface-record id i32. No script words.
class QorModifierCtrText : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x130;
    static constexpr const char* kDisplayName = "Text Constructor";
    static constexpr const char* kClassName = "QorModifierCtrText";
    static constexpr const char* kDefaultFace = "Times New Roman";
    // The default face is not installed on Linux: a new constructor falls back to this one, which
    // every installation carries. Loaded files keep the face name they name.
    static constexpr const char* kFallbackFace = "DejaVu Serif";
    static constexpr const char* kRecordName = "Text Body";
    // A text longer than a scene can sensibly hold stops growing the mesh here.
    static constexpr int64_t kMaxVertices = int64_t{1} << 22;

    QorModifierCtrText(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    ~QorModifierCtrText() override;
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);
    QorString GetBaseName() const override { return kClassName; }

    using QorModifier::CopyFrom;
    // Everything but the font, which is loaded again from the copied face.
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A damaged chunk leaves the constructor as it was. A face that is no longer installed keeps
    // its name and flags while the constructor builds with the font it has.
    int Load(const QorLoadBuffer& buffer, int offset) override;

    // Loads the face with the style flags; on success the font, the face name and the flags are
    // replaced, otherwise nothing changes.
    bool SetFont(const QorString& faceName, bool bold, bool italic);
    const QorTrueTypeFont* GetFont() const { return font_.get(); }
    QorString GetText() const { return text; }
    void SetText(const QorString& value) { text = value; }
    const QorString& GetFaceName() const { return faceName; }

    // The code points of UTF-8 text; a byte that starts no valid sequence stands for itself taken
    // as a signed value, so bytes above 0x7F read the character map's entry 0.
    static std::vector<int32_t> DecodeText(const QorString& text);

    QorString text = "Text";
    QorString faceName = kDefaultFace;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t front = 1;
    uint8_t back = 1;
    uint8_t sides = 1;
    uint8_t weld = 0;
    double kerning = 0.05;
    double tilt = 0.0;
    int32_t extrudeSegments = 0;
    int32_t capSegments = 2;
    double width = 0.03;
    double depth = 0.05;
    double extrudeDepth = 0.05;
    int32_t capShape = QorTextSolid::kConvex;
    double tolerance = 2.0;
    double minLength = 0.01;
    double mapScaleSurface = 4.0;
    double mapScaleSides = 4.0;
    uint8_t mapCharacters = 0;
    int32_t recordId = -1;

protected:
    void BindParameters() override;

private:
    int LoadStaged(const QorLoadBuffer& buffer, int offset);

    std::unique_ptr<QorTrueTypeFont> font_;
    // What the font object was loaded as, which differs from the fields after a failed load.
    QorString fontFace_;
    uint8_t fontBold_ = 0;
    uint8_t fontItalic_ = 0;
};
