/*
 * Checks the texture type registry against a hand-written table and then through its lookup,
 * creation and installation calls. The table fixes the order, ids, chunk tags and script words of
 * the built-in types, so a changed row in the registry shows up here as a mismatch at the same
 * index. Creation is tested by saving a new definition and reading the tag back from its bytes.
 * The last case swaps the process-wide registry and has to put the built-in one back.
 */
#include "QorTextureTestSupport.h"

#include "textures/QorTextureBitmap.h"
#include "textures/QorTextureRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One expected row. The id and the chunk tag are separate numbers: the id is looked up in the
// registry, while the tag opens the definition's saved chunk.
struct TypeRow {
    const char* name;
    int32_t typeId;
    uint16_t chunkTag;
    int32_t dimension;
    const char* className;
    const char* scriptWord;
};

// The editor's type list, in order.
const TypeRow kTypes[QorTextureRegistry::kBuiltInCount] = {
    {"2D Bitmap", 0x100, 0x5080, 1, "QorTextureBitmap", "2dbitmap"},
    {"2D Ramp", 0x101, 0x5081, 1, "QorTextureRamp", "2dramp"},
    {"2D Waves", 0x102, 0x5082, 1, "QorTextureWaves", "2dwaves"},
    {"2D Noise", 0x103, 0x5084, 1, "QorTextureNoise", "2dnoise"},
    {"2D Height Map", 0x104, 0x5085, 1, "QorTextureHeightMap", "2dheightmap"},
    {"2D Checker", 0x105, 0x5086, 1, "QorTextureChecker", "2dchecker"},
    {"2D HDR Image", 0x106, 0x5087, 1, "QorTextureHDR", "2dhdr"},
    {"2D OpenEXR Image", 0x107, 0x5088, 1, "QorTextureEXR", "2dexr"},
    {"2D Movie", 0x108, 0x5089, 1, "QorTextureMovie", "2dmovie"},
    {" * Color Map", 0x120, 0x5020, 0, "QorTextureColorMap", "colormap"},
    {" * Turbulence", 0x121, 0x5030, 0, "QorTextureTurbulence", "turbulence"},
    {" * Tile", 0x122, 0x5040, 0, "QorTextureTile", ""},
    {"3D Noise", 0x110, 0x50b0, 2, "QorTextureNoise3D", "3dnoise"},
    {"3D Checker", 0x111, 0x50b1, 2, "QorTextureChecker3D", "3dchecker"},
    {"3D Wood", 0x112, 0x50b2, 2, "QorTextureWood3D", "3dwood"},
    {"3D Marble", 0x113, 0x50b3, 2, "QorTextureMarble3D", "3dmarble"},
    {"3D Granite", 0x114, 0x50b4, 2, "QorTextureGranite3D", "3dgranite"},
};

TEST(QorTextureRegistryTest, SeventeenTypesInTheEditorsOrder) {
    QorTextureRegistry registry;
    registry.RegisterBuiltInTypes();
    ASSERT_EQ(registry.GetCount(), 17);
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(kTypes[i].name);
        const QorTextureDescriptor* descriptor = registry.GetAt(i);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->GetName().ToStdString(), kTypes[i].name);
        EXPECT_EQ(descriptor->GetTypeId(), kTypes[i].typeId);
        EXPECT_EQ(descriptor->GetDimension(), kTypes[i].dimension);
        // The downcast reaches the chunk tag, class name and script word, which are read here
        // through the row type. The pointer comparison below also proves that registration stores
        // the static row itself, not a copy.
        const auto* row = dynamic_cast<const QorTextureTypeDescriptor*>(descriptor);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row, QorTextureRegistry::GetBuiltInType(i));
        EXPECT_EQ(row->GetChunkTag(), kTypes[i].chunkTag);
        EXPECT_STREQ(row->GetClassName(), kTypes[i].className);
        EXPECT_STREQ(row->GetScriptWord(), kTypes[i].scriptWord);
        EXPECT_EQ(registry.FindByTypeId(kTypes[i].typeId), descriptor);
    }
    // Index 17 is one past the last row. Out-of-range indexes on either side and an id with no
    // row, such as 0x109 just after 2D Movie, answer null.
    EXPECT_EQ(registry.GetAt(17), nullptr);
    EXPECT_EQ(registry.GetAt(-1), nullptr);
    EXPECT_EQ(QorTextureRegistry::GetBuiltInType(17), nullptr);
    EXPECT_EQ(registry.FindByTypeId(0x109), nullptr);
}

TEST(QorTextureRegistryTest, EveryBuiltInTypeIsCreatedWithItsIdAndChunk) {
    QorTextureRegistry registry;
    registry.RegisterBuiltInTypes();
    texture_test::TextureRef texture;
    // The caller owns what Create returns, hence the unique_ptr.
    std::unique_ptr<QorTextureDefinition> bitmap(registry.FindByTypeId(0x100)->Create(texture.get()));
    ASSERT_NE(dynamic_cast<QorTextureBitmap*>(bitmap.get()), nullptr);
    EXPECT_EQ(bitmap->GetOwner(), texture.get());
    for (int i = 0; i < 17; ++i) {
        const auto* row = QorTextureRegistry::GetBuiltInType(i);
        EXPECT_TRUE(row->IsBuilt()) << row->GetClassName();
        std::unique_ptr<QorTextureDefinition> created(row->Create(texture.get()));
        ASSERT_NE(created, nullptr) << row->GetClassName();
        EXPECT_EQ(created->GetTypeId(), row->GetTypeId()) << row->GetClassName();
        EXPECT_EQ(created->GetOwner(), texture.get());
        // A derived type without a source answers dimension 0, as its descriptor does.
        EXPECT_EQ(created->GetDimension(), row->GetDimension()) << row->GetClassName();
        // Its chunk carries the row's tag.
        const std::vector<uint8_t> bytes = texture_test::SavedBytes(*created);
        ASSERT_GE(bytes.size(), 2u);
        // The tag is stored low byte first: 0x80 and 0x50 give 0x80 | 0x5000 = 0x5080, the 2D
        // Bitmap row.
        EXPECT_EQ(bytes[0] | bytes[1] << 8, row->GetChunkTag()) << row->GetClassName();
    }
}

TEST(QorTextureRegistryTest, FirstRegisteredOfAnIdIsFoundAndNullIsNotRegistered) {
    texture_test::FixtureDescriptor<texture_test::CoordinateDefinition> first("first");
    texture_test::FixtureDescriptor<texture_test::CoordinateDefinition> second("second");
    QorTextureRegistry registry;
    // Null leaves the count unchanged, so the two registrations after it make 2.
    registry.Register(nullptr);
    registry.Register(&first);
    // Both descriptors share one type id. The second is still counted, but a lookup by id keeps
    // answering the first.
    registry.Register(&second);
    EXPECT_EQ(registry.GetCount(), 2);
    EXPECT_EQ(registry.FindByTypeId(texture_test::CoordinateDefinition::kTypeId), &first);
}

TEST(QorTextureRegistryTest, InstalledRegistryIsTheOneLoadingUses) {
    QorTextureRegistry& builtIn = QorTextureRegistry::Get();
    EXPECT_EQ(builtIn.GetCount(), 17);
    QorTextureRegistry own;
    QorTextureRegistry::Install(&own);
    EXPECT_EQ(&QorTextureRegistry::Get(), &own);
    // Installing null brings back the built-in registry. Without it the global pointer would
    // outlive the local registry.
    QorTextureRegistry::Install(nullptr);
    EXPECT_EQ(&QorTextureRegistry::Get(), &builtIn);
}

} // namespace
