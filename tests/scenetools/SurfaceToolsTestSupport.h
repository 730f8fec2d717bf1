/*
 * Sets up a small scene of editable and constructed nodes and supplies what a test needs to run a
 * surface tool on it and observe the result. The scene is built in a fixed order: a node with its
 * constructor, then its surfaces, then linking and evaluation, with the primitive first because
 * NURBS surfaces are cloned from its evaluated result. A surface and its record are joined by the
 * record's id, which lookups by name follow. Tools come from the engine's descriptor table and
 * read a selection that the test fills. Effects show in recorded bus messages, undo descriptions
 * and saved bytes.
 */
#pragma once

// The nodes the surface tools are tried on, built directly on a started engine:
//
//   World
//   ├── Editable   editable resource constructor; surfaces A, B, C (polygonal quads of side 1 at
//   │              x 0, 1 and 5: A and B share the positions of the edge x = 1) and N (NURBS plane)
//   ├── Primitive  NURBS plane constructor
//   └── Moved      group translated to (3, 4, 5) ── Inner (editable; quads P at x 0, Q at x 2)

#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrNURBSPlane.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageClient.h"
#include "core/QorMessageManager.h"
#include "core/QorEventManager.h"
#include "engine/DeleteTestSupport.h"
#include "engine/QorClassTable.h"
#include "scene/QorClassDescriptors.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorSurfaceSelection.h"
#include "scenetools/QorSurfaceTool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace surfacetools_test {

// The selection a Surfaces page would hold: records chosen in order. A page lists the records
// again when asked to rebuild, so the selection is cleared then.
class TestSelection : public QorSurfaceSelection {
public:
    TestSelection() = default;
    TestSelection(std::initializer_list<QorSurfaceInfo*> records) : records(records) {}
    int32_t GetSelectedCount() const override { return static_cast<int32_t>(records.size()); }
    // A negative or too large index gives null, so a caller may probe past the end.
    QorSurfaceInfo* GetSelected(int index) const override {
        return index >= 0 && index < GetSelectedCount() ? records[static_cast<size_t>(index)] : nullptr;
    }
    // After a rebuild the count is 0 and GetSelected gives null, so a tool must read what it needs
    // from the selection before asking for one.
    void Rebuild() override {
        ++rebuilds;
        records.clear();
    }
    // Only counted: the chosen records stay selected, unlike after Rebuild.
    void UpdateSurfaceList() override { ++listUpdates; }

    // Borrowed pointers in the order chosen; nothing here deletes them.
    std::vector<QorSurfaceInfo*> records;
    int rebuilds = 0;
    int listUpdates = 0;
};

struct Message {
    std::string sender;
    int32_t id;
    int32_t param;
    bool operator==(const Message& other) const {
        return sender == other.sender && id == other.id && param == other.param;
    }
};

// Lets a failed comparison print messages readably: sender "Box", id 5 and param 2 give Box:5(2).
// It sits in Message's namespace so that argument-dependent lookup finds it.
inline std::ostream& operator<<(std::ostream& out, const Message& m) {
    return out << m.sender << ":" << m.id << "(" << m.param << ")";
}

// Every message of the bus with the sender the event log files it under.
class BusRecorder : public QorMessageClient {
public:
    // The bus holds a pointer to this recorder from here until the destructor, so the recorder
    // must be destroyed before the engine it listens to.
    explicit BusRecorder(QorGlobal& global) : global_(global) { global_.GetBus().AddClient(this); }
    ~BusRecorder() override { global_.GetBus().RemoveClient(this); }
    // The sender is read from the newest event of the log, so this works only if the message was
    // logged before clients are called. The third argument is dropped: messages that differ only
    // in it compare equal.
    int OnMessage(int32_t id, int32_t param, intptr_t) override {
        const QorEventManager& log = global_.GetEventLog();
        messages.push_back({log.GetEvent(log.GetCount() - 1).GetSource().ToStdString(), id, param});
        return 0;
    }
    QorString GetClientName() const override { return QorString("BusRecorder"); }
    // The messages of one sender.
    std::vector<Message> From(const std::string& sender) const {
        std::vector<Message> found;
        for (const Message& m : messages) {
            if (m.sender == sender)
                found.push_back(m);
        }
        return found;
    }

    std::vector<Message> messages;

private:
    QorGlobal& global_;
};

// Public: the tables of cases reach the fixture from their lambdas.
class SurfaceToolsFixture : public delete_test::EngineWords {
public:
    SurfaceToolsFixture() {
        primitive = AddNode("Primitive", QorWorldNode::kKindObject, QorNodeProperties::kTagObject);
        Append<QorModifierCtrNURBSPlane>(*primitive);
        // AddNURBS looks up the final result of this stack, so it has to be evaluated before N is
        // made.
        primitive->GetStack().Evaluate();

        editable = AddEditable("Editable", nullptr);
        AddQuad(*editable, "A", 0.0);
        AddQuad(*editable, "B", 1.0);
        AddQuad(*editable, "C", 5.0);
        AddNURBS(*editable, "N", 0.0);
        Finish(*editable);

        group = AddNode("Moved", QorWorldNode::kKindGroup, 0x8300);
        group->GetTransform().SetTranslate(3.0, 4.0, 5.0, 0.0);
        // Inner is added below a group that is already moved: a point at Inner's local origin lies
        // at (3, 4, 5) in the world, while its quads are built in local coordinates.
        group->UpdateTransform();
        inner = AddEditable("Inner", group);
        AddQuad(*inner, "P", 0.0);
        AddQuad(*inner, "Q", 2.0);
        Finish(*inner);
        // Cleared last, so that the undo steps a test counts are those filed after the setup.
        global.GetHistory().Clear();
    }

    // Gives a node whose editable object has no surfaces yet. Add them with AddQuad or AddNURBS,
    // then call Finish once.
    QorWorldNode* AddEditable(const char* name, QorWorldNode* parent) {
        QorWorldNode* node = AddNode(name, QorWorldNode::kKindObject, QorNodeProperties::kTagObject, parent);
        auto* constructor = Append<QorModifierCtrCollapsed>(*node);
        constructor->AddCollapsedName("Cube");
        auto* object = new QorObject(&World(), node->GetId());
        global.GetResourceManager().Add(object);
        constructor->SetResource(object);
        return node;
    }

    // The node must hold an editable object, since the result is dereferenced directly.
    static QorObject& Held(QorWorldNode& node) { return *QorSurfaceTool::GetEditableObject(node); }

    // A unit quad in the XZ plane from x0 to x0 + 1, its corners' texture channel 0 set to (x, z)
    // and channel 1 to (7, 7).
    QorSurfacePolygonal* AddQuad(QorWorldNode& node, const char* name, double x0) {
        QorSurfaceInfoList& records = node.GetSurfaceInfos();
        auto* mesh = new QorSurfacePolygonal(&records);
        // The record is added first because its id is what ties the mesh to it; SurfaceOf finds
        // the mesh through that id.
        mesh->SetSurfaceInfoId(records.Add(new QorSurfaceInfo(&records, QorSurface::kPolygonal, name)));
        // The first three counts match what is filled below: 4 vertices, 2 triangles and 1 face.
        mesh->AllocateMesh(4, 2, 1, 0, 0);
        // Pairs of x and z, with y left at 0: for x0 = 5 the corners are (5, 0), (6, 0), (6, 1)
        // and (5, 1).
        const double corners[4][2] = {{x0, 0.0}, {x0 + 1.0, 0.0}, {x0 + 1.0, 1.0}, {x0, 1.0}};
        for (int i = 0; i < 4; ++i) {
            QorPolyVertex& v = mesh->GetVertices()[static_cast<size_t>(i)];
            v.Set(QorVector(corners[i][0], 0.0, corners[i][1], 1.0), QorVector(0, 1, 0, 0),
                  static_cast<float>(corners[i][0]), static_cast<float>(corners[i][1]), 0.0f);
            v.uvw[1].u = v.uvw[1].v = 7.0f;
        }
        // Both triangles share the diagonal 0-2 and are wound to agree with the normal (0, 1, 0):
        // for the first, the edge to corner 2, (1, 0, 1), crossed with the edge to corner 1, (1,
        // 0, 0), gives (0, 1, 0).
        mesh->GetTriangles()[0].Set(0, 2, 1);
        mesh->GetTriangles()[1].Set(0, 3, 2);
        mesh->GetFaces()[0].SetQuad(0, 1, 2, 3, 0, 1);
        mesh->UpdateMesh(0);
        mesh->ComputeVertexNormals();
        Held(node).AddSurface(mesh);
        return mesh;
    }

    // A copy of the primitive's NURBS plane moved along x.
    QorSurfaceNURBS* AddNURBS(QorWorldNode& node, const char* name, double x) {
        const auto* result = dynamic_cast<const QorObject*>(
            global.GetResourceManager().Find(primitive->GetStack().GetFinalResultId(), false));
        EXPECT_NE(result, nullptr);
        QorSurfaceInfoList& records = node.GetSurfaceInfos();
        auto* nurbs = static_cast<QorSurfaceNURBS*>(result->GetSurface(0)->Clone());
        // The clone comes from the primitive's result, so its list and id are replaced by those of
        // this node before it joins the object.
        nurbs->SetSurfaceInfoList(&records);
        nurbs->SetSurfaceInfoId(records.Add(new QorSurfaceInfo(&records, QorSurface::kNURBS, name)));
        nurbs->Transform(MatrixTranslation(QorVector(x, 0.0, 0.0, 0.0)));
        Held(node).AddSurface(nurbs);
        return nurbs;
    }

    static void Finish(QorWorldNode& node) {
        // Linking comes before evaluation, and both after the last surface is added.
        Held(node).LinkSurfacesToNode();
        node.GetStack().Evaluate();
    }

    static QorSurfaceInfo* Record(QorWorldNode& node, const char* name) {
        QorSurfaceInfoList& records = node.GetSurfaceInfos();
        for (int i = 0; i < records.GetCount(); ++i) {
            // With duplicate names the first record in the list wins.
            if (records.GetAt(i)->GetName() == QorString(name))
                return records.GetAt(i);
        }
        return nullptr;
    }
    static QorSurface* SurfaceOf(QorWorldNode& node, const char* name) {
        const QorSurfaceInfo* record = Record(node, name);
        return record != nullptr ? Held(node).FindSurfaceByInfoId(record->GetId()) : nullptr;
    }
    static std::vector<std::string> RecordNames(QorWorldNode& node) {
        std::vector<std::string> names;
        QorSurfaceInfoList& records = node.GetSurfaceInfos();
        for (int i = 0; i < records.GetCount(); ++i)
            names.push_back(records.GetAt(i)->GetName().ToStdString());
        return names;
    }
    static std::vector<uint8_t> SavedBytes(const QorWorldNode& node) {
        // The buffer is sized by the node itself, with the same argument that Save gets.
        std::vector<uint8_t> bytes(static_cast<size_t>(node.GetSaveSize(0)));
        node.Save(bytes.data(), 0);
        return bytes;
    }

    // The first byte where two saves differ; -1 when they are the same.
    static long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        // When one save is a prefix of the other, the shorter length is the answer: 10 and 12
        // bytes with the first 10 equal give 10.
        const size_t common = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < common; ++i) {
            if (a[i] != b[i])
                return static_cast<long>(i);
        }
        return a.size() == b.size() ? -1 : static_cast<long>(common);
    }

    // A tool of the registered descriptor of the class.
    std::unique_ptr<QorSurfaceTool> MakeTool(const char* className, QorWorldNode& node,
                                             QorSurfaceSelection& selection) {
        const QorSurfaceToolDescriptorList& descriptors = global.GetSurfaceToolDescriptors();
        for (int i = 0; i < descriptors.GetCount(); ++i) {
            const auto* row = static_cast<const QorSurfaceToolClassRow*>(descriptors.GetAt(i));
            // Compared as std::string, so by content and not by pointer. The tool is handed the
            // address of the caller's selection, which should outlive it.
            if (std::string(row->GetClassName()) == className)
                return std::unique_ptr<QorSurfaceTool>(row->Create(&node.GetSurfaceInfos(), &selection));
        }
        ADD_FAILURE() << "no descriptor of " << className;
        return nullptr;
    }
    template <typename T> std::unique_ptr<T> Make(QorWorldNode& node, QorSurfaceSelection& selection) {
        std::unique_ptr<QorSurfaceTool> tool = MakeTool(T::kClassName, node, selection);
        T* typed = dynamic_cast<T*>(tool.get());
        EXPECT_NE(typed, nullptr);
        // Ownership moves from the base pointer to the typed one; release gives up the tool
        // without deleting it.
        tool.release();
        return std::unique_ptr<T>(typed);
    }

    QorHistoryManager& History() { return global.GetHistory(); }
    std::vector<std::string> UndoDescriptions() {
        std::vector<std::string> texts;
        for (int i = 0; i < History().GetUndoCount(); ++i)
            texts.push_back(History().GetUndoAt(i)->GetDescription().ToStdString());
        return texts;
    }

    QorWorldNode* primitive = nullptr;
    QorWorldNode* editable = nullptr;
    QorWorldNode* group = nullptr;
    QorWorldNode* inner = nullptr;
};

} // namespace surfacetools_test

// The arguments are copied once, so an expression with side effects runs once. Only x, y and z are
// compared, to within the few units in the last place that EXPECT_DOUBLE_EQ allows; w is ignored.
#define EXPECT_VEC_EQ_XYZ(a, b)                                                                                        \
    do {                                                                                                               \
        const QorVector a_ = (a);                                                                                      \
        const QorVector b_ = (b);                                                                                      \
        EXPECT_DOUBLE_EQ(a_.x, b_.x);                                                                                  \
        EXPECT_DOUBLE_EQ(a_.y, b_.y);                                                                                  \
        EXPECT_DOUBLE_EQ(a_.z, b_.z);                                                                                  \
    } while (0)
