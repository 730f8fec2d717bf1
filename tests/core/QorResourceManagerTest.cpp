/*
 * Exercises the manager that files resources by id, kind and name, and the chunks in which it and
 * its resources are saved and read back. SaveManager and SaveResource turn live objects into
 * bytes, ManagerChunk assembles a chunk by hand so that it can also be wrong, and ProbeResource
 * reports its destruction into a Fate. The fixture wires one manager to a message recorder, so
 * tests compare the announcements as well as the state. Saved bytes, next id included, serve as
 * the measure of an unchanged manager. Factories are registered for the whole process, so guard
 * objects take them back when a test ends.
 */
#include "core/QorResourceManager.h"

#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "core/QorMessageIds.h"
#include "core/QorResource.h"
#include "core/QorResourceParameters.h"
#include "core/QorWorldLookup.h"
#include "support/TestFiles.h"

#include "BusRecorder.h"

#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using vantor_test::BusRecorder;
using vantor_test::Hex;
using vantor_test::SentMessage;

namespace {

using Bytes = std::vector<uint8_t>;

// Save returns the offset behind the last byte it wrote, so comparing it with the buffer size
// shows that GetSaveSize and Save agree. EXPECT is used because the ASSERT macros cannot stand in
// a function that returns a value. A manager whose save size is -1 must not come here: the cast
// would ask for an enormous vector.
Bytes SaveManager(const QorResourceManager& manager) {
    Bytes bytes(static_cast<size_t>(manager.GetSaveSize(0)));
    EXPECT_EQ(manager.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

// The same check for a single resource. The bytes begin with the resource's own chunk header, so
// the result can be put directly behind the id and kind of a manager record.
Bytes SaveResource(const QorResource& resource) {
    Bytes bytes(static_cast<size_t>(resource.GetSaveSize(0)));
    EXPECT_EQ(resource.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

// The copy goes through memcpy because the offset need not be a multiple of four: a name of odd
// length shifts the fields behind it. The four bytes must already be in the vector, which is not
// extended here.
void PutResourceInt32(Bytes& bytes, size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// The offset is taken before the vector grows, so the value lands in the four new bytes at the
// end.
void AppendInt32(Bytes& bytes, int32_t value) {
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    PutResourceInt32(bytes, at, value);
}

// What happens to a resource: how often it was destroyed and the kind it had then.
struct Fate {
    int destroyed = 0;
    // -1 is no kind, so a probe that is still alive cannot be mistaken for one destroyed as
    // kUnknown, which is 0.
    int32_t kindAtDestruction = -1;
};

class ProbeResource : public QorResource {
public:
    // The fate is optional; without one the probe behaves as a plain resource and reports nothing.
    ProbeResource(int32_t kind, const char* name, Fate* fate = nullptr)
        : QorResource(kind, name, nullptr, -1, nullptr), fate_(fate) {}
    // The body of a derived destructor runs before the base destructor, so GetKind still answers
    // here. What it gives is the kind set just before the deletion, which lets the tests see that
    // a resource was marked kDeleted first. Counting instead of setting a flag makes a double
    // destruction visible as 2.
    ~ProbeResource() override {
        if (fate_ != nullptr) {
            ++fate_->destroyed;
            fate_->kindAtDestruction = GetKind();
        }
    }

private:
    Fate* fate_;
};

// A resource whose parameter table holds two keyed tracks, so that its chunk has some depth.
QorResource* MakeKeyedResource(int32_t kind, const char* name) {
    // The new resource has no references yet. The caller either files it in a manager or ends it
    // with DestroyResource, as the tests that keep it to themselves do.
    auto* resource = new QorResource(kind, name, nullptr, 7, nullptr);
    auto* fov = new QorController("FOV Horizontal", QorController::kTypeDouble, 0, 0, nullptr, 0, 0, 0, 1, 0, 180, 45);
    fov->InsertKey(QorControllerKey(0.0f, 45.0));
    fov->InsertKey(QorControllerKey(10.0f, 60.0, 0.5f, 0.25f));
    // The two tracks go into different tables on purpose of depth: the one with keys at 0 and 10
    // into the resource's own table, the one with its key at 5 into the parameter block's. A query
    // such as HasKeyAt(5.0) is therefore answered from the block alone.
    resource->GetParameterTable().Add(fov);
    auto* red = new QorController("Color.Red", QorController::kTypeFloat, 0, 0, nullptr, 0.95f, 0, 0, 1, 0, 1, 1);
    red->InsertKey(QorControllerKey(5.0f, 0.5));
    resource->GetParameters()->GetParameterTable().Add(red);
    return resource;
}

// One stored record: group kind, id and the resource's chunk.
struct Record {
    // The kind chooses the group and is also written into the record. A value outside 0 to 255
    // matches no group, and the record is left out of the chunk without notice.
    int32_t kind;
    int32_t id;
    Bytes chunk;
};

// Chunk 0x1100 built by hand: the records go into the groups of their kinds, in the given order.
Bytes ManagerChunk(const std::vector<Record>& records, int32_t nextId) {
    // Eight bytes are kept free for the tag and the length, which are filled in at the end when
    // the size is known. Then come 256 groups, each a count followed by its records, and last the
    // next id. Without records that makes 8 + 256 × 4 + 4 = 1036 bytes. Ids are not checked for
    // duplicates or range, so damaged chunks can be built the same way as good ones.
    Bytes bytes(8, 0);
    for (int32_t kind = 0; kind < 256; ++kind) {
        int32_t count = 0;
        for (const Record& record : records)
            count += record.kind == kind ? 1 : 0;
        AppendInt32(bytes, count);
        for (const Record& record : records) {
            if (record.kind != kind)
                continue;
            // In the stored record the id comes before the kind, the other way round than in the
            // Record struct.
            AppendInt32(bytes, record.id);
            AppendInt32(bytes, record.kind);
            bytes.insert(bytes.end(), record.chunk.begin(), record.chunk.end());
        }
    }
    AppendInt32(bytes, nextId);
    PutResourceInt32(bytes, 0, QOR_CHUNK_RESOURCE_MANAGER);
    // The stored length counts the header too, so a reader that skips the chunk adds it to the
    // offset where the chunk began.
    PutResourceInt32(bytes, 4, static_cast<int32_t>(bytes.size()));
    return bytes;
}

Bytes PlainResourceChunk(const char* name) {
    // The kind does not matter here, because a resource's chunk does not hold it; only the
    // manager's record does. The same bytes can therefore stand in a group of any kind. The result
    // is 62 bytes plus the length of the name, so "R" gives 63.
    QorResource resource(0, name, nullptr, -1, nullptr);
    return SaveResource(resource);
}

class ResourceManagerTest : public testing::Test {
protected:
    // The recorder has to be declared before the manager: members are built in order of
    // declaration and destroyed in reverse. The manager can thus take the bus when it is built,
    // and the bus is still there while the manager is being destroyed.
    BusRecorder recorder;
    QorResourceManager manager{recorder.Bus()};

    std::vector<SentMessage> Messages() const { return recorder.messages; }
};

// ---- Id table -------------------------------------------------------------------------------

TEST(QorResourceManagerBuckets, HashInUnsigned32BitArithmetic) {
    // The expected buckets fit (id × 113137 + 1131) mod 16384. For id 1 that is 114268 - 6 × 16384
    // = 15964, and 16385 gives the same because it lies one table length further. The two negative
    // ids are sent to bucket 0 instead: by the formula -1 would give 2682, the bucket of
    // INT32_MAX.
    struct Case {
        int32_t id;
        int32_t bucket;
    } const cases[] = {
        {0, 1131},      {1, 15964},        {2, 14413}, {3, 12862},
        {18982, 2097}, // 18982 × 113137 + 1131 passes 2^31: the signed product would be negative
        {16385, 15964}, {INT32_MAX, 2682}, {-1, 0},    {INT32_MIN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorResourceManager::GetBucket(c.id), c.bucket) << c.id;
}

TEST(QorResourceManagerBuckets, EveryIdLandsInTheTable) {
    std::mt19937 random(4242);
    for (int i = 0; i < 10000; ++i) {
        // The generator yields 32-bit unsigned values, so the cast also produces negative ids, and
        // the range check covers both signs. The fixed seed gives the same ids on every run.
        const int32_t id = static_cast<int32_t>(random());
        const int32_t bucket = QorResourceManager::GetBucket(id);
        EXPECT_GE(bucket, 0);
        EXPECT_LT(bucket, QorResourceManager::kBucketCount);
    }
}

// ---- Adding, finding, counting -----------------------------------------------------------

TEST_F(ResourceManagerTest, IdsStartAtOneAndAreAnnounced) {
    auto* a = new QorResource(QorResource::kTexture, "A", nullptr, -1, nullptr);
    auto* b = new QorResource(QorResource::kShader, "B", nullptr, -1, nullptr);
    auto* c = new QorResource(QorResource::kTexture, "C", nullptr, -1, nullptr);
    EXPECT_EQ(manager.Add(a), 1);
    EXPECT_EQ(manager.Add(b), 2);
    EXPECT_EQ(manager.Add(c), 3);
    EXPECT_EQ(a->GetId(), 1);
    // Filing takes the first reference: a new resource starts with none, and the manager's own
    // makes it one.
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(manager.Find(2, false), b);
    EXPECT_EQ(manager.Find(4, false), nullptr);
    EXPECT_EQ(manager.Find(-1, false), nullptr);
    EXPECT_EQ(manager.GetCount(QorResource::kTexture, false), 2);
    // The index counts within the kind's list, not over all resources. B has another kind, so
    // index 1 among the textures is C, whose id is 3.
    EXPECT_EQ(manager.GetByType(QorResource::kTexture, 1, false, false), c);
    EXPECT_EQ(manager.GetVisible(QorResource::kTexture), (std::vector<QorResource*>{a, c}));

    const std::vector<SentMessage> expected = {
        {"QorResourceManager", QOR_MESSAGE_RESOURCE_ADDED, 255, 1},
        {"QorResourceManager", QOR_MESSAGE_RESOURCE_ADDED, 255, 2},
        {"QorResourceManager", QOR_MESSAGE_RESOURCE_ADDED, 255, 3},
    };
    EXPECT_EQ(Messages(), expected);

    // Finding sends nothing; asked for, it adds a reference.
    EXPECT_EQ(manager.Find(1, true), a);
    // The second reference belongs to the caller of Find and has to be given back with Release.
    // Otherwise the resource would outlive the manager's own.
    EXPECT_EQ(a->GetRefCount(), 2);
    a->Release();
    EXPECT_EQ(Messages().size(), 3u);
}

TEST_F(ResourceManagerTest, ClearStartsIdsAgainAtOne) {
    manager.Add(new QorResource());
    manager.Add(new QorResource());
    manager.Clear();
    EXPECT_EQ(manager.GetNextId(), 1);
    EXPECT_EQ(manager.Add(new QorResource()), 1);
}

// A private manager (a preview's) finds the outer one's resources by id, and nothing else of it: its
// own are out of the outer's name lookups, lists and ids, and it never takes the outer's out.
TEST_F(ResourceManagerTest, APrivateManagerFindsItsOutersResourcesByIdOnly) {
    QorResourceManager own(nullptr);
    // The second argument is the first id the private manager hands out. It keeps the two id
    // ranges apart: the outer resource gets 1 and the private one 1000, so an id tells which of
    // the two managers holds the resource.
    own.SetOuter(&manager, 1000);
    auto* users = new QorResource(QorResource::kMaterial, "Material", nullptr, -1, nullptr);
    auto* mine = new QorResource(QorResource::kMaterial, "Material", nullptr, -1, nullptr);
    const int32_t userId = manager.Add(users);
    EXPECT_EQ(own.Add(mine), 1000);
    EXPECT_EQ(own.Find(userId, false), users);
    EXPECT_EQ(own.Find(1000, false), mine);
    EXPECT_EQ(manager.Find(1000, false), nullptr);
    EXPECT_EQ(manager.FindByName("Material", false), users);
    EXPECT_EQ(own.FindByName("Material", false), mine);
    EXPECT_EQ(manager.GetCount(QorResource::kMaterial, true), 1);
    EXPECT_EQ(own.GetCount(QorResource::kMaterial, true), 1);
    // A reference asked for through the private manager is counted on the outer's resource itself,
    // which goes from 1 to 2.
    EXPECT_EQ(own.Find(userId, true), users);
    EXPECT_EQ(users->GetRefCount(), 2);
    users->Release();
    // Find reaches through to the outer manager but Remove does not. An id that belongs to the
    // outer counts as unknown here, and its resource stays filed there.
    EXPECT_FALSE(own.Remove(userId));
    EXPECT_EQ(manager.Find(userId, false), users);
    EXPECT_EQ(own.GetOuter(), &manager);
    own.Clear();
    // Clear returns to the first id given with SetOuter, not to 1, so ids handed out afterwards
    // still stay clear of the outer's.
    EXPECT_EQ(own.GetNextId(), 1000);
}

// An import's own manager, whose ids follow this one's, hands over what it filed: each resource
// under its id, after this manager's own in each kind's list and in the order of the ids, found by
// id and by name here and nowhere in the staging manager, without a message until announced.
TEST_F(ResourceManagerTest, TakeFiledMovesEveryResourceUnderItsIdAndAnnouncesOnlyWhenAsked) {
    auto* own = new QorResource(QorResource::kMaterial, "Own", nullptr, -1, nullptr);
    manager.Add(own);
    QorResourceManager staging(nullptr);
    // No outer is given, only the first id. With one resource filed in the manager the next id is
    // 2, so the staging ids 2 to 5 can later be taken over unchanged without meeting an id already
    // in use.
    staging.SetOuter(nullptr, manager.GetNextId());
    Fate gone;
    auto* texture = new QorResource(QorResource::kTexture, "Wood", nullptr, -1, nullptr);
    auto* material = new QorResource(QorResource::kMaterial, "Paint", nullptr, -1, nullptr);
    auto* dropped = new ProbeResource(QorResource::kMaterial, "Dropped", &gone);
    auto* later = new QorResource(QorResource::kMaterial, "Varnish", nullptr, -1, nullptr);
    EXPECT_EQ(staging.Add(texture), 2);
    EXPECT_EQ(staging.Add(material), 3);
    EXPECT_EQ(staging.Add(dropped), 4);
    EXPECT_EQ(staging.Add(later), 5);
    // Removing id 4 leaves a gap. The handover must keep the remaining ids as they are and not
    // close it, because other data may already name them.
    staging.Remove(4);
    EXPECT_EQ(gone.destroyed, 1);
    recorder.messages.clear();

    const std::vector<int32_t> ids = manager.TakeFiled(staging);
    // The returned ids are those that were really moved, in rising order. They are what
    // AnnounceIds needs later, once the receiving side is ready for the messages.
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 5}));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(manager.Find(2, false), texture);
    EXPECT_EQ(manager.Find(5, false), later);
    EXPECT_EQ(manager.FindByName("Paint", false), material);
    EXPECT_EQ(manager.FindByName("Varnish", false), later);
    EXPECT_EQ(manager.GetVisible(QorResource::kMaterial), (std::vector<QorResource*>{own, material, later}));
    // The reference changes hands along with the resource. A count of 2 would mean that both
    // managers held it, and it would then outlive its removal.
    EXPECT_EQ(material->GetRefCount(), 1);
    // The next id rises behind the highest id taken over, 5, so that a later Add cannot give out
    // an id that came from the staging manager.
    EXPECT_EQ(manager.GetNextId(), 6);
    EXPECT_EQ(staging.Find(3, false), nullptr);
    EXPECT_EQ(staging.FindByName("Paint", false), nullptr);
    EXPECT_EQ(staging.GetCount(QorResource::kMaterial, true), 0);

    manager.AnnounceIds(ids);
    const std::vector<SentMessage> expected = {
        {"QorResourceManager", QOR_MESSAGE_RESOURCE_ADDED, 255, 2},
        {"QorResourceManager", QOR_MESSAGE_RESOURCE_ADDED, 255, 3},
        {"QorResourceManager", QOR_MESSAGE_RESOURCE_ADDED, 255, 5},
    };
    EXPECT_EQ(Messages(), expected);
    // The moved resources are this manager's to take out; the staging manager holds none.
    EXPECT_TRUE(manager.Remove(3));
    // Clearing the emptied staging manager must not release what it handed over; the texture is
    // still found afterwards.
    staging.Clear();
    EXPECT_EQ(manager.Find(2, false), texture);
}

TEST_F(ResourceManagerTest, AddWithIdMinusOneFilesOnlyInTheKindList) {
    auto* loose = new QorResource(QorResource::kMaterial, "Loose", nullptr, -1, nullptr);
    // Id -1 means filed without an id. The name search walks the id table, so such a resource is
    // not found by name either, yet the list of its kind holds and counts it.
    EXPECT_EQ(manager.AddWithId(loose, -1), -1);
    EXPECT_EQ(manager.GetCount(QorResource::kMaterial, false), 1);
    EXPECT_EQ(manager.FindByName("Loose", false), nullptr);
    EXPECT_EQ(manager.Find(-1, false), nullptr);
    EXPECT_EQ(manager.GetByType(QorResource::kMaterial, 0, false, true), loose);
}

TEST_F(ResourceManagerTest, HiddenResourcesAreFoundButNotCounted) {
    auto* shown = new QorResource(QorResource::kObject, "Shown", nullptr, -1, nullptr);
    auto* hidden = new QorResource(QorResource::kObject, "Hidden", nullptr, -1, nullptr);
    hidden->SetHidden(true);
    manager.Add(hidden);
    manager.Add(shown);
    EXPECT_EQ(manager.Find(hidden->GetId(), false), hidden);
    EXPECT_EQ(manager.FindByName("Hidden", false), hidden);
    EXPECT_EQ(manager.GetCount(QorResource::kObject, false), 1);
    EXPECT_EQ(manager.GetCount(QorResource::kObject, true), 2);
    // With hidden entries left out, the index counts the visible ones only. The hidden resource
    // was filed first, so it is entry 0 of the whole list, while entry 0 of the visible list is
    // the second one filed.
    EXPECT_EQ(manager.GetByType(QorResource::kObject, 0, false, false), shown);
    EXPECT_EQ(manager.GetByType(QorResource::kObject, 1, false, false), nullptr);
    EXPECT_EQ(manager.GetByType(QorResource::kObject, 0, false, true), hidden);
    EXPECT_EQ(manager.GetByType(QorResource::kObject, -1, false, true), nullptr);
    EXPECT_EQ(manager.GetVisible(QorResource::kObject), std::vector<QorResource*>{shown});
    EXPECT_TRUE(manager.GetVisible(QorResource::kTexture).empty());
    // A kind outside the table gives an empty answer rather than an access outside the lists. The
    // same goes for kinds 300 and -2 in the calls below.
    EXPECT_TRUE(manager.GetVisible(-2).empty());
    EXPECT_EQ(manager.GetCount(300, true), 0);
    EXPECT_EQ(manager.GetByType(-2, 0, false, true), nullptr);
}

// Names are compared byte for byte; with several matches the last one met in bucket order wins,
// and id 1 lies in a later bucket than id 2.
TEST_F(ResourceManagerTest, FindByNameIsCaseSensitiveAndTakesTheLastInBucketOrder) {
    auto* first = new QorResource(0, "Wood", nullptr, -1, nullptr);
    auto* second = new QorResource(0, "Wood", nullptr, -1, nullptr);
    manager.Add(first);
    manager.Add(second);
    // This guards the assumption the expected result rests on. Id 1 lies in bucket 15964 and id 2
    // in 14413, so the first resource wins although it was filed earlier. If the hash changed,
    // this line would fail before the lookup does.
    ASSERT_GT(QorResourceManager::GetBucket(1), QorResourceManager::GetBucket(2));
    EXPECT_EQ(manager.FindByName("Wood", false), first);
    EXPECT_EQ(manager.FindByName("wood", false), nullptr);
    EXPECT_EQ(manager.FindByName("Woo", false), nullptr);
    EXPECT_EQ(manager.FindByName("Wood", true), first);
    EXPECT_EQ(first->GetRefCount(), 2);
    first->Release();
}

// In a bucket two resources share, the one filed later wins, whichever has the lower id or the
// earlier kind; one filed without an id is never found by name.
TEST_F(ResourceManagerTest, FindByNameTakesTheLaterFiledOfASharedBucket) {
    auto* earlier = new QorResource(QorResource::kMaterial, "Stone", nullptr, -1, nullptr);
    auto* later = new QorResource(QorResource::kObject, "Stone", nullptr, -1, nullptr);
    auto* loose = new QorResource(QorResource::kCurves, "Stone", nullptr, -1, nullptr);
    manager.AddWithId(earlier, 3);
    // Ids 3 and 16387 both fall into bucket 12862, so only the order of filing can decide between
    // them. The later one has the higher id but the lower kind, so a search that went through the
    // kind lists could find a different winner.
    manager.AddWithId(later, 3 + 16384);
    manager.AddWithId(loose, -1);
    ASSERT_EQ(QorResourceManager::GetBucket(3), QorResourceManager::GetBucket(3 + 16384));
    EXPECT_EQ(manager.FindByName("Stone", false), later);
    manager.Remove(3 + 16384);
    EXPECT_EQ(manager.FindByName("Stone", false), earlier);
    manager.Remove(3);
    EXPECT_EQ(manager.FindByName("Stone", false), nullptr);
}

// ---- Replace, remove, destruction --------------------------------------------------------

// Two resources 16384 ids apart share a bucket; replacing one leaves the other in its place.
TEST_F(ResourceManagerTest, ReplaceTakesOnlyTheMatchingIdOfASharedBucket) {
    Fate oldFate;
    Fate neighbourFate;
    auto* old = new ProbeResource(QorResource::kObject, "Old", &oldFate);
    auto* neighbour = new ProbeResource(QorResource::kObject, "Neighbour", &neighbourFate);
    manager.AddWithId(old, 3);
    manager.AddWithId(neighbour, 3 + 16384);
    ASSERT_EQ(QorResourceManager::GetBucket(3), QorResourceManager::GetBucket(3 + 16384));
    recorder.messages.clear();

    auto* replacement = new QorResource(QorResource::kCurves, "New", nullptr, -1, nullptr);
    // The deletion is announced before the addition, both under the same id, so a listener that
    // drops its entry on the first message can build a new one on the second.
    EXPECT_TRUE(manager.Replace(replacement, 3));

    const std::vector<SentMessage> expected = {
        {"QorResourceManager", QOR_MESSAGE_RESOURCE_DELETED, 255, 3},
        {"QorResourceManager", QOR_MESSAGE_RESOURCE_ADDED, 255, 3},
    };
    EXPECT_EQ(Messages(), expected);
    EXPECT_EQ(oldFate.destroyed, 1);
    // The kind is set to kDeleted before the object is destroyed, so code that runs during the
    // destruction can tell a dying resource from a live one.
    EXPECT_EQ(oldFate.kindAtDestruction, QorResource::kDeleted);
    EXPECT_EQ(neighbourFate.destroyed, 0);
    EXPECT_EQ(manager.Find(3, false), replacement);
    EXPECT_EQ(manager.Find(3 + 16384, false), neighbour);
    EXPECT_EQ(replacement->GetId(), 3);
    EXPECT_EQ(replacement->GetRefCount(), 1);
    // Filed under its own kind, not the old resource's.
    EXPECT_EQ(manager.GetCount(QorResource::kObject, true), 1);
    EXPECT_EQ(manager.GetByType(QorResource::kCurves, 0, false, true), replacement);
}

// Replacing an id that nothing carries used to announce a replacement and leak the resource.
TEST_F(ResourceManagerTest, ReplaceOfAnUnknownIdFilesAndSendsNothing) {
    manager.Add(new QorResource());
    recorder.messages.clear();
    Fate fate;
    auto* resource = new ProbeResource(QorResource::kTexture, "Orphan", &fate);
    // Id 16385 shares a bucket with id 1, which is filed. The lookup has to compare the ids
    // themselves; a bucket that is merely occupied would make this call succeed.
    EXPECT_FALSE(manager.Replace(resource, 16385));
    EXPECT_FALSE(manager.Replace(resource, -1));
    EXPECT_TRUE(Messages().empty());
    // A refused replacement leaves the resource with the caller: no reference taken and no id set.
    // That is why the test destroys it itself further down.
    EXPECT_EQ(resource->GetRefCount(), 0);
    EXPECT_EQ(resource->GetId(), -1);
    EXPECT_EQ(manager.GetCount(QorResource::kTexture, true), 0);
    // Id 1 is in use here, so it is the null resource that is refused, and the resource filed
    // under the id is not taken out for it.
    EXPECT_FALSE(manager.Replace(nullptr, 1));
    QorResourceManager::DestroyResource(resource);
    EXPECT_EQ(fate.destroyed, 1);
}

TEST_F(ResourceManagerTest, ReplaceWithItselfKeepsOneReference) {
    auto* resource = new QorResource(QorResource::kLight, "Lamp", nullptr, -1, nullptr);
    const int32_t id = manager.Add(resource);
    // The manager's reference is the only one. If it were released before the resource is taken in
    // again, the resource would be destroyed in the middle of its own replacement.
    EXPECT_TRUE(manager.Replace(resource, id));
    EXPECT_EQ(resource->GetRefCount(), 1);
    EXPECT_EQ(manager.Find(id, false), resource);
    EXPECT_EQ(manager.GetCount(QorResource::kLight, true), 1);
}

TEST_F(ResourceManagerTest, RemoveAnnouncesAndReleases) {
    Fate fate;
    const int32_t id = manager.Add(new ProbeResource(QorResource::kShader, "S", &fate));
    recorder.messages.clear();
    EXPECT_TRUE(manager.Remove(id));
    EXPECT_EQ(fate.destroyed, 1);
    const std::vector<SentMessage> expected = {{"QorResourceManager", QOR_MESSAGE_RESOURCE_DELETED, 255, id}};
    EXPECT_EQ(Messages(), expected);
    EXPECT_EQ(manager.Find(id, false), nullptr);
    EXPECT_EQ(manager.GetCount(QorResource::kShader, true), 0);
}

TEST_F(ResourceManagerTest, RemoveOfAnUnknownIdSendsNothing) {
    manager.Add(new QorResource());
    recorder.messages.clear();
    EXPECT_FALSE(manager.Remove(2));
    EXPECT_FALSE(manager.Remove(-1));
    EXPECT_TRUE(Messages().empty());
}

// A resource that another holder keeps outlives its removal; its last release destroys it with
// kind 8 and sends nothing.
TEST_F(ResourceManagerTest, LastReleaseDetachesSilently) {
    Fate fate;
    auto* resource = new ProbeResource(QorResource::kTexture, "Kept", &fate);
    const int32_t id = manager.Add(resource);
    // The extra reference brings the count to 2. Remove gives back the manager's one, and the
    // object lives on with the other although no lookup finds it any more.
    resource->AddRef();
    manager.Remove(id);
    EXPECT_EQ(fate.destroyed, 0);
    recorder.messages.clear();
    resource->Release();
    EXPECT_EQ(fate.destroyed, 1);
    EXPECT_EQ(fate.kindAtDestruction, QorResource::kDeleted);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ResourceManagerTest, ClearReleasesEveryResourceOnce) {
    Fate a;
    Fate b;
    Fate kept;
    // Two resources with a single reference each in one bucket, and one that a holder keeps.
    manager.AddWithId(new ProbeResource(0, "A", &a), 5);
    manager.AddWithId(new ProbeResource(0, "B", &b), 5 + 16384);
    auto* held = new ProbeResource(QorResource::kCamera, "Held", &kept);
    manager.Add(held);
    held->AddRef();

    manager.Clear();
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(b.destroyed, 1);
    EXPECT_EQ(kept.destroyed, 0);
    EXPECT_EQ(held->GetRefCount(), 1);
    // Clear also cuts the link from the surviving resource to its manager. With the link left in
    // place, the last release below would reach into a manager that no longer lists the resource.
    EXPECT_EQ(held->GetManager(), nullptr);
    EXPECT_EQ(manager.GetCount(0, true), 0);
    EXPECT_EQ(manager.Find(5, false), nullptr);

    // The survivor's last release no longer touches the manager.
    held->Release();
    EXPECT_EQ(kept.destroyed, 1);
    EXPECT_EQ(kept.kindAtDestruction, QorResource::kDeleted);
}

TEST_F(ResourceManagerTest, DestroyResourceDeletesAnUnfiledCopy) {
    Fate fate;
    // A copy that was never filed has no reference to give back, so it is destroyed through this
    // call. It is marked kDeleted like a filed one, but without a message, since its existence was
    // not announced.
    EXPECT_TRUE(QorResourceManager::DestroyResource(new ProbeResource(QorResource::kMaterial, "Copy", &fate)));
    EXPECT_EQ(fate.destroyed, 1);
    EXPECT_EQ(fate.kindAtDestruction, QorResource::kDeleted);
    EXPECT_TRUE(Messages().empty());
}

// A resource filed twice would sit twice in the table; the second filing moves it instead.
TEST_F(ResourceManagerTest, FilingAgainMovesTheResource) {
    auto* resource = new QorResource(QorResource::kTexture, "T", nullptr, -1, nullptr);
    manager.AddWithId(resource, 4);
    manager.AddWithId(resource, 9);
    EXPECT_EQ(resource->GetRefCount(), 1);
    EXPECT_EQ(manager.Find(4, false), nullptr);
    EXPECT_EQ(manager.Find(9, false), resource);
    EXPECT_EQ(manager.GetCount(QorResource::kTexture, true), 1);

    QorResourceManager other(nullptr);
    // The resource already belongs to the first manager. Another one refuses it with -1 and files
    // nothing, so a resource has one manager at a time.
    EXPECT_EQ(other.AddWithId(resource, 2), -1);
    EXPECT_EQ(other.Find(2, false), nullptr);
}

// Removals, replacements and refilings anywhere in long kind lists (the lists compact as they
// empty): every list keeps its filing order, by index, hidden ones skipped or not, and in Save.
TEST_F(ResourceManagerTest, ManyRemovalsKeepTheFilingOrder) {
    constexpr int kKinds = 3;
    // The model keeps, for each kind, the pointers in the order in which the manager should list
    // them. It gets the same edits as the manager and is compared with it at the end.
    std::array<std::vector<QorResource*>, kKinds> model;
    QorResourceManager reference(nullptr);
    std::mt19937 random(4242);
    auto fileNew = [&](int32_t kind) {
        auto* resource = new QorResource(kind, "R", nullptr, -1, nullptr);
        resource->SetHidden(random() % 5 == 0);
        manager.Add(resource);
        model[static_cast<size_t>(kind)].push_back(resource);
    };
    for (int i = 0; i < 3000; ++i)
        fileNew(static_cast<int32_t>(i % kKinds));
    for (int step = 0; step < 2500; ++step) {
        std::vector<QorResource*>& list = model[static_cast<size_t>(random() % kKinds)];
        if (list.empty())
            continue;
        const size_t at = random() % list.size();
        QorResource* resource = list[at];
        // Each of the three edits takes the resource out of its place, so the model does that once
        // here. Refiling and replacing then append at the end, and removal appends nothing.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        switch (random() % 4) {
        case 0: // Filed again under a new id: to the end of its list.
            // The new ids start at 100000, far above the 3000 given out while filling, and the
            // step number makes each of them unique. No refiling can therefore meet an id that is
            // in use.
            manager.AddWithId(resource, 100000 + step);
            list.push_back(resource);
            break;
        case 1: { // Replaced: the new one goes to the end of the list of its own kind.
            auto* replacement = new QorResource(resource->GetKind(), "N", nullptr, -1, nullptr);
            ASSERT_TRUE(manager.Replace(replacement, resource->GetId()));
            list.push_back(replacement);
            break;
        }
        default:
            ASSERT_TRUE(manager.Remove(resource->GetId()));
            break;
        }
    }
    for (int32_t kind = 0; kind < kKinds; ++kind) {
        const std::vector<QorResource*>& list = model[static_cast<size_t>(kind)];
        ASSERT_EQ(manager.GetCount(kind, true), static_cast<int32_t>(list.size()));
        std::vector<QorResource*> visible;
        for (size_t i = 0; i < list.size(); ++i) {
            // The whole list is compared by index first, then the visible entries alone. The
            // second walk goes from the end to the front, so a lookup that remembers its last
            // position cannot simply step forward.
            ASSERT_EQ(manager.GetByType(kind, static_cast<int32_t>(i), false, true), list[i]) << kind << " " << i;
            if (!list[i]->IsHidden())
                visible.push_back(list[i]);
        }
        ASSERT_EQ(manager.GetCount(kind, false), static_cast<int32_t>(visible.size()));
        // Backwards, as a caller taking them out from the end would.
        for (size_t i = visible.size(); i-- > 0;)
            ASSERT_EQ(manager.GetByType(kind, static_cast<int32_t>(i), false, false), visible[i]) << kind << " " << i;
        for (QorResource* resource : list) {
            // The reference manager files fresh resources once, in the expected order and under
            // the same ids. The hidden flag is copied as well, because hidden resources are left
            // out of the saved bytes.
            reference.AddWithId(new QorResource(kind, resource->GetName(), nullptr, -1, nullptr), resource->GetId());
            reference.Find(resource->GetId(), false)->SetHidden(resource->IsHidden());
        }
    }
    // Saved bytes are those of a manager filed once in the expected order (the next id aside).
    Bytes saved = SaveManager(manager);
    Bytes expected = SaveManager(reference);
    ASSERT_EQ(saved.size(), expected.size());
    // The last four bytes are the next id. It differs between the two, since the reference never
    // saw the ids that were removed or given up.
    saved.resize(saved.size() - 4);
    expected.resize(expected.size() - 4);
    EXPECT_EQ(saved, expected);
}

// ---- Persistence ----------------------------------------------------------------------------

TEST_F(ResourceManagerTest, EmptyManagerSavesGoldenBytes) {
    // 8 bytes of header, 256 counts of 4 bytes and 4 bytes of next id give 1036, which is 0C 04 00
    // 00 in the chunk's length field.
    EXPECT_EQ(manager.GetSaveSize(0), 1036);
    Bytes expected = Hex("00 11 00 00 0C 04 00 00");
    expected.resize(8 + 1024, 0);
    const Bytes next = Hex("01 00 00 00");
    expected.insert(expected.end(), next.begin(), next.end());
    EXPECT_EQ(SaveManager(manager), expected);
}

TEST(QorResourceChunk, GoldenBytes) {
    QorResource resource(QorResource::kTexture, "Tx", nullptr, 3, nullptr);
    resource.SetId(6);
    // The parts add up to 64 (0x40): 8 for the header, 20 for the base chunk with its two-letter
    // name, 4 for the owner node, 12 for the empty table, and 20 for the block with a table of its
    // own.
    EXPECT_EQ(resource.GetSaveSize(0), 64);
    const Bytes expected = Hex("10 11 00 00 40 00 00 00"                                     // resource chunk
                               "10 10 00 00 14 00 00 00 02 00 00 00 54 78 06 00 00 00 00 01" // base
                               "03 00 00 00"                                                 // owner node
                               "00 90 00 00 0C 00 00 00 00 00 00 00"                         // empty table
                               "00 14 00 00 14 00 00 00"                                     // base block
                               "00 90 00 00 0C 00 00 00 00 00 00 00");
    EXPECT_EQ(SaveResource(resource), expected);

    QorResource loaded;
    EXPECT_EQ(loaded.Load(chunk_test::View(expected), 0), 64);
    EXPECT_EQ(loaded.GetName().ToStdString(), "Tx");
    EXPECT_EQ(loaded.GetOwnerNodeId(), 3);
    // The kind is not part of the resource's chunk. It comes from the manager's record, so a
    // resource read on its own keeps the kind it was built with.
    EXPECT_EQ(loaded.GetKind(), QorResource::kUnknown);
    EXPECT_EQ(SaveResource(loaded), expected);
}

TEST(QorResourceChunk, KeyedTablesSurviveARoundTrip) {
    QorResource* resource = MakeKeyedResource(QorResource::kCamera, "Cam");
    const Bytes saved = SaveResource(*resource);
    QorResource loaded;
    ASSERT_EQ(loaded.Load(chunk_test::View(saved), 0), static_cast<int>(saved.size()));
    EXPECT_EQ(SaveResource(loaded), saved);
    ASSERT_NE(loaded.GetParameterTable().Find("FOV Horizontal"), nullptr);
    EXPECT_EQ(loaded.GetParameterTable().Find("FOV Horizontal")->GetKeyCount(), 2);
    // A key counts as hit within a tolerance: 5.2 lies 0.2 beside the key at 5, while 7.0 is 2
    // away from it and 3 from the key at 10. The key at 5 was saved in the block's table, so this
    // also shows that the block came back.
    EXPECT_TRUE(loaded.HasKeyAt(5.2));
    EXPECT_FALSE(loaded.HasKeyAt(7.0));
    QorResourceManager::DestroyResource(resource);
}

TEST(QorResourceChunk, ForeignChunkIsSkippedAndDamageRefused) {
    QorResource resource(0, "Kept", nullptr, 4, nullptr);
    const Bytes foreign = Hex("00 50 00 00 0C 00 00 00 AA BB CC DD");
    // A chunk with another tag is no error. The resource stays as it is, and the result is the
    // offset behind the chunk, 12 here, so that a caller can read on.
    EXPECT_EQ(resource.Load(chunk_test::View(foreign), 0), 12);
    EXPECT_EQ(resource.GetName().ToStdString(), "Kept");

    Bytes saved = PlainResourceChunk("R");
    // The block chunk claims more bytes than the resource chunk holds.
    PutResourceInt32(saved, saved.size() - 16, 40);
    EXPECT_EQ(resource.Load(chunk_test::View(saved), 0), QOR_LOAD_FAILED);
    Bytes truncated = PlainResourceChunk("R");
    truncated.resize(truncated.size() - 3);
    EXPECT_EQ(resource.Load(chunk_test::View(truncated), 0), QOR_LOAD_FAILED);
}

TEST_F(ResourceManagerTest, OnlyVisiblePersistentResourcesAreSaved) {
    auto* hidden = new QorResource(QorResource::kObject, "Hidden", nullptr, -1, nullptr);
    hidden->SetHidden(true);
    auto* cached = new QorResource(QorResource::kObject, "Cached", nullptr, -1, nullptr);
    cached->SetPersistent(false);
    manager.Add(hidden);
    manager.Add(cached);
    EXPECT_EQ(manager.GetSaveSize(0), 1036);
    const Bytes saved = SaveManager(manager);
    int32_t nextId = 0;
    // The next id stands behind the header and the 256 counts, at 8 + 1024 = 1032, as long as no
    // record is stored.
    std::memcpy(&nextId, saved.data() + 1032, 4);
    // The hidden resource's id stays taken; the cached result's may come again after a read.
    EXPECT_EQ(nextId, 2);
}

// A file never holds evaluation results, so ids that only results took are not kept from the next
// reading; every id that held a persistent resource, removed ones included, is.
TEST_F(ResourceManagerTest, SavedNextIdKeepsEveryIdAFileMayName) {
    auto add = [this](bool persistent) {
        auto* resource = new QorResource();
        resource->SetPersistent(persistent);
        return manager.Add(resource);
    };
    EXPECT_EQ(manager.GetSavedNextId(), 1);
    EXPECT_EQ(add(true), 1);
    EXPECT_EQ(add(false), 2);
    // The saved next id is one above the highest id that held a persistent resource. Id 2 went to
    // a result that is not saved, so the value is 2 here, although the manager itself goes on with
    // 3.
    EXPECT_EQ(manager.GetSavedNextId(), 2);
    EXPECT_EQ(add(true), 3);
    EXPECT_EQ(add(false), 4);
    EXPECT_TRUE(manager.Remove(3));
    // Id 3 is free again, but a file may still name it, so the saved value stays 4. Id 4 went to a
    // result and does not raise it yet.
    EXPECT_EQ(manager.GetSavedNextId(), 4);
    // A result handed over to be kept (a collapse's) counts from then on.
    manager.Find(4, false)->SetPersistent(true);
    EXPECT_EQ(manager.GetSavedNextId(), 5);
    // A result replacing a persistent resource under its id keeps the id taken.
    EXPECT_EQ(add(true), 5);
    auto* result = new QorResource();
    result->SetPersistent(false);
    EXPECT_TRUE(manager.Replace(result, 5));
    EXPECT_EQ(manager.GetSavedNextId(), 6);
    EXPECT_EQ(add(false), 6);
    EXPECT_EQ(manager.GetSavedNextId(), 6);
    EXPECT_EQ(manager.GetNextId(), 7);

    // Read back, a new result takes the first id not kept, and the saved bytes stay the same.
    const Bytes saved = SaveManager(manager);
    QorResourceManager copy(nullptr);
    ASSERT_EQ(copy.Load(chunk_test::View(saved), 0), static_cast<int>(saved.size()));
    auto* again = new QorResource();
    again->SetPersistent(false);
    // The saved next id was 6, so the new result takes that id again. As it is not persistent,
    // saving the copy gives the same bytes as before.
    EXPECT_EQ(copy.Add(again), 6);
    EXPECT_EQ(SaveManager(copy), saved);
    // A stored next id above every stored id is kept as it was.
    copy.Clear();
    ASSERT_GT(copy.Load(chunk_test::View(ManagerChunk({{QorResource::kUnknown, 5, PlainResourceChunk("A")}}, 40)), 0),
              0);
    EXPECT_EQ(copy.GetSavedNextId(), 40);
    copy.Clear();
    EXPECT_EQ(copy.GetSavedNextId(), 1);
}

TEST_F(ResourceManagerTest, LoadFilesUnderStoredIdsInFileOrder) {
    // Both records stand in group 0, with 9 before 5. The messages follow this stored order, not
    // the order of the ids.
    const Bytes chunk = ManagerChunk({{QorResource::kUnknown, 9, PlainResourceChunk("Nine")},
                                      {QorResource::kUnknown, 5, PlainResourceChunk("Five")}},
                                     12);
    EXPECT_EQ(manager.Load(chunk_test::View(chunk), 0), static_cast<int>(chunk.size()));
    ASSERT_NE(manager.Find(5, false), nullptr);
    EXPECT_EQ(manager.Find(5, false)->GetName().ToStdString(), "Five");
    EXPECT_EQ(manager.Find(9, false)->GetName().ToStdString(), "Nine");
    EXPECT_EQ(manager.Find(9, false)->GetRefCount(), 1);
    const std::vector<SentMessage> expected = {
        {"QorResourceManager", QOR_MESSAGE_RESOURCE_ADDED, 255, 9},
        {"QorResourceManager", QOR_MESSAGE_RESOURCE_ADDED, 255, 5},
    };
    EXPECT_EQ(Messages(), expected);
    EXPECT_EQ(manager.Add(new QorResource()), 12);
    EXPECT_FALSE(manager.IsLoading());
}

// A stored next id that is not above the stored ids would hand out an id twice.
TEST_F(ResourceManagerTest, NextIdIsRaisedAboveTheHighestLoadedId) {
    struct Case {
        int32_t storedNextId;
        int32_t expectedNextId;
    } const cases[] = {{12, 12}, {10, 10}, {9, 10}, {3, 10}, {0, 10}, {-7, 10}};
    for (const Case& c : cases) {
        manager.Clear();
        const Bytes chunk = ManagerChunk(
            {{QorResource::kUnknown, 5, PlainResourceChunk("A")}, {QorResource::kUnknown, 9, PlainResourceChunk("B")}},
            c.storedNextId);
        ASSERT_GT(manager.Load(chunk_test::View(chunk), 0), 0);
        EXPECT_EQ(manager.GetNextId(), c.expectedNextId) << c.storedNextId;
    }
    manager.Clear();
    ASSERT_GT(manager.Load(chunk_test::View(ManagerChunk({}, 0)), 0), 0);
    // Without records there is no highest id to go by; a stored 0 still becomes 1, the first id an
    // empty manager hands out.
    EXPECT_EQ(manager.GetNextId(), 1);
}

TEST_F(ResourceManagerTest, ForeignChunkIsSkippedWhole) {
    manager.Add(new QorResource());
    const Bytes before = SaveManager(manager);
    Bytes chunk = ManagerChunk({{0, 7, PlainResourceChunk("X")}}, 8);
    // The tag takes the low 16 bits of the first field and the version the bits above. The tag
    // still matches here, so it is the version alone that makes the chunk foreign. It is passed
    // over by its length and leaves the manager as it was.
    PutResourceInt32(chunk, 0, 0x00011100); // version 1
    EXPECT_EQ(manager.Load(chunk_test::View(chunk), 0), static_cast<int>(chunk.size()));
    EXPECT_EQ(SaveManager(manager), before);
}

// A damaged chunk is refused whole: the manager keeps what it held, sends nothing, and its ids
// go on where they were.
struct DamagedChunk {
    const char* fault;
    Bytes bytes;
};

// Each case breaks one thing and leaves the rest of the chunk valid, so a refusal can be put down
// to that fault. The first case depends on the test that uses the list, which must have id 2 filed
// before loading.
std::vector<DamagedChunk> DamagedChunks() {
    std::vector<DamagedChunk> cases;
    cases.push_back({"stored id filed already", ManagerChunk({{0, 2, PlainResourceChunk("Dup")}}, 10)});
    cases.push_back(
        {"stored id twice", ManagerChunk({{0, 7, PlainResourceChunk("A")}, {4, 7, PlainResourceChunk("B")}}, 10)});
    // The next id has to be one above the highest loaded id, and INT32_MAX + 1 does not fit into
    // 32 bits.
    cases.push_back({"last id leaves none to hand out", ManagerChunk({{0, INT32_MAX, PlainResourceChunk("M")}}, 1)});

    Bytes count = ManagerChunk({{0, 7, PlainResourceChunk("A")}}, 10);
    // Offset 8 is the first field behind the header, the count of kind 0. The chunk holds one
    // record, so the reader has to notice that the other 999 are not there.
    PutResourceInt32(count, 8, 1000);
    cases.push_back({"count beyond the chunk", count});

    Bytes negative = ManagerChunk({}, 10);
    // All groups are empty here, so the counts lie four bytes apart and 8 + 4 × 3 is the count of
    // kind 3.
    PutResourceInt32(negative, 8 + 4 * 3, -1);
    cases.push_back({"negative count", negative});

    // The record's chunk claims to run past the manager's chunk.
    Bytes record = ManagerChunk({{0, 7, PlainResourceChunk("A")}}, 10);
    // The offset passes the header (8), the count of kind 0 (4), the record's id and kind (8) and
    // the tag of its chunk (4), and so arrives at the length of that chunk.
    PutResourceInt32(record, 8 + 4 + 8 + 4, 4000);
    cases.push_back({"record past the chunk", record});

    // The record's chunk is 5 bytes shorter than its fields: its block runs past its end.
    Bytes fields = PlainResourceChunk("A");
    PutResourceInt32(fields, 4, static_cast<int32_t>(fields.size()) - 5);
    cases.push_back({"fields past the record", ManagerChunk({{0, 7, fields}}, 10)});

    Bytes noNextId = ManagerChunk({{0, 7, PlainResourceChunk("A")}}, 10);
    noNextId.resize(noNextId.size() - 2);
    // The header's length is set to the shortened size. Only then is the missing half of the next
    // id the fault, and not a chunk that runs past the end of the data.
    PutResourceInt32(noNextId, 4, static_cast<int32_t>(noNextId.size()));
    cases.push_back({"next id cut off", noNextId});

    Bytes truncated = ManagerChunk({{0, 7, PlainResourceChunk("A")}}, 10);
    // The header still claims 1107 bytes: 1036 for the empty layout, 8 for id and kind, and 63 for
    // the resource named "A". The buffer ends at 600, among the counts of the later kinds.
    truncated.resize(600);
    cases.push_back({"file cut off inside the chunk", truncated});
    return cases;
}

TEST_F(ResourceManagerTest, DamagedChunkLeavesTheManagerAsItWas) {
    for (const DamagedChunk& damaged : DamagedChunks()) {
        SCOPED_TRACE(damaged.fault);
        // Each round starts from the same two resources with ids 1 and 2. The id 3 given out at
        // the end then shows that the refused chunk did not move the next id either.
        manager.Clear();
        manager.Add(new QorResource(0, "One", nullptr, -1, nullptr));
        manager.Add(new QorResource(QorResource::kTexture, "Two", nullptr, -1, nullptr));
        const Bytes before = SaveManager(manager);
        recorder.messages.clear();

        EXPECT_EQ(manager.Load(chunk_test::View(damaged.bytes), 0), QOR_LOAD_FAILED);
        EXPECT_EQ(SaveManager(manager), before);
        EXPECT_TRUE(Messages().empty());
        EXPECT_FALSE(manager.IsLoading());
        EXPECT_EQ(manager.Add(new QorResource()), 3);
    }
}

// ---- Kinds, factories and fix-up --------------------------------------------------------------

class TestTexture : public QorResource {
public:
    explicit TestTexture(QorWorldLookup* world) : QorResource(kTexture, "", world, -1, nullptr) {}
    static QorResource* Create(QorWorldLookup* world) { return new TestTexture(world); }
};

// A parameter block with 4 bytes of its own behind the 8-byte header, 12 in all. The value lets a
// test tell whether this class was built and read, or a base block took its place.
class TestFilter : public QorResourceParameters {
public:
    static QorResourceParameters* Create() { return new TestFilter(); }
    int32_t GetSaveSize(int flags) const override { return 12; }
    int Save(uint8_t* buffer, int offset) const override {
        offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE_FILTER_PARAMETERS, 12);
        return QorChunk::WriteInt32(buffer, offset, value);
    }
    int Load(const QorLoadBuffer& buffer, int offset) override {
        QorChunkHeader header;
        int next = QorChunk::ReadHeader(buffer, offset, header);
        if (next < 0)
            return QOR_LOAD_FAILED;
        // A foreign tag is passed over by returning the end of its chunk, as the resource itself
        // does, and the value keeps what it had.
        if (!header.Is(QOR_CHUNK_TEXTURE_FILTER_PARAMETERS))
            return header.end;
        // Reading stops at the end of the chunk and not of the file. A chunk too short for its
        // value fails instead of taking bytes from its neighbour.
        return QorChunk::ReadInt32(buffer.Limit(header.end), next, value) < 0 ? QOR_LOAD_FAILED : header.end;
    }
    int32_t value = 0;
};

// Registrations are process-wide; each test takes its own back.
class Registration {
public:
    // The registration lasts as long as this object, so it has to be declared before the manager
    // reads anything and live to the end of the test. A kind that cannot be registered fails the
    // test right here.
    Registration(int32_t kind, QorResourceFactory factory, QorResourceFixUp fixUp = nullptr) : kind_(kind) {
        EXPECT_TRUE(QorResourceManager::RegisterKind(kind, factory, fixUp));
    }
    // A null factory takes the kind back. Later tests that build this kind then get the base
    // resource again.
    ~Registration() { QorResourceManager::RegisterKind(kind_, nullptr); }

private:
    int32_t kind_;
};

class BlockRegistration {
public:
    BlockRegistration(uint16_t tag, QorParameterBlockFactory factory) : tag_(tag) {
        EXPECT_TRUE(QorResourceManager::RegisterParameterBlock(tag, factory));
    }
    ~BlockRegistration() { QorResourceManager::RegisterParameterBlock(tag_, nullptr); }

private:
    uint16_t tag_;
};

class World : public QorWorldLookup {
public:
    QorWorldNode* FindNode(int32_t id) const override {
        asked.push_back(id);
        // The returned pointer is only a mark to compare against: it is the world itself under
        // another type, so it must not be dereferenced as a node. Id 42 is the one node this world
        // knows.
        return id == 42 ? reinterpret_cast<QorWorldNode*>(const_cast<World*>(this)) : nullptr;
    }
    // The list is mutable because FindNode is const and still has to note which ids were asked
    // for.
    mutable std::vector<int32_t> asked;
};

TEST(QorResourceFactories, OnlyTheLaterSubsystemsKindsAndBlocksRegister) {
    EXPECT_FALSE(QorResourceManager::RegisterKind(0, &TestTexture::Create));
    EXPECT_FALSE(QorResourceManager::RegisterKind(8, &TestTexture::Create));
    EXPECT_FALSE(QorResourceManager::RegisterParameterBlock(QOR_CHUNK_RESOURCE_PARAMETERS, &TestFilter::Create));
    EXPECT_FALSE(QorResourceManager::RegisterParameterBlock(0x1440, &TestFilter::Create));
}

TEST(QorResourceFactories, UnregisteredKindsAndBlocksFallBackToTheBase) {
    // The kinds listed here must have no factory registered when the test runs, which is why the
    // guards of the other tests matter. Kinds outside the table, -1 and 99, fall back to the base
    // resource too.
    for (int32_t kind : {-1, 0, 1, 4, 7, 8, 99}) {
        QorResource* resource = QorResourceManager::CreateResource(kind, nullptr);
        EXPECT_EQ(resource->GetKind(), QorResource::kUnknown) << kind;
        QorResourceManager::DestroyResource(resource);
    }
    QorResourceParameters* block = QorResourceManager::CreateParameterBlock(QOR_CHUNK_SHADER_DATA);
    EXPECT_EQ(dynamic_cast<TestFilter*>(block), nullptr);
    delete block;
}

TEST_F(ResourceManagerTest, RegisteredKindAndBlockAreReadBack) {
    Registration kind(QorResource::kTexture, &TestTexture::Create);
    BlockRegistration block(QOR_CHUNK_TEXTURE_FILTER_PARAMETERS, &TestFilter::Create);
    // The engine registers the material class when it starts; this test reads kind 6 without one.
    QorResourceManager::RegisterKind(QorResource::kMaterial, nullptr);
    World world;
    manager.SetWorld(&world);

    auto* texture = new TestTexture(&world);
    auto* filter = new TestFilter();
    filter->value = 77;
    texture->SetParameters(filter);
    texture->SetName("Marble");
    manager.Add(texture);
    // An unknown kind and a block of an unregistered class.
    auto* odd = new QorResource(QorResource::kMaterial, "Odd", nullptr, -1, nullptr);
    manager.Add(odd);
    const Bytes saved = SaveManager(manager);

    QorResourceManager loaded(nullptr);
    // The world has to be set before Load: the manager passes it to the factory for each resource
    // it builds, and the texture keeps the one it was given then.
    loaded.SetWorld(&world);
    ASSERT_EQ(loaded.Load(chunk_test::View(saved), 0), static_cast<int>(saved.size()));
    auto* readTexture = dynamic_cast<TestTexture*>(loaded.Find(1, false));
    ASSERT_NE(readTexture, nullptr);
    EXPECT_EQ(readTexture->GetWorld(), &world);
    EXPECT_EQ(readTexture->GetName().ToStdString(), "Marble");
    auto* readFilter = dynamic_cast<TestFilter*>(readTexture->GetParameters());
    ASSERT_NE(readFilter, nullptr);
    EXPECT_EQ(readFilter->value, 77);
    // Kind 6 has no class here: a base resource of kind 0 is read, filed in the list of kind 0.
    QorResource* readOdd = loaded.Find(2, false);
    ASSERT_NE(readOdd, nullptr);
    EXPECT_EQ(readOdd->GetKind(), QorResource::kUnknown);
    EXPECT_EQ(readOdd->GetName().ToStdString(), "Odd");
    EXPECT_EQ(loaded.GetCount(QorResource::kUnknown, true), 1);
}

TEST_F(ResourceManagerTest, UnregisteredResourceClassIsSkippedByItsChunkLength) {
    QorResourceManager::RegisterKind(QorResource::kTexture, nullptr);
    QorResourceManager::RegisterKind(QorResource::kShader, nullptr);
    // A class's chunk whose payload begins with the resource chunk, then data of its own.
    Bytes own = Hex("00 50 00 00 00 00 00 00");
    const Bytes inner = PlainResourceChunk("Brick");
    own.insert(own.end(), inner.begin(), inner.end());
    const Bytes extra = Hex("01 02 03 04 05");
    own.insert(own.end(), extra.begin(), extra.end());
    // The length is written last, when the inner chunk and the five extra bytes are in place: 8 +
    // 67 + 5 = 80. The base resource skips the chunk by this length. A wrong value would make the
    // reader start the next record in the middle of this one.
    PutResourceInt32(own, 4, static_cast<int32_t>(own.size()));
    const Bytes chunk =
        ManagerChunk({{QorResource::kTexture, 3, own}, {QorResource::kShader, 4, PlainResourceChunk("S")}}, 5);
    ASSERT_EQ(manager.Load(chunk_test::View(chunk), 0), static_cast<int>(chunk.size()));
    ASSERT_NE(manager.Find(3, false), nullptr);
    EXPECT_EQ(manager.Find(3, false)->GetKind(), QorResource::kUnknown);
    EXPECT_EQ(manager.Find(4, false)->GetName().ToStdString(), "S");
}

// A factory receives only the world, so the nested Load reaches the manager through this variable.
// It has to be set before a chunk with kCurves records is read, because the pointer is used
// without a check.
QorResourceManager* g_loadingManager = nullptr;
std::vector<int32_t> g_idsAddedWhileLoading;

// A resource whose reading registers a resource of its own, as some classes do.
class Nesting : public QorResource {
public:
    Nesting() : QorResource(kCurves, "", nullptr, -1, nullptr) {}
    static QorResource* Create(QorWorldLookup*) { return new Nesting(); }
    int Load(const QorLoadBuffer& buffer, int offset) override {
        // The inner resource is filed while the record around it is still being read. The id the
        // manager returned is noted, so the test can see which one it was.
        g_idsAddedWhileLoading.push_back(g_loadingManager->Add(new QorResource(0, "Inner", nullptr, -1, nullptr)));
        return QorResource::Load(buffer, offset);
    }
};

TEST_F(ResourceManagerTest, AddWhileLoadingTakesTheRecordsId) {
    Registration kind(QorResource::kCurves, &Nesting::Create);
    g_loadingManager = &manager;
    g_idsAddedWhileLoading.clear();
    const Bytes chunk = ManagerChunk({{QorResource::kCurves, 6, PlainResourceChunk("Curve")}}, 8);
    ASSERT_EQ(manager.Load(chunk_test::View(chunk), 0), static_cast<int>(chunk.size()));
    // While a record is read, Add returns that record's id, 6, and not the next free one.
    // Afterwards id 6 still answers with the record's own resource, "Curve", and the next id is
    // the stored 8.
    EXPECT_EQ(g_idsAddedWhileLoading, std::vector<int32_t>{6});
    EXPECT_EQ(manager.GetNextId(), 8);
    EXPECT_EQ(manager.Find(6, false)->GetName().ToStdString(), "Curve");

    // When the read fails, what the records filed meanwhile goes again.
    manager.Clear();
    manager.Add(new QorResource());
    const Bytes before = SaveManager(manager);
    recorder.messages.clear();
    g_idsAddedWhileLoading.clear();
    const Bytes damaged = ManagerChunk(
        {{QorResource::kCurves, 6, PlainResourceChunk("C")}, {QorResource::kCurves, 6, PlainResourceChunk("D")}}, 8);
    EXPECT_EQ(manager.Load(chunk_test::View(damaged), 0), QOR_LOAD_FAILED);
    // The second record repeats id 6 and is refused before its resource is read; otherwise the
    // list would hold a second entry.
    EXPECT_EQ(g_idsAddedWhileLoading, std::vector<int32_t>{6});
    EXPECT_EQ(SaveManager(manager), before);
    EXPECT_EQ(manager.Find(6, false), nullptr);
    // The pair of messages belongs to the inner resource, which was announced at once when it was
    // filed. The record's own resource is not announced, since the read failed before that.
    const std::vector<SentMessage> expected = {
        {"QorResourceManager", QOR_MESSAGE_RESOURCE_ADDED, 255, 6},
        {"QorResourceManager", QOR_MESSAGE_RESOURCE_DELETED, 255, 6},
    };
    EXPECT_EQ(Messages(), expected);
    g_loadingManager = nullptr;
}

std::vector<QorString> g_fixedUp;

TEST_F(ResourceManagerTest, FixUpRunsForVisibleObjectsOnly) {
    // The fix-up belongs to the registration of its kind, so the curves resource is passed over.
    // The factory has to be a real function even though it returns null, because a null factory
    // would take the kind back instead.
    Registration kind(
        QorResource::kObject, [](QorWorldLookup*) -> QorResource* { return nullptr; },
        [](QorResource* resource) { g_fixedUp.push_back(resource->GetName()); });
    g_fixedUp.clear();
    manager.Add(new QorResource(QorResource::kObject, "Box", nullptr, -1, nullptr));
    auto* hidden = new QorResource(QorResource::kObject, "Copy", nullptr, -1, nullptr);
    hidden->SetHidden(true);
    manager.Add(hidden);
    manager.Add(new QorResource(QorResource::kCurves, "Path", nullptr, -1, nullptr));
    manager.Add(new QorResource(QorResource::kObject, "Ball", nullptr, -1, nullptr));
    manager.FixUpAfterLoad();
    ASSERT_EQ(g_fixedUp.size(), 2u);
    EXPECT_EQ(g_fixedUp[0].ToStdString(), "Box");
    EXPECT_EQ(g_fixedUp[1].ToStdString(), "Ball");

    // A factory that gives nothing falls back to the base resource.
    QorResource* fallback = QorResourceManager::CreateResource(QorResource::kObject, nullptr);
    EXPECT_EQ(fallback->GetKind(), QorResource::kUnknown);
    QorResourceManager::DestroyResource(fallback);
}

// ---- The resource itself ----------------------------------------------------------------------

TEST(QorResource, KindNames) {
    const char* const names[] = {"Unknown", "Camera",   "Light",  "Object", "Texture",
                                 "Shader",  "Material", "Curves", "Deleted"};
    // The names stand in the order of the kind numbers, 0 to 8, so the index into the table is the
    // kind.
    for (int32_t kind = 0; kind <= 8; ++kind)
        EXPECT_EQ(QorResource::GetKindName(kind).ToStdString(), names[kind]);
    EXPECT_EQ(QorResource::GetKindName(9).ToStdString(), "UNKNOWN");
    EXPECT_EQ(QorResource::GetKindName(-1).ToStdString(), "UNKNOWN");
    QorResource light(QorResource::kLight, "Sun", nullptr, -1, nullptr);
    EXPECT_EQ(light.GetKindName().ToStdString(), "Light");
}

TEST(QorResource, DefaultsAndDescription) {
    QorResource resource;
    EXPECT_EQ(resource.GetKind(), QorResource::kUnknown);
    EXPECT_EQ(resource.GetName().GetLength(), 0);
    EXPECT_EQ(resource.GetOwnerNodeId(), -1);
    // No world was given, so GetNode further down has nowhere to look and answers null.
    EXPECT_EQ(resource.GetWorld(), nullptr);
    EXPECT_NE(resource.GetParameters(), nullptr);
    EXPECT_EQ(resource.GetId(), -1);
    EXPECT_TRUE(resource.IsPersistent());
    EXPECT_EQ(resource.GetBaseKind(), 1);
    EXPECT_EQ(resource.GetBaseName().ToStdString(), "QorResource");
    EXPECT_EQ(resource.GetDescription().ToStdString(), "NodeID: -1");
    // The base resource cannot clone itself and answers null, so a caller has to be ready for
    // that.
    EXPECT_EQ(resource.Clone(3), nullptr);
    EXPECT_FALSE(resource.GetBoundingBox(MatrixIdentity()).IsValid());
    EXPECT_EQ(resource.GetNode(), nullptr);

    resource.SetOwnerNodeId(17);
    EXPECT_EQ(resource.GetDescription().ToStdString(), "NodeID: 17");
}

TEST(QorResource, OwnerNodeIsLookedUpInItsWorld) {
    World world;
    QorResource owned(QorResource::kCamera, "Cam", &world, 42, nullptr);
    EXPECT_EQ(owned.GetNode(), reinterpret_cast<QorWorldNode*>(&world));
    QorResource stray(QorResource::kCamera, "Cam", &world, 41, nullptr);
    EXPECT_EQ(stray.GetNode(), nullptr);
    // Both lookups reached the world, in this order. The owner is kept as an id and resolved on
    // request, not when the resource is built.
    EXPECT_EQ(world.asked, (std::vector<int32_t>{42, 41}));
}

TEST(QorResource, CopyFromTakesKindTablesAndBlockButNotIdentity) {
    QorResource* source = MakeKeyedResource(QorResource::kCamera, "Source");
    source->SetHidden(true);
    World world;
    QorResource target(QorResource::kUnknown, "Target", &world, 11, nullptr);
    target.SetId(4);
    target.SetPersistent(false);
    // The old block's address is only compared later and must not be followed, since the copy puts
    // another block in its place.
    QorResourceParameters* oldBlock = target.GetParameters();

    target.CopyFrom(*source);
    EXPECT_EQ(target.GetName().ToStdString(), "Source");
    EXPECT_TRUE(target.IsHidden());
    EXPECT_EQ(target.GetKind(), QorResource::kCamera);
    EXPECT_EQ(target.GetId(), 4);
    EXPECT_FALSE(target.IsPersistent());
    EXPECT_EQ(target.GetWorld(), &world);
    EXPECT_EQ(target.GetOwnerNodeId(), 11);
    EXPECT_NE(target.GetParameters(), oldBlock);
    // The block is a copy, not shared with the source. The source can therefore be destroyed while
    // the target goes on using its own.
    EXPECT_NE(target.GetParameters(), source->GetParameters());
    ASSERT_NE(target.GetParameters()->GetParameterTable().Find("Color.Red"), nullptr);
    EXPECT_EQ(target.GetParameterTable().GetCount(), 1);
    // The key at 10 comes from the copied table and the one at 5 from the copied block, so
    // together these two lines cover both.
    EXPECT_TRUE(target.HasKeyAt(10.0));
    EXPECT_TRUE(target.HasKeyAt(5.0));
    QorResourceManager::DestroyResource(source);
}

TEST(QorResource, TimeProtocolReachesTableAndBlock) {
    QorResource* resource = MakeKeyedResource(QorResource::kLight, "Lamp");
    double fov = 0.0;
    float red = 0.0f;
    // A track writes its value into the variable bound to its name. The types have to fit: the
    // first track is a double, the second a float.
    ASSERT_TRUE(resource->GetParameterTable().BindVariable("FOV Horizontal", &fov));
    ASSERT_TRUE(resource->GetParameters()->GetParameterTable().BindVariable("Color.Red", &red));
    resource->ApplyAtTime(10.0);
    // At time 10 the first track is exactly on its second key, 60. The other has a single key, at
    // 5, and keeps its value of 0.5 after it.
    EXPECT_EQ(fov, 60.0);
    EXPECT_EQ(red, 0.5f);
    QorResourceManager::DestroyResource(resource);
}

// ---- Whole cycles (run under the address sanitizer in CI) ---------------------------------------

template <int32_t Kind> QorResource* MakeOfKind(QorWorldLookup* world) {
    // Gives the base resource the kind it is registered for. Without it, a read resource would
    // become kUnknown and be filed in group 0, and a manager read back would not save the same
    // bytes.
    return new QorResource(Kind, "", world, -1, nullptr);
}

TEST_F(ResourceManagerTest, AddReplaceRemoveAndSaveLoadCycle) {
    Registration cameras(QorResource::kCamera, &MakeOfKind<QorResource::kCamera>);
    Registration textures(QorResource::kTexture, &MakeOfKind<QorResource::kTexture>);
    Registration shaders(QorResource::kShader, &MakeOfKind<QorResource::kShader>);
    Registration materials(QorResource::kMaterial, &MakeOfKind<QorResource::kMaterial>);
    // The vector gets its full size at once and does not grow afterwards, so the element addresses
    // given to the probes stay valid.
    std::vector<Fate> fates(6);
    for (int i = 0; i < 4; ++i)
        manager.Add(new ProbeResource(i % 2 == 0 ? QorResource::kTexture : QorResource::kShader, "P", &fates[i]));
    QorResource* keyed = MakeKeyedResource(QorResource::kCamera, "Cam");
    manager.Add(keyed);
    EXPECT_TRUE(manager.Replace(new ProbeResource(QorResource::kTexture, "R", &fates[4]), 1));
    EXPECT_TRUE(manager.Remove(2));
    // The reference keeps the first resource of id 3 alive while it is replaced. Its fate
    // therefore still reads 0 after the replacement and becomes 1 with the release.
    QorResource* held = manager.Find(3, true);
    EXPECT_TRUE(manager.Replace(new ProbeResource(QorResource::kMaterial, "M", &fates[5]), 3));
    EXPECT_EQ(fates[0].destroyed, 1);
    EXPECT_EQ(fates[1].destroyed, 1);
    EXPECT_EQ(fates[2].destroyed, 0);
    held->Release();
    EXPECT_EQ(fates[2].destroyed, 1);

    const Bytes saved = SaveManager(manager);
    QorResourceManager copy(nullptr);
    ASSERT_EQ(copy.Load(chunk_test::View(saved), 0), static_cast<int>(saved.size()));
    EXPECT_EQ(SaveManager(copy), saved);
    EXPECT_EQ(copy.GetNextId(), manager.GetNextId());
    manager.Clear();
    for (const Fate& fate : fates)
        EXPECT_EQ(fate.destroyed, 1);
    copy.Clear();
    // Reading the same chunk a second time shows that Clear gave the ids free again; a leftover
    // would be refused as an id that is filed already.
    ASSERT_EQ(copy.Load(chunk_test::View(saved), 0), static_cast<int>(saved.size()));
}

// Random damage to a saved chunk: every load either succeeds or fails leaving the manager as it was,
// and never reads outside the buffer (the sanitizer build checks that).
TEST(QorResourceManagerFuzz, MutatedChunksLoadOrLeaveTheManagerAlone) {
    QorResourceManager source(nullptr);
    source.Add(MakeKeyedResource(QorResource::kCamera, "Cam"));
    source.Add(new QorResource(QorResource::kTexture, "Tex", nullptr, -1, nullptr));
    source.Add(MakeKeyedResource(QorResource::kObject, "Obj"));
    source.AddWithId(new QorResource(QorResource::kObject, "Far", nullptr, 2, nullptr), 40000);
    const Bytes valid = SaveManager(source);

    // One manager throughout: a refused chunk must leave it exactly as it was, an accepted one is
    // cleared again.
    QorResourceManager manager(nullptr);
    auto reset = [&manager] {
        manager.Clear();
        // The resident's id, 50000, lies apart from the ids in the undamaged chunk, which are 1,
        // 2, 3 and 40000. The chunk as saved could therefore be loaded beside it, and a refusal
        // comes from the damage.
        manager.AddWithId(new QorResource(0, "Resident", nullptr, -1, nullptr), 50000);
    };
    reset();
    const Bytes before = SaveManager(manager);

    // The seed is fixed, so a round number printed by a failure leads to the same damaged bytes
    // again.
    std::mt19937 random(20240611);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = valid;
        chunk_test::Damage(bytes, random);
        const int result = manager.Load(chunk_test::View(bytes), 0);
        if (result < 0) {
            ASSERT_EQ(SaveManager(manager), before) << "round " << round;
        } else {
            ++accepted;
            ASSERT_LE(result, static_cast<int>(bytes.size()));
            // The bytes are not compared, as the damage may have changed names or values. Saving
            // still checks that what was accepted can be measured and written consistently.
            SaveManager(manager);
            reset();
        }
    }
    // Without this, a loader that refused everything would pass all the rounds above.
    EXPECT_GT(accepted, 0);
}

} // namespace

// ---- Save size --------------------------------------------------------------------------------

// A resource that answers a given save size: the sizes of a scene too large to store.
class SizedResource : public QorResource {
public:
    explicit SizedResource(int32_t size)
        : QorResource(QorResource::kTexture, "Sized", nullptr, -1, nullptr), size_(size) {}
    // Only the size is made up; no bytes of that length exist. Such a resource can be measured but
    // must not be saved.
    int32_t GetSaveSize(int) const override { return size_; }

private:
    int32_t size_;
};

TEST_F(ResourceManagerTest, ASaveSizePastTwoGigabytesOrUnknownIsMinusOneNeverWrapped) {
    const int32_t empty = manager.GetSaveSize(0);
    ASSERT_GT(empty, 0);
    struct Case {
        std::vector<int32_t> sizes;
        // The sums are kept in 64 bits so that the table itself cannot overflow. Each record adds
        // 8 bytes for id and kind: two of 1,000,000,000 give 2,000,001,052, which still fits into
        // 32 bits. INT32_MAX - 8 reaches INT32_MAX with its record fields alone, and the empty
        // layout pushes it over. One unknown size makes the whole unknown.
        int64_t expected; // -1: cannot be stored
    } const cases[] = {
        {{100}, int64_t{empty} + 8 + 100},
        {{1'000'000'000, 1'000'000'000}, int64_t{empty} + 16 + 2'000'000'000},
        {{INT32_MAX / 2, INT32_MAX / 2, 16}, -1},
        {{INT32_MAX - 8}, -1},
        {{100, -1}, -1},
    };
    for (const Case& c : cases) {
        manager.Clear();
        for (const int32_t size : c.sizes)
            manager.Add(new SizedResource(size));
        EXPECT_EQ(manager.GetSaveSize(0), c.expected) << "first size " << c.sizes.front();
    }
}
