#pragma once

// Files built to attack what an import builds, made at the size a test asks for instead of kept in
// the tree: materials, nodes and vertices out of proportion to the file, and files of real shape
// (a large mesh in one group, a large STL, a .x mesh referenced by many frames).

#include "../interchange/Chunk3DS.h"
#include "XCompressed.h"

#include <cstdint>
#include <string>
#include <vector>

namespace import_flood {

using interchange_test::Chunk3DS;

// One triangle in a 3DS file after `materials` material blocks, each with a name and a diffuse
// colour.
inline std::string Materials3DS(int materials) {
    std::vector<Chunk3DS> editor;
    for (int m = 0; m < materials; ++m) {
        const Chunk3DS colour(0x0011, std::string{'\xFF', '\x00', '\x00'});
        editor.push_back(Chunk3DS(
            0xAFFF, {}, {Chunk3DS(0xA000, Chunk3DS::String("M" + std::to_string(m))), Chunk3DS(0xA020, {}, {colour})}));
    }
    std::string vertices = Chunk3DS::Word(3);
    vertices += Chunk3DS::Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    const std::string faces = Chunk3DS::Word(1) + Chunk3DS::Words({0, 1, 2, 0});
    editor.push_back(Chunk3DS(0x4000, Chunk3DS::String("Mesh"),
                              {Chunk3DS(0x4100, {}, {Chunk3DS(0x4110, vertices), Chunk3DS(0x4120, faces)})}));
    return Chunk3DS(0x4D4D, {}, {Chunk3DS(0x3D3D, {}, editor)}).Bytes();
}

// A 3DS object of one triangle at x, or of `vertices` vertices in a row with one triangle.
inline Chunk3DS Object3DS(const std::string& name, float x, int vertices = 3) {
    std::string points = Chunk3DS::Word(static_cast<uint16_t>(vertices));
    points.reserve(points.size() + 12 * static_cast<size_t>(vertices));
    for (int v = 0; v < vertices; ++v)
        points += Chunk3DS::Floats({x + static_cast<float>(v % 2), static_cast<float>(v / 2), 0});
    const std::string faces = Chunk3DS::Word(1) + Chunk3DS::Words({0, 1, 2, 0});
    return Chunk3DS(0x4000, Chunk3DS::String(name),
                    {Chunk3DS(0x4100, {}, {Chunk3DS(0x4110, points), Chunk3DS(0x4120, faces)})});
}

// A keyframer node naming an object, with its pivot and a position track, as exporters write them.
inline Chunk3DS Node3DS(const std::string& name, std::vector<Chunk3DS> more = {}) {
    std::vector<Chunk3DS> chunks = {Chunk3DS(0xB010, Chunk3DS::String(name) + Chunk3DS::Words({0x4000, 0, 0xFFFF})),
                                    Chunk3DS(0xB013, Chunk3DS::Floats({0.5f, 0.5f, 0}))};
    chunks.push_back(Chunk3DS(0xB020, Chunk3DS::Words({0, 0, 0, 0, 0}) + Chunk3DS::Dword(1) + Chunk3DS::Words({0, 0}) +
                                          Chunk3DS::Floats({1, 2, 3})));
    for (Chunk3DS& chunk : more)
        chunks.push_back(std::move(chunk));
    return Chunk3DS(0xB002, {}, std::move(chunks));
}

inline std::string File3DS(std::vector<Chunk3DS> editor, std::vector<Chunk3DS> keyframer) {
    return Chunk3DS(0x4D4D, {}, {Chunk3DS(0x3D3D, {}, std::move(editor)), Chunk3DS(0xB000, {}, std::move(keyframer))})
        .Bytes();
}

// `objects` one-triangle objects, each with its keyframer node.
inline std::string ObjectsWithNodes3DS(int objects) {
    std::vector<Chunk3DS> editor;
    std::vector<Chunk3DS> keyframer;
    for (int o = 0; o < objects; ++o) {
        editor.push_back(Object3DS("Object" + std::to_string(o), static_cast<float>(2 * o)));
        keyframer.push_back(Node3DS("Object" + std::to_string(o)));
    }
    return File3DS(std::move(editor), std::move(keyframer));
}

// `nodes` keyframer nodes naming the last of `objects` one-triangle objects.
inline std::string NodesOnObjects3DS(int objects, int nodes) {
    std::vector<Chunk3DS> editor;
    std::vector<Chunk3DS> keyframer;
    for (int o = 0; o < objects; ++o)
        editor.push_back(Object3DS("Object" + std::to_string(o), static_cast<float>(2 * o)));
    for (int n = 0; n < nodes; ++n)
        keyframer.push_back(Node3DS("Object" + std::to_string(objects - 1)));
    return File3DS(std::move(editor), std::move(keyframer));
}

// `pivots` pivot records in one keyframer node on one object of `vertices` vertices.
inline std::string PivotsOnOneObject3DS(int vertices, int pivots) {
    std::vector<Chunk3DS> records;
    for (int p = 0; p < pivots; ++p)
        records.push_back(Chunk3DS(0xB013, Chunk3DS::Floats({0.25f, 0.5f, 0.125f})));
    return File3DS({Object3DS("Object", 0, vertices)}, {Node3DS("Object", std::move(records))});
}

// One object whose keyframer node holds a chunk of `bytes` bytes the reader passes over.
inline std::string SkippedChunk3DS(size_t bytes) {
    return File3DS({Object3DS("Object", 0)}, {Node3DS("Object", {Chunk3DS(0xB021, std::string(bytes, '\x01'))})});
}

// One object whose name is `bytes` bytes long.
inline std::string LongName3DS(size_t bytes) {
    return File3DS({Object3DS(std::string(bytes, 'N'), 0)}, {});
}

// One triangle in an ASE file after a material list of `materials`.
inline std::string MaterialsASE(int materials) {
    std::string text = "*3DSMAX_ASCIIEXPORT 200\n*MATERIAL_LIST {\n*MATERIAL_COUNT " + std::to_string(materials) + "\n";
    for (int m = 0; m < materials; ++m)
        text += "*MATERIAL " + std::to_string(m) + " {\n*MATERIAL_NAME \"M" + std::to_string(m) +
                "\"\n*MATERIAL_DIFFUSE 1 0 0\n}\n";
    text +=
        "}\n*GEOMOBJECT {\n*NODE_NAME \"Mesh\"\n*MESH {\n*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n"
        "*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 0\n}\n"
        "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 0\n}\n}\n}\n";
    return text;
}

// A library of `materials` for an OBJ file (MaterialsOBJ names it).
inline std::string MaterialsMTL(int materials) {
    std::string text;
    for (int m = 0; m < materials; ++m)
        text += "newmtl M" + std::to_string(m) + "\nKd 1 0 0\n";
    return text;
}

inline std::string MaterialsOBJ(const std::string& library) {
    return "mtllib " + library + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl M0\nf 1 2 3\n";
}

// A .x triangle whose material list names one Material `references` times.
inline std::string MaterialsX(int references) {
    std::string text = "xof 0302txt 0032\nMaterial Red { 1;0;0;1;; 9; 0;0;0;; 0;0;0;; }\n"
                       "Frame Holder { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n MeshMaterialList { " +
                       std::to_string(references) + "; 1; 0;;";
    for (int r = 0; r < references; ++r)
        text += " {Red}";
    return text + " } } }\n";
}

// The body of a .x file (after its header) of one empty frame named `references` times by a frame
// that holds a triangle.
inline std::string NodesXBody(int references) {
    std::string text = "Frame E { }\nFrame Holder { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
    for (int r = 0; r < references; ++r)
        text += "{E}\n";
    return text + "}\n";
}

inline std::string NodesX(int references, bool compressed) {
    return compressed ? "xof 0302tzip0032" + XCompressed(NodesXBody(references), 1)
                      : "xof 0302txt 0032\n" + NodesXBody(references);
}

// A .x grid mesh of side × side quads (two triangles each) kept in a library and referenced by
// `frames` frames: each frame builds a copy.
inline std::string InstancedX(int side, int frames) {
    const int across = side + 1;
    std::string text = "xof 0302txt 0032\nLibrary { Mesh Grid { " + std::to_string(across * across) + ";";
    for (int y = 0; y < across; ++y)
        for (int x = 0; x < across; ++x)
            text += " " + std::to_string(x) + ";" + std::to_string(y) + ";0;" + (x == side && y == side ? ";" : ",");
    text += " " + std::to_string(2 * side * side) + ";";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * across + x;
            const bool last = x == side - 1 && y == side - 1;
            text += " 3;" + std::to_string(a) + "," + std::to_string(a + 1) + "," + std::to_string(a + across + 1) +
                    ";, 3;" + std::to_string(a) + "," + std::to_string(a + across + 1) + "," +
                    std::to_string(a + across) + ";" + (last ? ";" : ",");
        }
    text += " } }\n";
    for (int f = 0; f < frames; ++f)
        text += "Frame F" + std::to_string(f) + " { {Grid} }\n";
    return text;
}

// A .x of `frames` frames, each with a one-triangle mesh of its own: many small mesh objects.
inline std::string FramesOfOneTriangleX(int frames) {
    std::string text = "xof 0302txt 0032\n";
    for (int f = 0; f < frames; ++f) {
        const std::string x = std::to_string(f % 100 * 3), y = std::to_string(f / 100 * 3);
        text += "Frame F" + std::to_string(f) + " { Mesh { 3; " + x + ";" + y + ";0;, " + x + ".5;" + y + ";0;, " + x +
                ";" + y + ".5;0;; 1; 3;0,1,2;;; } }\n";
    }
    return text;
}

// An OBJ grid of side × side quads as triangles, in one group or each triangle in a group of its own.
inline std::string GridOBJ(int side, bool groupEach = false) {
    const int across = side + 1;
    std::string text = "g grid\n";
    for (int y = 0; y < across; ++y)
        for (int x = 0; x < across; ++x)
            text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    int group = 0;
    const auto face = [&](int a, int b, int c) {
        if (groupEach)
            text += "g F" + std::to_string(group++) + "\n";
        text += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * across + x + 1;
            face(a, a + 1, a + across + 1);
            face(a, a + across + 1, a + across);
        }
    return text;
}

// An OBJ file of one triangle in each of `groups` groups: each group a surface of its own.
inline std::string GroupsOBJ(int groups) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int g = 0; g < groups; ++g)
        text += "g G" + std::to_string(g) + "\nf 1 2 3\n";
    return text;
}

// An OBJ file of one triangle and then `objects` objects with nothing in them: each a node.
inline std::string BareObjectsOBJ(int objects) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    for (int o = 0; o < objects; ++o)
        text += "o O" + std::to_string(o) + "\n";
    return text;
}

// One face of `corners` corners over three vertices.
inline std::string ManyCornersOBJ(int corners) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
    text.reserve(text.size() + 2 * static_cast<size_t>(corners) + 1);
    for (int c = 0; c < corners; ++c)
        text += c % 3 == 0 ? " 1" : c % 3 == 1 ? " 2" : " 3";
    return text + "\n";
}

// One triangle after `lines` texture coordinate lines and as many normal lines that no face uses,
// each as short as it can be (its components default): the most entries a file's bytes can make.
inline std::string UnusedAttributesOBJ(int lines) {
    std::string text;
    for (int l = 0; l < lines; ++l)
        text += "vt\n";
    for (int l = 0; l < lines; ++l)
        text += "vn\n";
    return text + "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
}

// `groups` "g" lines that get no face, then one triangle.
inline std::string EmptyGroupsOBJ(int groups) {
    std::string text;
    for (int g = 0; g < groups; ++g)
        text += "g x\n";
    return text + "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
}

// A binary STL grid of side × side quads as triangles.
inline std::string GridSTL(int side) {
    std::string out(80, ' ');
    const auto triangles = static_cast<uint32_t>(2 * side * side);
    out += Chunk3DS::Dword(triangles);
    out.reserve(out.size() + 50 * static_cast<size_t>(triangles));
    const auto corner = [](int x, int y) {
        return Chunk3DS::Floats({static_cast<float>(x), static_cast<float>(y), 0.0f});
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            out += Chunk3DS::Floats({0, 0, 1}) + corner(x, y) + corner(x + 1, y) + corner(x + 1, y + 1) +
                   Chunk3DS::Word(0);
            out += Chunk3DS::Floats({0, 0, 1}) + corner(x, y) + corner(x + 1, y + 1) + corner(x, y + 1) +
                   Chunk3DS::Word(0);
        }
    return out;
}

} // namespace import_flood
