#include "interchange/import/QorImportOBJ.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "interchange/import/QorObjCornerIndex.h"

#include "InterchangeTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using interchange_test::ImportFixture;

// One to four random edits: a byte replaced, a line duplicated, the tail cut, a byte inserted.
void DamageObj(std::string& text, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 4);
    const std::string bytes = "0123456789 -/.\n\r\tfvntgoe\"#\x80\xff";
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const size_t at = random() % text.size();
        switch (random() % 4) {
        case 0:
            text[at] = bytes[random() % bytes.size()];
            break;
        case 1:
            text.insert(at, text.substr(at, random() % 40));
            break;
        case 2:
            text.resize(at + 1);
            break;
        default:
            text.insert(text.begin() + static_cast<long>(at), static_cast<char>(random()));
        }
    }
}

const char* kObjSeed = "mtllib fuzz.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0 1\nv 1 1 0\nvt 0 0\nvt 1 0 0.5\nvn 0 0 1\n"
                       "o A\nusemtl M\nf 1/1/1 2/2/1 3//1\ng part\nf -1 -2 -3 -4\ns 1\nf 1 2 3 4 1 2\n"
                       "o B\ng\nf 0 1 2\nf 99999999999 1 2\n# end\n";
const char* kMtlSeed = "newmtl M\nKa 0.1 0.2 0.3\nKd 1 1 1\nKs 0 0 0\nd 0.5\nTr 0.5\nNs 10\nillum 2\n"
                       "map_Ka a.png\nnewmtl \"q\"\nKd 0.5\n";
const char* kRawSeed = "# raw\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nn 0 0 1\nn 0 0 1\nn 0 0 1\nn 0 0 1\n"
                       "f 1 2 3\nf 2 4 3\ng x\ne y\n";

// Every reader on damaged copies of a small file: no crash, no hang, nothing beyond the file's
// own size allocated, and whatever is built is sound (indices within the mesh).
TEST_F(ImportFixture, SeededFuzzOfTheReaders) {
    InstallMaterials(true);
    std::mt19937 random(5511);
    const std::string folder = vantor_test::MakeTempDir("fuzz");
    for (int round = 0; round < 300; ++round) {
        std::string obj = kObjSeed;
        std::string mtl = kMtlSeed;
        std::string raw = kRawSeed;
        DamageObj(obj, random);
        DamageObj(mtl, random);
        DamageObj(raw, random);
        std::ofstream(folder + "/fuzz.obj", std::ios::binary) << obj;
        std::ofstream(folder + "/fuzz.mtl", std::ios::binary) << mtl;
        std::ofstream(folder + "/raw.obj", std::ios::binary) << raw;

        QorImportWaveOBJ wave(World(), &global.GetScriptManager());
        wave.flipYZ = static_cast<uint8_t>(random() & 1);
        wave.createMainGroup = static_cast<uint8_t>(random() & 1);
        // A copy damaged until no face is left fails as a file without geometry.
        const bool imported = wave.Import(QorString((folder + "/fuzz.obj").c_str()));
        ASSERT_TRUE(imported || wave.noGeometry);
        // The scan that plans the import counts what it then held.
        QorImportWaveOBJ scan(World(), nullptr);
        scan.mode = QorImportSettings::kModeScan;
        scan.Import(QorString((folder + "/fuzz.obj").c_str()));
        ASSERT_EQ(scan.plannedCorners, wave.plannedCorners);
        ASSERT_EQ(scan.plannedAttributes, wave.plannedAttributes);
        ASSERT_EQ(scan.plannedMessages, wave.plannedMessages);
        if (imported) {
            ASSERT_TRUE(scan.plannedSurfaces <= wave.meshObjects && wave.meshObjects <= scan.plannedSurfaces + 1);
        }
        QorImportOBJ reader(World());
        reader.Read(QorString((folder + "/raw.obj").c_str()));

        for (QorWorldNode* node : World()->GetNodes(2, true)) {
            QorObject* object = HeldObject(node);
            for (int s = 0; object != nullptr && s < object->GetSurfaceCount(); ++s) {
                auto* surface = dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(s));
                ASSERT_NE(surface, nullptr);
                const int32_t count = surface->GetVertexCount();
                for (const QorPolyTriangle& t : surface->GetTriangles())
                    for (int32_t v : t.vertices)
                        ASSERT_TRUE(v >= 0 && v < count);
                for (const QorPolyVertex& v : surface->GetVertices())
                    ASSERT_TRUE(v.next >= -1 && v.next < count);
            }
        }
        if (round % 25 == 24)
            global.Reset();
    }
}

// The numbering through the hash table, with or without the table over the positions, is the one
// a scan of every earlier vertex gives: positions counted none, short of the indices used (some
// outside the table), all of them, and too many for a table to pay.
TEST(QorObjCornerIndex, NumbersAsTheQuadraticScanDoes) {
    std::mt19937 random(99);
    const size_t positionCounts[] = {0, 20, 40, 100000};
    for (int round = 0; round < 200; ++round) {
        std::vector<QorObjCorner> corners;
        const int count = static_cast<int>(random() % 3000);
        for (int i = 0; i < count; ++i)
            corners.push_back({static_cast<int32_t>(random() % 40) - 2, static_cast<int32_t>(random() % 5) - 1,
                               static_cast<int32_t>(random() % 3) - 1});
        const size_t positionCount = positionCounts[round % 4];
        SCOPED_TRACE(positionCount);
        std::vector<int32_t> vertexOf;
        std::vector<QorObjCorner> vertices;
        QorObjCornerIndex::Number(corners, vertexOf, vertices, positionCount);

        std::vector<QorObjCorner> expected;
        for (size_t i = 0; i < corners.size(); ++i) {
            size_t v = 0;
            while (v < expected.size() && !(expected[v] == corners[i]))
                ++v;
            if (v == expected.size())
                expected.push_back(corners[i]);
            ASSERT_EQ(vertexOf[i], static_cast<int32_t>(v));
        }
        ASSERT_EQ(vertices, expected);
    }
}

} // namespace
