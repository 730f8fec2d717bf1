#include "interchange/import/QorImportWaveOBJ.h"

#include "InterchangeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using interchange_test::ImportFixture;

class QorImportWaveOBJGroupRoomTest : public ImportFixture {};

// Small groups keep the face list's room for the next; a group of more corners than is kept gives
// it back and the next makes it again; a large group after small ones outgrows the kept room. Each
// surface holds its own faces and no other's, whatever the order.
TEST_F(QorImportWaveOBJGroupRoomTest, EachGroupHoldsItsOwnFacesWhateverTheSizesBefore) {
    const std::vector<int> faces = {1, 2, 30000, 1, 25000, 3, 1};
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";
    for (size_t g = 0; g < faces.size(); ++g) {
        text += "g part" + std::to_string(g) + "\n";
        for (int f = 0; f < faces[g]; ++f)
            text += f % 2 == 0 ? "f 1 2 3\n" : "f 2 4 3 1\n";
    }
    QorImportWaveOBJ reader(World(), nullptr);
    reader.createMainGroup = 0;
    ASSERT_TRUE(reader.Import(QorString(interchange_test::WriteText("rooms.obj", text).c_str())));
    QorWorldNode* node = Node(QorImportWaveOBJ::kDefaultNodeName);
    ASSERT_NE(node, nullptr);
    for (size_t g = 0; g < faces.size(); ++g) {
        SCOPED_TRACE(g);
        QorSurfacePolygonal* surface = Surface(node, static_cast<int>(g));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(SurfaceName(node, static_cast<int>(g)), "part" + std::to_string(g));
        EXPECT_EQ(surface->GetFaceCount(), faces[g]);
        EXPECT_EQ(surface->GetTriangleCount(), faces[g] + faces[g] / 2);
    }
}

} // namespace
