#include "core/QorChunk.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

int32_t StoredLength(const std::vector<uint8_t>& bytes) {
    int32_t length = 0;
    std::memcpy(&length, bytes.data() + 4, 4);
    return length;
}

// Saves the object into a buffer of its own size, which must be exactly filled, and returns it.
template <typename T> std::vector<uint8_t> SaveAlone(const T& object) {
    std::vector<uint8_t> bytes(static_cast<size_t>(object.GetSaveSize(0)));
    EXPECT_EQ(object.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

} // namespace

// Saves write each chunk's length after its bytes; on random trees of nodes with keyed tracks the
// length written is the size computed beforehand, for the world, every node and every transform.
TEST(QorSaveLength, PatchedLengthsAreTheComputedSizes) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed * 7877);
        std::uniform_int_distribution<int> keys(0, 4);
        QorWorld world(nullptr);
        std::vector<QorWorldNode*> nodes = {world.GetRoot()};
        for (int i = 0; i < 60; ++i) {
            QorWorldNode* parent = nodes[std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(random)];
            auto* node = new QorWorldNode(&world, parent, QorWorldNode::kKindHelper, QorWorldNode::kRoleGroup, 17,
                                          new QorNodeProperties());
            node->SetName(("Node " + std::to_string(i) + std::string(static_cast<size_t>(i % 7), 'x')).c_str());
            for (int k = keys(random); k > 0; --k)
                node->GetColorTracks().Find("Color.Red")->InsertKey(QorControllerKey(static_cast<float>(k), 0.5));
            node->GetTransform().SetTranslate(i, 2.0 * i, 0.5, 0.0);
            parent->AddChild(node);
            nodes.push_back(node);
        }
        world.GetRoot()->UpdateTransform();
        const std::vector<uint8_t> whole = SaveAlone(world);
        EXPECT_EQ(StoredLength(whole), world.GetSaveSize(0));
        for (const QorWorldNode* node : nodes) {
            EXPECT_EQ(StoredLength(SaveAlone(*node)), node->GetSaveSize(0));
            EXPECT_EQ(StoredLength(SaveAlone(node->GetTransform())), node->GetTransform().GetSaveSize(0));
            EXPECT_EQ(StoredLength(SaveAlone(node->GetColorTracks())), node->GetColorTracks().GetSaveSize(0));
        }
    }
}
