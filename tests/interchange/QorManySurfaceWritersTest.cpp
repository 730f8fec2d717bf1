// The writers of an object of several surfaces against files kept from the writers that joined the
// surfaces one at a time: a writer that joins them at once writes the same bytes.

#include "InterchangeTestSupport.h"
#include "interchange/export/QorExportASE.h"
#include "interchange/import/QorImportSTL.h"
#include "interchange/import/QorImportScene.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "platform/QorPrompts.h"
#include "scene/NurbsTestSupport.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using interchange_test::Case;
using interchange_test::ImportFixture;
using interchange_test::ReadAll;

class QorManySurfaceWritersTest : public ImportFixture {
protected:
    QorManySurfaceWritersTest() : scope_(&prompts) {}

    // A node "Many Parts", moved and turned, whose object holds a NURBS patch with sampling levels
    // of its own and then seven polygonal surfaces: single triangles, a quad and a fan, one surface
    // with no vertices, corners shared between surfaces (the ASE writer's weld joins them across
    // surfaces), colours and texture channels per surface, a record showing its second texture
    // channel and surfaces with materials of their own.
    QorWorldNode* ManySurfaceNode() {
        const QorImportScene scene(World(), nullptr);
        QorWorldNode* node = scene.CreateObjectNode(nullptr, "Many Parts");
        QorObject* object = scene.CreateObject(node);
        const auto add = [&](const char* name, int32_t material, int vertices,
                             const std::vector<std::array<int32_t, 3>>& triangles,
                             const std::function<QorVector(int)>& point) {
            QorSurfacePolygonal* surface = QorImportScene::AddSurface(node, object, QorString(name), material);
            const auto count = static_cast<int32_t>(triangles.size());
            surface->AllocateMesh(vertices, count, count, 0, 0);
            for (int i = 0; i < vertices; ++i) {
                QorPolyVertex& v = surface->GetVertices()[static_cast<size_t>(i)];
                v.Set(point(i), QorVector(0, 0, 1, 0), 0.125f * static_cast<float>(i), 0.5f, 0.0f);
                v.uvw[1].u = 0.75f;
                v.uvw[1].v = 0.25f * static_cast<float>(i);
                v.uvw[1].w = 1.0f;
                v.color = QorColor(0.1f * static_cast<float>(i), 0.5f, 1.0f, 1.0f);
            }
            for (int32_t t = 0; t < count; ++t) {
                const std::array<int32_t, 3>& c = triangles[static_cast<size_t>(t)];
                surface->GetTriangles()[static_cast<size_t>(t)].Set(c[0], c[1], c[2]);
                surface->GetFaces()[static_cast<size_t>(t)].SetTriangle(c[0], c[1], c[2], t);
            }
            surface->ComputeTriangleNormals();
            surface->ComputeVertexNormals();
            return surface;
        };
        const auto grid = [](double x0, double y0, double z) {
            return [=](int i) { return QorVector(x0 + (i % 2), y0 + (i / 2) * 0.5, z + 0.25 * i, 1); };
        };
        // First a NURBS patch, which the STL writer samples at its record's levels.
        auto* patch = new QorSurfaceNURBS(&node->GetSurfaceInfos());
        nurbs_test::AddGridPatch(*patch, 4, 4,
                                 [](int u, int v) { return QorVector(-3.0 + u, 2.0 + 0.5 * v, 0.25 * u * v, 1.0); });
        auto* patchRecord = new QorSurfaceInfo(&node->GetSurfaceInfos(), QorSurface::kNURBS, QorString("Patch"));
        patchRecord->SetNURBSLevelU(2);
        patchRecord->SetNURBSLevelV(3);
        patch->SetSurfaceInfoId(node->GetSurfaceInfos().Add(patchRecord));
        object->AddSurface(patch);
        add("Lone", -1, 3, {{0, 1, 2}}, grid(0, 0, 0));
        // Shares its first corners with "Lone".
        add("Quad Top", 2, 4, {{0, 1, 3}, {0, 3, 2}}, grid(0, 0, 0));
        add("Empty", -1, 0, {}, grid(0, 0, 0));
        add("Fan", 3, 5, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}},
            [](int i) { return QorVector(5.0 + std::cos(0.7 * i), -2.0 + std::sin(0.7 * i), 1e-7 * i, 1); });
        add("Far Away", -1, 3, {{2, 1, 0}}, grid(123456.5, -7.25, 3));
        add("Small", 2, 3, {{0, 1, 2}}, grid(1e-6, 2e-6, -1));
        add("Last Face", -1, 3, {{0, 2, 1}}, grid(0.5, 0.5, 0.5));
        object->GetSurface(2)->GetSurfaceInfo()->SetDisplayChannel(1);
        scene.CompleteObjectNode(node, object, "test");
        object->Release();
        QorMatrix place = MatrixIdentity();
        place.m[0][0] = 0.0, place.m[0][1] = -1.0, place.m[1][0] = 1.0, place.m[1][1] = 0.0;
        place.m[3][0] = 10.0, place.m[3][1] = -4.5, place.m[3][2] = 0.25;
        node->SetParentMatrix(place);
        return node;
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    QorScriptedPrompts prompts;

private:
    QorPromptsScope scope_;
    std::string folder_ = vantor_test::MakeTempDir("manyw");
};

TEST_F(QorManySurfaceWritersTest, FilesAreTheKeptBytes) {
    QorWorldNode* node = ManySurfaceNode();
    ASSERT_NE(node, nullptr);
    const QorImportWaveOBJ obj(World(), nullptr);
    ASSERT_TRUE(obj.ExportObject(QorString(Path("parts.obj").c_str()), node));
    const QorImportSTL stl(World());
    ASSERT_TRUE(stl.Write(QorString(Path("parts.stl").c_str()), node, true));
    ASSERT_TRUE(stl.Write(QorString(Path("parts-ascii.stl").c_str()), node, false));
    QorExportASE ase(World(), nullptr);
    ase.settings.exportCameras = 0;
    ase.settings.exportLights = 0;
    ase.settings.exportHelpers = 0;
    ase.settings.nurbsSubdivisions = 2;
    ASSERT_TRUE(ase.Export(QorString(Path("parts.ase").c_str())));

    // The patch's triangles come before the nine of the polygonal surfaces.
    const std::string binary = ReadAll(Path("parts.stl"));
    ASSERT_GE(binary.size(), 84u);
    EXPECT_GT(static_cast<uint8_t>(binary[80]), 9);

    const struct {
        const char* written;
        const char* kept;
    } files[] = {
        {"parts.obj", "many-surfaces-object.obj"},
        {"parts.stl", "many-surfaces-object-binary.stl"},
        {"parts-ascii.stl", "many-surfaces-object-ascii.stl"},
        {"parts.ase", "many-surfaces-object.ase"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.kept);
        const std::string kept = ReadAll(Case(file.kept));
        ASSERT_FALSE(kept.empty());
        EXPECT_TRUE(ReadAll(Path(file.written)) == kept);
    }
}

// The "g" lines of an OBJ file, in order.
std::vector<std::string> GroupLines(const std::string& text) {
    std::vector<std::string> groups;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        if (text.compare(start, 2, "g ") == 0)
            groups.push_back(text.substr(start + 2, end - start - 2));
        start = text.find_first_not_of("\r\n", end);
        if (start == std::string::npos)
            break;
    }
    return groups;
}

// The writers find a surface's record through the list's id index: the first record with the id, as a
// walk of the list finds it, after records renamed, renumbered onto another's id, left without a record
// and added behind the others, between two exports of the same node.
TEST_F(QorManySurfaceWritersTest, EachSurfaceWritesTheFirstRecordWithItsIdAsTheWalkFindsIt) {
    QorWorldNode* node = ManySurfaceNode();
    ASSERT_NE(node, nullptr);
    QorSurfaceInfoList& list = node->GetSurfaceInfos();
    QorResource* result = World()->GetResourceManager()->Find(node->GetStack().GetFinalResultId(), false);
    const auto* object = dynamic_cast<const QorObject*>(result);
    ASSERT_NE(object, nullptr);
    const auto walked = [&] {
        std::vector<std::string> groups;
        for (int s = 0; s < object->GetSurfaceCount(); ++s) {
            if (dynamic_cast<const QorSurfacePolygonal*>(object->GetSurface(s)) == nullptr)
                continue;
            QorString name;
            for (int i = 0; i < list.GetCount(); ++i) {
                if (list.GetAt(i)->GetId() == object->GetSurface(s)->GetSurfaceInfoId()) {
                    name = list.GetAt(i)->GetName();
                    break;
                }
            }
            groups.push_back(QorImportWaveOBJ::MakeObjName(name).ToStdString());
        }
        return groups;
    };
    const QorImportWaveOBJ obj(World(), nullptr);
    const auto exported = [&](const char* file) {
        EXPECT_TRUE(obj.ExportObject(QorString(Path(file).c_str()), node));
        return GroupLines(ReadAll(Path(file)));
    };
    const std::vector<std::string> before = walked();
    ASSERT_EQ(before.size(), 7u);
    ASSERT_EQ(exported("before.obj"), before);
    const std::vector<std::function<void()>> changes = {
        [&] { list.GetAt(3)->SetName("Renamed Third"); },
        // The sixth record takes the second's id: the second, first in order, still answers; the sixth
        // surface is left without a record.
        [&] { list.GetAt(5)->SetId(list.GetAt(1)->GetId()); },
        // A record behind the others with the third's id: the third still answers.
        [&] {
            auto* extra = new QorSurfaceInfo(&list, 1, "Behind");
            list.Add(extra);
            extra->SetId(list.GetAt(2)->GetId());
        },
        // The first of the two with that id goes: the one behind answers now.
        [&] { list.Remove(list.GetAt(2)); },
    };
    for (size_t c = 0; c < changes.size(); ++c) {
        changes[c]();
        EXPECT_EQ(exported("after.obj"), walked()) << "after change " << c;
    }
    EXPECT_NE(walked(), before);
}

} // namespace
