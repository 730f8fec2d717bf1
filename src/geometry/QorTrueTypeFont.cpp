/*
 * Reads a TrueType font held in memory into character map, glyph metrics, name strings and
 * outlines, and answers lookups from those tables. A load clears the object, then parses in
 * passes, because glyph count, metric count and offset format must be known before the tables that
 * depend on them can be sized and read. Bytes pass through bounded big-endian views, one per
 * table, that note a failed read rather than stop at it. Damage to a required metric or offset
 * table refuses the font, while an unusable character map, name or outline just leaves its own
 * data empty.
 */
#include "geometry/QorTrueTypeFont.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

// A bounded big-endian view of a byte range. A read outside the range yields 0 and marks the
// reader failed, so a damaged table can be read to its end and judged once.
class QorTrueTypeFont::Reader {
public:
    // Borrows the bytes without copying them, so the buffer must outlive the reader and every
    // reader made from it by Sub.
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The sub-range [offset, offset + length) of this one; an empty, failed reader when it does
    // not fit.
    Reader Sub(size_t offset, size_t length) const {
        // Subtracting instead of adding offset and length keeps the test from wrapping around.
        // With size 100, offset 90 and length 20, the second test finds 20 > 10 and refuses.
        if (offset > size_ || length > size_ - offset) {
            Reader none(nullptr, 0);
            none.failed_ = true;
            return none;
        }
        // Offsets count from the start of this range, not from the cursor. The new reader starts
        // at 0 and unfailed, whatever state this one is in.
        return Reader(data_ + offset, length);
    }

    size_t Size() const { return size_; }
    size_t Tell() const { return pos_; }
    bool Failed() const { return failed_; }
    void Seek(size_t pos) {
        if (pos > size_) {
            failed_ = true;
            pos_ = size_;
        } else {
            pos_ = pos;
        }
    }
    // A count beyond the remaining bytes is turned into size_ + 1, a position Seek is sure to
    // reject, so pos_ + count is never computed where it could overflow.
    void Skip(size_t count) { Seek(count > size_ - pos_ ? size_ + 1 : pos_ + count); }

    uint8_t U8() {
        if (pos_ >= size_) {
            failed_ = true;
            return 0;
        }
        return data_[pos_++];
    }
    uint16_t U16() {
        // The high byte is read in its own statement because C++ does not fix the order in which
        // the two operands of | are evaluated. With one byte 0x12 left the result is 0x1200 and
        // the reader is marked failed.
        const uint16_t high = U8();
        return static_cast<uint16_t>((high << 8) | U8());
    }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() {
        const uint32_t high = U16();
        return (high << 16) | U16();
    }
    // A read at an absolute position that leaves the cursor where it was.
    uint16_t U16At(size_t pos) const {
        // Outside the range this gives 0 without marking the reader failed, so one stray glyph
        // lookup counts as a missing glyph and does not spoil the whole character map.
        if (pos >= size_ || size_ - pos < 2) {
            return 0;
        }
        return static_cast<uint16_t>((data_[pos] << 8) | data_[pos + 1]);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

namespace {

// Packs four characters in the order U32 reads them from the file, so "head" gives 0x68656164. The
// array reference admits only literals of four characters, and the cast to uint8_t stops a
// negative char from spreading its sign bits.
constexpr uint32_t Tag(const char (&text)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

constexpr int32_t kCharacterCount = 65536;
// Segments of a sound map do not overlap, so they fill at most every code once; a map that asks for
// more work than twice that is cut short instead of spinning over overlapping segments.
constexpr int64_t kMaxCharacterMapWork = 2 * static_cast<int64_t>(kCharacterCount);

constexpr uint8_t kOnCurve = 0x01;
constexpr uint8_t kXShort = 0x02;
constexpr uint8_t kYShort = 0x04;
constexpr uint8_t kRepeat = 0x08;
// The two "same" bits have a double meaning: with the matching short bit set they give the sign of
// a one-byte delta, without it they say that the coordinate repeats.
constexpr uint8_t kXSame = 0x10;
constexpr uint8_t kYSame = 0x20;

} // namespace

QorTrueTypeFont::QorTrueTypeFont() = default;

QorTrueTypeFont::~QorTrueTypeFont() = default;

// Runs before every load and again after a failed one, so nothing that Parse stored before
// refusing a font stays visible. A new member filled by Parse has to be reset here too.
void QorTrueTypeFont::Clear() {
    sfntVersion_ = 0;
    head_ = Head();
    numGlyphs_ = 0;
    numberOfHMetrics_ = 0;
    hasUnicodeMap_ = false;
    advanceWidths_.clear();
    leftSideBearings_.clear();
    glyphs_.clear();
    glyphOffsets_.clear();
    characterMap_.clear();
    fullName_ = QorString();
    version_ = QorString();
    manufacturer_ = QorString();
    licence_ = QorString();
}

// Reads the whole file first and leaves the judging to LoadFromMemory. An unreadable file gives
// kCannotOpen; an empty one can be opened but has no valid version, so it gives kRefused.
int QorTrueTypeFont::Load(const QorString& path) {
    std::ifstream in(path.ToStdString(), std::ios::binary);
    if (!in) {
        Clear();
        return kCannotOpen;
    }
    // The extra parentheses around the first argument are needed; without them the line would
    // declare a function instead of a vector.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        Clear();
        return kCannotOpen;
    }
    return LoadFromMemory(bytes.data(), bytes.size());
}

int QorTrueTypeFont::LoadFromMemory(const uint8_t* data, size_t size) {
    Clear();
    if (data == nullptr || !Parse(data, size)) {
        Clear();
        return kRefused;
    }
    return kLoaded;
}

// Returns false as soon as a required part is unusable, with members possibly half filled;
// LoadFromMemory does the clearing. The readers live only as long as this call, and the results go
// into the object's own containers.
bool QorTrueTypeFont::Parse(const uint8_t* data, size_t size) {
    Reader file(data, size);
    sfntVersion_ = file.U32();
    if (sfntVersion_ != 0x00010000u && sfntVersion_ != Tag("true")) {
        return false;
    }
    const uint16_t tableCount = file.U16();
    file.Skip(6);
    if (file.Failed() || tableCount > kMaxTables) {
        return false;
    }
    Table cmap, head, hhea, maxp, hmtx, loca, glyf, name;
    for (uint16_t i = 0; i < tableCount; ++i) {
        const uint32_t tag = file.U32();
        file.Skip(4);
        Table table;
        table.offset = file.U32();
        table.length = file.U32();
        if (file.Failed()) {
            return false;
        }
        // A table that does not lie inside the file counts as missing.
        table.present = !file.Sub(table.offset, table.length).Failed();
        if (!table.present) {
            continue;
        }
        Table* slot = tag == Tag("cmap")   ? &cmap
                      : tag == Tag("head") ? &head
                      : tag == Tag("hhea") ? &hhea
                      : tag == Tag("maxp") ? &maxp
                      : tag == Tag("hmtx") ? &hmtx
                      : tag == Tag("loca") ? &loca
                      : tag == Tag("glyf") ? &glyf
                      : tag == Tag("name") ? &name
                                           : nullptr;
        // If a tag occurs twice, the first entry that lies inside the file wins.
        if (slot != nullptr && !slot->present) {
            *slot = table;
        }
    }
    for (const Table* required : {&cmap, &head, &hhea, &maxp, &hmtx, &loca, &glyf}) {
        if (!required->present) {
            return false;
        }
    }

    // First pass: head, maxp, hhea, cmap.
    Reader h = file.Sub(head.offset, head.length);
    head_.majorVersion = h.U16();
    head_.minorVersion = h.U16();
    head_.revisionMajor = h.U16();
    head_.revisionMinor = h.U16();
    head_.checksumAdjustment = h.U32();
    head_.magicNumber = h.U32();
    head_.flags = h.U16();
    head_.unitsPerEm = h.U16();
    h.Skip(16);
    head_.xMin = h.S16();
    head_.yMin = h.S16();
    head_.xMax = h.S16();
    head_.yMax = h.S16();
    head_.macStyle = h.U16();
    head_.lowestRecPPEM = h.U16();
    head_.fontDirectionHint = h.S16();
    head_.indexToLocFormat = h.S16();
    head_.glyphDataFormat = h.S16();
    if (h.Failed() || head_.unitsPerEm == 0) {
        return false;
    }

    Reader m = file.Sub(maxp.offset, maxp.length);
    m.Skip(4);
    numGlyphs_ = m.U16();
    Reader hh = file.Sub(hhea.offset, hhea.length);
    // Moves to the last field of the table, the number of full metric entries, at bytes 34 and 35.
    hh.Skip(34);
    numberOfHMetrics_ = hh.U16();
    // Later code relies on these limits: at least one metric is needed for the index
    // numberOfHMetrics_ - 1, and having no more metrics than glyphs keeps that index within
    // advanceWidths_.
    if (m.Failed() || hh.Failed() || numGlyphs_ == 0 || numberOfHMetrics_ == 0 || numberOfHMetrics_ > numGlyphs_) {
        return false;
    }

    // Has no result to check: a font without a usable map still loads, with every code mapped to
    // glyph 0 and hasUnicodeMap_ false.
    ReadCharacterMap(file, cmap);

    // Second pass: hmtx, loca, name.
    Reader hm = file.Sub(hmtx.offset, hmtx.length);
    advanceWidths_.resize(numGlyphs_);
    leftSideBearings_.resize(numGlyphs_);
    for (uint16_t g = 0; g < numGlyphs_; ++g) {
        // Only the first numberOfHMetrics_ glyphs store a width; the rest repeat the last one and
        // store just a bearing. With 3 metrics and 5 glyphs the loop reads 3 * 4 + 2 * 2 = 16
        // bytes.
        advanceWidths_[g] = g < numberOfHMetrics_ ? hm.U16() : advanceWidths_[numberOfHMetrics_ - 1];
        leftSideBearings_[g] = hm.S16();
    }
    if (hm.Failed()) {
        return false;
    }

    Reader lo = file.Sub(loca.offset, loca.length);
    // One entry more than there are glyphs, so that the last glyph also has an end offset.
    glyphOffsets_.resize(static_cast<size_t>(numGlyphs_) + 1);
    for (uint32_t& offset : glyphOffsets_) {
        // The short format stores half the byte offset, so a stored 50 means byte 100.
        offset = head_.indexToLocFormat != 0 ? lo.U32() : static_cast<uint32_t>(lo.U16()) * 2u;
    }
    if (lo.Failed()) {
        return false;
    }

    if (name.present) {
        ReadNames(file, name);
    }

    // Third pass: the outlines, each bounded by the glyf table.
    const Reader outlines = file.Sub(glyf.offset, glyf.length);
    glyphs_.resize(numGlyphs_);
    // One allowance shared by all glyphs, which bounds the memory for outlines. A glyph that no
    // longer fits keeps its header but gets no contours, and the load goes on.
    int64_t budget = kMaxFontOutlineSize;
    for (uint16_t g = 0; g < numGlyphs_; ++g) {
        // Equal offsets mark a glyph without an outline, such as a space; its entry keeps the
        // default values.
        if (glyphOffsets_[g] != glyphOffsets_[g + 1u]) {
            ReadGlyph(outlines, glyphOffsets_[g], glyphOffsets_[g + 1u], glyphs_[g], budget);
        }
    }
    return true;
}

void QorTrueTypeFont::ReadCharacterMap(const Reader& file, const Table& cmap) {
    // Filled before any early return, so after this call the table has an entry for each 16-bit
    // code, whatever the subtable holds.
    characterMap_.assign(kCharacterCount, 0);
    Reader table = file.Sub(cmap.offset, cmap.length);
    table.Skip(2);
    const uint16_t subtableCount = table.U16();
    uint32_t subtableOffset = 0;
    bool found = false;
    for (uint16_t i = 0; i < subtableCount && !table.Failed(); ++i) {
        const uint16_t platform = table.U16();
        const uint16_t encoding = table.U16();
        const uint32_t offset = table.U32();
        if (!table.Failed() && platform == 3 && encoding == 1) {
            subtableOffset = offset;
            found = true;
            break;
        }
    }
    if (!found) {
        return;
    }
    // Subtable offsets count from the start of cmap. An offset past the end yields a failed
    // reader, whose first U16 is 0 and so fails the format test below.
    Reader sub = table.Sub(subtableOffset, table.Size() - std::min<size_t>(subtableOffset, table.Size()));
    if (sub.U16() != 4) {
        return;
    }
    sub.Skip(4);
    // The file stores twice the number of segments.
    const uint16_t segCount = sub.U16() / 2;
    sub.Skip(6);
    std::vector<uint16_t> endCount(segCount), startCount(segCount), idRangeOffset(segCount);
    std::vector<int16_t> idDelta(segCount);
    for (uint16_t& v : endCount)
        v = sub.U16();
    sub.Skip(2);
    for (uint16_t& v : startCount)
        v = sub.U16();
    for (int16_t& v : idDelta)
        v = sub.S16();
    // Each range offset counts from the position of its own entry, so the start of this array is
    // needed for the lookups below.
    const size_t rangePosition = sub.Tell();
    for (uint16_t& v : idRangeOffset)
        v = sub.U16();
    if (sub.Failed()) {
        return;
    }
    int64_t work = 0;
    for (uint16_t s = 0; s < segCount; ++s) {
        if (startCount[s] > endCount[s]) {
            continue;
        }
        // Two segments covering all 65536 codes just reach the limit of 131072; any further one
        // ends the loop, and the codes mapped so far are kept.
        work += endCount[s] - startCount[s] + 1;
        if (work > kMaxCharacterMapWork) {
            break;
        }
        // The counter is wider than the codes because a uint16_t could never pass an end code of
        // 65535 and the loop would not end.
        for (int32_t c = startCount[s]; c <= endCount[s]; ++c) {
            uint16_t glyph = 0;
            if (idRangeOffset[s] == 0) {
                // The sum is taken modulo 65536: code 61440 with delta 4099 gives 65539, which
                // becomes glyph 3.
                glyph = static_cast<uint16_t>(idDelta[s] + c);
            } else {
                // For segment 1 with the array at 40, a range offset of 6 and the third code of
                // the segment, this is 40 + 2 + 6 + 4 = 52.
                const size_t at =
                    rangePosition + 2u * s + idRangeOffset[s] + 2u * static_cast<size_t>(c - startCount[s]);
                const uint16_t g = sub.U16At(at);
                // A stored 0 means no glyph and must stay 0, so the delta is added only to other
                // values.
                glyph = g == 0 ? 0 : static_cast<uint16_t>(g + idDelta[s]);
            }
            characterMap_[static_cast<size_t>(c)] = glyph;
        }
    }
    hasUnicodeMap_ = true;
}

// Picks the four wanted strings out of the name records. Records of other platforms and strings
// that do not fit the table are passed over, and a later matching record replaces an earlier one.
void QorTrueTypeFont::ReadNames(const Reader& file, const Table& name) {
    Reader table = file.Sub(name.offset, name.length);
    table.Skip(2);
    const uint16_t count = table.U16();
    const uint16_t stringOffset = table.U16();
    for (uint16_t i = 0; i < count && !table.Failed(); ++i) {
        const uint16_t platform = table.U16();
        const uint16_t encoding = table.U16();
        table.Skip(2);
        const uint16_t nameId = table.U16();
        const uint16_t length = table.U16();
        const uint16_t offset = table.U16();
        if (table.Failed() || !(platform == 0 || (platform == 3 && encoding == 1))) {
            continue;
        }
        QorString* target = nameId == 4    ? &fullName_
                            : nameId == 5  ? &version_
                            : nameId == 8  ? &manufacturer_
                            : nameId == 14 ? &licence_
                                           : nullptr;
        if (target == nullptr) {
            continue;
        }
        Reader text = table.Sub(static_cast<size_t>(stringOffset) + offset, length);
        if (text.Failed()) {
            continue;
        }
        std::string bytes;
        // Takes the low byte of each 16-bit unit, so 0x0041 becomes "A".
        for (uint16_t k = 0; k < length / 2; ++k) {
            bytes.push_back(static_cast<char>(text.U16() & 0xFF));
        }
        *target = QorString(bytes);
    }
}

// Stores the header first and the contours only once all points have been read, so an early return
// leaves a glyph with bounds and count but no points. The budget is charged only for outlines read
// in full.
void QorTrueTypeFont::ReadGlyph(const Reader& glyf, uint32_t start, uint32_t end, QorTrueTypeGlyph& glyph,
                                int64_t& budget) const {
    // A glyph runs to the next one's offset; offsets out of order bound it by the table instead.
    const size_t limit = end > start ? end - start : glyf.Size() - std::min<size_t>(start, glyf.Size());
    Reader in = glyf.Sub(start, std::min<size_t>(limit, glyf.Size() - std::min<size_t>(start, glyf.Size())));
    const int16_t contourCount = in.S16();
    const int16_t xMin = in.S16();
    const int16_t yMin = in.S16();
    const int16_t xMax = in.S16();
    const int16_t yMax = in.S16();
    if (in.Failed()) {
        return;
    }
    glyph.contourCount = contourCount;
    glyph.xMin = xMin;
    glyph.xMax = xMax;
    glyph.yMin = yMin;
    glyph.yMax = yMax;
    // A negative count, which TrueType uses for composite glyphs, stays in contourCount, but no
    // outline is read for it.
    if (contourCount <= 0 || contourCount > kMaxGlyphContours) {
        return;
    }
    std::vector<uint16_t> endPoints(static_cast<size_t>(contourCount));
    for (uint16_t& v : endPoints)
        v = in.U16();
    // End points are inclusive indices, so the last one gives the point total: ends 3 and 7 mean 8
    // points in two contours of 4.
    const int32_t pointCount = endPoints.back() + 1;
    // The instruction bytes, preceded by their length, lie between the end points and the flags.
    in.Skip(in.U16());
    if (in.Failed() || pointCount > kMaxGlyphPoints || pointCount + contourCount > budget) {
        return;
    }
    std::vector<uint8_t> flags(static_cast<size_t>(pointCount));
    for (int32_t i = 0; i < pointCount;) {
        const uint8_t flag = in.U8();
        flags[static_cast<size_t>(i++)] = flag;
        // The next byte says how many further points share this flag, so a repeat of 3 covers 4
        // points in all. A run past the last point drops the outline.
        if ((flag & kRepeat) != 0) {
            const int32_t repeat = in.U8();
            if (repeat > pointCount - i) {
                return;
            }
            for (int32_t r = 0; r < repeat; ++r)
                flags[static_cast<size_t>(i++)] = flag;
        }
    }
    std::vector<QorTrueTypePoint> points(static_cast<size_t>(pointCount));
    // Turns deltas into absolute coordinates. A short delta 10 with the same bit, a short 4
    // without it, a repeat and a 16-bit -20 give 10, 6, 6 and -14.
    auto readAxis = [&](uint8_t shortBit, uint8_t sameBit, bool isX) {
        int32_t value = 0;
        for (int32_t i = 0; i < pointCount; ++i) {
            const uint8_t flag = flags[static_cast<size_t>(i)];
            if ((flag & shortBit) != 0) {
                const int32_t delta = in.U8();
                value += (flag & sameBit) != 0 ? delta : -delta;
            } else if ((flag & sameBit) == 0) {
                value += in.S16();
            }
            (isX ? points[static_cast<size_t>(i)].x : points[static_cast<size_t>(i)].y) = value;
        }
    };
    // The file holds all x deltas before the y deltas and both calls move the same cursor, so
    // their order matters.
    readAxis(kXShort, kXSame, true);
    readAxis(kYShort, kYSame, false);
    if (in.Failed()) {
        return;
    }
    for (int32_t i = 0; i < pointCount; ++i) {
        points[static_cast<size_t>(i)].onCurve = flags[static_cast<size_t>(i)] & kOnCurve;
    }
    budget -= pointCount + contourCount;
    glyph.contours.resize(static_cast<size_t>(contourCount));
    int32_t first = 0;
    for (int16_t k = 0; k < contourCount; ++k) {
        // With ends 3 and 7, the first contour takes points 0 to 3 and the second 4 to 7.
        const int32_t last = endPoints[static_cast<size_t>(k)];
        // An end point that does not advance (or lies past the last point) leaves this and the
        // remaining contours empty.
        if (last < first || last >= pointCount) {
            break;
        }
        glyph.contours[static_cast<size_t>(k)].points.assign(points.begin() + first, points.begin() + last + 1);
        first = last + 1;
    }
}

// Codes outside the 16-bit range get the glyph of code 0, and before a successful load the answer
// is 0. The map's values are not checked against the glyph count, so GetGlyph may return null for
// the result.
int32_t QorTrueTypeFont::GetGlyphIndex(int32_t code) const {
    if (characterMap_.empty()) {
        return 0;
    }
    return characterMap_[code < 0 || code >= kCharacterCount ? 0 : static_cast<size_t>(code)];
}

// The pointer leads into glyphs_, so the next load or the end of the font makes it invalid.
const QorTrueTypeGlyph* QorTrueTypeFont::GetGlyph(int32_t glyphIndex) const {
    return glyphIndex >= 0 && glyphIndex < GetGlyphCount() ? &glyphs_[static_cast<size_t>(glyphIndex)] : nullptr;
}

uint16_t QorTrueTypeFont::GetAdvanceWidth(int32_t glyphIndex) const {
    return glyphIndex >= 0 && static_cast<size_t>(glyphIndex) < advanceWidths_.size()
               ? advanceWidths_[static_cast<size_t>(glyphIndex)]
               : 0;
}

int16_t QorTrueTypeFont::GetLeftSideBearing(int32_t glyphIndex) const {
    return glyphIndex >= 0 && static_cast<size_t>(glyphIndex) < leftSideBearings_.size()
               ? leftSideBearings_[static_cast<size_t>(glyphIndex)]
               : 0;
}
