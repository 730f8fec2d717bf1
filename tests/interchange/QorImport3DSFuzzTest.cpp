/*
 * Feeds randomly damaged 3DS files to the reader and checks what reaches the scene. Damage edits a
 * fresh copy of a valid file each round, the copy is written to one reused path, and the reader
 * imports it. The first test checks index ranges in the built meshes; the second reads each file
 * in two ways and requires the same nodes. Whether Read succeeds is not checked, since damaged
 * input may well be refused.
 */
#include "interchange/import/QorImport3DS.h"

#include "Chunk3DS.h"
#include "InterchangeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using interchange_test::Chunk3DS;
using interchange_test::ImportFixture;
using C = Chunk3DS;

// Counts and data agree before any damage: four vertices come with twelve floats, two faces with
// eight words, and face corners stay below 4. The names agree too: the faces use material A and
// the keyframer names mesh M.
std::string Seed() {
    const C mesh(0x4000, C::String("M"),
                 {C(0x4100, {},
                    {C(0x4110, C::Word(4) + C::Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0})),
                     C(0x4120, C::Word(2) + C::Words({0, 1, 2, 0, 1, 3, 2, 0}),
                       {C(0x4130, C::String("A") + C::Words({1, 1})), C(0x4150, C::Dword(1) + C::Dword(1))}),
                     C(0x4140, C::Word(4) + C::Floats({0, 0, 1, 0, 0, 1, 1, 1})),
                     C(0x4160, C::Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 5, 5}))})});
    const C material(0xAFFF, {},
                     {C(0xA000, C::String("A")), C(0xA020, {}, {C(0x0011, "\x10\x20\x30")}),
                      C(0xA040, {}, {C(0x0030, C::Word(30))}), C(0xA220, {}, {C(0x0031, C::Float(0.4f))})});
    const C light(0x4000, C::String("L"),
                  {C(0x4600, C::Floats({1, 2, 3}), {C(0x4610, C::Floats({0, 0, 0, 20, 30})), C(0x465B, C::Float(2))})});
    const C camera(0x4000, C::String("K"), {C(0x4700, C::Floats({0, 0, 5, 0, 0, 0, 0, 35}), {C(0x4710)})});
    const C keys(0xB000, {},
                 {C(0xB002, {}, {C(0xB010, C::String("M") + C::Words({0, 0, 0})), C(0xB013, C::Floats({1, 1, 1}))})});
    return C(0x4D4D, {}, {C(0x3D3D, {}, {material, mesh, light, camera}), keys}).Bytes();
}

// One to four random edits: bytes replaced, a run duplicated, the tail cut, a byte inserted.
void Damage(std::string& bytes, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 4);
    // The emptiness test protects the modulo below from a zero size.
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t at = random() % bytes.size();
        switch (random() % 4) {
        case 0:
            bytes[at] = static_cast<char>(random());
            break;
        case 1:
            // Copies 0 to 39 bytes, fewer near the end, so this edit can also change nothing.
            bytes.insert(at, bytes.substr(at, random() % 40));
            break;
        case 2:
            // Keeps at least one byte, even when at is 0.
            bytes.resize(at + 1);
            break;
        default:
            bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<char>(random()));
        }
    }
}

// Damaged copies of a file that uses every kind of chunk: no crash, no hang, built indices
// inside their meshes.
TEST_F(ImportFixture, SeededFuzzOf3DSReader) {
    InstallMaterials(true);
    // The standard fixes this generator's output for a given seed, and plain modulo keeps the
    // draws the same everywhere. All rounds share it, so repeating a late round means running
    // those before it.
    std::mt19937 random(7301);
    const std::string path = vantor_test::MakeTempDir("fuzz") + "/fuzz.3ds";
    const std::string seed = Seed();
    for (int round = 0; round < 400; ++round) {
        std::string bytes = seed;
        Damage(bytes, random);
        // The temporary stream closes at the end of the statement, so the whole file is on disk
        // before the reader opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        QorImport3DS reader(World(), &global.GetScriptManager());
        reader.settings.flipYZ = static_cast<uint8_t>(random() & 1);
        reader.resetTransforms = static_cast<uint8_t>(random() & 1);
        QorString error;
        reader.Read(QorString(path.c_str()), &error);
        for (QorWorldNode* node : World()->GetNodes(2, true)) {
            const QorSurfacePolygonal* surface = Surface(node);
            if (surface == nullptr)
                continue;
            const int32_t count = surface->GetVertexCount();
            for (const QorPolyTriangle& t : surface->GetTriangles())
                for (int32_t v : t.vertices)
                    ASSERT_TRUE(v >= 0 && v < count);
            for (const QorPolyFace& f : surface->GetFaces())
                ASSERT_TRUE(f.group >= 0 && f.group < QorPolyFace::kGroupCount);
        }
        // Resetting only after rounds 49, 99 and so on lets imports also run into a scene already
        // filled by earlier ones, whose meshes are checked again each round.
        if (round % 50 == 49)
            global.Reset();
    }
}

// Damaged copies of a file whose keyframer names objects more than once, in other cases, and
// lights and cameras: the name index and the gathered pivots import each of them as the plain
// reading does (the same nodes with the same pivots and matrices, up to rounding).
TEST_F(ImportFixture, SeededFuzzOf3DSNameIndexAndPivots) {
    std::mt19937 random(4127);
    const std::string path = vantor_test::MakeTempDir("fuzz") + "/keyframer.3ds";
    const std::string seed = interchange_test::ReadAll(interchange_test::Case("3ds-keyframer-names-repeated.3ds"));
    // An empty seed would leave Damage nothing to edit, and the test would compare nothing useful.
    ASSERT_FALSE(seed.empty());
    const auto import = [&](bool plain) {
        // Both readings must start from the same empty scene. Results are returned as plain values
        // because the next call resets the nodes they came from.
        global.Reset();
        QorImport3DS reader(World(), nullptr);
        reader.SetPlainReadingForTests(plain);
        QorString error;
        reader.Read(QorString(path.c_str()), &error);
        std::vector<std::pair<std::string, std::vector<double>>> nodes;
        for (QorWorldNode* node : World()->GetNodes(2, true)) {
            const QorVector pivot = node->GetTransform().GetPivot();
            std::vector<double> values = {pivot.x, pivot.y, pivot.z};
            for (const auto& row : node->GetWorldMatrix().m)
                values.insert(values.end(), std::begin(row), std::end(row));
            nodes.emplace_back(node->GetName().ToStdString(), values);
        }
        return nodes;
    };
    for (int round = 0; round < 150; ++round) {
        std::string bytes = seed;
        Damage(bytes, random);
        std::ofstream(path, std::ios::binary) << bytes;
        const auto plain = import(true);
        const auto quick = import(false);
        // Equal sizes are asserted before indexing. Nodes are then compared in order, so a
        // different order fails as well.
        ASSERT_EQ(quick.size(), plain.size()) << "round " << round;
        for (size_t n = 0; n < plain.size(); ++n) {
            ASSERT_EQ(quick[n].first, plain[n].first) << "round " << round;
            for (size_t v = 0; v < plain[n].second.size(); ++v) {
                // The equality test lets matching infinities pass, as their difference is not a
                // number. Otherwise the tolerance grows with the value: 1e-9 at 0, about 1000 at
                // 1e12.
                const double a = plain[n].second[v];
                const double b = quick[n].second[v];
                // Damage can make pivots that are huge but finite: their sum rounds on its own scale.
                ASSERT_TRUE(a == b || std::fabs(a - b) <= 1e-9 * (1.0 + std::fabs(a))) << "round " << round;
            }
        }
    }
}

} // namespace
