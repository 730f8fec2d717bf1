/*
 * Checks the scene's Object through its public calls: building it, saving and loading its
 * surfaces, cloning, bounding boxes, lookup by record id, ray tests and area samples. The fixture
 * gives each test a fresh world with one node, and AddCube ties a cube to that node by a new
 * record in the node's list. Saved bytes serve as the measure of equality: an Object is saved,
 * loaded into another and saved again. Loaded surfaces have no record list until a link step sets
 * it, and ray tests need render surfaces built first, so the order of calls matters throughout.
 */
#include "scene/QorObject.h"

#include "core/QorRandom.h"
#include "core/QorResourceManager.h"
#include "scene/MeshTestSupport.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceMesh.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/NurbsTestSupport.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scene/SceneTestSupport.h"

#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <random>

namespace {

using mesh_test::MakeCube;
using mesh_test::MakeMesh;

// Sizes the buffer from GetSaveSize and expects Save to report exactly that many bytes, so every
// test that saves also checks that the two agree. EXPECT is used because ASSERT needs a function
// returning void.
std::vector<uint8_t> SaveObject(const QorObject& object) {
    std::vector<uint8_t> bytes(static_cast<size_t>(object.GetSaveSize(0)));
    EXPECT_EQ(object.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

// Passes on what Load returns: the bytes consumed, or QOR_LOAD_FAILED. The load buffer is made
// from the vector's own pointer, so the vector must stay alive and unresized during the call.
int LoadObject(QorObject& object, const std::vector<uint8_t>& bytes) {
    return object.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
}

// An Object of the given node holding a unit cube whose record is in the node's list.
class ObjectTest : public ::testing::Test {
protected:
    // The node is made in the body, after both members are initialised; as an initialiser for the
    // node it would be overwritten by nothing, but the world has to exist first in either case.
    ObjectTest() : world(nullptr) { node = scene_test::AddNode(world, world.GetRoot(), "Box"); }

    // Each call adds a new record to the node's list and gives the cube the id that Add returns,
    // so two cubes have different ids unless a test sets them equal. The placement is applied to
    // the vertices before UpdateMesh. The returned pointer is borrowed: it is valid only while the
    // Object keeps the surface.
    QorSurfacePolygonal* AddCube(QorObject& object, const QorMatrix& placement = MatrixIdentity()) {
        auto cube = MakeCube();
        cube->Transform(placement);
        cube->UpdateMesh(0);
        cube->SetSurfaceInfoList(&node->GetSurfaceInfos());
        cube->SetSurfaceInfoId(node->GetSurfaceInfos().Add(new QorSurfaceInfo(nullptr, 1, "Cube")));
        QorSurfacePolygonal* raw = cube.release();
        object.AddSurface(raw);
        return raw;
    }

    // What the renderer does before tracing: a render surface for every surface.
    static void BuildRenderSurfaces(QorObject& object) {
        // The record is used without a null check, so every surface in the Object must have one.
        // Call this after the last surface is added; one added later has no render surface and is
        // passed over by rays.
        for (int i = 0; i < object.GetSurfaceCount(); ++i) {
            QorSurface* surface = object.GetSurface(i);
            surface->GetSurfaceInfo()->SetRenderSurface(surface->BuildRenderSurface(MatrixIdentity(), 0));
        }
    }

    // Must be declared before the node, which comes from it. It also outlives the Objects local to
    // a test body, which hold its address.
    QorWorld world;
    QorWorldNode* node = nullptr;
};

// Id 12345 belongs to no node in this world, so the orphan's generic surface gets no record list.
// The generic surface is kept apart from the others: the count stays 0 and GetSurface(0) is null.
TEST_F(ObjectTest, ConstructionAndGenericSurface) {
    QorObject object(&world, node->GetId());
    EXPECT_EQ(object.GetKind(), QorResource::kObject);
    EXPECT_EQ(object.GetName(), QorString("Object"));
    EXPECT_EQ(object.GetSurfaceCount(), 0);
    ASSERT_NE(object.GetGenericSurface(), nullptr);
    EXPECT_EQ(object.GetGenericSurface()->GetKind(), QorSurface::kGeneric);
    EXPECT_EQ(object.GetGenericSurface()->GetSurfaceInfoList(), &node->GetSurfaceInfos());
    QorObject orphan(&world, 12345);
    EXPECT_EQ(orphan.GetGenericSurface()->GetSurfaceInfoList(), nullptr);
    EXPECT_EQ(object.GetSurface(0), nullptr);
}

// Pins down the stored layout: an 8-byte header that starts with the tag 0x2000, the base
// resource's data, the surface count, then for each surface a 4-byte kind followed by the
// surface's own chunk.
TEST_F(ObjectTest, SaveAndLoadByKind) {
    QorObject object(&world, node->GetId());
    object.SetId(21);
    AddCube(object);
    // The second cube is made different from the first, so surfaces loaded in the wrong order
    // would change the bytes compared at the end.
    AddCube(object)->GetVertices()[0].position.x = -3.0;
    const std::vector<uint8_t> bytes = SaveObject(object);
    // The 12 is the 8-byte header plus the 4-byte surface count, and each 4 is a surface's kind.
    // The first surface's size can stand for both because moving a vertex does not change the
    // size.
    EXPECT_EQ(object.GetSaveSize(0),
              object.QorResource::GetSaveSize(0) + 12 + 2 * (4 + object.GetSurface(0)->GetSaveSize(0)));
    int32_t word;
    std::memcpy(&word, bytes.data(), 4);
    EXPECT_EQ(word, 0x2000);
    // Offset of the surface count. The first surface's kind is 4 bytes further on, and 8 bytes
    // further on is the first word of its chunk, 0x2310 for a polygonal one.
    const size_t count = 8 + static_cast<size_t>(object.QorResource::GetSaveSize(0));
    std::memcpy(&word, bytes.data() + count, 4);
    EXPECT_EQ(word, 2);
    std::memcpy(&word, bytes.data() + count + 4, 4);
    EXPECT_EQ(word, 1);
    std::memcpy(&word, bytes.data() + count + 8, 4);
    EXPECT_EQ(word, 0x2310);

    // Starts with node id -1, so the later link can find the node only through the id read from
    // the bytes. The owner id 21 comes from there too.
    QorObject loaded(&world, -1);
    ASSERT_EQ(LoadObject(loaded, bytes), static_cast<int>(bytes.size()));
    EXPECT_EQ(QorObject::GetLastLoadError(), QorString());
    ASSERT_EQ(loaded.GetSurfaceCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded.GetSurface(i)->GetOwnerObjectId(), 21);
        EXPECT_EQ(loaded.GetSurface(i)->GetRefCount(), 1);
        EXPECT_EQ(loaded.GetSurface(i)->GetSurfaceInfoList(), nullptr);
    }
    // Saved before the link, while the surfaces have no record list: the bytes do not depend on
    // it.
    EXPECT_EQ(SaveObject(loaded), bytes);
    // The node's list is set by the link after all nodes exist.
    loaded.LinkSurfacesToNode();
    EXPECT_EQ(loaded.GetSurface(1)->GetSurfaceInfoList(), &node->GetSurfaceInfos());
    EXPECT_EQ(loaded.GetSurface(1)->GetSurfaceInfo()->GetName(), QorString("Cube"));
}

// Polygonal and NURBS surfaces can be read in this version; every other kind, a kind that
// disagrees with its surface's chunk, and any damage, is refused with a message and adds nothing.
TEST_F(ObjectTest, SurfacesThatCannotBeReadAreRefused) {
    // Each case overwrites one 32-bit word of a good save and leaves the rest intact, so the
    // message expected belongs to that word alone.
    QorObject object(&world, node->GetId());
    AddCube(object);
    const std::vector<uint8_t> good = SaveObject(object);
    const size_t count = 8 + static_cast<size_t>(object.QorResource::GetSaveSize(0));
    struct Case {
        size_t offset;
        int32_t value;
        const char* message;
    };
    // Kinds 2 to 6 are known but disagree with the polygonal chunk that follows, so the surface is
    // reported as damaged; 0, 7 and -9 are outside the known range and are named in the message. A
    // bad count is blamed on the Object's chunk, before any surface is read. The last case spoils
    // the second word of the surface's chunk.
    const Case cases[] = {
        {count + 4, 2, "Surface 0 of the Object is damaged."}, // a polygonal chunk labelled NURBS
        {count + 4, 3, "Surface 0 of the Object is damaged."}, // a polygonal chunk labelled sphere
        {count + 4, 4, "Surface 0 of the Object is damaged."}, // a polygonal chunk labelled quadric
        {count + 4, 5, "Surface 0 of the Object is damaged."}, // a polygonal chunk labelled torus
        {count + 4, 6, "Surface 0 of the Object is damaged."}, // a polygonal chunk labelled height field
        {count + 4, 0, "The Object holds a surface of unknown kind 0: the file is damaged."},
        {count + 4, 7, "The Object holds a surface of unknown kind 7: the file is damaged."},
        {count + 4, -9, "The Object holds a surface of unknown kind -9: the file is damaged."},
        {count, 1000000, "The Object's chunk is damaged."},
        {count, -1, "The Object's chunk is damaged."},
        {count + 12, 0x7FFFFFFF, "Surface 0 of the Object is damaged."},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        QorObject target(&world, -1);
        EXPECT_EQ(LoadObject(target, bytes), QOR_LOAD_FAILED) << c.message;
        EXPECT_EQ(QorObject::GetLastLoadError(), QorString(c.message));
        EXPECT_EQ(target.GetSurfaceCount(), 0);
    }
    // Another tag is passed over.
    std::vector<uint8_t> other = good;
    // Changes the lowest byte of the tag on a little-endian machine: 0x2000 becomes 0x2001. Load
    // still returns the full size, so a reader can go on with whatever follows.
    other[0] = 0x01;
    QorObject target(&world, -1);
    EXPECT_EQ(LoadObject(target, other), static_cast<int>(good.size()));
    EXPECT_EQ(target.GetSurfaceCount(), 0);
}

// An Object mixing both surface kinds that can be stored comes back with each surface of its kind.
TEST_F(ObjectTest, PolygonalAndNurbsSurfacesRoundTrip) {
    QorObject object(&world, node->GetId());
    AddCube(object);
    auto patchSurface = std::make_unique<QorSurfaceNURBS>(nullptr);
    nurbs_test::AddGridPatch(*patchSurface, 3, 3, nurbs_test::FlatGrid);
    object.AddSurface(patchSurface.release());
    const std::vector<uint8_t> bytes = SaveObject(object);

    QorObject loaded(&world, -1);
    ASSERT_EQ(LoadObject(loaded, bytes), static_cast<int>(bytes.size()));
    ASSERT_EQ(loaded.GetSurfaceCount(), 2);
    EXPECT_EQ(loaded.GetSurface(0)->GetKind(), QorSurface::kPolygonal);
    // A mismatch has to end the test here, since the static_cast below is valid only for a NURBS
    // surface.
    ASSERT_EQ(loaded.GetSurface(1)->GetKind(), QorSurface::kNURBS);
    EXPECT_EQ(static_cast<QorSurfaceNURBS*>(loaded.GetSurface(1))->GetPatchCount(), 1);
    EXPECT_EQ(SaveObject(loaded), bytes);
}

// Loads 500 damaged copies of one save, with a fixed seed so that a failure can be repeated. Each
// must be refused or consume between 1 byte and the whole buffer. What does load is then put to
// use, because a bad index might show only when the geometry is walked.
TEST_F(ObjectTest, FuzzLoad) {
    QorObject object(&world, node->GetId());
    AddCube(object);
    const std::vector<uint8_t> seed = SaveObject(object);
    std::mt19937 random(2000);
    int loaded = 0;
    for (int n = 0; n < 500; ++n) {
        std::vector<uint8_t> bytes = seed;
        chunk_test::Damage(bytes, random);
        QorObject target(&world, -1);
        const int result = LoadObject(target, bytes);
        ASSERT_TRUE(result == QOR_LOAD_FAILED || (result > 0 && result <= static_cast<int>(bytes.size())));
        if (result > 0) {
            ++loaded;
            target.GetBoundingBox(MatrixIdentity());
            target.BuildAreaSampler(64);
        }
    }
    // If every copy were refused, the calls on loaded Objects would never have run and the test
    // would show nothing about them.
    EXPECT_GT(loaded, 0);
}

// The sphere adds nothing to the totals: 12 triangles and 8 vertices are those of the cube alone.
// Its reference count of 1 is the Object's own hold on it.
TEST_F(ObjectTest, ClonesAndCopies) {
    QorObject object(&world, node->GetId());
    AddCube(object);
    QorSurface* sphere = object.AddSurface(new QorSurface(nullptr, QorSurface::kSphere));
    EXPECT_EQ(sphere->GetRefCount(), 1);
    EXPECT_EQ(object.GetTriangleCount(), 12);
    EXPECT_EQ(object.GetVertexCount(), 8);
    EXPECT_EQ(object.GetExtraCount(), 0);

    std::unique_ptr<QorObject> empty(object.CloneEmpty(node->GetId()));
    EXPECT_EQ(empty->GetSurfaceCount(), 0);
    EXPECT_EQ(empty->GetName(), QorString("Object"));

    // Only the kinds this version can make are copied.
    QorObject polygonal(&world, node->GetId());
    AddCube(polygonal);
    AddCube(polygonal);
    std::unique_ptr<QorObject> clone(polygonal.Clone(node->GetId()));
    ASSERT_EQ(clone->GetSurfaceCount(), 2);
    EXPECT_NE(clone->GetSurface(0), polygonal.GetSurface(0));
    EXPECT_EQ(clone->GetSurface(0)->GetKind(), QorSurface::kPolygonal);
    // Unlike a loaded Object, a clone needs no separate link: its surfaces already have the node's
    // record list.
    EXPECT_EQ(clone->GetSurface(1)->GetSurfaceInfoList(), &node->GetSurfaceInfos());

    QorObject target(&world, node->GetId());
    AddCube(target);
    // CopyFrom appends and does not replace: one cube plus two copies gives three, and the copies
    // take the target's id as their owner.
    target.CopyFrom(polygonal);
    EXPECT_EQ(target.GetSurfaceCount(), 3);
    EXPECT_EQ(target.GetSurface(2)->GetOwnerObjectId(), target.GetId());
}

// The cubes span x from 0 to 1 and from 3 to 4, so the union runs from 0 to 4. The matrix passed
// to GetBoundingBox moves only the resulting box, here to z = 10, while Transform changes the
// surfaces themselves: scaling x by 2 turns 4 into 8 even under the identity.
TEST_F(ObjectTest, BoundingBoxIsTheUnionOfTheSurfaces) {
    QorObject object(&world, node->GetId());
    EXPECT_FALSE(object.GetBoundingBox(MatrixIdentity()).IsValid());
    AddCube(object);
    AddCube(object, MatrixTranslation(QorVector(3, 0, 0)));
    const QorBoundingBox box = object.GetBoundingBox(MatrixTranslation(QorVector(0, 0, 10)));
    EXPECT_EQ(box.GetMinimum().x, 0.0);
    EXPECT_EQ(box.GetMaximum().x, 4.0);
    EXPECT_EQ(box.GetMinimum().z, 10.0);
    object.Transform(MatrixScaling(2, 1, 1));
    EXPECT_EQ(object.GetBoundingBox(MatrixIdentity()).GetMaximum().x, 8.0);
}

// The box the views ask for every frame is kept, and made again after every kind of change: a
// surface's geometry marked changed, moved whole, copied over or loaded, a surface added, removed,
// taken, put back or replaced. Between changes it is the kept one (a vertex moved without its mark
// does not show), and after each it is the box made afresh.
TEST_F(ObjectTest, OwnBoxIsKeptUntilTheGeometryOrTheListChanges) {
    QorObject object(&world, node->GetId());
    EXPECT_FALSE(object.GetOwnBoundingBox().IsValid());
    QorSurfacePolygonal* first = AddCube(object);
    QorSurfacePolygonal* second = AddCube(object, MatrixTranslation(QorVector(3, 0, 0)));
    // Compares the kept box with one computed from the surfaces at that moment. Validity is part
    // of it, so two empty Objects agree as well.
    const auto same = [&] {
        const QorBoundingBox kept = object.GetOwnBoundingBox();
        const QorBoundingBox fresh = object.GetBoundingBox(MatrixIdentity());
        return kept.IsValid() == fresh.IsValid() && kept.GetMinimum().x == fresh.GetMinimum().x &&
               kept.GetMaximum().x == fresh.GetMaximum().x && kept.GetMinimum().y == fresh.GetMinimum().y &&
               kept.GetMaximum().y == fresh.GetMaximum().y && kept.GetMaximum().z == fresh.GetMaximum().z;
    };
    ASSERT_TRUE(same());
    EXPECT_EQ(object.GetOwnBoundingBox().GetMaximum().x, 4.0);

    // Unmarked, the move is not seen: the box is the one kept.
    second->GetVertices()[0].position.x += 10.0;
    // A fresh box would reach at least x = 13 here, as the second cube starts at 3 and one vertex
    // moved by 10. Getting 4 proves that the kept box was returned. The move is then undone so
    // that the cases below start from the original geometry.
    EXPECT_EQ(object.GetOwnBoundingBox().GetMaximum().x, 4.0);
    second->GetVertices()[0].position.x -= 10.0;

    // Taken before any case runs, so loading it later puts the first cube back to its original
    // place and size.
    const std::vector<uint8_t> saved = [&] {
        std::vector<uint8_t> bytes(static_cast<size_t>(first->GetSaveSize(0)));
        first->Save(bytes.data(), 0);
        return bytes;
    }();
    // The cases run in order, each on the state the last one left. In turn they raise the largest
    // x, lower the smallest y to -2, stretch y to 0 to 7, bring it back to 0 to 1, raise the
    // largest z to 10, drop it to 1, cut the largest x to 1, widen it to 20 and leave no valid
    // box. Reordering them, or adding one, can break a neighbour: the removal, for instance,
    // expects the cube just added at index 2.
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"a vertex moved and marked",
         [&] {
             second->GetVertices()[0].position.x += 5.0;
             second->SetGeometryChanged(true);
         }},
        {"a surface moved whole", [&] { first->Transform(MatrixTranslation(QorVector(0, -2, 0))); }},
        {"a surface copied over",
         [&] {
             auto other = MakeCube();
             other->Transform(MatrixScaling(1, 7, 1));
             first->CopyFrom(*other);
         }},
        {"a surface loaded", [&] { first->Load(QorLoadBuffer(saved.data(), static_cast<int32_t>(saved.size())), 0); }},
        {"a surface added", [&] { AddCube(object, MatrixTranslation(QorVector(0, 0, 9))); }},
        {"a surface removed", [&] { object.RemoveSurfacesByInfoId(object.GetSurface(2)->GetSurfaceInfoId()); }},
        {"a surface taken out",
         [&] {
             // The Object's references pass to the caller, who must release them. Later cases must
             // not use the second cube after this.
             for (const auto& [index, surface] : object.TakeSurfacesByInfoIds({second->GetSurfaceInfoId()}))
                 surface->Release();
         }},
        {"a surface put in place of another",
         [&] {
             auto wide = MakeCube();
             wide->Transform(MatrixScaling(20, 1, 1));
             wide->SetSurfaceInfoId(first->GetSurfaceInfoId());
             // The Object takes over the caller's reference.
             wide->AddRef();
             // The replaced surface comes back with the reference the Object held, so it is
             // released here. It is the first cube, which no later case may touch.
             QorSurface* old = object.ReplaceSurfaceByInfoId(first->GetSurfaceInfoId(), wide.release());
             old->Release();
         }},
        {"every surface removed", [&] { object.RemoveAllSurfaces(); }},
    };
    for (const auto& each : changes) {
        SCOPED_TRACE(each.change);
        // Asking for the box before the change also makes sure that one is kept, so a change that
        // failed to discard it would be caught by the comparison.
        const QorBoundingBox before = object.GetOwnBoundingBox();
        each.make();
        EXPECT_TRUE(same());
        const QorBoundingBox after = object.GetOwnBoundingBox();
        EXPECT_FALSE(before.IsValid() == after.IsValid() && before.GetMinimum().x == after.GetMinimum().x &&
                     before.GetMaximum().x == after.GetMaximum().x && before.GetMinimum().y == after.GetMinimum().y &&
                     before.GetMaximum().y == after.GetMaximum().y && before.GetMaximum().z == after.GetMaximum().z)
            << "the change does not move the box, so the case shows nothing";
    }
}

// Two surfaces share an id here: the search gives the earlier one, while removal takes both. Of
// the four surfaces in the Object, the second cube and the loose one remain.
TEST_F(ObjectTest, FindAndRemoveByInfoId) {
    QorObject object(&world, node->GetId());
    QorSurfacePolygonal* a = AddCube(object);
    AddCube(object);
    QorSurfacePolygonal* c = AddCube(object);
    c->SetSurfaceInfoId(a->GetSurfaceInfoId());
    EXPECT_EQ(object.FindSurfaceByInfoId(a->GetSurfaceInfoId()), a);
    EXPECT_EQ(object.FindSurfaceByInfoId(999), nullptr);
    // A surface without its record is passed over rather than dereferenced.
    QorSurface* loose = object.AddSurface(new QorSurfacePolygonal(nullptr));
    loose->SetSurfaceInfoId(999);
    EXPECT_EQ(object.FindSurfaceByInfoId(999), nullptr);
    object.RemoveSurfacesByInfoId(a->GetSurfaceInfoId());
    EXPECT_EQ(object.GetSurfaceCount(), 2);
    object.RemoveAllSurfaces();
    EXPECT_EQ(object.GetSurfaceCount(), 0);
}

// The calls for many ids must agree with those for one. Five cubes have four different ids, so the
// map has four entries, and for the shared id it holds the surface that FindSurfaceByInfoId gives.
TEST_F(ObjectTest, ManyIdsAreFoundAndRemovedAtOnce) {
    QorObject object(&world, node->GetId());
    std::vector<QorSurfacePolygonal*> cubes;
    for (int i = 0; i < 5; ++i)
        cubes.push_back(AddCube(object));
    // A second surface under the first's id, and one whose record is missing.
    cubes[4]->SetSurfaceInfoId(cubes[0]->GetSurfaceInfoId());
    QorSurface* loose = object.AddSurface(new QorSurfacePolygonal(&node->GetSurfaceInfos()));
    loose->SetSurfaceInfoId(999);
    const auto found = object.MapSurfacesByInfoId();
    EXPECT_EQ(found.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(found.at(cubes[static_cast<size_t>(i)]->GetSurfaceInfoId()),
                  object.FindSurfaceByInfoId(cubes[static_cast<size_t>(i)]->GetSurfaceInfoId()));
    EXPECT_EQ(found.count(999), 0u);

    const int32_t second = cubes[1]->GetSurfaceInfoId();
    // Takes out cubes 0 and 4, which share an id, and cube 2; the unknown 12345 is ignored. The
    // remaining three must keep their order.
    object.RemoveSurfacesByInfoIds({cubes[0]->GetSurfaceInfoId(), cubes[2]->GetSurfaceInfoId(), 12345});
    ASSERT_EQ(object.GetSurfaceCount(), 3);
    EXPECT_EQ(object.GetSurface(0), cubes[1]);
    EXPECT_EQ(object.GetSurface(1), cubes[3]);
    EXPECT_EQ(object.GetSurface(2), loose);

    QorSurfaceInfoList& records = node->GetSurfaceInfos();
    const int32_t before = records.GetCount();
    // Returns how many records were removed, not how many ids were asked for: 12345 matches none,
    // so the result is 1.
    EXPECT_EQ(records.RemoveByIds({second, 12345}), 1);
    EXPECT_EQ(records.GetCount(), before - 1);
    EXPECT_EQ(records.FindById(second), nullptr);
    EXPECT_EQ(records.RemoveByIds({}), 0);
}

// Registered with the resource manager, an Object read with a scene links its surfaces to its
// node once the whole scene is read.
TEST_F(ObjectTest, ManagerReadsObjectsAndLinksThem) {
    QorObject::RegisterResourceKind();
    QorResourceManager source(nullptr);
    auto* object = new QorObject(&world, node->GetId());
    AddCube(*object);
    source.Add(object);
    std::vector<uint8_t> bytes(static_cast<size_t>(source.GetSaveSize(0)));
    ASSERT_EQ(source.Save(bytes.data(), 0), static_cast<int>(bytes.size()));

    QorResourceManager target(nullptr);
    // Set before Load, because the loaded Objects need a world in which to find their node when
    // they are linked.
    target.SetWorld(&world);
    ASSERT_EQ(target.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0),
              static_cast<int>(bytes.size()));
    auto* loaded = dynamic_cast<QorObject*>(target.Find(object->GetId(), false));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetSurfaceCount(), 1);
    EXPECT_EQ(loaded->GetSurface(0)->GetSurfaceInfoList(), nullptr);
    target.FixUpAfterLoad();
    EXPECT_EQ(loaded->GetSurface(0)->GetSurfaceInfoList(), &node->GetSurfaceInfos());
    EXPECT_EQ(loaded->GetSurface(0)->GetOwnerObjectId(), loaded->GetId());
    // The registration is shared by all managers in the process, so it is set back to null to keep
    // it from reaching other tests.
    QorResourceManager::RegisterKind(QorResource::kObject, nullptr);
}

// --- Ray tests through the render surfaces ---

struct ObjectRayCase {
    // One ray and its expected outcome. Origins have w = 1 as points and directions w = 0; the
    // distance is checked only when a hit is expected.
    const char* what;
    QorVector origin;
    QorVector direction;
    bool hit;
    double distance;
};

// The cube fills 0 to 1 on each axis, which gives the distances: from z = 3 down to the top at 1
// is 2, from y = -4 to the front at 0 is 4, and from the centre to x = 1 is 0.5. The last one
// shows that a face is also hit from inside.
TEST_F(ObjectTest, RaysAgainstAUnitCube) {
    QorObject object(&world, node->GetId());
    AddCube(object);
    BuildRenderSurfaces(object);
    const ObjectRayCase cases[] = {
        {"straight down onto the top", QorVector(0.5, 0.5, 3, 1), QorVector(0, 0, -1, 0), true, 2.0},
        {"from -y onto the front", QorVector(0.2, -4, 0.7, 1), QorVector(0, 1, 0, 0), true, 4.0},
        {"from inside outward", QorVector(0.5, 0.5, 0.5, 1), QorVector(1, 0, 0, 0), true, 0.5},
        {"missing beside", QorVector(5, 5, 5, 1), QorVector(0, 0, -1, 0), false, 0},
        {"pointing away", QorVector(0.5, 0.5, 3, 1), QorVector(0, 0, 1, 0), false, 0},
    };
    for (const ObjectRayCase& c : cases) {
        // Counters and hit are new for every case: the counts are compared with 1, and a hit left
        // over from an earlier ray would hide anything farther away.
        int64_t statistics[QorRenderRay::kStatisticsSize] = {};
        QorRenderRay ray;
        ray.statistics = statistics;
        ray.origin = c.origin;
        ray.direction = c.direction;
        QorRenderHit hit;
        EXPECT_EQ(object.IntersectRay(0, ray, hit, 0), c.hit) << c.what;
        EXPECT_EQ(statistics[159], 1) << c.what;
        EXPECT_EQ(statistics[181], c.hit ? 1 : 0) << c.what;
        EXPECT_EQ(statistics[179], c.hit ? 1 : 0) << c.what;
        if (c.hit) {
            EXPECT_EQ(statistics[161], 1) << c.what;
            EXPECT_NEAR(hit.distance, c.distance, 1e-12) << c.what;
        }
        // The shadow ray gets its own empty hit, as one holding the distance just found would
        // leave nothing nearer to find.
        QorRenderHit shadow;
        EXPECT_EQ(object.IntersectShadowRay(0, ray, shadow), c.hit) << c.what;
    }
}

// The second cube's top is at z = -4, 7 units from the origin of the ray, against 2 for the first.
TEST_F(ObjectTest, EverySurfaceIsTestedAndTheNearestHitKept) {
    QorObject object(&world, node->GetId());
    AddCube(object);
    AddCube(object, MatrixTranslation(QorVector(0, 0, -5)));
    BuildRenderSurfaces(object);
    int64_t statistics[QorRenderRay::kStatisticsSize] = {};
    QorRenderRay ray;
    ray.statistics = statistics;
    ray.origin = QorVector(0.5, 0.5, 3, 1);
    ray.direction = QorVector(0, 0, -1, 0);
    QorRenderHit hit;
    EXPECT_TRUE(object.IntersectRay(0, ray, hit, 0));
    EXPECT_NEAR(hit.distance, 2.0, 1e-12);
    // Both volumes are tested; the far cube's lies beyond the hit the near one gave, so only the
    // near one passes and is hit.
    EXPECT_EQ(statistics[QorRenderRay::kCounterVolumeTests], 2);
    EXPECT_EQ(statistics[161], 1);
    EXPECT_EQ(statistics[181], 1);
}

TEST_F(ObjectTest, AllMissesCountOnlyTheObjectAndVolumeTests) {
    QorObject object(&world, node->GetId());
    AddCube(object);
    AddCube(object);
    BuildRenderSurfaces(object);
    int64_t statistics[QorRenderRay::kStatisticsSize] = {};
    QorRenderRay ray;
    ray.statistics = statistics;
    ray.origin = QorVector(10, 10, 10, 1);
    ray.direction = QorVector(1, 0, 0, 0);
    QorRenderHit hit;
    EXPECT_FALSE(object.IntersectRay(0, ray, hit, 0));
    // Adding up every slot shows that no other counter moved: one for the Object and two for the
    // volumes make 3. The empty Object afterwards still counts itself, taking slot 159 to 2.
    int64_t total = 0;
    for (int64_t count : statistics)
        total += count;
    EXPECT_EQ(statistics[159], 1);
    // Each surface's volume is tested and missed.
    EXPECT_EQ(statistics[QorRenderRay::kCounterVolumeTests], 2);
    EXPECT_EQ(total, 3);
    QorObject empty(&world, node->GetId());
    EXPECT_FALSE(empty.IntersectRay(0, ray, hit, 0));
    EXPECT_EQ(statistics[159], 2);
}

TEST_F(ObjectTest, SurfacesWithoutARenderSurfaceArePassedOver) {
    QorObject object(&world, node->GetId());
    AddCube(object);
    object.AddSurface(new QorSurfacePolygonal(nullptr)); // no record at all
    QorRenderRay ray;
    ray.origin = QorVector(0.5, 0.5, 3, 1);
    ray.direction = QorVector(0, 0, -1, 0);
    QorRenderHit hit;
    EXPECT_FALSE(object.IntersectRay(0, ray, hit, 0)); // nothing built yet
    // Built by hand for the cube alone, since BuildRenderSurfaces would dereference the missing
    // record of the second surface.
    object.GetSurface(0)->GetSurfaceInfo()->SetRenderSurface(
        object.GetSurface(0)->BuildRenderSurface(MatrixIdentity(), 0));
    EXPECT_TRUE(object.IntersectRay(0, ray, hit, 0));
    EXPECT_FALSE(object.IntersectShadowRay(0, ray, hit)); // nothing nearer than the hit held
}

// --- Area samples ---

TEST_F(ObjectTest, SingleTriangleTakesExactlyTheRequestedSamples) {
    // A single triangle holds the whole area, so no share is lost to truncation and the count is
    // exact. With legs of 2 along x and 1 along y, a point is inside when x / 2 + y is at most 1;
    // the small margin allows for float rounding.
    QorRandom::Seed(20240611);
    QorObject object(&world, node->GetId());
    auto triangle = MakeMesh({QorVector(0, 0, 0, 1), QorVector(2, 0, 0, 1), QorVector(0, 1, 0, 1)}, {{0, 1, 2}}, {});
    triangle->GetVertices()[1].color = QorColor(2.0f, 0.0f, -1.0f, 1.0f); // beyond 0 to 1 on purpose
    object.AddSurface(triangle.release());
    object.BuildAreaSampler(4096);
    ASSERT_EQ(object.GetAreaSampleCount(), 4096);
    for (const QorAreaSample& s : object.GetAreaSamples()) {
        EXPECT_GE(s.position[0], 0.0f);
        EXPECT_GE(s.position[1], 0.0f);
        EXPECT_LE(s.position[0] / 2.0f + s.position[1], 1.0f + 1e-6f);
        EXPECT_EQ(s.position[2], 0.0f);
        // The normal points against the cross product of the edges from corner 0 to corners 1 and
        // 2, which for this triangle is along +z.
        EXPECT_EQ(s.normal[2], -1.0f);
    }
    object.FreeAreaSamples();
    EXPECT_EQ(object.GetAreaSampleCount(), 0);
}

// A sphere surface contributes no polygonal area. The tiny triangle has an area of 5e-9, which is
// too small to be sampled even when it is the only one.
TEST_F(ObjectTest, NoPolygonalAreaNoSamples) {
    QorObject object(&world, node->GetId());
    object.AddSurface(new QorSurface(nullptr, QorSurface::kSphere));
    object.BuildAreaSampler(4096);
    EXPECT_EQ(object.GetAreaSampleCount(), 0);
    auto tiny = MakeMesh({QorVector(0, 0, 0, 1), QorVector(1e-4, 0, 0, 1), QorVector(0, 1e-4, 0, 1)}, {{0, 1, 2}}, {});
    object.AddSurface(tiny.release());
    object.BuildAreaSampler(4096);
    EXPECT_EQ(object.GetAreaSampleCount(), 0);
}

// Samples per triangle follow the triangles' areas: shares are truncated per surface and per
// running sum, so each triangle is within one sample of its exact share.
TEST_F(ObjectTest, SamplesAreSpreadByArea) {
    QorRandom::Seed(7);
    std::mt19937 random(4096);
    std::uniform_real_distribution<double> size(0.1, 3.0);
    QorObject object(&world, node->GetId());
    std::vector<double> areas;
    std::vector<std::pair<double, double>> offsets;
    for (int s = 0; s < 3; ++s) {
        std::vector<QorVector> points;
        std::vector<std::array<int32_t, 3>> triangles;
        for (int t = 0; t < 10; ++t) {
            const double w = size(random), h = size(random);
            // Each triangle gets its own strip 10 units wide and is at most 3 wide, so a sample's
            // x tells which triangle it came from: x = 121.7 gives 12, the third triangle of the
            // second surface.
            const double x = 10.0 * (s * 10 + t);
            points.push_back(QorVector(x, 0, 0, 1));
            points.push_back(QorVector(x + w, 0, 0, 1));
            points.push_back(QorVector(x, h, 0, 1));
            triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
            areas.push_back(w * h / 2.0);
        }
        object.AddSurface(MakeMesh(points, triangles, {}).release());
    }
    double total = 0.0;
    for (double a : areas)
        total += a;
    const int32_t requested = 20000;
    object.BuildAreaSampler(requested);
    EXPECT_LE(object.GetAreaSampleCount(), requested);
    // Truncating the share of each of the three surfaces loses less than one sample apiece, hence
    // at most 3 in all.
    EXPECT_GE(object.GetAreaSampleCount(), requested - 3);
    std::vector<int> counts(areas.size(), 0);
    for (const QorAreaSample& sample : object.GetAreaSamples()) {
        const int triangle = static_cast<int>(std::floor(sample.position[0] / 10.0));
        ASSERT_GE(triangle, 0);
        ASSERT_LT(triangle, 30);
        ++counts[static_cast<size_t>(triangle)];
    }
    // The tolerance covers both truncations: the surface's share can cost a triangle up to one
    // sample, and the running sum within the surface can shift it by up to one more.
    for (size_t t = 0; t < areas.size(); ++t)
        EXPECT_NEAR(counts[t], areas[t] / total * requested, 2.0) << t;
}

} // namespace
