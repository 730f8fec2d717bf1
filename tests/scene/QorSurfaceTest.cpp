/*
 * Checks what the surface base class promises to the code around it: its chunk format, copying,
 * display slots, undo records and the render copies that a surface info record holds. A surface
 * finds its record by id through a list, and a render copy held by a record may answer with that
 * record directly, but only where the lookup would agree. The history manager and the display slot
 * hook are set through static functions, so the tests that install them take them out again.
 * CountedSurface stands in for a render surface to show who deletes it and which motion calls
 * reach it.
 */
#include "scene/QorSurface.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/MeshTestSupport.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scene/SceneTestSupport.h"

#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Loads a chunk from offset 0 and returns the offset after it, or QOR_LOAD_FAILED. The buffer is
// given its real size, so a count or length that runs past the end can be noticed.
int Load(QorSurface& surface, const std::vector<uint8_t>& bytes) {
    return surface.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
}

// Copies the four bytes because the offset need not be aligned for an int32_t. The caller must
// keep offset + 4 within the bytes.
int32_t IntAt(const std::vector<uint8_t>& bytes, size_t offset) {
    int32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// An id or slot of -1 means that none is set. A new surface counts as changed, and it has a
// bounding volume from the start, which the chunk tests use without a null check.
TEST(QorSurface, ConstructionDefaults) {
    QorSurfaceInfoList list;
    const QorSurface surface(&list, QorSurface::kTorus);
    EXPECT_EQ(surface.GetKind(), QorSurface::kTorus);
    EXPECT_EQ(surface.GetBaseKind(), 3);
    EXPECT_EQ(surface.GetBaseName(), QorString("QorSurface"));
    EXPECT_EQ(surface.GetOwnerObjectId(), -1);
    EXPECT_EQ(surface.GetSurfaceInfoId(), -1);
    EXPECT_EQ(surface.GetSurfaceInfoList(), &list);
    EXPECT_EQ(surface.GetDisplaySlot(), -1);
    EXPECT_TRUE(surface.IsGeometryChanged());
    EXPECT_TRUE(surface.IsSecondChanged());
    EXPECT_TRUE(surface.IsUndoEnabled());
    EXPECT_NE(surface.GetBoundingVolume(), nullptr);
    // The base class cannot clone itself, which is why a record for a plain QorSurface holds no
    // second surface in the undo tests.
    EXPECT_EQ(surface.Clone(), nullptr);
    EXPECT_EQ(surface.GetTriangleCount(), 0);
    EXPECT_EQ(surface.GetExtraCount(), 0);
}

TEST(QorSurface, KindNames) {
    // Kinds 1 to 6 have names; 0, 7, 8 and the negative kind below give an empty string.
    const char* names[] = {"", "Polygonal", "NURBS", "Sphere", "Quadric", "Torus", "Height Field", "", ""};
    for (int32_t kind = 0; kind < 9; ++kind)
        EXPECT_EQ(QorSurface::GetKindName(kind), QorString(names[kind])) << kind;
    EXPECT_EQ(QorSurface::GetKindName(-1), QorString(""));
}

TEST(QorSurface, SurfaceInfoIsFoundByIdOrNull) {
    QorSurfaceInfoList list;
    QorSurface surface(&list, QorSurface::kPolygonal);
    EXPECT_EQ(surface.GetSurfaceInfo(), nullptr);
    const int32_t id = list.Add(new QorSurfaceInfo(nullptr, 1, "Body"));
    surface.SetSurfaceInfoId(id);
    ASSERT_NE(surface.GetSurfaceInfo(), nullptr);
    EXPECT_EQ(surface.GetSurfaceInfo()->GetName(), QorString("Body"));
    // The id is looked up in the list, so one that the list never gave out yields null rather than
    // the last record found.
    surface.SetSurfaceInfoId(id + 1);
    EXPECT_EQ(surface.GetSurfaceInfo(), nullptr);
    // Without a list even a valid id must give null.
    surface.SetSurfaceInfoList(nullptr);
    surface.SetSurfaceInfoId(id);
    EXPECT_EQ(surface.GetSurfaceInfo(), nullptr);
}

// Sets up three points joined as a chain 0-1-2. The arrays must be allocated before they are
// written. The coordinates differ so that an offset or a box can be told from its neighbour, and
// the 77 shows whether the spare field is stored as well.
void FillProxy(QorSurface& surface) {
    surface.AllocatePointArrays(3, 2);
    surface.GetProxyPoints()[0] = QorVector(0, 0, 0, 1);
    surface.GetProxyPoints()[1] = QorVector(1, 2, 3, 1);
    surface.GetProxyPoints()[2] = QorVector(-1, 0, 5, 1);
    surface.GetProxySegments()[0].Set(0, 1);
    surface.GetProxySegments()[1].Set(1, 2);
    surface.GetProxySegments()[1].spare = 77;
}

TEST(QorSurface, BaseChunkLayoutAndRoundTrip) {
    QorSurface surface(nullptr, QorSurface::kHeightField);
    surface.SetName("Field");
    surface.SetOwnerObjectId(12);
    surface.SetSurfaceInfoId(3);
    FillProxy(surface);
    // The qualified call asks for the size of the QorBaseClass part alone instead of the whole
    // surface.
    const int32_t base = surface.QorBaseClass::GetSaveSize(0);
    const int32_t volume = surface.GetBoundingVolume()->GetSaveSize(0);
    // A point takes 32 bytes and a segment 16. The 28 are an 8-byte header and five integers:
    // kind, owner id, surface info id, point count and segment count.
    EXPECT_EQ(surface.GetSaveSize(0), base + volume + 32 * 3 + 16 * 2 + 28);
    const std::vector<uint8_t> bytes = mesh_test::SaveBytes(surface);
    ASSERT_EQ(static_cast<int32_t>(bytes.size()), surface.GetSaveSize(0));
    EXPECT_EQ(IntAt(bytes, 0), 0x2100);
    EXPECT_EQ(IntAt(bytes, 8), 0x1010);
    EXPECT_EQ(IntAt(bytes, 8 + static_cast<size_t>(base)), 0x2010);
    // The five integers follow the header and the two nested chunks, so their place moves with the
    // size of those chunks.
    const size_t fields = 8 + static_cast<size_t>(base + volume);
    EXPECT_EQ(IntAt(bytes, fields), QorSurface::kHeightField);
    EXPECT_EQ(IntAt(bytes, fields + 4), 12);
    EXPECT_EQ(IntAt(bytes, fields + 8), 3);
    EXPECT_EQ(IntAt(bytes, fields + 12), 3);
    EXPECT_EQ(IntAt(bytes, fields + 16), 2);
    double y;
    // Skips the five integers (20), the first point (32) and the x of the second (8) to reach its
    // y.
    std::memcpy(&y, bytes.data() + fields + 20 + 32 + 8, 8);
    EXPECT_EQ(y, 2.0);
    // Skips the five integers, three points (96) and the first segment (16); the spare field lies
    // 12 bytes into the second segment.
    EXPECT_EQ(IntAt(bytes, fields + 20 + 96 + 16 + 12), 77);

    // The list is not part of the chunk, so the loaded surface must keep the one it was built
    // with.
    QorSurfaceInfoList list;
    QorSurface loaded(&list, QorSurface::kHeightField);
    ASSERT_EQ(Load(loaded, bytes), static_cast<int>(bytes.size()));
    EXPECT_EQ(mesh_test::SaveBytes(loaded), bytes);
    EXPECT_EQ(loaded.GetSurfaceInfoList(), &list);
    EXPECT_EQ(loaded.GetName(), QorString("Field"));
}

TEST(QorSurface, DamagedBaseChunksAreRefused) {
    QorSurface surface(nullptr, QorSurface::kHeightField);
    FillProxy(surface);
    const std::vector<uint8_t> good = mesh_test::SaveBytes(surface);
    const size_t fields =
        8 + static_cast<size_t>(surface.QorBaseClass::GetSaveSize(0) + surface.GetBoundingVolume()->GetSaveSize(0));
    struct Damage {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // Each case overwrites one integer of a good chunk. Valid point indices are 0 to 2, so 3 is
    // the first one out of range.
    const Damage cases[] = {
        {"another kind", fields, QorSurface::kSphere},
        {"point count beyond the chunk", fields + 12, 1000},
        {"negative point count", fields + 12, -1},
        {"segment count beyond the chunk", fields + 16, 3},
        {"segment to a point past the proxy", fields + 20 + 96 + 4, 3},
        {"segment from a negative point", fields + 20 + 96 + 16, -1},
    };
    QorSurface target(nullptr, QorSurface::kHeightField);
    // A single point of its own lets the loop see that a refused load leaves the target's arrays
    // alone.
    target.AllocatePointArrays(1, 0);
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + d.offset, &d.value, 4);
        EXPECT_EQ(Load(target, bytes), QOR_LOAD_FAILED) << d.what;
        EXPECT_EQ(target.GetProxyPointCount(), 1) << d.what;
    }
    // Fewer points with the same total size: the segments then name points past the proxy.
    std::vector<uint8_t> bytes = good;
    // Two points and four segments take 2 × 32 + 4 × 16 = 128 bytes, the same as the stored 3 × 32
    // + 2 × 16. A check of the size alone would pass; the old segment from 1 to 2 now names a
    // point that no longer exists.
    const int32_t fewer = 2, more = 4;
    std::memcpy(bytes.data() + fields + 12, &fewer, 4);
    std::memcpy(bytes.data() + fields + 16, &more, 4);
    EXPECT_EQ(Load(target, bytes), QOR_LOAD_FAILED);
}

TEST(QorSurface, CopyFromTakesGeometryButKeepsOwnerListAndFlags) {
    QorSurfaceInfoList list, otherList;
    QorSurface source(&otherList, QorSurface::kQuadric);
    source.SetName("Q");
    source.SetSurfaceInfoId(5);
    source.SetOwnerObjectId(8);
    FillProxy(source);
    source.GetBoundingVolume()->SetBox(QorBoundingVolume::kTypeBox, QorVector(0, 0, 0, 1), QorVector(2, 2, 2, 1));
    QorSurface target(&list, QorSurface::kSphere);
    // The owner id and both flags are set to differ from the source or from their defaults,
    // otherwise the checks at the end could not tell a kept value from a copied one.
    target.SetOwnerObjectId(1);
    target.SetGeometryChanged(false);
    target.DisableUndo();
    target.CopyFrom(source);
    EXPECT_EQ(target.GetKind(), QorSurface::kQuadric);
    EXPECT_EQ(target.GetName(), QorString("Q"));
    EXPECT_EQ(target.GetSurfaceInfoId(), 5);
    EXPECT_EQ(target.GetProxyPointCount(), 3);
    EXPECT_EQ(target.GetBoundingVolume()->GetType(), QorBoundingVolume::kTypeBox);
    // The volume is copied, not shared, so changing one surface's volume leaves the other's as it
    // was.
    EXPECT_NE(target.GetBoundingVolume(), source.GetBoundingVolume());
    EXPECT_EQ(target.GetOwnerObjectId(), 1);
    EXPECT_EQ(target.GetSurfaceInfoList(), &list);
    EXPECT_FALSE(target.IsGeometryChanged());
    EXPECT_FALSE(target.IsUndoEnabled());
}

TEST(QorSurface, ProxyBoxAndTransform) {
    QorSurface surface(nullptr, QorSurface::kSphere);
    // With no proxy points there is nothing to enclose, and the box reports itself as invalid.
    EXPECT_FALSE(surface.GetBoundingBox(MatrixIdentity()).IsValid());
    FillProxy(surface);
    const QorBoundingBox box = surface.GetBoundingBox(MatrixTranslation(QorVector(10, 0, 0)));
    // The matrix is applied to the points before they are measured: the smallest x is -1 + 10 = 9.
    EXPECT_EQ(box.GetMinimum().x, 9.0);
    EXPECT_EQ(box.GetMaximum().z, 5.0);
    // Clears the flag that construction set, so that the check below sees Transform raise it.
    surface.SetGeometryChanged(false);
    surface.Transform(MatrixScaling(2, 2, 2));
    EXPECT_TRUE(surface.IsGeometryChanged());
    EXPECT_EQ(surface.GetProxyPoints()[1].y, 4.0);
}

TEST(QorSurface, DisplaySlotIsReleasedAtDestruction) {
    // The hook is a lambda without captures, so it can reach the vector only if that is static.
    static std::vector<int32_t> released;
    QorSurface::SetDisplaySlotRelease([](int32_t slot) { released.push_back(slot); });
    {
        QorSurface with(nullptr, 1);
        with.SetDisplaySlot(42);
        // Its slot is still -1, and the hook must not be called for it.
        QorSurface without(nullptr, 1);
    }
    // The hook belongs to the class and would outlive the test, so it is removed once the block
    // above has destroyed both surfaces.
    QorSurface::SetDisplaySlotRelease(nullptr);
    EXPECT_EQ(released, std::vector<int32_t>{42});
}

// The editor's mesh has a slot and flags of its own: the node's mesh clearing its flag leaves the
// editor's set, and a geometry change marks both.
TEST(QorSurface, EditedDisplaySlotHasItsOwnFlagsAndIsReleased) {
    static std::vector<int32_t> released;
    QorSurface::SetDisplaySlotRelease([](int32_t slot) { released.push_back(slot); });
    {
        QorSurface surface(nullptr, 1);
        EXPECT_EQ(surface.GetEditedDisplaySlot(), -1);
        EXPECT_EQ(surface.GetEditedDisplayChanges(), QorSurface::kEditedRebuild);
        surface.SetGeometryChanged(false);
        EXPECT_EQ(surface.GetEditedDisplayChanges(), QorSurface::kEditedRebuild);
        // Starts from no pending changes, so the colour mark is seen alone and not hidden by the
        // rebuild set at construction.
        surface.ClearEditedDisplayChanges();
        surface.MarkEditedDisplay(QorSurface::kEditedColors);
        EXPECT_EQ(surface.GetEditedDisplayChanges(), QorSurface::kEditedColors);
        EXPECT_FALSE(surface.IsGeometryChanged());
        surface.ClearEditedDisplayChanges();
        surface.SetGeometryChanged(true);
        EXPECT_EQ(surface.GetEditedDisplayChanges(), QorSurface::kEditedRebuild);
        surface.ClearEditedDisplayChanges();
        surface.Transform(MatrixScaling(2, 2, 2));
        EXPECT_EQ(surface.GetEditedDisplayChanges(), QorSurface::kEditedRebuild);
        surface.SetDisplaySlot(7);
        surface.SetEditedDisplaySlot(8);
    }
    QorSurface::SetDisplaySlotRelease(nullptr);
    // The display slot is released before the edited one.
    EXPECT_EQ(released, (std::vector<int32_t>{7, 8}));
}

// --- The generic surface ---

TEST(QorSurfaceGeneric, ChunkWrapsACompleteBaseChunk) {
    // The generic surface adds no data of its own: its chunk is an 8-byte header followed by the
    // base chunk, byte for byte.
    QorSurfaceGeneric generic(nullptr);
    generic.SetName("Generic");
    const std::vector<uint8_t> bytes = mesh_test::SaveBytes(generic);
    std::vector<uint8_t> base(static_cast<size_t>(generic.QorSurface::GetSaveSize(0)));
    ASSERT_EQ(generic.QorSurface::Save(base.data(), 0), static_cast<int>(base.size()));
    ASSERT_EQ(bytes.size(), base.size() + 8);
    EXPECT_EQ(IntAt(bytes, 0), 0x2230);
    EXPECT_EQ(IntAt(bytes, 4), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()), base);
    EXPECT_EQ(IntAt(bytes, 8), 0x2100);
    EXPECT_EQ(IntAt(bytes, 12), static_cast<int32_t>(base.size()));

    QorSurfaceGeneric loaded(nullptr);
    ASSERT_EQ(Load(loaded, bytes), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetName(), QorString("Generic"));
    std::unique_ptr<QorSurfaceGeneric> clone(generic.Clone());
    EXPECT_EQ(clone->GetKind(), QorSurface::kGeneric);
    EXPECT_EQ(mesh_test::SaveBytes(*clone), bytes);
    // One byte short, so the stored length reaches past the end of the buffer and the load must
    // fail.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    EXPECT_EQ(Load(loaded, cut), QOR_LOAD_FAILED);
}

// --- Undo ---

class SurfaceUndoTest : public ::testing::Test {
protected:
    // Installs the history manager and builds a node "Box" with a record "Body". The mesh is tied
    // to that record by list and id, which is where the undo description gets both names.
    SurfaceUndoTest() : history(nullptr), world(nullptr) {
        QorSurface::SetHistoryManager(&history);
        node = scene_test::AddNode(world, world.GetRoot(), "Box");
        const int32_t id = node->GetSurfaceInfos().Add(new QorSurfaceInfo(nullptr, 1, "Body"));
        mesh = mesh_test::MakeCube();
        mesh->SetSurfaceInfoList(&node->GetSurfaceInfos());
        mesh->SetSurfaceInfoId(id);
    }
    ~SurfaceUndoTest() override {
        // Records hold the node and the mesh, so they are cleared while both still exist. The
        // static pointer is reset because the manager dies with the fixture.
        history.Clear();
        QorSurface::SetHistoryManager(nullptr);
    }

    QorHistoryManager history;
    QorWorld world;
    // Lives in the world's tree; the fixture does not delete it.
    QorWorldNode* node = nullptr;
    std::unique_ptr<QorSurfacePolygonal> mesh;
};

TEST_F(SurfaceUndoTest, RecordUndoPushesKind67WithAHiddenClone) {
    mesh->AddRef(); // the test's own reference, so that the record's release does not delete it
    mesh->RecordUndo("Extrude");
    ASSERT_EQ(history.GetUndoCount(), 1);
    const QorHistoryRecord* record = history.GetUndoAt(0);
    // A polygonal surface is recorded as kind 67 and a NURBS surface as kind 68.
    EXPECT_EQ(record->GetKind(), 67);
    EXPECT_EQ(record->GetDescription(), QorString("Surface - Box:Body - Extrude"));
    EXPECT_EQ(record->GetTarget(), node);
    // Slot 0 holds the live mesh and slot 1 a hidden clone with the state before the edit, here
    // the cube's 6 × 2 = 12 triangles.
    EXPECT_EQ(record->GetSurface(0), mesh.get());
    ASSERT_NE(record->GetSurface(1), nullptr);
    EXPECT_NE(record->GetSurface(1), mesh.get());
    EXPECT_TRUE(record->GetSurface(1)->IsHidden());
    EXPECT_EQ(record->GetSurface(1)->GetTriangleCount(), 12);
    EXPECT_EQ(record->GetString(0), QorString("Extrude"));
    history.Clear();
    // The record took a reference of its own and gave it back when cleared, which leaves the one
    // added by the test.
    EXPECT_EQ(mesh->GetRefCount(), 1);
}

TEST_F(SurfaceUndoTest, DisableUndoSuppressesExactlyTheNextRecord) {
    mesh->AddRef();
    // Works once: the next RecordUndo uses up the request instead of pushing a record, and the one
    // after it records again.
    mesh->DisableUndo();
    mesh->RecordUndo("Move");
    EXPECT_EQ(history.GetUndoCount(), 0);
    mesh->RecordUndo("Move");
    EXPECT_EQ(history.GetUndoCount(), 1);
}

TEST_F(SurfaceUndoTest, OnlyPolygonalAndNURBSRecord) {
    QorSurface sphere(&node->GetSurfaceInfos(), QorSurface::kSphere);
    sphere.RecordUndo("Scale");
    EXPECT_EQ(history.GetUndoCount(), 0);
    QorSurface nurbs(&node->GetSurfaceInfos(), QorSurface::kNURBS);
    // The surface lives on the stack, so without this reference the record's release would try to
    // delete it.
    nurbs.AddRef();
    nurbs.RecordUndo("Scale");
    ASSERT_EQ(history.GetUndoCount(), 1);
    EXPECT_EQ(history.GetUndoAt(0)->GetKind(), 68);
    // The base has no clone: the record holds the surface alone.
    EXPECT_EQ(history.GetUndoAt(0)->GetSurface(1), nullptr);
    // No surface info id is set, so the lookup gives null and the name after the colon stays
    // empty. The node's name is still found through the list.
    EXPECT_EQ(history.GetUndoAt(0)->GetDescription(), QorString("Surface - Box: - Scale"));
    // The record points at the local surface and must let go before that leaves scope.
    history.Clear();
}

// --- Render surfaces held by a record ---

struct CountedSurface : QorSurface {
    // Goes up in the constructor and down in the destructor, so a test can tell that a surface was
    // deleted without touching it.
    static int alive;
    // The answer to the start and end calls; true tells the record that the shutter surface has
    // been used and can go.
    bool motionResult = false;
    int motionCalls = 0;
    // Kept only to be compared. The record may delete the surface soon after the call, so it must
    // not be followed later.
    QorSurface* lastStart = nullptr;
    QorSurface* lastEnd = nullptr;
    CountedSurface() : QorSurface(nullptr, kMesh) { ++alive; }
    ~CountedSurface() override { --alive; }
    bool ComputeMotionFromStart(const QorMatrix&, QorSurface* start) override {
        ++motionCalls;
        lastStart = start;
        return motionResult;
    }
    bool ComputeMotionFromEnd(const QorMatrix&, QorSurface* end) override {
        ++motionCalls;
        lastEnd = end;
        return motionResult;
    }
    void ComputeMotionFromBoth(const QorMatrix&, QorSurface* start, QorSurface* end) override {
        ++motionCalls;
        lastStart = start;
        lastEnd = end;
    }
};
int CountedSurface::alive = 0;

TEST(QorSurfaceInfo, RenderSurfacesAreOwnedAndReleased) {
    {
        QorSurfaceInfo record(nullptr, 1, "R");
        record.SetStartSurface(new CountedSurface);
        record.SetRenderSurface(new CountedSurface);
        record.SetEndSurface(new CountedSurface);
        EXPECT_EQ(CountedSurface::alive, 3);
        record.ReleaseRenderSurface();
        // A second release finds nothing to free and must not count down again.
        record.ReleaseRenderSurface();
        EXPECT_EQ(CountedSurface::alive, 2);
        EXPECT_EQ(record.GetRenderSurface(), nullptr);
        // A copy holds none of them, and a record copied over lets its own go.
        QorSurfaceInfo copy(nullptr, 1, "C");
        copy.SetRenderSurface(new CountedSurface);
        // The record still holds its start and end surfaces. The copy's own render surface is
        // deleted here, which takes the count from 3 back to 2.
        copy.CopyFrom(record);
        EXPECT_EQ(copy.GetStartSurface(), nullptr);
        EXPECT_EQ(copy.GetRenderSurface(), nullptr);
        EXPECT_EQ(CountedSurface::alive, 2);
    }
    EXPECT_EQ(CountedSurface::alive, 0);
}

// A render copy a record holds answers GetSurfaceInfo with that record (rays ask it at every hit),
// but only where the list lookup gives that record; a new id or list drops the binding.
TEST(QorSurfaceInfo, HeldRenderCopiesAnswerTheirRecordAsTheListDoes) {
    QorSurfaceInfoList list;
    auto* body = new QorSurfaceInfo(nullptr, 1, "Body");
    auto* lid = new QorSurfaceInfo(nullptr, 1, "Lid");
    const int32_t bodyId = list.Add(body);
    const int32_t lidId = list.Add(lid);
    QorSurfaceInfoList otherList;

    struct Case {
        const char* name;
        QorSurfaceInfoList* copyList;
        int32_t copyId;
        const QorSurfaceInfo* expected;
    };
    // In each case the body record holds the copy, but the expected answer is the one that the
    // copy's own list and id lead to. Being held is not enough to make the body record the answer.
    const Case cases[] = {
        {"the record's own copy", &list, bodyId, body},
        {"a copy filed under another record", &list, lidId, lid},
        {"a copy with an unknown id", &list, lidId + 7, nullptr},
        {"a copy of no list", nullptr, bodyId, nullptr},
        {"a copy of another list", &otherList, bodyId, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes through the start, render and end slots, since each setter has to apply the same
        // rule.
        for (int slot = 0; slot < 3; ++slot) {
            auto* copy = new QorSurface(c.copyList, QorSurface::kMesh);
            copy->SetSurfaceInfoId(c.copyId);
            if (slot == 0)
                body->SetStartSurface(copy);
            else if (slot == 1)
                body->SetRenderSurface(copy);
            else
                body->SetEndSurface(copy);
            EXPECT_EQ(copy->GetSurfaceInfo(), c.expected);
        }
    }

    // Bound, then moved to another record or list: the lookup answers again.
    auto* copy = new QorSurface(&list, QorSurface::kMesh);
    copy->SetSurfaceInfoId(bodyId);
    body->SetRenderSurface(copy);
    ASSERT_EQ(copy->GetSurfaceInfo(), body);
    // The new id must drop the binding, or the copy would go on answering with the body record.
    copy->SetSurfaceInfoId(lidId);
    EXPECT_EQ(copy->GetSurfaceInfo(), lid);
    // Puts the id back first, so that the change of list alone accounts for the null that follows.
    copy->SetSurfaceInfoId(bodyId);
    copy->SetSurfaceInfoList(&otherList);
    EXPECT_EQ(copy->GetSurfaceInfo(), nullptr);
    QorSurface source(&list, QorSurface::kMesh);
    source.SetSurfaceInfoId(lidId);
    copy->SetSurfaceInfoList(&list);
    copy->SetSurfaceInfoId(bodyId);
    // List and id point to the body record again, and setting the copy once more restores the
    // binding that CopyFrom then has to drop.
    body->SetRenderSurface(copy);
    // CopyFrom takes the id of the source but keeps the target's list, so the lookup now leads to
    // the lid.
    copy->CopyFrom(source);
    EXPECT_EQ(copy->GetSurfaceInfo(), lid);
}

TEST(QorSurfaceInfo, MotionFromTheShutterSurfaces) {
    QorSurfaceInfo record(nullptr, 1, "R");
    const QorMatrix m = MatrixIdentity();
    EXPECT_FALSE(record.ComputeMotionFromStart(m)); // nothing to do
    auto* render = new CountedSurface;
    auto* start = new CountedSurface;
    record.SetRenderSurface(render);
    record.SetStartSurface(start);
    // The record returns false here and also after the render surface accepts below. What tells
    // the two apart is whether the start surface is kept.
    EXPECT_FALSE(record.ComputeMotionFromStart(m));
    EXPECT_EQ(render->lastStart, start);
    EXPECT_EQ(record.GetStartSurface(), start); // the render surface declined: kept
    // The render surface now accepts, so the record deletes the start surface after the call. The
    // setting also holds for the end surface that follows.
    render->motionResult = true;
    EXPECT_FALSE(record.ComputeMotionFromStart(m));
    EXPECT_EQ(record.GetStartSurface(), nullptr);

    record.SetEndSurface(new CountedSurface);
    EXPECT_FALSE(record.ComputeMotionFromEnd(m));
    EXPECT_EQ(record.GetEndSurface(), nullptr);

    auto* end = new CountedSurface;
    record.SetEndSurface(end);
    // The start surface is already gone and is passed as null. The end surface is passed on and
    // then released, although this call returns no answer.
    record.ComputeMotionFromBoth(m);
    EXPECT_EQ(render->lastStart, nullptr);
    EXPECT_EQ(render->lastEnd, end);
    EXPECT_EQ(record.GetEndSurface(), nullptr);
    // Only the render surface is left, because the motion calls do not release it.
    EXPECT_EQ(CountedSurface::alive, 1);
    record.ReleaseRenderSurface();
    EXPECT_EQ(CountedSurface::alive, 0);
}

TEST(QorSurface, FuzzBaseChunk) {
    QorSurface surface(nullptr, QorSurface::kTorus);
    FillProxy(surface);
    const std::vector<uint8_t> seed = mesh_test::SaveBytes(surface);
    std::mt19937 random(2100);
    int loaded = 0;
    for (int n = 0; n < 1500; ++n) {
        std::vector<uint8_t> bytes = seed;
        chunk_test::Damage(bytes, random);
        QorSurface target(nullptr, QorSurface::kTorus);
        const int result = Load(target, bytes);
        // A result of 0 is not allowed: a load either fails or moves past at least one byte
        // without leaving the buffer.
        ASSERT_TRUE(result == QOR_LOAD_FAILED || (result > 0 && result <= static_cast<int>(bytes.size())));
        if (result > 0) {
            ++loaded;
            // Damage that still loads must leave segments that name existing points, since they
            // are indices into the point array.
            for (const QorPolyEdge& segment : target.GetProxySegments()) {
                EXPECT_LT(segment.vertices[0], target.GetProxyPointCount());
                EXPECT_LT(segment.vertices[1], target.GetProxyPointCount());
            }
        }
    }
    // Without one chunk that loads, the checks on the segments would never have run.
    EXPECT_GT(loaded, 0);
}

} // namespace
