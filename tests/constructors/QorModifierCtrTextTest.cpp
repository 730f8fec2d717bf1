// The text constructor: faces, holes and walls of real glyphs in DejaVu Sans, the edge profile,
// the pen, UTF-8 text, the fallback face, its chunk, copies, undo and a seeded fuzz of its loader.

#include "constructors/QorGlyphFlattener.h"
#include "constructors/QorModifierCtrText.h"
#include "constructors/QorTextSolid.h"

#include "constructors/ConstructorTestSupport.h"
#include "constructors/MeshTestSupport.h"
#include "core/ChunkTestSupport.h"

#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "geometry/QorFontLoader.h"
#include "geometry/QorTrueTypeFont.h"
#include "scene/QorModifierStackHistory.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;
using constructor_test::ConstructorFixture;
using mesh_test::Poly;

constexpr double kHalf = (2 * 0.05 + 0.05) / 2;

class Text : public ConstructorFixture {
protected:
    // A constructor on the node in DejaVu Sans with the given text, evaluated.
    QorModifierCtrText* Sans(const char* text) {
        auto* ctor = Build<QorModifierCtrText>();
        EXPECT_TRUE(ctor->SetFont("DejaVu Sans", false, false));
        ctor->SetText(text);
        node->GetStack().Evaluate();
        return ctor;
    }
    void Rebuild() { node->GetStack().Evaluate(); }
    QorSurfacePolygonal* Mesh() { return Poly(Output(), 0); }
};

struct Box {
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300, minZ = 1e300, maxZ = -1e300;
};

Box BoxOf(const QorSurfacePolygonal& s, int32_t from = 0, int32_t to = -1) {
    Box b;
    const auto& v = s.GetVertices();
    const int32_t end = to < 0 ? static_cast<int32_t>(v.size()) : to;
    for (int32_t i = from; i < end; ++i) {
        const QorVector& p = v[static_cast<size_t>(i)].position;
        b.minX = std::min(b.minX, p.x), b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y), b.maxY = std::max(b.maxY, p.y);
        b.minZ = std::min(b.minZ, p.z), b.maxZ = std::max(b.maxZ, p.z);
    }
    return b;
}

// Whether (x, y) lies inside a triangle of the surface whose three corners have this z.
bool Covered(const QorSurfacePolygonal& s, double x, double y, double z) {
    for (const QorPolyTriangle& t : s.GetTriangles()) {
        const QorVector& a = s.GetVertices()[static_cast<size_t>(t.vertices[0])].position;
        const QorVector& b = s.GetVertices()[static_cast<size_t>(t.vertices[1])].position;
        const QorVector& c = s.GetVertices()[static_cast<size_t>(t.vertices[2])].position;
        if (std::fabs(a.z - z) > 1e-9 || std::fabs(b.z - z) > 1e-9 || std::fabs(c.z - z) > 1e-9)
            continue;
        const double d1 = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        const double d2 = (c.x - b.x) * (y - b.y) - (c.y - b.y) * (x - b.x);
        const double d3 = (a.x - c.x) * (y - c.y) - (a.y - c.y) * (x - c.x);
        if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0))
            return true;
    }
    return false;
}

int CountAtZ(const QorSurfacePolygonal& s, double z) {
    int n = 0;
    for (const QorPolyVertex& v : s.GetVertices())
        n += std::fabs(v.position.z - z) < 1e-12 ? 1 : 0;
    return n;
}

TEST_F(Text, ANewConstructorHasTheDefaultsTheRecordAndAnInstalledFace) {
    auto* ctor = Build<QorModifierCtrText>();
    EXPECT_EQ(ctor->GetName(), QorString("Text Constructor"));
    EXPECT_EQ(ctor->GetText().ToStdString(), "Text");
    ASSERT_NE(ctor->GetFont(), nullptr);
    // Times New Roman is not part of a Linux installation; where it is, it is taken.
    const bool hasDefault = !QorFontLoader::FindFontFile("Times New Roman", false, false).IsEmpty();
    EXPECT_EQ(ctor->GetFaceName().ToStdString(), hasDefault ? "Times New Roman" : "DejaVu Serif");
    EXPECT_EQ(node->GetSurfaceInfos().FindById(ctor->recordId)->GetName(), QorString("Text Body"));
    const char* names[] = {
        "Front Surface",    "Back Surface",      "Sides Surface",   "Weld",          "Kerning",       "Tilt",
        "Extrude Segments", "Cap Segments",      "Width",           "Depth",         "Extrude Depth", "Tolerance",
        "Min Length",       "Map Scale Surface", "Map Scale Sides", "Map Characters"};
    ASSERT_EQ(ctor->GetAnimatable().GetCount(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ctor->GetAnimatable().GetAt(i)->GetName().ToStdString(), names[i]);
    ASSERT_NE(Mesh(), nullptr);
    EXPECT_GT(Mesh()->GetTriangleCount(), 0);
    EXPECT_EQ(Mesh()->GetSurfaceInfoId(), ctor->recordId);
    EXPECT_EQ(CountModifyEvents("QorModifierCtrText"), 1);
    EXPECT_GT(mesh_test::SignedVolume(Output()), 0.0);
}

TEST_F(Text, TheLetterOHasFrontBackAndSidesAroundItsHole) {
    auto* ctor = Sans("O");
    QorSurfacePolygonal* s = Mesh();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(mesh_test::AllFinite(*s));
    const Box faces = BoxOf(*s, 0, CountAtZ(*s, -kHalf));
    const double cx = 0.5 * (faces.minX + faces.maxX), cy = 0.5 * (faces.minY + faces.maxY);
    // The hole: the centre is on neither face; the ring between the contours is on both.
    EXPECT_FALSE(Covered(*s, cx, cy, -kHalf));
    EXPECT_FALSE(Covered(*s, cx, cy, kHalf));
    const double ringX = faces.minX + 0.02;
    EXPECT_TRUE(Covered(*s, ringX, cy, -kHalf));
    EXPECT_TRUE(Covered(*s, ringX, cy, kHalf));
    // The first glyph starts at x = 0.
    EXPECT_NEAR(faces.minX, 0.0, 1e-12);
    // Depth: faces at -half and +half, walls in between; the walls stand out by the width.
    const Box all = BoxOf(*s);
    EXPECT_NEAR(all.minZ, -kHalf, 1e-12);
    EXPECT_NEAR(all.maxZ, kHalf, 1e-12);
    EXPECT_NEAR(all.minX, faces.minX - 0.03, 2e-3);
    EXPECT_NEAR(all.maxX, faces.maxX + 0.03, 2e-3);
    EXPECT_NEAR(all.maxY, faces.maxY + 0.03, 2e-3);
    // Solid and closed up to the outline: it encloses a positive volume of the face area x depth.
    EXPECT_GT(mesh_test::SignedVolume(*s), 0.0);

    // Sides only: an open tube per loop; front and back only: two flat faces.
    const int32_t all_triangles = s->GetTriangleCount();
    ctor->front = ctor->back = 0;
    Rebuild();
    const int32_t walls = Mesh()->GetTriangleCount();
    EXPECT_EQ(CountAtZ(*Mesh(), -kHalf) % 2, 0);
    ctor->front = ctor->back = 1;
    ctor->sides = 0;
    Rebuild();
    const int32_t faceTriangles = Mesh()->GetTriangleCount();
    EXPECT_EQ(walls + faceTriangles, all_triangles);
    EXPECT_EQ(Mesh()->GetVertexCount(), 2 * CountAtZ(*Mesh(), kHalf));
    // The front faces -z and the back +z.
    for (const QorPolyTriangle& t : Mesh()->GetTriangles()) {
        const double z = Mesh()->GetVertices()[static_cast<size_t>(t.vertices[0])].position.z;
        EXPECT_GT(t.normal.z * z, 0.0) << z;
    }
}

TEST_F(Text, WallRowsFollowTheEdgeProfile) {
    // Offsets of a row from its outline point: sideways out of the outline and along +z from the
    // edge's start, for the front edge (from the outline) and the back edge (from the straight
    // part's end), at the default width 0.03 and depth 0.05.
    struct Offset {
        double out, up;
    };
    struct Case {
        int32_t shape;
        Offset (*front)(double);
        Offset (*back)(double);
    };
    constexpr double w = 0.03, d = 0.05, h = std::numbers::pi / 2;
    const Case cases[] = {
        {QorTextSolid::kStraight,
         [](double t) {
             return Offset{w * t, d * t};
         },
         [](double t) {
             return Offset{w * (1 - t), d * t};
         }},
        {QorTextSolid::kConvex,
         [](double t) {
             return Offset{w * std::sin(t * h), d * (1 - std::cos(t * h))};
         },
         [](double t) {
             return Offset{w * std::cos(t * h), d * std::sin(t * h)};
         }},
        {QorTextSolid::kConcave,
         [](double t) {
             return Offset{w * (1 - std::cos(t * h)), d * std::sin(t * h)};
         },
         [](double t) {
             return Offset{w * (1 - std::sin(t * h)), d * (1 - std::cos(t * h))};
         }},
    };
    auto* ctor = Sans("I");
    ctor->front = ctor->back = 0;
    for (const Case& c : cases) {
        ctor->capShape = c.shape;
        Rebuild();
        const QorSurfacePolygonal* s = Mesh();
        ASSERT_NE(s, nullptr);
        // Per column: front edge t = 0, 1/3, 2/3; the straight part's two ends; back edge t = 1/3,
        // 2/3, 1.
        constexpr int32_t rows = 2 * 2 + 0 + 4;
        ASSERT_EQ(s->GetVertexCount() % rows, 0);
        const auto& v = s->GetVertices();
        const QorVector p = v[rows].position;
        EXPECT_NEAR(p.z, -kHalf, 1e-12);
        auto row = [&](int k) { return v[static_cast<size_t>(rows + k)].position; };
        auto out = [&](const QorVector& q) { return std::hypot(q.x - p.x, q.y - p.y); };
        for (int k = 0; k < 3; ++k) {
            const Offset o = c.front(k / 3.0);
            EXPECT_NEAR(out(row(k)), o.out, 1e-9) << c.shape << " front " << k;
            EXPECT_NEAR(row(k).z - p.z, o.up, 1e-9) << c.shape << " front " << k;
        }
        EXPECT_NEAR(row(3).z, -kHalf + 0.05, 1e-12);
        EXPECT_NEAR(row(4).z, -kHalf + 0.1, 1e-12);
        EXPECT_NEAR(out(row(3)), w, 1e-9);
        EXPECT_NEAR(out(row(4)), w, 1e-9);
        for (int k = 1; k <= 3; ++k) {
            const Offset o = c.back(k / 3.0);
            EXPECT_NEAR(out(row(4 + k)), o.out, 1e-9) << c.shape << " back " << k;
            EXPECT_NEAR(row(4 + k).z - row(4).z, o.up, 1e-9) << c.shape << " back " << k;
        }
        EXPECT_NEAR(row(7).z, kHalf, 1e-12);
    }
    // An unknown shape puts the edge rows at the origin (plus the pen) without failing.
    ctor->capShape = 7;
    Rebuild();
    ASSERT_NE(Mesh(), nullptr);
    EXPECT_TRUE(mesh_test::AllFinite(*Mesh()));
}

TEST_F(Text, ThePenStartsAtTheFirstGlyphAndSpacesOnlyMoveIt) {
    auto* ctor = Sans("AB");
    const QorTrueTypeFont* font = ctor->GetFont();
    const double s = 1.0 / 2048;
    const int32_t a = font->GetGlyphIndex('A');
    const int32_t space = font->GetGlyphIndex(' ');
    ctor->sides = 0;
    ctor->back = 0;
    ctor->SetText("B");
    Rebuild();
    // B alone: its pen and right edge.
    const double penB = -font->GetGlyph(font->GetGlyphIndex('B'))->xMin * s;
    const double rightB = BoxOf(*Mesh()).maxX;
    EXPECT_NEAR(BoxOf(*Mesh()).minX, 0.0, 1e-12);
    struct Case {
        const char* text;
        // Where the pen stands for B.
        double pen;
    };
    const double penA = -font->GetGlyph(a)->xMin * s;
    const double afterA = (font->GetAdvanceWidth(a) - font->GetLeftSideBearing(a)) * s + 0.05;
    const double afterSpace = (font->GetAdvanceWidth(space) - font->GetLeftSideBearing(space)) * s + 0.05;
    const Case cases[] = {
        {"AB", penA + afterA},
        {"A B", penA + afterA + afterSpace},
        // A first space sets the pen from its own (empty) bounds and builds nothing.
        {" B", -font->GetGlyph(space)->xMin * s + afterSpace},
    };
    for (const Case& c : cases) {
        ctor->SetText(c.text);
        Rebuild();
        ASSERT_NE(Mesh(), nullptr) << c.text;
        EXPECT_NEAR(BoxOf(*Mesh()).maxX, c.pen + rightB - penB, 1e-12) << c.text;
    }
    // Nothing to build: one empty surface bound to the record.
    for (const char* text : {"", "   "}) {
        ctor->SetText(text);
        Rebuild();
        ASSERT_NE(Output(), nullptr) << '"' << text << '"';
        ASSERT_EQ(Output()->GetSurfaceCount(), 1);
        EXPECT_EQ(Mesh()->GetTriangleCount(), 0);
        EXPECT_EQ(Mesh()->GetSurfaceInfoId(), ctor->recordId);
    }
}

TEST_F(Text, TextIsDecodedFromUtf8) {
    struct Case {
        const char* bytes;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {"Ab", {'A', 'b'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC!", {0x20AC, '!'}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        // Bytes that start no valid sequence stand for themselves, as signed values.
        {"\xFF"
         "A",
         {-1, 'A'}},
        {"\xC3", {-61}},
        {"\xC3"
         "A",
         {-61, 'A'}},
        {"\xC0\x80", {-64, -128}},
        {"\xED\xA0\x80", {-19, -96, -128}},
        {"\xF4\x90\x80\x80", {-12, -112, -128, -128}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorModifierCtrText::DecodeText(c.bytes), c.codes) << c.bytes;
}

TEST_F(Text, ACompositeGlyphBuildsNothingAndLeavesThePen) {
    auto* ctor = Sans("A");
    const QorTrueTypeFont* font = ctor->GetFont();
    // In DejaVu Sans the accented letters are composite glyphs.
    ASSERT_LT(font->GetGlyph(font->GetGlyphIndex(0xE9))->contourCount, 0);
    const int32_t vertices = Mesh()->GetVertexCount();
    const Box box = BoxOf(*Mesh());
    ctor->SetText("A\xC3\xA9");
    Rebuild();
    EXPECT_EQ(Mesh()->GetVertexCount(), vertices);
    EXPECT_EQ(BoxOf(*Mesh()).maxX, box.maxX);
    ctor->SetText("\xC3\xA9");
    Rebuild();
    EXPECT_EQ(Mesh()->GetTriangleCount(), 0);
    // Bytes above 0x7F that are no UTF-8 read the map's entry 0, the .notdef box of DejaVu.
    ctor->SetText("\xFF");
    Rebuild();
    EXPECT_EQ(font->GetGlyphIndex(-1), 0);
    EXPECT_GT(Mesh()->GetTriangleCount(), 0);
}

TEST_F(Text, MapCharactersSpansEachCharacterOverTheUnitSquare) {
    auto* ctor = Sans("Ab");
    ctor->sides = 0;
    ctor->mapCharacters = 1;
    Rebuild();
    float lowU = 1, highU = 0, lowV = 1, highV = 0;
    for (const QorPolyVertex& v : Mesh()->GetVertices()) {
        lowU = std::min(lowU, v.uvw[0].u), highU = std::max(highU, v.uvw[0].u);
        lowV = std::min(lowV, v.uvw[0].v), highV = std::max(highV, v.uvw[0].v);
        EXPECT_EQ(v.uvw[0].w, 0.5f);
    }
    EXPECT_FLOAT_EQ(lowU, 0.0f);
    EXPECT_FLOAT_EQ(highU, 1.0f);
    EXPECT_FLOAT_EQ(lowV, 0.0f);
    EXPECT_FLOAT_EQ(highV, 1.0f);
}

TEST_F(Text, SetFontKeepsEverythingWhenTheFaceIsMissing) {
    auto* ctor = Sans("A");
    const QorTrueTypeFont* font = ctor->GetFont();
    EXPECT_FALSE(ctor->SetFont("No Such Face 47", true, false));
    EXPECT_EQ(ctor->GetFont(), font);
    EXPECT_EQ(ctor->GetFaceName().ToStdString(), "DejaVu Sans");
    EXPECT_EQ(ctor->bold, 0);
    EXPECT_TRUE(ctor->SetFont("dejavu serif", true, false));
    EXPECT_EQ(ctor->GetFaceName().ToStdString(), "dejavu serif");
    EXPECT_EQ(ctor->bold, 1);
    EXPECT_NE(ctor->GetFont(), nullptr);
}

TEST_F(Text, TheKeywordSetterAnswersZeroToEveryWord) {
    auto* ctor = Build<QorModifierCtrText>();
    for (const char* line : {"text \"abc\"", "kerning 1.0", "width 2", "front false", "capsegments 3", "bogus"}) {
        EXPECT_EQ(constructor_test::Script(*ctor, line), 0) << line;
        EXPECT_EQ(constructor_test::Script(*ctor, line, true), 0) << line;
    }
    EXPECT_EQ(ctor->kerning, 0.05);
}

TEST_F(Text, TheChunkHoldsTheFieldsAfterTheTwoStrings) {
    auto* ctor = Sans("Hi");
    ctor->bold = 0;
    ctor->kerning = 0.25;
    ctor->extrudeSegments = 3;
    ctor->capShape = 2;
    ctor->mapScaleSides = 7.5;
    ctor->mapCharacters = 1;
    ctor->GetAnimatable().Find("Width")->InsertKey(QorControllerKey(0.0f, 0.07));
    const std::vector<uint8_t> bytes = SaveBytes(*ctor);
    EXPECT_EQ(chunk_test::U32At(bytes, 0) & 0xFFFF, 0x6130u);
    const QorChunkHeader modifier = [&] {
        QorChunkHeader h;
        QorChunk::ReadHeader(View(bytes), 8, h);
        return h;
    }();
    EXPECT_EQ(modifier.tag, 0x6000);
    const size_t texts = static_cast<size_t>(modifier.end);
    EXPECT_EQ(chunk_test::U32At(bytes, texts), 2u);
    EXPECT_EQ(std::string(bytes.begin() + texts + 4, bytes.begin() + texts + 6), "Hi");
    const size_t faces = texts + 6;
    EXPECT_EQ(chunk_test::U32At(bytes, faces), 11u);
    const size_t at = faces + 4 + 11;
    EXPECT_EQ(bytes.size(), at + 95);
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), 8 + (modifier.end - 8) + 6 + 15 + 95);
    const uint8_t flags[6] = {0, 0, 1, 1, 1, 0};
    EXPECT_TRUE(std::equal(flags, flags + 6, bytes.begin() + static_cast<long>(at)));
    EXPECT_EQ(chunk_test::F64At(bytes, at + 6), 0.25);
    EXPECT_EQ(chunk_test::I32At(bytes, at + 22), 3);
    EXPECT_EQ(chunk_test::I32At(bytes, at + 26), 2);
    EXPECT_EQ(chunk_test::F64At(bytes, at + 30), 0.03);
    EXPECT_EQ(chunk_test::I32At(bytes, at + 54), 2);
    EXPECT_EQ(chunk_test::F64At(bytes, at + 58), 2.0);
    EXPECT_EQ(chunk_test::F64At(bytes, at + 82), 7.5);
    EXPECT_EQ(bytes[at + 90], 1);
    EXPECT_EQ(chunk_test::I32At(bytes, at + 91), ctor->recordId);

    QorModifierCtrText loaded(nullptr, nullptr, 1);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveBytes(loaded), bytes);
    EXPECT_EQ(loaded.GetFaceName().ToStdString(), "DejaVu Sans");
    ASSERT_NE(loaded.GetFont(), nullptr);
    EXPECT_EQ(loaded.GetFont()->GetFullName().ToStdString(), "DejaVu Sans");
    // The parameters were bound again: the key drives the loaded width.
    loaded.SetTime(0.0);
    EXPECT_EQ(loaded.width, 0.07);
}

TEST_F(Text, AFileNamingAMissingFaceKeepsItsNameAndBuildsWithTheFontItHas) {
    auto* ctor = Sans("O");
    ASSERT_TRUE(ctor->SetFont("DejaVu Sans", false, false));
    std::vector<uint8_t> bytes = SaveBytes(*ctor);
    // The same chunk naming a face that is not installed, bold and italic.
    const QorChunkHeader modifier = [&] {
        QorChunkHeader h;
        QorChunk::ReadHeader(View(bytes), 8, h);
        return h;
    }();
    const size_t faces = static_cast<size_t>(modifier.end) + 4 + 1;
    std::vector<uint8_t> renamed(bytes.begin(), bytes.begin() + static_cast<long>(faces));
    const std::string missing = "Times New Roman 47";
    const uint32_t length = static_cast<uint32_t>(missing.size());
    for (int b = 0; b < 4; ++b)
        renamed.push_back(static_cast<uint8_t>(length >> (8 * b)));
    renamed.insert(renamed.end(), missing.begin(), missing.end());
    renamed.insert(renamed.end(), bytes.begin() + static_cast<long>(faces + 4 + 11), bytes.end());
    renamed[renamed.size() - 95] = 1;
    renamed[renamed.size() - 94] = 1;
    chunk_test::PutU32(renamed, 4, static_cast<uint32_t>(renamed.size()));

    QorModifierCtrText loaded(nullptr, nullptr, 1);
    const QorTrueTypeFont* made = loaded.GetFont();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(loaded.Load(View(renamed), 0), static_cast<int>(renamed.size()));
    EXPECT_EQ(loaded.GetFaceName().ToStdString(), missing);
    EXPECT_EQ(loaded.bold, 1);
    EXPECT_EQ(loaded.italic, 1);
    EXPECT_EQ(loaded.GetFont(), made);
    EXPECT_EQ(SaveBytes(loaded), renamed);
}

TEST_F(Text, CopiesOwnTheirFontAndUndoRestoresTextAndGeometry) {
    QorHistoryManager history(nullptr);
    QorModifier::SetHistoryManager(&history);
    auto* ctor = Sans("O");
    const int32_t oVertices = Mesh()->GetVertexCount();
    std::unique_ptr<QorModifier> copy(ctor->Clone(nullptr, 1));
    auto* text = dynamic_cast<QorModifierCtrText*>(copy.get());
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->GetFont(), ctor->GetFont());
    EXPECT_EQ(text->GetFaceName().ToStdString(), "DejaVu Sans");
    // Everything after the modifier chunk (whose base keeps the object's own id) is the same.
    const std::vector<uint8_t> copied = SaveBytes(*text), original = SaveBytes(*ctor);
    ASSERT_EQ(copied.size(), original.size());
    const size_t fields = original.size() - 95 - 4 - 11 - 4 - 1;
    EXPECT_TRUE(std::equal(copied.begin() + static_cast<long>(fields), copied.end(),
                           original.begin() + static_cast<long>(fields)));

    ctor->RecordUndo();
    ASSERT_EQ(history.GetUndoCount(), 1);
    ctor->SetText("OO");
    Rebuild();
    EXPECT_EQ(Mesh()->GetVertexCount(), 2 * oVertices);
    QorHistoryRecord* record = history.GetUndoAt(0);
    record->SetTarget(node);
    std::unique_ptr<QorHistoryRecord> redo(QorModifierStackHistory::Perform(*record));
    ASSERT_NE(redo, nullptr);
    auto* restored = dynamic_cast<QorModifierCtrText*>(node->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetText().ToStdString(), "O");
    EXPECT_EQ(restored->recordId, ctor->recordId);
    EXPECT_EQ(Mesh()->GetVertexCount(), oVertices);
    std::unique_ptr<QorHistoryRecord> again(QorModifierStackHistory::Perform(*redo));
    ASSERT_NE(again, nullptr);
    restored = dynamic_cast<QorModifierCtrText*>(node->GetStack().GetEntry(0)->modifier);
    EXPECT_EQ(restored->GetText().ToStdString(), "OO");
    EXPECT_EQ(Mesh()->GetVertexCount(), 2 * oVertices);
    QorModifier::SetHistoryManager(nullptr);
}

TEST_F(Text, OutOfRangeCountsAndValuesBuildSafely) {
    auto* ctor = Sans("g");
    struct Case {
        const char* what;
        void (*set)(QorModifierCtrText&);
    };
    const Case cases[] = {
        {"negative segments", [](QorModifierCtrText& t) { t.capSegments = -5, t.extrudeSegments = -3; }},
        {"huge segments", [](QorModifierCtrText& t) { t.capSegments = 1 << 30, t.extrudeSegments = 1 << 30; }},
        {"zero depth", [](QorModifierCtrText& t) { t.depth = 0, t.extrudeDepth = 0; }},
        {"no tolerance", [](QorModifierCtrText& t) { t.tolerance = 0, t.minLength = 0; }},
        {"not a number", [](QorModifierCtrText& t) { t.tolerance = std::nan(""), t.tilt = std::nan(""); }},
        {"weld", [](QorModifierCtrText& t) { t.weld = 1; }},
    };
    for (const Case& c : cases) {
        QorModifierCtrText fresh(nullptr, nullptr, 1);
        ctor->CopyFrom(fresh);
        ctor->SetFont("DejaVu Sans", false, false);
        ctor->SetText("g");
        c.set(*ctor);
        Rebuild();
        ASSERT_NE(Mesh(), nullptr) << c.what;
        EXPECT_LE(Mesh()->GetVertexCount(), QorModifierCtrText::kMaxVertices) << c.what;
    }
}

TEST_F(Text, DamagedChunksAreReadSafely) {
    auto* ctor = Sans("Fuzz");
    ctor->kerning = 0.5;
    const std::vector<uint8_t> saved = SaveBytes(*ctor);
    // One reader takes every round (a new one would read its font file again each time): a refused
    // chunk must leave it as it was, a read one must end inside the bytes and save again.
    QorModifierCtrText reader(nullptr, nullptr, 1);
    std::mt19937 random(6140u);
    int loaded = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> damaged = saved;
        chunk_test::Damage(damaged, random);
        const std::vector<uint8_t> before = SaveBytes(reader);
        const int end = reader.Load(View(damaged), 0);
        if (end == QOR_LOAD_FAILED) {
            ASSERT_EQ(SaveBytes(reader), before) << round;
            continue;
        }
        ASSERT_GT(end, 0) << round;
        ASSERT_LE(end, static_cast<int>(damaged.size())) << round;
        chunk_test::ExpectSavesAgain(reader, round);
        ASSERT_NE(reader.GetFont(), nullptr) << round;
        ++loaded;
    }
    EXPECT_GT(loaded, 0);
}

// Every record of a short line with holes, walls and a kerned pair, summed: the build may change
// how it fills the arrays, never what it writes. The figures come from a build that filled
// default records first and wrote over them.
TEST_F(Text, ALineBuildsTheSameRecordsEveryWayItIsFilled) {
    Sans("Vantor 8&g @AV");
    const QorSurfacePolygonal* s = Mesh();
    ASSERT_NE(s, nullptr);
    int64_t indices = 0;
    double positions = 0.0, normals = 0.0, mapping = 0.0;
    int64_t k = 1;
    for (const QorPolyVertex& v : s->GetVertices()) {
        positions += (v.position.x + 2.0 * v.position.y + 3.0 * v.position.z) * double(k % 7 + 1);
        normals += (v.normal.x + 2.0 * v.normal.y + 3.0 * v.normal.z) * double(k % 5 + 1);
        mapping += (v.uvw[0].u + 2.0 * v.uvw[3].v + 3.0 * v.uvw[1].w) * double(k % 3 + 1);
        indices += k++ * (v.next + 2 + int64_t(v.flags) + v.spare);
        EXPECT_EQ(v.position.w, 1.0);
        EXPECT_EQ(v.color.r, 0.5f);
    }
    for (const QorPolyTriangle& t : s->GetTriangles()) {
        indices += k++ * (t.vertices[0] + 3 * t.vertices[1] + 7 * t.vertices[2] + int64_t(t.flags) + t.spare);
        normals += t.normal.x + 2.0 * t.normal.y + 3.0 * t.normal.z;
    }
    for (const QorPolyFace& f : s->GetFaces())
        indices += k++ * (f.type + 3 * f.vertices[0] + 5 * f.vertices[1] + 7 * f.vertices[2] + 11 * f.vertices[3] +
                          13 * f.triangles[0] + 17 * f.triangles[1] + int64_t(f.flags) + f.spare + f.group);
    for (const auto* edges : {&s->GetTriangleEdges(), &s->GetFaceEdges()})
        for (const QorPolyEdge& e : *edges)
            indices += k++ * (e.vertices[0] + 3 * e.vertices[1] + int64_t(e.flags) + e.spare);
    EXPECT_EQ(s->GetVertexCount(), 5020);
    EXPECT_EQ(s->GetTriangleCount(), 7632);
    EXPECT_EQ(s->GetFaceCount(), 4286);
    EXPECT_EQ(s->GetTriangleEdgeCount(), 12544);
    EXPECT_EQ(s->GetFaceEdgeCount(), 9198);
    EXPECT_EQ(indices, 19295009171691);
    EXPECT_NEAR(positions, 92608.413265224575, 1e-7);
    EXPECT_NEAR(normals, 134.28028369049221, 1e-9);
    EXPECT_NEAR(mapping, 94688.227060429752, 1e-6);
}

TEST(GlyphFlattener, ARunOfControlPointsIsOneCurve) {
    QorGlyphFlattener flattener(1.0, 0.0, 2.0, 0.0);
    // A straight run needs no halving: start, middle, end.
    const std::vector<QorVector> line =
        flattener.Subdivide({QorVector(0, 0, 0, 1), QorVector(5, 0, 0, 1), QorVector(10, 0, 0, 1)});
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[1].x, 5.0);
    // Every point of a curved run lies on the one Bézier curve of the run (here of degree 3 from
    // two control points: not two quadratic pieces through their midpoint).
    const std::vector<QorVector> control = {QorVector(0, 0, 0, 1), QorVector(0, 10, 0, 1), QorVector(10, 10, 0, 1),
                                            QorVector(10, 0, 0, 1)};
    const std::vector<QorVector> curve = flattener.Subdivide(control);
    ASSERT_GT(curve.size(), 4u);
    EXPECT_EQ(curve.front().x, 0.0);
    EXPECT_EQ(curve.back().x, 10.0);
    for (const QorVector& p : curve) {
        // x(t) is monotone on this curve: find t by bisection, then compare y.
        double lo = 0, hi = 1;
        for (int i = 0; i < 60; ++i) {
            const double t = 0.5 * (lo + hi);
            const double x = 3 * (1 - t) * t * t * 10 + t * t * t * 10;
            (x < p.x ? lo : hi) = t;
        }
        const double t = lo;
        const double y = 3 * (1 - t) * (1 - t) * t * 10 + 3 * (1 - t) * t * t * 10;
        EXPECT_NEAR(p.y, y, 1e-6);
    }
    // A finer tolerance halves further; a chord under the minimum is not halved at all.
    EXPECT_GT(QorGlyphFlattener(1.0, 0.0, 0.1, 0.0).Subdivide(control).size(), curve.size());
    EXPECT_EQ(QorGlyphFlattener(1.0, 0.0, 2.0, 11.0).Subdivide(control).size(), 2u);
    // Depth stops at 17 halvings even when the tolerance can never be met.
    EXPECT_LE(QorGlyphFlattener(1.0, 0.0, -1.0, 0.0).Subdivide(control).size(), (1u << 17) + 1);
}

TEST(GlyphFlattener, ContoursCloseOnTheirFirstPointAndAreSheared) {
    QorTrueTypeGlyph glyph;
    glyph.contourCount = 2;
    glyph.contours.resize(2);
    // A square starting on the curve; a contour starting with a control point, which is dropped.
    glyph.contours[0].points = {{0, 0, 1}, {0, 100, 1}, {100, 100, 1}, {100, 0, 1}};
    glyph.contours[1].points = {{50, -50, 0}, {0, 0, 1}, {100, 0, 1}};
    QorGlyphFlattener flattener(0.01, 45.0, 2.0, 0.0);
    const auto contours = flattener.Flatten(glyph);
    ASSERT_EQ(contours.size(), 2u);
    ASSERT_EQ(contours[0].size(), 5u);
    EXPECT_NEAR(contours[0][1].x, 1.0, 1e-12);
    EXPECT_NEAR(contours[0][1].y, 1.0, 1e-12);
    EXPECT_NEAR(contours[0][2].x, 2.0, 1e-12);
    EXPECT_EQ(contours[0][4].x, contours[0][0].x);
    EXPECT_EQ(contours[0][4].y, contours[0][0].y);
    // The second: (0, 0), then the run from (100, 0) towards the dropped control point is left
    // open and only its start is emitted.
    ASSERT_EQ(contours[1].size(), 2u);
    EXPECT_NEAR(contours[1][0].x, 0.0, 1e-12);
    EXPECT_NEAR(contours[1][1].x, 1.0, 1e-12);
}

} // namespace
