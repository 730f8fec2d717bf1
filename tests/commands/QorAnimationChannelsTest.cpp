// The animation editor's channel tree of the scene: what is listed where, in which order, with which
// images and colours, and the handles that find a track again after its owner changed or went away.

#include "AnimationSceneFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace commands_test;

// Builds the channel tree from the fixture's scene and looks items up by their texts. Expected
// names that the engine gives out are read from the scene, so the tests depend on structure and
// order and not on default names.
class AnimationChannelsTest : public AnimationSceneFixture {
protected:
    // Walks the scene anew and returns the tree by value. A change to the scene needs another
    // Build before it can show.
    QorChannelTreeItem Build(bool selectedOnly = false, bool inactive = false) {
        return BuildChannelTree(global, {selectedOnly, inactive});
    }
    // Texts of the direct children only, in tree order, so one comparison checks both content and
    // order.
    static std::vector<std::string> Texts(const QorChannelTreeItem& item) {
        std::vector<std::string> texts;
        for (const QorChannelTreeItem& child : item.children)
            texts.push_back(child.text);
        return texts;
    }
    // The item reached by following the texts from the item; fails the test when one is missing.
    static const QorChannelTreeItem* Find(const QorChannelTreeItem& from, std::vector<std::string> path) {
        // The result points into the given tree, so that tree must be a variable that outlives it.
        // An empty path gives the starting item itself.
        const QorChannelTreeItem* item = &from;
        for (const std::string& text : path) {
            const QorChannelTreeItem* next = nullptr;
            for (const QorChannelTreeItem& child : item->children) {
                // Among children with equal texts the first one wins.
                if (child.text == text) {
                    next = &child;
                    break;
                }
            }
            // Does not use ASSERT, which cannot leave a function that returns a pointer. The
            // failure is recorded here and null is returned, so callers check for null before they
            // go on.
            EXPECT_NE(next, nullptr) << "no item " << text;
            if (next == nullptr)
                return nullptr;
            item = next;
        }
        return item;
    }
    std::string RootName() const { return global.GetWorld()->GetRoot()->GetName().ToStdString(); }
    std::string ModifierName() const { return modifier->GetName().ToStdString(); }
    std::string SurfaceName() const { return box->GetSurfaceInfos().GetAt(0)->GetName().ToStdString(); }
    std::string LightConstructorName() const { return lamp->GetStack().GetEntry(0)->modifier->GetName().ToStdString(); }
};

TEST_F(AnimationChannelsTest, TopLevelAndResourceOrder) {
    const QorChannelTreeItem all = Build();
    EXPECT_EQ(all.text, "All");
    EXPECT_EQ(all.image, QorChannelTreeItem::kImageAll);
    EXPECT_TRUE(all.expanded);
    EXPECT_EQ(Texts(all), (std::vector<std::string>{RootName(), "Textures", "Materials", "Enviorment"}));
    EXPECT_EQ(all.children[0].image, 0);
    EXPECT_TRUE(all.children[0].expanded);
    EXPECT_EQ(all.children[3].image, QorChannelTreeItem::kImageEnvironment);
    // Resource children in text order whatever order they were added in.
    EXPECT_EQ(Texts(all.children[1]), (std::vector<std::string>{"Alpha", "Ripples"}));
    const QorChannelTreeItem* ripples = Find(all, {"Textures", "Ripples"});
    ASSERT_NE(ripples, nullptr);
    EXPECT_EQ(ripples->image, QorChannelTreeItem::kImageTexture);
    EXPECT_EQ(Texts(*ripples), (std::vector<std::string>{"2D Waves"}));
    // Waves 0 and 2 have no keys and are still listed: only tracks are left out for want of keys,
    // not the items above them.
    EXPECT_EQ(Texts(ripples->children[0]), (std::vector<std::string>{"Wave 0", "Wave 1", "Wave 2"}));
    EXPECT_EQ(ripples->children[0].children[2].image, QorChannelTreeItem::kImageTextureDefinition);
    const QorChannelTreeItem* gold = Find(all, {"Materials", "Gold"});
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->image, QorChannelTreeItem::kImageMaterial);
    // All four slots appear although the fixture fills only one of them.
    EXPECT_EQ(Texts(*gold), (std::vector<std::string>{"Displacement Shader", "Surface Shader", "Media Shader",
                                                      "GI Override Shader"}));
    EXPECT_EQ(Texts(gold->children[1]), (std::vector<std::string>{"Roughness"}));
    EXPECT_EQ(gold->children[0].image, QorChannelTreeItem::kImageShaderSlot);
}

TEST_F(AnimationChannelsTest, NodesByKindThenNameWithTheirParts) {
    const QorChannelTreeItem all = Build();
    const QorChannelTreeItem& root = all.children[0];
    // Objects (rank 2) before lights (rank 8).
    std::vector<std::string> nodes = Texts(root);
    // Other nodes of the default scene may be listed too, so the test looks for its two nodes and
    // compares their places instead of the whole list.
    ASSERT_GE(nodes.size(), 2u);
    const auto boxAt = std::find(nodes.begin(), nodes.end(), "Box");
    const auto lampAt = std::find(nodes.begin(), nodes.end(), "Lamp");
    ASSERT_NE(boxAt, nodes.end());
    ASSERT_NE(lampAt, nodes.end());
    // Both iterators come from the same vector, so the smaller one is the earlier item.
    EXPECT_LT(boxAt, lampAt);

    const QorChannelTreeItem* boxItem = Find(root, {"Box"});
    ASSERT_NE(boxItem, nullptr);
    // A node has no image constant of its own kind here; its type code serves as the image number.
    EXPECT_EQ(boxItem->image, box->GetTypeCode());
    EXPECT_EQ(boxItem->nodeId, box->GetId());
    EXPECT_EQ(boxItem->color, 0u);
    // A leaf keeps the insertion order: own channels (none keyed), "XForm", modifiers, surfaces,
    // constraints.
    std::vector<std::string> parts = Texts(*boxItem);
    // At least the transform, one modifier, one surface and one constraint. More surfaces may
    // follow the first, which is why the constraint is looked for at the end and not at index 3.
    ASSERT_GE(parts.size(), 4u);
    EXPECT_EQ(parts[0], "XForm");
    EXPECT_EQ(parts[1], ModifierName());
    EXPECT_EQ(parts.back(), constraint->GetName().ToStdString());
    EXPECT_EQ(boxItem->children.back().image, QorChannelTreeItem::kImageConstraint);
    EXPECT_EQ(boxItem->children[0].image, QorChannelTreeItem::kImageXForm);
    EXPECT_EQ(boxItem->children[1].image, QorChannelTreeItem::kImageModifier);

    const QorChannelTreeItem* mapping = Find(*boxItem, {SurfaceName(), "Adjust Mapping"});
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->image, QorChannelTreeItem::kImageMapping);
    EXPECT_EQ(Texts(*mapping), (std::vector<std::string>{"Channel 0", "Channel 1", "Channel 2", "Channel 3"}));
    // The fixture keys one track of channel 1 and none of channel 0, yet both channels have an
    // item.
    EXPECT_EQ(mapping->children[1].children.size(), 1u);
    EXPECT_TRUE(mapping->children[0].children.empty());

    // The light constructor is followed by "LightFX" at the same level.
    const QorChannelTreeItem* lampItem = Find(root, {"Lamp"});
    ASSERT_NE(lampItem, nullptr);
    const std::vector<std::string> lampParts = Texts(*lampItem);
    const auto ctor = std::find(lampParts.begin(), lampParts.end(), LightConstructorName());
    ASSERT_NE(ctor, lampParts.end());
    // Must hold before the next line reads the item after the constructor; if the constructor were
    // last, that read would run past the end.
    ASSERT_NE(ctor + 1, lampParts.end());
    EXPECT_EQ(*(ctor + 1), "LightFX");
    const QorChannelTreeItem* effects = Find(*lampItem, {"LightFX"});
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(effects->image, QorChannelTreeItem::kImageLightFX);
    // Only the first effect track has keys, so it is the only child.
    EXPECT_EQ(effects->children.size(), 1u);
}

// The image of every kind of item, as the editor's image list numbers them.
TEST_F(AnimationChannelsTest, EveryKindOfItemHasItsImage) {
    const QorChannelTreeItem all = Build();
    const std::string root = RootName();
    struct Case {
        std::vector<std::string> path;
        int32_t image;
    };
    // The numbers are written out on purpose of comparison: the other tests use the named
    // constants and would still pass if a constant changed its value, while this table would not.
    // The empty path stands for the "All" item. Node images are taken from the type codes, as the
    // tree does.
    const std::vector<Case> cases = {
        {{}, 20},
        {{root}, 0},
        {{"Textures"}, 0},
        {{"Materials"}, 0},
        {{"Enviorment"}, 19},
        {{root, "Box"}, box->GetTypeCode()},
        {{root, "Lamp"}, lamp->GetTypeCode()},
        {{root, "Box", "XForm"}, 11},
        {{root, "Box", ModifierName()}, 12},
        {{root, "Box", SurfaceName()}, 21},
        {{root, "Box", SurfaceName(), "Adjust Mapping"}, 23},
        {{root, "Box", SurfaceName(), "Adjust Mapping", "Channel 1"}, 26},
        {{root, "Box", constraint->GetName().ToStdString()}, 30},
        {{root, "Lamp", "LightFX"}, 27},
        {{"Textures", "Ripples"}, 22},
        {{"Textures", "Ripples", "2D Waves"}, 25},
        {{"Textures", "Ripples", "2D Waves", "Wave 1"}, 25},
        {{"Materials", "Gold"}, 16},
        {{"Materials", "Gold", "Surface Shader"}, 24},
        {{"Materials", "Gold", "Surface Shader", "Roughness"}, 15},
    };
    for (const Case& c : cases) {
        const QorChannelTreeItem* item = Find(all, c.path);
        ASSERT_NE(item, nullptr) << testing::PrintToString(c.path);
        EXPECT_EQ(item->image, c.image) << testing::PrintToString(c.path);
    }
}

// The names are chosen so that no simpler order passes. Sorting by name alone would put "Aura"
// first, and creation order would put "Lamp" before "Zed".
TEST_F(AnimationChannelsTest, SameKindNodesByNameAndKindBeforeName) {
    ASSERT_TRUE(Run("create polyCube Zed").done);
    ASSERT_TRUE(Run("create lightPoint Aura").done);
    const QorChannelTreeItem all = Build();
    std::vector<std::string> order;
    for (const std::string& text : Texts(all.children[0])) {
        // Drops the default scene's own nodes, so the list holds just the four under test.
        if (text == "Box" || text == "Zed" || text == "Aura" || text == "Lamp")
            order.push_back(text);
    }
    // Objects before lights whatever their names; by name within a kind.
    EXPECT_EQ(order, (std::vector<std::string>{"Box", "Zed", "Aura", "Lamp"}));
}

TEST_F(AnimationChannelsTest, KeylessChannelsOnlyWithInactiveMembers) {
    const QorChannelTreeItem* xform = nullptr;
    const QorChannelTreeItem all = Build();
    xform = Find(all, {RootName(), "Box", "XForm"});
    ASSERT_NE(xform, nullptr);
    // The fixture keys track 0 of the transform alone, so one child is left of all its tracks.
    ASSERT_EQ(xform->children.size(), 1u);
    const QorChannelTreeItem& channel = xform->children[0];
    const QorController* track = box->GetTransform().GetAt(0);
    EXPECT_TRUE(channel.isChannel);
    EXPECT_EQ(channel.text, track->GetName().ToStdString());
    EXPECT_EQ(channel.image, QorChannelTreeItem::ChannelImage(track->GetValueType()));
    // The item's colour is the track's own colour, packed into one integer.
    EXPECT_EQ(channel.color,
              QorChannelTreeItem::PackColor(track->GetColor().r, track->GetColor().g, track->GetColor().b));
    // The surface's parent items stay, empty, when none of their tracks has keys.
    const QorChannelTreeItem* surface = Find(all, {RootName(), "Box", SurfaceName(), "Adjust Mapping"});
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->children.size(), 4u);
    // So do the lamp's transform and its light constructor, whose tracks have no keys.
    for (const std::string& part : {std::string("XForm"), LightConstructorName()}) {
        const QorChannelTreeItem* keyless = Find(all, {RootName(), "Lamp", part});
        ASSERT_NE(keyless, nullptr) << part;
        EXPECT_TRUE(keyless->children.empty()) << part;
    }

    // The second flag lists keyless tracks as well, so the counts now equal the number of tracks
    // each owner has.
    const QorChannelTreeItem every = Build(false, true);
    const QorChannelTreeItem* everyXForm = Find(every, {RootName(), "Box", "XForm"});
    ASSERT_NE(everyXForm, nullptr);
    EXPECT_EQ(static_cast<int32_t>(everyXForm->children.size()), box->GetTransform().GetCount());
    const QorChannelTreeItem* environment = Find(every, {"Enviorment"});
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(static_cast<int32_t>(environment->children.size()), global.GetEnvironment()->GetCount());
}

TEST_F(AnimationChannelsTest, SelectedItemsOnlyHidesUnselectedLeaves) {
    // Starts from an empty selection, because the create lines of the fixture may have left a node
    // selected.
    global.GetSelection().Clear();
    global.GetSelection().Add(box->GetId());
    const QorChannelTreeItem all = Build(true);
    const std::vector<std::string> nodes = Texts(all.children[0]);
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), "Box"), nodes.end());
    EXPECT_EQ(std::find(nodes.begin(), nodes.end(), "Lamp"), nodes.end());
    const QorChannelTreeItem* boxItem = Find(all.children[0], {"Box"});
    ASSERT_NE(boxItem, nullptr);
    EXPECT_TRUE(boxItem->selected);
    // The same selection without the filter: the lamp is listed again, and its selected flag tells
    // it from the box.
    const QorChannelTreeItem shown = Build();
    const QorChannelTreeItem* lampItem = Find(shown.children[0], {"Lamp"});
    ASSERT_NE(lampItem, nullptr);
    EXPECT_FALSE(lampItem->selected);
}

TEST_F(AnimationChannelsTest, ChannelImagesAndColours) {
    struct Case {
        int32_t type;
        int32_t image;
    };
    // Float and double share image 15. Type 7 gets image 10, the same as the unclamped integer.
    for (const Case& c :
         {Case{QorController::kTypeInt, 14}, Case{QorController::kTypeBool, 13}, Case{QorController::kTypeFloat, 15},
          Case{QorController::kTypeDouble, 15}, Case{QorController::kTypeIntUnclamped, 10}, Case{7, 10}})
        EXPECT_EQ(QorChannelTreeItem::ChannelImage(c.type), c.image) << c.type;
    // Red lies in the lowest byte, then green, then blue: pure red is 0x0000FF.
    EXPECT_EQ(QorChannelTreeItem::PackColor(1.0f, 0.0f, 0.0f), 0x0000FFu);
    // Parts are scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and so 0x7F, 0.25 gives
    // 63.75 and so 0x3F, and 1.0 gives 0xFF as blue in the highest byte.
    EXPECT_EQ(QorChannelTreeItem::PackColor(0.5f, 0.25f, 1.0f), 0xFF3F7Fu);
    // Parts outside 0 to 1 are clamped first: -1 becomes 0x00 and 2 becomes 0xFF. 0.999 gives
    // 254.745 and is cut to 0xFE.
    EXPECT_EQ(QorChannelTreeItem::PackColor(-1.0f, 2.0f, 0.999f), 0xFEFF00u);
    const QorChannelTreeItem tree = Build();
    const QorChannelTreeItem* input = Find(tree, {"Materials", "Gold", "Surface Shader", "Roughness"});
    ASSERT_NE(input, nullptr);
    // The fixture builds this track with the colour 0.5, 0.25, 1.0, so the same packed number as
    // above must come out of the tree.
    EXPECT_EQ(input->color, 0xFF3F7Fu);
    EXPECT_EQ(input->image, 15);
}

// Every channel item of the tree finds a track that has keys, and the one it was listed for.
TEST_F(AnimationChannelsTest, EveryHandleResolvesToItsKeyedTrack) {
    const QorChannelTreeItem all = Build();
    std::vector<const QorChannelTreeItem*> channels;
    // Walks the tree with a stack of its own instead of recursion. The pointers stay valid because
    // the tree is not changed meanwhile; the visiting order does not matter to the checks.
    std::vector<const QorChannelTreeItem*> stack = {&all};
    while (!stack.empty()) {
        const QorChannelTreeItem* item = stack.back();
        stack.pop_back();
        if (item->isChannel)
            channels.push_back(item);
        for (const QorChannelTreeItem& child : item->children)
            stack.push_back(&child);
    }
    // One for each Key call in the fixture's constructor. A smaller number means a keyed track was
    // not listed, a larger one that a keyless track was.
    EXPECT_EQ(channels.size(), 8u);
    for (const QorChannelTreeItem* item : channels) {
        QorController* channel = ResolveChannel(global, item->handle);
        ASSERT_NE(channel, nullptr) << item->text;
        EXPECT_GT(channel->GetKeyCount(), 0);
        // Having keys is not enough, since another keyed track would pass that check; the name
        // ties the result to the listed item.
        EXPECT_EQ(channel->GetName().ToStdString(), item->text);
    }
}

// A texture change replaces the definition: the handle follows to the new one's track; after the
// texture is deleted it finds nothing.
TEST_F(AnimationChannelsTest, HandleFollowsReplacedDefinitionAndGoesEmptyOnDelete) {
    const QorChannelTreeItem tree = Build();
    const QorChannelTreeItem* wave = Find(tree, {"Textures", "Ripples", "2D Waves", "Wave 1"});
    ASSERT_NE(wave, nullptr);
    ASSERT_EQ(wave->children.size(), 1u);
    // A copy, used below against the changed scene while the tree still describes the old one.
    const QorChannelHandle handle = wave->children[0].handle;
    QorController* before = ResolveChannel(global, handle);
    ASSERT_NE(before, nullptr);
    // The edit touches nothing, but by returning true it still has the definition replaced.
    ASSERT_TRUE(waves->EditDefinition([](QorTextureDefinition&) { return true; }));
    QorController* after = ResolveChannel(global, handle);
    ASSERT_NE(after, nullptr);
    // Only the addresses are compared; the old track must not be read once its definition has been
    // replaced.
    EXPECT_NE(after, before);
    // The keys at 0 and 20 came along to the new definition.
    EXPECT_EQ(after->GetKeyCount(), 2);

    // Read before the removal, after which the test no longer uses the texture.
    const int32_t id = waves->GetId();
    ASSERT_TRUE(global.GetResourceManager().Remove(id));
    EXPECT_EQ(ResolveChannel(global, handle), nullptr);
    EXPECT_TRUE(ResolveChannelTables(global, handle).empty());
}

TEST_F(AnimationChannelsTest, HandlesOfVanishedOwnersOrTracksResolveToNothing) {
    // Each handle breaks at a different step of the lookup: no kind, an unknown node, a track
    // index past the end, an unknown modifier id, a modifier that is no light, mapping channel 7
    // where there are channels 0 to 3, an unknown constraint, a material's id where a texture is
    // needed, shader slot 3 that was given no input, environment tracks below and above the range,
    // and a kind that does not exist. Fields left out keep their defaults.
    const std::vector<QorChannelHandle> cases = {
        {QorChannelHandle::kNone},
        {QorChannelHandle::kNode, 99999},
        {QorChannelHandle::kXForm, box->GetId(), -1, -1, 9999},
        {QorChannelHandle::kModifier, box->GetId(), 9999, -1, 0},
        {QorChannelHandle::kLightFX, box->GetId(), modifier->GetId(), -1, 0},
        {QorChannelHandle::kMappingChannel, box->GetId(), 0, 7, 0},
        {QorChannelHandle::kConstraint, box->GetId(), 9999, -1, 0},
        {QorChannelHandle::kWave, material->GetId(), 0, -1, 0},
        {QorChannelHandle::kShaderInput, material->GetId(), 3, 0, 0},
        {QorChannelHandle::kEnvironment, -1, -1, -1, -1},
        {QorChannelHandle::kEnvironment, -1, -1, -1, 100000},
        {99},
    };
    // The index is printed on failure, as the handles have no names to tell them apart.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ResolveChannel(global, cases[i]), nullptr) << i;
}

} // namespace
