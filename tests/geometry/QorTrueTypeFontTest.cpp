/*
 * Checks the reading of TrueType fonts, from finding an installed face by name to its metrics,
 * character map and outlines. The fixture loads DejaVu Sans anew for each of its tests and
 * compares it with known figures. The other tests look faces up through the loader, or take the
 * bytes of the same file, alter them in memory and load the result, which must either be refused
 * and leave an empty font or give glyphs that can be read. Nearly all of it needs that font to be
 * installed.
 */
#include "geometry/QorFontLoader.h"
#include "geometry/QorTrueTypeFont.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// DejaVu Sans is installed with the project's dependencies; its exact figures also catch a change
// of the installed package.
std::string DejaVuSansPath() {
    // An empty path stands for a face that was not found; SetUp turns it into a failure that says
    // what to install.
    return QorFontLoader::FindFontFile("DejaVu Sans", false, false).ToStdString();
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    // Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened gives
    // an empty vector, so callers assert a minimum size before they index into it.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DejaVuSans : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may use font_ without
    // checking that it loaded.
    void SetUp() override {
        path_ = DejaVuSansPath();
        ASSERT_FALSE(path_.empty()) << "DejaVu Sans is not installed (scripts/install-deps)";
        ASSERT_EQ(font_.Load(QorString(path_)), QorTrueTypeFont::kLoaded);
    }
    std::string path_;
    QorTrueTypeFont font_;
};

} // namespace

TEST_F(DejaVuSans, HeaderMetricsAndNames) {
    EXPECT_EQ(font_.GetSfntVersion(), 0x00010000u);
    EXPECT_EQ(font_.GetUnitsPerEm(), 2048);
    // Format 1 means 32-bit glyph offsets. GlyphOffsetsOutOfOrder depends on it when it rewrites
    // the loca table in steps of four bytes.
    EXPECT_EQ(font_.GetHead().indexToLocFormat, 1);
    EXPECT_EQ(font_.GetHead().magicNumber, 0x5F0F3CF5u);
    EXPECT_EQ(font_.GetGlyphCount(), 6253);
    EXPECT_EQ(font_.GetNumberOfHMetrics(), 6238);
    EXPECT_TRUE(font_.HasUnicodeMap());
    EXPECT_EQ(font_.GetFullName().ToStdString(), "DejaVu Sans");
    EXPECT_EQ(font_.GetVersion().ToStdString(), "Version 2.37");
    EXPECT_EQ(font_.GetManufacturer().ToStdString(), "DejaVu fonts team");
    // Glyphs past the last full metric take its advance and keep their own bearings.
    const uint16_t lastAdvance = font_.GetAdvanceWidth(6237);
    for (int g = 6238; g < 6253; ++g) {
        EXPECT_EQ(font_.GetAdvanceWidth(g), lastAdvance) << g;
    }
    // The last glyph is 6252, so 6253 is the first index past the end. Indices out of range on
    // either side answer 0.
    EXPECT_EQ(font_.GetAdvanceWidth(6253), 0);
    EXPECT_EQ(font_.GetLeftSideBearing(-1), 0);
}

TEST_F(DejaVuSans, CharacterMapAndOutlines) {
    struct Case {
        int32_t code;
        int32_t glyph;
        int32_t contours;
        size_t points;
    };
    // The space is a real glyph without contours: its pointer must not be null, unlike that of an
    // index out of range.
    const Case cases[] = {{'A', 36, 2, 11}, {'O', 50, 2, 24}, {' ', 3, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(font_.GetGlyphIndex(c.code), c.glyph) << c.code;
        const QorTrueTypeGlyph* glyph = font_.GetGlyph(c.glyph);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->contourCount, c.contours);
        ASSERT_EQ(glyph->contours.size(), static_cast<size_t>(c.contours));
        size_t points = 0;
        for (const QorTrueTypeContour& contour : glyph->contours)
            points += contour.points.size();
        EXPECT_EQ(points, c.points) << c.code;
    }
    // 'O' has a quadratic outline: some points are off the curve, and all lie in the glyph's box.
    const QorTrueTypeGlyph* o = font_.GetGlyph(50);
    int offCurve = 0;
    for (const QorTrueTypeContour& contour : o->contours) {
        for (const QorTrueTypePoint& p : contour.points) {
            offCurve += p.onCurve == 0;
            EXPECT_GE(p.x, o->xMin);
            EXPECT_LE(p.x, o->xMax);
            EXPECT_GE(p.y, o->yMin);
            EXPECT_LE(p.y, o->yMax);
        }
    }
    EXPECT_GT(offCurve, 0);
    // Outside the map's range: entry 0.
    EXPECT_EQ(font_.GetGlyphIndex(-1), font_.GetGlyphIndex(0));
    // This code does not fit in 16 bits; cut short it would be looked up as 0xF600.
    EXPECT_EQ(font_.GetGlyphIndex(0x1F600), font_.GetGlyphIndex(0));
    EXPECT_EQ(font_.GetGlyph(-1), nullptr);
    EXPECT_EQ(font_.GetGlyph(6253), nullptr);
}

TEST_F(DejaVuSans, ReadingTwiceGivesTheSameGlyphs) {
    QorTrueTypeFont again;
    ASSERT_EQ(again.Load(QorString(path_)), QorTrueTypeFont::kLoaded);
    // Every seventh glyph is enough of a sample: 894 of the 6253, from 0 to 6251.
    for (int g = 0; g < font_.GetGlyphCount(); g += 7) {
        const QorTrueTypeGlyph* a = font_.GetGlyph(g);
        const QorTrueTypeGlyph* b = again.GetGlyph(g);
        ASSERT_EQ(a->contours.size(), b->contours.size());
        for (size_t k = 0; k < a->contours.size(); ++k) {
            ASSERT_EQ(a->contours[k].points.size(), b->contours[k].points.size());
            for (size_t i = 0; i < a->contours[k].points.size(); ++i) {
                EXPECT_EQ(a->contours[k].points[i].x, b->contours[k].points[i].x);
                EXPECT_EQ(a->contours[k].points[i].y, b->contours[k].points[i].y);
            }
        }
    }
}

TEST(QorFontLoaderTest, FindsOnlyTheNamedFace) {
    // LoadFont returns a raw pointer that the caller owns, hence the unique_ptr. The loader is a
    // temporary and gone after this statement, while the font lives on. The lower-case name must
    // find the same face.
    std::unique_ptr<QorTrueTypeFont> font(QorFontLoader().LoadFont("dejavu sans", false, false));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFullName().ToStdString(), "DejaVu Sans");
    std::unique_ptr<QorTrueTypeFont> bold(QorFontLoader().LoadFont("DejaVu Sans", true, false));
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->GetFullName().ToStdString(), "DejaVu Sans Bold");
    // A face that is not installed gives none, not fontconfig's substitute.
    EXPECT_EQ(QorFontLoader().LoadFont("No Such Face Qor", false, false), nullptr);
    EXPECT_EQ(QorFontLoader().LoadFont("", false, false), nullptr);
}

TEST(QorTrueTypeFontTest, RefusesWhatIsNotATrueTypeFont) {
    QorTrueTypeFont font;
    EXPECT_EQ(font.Load("/nonexistent/font.ttf"), QorTrueTypeFont::kCannotOpen);
    const std::vector<uint8_t> bytes = ReadBytes(DejaVuSansPath());
    // The sfnt header takes 12 bytes, with the number of tables in bytes 4 and 5, so the indexing
    // below needs at least these.
    ASSERT_GT(bytes.size(), 12u);

    // A wrong sfnt version; a cut directory; a required table renamed away; a table past the end.
    std::vector<uint8_t> otto = bytes;
    otto[0] = 'O', otto[1] = 'T', otto[2] = 'T', otto[3] = 'O';
    EXPECT_EQ(font.LoadFromMemory(otto.data(), otto.size()), QorTrueTypeFont::kRefused);
    // 40 bytes hold the header, one directory record of 16 and only 12 bytes of the second record.
    EXPECT_EQ(font.LoadFromMemory(bytes.data(), 40), QorTrueTypeFont::kRefused);
    const uint16_t tables = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    for (uint16_t t = 0; t < tables; ++t) {
        // Directory records follow the 12-byte header, 16 bytes each: the tag at 0, the checksum
        // at 4, the offset at 8 and the length at 12, all big-endian.
        const size_t record = 12 + 16u * t;
        const std::string tag(reinterpret_cast<const char*>(&bytes[record]), 4);
        if (tag == "glyf") {
            std::vector<uint8_t> renamed = bytes;
            renamed[record] = 'x';
            EXPECT_EQ(font.LoadFromMemory(renamed.data(), renamed.size()), QorTrueTypeFont::kRefused);
            std::vector<uint8_t> beyond = bytes;
            // Changes the highest byte of the table's offset, which then is at least 0x7F000000,
            // about 2 GB and far past the end of the file.
            beyond[record + 8] = 0x7F;
            EXPECT_EQ(font.LoadFromMemory(beyond.data(), beyond.size()), QorTrueTypeFont::kRefused);
        }
    }
    // The same object went through every refused load, and must still answer as an empty font.
    EXPECT_EQ(font.GetGlyphCount(), 0);
    EXPECT_EQ(font.GetGlyph(0), nullptr);
    EXPECT_EQ(font.GetGlyphIndex('A'), 0);
}

// Seeded damage of the installed font, aimed half the time at the directory and the first tables:
// every read must stay inside the bytes (the sanitizer builds check), and a loaded font must answer
// for every glyph.
TEST(QorTrueTypeFontTest, DamagedFilesAreReadSafely) {
    const std::vector<uint8_t> bytes = ReadBytes(DejaVuSansPath());
    ASSERT_GT(bytes.size(), 4096u);
    std::mt19937 random(20261212);
    int loaded = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> damaged = bytes;
        // Damage spread over the whole file mostly hits glyph data, so the even rounds keep to the
        // first 4096 bytes, where the directory lies.
        const size_t span = (round % 2 == 0) ? 4096 : damaged.size();
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // An earlier edit may have cut the bytes short, so the limit is taken anew for each
            // edit.
            const size_t at = random() % std::min(span, damaged.size());
            switch (random() % 4) {
            case 0:
                damaged[at] = static_cast<uint8_t>(random());
                break;
            case 1:
                damaged[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 2:
                // Cuts the file at a random place, or lengthens it by up to 63 zero bytes when
                // that place is near the end. The size stays at least 1, which the modulo above
                // needs.
                damaged.resize(std::max<size_t>(at, 1) + random() % 64);
                break;
            default:
                damaged[at] = (random() & 1) ? 0xFF : 0x00;
            }
        }
        QorTrueTypeFont font;
        if (font.LoadFromMemory(damaged.data(), damaged.size()) != QorTrueTypeFont::kLoaded) {
            EXPECT_EQ(font.GetGlyphCount(), 0);
            continue;
        }
        ++loaded;
        for (int32_t code = 0; code < 0x300; ++code) {
            const QorTrueTypeGlyph* glyph = font.GetGlyph(font.GetGlyphIndex(code));
            // A damaged character map may name a glyph that does not exist, so null is allowed
            // here.
            if (glyph != nullptr) {
                EXPECT_LE(glyph->contours.size(), static_cast<size_t>(QorTrueTypeFont::kMaxGlyphContours));
            }
        }
    }
    // Without this the test would also pass if every damaged file were refused and no glyph were
    // ever read.
    EXPECT_GT(loaded, 0);
}

// Glyph offsets out of order: a glyph whose next offset lies before its own runs to the table's end,
// and every glyph still decodes within the glyf table.
TEST(QorTrueTypeFontTest, GlyphOffsetsOutOfOrder) {
    std::vector<uint8_t> bytes = ReadBytes(DejaVuSansPath());
    QorTrueTypeFont original;
    ASSERT_EQ(original.LoadFromMemory(bytes.data(), bytes.size()), QorTrueTypeFont::kLoaded);
    // Reads a big-endian 32-bit value. The bytes are widened before the shift, since a byte
    // promoted to int could overflow when shifted by 24.
    auto u32 = [&](size_t at) {
        return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
               bytes[at + 3];
    };
    const uint16_t tables = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    size_t loca = 0;
    for (uint16_t t = 0; t < tables; ++t) {
        if (std::string(reinterpret_cast<const char*>(&bytes[12 + 16u * t]), 4) == "loca")
            loca = u32(12 + 16u * t + 8);
    }
    // No table can start at 0, where the header lies, so 0 means that the directory has no loca
    // record.
    ASSERT_NE(loca, 0u);
    // Offsets alternate between the start of 'O' and 0: even glyphs read 'O' (to the table's end),
    // odd glyphs the glyf table's first glyph.
    const uint32_t o = u32(loca + 4u * 50);
    // loca has one entry more than there are glyphs, because entry g + 1 marks the end of glyph g:
    // 6254 entries for 6253 glyphs.
    for (size_t g = 0; g <= 6253; ++g) {
        const uint32_t value = g % 2 == 0 ? o : 0;
        // Writes the value big-endian: b = 0 takes the top byte with a shift of 24, b = 3 the
        // lowest with a shift of 0.
        for (int b = 0; b < 4; ++b)
            bytes[loca + 4 * g + b] = static_cast<uint8_t>(value >> (24 - 8 * b));
    }
    QorTrueTypeFont font;
    ASSERT_EQ(font.LoadFromMemory(bytes.data(), bytes.size()), QorTrueTypeFont::kLoaded);
    // 6252 is the last glyph, so its end comes from the extra entry 6253, which is 0 and lies
    // before its start as well.
    for (int g : {0, 2, 6252}) {
        ASSERT_EQ(font.GetGlyph(g)->contours.size(), 2u) << g;
        EXPECT_EQ(font.GetGlyph(g)->contours[1].points.size(), original.GetGlyph(50)->contours[1].points.size());
    }
    // Glyph 1 starts at 0 and its next offset is that of 'O', so its range is in order but longer
    // than the glyph; the surplus bytes must not matter.
    EXPECT_EQ(font.GetGlyph(1)->contours.size(), original.GetGlyph(0)->contours.size());
}
