// An import builds its file once, into a trial made for the scene, and moves what it built there:
// what lands is what the reader builds straight into the scene (the same nodes under the same ids,
// each surface and face group taking the material the scene's lines give its name), announced as
// that build announces it.

#include "commands/CommandsTestSupport.h"
#include "commands/QorImportCommands.h"
#include "commands/QorImportDialogModel.h"
#include "commands/QorImportGuard.h"
#include "commands/QorImportTrial.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrResource.h"
#include "core/QorHistoryManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "interchange/Chunk3DS.h"
#include "interchange/import/QorImport3DS.h"
#include "interchange/import/QorImportASE.h"
#include "interchange/import/QorImportSource.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "interchange/import/QorImportX.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using C = interchange_test::Chunk3DS;

// "Existing" is a material of the open scene that the files name too; "Missing" names none.
const char* kLibrary = "newmtl Plain\nKd 0.5 0.5 0.5\nnewmtl Shiny\nKd 0.9 0.1 0.1\nNs 40\n";
const char* kObj = "mtllib move.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                   "o First\nusemtl Plain\nf 1 2 3\ng second\nusemtl Existing\nf 3 2 4\n"
                   "o Second\nusemtl Shiny\nf 1 3 4\ng third\nusemtl Missing\nf 2 4 3\n";
const char* kAse = "*3DSMAX_ASCIIEXPORT 200\n*MATERIAL_LIST {\n*MATERIAL_COUNT 2\n"
                   "*MATERIAL 0 {\n*MATERIAL_NAME \"Existing\"\n}\n"
                   "*MATERIAL 1 {\n*MATERIAL_NAME \"Multi\"\n*NUMSUBMTLS 2\n"
                   "*SUBMATERIAL 0 {\n*MATERIAL_NAME \"Sub0\"\n}\n*SUBMATERIAL 1 {\n*MATERIAL_NAME \"Sub1\"\n}\n}\n}\n"
                   "*GEOMOBJECT {\n*NODE_NAME \"Plain\"\n*MESH {\n*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n"
                   "*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 0\n}\n"
                   "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_MTLID 0\n}\n}\n*MATERIAL_REF 0\n}\n"
                   "*GEOMOBJECT {\n*NODE_NAME \"Multi\"\n*MESH {\n*MESH_NUMVERTEX 3\n*MESH_NUMFACES 2\n"
                   "*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 0\n}\n"
                   "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_MTLID 0\n"
                   "*MESH_FACE 1: A: 2 B: 1 C: 0 *MESH_MTLID 1\n}\n}\n*MATERIAL_REF 1\n}\n";
const char* kX = "xof 0302txt 0032\n"
                 "Frame Box {\n FrameTransformMatrix {\n  1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,30,1;;\n }\n"
                 " Mesh BoxMesh {\n  4;\n  10;20;30;,\n  0;0;0;,\n  10;0;0;,\n  0;10;0;;\n  2;\n"
                 "  3;0,1,2;,\n  3;0,2,3;;\n"
                 "  MeshMaterialList {\n   2;\n   2;\n   0,1;;\n"
                 "   Material {\n    1.0;0.0;0.0;1.0;;\n    20.0;\n    1.0;1.0;1.0;;\n    0.0;0.0;0.0;;\n   }\n"
                 "   Material {\n    0.0;1.0;0.0;1.0;;\n    10.0;\n    1.0;1.0;1.0;;\n    0.0;0.0;0.0;;\n   }\n"
                 "  }\n }\n}\n";

C Mesh3DS(const std::string& name, const std::string& material) {
    const C points(0x4110, C::Word(3) + C::Floats({0, 0, 0, 10, 0, 0, 0, 10, 0}));
    const C used(0x4130, C::String(material) + C::Word(1) + C::Word(0));
    return C(0x4000, C::String(name), {C(0x4100, {}, {points, C(0x4120, C::Word(1) + C::Words({0, 1, 2, 7}), {used})})});
}

C Material3DS(const std::string& name) {
    return C(0xAFFF, {}, {C(0xA000, C::String(name))});
}

std::string File3DS() {
    const C editor(0x3D3D, {},
                   {Material3DS("Gold"), Material3DS("Existing"), Mesh3DS("Ring", "Gold"), Mesh3DS("Bar", "Existing"),
                    Mesh3DS("Pin", "Missing")});
    return C(0x4D4D, {}, {C(0x0002, C::Dword(3)), editor}).Bytes();
}

// What an import left in the scene, by names: every node (id, name, parent), the material each
// of its surface records and face groups names, the resources by kind and name, the undo steps.
struct Landed {
    std::vector<std::string> nodes;
    std::vector<std::string> resources;
    int32_t undos = 0;
};

std::string MaterialName(const QorResourceManager& resources, int32_t id) {
    if (id == -1)
        return "-";
    const QorResource* resource = resources.Find(id, false);
    return resource != nullptr && resource->GetKind() == QorResource::kMaterial ? resource->GetName().ToStdString()
                                                                                : "?" + std::to_string(id);
}

Landed Summary(QorGlobal& global) {
    Landed landed;
    const QorResourceManager& resources = global.GetResourceManager();
    for (QorWorldNode* node : global.GetWorld()->GetNodes(2, false)) {
        std::string line = std::to_string(node->GetId()) + " " + node->GetName().ToStdString() + " under " +
                           (node->GetParent() != nullptr ? node->GetParent()->GetName().ToStdString() : "-");
        QorSurfaceInfoList& records = node->GetSurfaceInfos();
        for (int i = 0; i < records.GetCount(); ++i)
            line += " | " + records.GetAt(i)->GetName().ToStdString() + ": " +
                    MaterialName(resources, records.GetAt(i)->GetMaterialId());
        if (const auto* object =
                dynamic_cast<const QorObject*>(node->GetStack().GetConstructorResource())) {
            for (int s = 0; s < object->GetSurfaceCount(); ++s)
                if (auto* surface = dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(s)))
                    for (int g = 0; g < QorSurfacePolygonal::kGroupCount; ++g)
                        if (surface->GetGroup(g)->materialId != -1)
                            line += " group " + std::to_string(g) + ": " +
                                    MaterialName(resources, surface->GetGroup(g)->materialId);
        }
        landed.nodes.push_back(line);
    }
    for (int32_t kind = 0; kind < QorResourceManager::kKindListCount; ++kind)
        for (const QorResource* resource : resources.GetVisible(kind))
            landed.resources.push_back(std::to_string(kind) + " " + resource->GetName().ToStdString());
    std::sort(landed.resources.begin(), landed.resources.end());
    landed.undos = global.GetHistory().GetUndoCount();
    return landed;
}

struct Format {
    const char* name;
    const char* file;
    std::string (*bytes)();
    const char* word;
    // The reader built straight into the scene, as an import built before it had a trial.
    std::function<bool(QorGlobal&, const QorString&)> buildInScene;
};

const Format kFormats[] = {
    {"Wavefront", "move.obj", [] { return std::string(kObj); }, "importobj",
     [](QorGlobal& global, const QorString& path) {
         return QorImportWaveOBJ(global.GetWorld(), &global.GetScriptManager()).Import(path);
     }},
    {"ASE", "move.ase", [] { return std::string(kAse); }, "importase",
     [](QorGlobal& global, const QorString& path) {
         return QorImportASE(global.GetWorld(), &global.GetScriptManager()).Import(path, true);
     }},
    {"DirectX", "move.x", [] { return std::string(kX); }, "importx",
     [](QorGlobal& global, const QorString& path) {
         return QorImportX(global.GetWorld(), &global.GetScriptManager()).Import(path);
     }},
    {"3D Studio", "move.3ds", File3DS, "import3ds",
     [](QorGlobal& global, const QorString& path) {
         return QorImport3DS(global.GetWorld(), &global.GetScriptManager()).Read(path, nullptr);
     }},
};

class QorImportMoveTest : public CommandsFixture {
protected:
    std::string Write(const Format& format) {
        std::ofstream(Path("move.mtl")) << kLibrary;
        const std::string path = Path(format.file);
        std::ofstream(path, std::ios::binary) << format.bytes();
        return path;
    }
    // A scene with a cube and a material the files name.
    void OpenScene() {
        ASSERT_TRUE(Run("new").done);
        ASSERT_TRUE(Run("create polyCube Keep").done);
        ASSERT_TRUE(Run("Materials.create \"Existing\"").done);
        global.GetHistory().Clear();
    }
};

TEST_F(QorImportMoveTest, WhatLandsIsWhatTheReaderBuildsStraightIntoTheScene) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::string path = Write(format);
        OpenScene();
        {
            const QorImportSource source;
            ASSERT_TRUE(format.buildInScene(global, QorString(path.c_str())));
        }
        const Landed built = Summary(global);

        OpenScene();
        listener->messages.clear();
        ASSERT_TRUE(Run(std::string(format.word) + " -file \"" + path + "\"").done);
        const Landed imported = Summary(global);
        EXPECT_EQ(imported.nodes, built.nodes);
        EXPECT_EQ(imported.resources, built.resources);
        EXPECT_EQ(imported.undos, built.undos);
        // The file's own materials were made, so the comparison compared something.
        EXPECT_GT(imported.resources.size(), size_t{2});
    }
}

// Every node and resource the import brought is announced once, as added; nothing is announced
// as taken out, and the closing messages come last.
TEST_F(QorImportMoveTest, EachNodeAndResourceIsAnnouncedOnceAndTheClosingMessagesLast) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::string path = Write(format);
        OpenScene();
        const int32_t firstNode = global.GetWorld()->GetNextId();
        const int32_t firstResource = global.GetResourceManager().GetNextId();
        listener->messages.clear();
        ASSERT_TRUE(Run(std::string(format.word) + " -file \"" + path + "\"").done);

        std::map<int32_t, int> nodesAdded;
        std::map<int32_t, int> resourcesAdded;
        std::vector<int32_t> tail;
        for (const auto& message : listener->messages) {
            EXPECT_NE(message.id, QOR_MESSAGE_WORLD_NODE_DELETED);
            if (message.id == QOR_MESSAGE_WORLD_NODE_ADDED)
                ++nodesAdded[static_cast<int32_t>(message.data)];
            if (message.id == QOR_MESSAGE_RESOURCE_ADDED)
                ++resourcesAdded[static_cast<int32_t>(message.data)];
            if (message.id == QOR_MESSAGE_UI_WORLD_TREE_UPDATE || message.id == QOR_MESSAGE_UI_VIEW_UPDATE ||
                message.id == QOR_MESSAGE_WORLD_NODE_ADDED || message.id == QOR_MESSAGE_RESOURCE_ADDED)
                tail.push_back(message.id);
        }
        int32_t nodes = 0;
        for (QorWorldNode* node : global.GetWorld()->GetNodes(2, false))
            if (node->GetId() >= firstNode) {
                ++nodes;
                EXPECT_EQ(nodesAdded[node->GetId()], 1) << node->GetName().ToStdString();
            }
        EXPECT_GT(nodes, 0);
        EXPECT_EQ(static_cast<int32_t>(nodesAdded.size()), nodes);
        for (const auto& [id, count] : resourcesAdded) {
            EXPECT_GE(id, firstResource);
            EXPECT_EQ(count, 1) << id;
        }
        ASSERT_GE(tail.size(), size_t{2});
        EXPECT_EQ(tail[tail.size() - 2], QOR_MESSAGE_UI_WORLD_TREE_UPDATE);
        EXPECT_EQ(tail.back(), QOR_MESSAGE_UI_VIEW_UPDATE);
    }
}

// "Reset Scene": the trial is made before "new", and what it built lands in the new scene: a
// material the old scene had is made again by the file's lines, and the scene saves and opens.
TEST_F(QorImportMoveTest, AResetSceneTakesTheBuildAndMakesTheOldScenesMaterialsAgain) {
    const Format& format = kFormats[0];
    const std::string path = Write(format);
    OpenScene();
    ASSERT_TRUE(Run("Materials.create \"Plain\"").done);
    QorImportDialogModel model(global, QorImportCommands::kImportObj);
    model.SetSceneChoice(QorImportDialogModel::kResetScene);
    model.Load(QorString(path.c_str()));
    model.Import();
    EXPECT_EQ(global.GetWorld()->FindNodeByName("Keep", false), nullptr);
    QorWorldNode* first = global.GetWorld()->FindNodeByName("First", false);
    ASSERT_NE(first, nullptr);
    const QorResource* plain = global.GetResourceManager().FindByName("Plain", false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(first->GetSurfaceInfos().GetAt(0)->GetMaterialId(), plain->GetId());
    // "Existing" belonged to the old scene only.
    EXPECT_EQ(global.GetResourceManager().FindByName("Existing", false), nullptr);

    const std::string saved = Path("reset.yvf");
    ASSERT_TRUE(Run("saveas -file \"" + saved + "\"").done);
    ASSERT_TRUE(Run("new").done);
    ASSERT_TRUE(Run("open -file \"" + saved + "\"").done);
    ASSERT_NE(global.GetWorld()->FindNodeByName("Second", false), nullptr);
}

// The constructors of the moved meshes, lights and cameras reach their resources through the
// scene's list: the mesh's gives the Object filed there under its id, and a deleted light's or
// camera's hides the resource filed there, and shows it again when the delete is undone.
TEST_F(QorImportMoveTest, MovedConstructorsReachTheirResourcesThroughTheScenesList) {
    const std::string path = (std::filesystem::path(__FILE__).parent_path().parent_path() / "interchange" / "cases" /
                              "ase-light-parent-before-its-transforms.ase")
                                 .string();
    OpenScene();
    ASSERT_TRUE(Run("importase -file \"" + path + "\"").done);
    QorWorld* world = global.GetWorld();
    QorResourceManager& resources = global.GetResourceManager();

    QorWorldNode* holder = world->FindNodeByName("Holder", false);
    ASSERT_NE(holder, nullptr);
    const auto* mesh = dynamic_cast<const QorModifierCtrCollapsed*>(holder->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->GetResource(), nullptr);
    EXPECT_EQ(mesh->GetResource(), resources.Find(mesh->GetResourceId(), false));

    for (const char* name : {"Lamp", "Eye"}) {
        SCOPED_TRACE(name);
        QorWorldNode* node = world->FindNodeByName(name, false);
        ASSERT_NE(node, nullptr);
        const auto* held = dynamic_cast<const QorModifierCtrResource*>(node->GetStack().GetEntry(0)->modifier);
        ASSERT_NE(held, nullptr);
        const QorResource* resource = resources.Find(held->GetResourceId(), false);
        ASSERT_NE(resource, nullptr);
        node->GetStack().MarkDeleted();
        EXPECT_TRUE(resource->IsHidden());
        node->GetStack().MarkRestored();
        EXPECT_FALSE(resource->IsHidden());
    }
}

// Where the scene has handed out the ids the trial built with (a new scene that made more than the
// old one held), nothing moves: the file is built again, straight into the scene.
TEST_F(QorImportMoveTest, ASceneThatHandedOutTheTrialsIdsGetsTheFileBuiltIntoItInstead) {
    const std::string path = Write(kFormats[0]);
    OpenScene();
    const QorImportSource source;
    QorImportTrial trial(global, false);
    QorImportWaveOBJ reader(trial.GetWorld(), &global.GetScriptManager());
    ASSERT_TRUE(trial.Run([&] { return reader.Import(QorString(path.c_str())); }));
    ASSERT_TRUE(Run("create polyCube Late").done);
    reader.SetWorld(global.GetWorld());
    int builds = 0;
    bool noMemory = false;
    EXPECT_TRUE(QorImportGuard::MoveIn(
        global, trial,
        [&] {
            ++builds;
            return reader.Import(QorString(path.c_str()));
        },
        noMemory));
    EXPECT_EQ(builds, 1);
    EXPECT_FALSE(noMemory);
    EXPECT_TRUE(trial.HoldsSomething());
    QorWorldNode* first = global.GetWorld()->FindNodeByName("First", false);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->GetId(), global.GetWorld()->FindNodeByName("Late", false)->GetId());
    EXPECT_EQ(MaterialName(global.GetResourceManager(), first->GetSurfaceInfos().GetAt(0)->GetMaterialId()), "Plain");
}

} // namespace
