#include "core/QorResource.h"
#include "core/QorResourceManager.h"

#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::array<int32_t, 3> kWalkKinds = {QorResource::kTexture, QorResource::kShader, QorResource::kMaterial};
const char* const kWalkNames[] = {"Wood", "Stone", "Material 1", ""};

template <int32_t Kind> QorResource* CreateOfKind(QorWorldLookup* world) {
    return new QorResource(Kind, "", world, -1, nullptr);
}

// Read back as the kinds they were saved under, as the registered classes of the program are.
class KindsRegistered {
public:
    KindsRegistered() {
        QorResourceManager::RegisterKind(QorResource::kTexture, &CreateOfKind<QorResource::kTexture>);
        QorResourceManager::RegisterKind(QorResource::kShader, &CreateOfKind<QorResource::kShader>);
        QorResourceManager::RegisterKind(QorResource::kMaterial, &CreateOfKind<QorResource::kMaterial>);
    }
    ~KindsRegistered() {
        for (int32_t kind : kWalkKinds)
            QorResourceManager::RegisterKind(kind, nullptr);
    }
};

// The plain walk: every entry of the kind's list by its index, the hidden ones passed over.
std::vector<QorResource*> VisibleByWalk(const QorResourceManager& manager, int32_t kind) {
    std::vector<QorResource*> visible;
    for (int32_t i = 0; i < manager.GetCount(kind, true); ++i) {
        QorResource* resource = manager.GetByType(kind, i, false, true);
        if (!resource->IsHidden())
            visible.push_back(resource);
    }
    return visible;
}

// The resources in filing order (each resource's latest filing), as a walk of the id table meets
// them bucket by bucket.
struct FilingModel {
    std::vector<QorResource*> resources;
    std::map<QorResource*, int64_t> at;
    int64_t clock = 0;

    void File(QorResource* resource) {
        if (std::find(resources.begin(), resources.end(), resource) == resources.end())
            resources.push_back(resource);
        at[resource] = clock++;
    }
    void Forget(QorResource* resource) {
        resources.erase(std::find(resources.begin(), resources.end(), resource));
        at.erase(resource);
    }
    // The last of the name in bucket order: the highest bucket, in it the latest filed.
    QorResource* LastByName(const std::string& name) const {
        QorResource* found = nullptr;
        int32_t foundBucket = -1;
        int64_t foundAt = -1;
        for (QorResource* resource : resources) {
            if (resource->GetName().ToStdString() != name)
                continue;
            const int32_t bucket = QorResourceManager::GetBucket(resource->GetId());
            const int64_t when = at.at(resource);
            if (bucket > foundBucket || (bucket == foundBucket && when > foundAt)) {
                found = resource;
                foundBucket = bucket;
                foundAt = when;
            }
        }
        return found;
    }
};

// GetByType and GetCount over the visible entries, and FindByName, answer as the plain walks do
// through random adds, removals, renames, hiding and showing, filing again, replacing in place and
// reading the whole manager back from its chunk. A walk by index stands part way when each edit
// comes, so a cursor that outlived its list would answer for the old one.
TEST(QorResourceLookupWalk, AnswersAsTheWalksDoThroughRandomEdits) {
    const KindsRegistered kinds;
    QorResourceManager manager(nullptr);
    std::mt19937 random(9157u);
    FilingModel filed;
    int32_t nextId = 1;
    auto makeResource = [&] {
        auto* resource =
            new QorResource(kWalkKinds[random() % kWalkKinds.size()], kWalkNames[random() % 4], nullptr, -1, nullptr);
        resource->SetHidden(random() % 4 == 0);
        resource->SetPersistent(random() % 8 != 0);
        return resource;
    };
    for (int step = 0; step < 3000; ++step) {
        // Part of a walk first.
        const int32_t walkKind = kWalkKinds[random() % kWalkKinds.size()];
        const int32_t walked = static_cast<int32_t>(random() % 40);
        for (int32_t i = 0; i < walked; ++i)
            manager.GetByType(walkKind, i, false, false);

        const unsigned action = random() % 9;
        if (action <= 1 || filed.resources.empty()) {
            QorResource* resource = makeResource();
            // Ids 16,384 apart share a bucket.
            int32_t id =
                random() % 3 == 0 && !filed.resources.empty() ? filed.resources.back()->GetId() + 16384 : nextId;
            if (manager.Find(id, false) != nullptr)
                id = nextId;
            nextId = std::max(nextId, id + 1);
            manager.AddWithId(resource, id);
            filed.File(resource);
        } else if (action == 2) {
            filed.resources[random() % filed.resources.size()]->SetName(kWalkNames[random() % 4]);
        } else if (action == 3) {
            QorResource* resource = filed.resources[random() % filed.resources.size()];
            resource->SetHidden(!resource->IsHidden());
        } else if (action == 4) {
            QorResource* resource = filed.resources[random() % filed.resources.size()];
            filed.Forget(resource);
            ASSERT_TRUE(manager.Remove(resource->GetId()));
        } else if (action == 5) {
            // Filed again, under its own id or renumbered: to the end of its bucket and of its list.
            QorResource* resource = filed.resources[random() % filed.resources.size()];
            manager.AddWithId(resource, random() % 2 == 0 ? resource->GetId() : nextId++);
            filed.File(resource);
        } else if (action == 6) {
            QorResource* old = filed.resources[random() % filed.resources.size()];
            QorResource* resource = makeResource();
            filed.Forget(old);
            ASSERT_TRUE(manager.Replace(resource, old->GetId()));
            filed.File(resource);
        } else if (action == 7) {
            // Name and hidden flag taken from another, as an editor's copy gives them back.
            QorResource* resource = filed.resources[random() % filed.resources.size()];
            resource->QorBaseClass::CopyFrom(*filed.resources[random() % filed.resources.size()]);
        } else if (random() % 40 == 0) {
            // Read back: only what is saved comes back, in the chunk's order (kind by kind).
            std::vector<uint8_t> bytes(static_cast<size_t>(manager.GetSaveSize(0)));
            ASSERT_EQ(manager.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
            manager.Clear();
            ASSERT_EQ(manager.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
            filed = FilingModel();
            for (int32_t kind = 0; kind < QorResourceManager::kKindListCount; ++kind)
                for (int32_t i = 0; i < manager.GetCount(kind, true); ++i)
                    filed.File(manager.GetByType(kind, i, false, true));
        }

        for (int32_t kind : kWalkKinds) {
            const std::vector<QorResource*> visible = VisibleByWalk(manager, kind);
            const auto count = static_cast<int32_t>(visible.size());
            // The cursor left by the partial walk comes first: its next entry, then a jump back.
            if (kind == walkKind && walked < count) {
                ASSERT_EQ(manager.GetByType(kind, walked, false, false), visible[static_cast<size_t>(walked)])
                    << "step " << step;
            }
            if (kind == walkKind && walked > 1 && walked - 2 < count) {
                ASSERT_EQ(manager.GetByType(kind, walked - 2, false, false), visible[static_cast<size_t>(walked - 2)])
                    << "step " << step;
            }
            ASSERT_EQ(manager.GetCount(kind, false), count) << "step " << step;
            for (int32_t i = 0; i < count; ++i)
                ASSERT_EQ(manager.GetByType(kind, i, false, false), visible[static_cast<size_t>(i)])
                    << "step " << step << " kind " << kind << " index " << i;
            ASSERT_EQ(manager.GetByType(kind, count, false, false), nullptr);
            ASSERT_EQ(manager.GetByType(kind, -1, false, false), nullptr);
            if (count > 0) {
                const auto probe = static_cast<int32_t>(random() % static_cast<unsigned>(count));
                ASSERT_EQ(manager.GetByType(kind, probe, false, false), visible[static_cast<size_t>(probe)]);
            }
        }
        for (const char* name : kWalkNames)
            ASSERT_EQ(manager.FindByName(name, false), filed.LastByName(name))
                << "step " << step << " '" << name << "'";
        ASSERT_EQ(manager.FindByName("Nothing", false), nullptr);
    }
    manager.Clear();
    for (int32_t kind : kWalkKinds) {
        EXPECT_EQ(manager.GetCount(kind, false), 0);
        EXPECT_EQ(manager.GetByType(kind, 0, false, false), nullptr);
    }
}

// Two managers exchange their resources: each one's walks answer for what it holds now.
TEST(QorResourceLookupWalk, WalksFollowASwapOfManagers) {
    QorResourceManager first(nullptr);
    QorResourceManager second(nullptr);
    std::vector<QorResource*> firstMaterials;
    for (int i = 0; i < 5; ++i) {
        auto* resource = new QorResource(QorResource::kMaterial, "A", nullptr, -1, nullptr);
        first.Add(resource);
        firstMaterials.push_back(resource);
    }
    auto* only = new QorResource(QorResource::kMaterial, "B", nullptr, -1, nullptr);
    second.Add(only);
    ASSERT_EQ(first.GetByType(QorResource::kMaterial, 3, false, false), firstMaterials[3]);
    ASSERT_EQ(second.GetCount(QorResource::kMaterial, false), 1);

    first.Swap(second);
    EXPECT_EQ(first.GetCount(QorResource::kMaterial, false), 1);
    EXPECT_EQ(first.GetByType(QorResource::kMaterial, 0, false, false), only);
    EXPECT_EQ(first.GetByType(QorResource::kMaterial, 1, false, false), nullptr);
    EXPECT_EQ(second.GetCount(QorResource::kMaterial, false), 5);
    EXPECT_EQ(second.GetByType(QorResource::kMaterial, 4, false, false), firstMaterials[4]);
    // A resource that another manager holds hides and shows without touching this one's walks.
    only->SetHidden(true);
    EXPECT_EQ(first.GetCount(QorResource::kMaterial, false), 0);
    EXPECT_EQ(second.GetByType(QorResource::kMaterial, 4, false, false), firstMaterials[4]);
}

} // namespace
