#pragma once

#include "core/QorString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One point of a glyph outline, in font units.
struct QorTrueTypePoint {
    double x = 0.0;
    double y = 0.0;
    // Bit 0 of the point's flag: 1 on the curve, 0 a quadratic control point.
    uint8_t onCurve = 0;
};

struct QorTrueTypeContour {
    std::vector<QorTrueTypePoint> points;
};

// The outline of one glyph. Composite, empty and malformed glyphs have no contours; contourCount
// still tells the header's numberOfContours (negative for a composite glyph).
struct QorTrueTypeGlyph {
    int32_t contourCount = 0;
    std::vector<QorTrueTypeContour> contours;
    double xMin = 0.0;
    double xMax = 0.0;
    double yMin = 0.0;
    double yMax = 0.0;
};

// A TrueType font file read completely into memory: the simple glyph outlines, horizontal metrics,
// the Windows Unicode (3, 1) format-4 character map and four name strings. The file is outside
// data: every offset, length, count and glyph index is checked against the file and its tables,
// so a damaged file yields empty glyphs or is refused, never a read outside the buffer.
class QorTrueTypeFont {
public:
    static constexpr int kLoaded = 0;
    static constexpr int kCannotOpen = 1;
    // Not a TrueType outline font: wrong sfnt version, a required table missing or unusable.
    static constexpr int kRefused = 2;

    // Beyond these a glyph is malformed and stays empty; a directory beyond kMaxTables is refused.
    static constexpr int32_t kMaxTables = 512;
    static constexpr int32_t kMaxGlyphPoints = 4094;
    static constexpr int32_t kMaxGlyphContours = 4096;
    // Points and contours decoded for the whole font. Repeated flags and unchanged coordinates let
    // a small file describe huge outlines; glyphs past this budget stay empty.
    static constexpr int64_t kMaxFontOutlineSize = int64_t{1} << 22;

    struct Head {
        uint16_t majorVersion = 0, minorVersion = 0;
        uint16_t revisionMajor = 0, revisionMinor = 0;
        uint32_t checksumAdjustment = 0, magicNumber = 0;
        uint16_t flags = 0, unitsPerEm = 0;
        int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        uint16_t macStyle = 0, lowestRecPPEM = 0;
        int16_t fontDirectionHint = 0, indexToLocFormat = 0, glyphDataFormat = 0;
    };

    QorTrueTypeFont();
    QorTrueTypeFont(const QorTrueTypeFont&) = delete;
    QorTrueTypeFont& operator=(const QorTrueTypeFont&) = delete;
    ~QorTrueTypeFont();

    // kLoaded, kCannotOpen or kRefused. A refused or unreadable file leaves the font empty.
    int Load(const QorString& path);
    // The same from bytes in memory (the whole file).
    int LoadFromMemory(const uint8_t* data, size_t size);

    // The character map's entry; codes below 0 or above 65535 read entry 0.
    int32_t GetGlyphIndex(int32_t code) const;
    // Null without glyphs or for an index outside 0 .. numGlyphs - 1.
    const QorTrueTypeGlyph* GetGlyph(int32_t glyphIndex) const;
    // 0 outside 0 .. numGlyphs - 1.
    uint16_t GetAdvanceWidth(int32_t glyphIndex) const;
    int16_t GetLeftSideBearing(int32_t glyphIndex) const;

    uint32_t GetSfntVersion() const { return sfntVersion_; }
    const Head& GetHead() const { return head_; }
    int32_t GetUnitsPerEm() const { return head_.unitsPerEm; }
    int32_t GetGlyphCount() const { return static_cast<int32_t>(glyphs_.size()); }
    int32_t GetNumberOfHMetrics() const { return numberOfHMetrics_; }
    // True when a (3, 1) subtable of format 4 filled the character map.
    bool HasUnicodeMap() const { return hasUnicodeMap_; }

    const QorString& GetFullName() const { return fullName_; }
    const QorString& GetVersion() const { return version_; }
    const QorString& GetManufacturer() const { return manufacturer_; }
    const QorString& GetLicence() const { return licence_; }

private:
    class Reader;
    struct Table {
        uint32_t offset = 0;
        uint32_t length = 0;
        bool present = false;
    };

    void Clear();
    bool Parse(const uint8_t* data, size_t size);
    void ReadCharacterMap(const Reader& file, const Table& cmap);
    void ReadNames(const Reader& file, const Table& name);
    // Charges the glyph's points and contours to budget and leaves it empty when they do not fit.
    void ReadGlyph(const Reader& glyf, uint32_t start, uint32_t end, QorTrueTypeGlyph& glyph, int64_t& budget) const;

    uint32_t sfntVersion_ = 0;
    Head head_;
    uint16_t numGlyphs_ = 0;
    uint16_t numberOfHMetrics_ = 0;
    bool hasUnicodeMap_ = false;
    std::vector<uint16_t> advanceWidths_;
    std::vector<int16_t> leftSideBearings_;
    std::vector<QorTrueTypeGlyph> glyphs_;
    std::vector<uint32_t> glyphOffsets_;
    std::vector<uint16_t> characterMap_;
    QorString fullName_;
    QorString version_;
    QorString manufacturer_;
    QorString licence_;
};
