// What our own exporters write, our importers read back whole, at half a million triangles.

#include "interchange/export/QorExportASE.h"
#include "interchange/import/QorImportASE.h"
#include "interchange/import/QorImportSTL.h"
#include "interchange/import/QorImportWaveOBJ.h"

#include "InterchangeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using interchange_test::ImportFixture;

// The sanitizer build runs the same round trip on a smaller grid: at half a million triangles its
// instrumented readers would take most of the run's budget, and the faults it looks for show at any size.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kCells = 100;
#else
constexpr int kCells = 500;
#endif
// With 500 cells a side this is 2 × 500 × 500 = 500000 triangles, and with 100 cells it is 20000.
// Every count below is compared with this one value, so changing kCells needs no other edit.
constexpr int32_t kTriangles = 2 * kCells * kCells;

// A binary STL of a kCells × kCells grid, two facets a cell, on a gentle slope so that no two
// facets coincide.
std::string WriteGrid(const std::string& folder) {
    // The file handle is used unchecked, so the folder must already exist and be writable.
    const std::string path = folder + "/grid.stl";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    char header[80] = {};
    std::fwrite(header, 1, sizeof(header), out);
    // The count is fixed before the loops write any facet, so it must equal the number of facet
    // calls: two for each of the kCells × kCells cells. At 500 cells the file is 84 + 50 × 500000
    // = 25000084 bytes long.
    const uint32_t count = kTriangles;
    std::fwrite(&count, 4, 1, out);
    auto facet = [&](float ax, float ay, float bx, float by, float cx, float cy) {
        // The normal comes first, then the three corners. Each z is 0.01 of its own x, so corners
        // shared by neighbouring cells get identical coordinates. These 48 bytes and the 2 of the
        // attribute make the 50 bytes of a facet.
        const float values[12] = {0, 0, 1, ax, ay, 0.01f * ax, bx, by, 0.01f * bx, cx, cy, 0.01f * cx};
        std::fwrite(values, 4, 12, out);
        const uint16_t attribute = 0;
        std::fwrite(&attribute, 2, 1, out);
    };
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const auto x = static_cast<float>(i);
            const auto y = static_cast<float>(j);
            // Both facets share the diagonal from (x, y) to (x + 1, y + 1) and run
            // counter-clockwise seen from above, so the whole grid has one winding.
            facet(x, y, x + 1, y, x + 1, y + 1);
            facet(x, y, x + 1, y + 1, x, y + 1);
        }
    // Closing flushes what is still buffered. The caller opens the path at once, and a shorter
    // file would no longer match its count.
    std::fclose(out);
    return path;
}

class QorImportRoundTripTest : public ImportFixture {
protected:
    // The body uses EXPECT because ASSERT returns from the function, which a constructor does not
    // allow. The test body therefore checks grid against null before it uses it.
    QorImportRoundTripTest() : folder(vantor_test::MakeTempDir("round-trip")) {
        QorImportSTL reader(World());
        reader.weld = 0;
        EXPECT_TRUE(reader.Read(QorString(WriteGrid(folder).c_str())));
        grid = Node(QorImportSTL::kObjectName);
    }
    // Surfaces that are not found add nothing, so a missing mesh gives 0 and fails the comparison
    // instead of being dereferenced.
    int32_t Triangles(QorWorldNode* node, int surfaces = 1) const {
        int32_t total = 0;
        for (int s = 0; s < surfaces; ++s)
            if (const QorSurfacePolygonal* surface = Surface(node, s))
                total += surface->GetTriangleCount();
        return total;
    }
    std::string folder;
    QorWorldNode* grid = nullptr;
};

TEST_F(QorImportRoundTripTest, EveryExportedTriangleIsReadBack) {
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(Triangles(grid), kTriangles);

    // All four files are written from the same grid before the first reset. After that the test no
    // longer touches the grid pointer and looks imported nodes up by name.
    const std::string ase = folder + "/grid.ase";
    QorExportASE aseWriter(World(), nullptr);
    aseWriter.settings.exportCameras = 0;
    aseWriter.settings.exportLights = 0;
    aseWriter.settings.exportHelpers = 0;
    ASSERT_TRUE(aseWriter.Export(QorString(ase.c_str())));

    const std::string obj = folder + "/grid.obj";
    QorImportWaveOBJ objWriter(World(), nullptr);
    ASSERT_TRUE(objWriter.ExportObject(QorString(obj.c_str()), grid));

    const std::string stlAscii = folder + "/grid-ascii.stl";
    const std::string stlBinary = folder + "/grid-binary.stl";
    QorImportSTL stlWriter(World());
    ASSERT_TRUE(stlWriter.Write(QorString(stlAscii.c_str()), grid, false));
    ASSERT_TRUE(stlWriter.Write(QorString(stlBinary.c_str()), grid, true));
    global.Reset();

    QorImportASE aseReader(World(), &global.GetScriptManager());
    aseReader.createMainGroup = 0;
    ASSERT_TRUE(aseReader.Import(QorString(ase.c_str()), true));
    EXPECT_EQ(aseReader.settings.meshObjects, 1);
    // The node is found under the STL object name although it came from the ASE file, so the name
    // has to survive the round trip as well as the triangles.
    EXPECT_EQ(Triangles(Node(QorImportSTL::kObjectName)), kTriangles);
    global.Reset();

    QorImportWaveOBJ objReader(World(), &global.GetScriptManager());
    objReader.createMainGroup = 0;
    objReader.weld = 0;
    ASSERT_TRUE(objReader.Import(QorString(obj.c_str())));
    EXPECT_EQ(objReader.faces, kTriangles);
    // One sum covers the three counters, so a single skipped face, index or line fails the test.
    EXPECT_EQ(objReader.skippedFaces + objReader.skippedIndices + objReader.skippedLines, 0);
    EXPECT_EQ(objReader.meshObjects, 1);
    global.Reset();

    for (const std::string& stl : {stlAscii, stlBinary}) {
        SCOPED_TRACE(stl);
        QorImportSTL stlReader(World());
        stlReader.weld = 0;
        ASSERT_TRUE(stlReader.Read(QorString(stl.c_str())));
        EXPECT_EQ(stlReader.faces, kTriangles);
        EXPECT_EQ(Triangles(Node(stlReader.GetObjectName().ToStdString())), kTriangles);
        // Both passes look up an object by name, so the first one's result is cleared before the
        // second file is read.
        global.Reset();
    }
}

} // namespace
