/*
 * Gives modifier tests a small evaluation pipeline whose steps can be counted. A stage that
 * generates a grid is appended to a node's stack, a stage that shifts points can follow it, and
 * the object that comes out is looked up by id in the resource manager. Both stages are made
 * through a descriptor, which passes its own address to the new modifier, so the descriptors have
 * to outlive the stacks that hold such modifiers. The registry swaps itself into the stack's
 * static slot on construction and empties that slot on destruction. Tests reach all of this
 * through the fixture, then read the public counters and logs of the stages.
 */
#pragma once

// A recording constructor and deformer for the stack and modifier tests, their descriptors, a
// registry holding them, and a world with a resource manager and one node.

#include "constructors/QorModifierCtrCollapsed.h"
#include "core/QorController.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierDescriptor.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace modifier_test {

// Saving adds this id to 0x6000 to form the chunk tag, giving 0x61F0 for the constructor and
// 0x62F0 for the deformer. Load compares against the same sum, so a changed id makes chunks saved
// earlier look foreign.
constexpr int32_t kConstructorClass = 0x1F0;
constexpr int32_t kDeformerClass = 0x2F0;

template <typename T> class TestDescriptor : public QorModifierDescriptor {
public:
    // Keeps the pointer and not a copy of the text, so the name has to live as long as the
    // descriptor; string literals do.
    TestDescriptor(const char* name, int32_t classId) : name_(name), classId_(classId) {}
    // The caller receives a newly allocated modifier as a raw pointer and must hand it to an
    // owner.
    QorModifier* Create(QorModifierStack* owner, int32_t flag) const override { return new T(owner, this, flag); }
    QorString GetName() const override { return name_; }
    int32_t GetClassId() const override { return classId_; }

private:
    const char* name_;
    int32_t classId_;
};

// Builds an Object with one polygonal grid of the given vertex count (a row of quads) on every
// Modify; counts its runs. With fail set it produces nothing.
class TestConstructor : public QorModifier {
public:
    TestConstructor(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t flag)
        : QorModifier(owner, descriptor, flag) {
        SetName("Test Constructor");
    }
    // The run is counted before the fail test, so a failing run still shows in runs while the
    // context gets no result from it.
    void Modify(QorModifierContext& context) override {
        ++runs;
        if (fail)
            return;
        // A context without a node still yields an object, with a null world, id -1 and a surface
        // that has no info record.
        QorWorldNode* node = context.GetNode();
        auto* object =
            new QorObject(node != nullptr ? node->GetWorld() : nullptr, node != nullptr ? node->GetId() : -1);
        auto* surface = new QorSurfacePolygonal(node != nullptr ? &node->GetSurfaceInfos() : nullptr);
        // The record is kept across runs: a new one is added only on the first run or when the
        // remembered id is no longer in the node's table. Adding one each time would make the
        // table grow with every evaluation.
        if (node != nullptr) {
            if (recordId < 0 || node->GetSurfaceInfos().FindById(recordId) == nullptr) {
                auto* record = new QorSurfaceInfo(&node->GetSurfaceInfos(), QorSurface::kPolygonal, "Grid");
                recordId = node->GetSurfaceInfos().Add(record);
            }
            surface->SetSurfaceInfoId(recordId);
        }
        // Two vertices make a column, so 4 vertices give 2 columns, 2 triangles and 1 quad, and 6
        // give 3 columns, 4 triangles and 2 quads. An odd count loses its last vertex: 5 builds
        // the same grid as 4.
        const int32_t columns = vertices / 2;
        surface->AllocateMesh(columns * 2, (columns - 1) * 2, columns - 1, 0, 0);
        // Column c stores its lower point (y = 0) at index 2c and its upper point (y = 1) at 2c +
        // 1; the faces below rely on this interleaving.
        for (int32_t c = 0; c < columns; ++c) {
            surface->GetVertices()[static_cast<size_t>(2 * c)].Set(QorVector(c, 0, 0, 1), QorVector(0, 0, 1, 0), 0, 0,
                                                                   0);
            surface->GetVertices()[static_cast<size_t>(2 * c + 1)].Set(QorVector(c, 1, 0, 1), QorVector(0, 0, 1, 0), 0,
                                                                       0, 0);
        }
        // For c = 0 the corners are a = 0, b = 2, e = 3, d = 1, giving triangles (0, 2, 3) and (0,
        // 3, 1). Both run counter-clockwise seen from +z, which agrees with the vertex normal (0,
        // 0, 1). The quad names its corners in the same direction, followed by the indices of its
        // two triangles.
        for (int32_t c = 0; c + 1 < columns; ++c) {
            const int32_t a = 2 * c, b = 2 * c + 2, d = 2 * c + 1, e = 2 * c + 3;
            surface->GetTriangles()[static_cast<size_t>(2 * c)].Set(a, b, e);
            surface->GetTriangles()[static_cast<size_t>(2 * c + 1)].Set(a, e, d);
            surface->GetFaces()[static_cast<size_t>(c)].SetQuad(a, b, e, d, 2 * c, 2 * c + 1);
        }
        surface->UpdateMesh(0);
        object->AddSurface(surface);
        context.SetResult(object);
    }
    // The vertex count is copied here because this class does not override CopyFrom. The run
    // counter, the fail switch and the record id start afresh, so the copy registers its own
    // surface record when it first runs on a node.
    QorModifier* Clone(QorModifierStack* owner, int32_t flag) const override {
        auto* copy = new TestConstructor(owner, GetDescriptor(), flag);
        copy->CopyFrom(*this);
        copy->vertices = vertices;
        return copy;
    }
    // The trailing 4 bytes are the vertex count; this sum must match what Save writes, since it
    // goes into the chunk header.
    int32_t GetSaveSize(int flags) const override { return QorChunk::kHeaderSize + GetModifierChunkSize() + 4; }
    int Save(uint8_t* buffer, int offset) const override {
        offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(0x6000 + kConstructorClass),
                                       TestConstructor::GetSaveSize(0));
        offset = SaveModifierChunk(buffer, offset);
        return QorChunk::WriteInt32(buffer, offset, vertices);
    }
    // A chunk with another tag is stepped over by returning its end, which is not a failure. For
    // its own tag the count must lie between 2, the smallest that makes a column, and 1 << 22
    // (4194304), which bounds what Modify will allocate. The field is assigned only after every
    // read has succeeded.
    int Load(const QorLoadBuffer& buffer, int offset) override {
        QorChunkHeader header;
        int next = QorChunk::ReadHeader(buffer, offset, header);
        if (next < 0)
            return QOR_LOAD_FAILED;
        if (!header.Is(static_cast<uint16_t>(0x6000 + kConstructorClass)))
            return header.end;
        const QorLoadBuffer chunk = buffer.Limit(header.end);
        int32_t count = 0;
        if ((next = LoadModifierChunk(chunk, next)) < 0 || QorChunk::ReadInt32(chunk, next, count) < 0 || count < 2 ||
            count > 1 << 22)
            return QOR_LOAD_FAILED;
        vertices = count;
        return header.end;
    }

    int32_t vertices = 4;
    bool fail = false;
    int runs = 0;
    // Id of the surface record in the node's table, or -1 before one has been added.
    int32_t recordId = -1;
};

// Moves every point by "Shift" along x; records which default operations it passed through.
class RecordingDeformer : public QorModifier {
public:
    RecordingDeformer(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t flag)
        : QorModifier(owner, descriptor, flag) {
        SetName("Recording Deformer");
        GetAnimatable().Add(
            new QorController("Shift", QorController::kTypeDouble, 0, 0, &shift, 1, 1, 1, 1, -1e4, 1e4, 1));
    }
    // The large allocation comes before the base call, so when it throws, the run is counted but
    // no surface has been touched.
    void Modify(QorModifierContext& context) override {
        ++runs;
        // A stage that asks the allocator for more than it can give, as a stage of a huge mesh does.
        if (demand > 0)
            working.assign(demand, 0);
        QorModifier::Modify(context);
    }
    // Counts each point although the method is const, which is why the counter is mutable. The w
    // component passes through unchanged.
    QorVector DeformPoint(const QorVector& point) const override {
        ++points;
        return QorVector(point.x + shift, point.y, point.z, point.w);
    }
    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override {
        calls.push_back("polygonal");
        LogSurfaceEvent("RecordingDeformer", "ModifySurfacePolygonal", surface);
        return DeformPolygonalSurface(surface);
    }
    QorSurface* ModifySurfaceNURBS(const QorSurfaceNURBS& surface) override {
        calls.push_back("nurbs");
        LogSurfaceEvent("RecordingDeformer", "ModifySurfaceNURBS", surface);
        return DeformNURBSSurface(surface);
    }
    QorObject* ModifyObject(const QorObject& object) override {
        calls.push_back("object");
        return QorModifier::ModifyObject(object);
    }
    QorResource* ModifyCurves(const QorResource& curves) override {
        calls.push_back("curves");
        return QorModifier::ModifyCurves(curves);
    }
    QorModifier* Clone(QorModifierStack* owner, int32_t flag) const override {
        // CopyFrom is virtual and brings the shift along; counters and the call log stay at their
        // initial values in the copy.
        auto* copy = new RecordingDeformer(owner, GetDescriptor(), flag);
        copy->CopyFrom(*this);
        return copy;
    }
    // A source of another class contributes just the base part, and the shift keeps its value.
    void CopyFrom(const QorModifier& other) override {
        QorModifier::CopyFrom(other);
        if (const auto* same = dynamic_cast<const RecordingDeformer*>(&other))
            shift = same->shift;
    }
    void ResetSourceLinks() override { ++resets; }
    bool DrawGizmo(CQorEditView* view) override {
        calls.push_back("gizmo");
        return false;
    }
    bool DrawInputPolygonal(CQorEditView* view, QorSurfacePolygonal* surface) override {
        calls.push_back("input");
        return false;
    }
    bool DrawOutputSurface(CQorEditView* view, QorSurface* surface) override {
        calls.push_back("output");
        return drawsOutput;
    }
    // The extra 8 bytes hold the shift as a double.
    int32_t GetSaveSize(int flags) const override { return QorChunk::kHeaderSize + GetModifierChunkSize() + 8; }
    int Save(uint8_t* buffer, int offset) const override {
        offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(0x6000 + kDeformerClass),
                                       RecordingDeformer::GetSaveSize(0));
        offset = SaveModifierChunk(buffer, offset);
        return QorChunk::WriteDouble(buffer, offset, shift);
    }
    // Follows the same contract as the constructor's Load: a foreign tag is skipped, and shift
    // changes only once the whole chunk has been read.
    int Load(const QorLoadBuffer& buffer, int offset) override {
        QorChunkHeader header;
        int next = QorChunk::ReadHeader(buffer, offset, header);
        if (next < 0)
            return QOR_LOAD_FAILED;
        if (!header.Is(static_cast<uint16_t>(0x6000 + kDeformerClass)))
            return header.end;
        const QorLoadBuffer chunk = buffer.Limit(header.end);
        double value = 0;
        if ((next = LoadModifierChunk(chunk, next)) < 0 || QorChunk::ReadDouble(chunk, next, value) < 0)
            return QOR_LOAD_FAILED;
        shift = value;
        return header.end;
    }

    double shift = 1.0;
    int runs = 0;
    int resets = 0;
    size_t demand = 0;
    std::vector<char> working;
    bool drawsOutput = false;
    mutable int64_t points = 0;
    // Tags of the hooks in the order they ran. Nothing in this class clears the list, so a test
    // that wants one phase alone has to clear it first.
    std::vector<std::string> calls;

protected:
    // The string must equal the name given to the controller in the constructor, since the binding
    // is made by name.
    void BindParameters() override { GetAnimatable().BindVariable("Shift", &shift); }
};

// A registry of the two test classes and the editable-resource constructor, installed for the
// stack's loads while it lives.
class TestRegistry {
public:
    // The editable-resource descriptor is fetched from the registry in force before the swap, so
    // the lookup has to precede SetRegistry.
    TestRegistry() {
        registry.Register(&constructor);
        registry.Register(&deformer);
        registry.Register(QorModifierStack::GetRegistry().FindByClassId(QorModifierCtrCollapsed::kClassId));
        QorModifierStack::SetRegistry(&registry);
    }
    // The slot is emptied in the destructor body, before the members are destroyed, so the stack
    // is not left with a pointer to a dead registry.
    ~TestRegistry() { QorModifierStack::SetRegistry(nullptr); }
    TestDescriptor<TestConstructor> constructor{"Test Constructor", kConstructorClass};
    TestDescriptor<RecordingDeformer> deformer{"Recording Deformer", kDeformerClass};
    QorModifierRegistry registry;
};

// A world whose resource manager files the results, with one Object node under the root.
class StackFixture : public ::testing::Test {
protected:
    StackFixture() : resources(nullptr), world(nullptr) {
        world.SetResourceManager(&resources);
        node =
            new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
        node->SetName("Node");
        world.GetRoot()->AddChild(node);
    }
    ~StackFixture() override { world.GetRoot()->RemoveChildById(node->GetId(), true); }

    QorModifierStack& Stack() { return node->GetStack(); }
    // The count is set before Append, so any evaluation that the append sets off already uses it.
    TestConstructor* AddConstructor(int32_t vertices = 4) {
        auto* modifier = static_cast<TestConstructor*>(registries.constructor.Create(&Stack(), 0));
        modifier->vertices = vertices;
        Stack().Append(modifier, &registries.constructor, -1);
        return modifier;
    }
    RecordingDeformer* AddDeformer(double shift = 1.0) {
        auto* modifier = static_cast<RecordingDeformer*>(registries.deformer.Create(&Stack(), 0));
        modifier->shift = shift;
        Stack().Append(modifier, &registries.deformer, -1);
        return modifier;
    }
    QorObject* Result(int32_t id) { return dynamic_cast<QorObject*>(resources.Find(id, false)); }
    // Returns -1e9 when there is no object or no surface, far outside the grid's coordinates. The
    // grid puts vertex 0 at x = 0, so any other value was produced by the stages after it. The
    // cast assumes a polygonal surface.
    double FirstX(int32_t id) {
        QorObject* object = Result(id);
        if (object == nullptr || object->GetSurfaceCount() == 0)
            return -1e9;
        return static_cast<QorSurfacePolygonal*>(object->GetSurface(0))->GetVertices()[0].position.x;
    }
    int32_t CachedId(int index) { return Stack().GetEntry(index)->cachedResultId; }

    // Members are destroyed in reverse order: the world first, then the resource manager, and the
    // registry with its descriptors last. Reordering them would let descriptors or resources die
    // while the world still exists.
    TestRegistry registries;
    QorResourceManager resources;
    QorWorld world;
    QorWorldNode* node;
};

} // namespace modifier_test
