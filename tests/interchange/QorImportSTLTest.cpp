/*
 * Checks the STL reader and writer against small case files with known corners. The reading tests
 * cover the choice between binary and ASCII, winding, normals, welding, messages and the scan
 * mode; the writing tests first read a case file into the world and then export the node it
 * produced. Nodes are found by the reader's one fixed object name, so a test that reads more than
 * once has to reset the world or rename the earlier node in between. The recorder inherited from
 * the fixture shows which messages a read sent.
 */
#include "interchange/import/QorImportSTL.h"

#include "InterchangeTestSupport.h"
#include "interchange/import/QorImportScene.h"
#include "interchange/import/QorTextReader.h"
#include "platform/QorFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using interchange_test::Case;
using interchange_test::ImportFixture;
using interchange_test::WriteText;

QorString S(const std::string& text) {
    return QorString(text.c_str());
}

// The tolerance absorbs float rounding; w is not compared.
void ExpectPoint(const QorVector& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-6);
    EXPECT_NEAR(p.y, y, 1e-6);
    EXPECT_NEAR(p.z, z, 1e-6);
}

class QorImportSTLTest : public ImportFixture {
protected:
    QorWorldNode* StlNode() const { return Node(QorImportSTL::kObjectName); }
    // Keeps the file's corners apart, so indices map to facets directly.
    static void Plain(QorImportSTL& reader) {
        reader.weld = 0;
        reader.forceNormals = 0;
    }
};

// The binary test is the length alone: 84 + 50 × count.
TEST_F(QorImportSTLTest, BinaryExactlyWhenTheLengthMatchesTheCount) {
    // One facet gives 84 + 50 × 1 = 134 bytes. A single byte more makes the test fail, and a file
    // that cannot be found is also reported as not binary.
    EXPECT_TRUE(QorImportSTL::IsBinary(S(Case("stl-binary-134-bytes-count-one.stl"))));
    EXPECT_FALSE(QorImportSTL::IsBinary(S(Case("stl-binary-135-bytes-read-as-ascii.stl"))));
    EXPECT_FALSE(QorImportSTL::IsBinary(S(Case("stl-binary-count-beyond-file.stl"))));
    EXPECT_FALSE(QorImportSTL::IsBinary(S(Case("missing.stl"))));

    QorImportSTL reader(World());
    Plain(reader);
    EXPECT_FALSE(reader.Read(S(Case("stl-binary-135-bytes-read-as-ascii.stl"))));
    // The last message names the ASCII parser, which shows that the file went there once its
    // length ruled out binary.
    EXPECT_EQ(reader.GetMessage(reader.GetMessageCount() - 1).ToStdString(), "Failed parsing ASCII STL File.");
    EXPECT_EQ(StlNode(), nullptr);
}

TEST_F(QorImportSTLTest, BinaryFacetBecomesAReversedTriangle) {
    QorImportSTL reader(World());
    Plain(reader);
    // The file's corners are (1, 2, 3), (4, 5, 6) and (7, 8, 10), so a scale of 2 puts the bounds
    // at (2, 4, 6) and (14, 16, 20).
    reader.scale = 2.0;
    ASSERT_TRUE(reader.Read(S(Case("stl-binary-134-bytes-count-one.stl"))));
    EXPECT_EQ(reader.faces, 1);
    EXPECT_EQ(reader.vertices, 3);
    EXPECT_EQ(reader.GetMessage(0).ToStdString(), "Parsing: " + Case("stl-binary-134-bytes-count-one.stl"));
    EXPECT_EQ(reader.GetMessage(1).ToStdString(), "Parsing completed.");
    // Bounds of the transformed points.
    ExpectPoint(reader.boundsMinimum, 2, 4, 6);
    ExpectPoint(reader.boundsMaximum, 14, 16, 20);

    QorWorldNode* node = StlNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), Root());
    EXPECT_EQ(SurfaceName(node, 0), QorImportSTL::kSurfaceName);
    QorSurfacePolygonal* surface = Surface(node);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->GetVertexCount(), 3);
    // Vertex 0 holds the file's third corner and vertex 2 its first: the reversal lies in the
    // order in which the vertices are stored.
    ExpectPoint(surface->GetVertices()[0].position, 14, 16, 20);
    ExpectPoint(surface->GetVertices()[2].position, 2, 4, 6);
    // Binary normals are scaled, not normalised, without force normals.
    ExpectPoint(surface->GetVertices()[0].normal, 0, 0, 4);
    // The indices still run 0, 1, 2. Because the vertices are already stored in reverse, turning
    // the indices as well would bring back the file's winding.
    const QorPolyTriangle& t = surface->GetTriangles()[0];
    EXPECT_EQ(std::vector<int32_t>(t.vertices, t.vertices + 3), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(node->GetStack().GetCount(), 1);
    // Comparing whole vectors also fixes the order and the number of messages: the tree update
    // first, then the view update, and nothing else from this sender.
    EXPECT_EQ(recorder.IdsFrom(QorImportSTL::kSenderName),
              (std::vector<int32_t>{QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE}));
}

// Exactly one of the flips turns the corners back to the file's order.
TEST_F(QorImportSTLTest, FlipsChooseTheWinding) {
    // Equal flags leave the indices at 0, 1, 2 and differing flags give 2, 1, 0. Exchanging y and
    // z mirrors the model and so turns its winding by itself, which is why both flags together
    // cancel out.
    const struct {
        uint8_t flipYZ, flipNormals;
        std::array<int32_t, 3> corners;
    } rows[] = {{0, 0, {0, 1, 2}}, {1, 1, {0, 1, 2}}, {1, 0, {2, 1, 0}}, {0, 1, {2, 1, 0}}};
    for (const auto& row : rows) {
        // The trace number packs both flags: 2 means only flipYZ is set, 1 only flipNormals, and 3
        // both.
        SCOPED_TRACE(static_cast<int>(row.flipYZ * 2 + row.flipNormals));
        // Each row reads into a fresh world, because StlNode looks for the same name every time.
        global.Reset();
        QorImportSTL reader(World());
        Plain(reader);
        reader.flipYZ = row.flipYZ;
        reader.flipNormals = row.flipNormals;
        ASSERT_TRUE(reader.Read(S(Case("stl-binary-134-bytes-count-one.stl"))));
        QorSurfacePolygonal* surface = Surface(StlNode());
        ASSERT_NE(surface, nullptr);
        const QorPolyTriangle& t = surface->GetTriangles()[0];
        EXPECT_EQ((std::array<int32_t, 3>{t.vertices[0], t.vertices[1], t.vertices[2]}), row.corners);
        // Vertex 0 is the file's third point, y and z exchanged by the flip.
        ExpectPoint(surface->GetVertices()[0].position, 7, row.flipYZ ? 10 : 8, row.flipYZ ? 8 : 10);
    }
}

TEST_F(QorImportSTLTest, AsciiReadingCases) {
    const std::string failed = "Failed parsing ASCII STL File.";
    // The message is compared only for files that are refused, so rows that read well leave it
    // empty. A solid without facets is refused for having no geometry, which is a different
    // message from a parsing failure.
    const struct {
        const char* file;
        bool read;
        int32_t faces;
        std::string message;
    } rows[] = {
        {"stl-ascii-two-facets-square.stl", true, 2, ""},
        {"stl-ascii-facet-without-normal.stl", true, 1, ""},
        {"stl-ascii-endsolid-without-final-newline.stl", true, 1, ""},
        // Every solid block of the file is read into the one object.
        {"stl-ascii-two-solids.stl", true, 3, ""},
        {"stl-ascii-solid-name-swallows-facet.stl", false, 0, QorImportSettings::kNoGeometry},
        {"stl-ascii-empty-solid.stl", false, 0, QorImportSettings::kNoGeometry},
        {"stl-ascii-fourth-vertex-in-facet.stl", false, 0, failed},
        {"stl-ascii-facet-with-two-vertices.stl", true, 1, ""},
        // Its count says more facets than it holds, and its bytes are no text: binary, cut short.
        {"stl-binary-count-beyond-file.stl", false, 0, "Failed parsing Binary STL File."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        // A null world is enough here, since the scan mode counts faces without building a node.
        QorImportSTL reader(nullptr);
        reader.mode = QorImportSettings::kModeScan;
        EXPECT_EQ(reader.Read(S(Case(row.file))), row.read);
        EXPECT_EQ(reader.faces, row.faces);
        if (!row.read) {
            EXPECT_EQ(reader.GetMessage(reader.GetMessageCount() - 1).ToStdString(), row.message);
        }
    }
    EXPECT_EQ(StlNode(), nullptr);
}

TEST_F(QorImportSTLTest, AsciiNormalsAreUnitOrTheCrossProduct) {
    QorImportSTL reader(World());
    Plain(reader);
    reader.scale = 2.0;
    ASSERT_TRUE(reader.Read(S(Case("stl-ascii-two-facets-square.stl"))));
    // The normal stays at length 1 despite the scale of 2, unlike the binary path, where the same
    // settings give a normal of length 4.
    ExpectPoint(Surface(StlNode())->GetVertices()[0].normal, 0, 0, 1);
    // Without the reset the first object would still be there under the same name when the second
    // one is looked up.
    global.Reset();

    // (P2 - P1) × (P1 - P0) for (0,0,0), (2,0,0), (0,2,0): (-2,2,0) × (2,0,0) = (0,0,-4).
    QorImportSTL second(World());
    Plain(second);
    ASSERT_TRUE(second.Read(S(Case("stl-ascii-facet-without-normal.stl"))));
    ExpectPoint(Surface(StlNode())->GetVertices()[0].normal, 0, 0, -1);
}

TEST_F(QorImportSTLTest, NameIsFixedAndWeldMergesCorners) {
    // The reader keeps its default options here, since this test is about welding. The square's
    // two facets have six corners, of which two pairs coincide along the diagonal, leaving four
    // vertices.
    QorImportSTL reader(World());
    ASSERT_TRUE(reader.Read(S(Case("stl-ascii-two-facets-square.stl"))));
    EXPECT_EQ(reader.GetObjectName().ToStdString(), "STL Object");
    QorSurfacePolygonal* surface = Surface(StlNode());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetVertexCount(), 4);
    EXPECT_EQ(surface->GetTriangleCount(), 2);
    EXPECT_GT(surface->GetTriangleEdgeCount(), 0);
}

TEST_F(QorImportSTLTest, ScanBuildsNothingButFailedReadsSendNothing) {
    // Both counts are taken before the scan, because the world and the resources need not be empty
    // at the start.
    const int32_t nodes = World()->GetNodeCount(true);
    const int32_t resources = ResourceCount();
    QorImportSTL reader(World());
    reader.mode = QorImportSettings::kModeScan;
    ASSERT_TRUE(reader.Read(S(Case("stl-ascii-two-facets-square.stl"))));
    EXPECT_EQ(World()->GetNodeCount(true), nodes);
    EXPECT_EQ(ResourceCount(), resources);
    // A scan builds nothing, yet it still sends its two messages.
    EXPECT_EQ(recorder.IdsFrom(QorImportSTL::kSenderName).size(), 2u);

    // The scan's messages have to go first, or the check for an empty list below would fail on
    // them.
    recorder.messages.clear();
    QorImportSTL failing(World());
    EXPECT_FALSE(failing.Read(S(Case("stl-binary-no-facet.stl"))));
    EXPECT_FALSE(failing.Read(S(Case("no-such-file.stl"))));
    // The same reader failed on another file just before, so the last message is the one that
    // belongs to the missing file.
    EXPECT_EQ(failing.GetMessage(failing.GetMessageCount() - 1).ToStdString(), "Failed to open input file.");
    EXPECT_TRUE(recorder.IdsFrom(QorImportSTL::kSenderName).empty());
    EXPECT_EQ(World()->GetNodeCount(true), nodes);
}

// A count beyond the file is refused before anything is reserved for it.
TEST_F(QorImportSTLTest, BinaryCountIsBoundedByTheFile) {
    // ReadBinary is called directly, so the choice of format plays no part and the reader's own
    // handling of the count is what is tested.
    QorImportSTL reader(nullptr);
    EXPECT_FALSE(reader.ReadBinary(S(Case("stl-binary-count-beyond-file.stl"))));
    // The file has room for one facet: 84 + 50 = 134 is where the second would begin. The
    // announced count is the largest a 32-bit field can hold, so reserving by it would ask for an
    // enormous amount of memory.
    EXPECT_EQ(reader.GetMessage(1).ToStdString(),
              "The file ends at byte 134, where facet 2 of the 4294967295 it announces should begin.");
    EXPECT_EQ(reader.GetMessage(2).ToStdString(), "Failed parsing Binary STL File.");
    EXPECT_TRUE(reader.GetFacets().empty());
    EXPECT_FALSE(reader.ReadBinary(S(Case("stl-binary-no-facet.stl"))));
}

TEST(QorImportSTLWord, WordsEndAtSeparatorsAndTheLastAtTheEndOfTheFile) {
    QorTextReader in;
    // The byte 0x80 separates words just as a space or a tab does. The long word is cut to its
    // first 16 characters, and the rest is dropped instead of coming back as a word of its own.
    in.OpenText(std::string("  solid\x80name\tfacet averyveryverylongwordindeed end"));
    std::string word;
    std::vector<std::string> words;
    while (QorImportSTL::ReadWord(in, word))
        words.push_back(word);
    // The last word needs no separator after it.
    EXPECT_EQ(words, (std::vector<std::string>{"solid", "name", "facet", "averyveryverylon", "end"}));
    // The call that finds no further word returns false and leaves the string empty, not holding
    // the previous word.
    EXPECT_EQ(word, "");
}

class QorExportSTLTest : public QorImportSTLTest {
protected:
    // Writes whatever node carries the fixed STL name at the time of the call, so a test that
    // renames nodes must export before it does so. EXPECT is used because ASSERT cannot return
    // from a function with a result; the path comes back even after a failed write.
    std::string Export(const std::string& name, bool binary) {
        const std::string path = vantor_test::MakeTempDir("stl") + "/" + name;
        QorImportSTL writer(World());
        EXPECT_TRUE(writer.Write(QorString(path.c_str()), StlNode(), binary));
        return path;
    }
    // The node's triangles as sets of corner positions, rounded to 6 significant digits.
    using Corner = std::tuple<std::string, std::string, std::string>;
    // Compares meshes by position, so different vertex numbering after a weld does not matter. It
    // is a multiset so that a triangle present twice is not mistaken for one.
    std::multiset<std::vector<Corner>> TriangleSet(QorWorldNode* node) const {
        std::multiset<std::vector<Corner>> set;
        const QorSurfacePolygonal* surface = Surface(node);
        auto text = [](double v) {
            std::ostringstream out;
            out.precision(6);
            // Values next to zero become plain 0, since -0 and 0 would otherwise print
            // differently. Six digits hide the loss from double to float: one third prints as
            // 0.333333 from either.
            out << (std::abs(v) < 1e-12 ? 0.0 : v);
            return out.str();
        };
        for (const QorPolyTriangle& t : surface->GetTriangles()) {
            std::vector<Corner> corners;
            for (int32_t v : t.vertices) {
                const QorVector& p = surface->GetVertices()[static_cast<size_t>(v)].position;
                corners.emplace_back(text(p.x), text(p.y), text(p.z));
            }
            // Turning the smallest corner to the front removes the choice of starting corner but
            // keeps the winding: B, C, A becomes A, B, C, whereas C, B, A becomes A, C, B and does
            // not match it.
            std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
            set.insert(corners);
        }
        return set;
    }
};

TEST_F(QorExportSTLTest, BinaryLayout) {
    QorImportSTL reader(World());
    Plain(reader);
    ASSERT_TRUE(reader.Read(S(Case("stl-binary-134-bytes-count-one.stl"))));
    const std::string bytes = interchange_test::ReadAll(Export("one.stl", true));
    ASSERT_EQ(bytes.size(), 134u);
    // The name has 15 characters and its closing zero is the sixteenth byte. With the 64 zeros
    // checked next, that accounts for the whole 80-byte header.
    EXPECT_EQ(std::memcmp(bytes.data(), "VantorSTLExport\0", 16), 0);
    EXPECT_EQ(bytes.substr(16, 64), std::string(64, '\0'));
    uint32_t count = 0;
    // The bytes are copied into the variable because the string's data need not be aligned for a
    // uint32_t.
    std::memcpy(&count, bytes.data() + 80, 4);
    EXPECT_EQ(count, 1u);
    float values[12];
    std::memcpy(values, bytes.data() + 84, sizeof(values));
    // The stored triangle (P2, P1, P0) is written third corner first: the file's order again.
    const float expected[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    // The first three floats are the normal, so the nine coordinates begin at index 3.
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(values[3 + i], expected[i]) << i;
    // The facet starts at byte 84 and its twelve floats end at 132, which leaves the last two of
    // the 134 bytes for the attribute.
    EXPECT_EQ(bytes.substr(132, 2), std::string(2, '\0'));
}

TEST_F(QorExportSTLTest, AsciiText) {
    QorImportSTL reader(World());
    Plain(reader);
    // Halving gives coordinates such as 0.5 and 3.5, which print exactly, so the text can be
    // compared character by character.
    reader.scale = 0.5;
    ASSERT_TRUE(reader.Read(S(Case("stl-binary-134-bytes-count-one.stl"))));
    // Only the triangle's normal is changed, not those of its vertices, so the expected text shows
    // which one the writer uses. It is not of unit length either and has to appear as it stands,
    // with the tiny part in exponent form.
    Surface(StlNode())->GetTriangles()[0].normal = QorVector(0, 0.25, -1e-7, 0);
    // The evaluated copy is what the writer reads: evaluate again after the change.
    const std::string expected = "solid VantorSTLExport\n"
                                 "  facet normal 0 0.25 -1e-07\n"
                                 "    outer loop\n"
                                 "      vertex 0.5 1 1.5\n"
                                 "      vertex 2 2.5 3\n"
                                 "      vertex 3.5 4 5\n"
                                 "    endloop\n"
                                 "  endfacet\n"
                                 "endsolid\n";
    StlNode()->GetStack().Evaluate();
    EXPECT_EQ(interchange_test::ReadAll(Export("one.stl", false)), expected);
}

// Binary and ASCII give back the same triangle set after welding; a second export is the same file.
TEST_F(QorExportSTLTest, RoundTrips) {
    QorImportSTL reader(World());
    // Multiples of a third have no exact binary or short decimal form, so both formats have to
    // cope with rounded coordinates.
    reader.scale = 1.0 / 3.0;
    ASSERT_TRUE(reader.Read(S(Case("stl-ascii-two-facets-square.stl"))));
    const auto original = TriangleSet(StlNode());
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        const std::string path = Export(binary ? "b.stl" : "a.stl", binary);
        // The second export is made while StlNode still finds the original, so both files come
        // from the same mesh.
        EXPECT_EQ(interchange_test::ReadAll(path),
                  interchange_test::ReadAll(Export(binary ? "b2.stl" : "a2.stl", binary)));
        // The original gives up the fixed name so that StlNode finds the node read next and not
        // this one.
        StlNode()->SetName("Original");
        QorImportSTL again(World());
        ASSERT_TRUE(again.Read(QorString(path.c_str())));
        EXPECT_EQ(TriangleSet(StlNode()), original);
        // The copy is renamed first; if the original took the name back before that, two nodes
        // would carry it and the next pass could export the wrong one.
        StlNode()->SetName("Copy");
        Node("Original")->SetName(QorImportSTL::kObjectName);
    }
}

TEST_F(QorExportSTLTest, RefusalsAndFailedWritesLeaveNoFile) {
    const std::string folder = vantor_test::MakeTempDir("stl");
    QorImportSTL writer(World());
    // A camera node has no Object result.
    QorWorldNode* camera = Node("Default Camera");
    // The camera check runs only if the world has a node of that name.
    if (camera != nullptr) {
        EXPECT_FALSE(writer.Write(QorString((folder + "/c.stl").c_str()), camera, true));
    }
    EXPECT_FALSE(writer.Write(QorString((folder + "/n.stl").c_str()), nullptr, true));
    EXPECT_FALSE(std::filesystem::exists(folder + "/c.stl"));

    QorImportSTL reader(World());
    ASSERT_TRUE(reader.Read(S(Case("stl-ascii-two-facets-square.stl"))));
    const std::string target = folder + "/old.stl";
    // The temporary stream closes at once, so the target exists with known content before the
    // first failing write.
    std::ofstream(target) << "old";
    for (bool binary : {true, false}) {
        // The failure is set for each format and cleared right after the write, so it cannot reach
        // the next file operation. The target must still read "old" afterwards: a failed export
        // may not replace or shorten an existing file.
        QorFileTestHooks::FailWritesAfter(100);
        EXPECT_FALSE(writer.Write(QorString(target.c_str()), StlNode(), binary));
        QorFileTestHooks::ClearWriteFailure();
        EXPECT_EQ(interchange_test::ReadAll(target), "old");
    }
    // This write fails for another reason: the folder of the target does not exist.
    EXPECT_FALSE(writer.Write(QorString((folder + "/no/such/folder.stl").c_str()), StlNode(), true));
}

} // namespace
