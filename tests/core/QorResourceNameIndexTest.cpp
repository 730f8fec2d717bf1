#include "core/QorResource.h"
#include "core/QorResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// What a look-up by name answered before the index: of the filed resources of the name, the one
// in the highest bucket, and in it the one filed last.
QorResource* LastInBucketOrder(const std::vector<QorResource*>& filed, const std::map<QorResource*, int64_t>& filedAt,
                               const std::string& name) {
    QorResource* found = nullptr;
    int32_t foundBucket = -1;
    int64_t foundAt = -1;
    for (QorResource* resource : filed) {
        if (resource->GetName().ToStdString() != name)
            continue;
        const int32_t bucket = QorResourceManager::GetBucket(resource->GetId());
        const int64_t at = filedAt.at(resource);
        if (bucket > foundBucket || (bucket == foundBucket && at > foundAt)) {
            found = resource;
            foundBucket = bucket;
            foundAt = at;
        }
    }
    return found;
}

// Resources of a few shared names filed, renamed, re-filed under ids that share buckets, and
// removed at random: the index answers every look-up as the walk of all resources did.
TEST(QorResourceNameIndex, LookupsAgreeWithTheWalkThroughRandomEdits) {
    QorResourceManager manager(nullptr);
    std::mt19937 random(1480u);
    const char* names[] = {"Wood", "Stone", "Object", "Material 1", ""};
    std::vector<QorResource*> filed;
    std::map<QorResource*, int64_t> filedAt;
    int64_t clock = 0;
    int32_t nextId = 1;
    for (int step = 0; step < 4000; ++step) {
        const unsigned action = random() % 5;
        if (action <= 1 || filed.empty()) {
            auto* resource = new QorResource(QorResource::kMaterial, names[random() % 5], nullptr, -1, nullptr);
            // Ids 16,384 apart share a bucket.
            int32_t id = random() % 3 == 0 && !filed.empty() ? filed.back()->GetId() + 16384 : nextId;
            if (manager.Find(id, false) != nullptr)
                id = nextId;
            nextId = std::max(nextId, id + 1);
            // The manager's reference is the only one.
            manager.AddWithId(resource, id);
            filed.push_back(resource);
            filedAt[resource] = clock++;
        } else if (action == 2) {
            filed[random() % filed.size()]->SetName(names[random() % 5]);
        } else if (action == 3) {
            // Filed again under its own id: it moves to the end of its bucket.
            QorResource* resource = filed[random() % filed.size()];
            manager.AddWithId(resource, resource->GetId());
            filedAt[resource] = clock++;
        } else {
            const size_t index = random() % filed.size();
            filedAt.erase(filed[index]);
            ASSERT_TRUE(manager.Remove(filed[index]->GetId()));
            filed.erase(filed.begin() + static_cast<long>(index));
        }
        for (const char* name : names)
            ASSERT_EQ(manager.FindByName(name, false), LastInBucketOrder(filed, filedAt, name))
                << "step " << step << " '" << name << "'";
        ASSERT_EQ(manager.FindByName("Nothing", false), nullptr);
    }
    manager.Clear();
    for (const char* name : names)
        EXPECT_EQ(manager.FindByName(name, false), nullptr);
}

} // namespace
