// Each ASE record keeps to its own tokens: an unknown record passes over a block only when the
// block follows its values, and a face is read from the tokens before the next face.

#include "interchange/import/QorImportASE.h"

#include "InterchangeTestSupport.h"
#include "scene/QorNodeXForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using interchange_test::Case;
using interchange_test::ImportFixture;

class QorImportASERecordBlocksTest : public ImportFixture {
protected:
    QorImportASERecordBlocksTest() { InstallMaterials(true); }
    bool ImportCase(QorImportASE& reader, const char* name) {
        return reader.Import(QorString(Case(name).c_str()), true);
    }
    std::vector<std::string> Messages(const QorImportASE& reader) const {
        std::vector<std::string> lines;
        for (int i = 0; i < reader.settings.GetMessageCount(); ++i)
            lines.push_back(reader.settings.GetMessage(i).ToStdString());
        return lines;
    }
    int32_t Triangles(const char* name) const {
        QorSurfacePolygonal* surface = Node(name) != nullptr ? Surface(Node(name)) : nullptr;
        return surface != nullptr ? surface->GetTriangleCount() : -1;
    }
};

TEST_F(QorImportASERecordBlocksTest, UnknownRecordWithoutABlockKeepsTheMeshAfterIt) {
    QorImportASE reader(World(), &global.GetScriptManager());
    ASSERT_TRUE(ImportCase(reader, "ase-unknown-record-without-block-before-mesh.ase"));
    EXPECT_EQ(Triangles("First"), 1);
    EXPECT_EQ(Triangles("Second"), 1);
    // The object inside the unknown record's own block is that record's, passed over whole.
    EXPECT_EQ(Node("Inside"), nullptr);
    EXPECT_EQ(reader.settings.meshObjects, 2);
}

TEST_F(QorImportASERecordBlocksTest, FacesWithoutEdgeFlagsAreReadFromTheirOwnTokens) {
    QorImportASE reader(World(), &global.GetScriptManager());
    ASSERT_TRUE(ImportCase(reader, "ase-faces-without-edge-flags-before-an-object.ase"));
    ASSERT_EQ(Triangles("Flagless"), 2);
    EXPECT_EQ(Triangles("Next"), 1);
    // Each face's material id is the one after its own "MESH_MTLID".
    QorSurfacePolygonal* surface = Surface(Node("Flagless"));
    EXPECT_EQ(surface->GetFaces()[0].group, 1);
    EXPECT_EQ(surface->GetFaces()[1].group, 2);
}

// A face without its corners is damage: the file is refused, nothing it made is left behind, and
// the object after it is not read into that face.
TEST_F(QorImportASERecordBlocksTest, FaceWithoutCornersRefusesTheFile) {
    for (const uint8_t mode : {QorImportSettings::kModeImport, QorImportSettings::kModeScan}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const int32_t nodes = World()->GetNodeCount(true);
        const int32_t resources = World()->GetResourceManager()->GetCount(QorResource::kMaterial, true);
        QorImportASE reader(World(), &global.GetScriptManager());
        reader.settings.mode = mode;
        EXPECT_FALSE(ImportCase(reader, "ase-face-without-corners.ase"));
        const std::vector<std::string> messages = Messages(reader);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), "the face 1 of mesh 0 lacks its corners");
        EXPECT_FALSE(reader.settings.noGeometry);
        EXPECT_EQ(World()->GetNodeCount(true), nodes);
        EXPECT_EQ(World()->GetResourceManager()->GetCount(QorResource::kMaterial, true), resources);
        EXPECT_EQ(Node("Whole"), nullptr);
        EXPECT_EQ(Node(QorImportASE::kGroupName), nullptr);
    }
}

// A record the light and camera do not read ("NODE_PARENT") comes before their transforms: the
// first transform still places the node and the second its target.
TEST_F(QorImportASERecordBlocksTest, ParentRecordBeforeTheTransformsKeepsBothTransforms) {
    QorImportASE reader(World(), &global.GetScriptManager());
    ASSERT_TRUE(ImportCase(reader, "ase-light-parent-before-its-transforms.ase"));
    for (const char* name : {"Lamp", "Eye"}) {
        SCOPED_TRACE(name);
        QorWorldNode* node = Node(name);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetChild(0), nullptr);
        // (10, 20, 30) and (40, 50, 60) at the import's scale 0.1, y and z exchanged.
        const QorVector& at = node->GetTransform().GetTranslate();
        EXPECT_NEAR(at.x, 1.0, 1e-6);
        EXPECT_NEAR(at.y, 3.0, 1e-6);
        EXPECT_NEAR(at.z, 2.0, 1e-6);
        const QorVector& aim = node->GetChild(0)->GetTransform().GetTranslate();
        EXPECT_NEAR(aim.x, 4.0, 1e-6);
        EXPECT_NEAR(aim.y, 6.0, 1e-6);
        EXPECT_NEAR(aim.z, 5.0, 1e-6);
    }
}

} // namespace
