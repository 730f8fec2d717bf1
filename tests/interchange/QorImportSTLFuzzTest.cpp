/*
 * Feeds the STL reader 400 damaged files and checks that the meshes it builds stay consistent.
 * Even rounds start from a random binary file and odd rounds from a fixed ASCII text; the damage
 * is applied, the file written and then read with random options. Whether a read succeeds does not
 * matter: what is checked is that each triangle's vertex indices lie inside its own surface. One
 * generator drives seeds, damage and options, so adding or removing a draw changes every later
 * round.
 */
#include "interchange/import/QorImportSTL.h"

#include "InterchangeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>

namespace {

using interchange_test::ImportFixture;

// One to four random edits: bytes replaced, a run duplicated, the tail cut, a byte inserted.
void DamageStl(std::string& bytes, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 4);
    const std::string pool = "0123456789 -+.eE\n\r\tfacetnormalvertexendsolid\x80\xff";
    // The test for empty bytes protects the remainder below, which would otherwise divide by zero.
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t at = random() % bytes.size();
        switch (random() % 4) {
        case 0:
            bytes[at] = random() % 2 == 0 ? pool[random() % pool.size()] : static_cast<char>(random());
            break;
        case 1:
            // The run is copied before it is inserted, so the string can safely grow from its own
            // content. It is 0 to 59 bytes long and shorter near the end, where substr stops at
            // the last byte.
            bytes.insert(at, bytes.substr(at, random() % 60));
            break;
        case 2:
            // Keeping at + 1 bytes leaves at least one byte, so a cut never empties the file.
            bytes.resize(at + 1);
            break;
        default:
            bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<char>(random()));
        }
    }
}

// Builds a well-formed file of 1 to 6 facets, 134 to 384 bytes long, with normals and coordinates
// from -10.00 to 9.99. The normals are random too and need not fit their corners.
std::string BinarySeed(std::mt19937& random) {
    const uint32_t count = 1 + random() % 6;
    std::string bytes(80, ' ');
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (uint32_t f = 0; f < count; ++f) {
        float values[12];
        for (float& v : values)
            v = static_cast<float>(static_cast<int>(random() % 2000) - 1000) / 100.0f;
        bytes.append(reinterpret_cast<const char*>(values), sizeof(values));
        bytes.append(2, '\0');
    }
    return bytes;
}

const char* kAsciiSeed = "solid s\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                         "   vertex 0 1 0\n  endloop\n endfacet\n facet normal 0 0 -1\n  outer loop\n"
                         "   vertex 1 1 0\n   vertex 1 0 0\n   vertex 0 1 0\n  endloop\n endfacet\nendsolid s\n";

// Damaged binary and ASCII files, binary ones often with their count set to match the new
// length: no crash, no hang, every built index inside its mesh.
TEST_F(ImportFixture, SeededFuzzOfTheSTLReader) {
    // The fixed seed repeats the same sequence of files on every run, so a failing round can be
    // reproduced.
    std::mt19937 random(3811);
    const std::string path = vantor_test::MakeTempDir("fuzz") + "/fuzz.stl";
    for (int round = 0; round < 400; ++round) {
        std::string bytes = round % 2 == 0 ? BinarySeed(random) : std::string(kAsciiSeed);
        DamageStl(bytes, random);
        // The length is tested first because size() is unsigned and the subtraction below would
        // wrap under 84 bytes. A damaged file of 200 bytes gets the count (200 - 84) / 50 = 2 and
        // is cut to 184 bytes, so it passes the binary length test and its damaged content reaches
        // the binary reader.
        if (round % 2 == 0 && bytes.size() >= 84 && random() % 2 == 0) {
            const auto count = static_cast<uint32_t>((bytes.size() - 84) / 50);
            bytes.resize(84 + 50 * static_cast<size_t>(count));
            std::memcpy(bytes.data() + 80, &count, 4);
        }
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the reader opens it.
        std::ofstream(path, std::ios::binary) << bytes;

        QorImportSTL reader(World());
        reader.flipYZ = static_cast<uint8_t>(random() & 1);
        reader.weld = static_cast<uint8_t>(random() & 1);
        // The result is ignored on purpose: a damaged file may be refused or read, and both are
        // acceptable.
        reader.Read(QorString(path.c_str()));
        for (QorWorldNode* node : World()->GetNodes(2, true)) {
            const QorSurfacePolygonal* surface = Surface(node);
            if (surface == nullptr)
                continue;
            const int32_t count = surface->GetVertexCount();
            for (const QorPolyTriangle& t : surface->GetTriangles())
                for (int32_t v : t.vertices)
                    ASSERT_TRUE(v >= 0 && v < count);
        }
        // Up to fifty rounds read into the same world before it is reset, so imports also run with
        // the results of earlier rounds present.
        if (round % 50 == 49)
            global.Reset();
    }
}

} // namespace
