/*
 * Builds a tree of the animatable channels of a scene and later finds the controller behind one of
 * its items. BuildChannelTree walks the world nodes, then textures, materials and the environment,
 * and gives each channel item a handle made of an owner kind, ids or indices, and a track number.
 * ResolveChannel goes the other way: ResolveChannelTables looks the owner up afresh and the track
 * is counted through the tables found. Both directions must see the same tables in the same order,
 * or a handle leads to the wrong channel.
 */
#include "commands/QorAnimationChannels.h"

#include "constructors/QorModifierCtrLight.h"
#include "core/QorAnimatable.h"
#include "core/QorController.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "core/QorResourceParameters.h"
#include "engine/QorGlobal.h"
#include "scene/QorConstrain.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorLight.h"
#include "scene/QorMappingChannel.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceMapping.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShaderInput.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureDescriptor.h"
#include "textures/QorTextureRegistry.h"
#include "textures/QorTextureWaves.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using Item = QorChannelTreeItem;

constexpr int32_t kShaderSlotCount = 4;
// The position in this table is the slot number passed to GetInputCount and stored in the handle's
// sub, so reordering the names would label the wrong inputs.
constexpr const char* kShaderSlotNames[kShaderSlotCount] = {"Displacement Shader", "Surface Shader", "Media Shader",
                                                            "GI Override Shader"};
constexpr int32_t kMappingChannelCount = 4;

// Bytes, as the scene tree compares names.
bool TextLess(const std::string& a, const std::string& b) {
    // The comparison is case-sensitive: 'Z' (90) comes before 'a' (97), so "Zebra" sorts ahead of
    // "apple".
    return a < b;
}

void SortByText(std::vector<Item>& items) {
    // Stable, so items with the same name keep the order in which the walk added them.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return TextLess(a.text, b.text); });
}

// Node items by kind rank, then name; items that are not nodes compare equal to everything.
void SortByNodeOrder(std::vector<Item>& items) {
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.nodeId < 0 || b.nodeId < 0)
            return false;
        // The name counts only between equal ranks: "Zed" with rank 1 comes before "Alpha" with
        // rank 2.
        if (a.sortRank != b.sortRank)
            return a.sortRank < b.sortRank;
        return TextLess(a.text, b.text);
    });
}

Item Heading(const QorString& text, int32_t image) {
    Item item;
    item.text.assign(text.GetBuffer(), static_cast<size_t>(text.GetLength()));
    item.image = image;
    return item;
}

// Gives null without a world; the callers turn a null node into a null result or an empty table
// list.
QorWorldNode* FindNode(QorGlobal& global, int32_t id) {
    QorWorld* world = global.GetWorld();
    return world != nullptr ? world->FindNode(id, false) : nullptr;
}

// For modifiers and their light effects, handle.sub is the id of the modifier, not its position in
// the stack, so reordering the stack does not redirect a handle.
QorModifierStackEntry* FindEntry(QorGlobal& global, const QorChannelHandle& handle) {
    QorWorldNode* node = FindNode(global, handle.id);
    return node != nullptr ? node->GetStack().FindEntryById(handle.sub) : nullptr;
}

// Here handle.sub is a position in the surface list, as counted by the loop in NodeItem. The
// handle therefore names a place, and after the list changes that place may hold another surface.
QorSurfaceInfo* FindSurface(QorGlobal& global, const QorChannelHandle& handle) {
    QorWorldNode* node = FindNode(global, handle.id);
    return node != nullptr ? node->GetSurfaceInfos().GetAt(handle.sub) : nullptr;
}

// The entry must not be null. A null modifier or one of another class fails the cast and gives
// null, which callers read as "no light effects here".
QorLight* LightOf(const QorModifierStackEntry* entry) {
    auto* constructor = dynamic_cast<QorModifierCtrLight*>(entry->modifier);
    return constructor != nullptr ? constructor->GetLight() : nullptr;
}

// The cast also rejects an id that now belongs to a resource of another class, so a texture handle
// cannot end up at a material.
template <class T> T* FindResource(QorGlobal& global, int32_t id) {
    return dynamic_cast<T*>(global.GetResourceManager().Find(id, false));
}

// The channel items of the tables under the parent, one handle for all of them.
void AddChannels(Item& parent, const std::vector<QorAnimatable*>& tables, const QorChannelHandle& owner,
                 const QorChannelTreeOptions& options) {
    // The track number runs on across the tables: with tables of 3 and 2 channels, the first
    // channel of the second table gets track 3. ResolveChannel undoes this count.
    int32_t track = 0;
    for (QorAnimatable* table : tables) {
        for (int i = 0; i < table->GetCount(); ++i, ++track) {
            const QorController* channel = table->GetAt(i);
            // Skipped channels still use up a track number, because the loop header advances it.
            // Handles therefore stay the same whether channels without keys are shown or hidden.
            if (channel == nullptr || (!options.showInactiveMembers && channel->GetKeyCount() == 0))
                continue;
            Item item = Heading(channel->GetName(), Item::ChannelImage(channel->GetValueType()));
            item.isChannel = true;
            item.handle = owner;
            item.handle.track = track;
            const QorColor& color = channel->GetColor();
            item.color = Item::PackColor(color.r, color.g, color.b);
            parent.children.push_back(std::move(item));
        }
    }
}

class TreeBuilder {
public:
    // Both arguments are kept as references, so they must outlive the builder.
    TreeBuilder(QorGlobal& global, const QorChannelTreeOptions& options) : global_(global), options_(options) {}

    // Finds the tables from the handle itself, so owners with two tables, such as textures and
    // materials, are listed exactly as ResolveChannel will later count them.
    void Channels(Item& parent, const QorChannelHandle& owner) {
        AddChannels(parent, ResolveChannelTables(global_, owner), owner, options_);
    }
    // The node walk knows its tables already: looking each node up again by id would make a
    // rebuild grow with the square of the scene.
    void Channels(Item& parent, const QorChannelHandle& owner, QorAnimatable* table) {
        // The table passed must be the one ResolveChannelTables returns for this owner; nothing
        // checks it here, and a mismatch would show only when a handle is resolved. A null table
        // adds nothing.
        if (table != nullptr)
            AddChannels(parent, {table}, owner, options_);
    }

    void WalkNode(Item& parent, const QorWorldNode& node) {
        for (int c = 0; c < node.GetChildCount(); ++c) {
            const QorWorldNode* child = node.GetChild(c);
            if (child == nullptr)
                continue;
            const bool inSelection = global_.GetSelection().IsSelected(child->GetId());
            const bool leaf = child->GetRole() == QorWorldNode::kRoleLeaf;
            // Only leaves are filtered. Other nodes stay even when unselected, so a selected leaf
            // below them can still be reached; a dropped leaf takes its whole subtree with it.
            if (options_.selectedItemsOnly && leaf && !inSelection)
                continue;
            // NodeItem calls WalkNode again for the children of this node, so the two recurse
            // together down the scene.
            parent.children.push_back(NodeItem(*child, inSelection, leaf));
        }
    }

    Item NodeItem(const QorWorldNode& node, bool inSelection, bool leaf) {
        // The tables are handed on as non-const pointers, though AddChannels only reads them.
        QorWorldNode& mutableNode = const_cast<QorWorldNode&>(node);
        const int32_t id = node.GetId();
        Item item = Heading(node.GetName(), node.GetTypeCode());
        item.nodeId = id;
        item.sortRank = node.GetSortRank();
        Channels(item, {QorChannelHandle::kNode, id}, &mutableNode.GetColorTracks());
        Item xform = Heading("XForm", Item::kImageXForm);
        Channels(xform, {QorChannelHandle::kXForm, id}, &mutableNode.GetTransform());
        item.children.push_back(std::move(xform));

        const QorModifierStack& stack = node.GetStack();
        for (int e = 0; e < stack.GetCount(); ++e) {
            const QorModifierStackEntry* entry = stack.GetEntry(e);
            if (entry == nullptr || entry->modifier == nullptr)
                continue;
            // The id is stored rather than the loop index, to match FindEntryById. The light
            // effects below use the same pair of ids and differ only in the owner kind.
            const int32_t entryId = entry->modifier->GetId();
            Item modifier = Heading(entry->modifier->GetName(), Item::kImageModifier);
            Channels(modifier, {QorChannelHandle::kModifier, id, entryId}, &entry->modifier->GetAnimatable());
            item.children.push_back(std::move(modifier));
            if (QorLight* light = LightOf(entry)) {
                Item effects = Heading("LightFX", Item::kImageLightFX);
                Channels(effects, {QorChannelHandle::kLightFX, id, entryId}, &light->GetEffects());
                item.children.push_back(std::move(effects));
            }
        }

        QorSurfaceInfoList& surfaces = mutableNode.GetSurfaceInfos();
        for (int s = 0; s < surfaces.GetCount(); ++s) {
            QorSurfaceInfo* surface = surfaces.GetAt(s);
            if (surface == nullptr)
                continue;
            Item surfaceItem = Heading(surface->GetName(), Item::kImageSurface);
            Item mapping = Heading("Adjust Mapping", Item::kImageMapping);
            Channels(mapping, {QorChannelHandle::kMapping, id, s}, &surface->GetMapping().GetParameters());
            for (int m = 0; m < kMappingChannelCount; ++m) {
                Item channel = Heading(QorString("Channel ") + QorString(int32_t{m}), Item::kImageMappingChannel);
                QorMappingChannel* coordinates = surface->GetMapping().GetChannel(m);
                // The heading is added even when the surface has no such mapping channel; it then
                // stays without channel items, so four headings appear for each surface.
                Channels(channel, {QorChannelHandle::kMappingChannel, id, s, m},
                         coordinates != nullptr ? &coordinates->GetParameters() : nullptr);
                mapping.children.push_back(std::move(channel));
            }
            surfaceItem.children.push_back(std::move(mapping));
            item.children.push_back(std::move(surfaceItem));
        }

        const QorConstrainManager& constraints = node.GetConstraints();
        for (int k = 0; k < constraints.GetCount(); ++k) {
            QorConstrain* constraint = constraints.GetAt(k);
            if (constraint == nullptr)
                continue;
            Item constraintItem = Heading(constraint->GetName(), Item::kImageConstraint);
            // Constraints are identified by their own id, which FindById looks for, and not by the
            // position k.
            Channels(constraintItem, {QorChannelHandle::kConstraint, id, constraint->GetId()},
                     &constraint->GetAnimatable());
            item.children.push_back(std::move(constraintItem));
        }

        // Child nodes go in after the node's own channels, transform, modifiers, surfaces and
        // constraints. A leaf keeps this order.
        WalkNode(item, node);
        item.selected = inSelection;
        // For other nodes the sort mixes child nodes with channels, "XForm" and the other headings
        // by name. This cannot upset the handles, since the track number is stored in the item and
        // not taken from its position.
        if (!leaf)
            SortByText(item.children);
        return item;
    }

    Item Textures() {
        Item textures = Heading("Textures", Item::kImageRoot);
        QorResourceManager& resources = global_.GetResourceManager();
        for (int i = 0; i < resources.GetCount(QorResource::kTexture, true); ++i) {
            auto* texture = dynamic_cast<QorTexture*>(resources.GetByType(QorResource::kTexture, i, false, true));
            // Covers both a missing resource and one that is not a QorTexture.
            if (texture == nullptr)
                continue;
            const int32_t id = texture->GetId();
            Item item = Heading(texture->GetName(), Item::kImageTexture);
            Channels(item, {QorChannelHandle::kTexture, id});
            // The shared pointer is held for the whole block because waves, below, is a plain
            // pointer into the same definition.
            if (std::shared_ptr<QorTextureDefinition> definition = texture->GetDefinition()) {
                const QorTextureDescriptor* type = QorTextureRegistry::Get().FindByTypeId(definition->GetTypeId());
                // A definition whose type is not registered is still listed, with an empty name,
                // so its channels remain reachable.
                Item defItem = Heading(type != nullptr ? type->GetName() : QorString(), Item::kImageTextureDefinition);
                Channels(defItem, {QorChannelHandle::kTextureDefinition, id});
                if (const auto* waves = dynamic_cast<const QorTextureWaves*>(definition.get())) {
                    for (int w = 0; w < waves->GetWaveCount(); ++w) {
                        Item wave = Heading(QorString("Wave ") + QorString(int32_t{w}), Item::kImageTextureDefinition);
                        Channels(wave, {QorChannelHandle::kWave, id, w});
                        defItem.children.push_back(std::move(wave));
                    }
                }
                item.children.push_back(std::move(defItem));
            }
            textures.children.push_back(std::move(item));
        }
        SortByText(textures.children);
        return textures;
    }

    Item Materials() {
        Item materials = Heading("Materials", Item::kImageRoot);
        QorResourceManager& resources = global_.GetResourceManager();
        for (int i = 0; i < resources.GetCount(QorResource::kMaterial, true); ++i) {
            auto* material = dynamic_cast<QorMaterial*>(resources.GetByType(QorResource::kMaterial, i, false, true));
            if (material == nullptr)
                continue;
            const int32_t id = material->GetId();
            Item item = Heading(material->GetName(), Item::kImageMaterial);
            Channels(item, {QorChannelHandle::kMaterial, id});
            for (int slot = 0; slot < kShaderSlotCount; ++slot) {
                Item slotItem = Heading(kShaderSlotNames[slot], Item::kImageShaderSlot);
                const QorMaterialData* data = material->GetData();
                // A material without data reports zero inputs, but its four slot headings are
                // still added.
                const int32_t inputs = data != nullptr ? data->GetInputCount(slot) : 0;
                // The inputs of a slot put their channels side by side under one heading. They are
                // told apart by the handle's part, and the track number starts again at 0 for each
                // input.
                for (int input = 0; input < inputs; ++input)
                    Channels(slotItem, {QorChannelHandle::kShaderInput, id, slot, input});
                item.children.push_back(std::move(slotItem));
            }
            materials.children.push_back(std::move(item));
        }
        SortByText(materials.children);
        return materials;
    }

private:
    QorGlobal& global_;
    const QorChannelTreeOptions& options_;
};

} // namespace

int32_t QorChannelTreeItem::ChannelImage(int32_t valueType) {
    switch (valueType) {
    case QorController::kTypeBool:
        return kImageChannelBool;
    case QorController::kTypeInt:
        return kImageChannelInt;
    case QorController::kTypeFloat:
    case QorController::kTypeDouble:
        return kImageChannelReal;
    default:
        return kImageChannelOther;
    }
}

// Red goes in the lowest byte, then green, then blue. For (1, 0.5, 0) the bytes are 255, 127 and
// 0, since 127.5 is truncated, which gives 0x00007FFF.
uint32_t QorChannelTreeItem::PackColor(float red, float green, float blue) {
    const auto byte = [](float c) -> uint32_t {
        const float scaled = c * 255.0f;
        // Written as a negation so that a NaN also becomes 0; converting a NaN or a negative
        // number below -1 to an unsigned integer is undefined in C++.
        if (!(scaled > 0.0f))
            return 0;
        return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
    };
    return byte(red) | (byte(green) << 8) | (byte(blue) << 16);
}

// Looks the owner up from its ids and returns its tables in track order, or an empty list when
// some step of the lookup finds nothing. The pointers are borrowed from the scene, so use them at
// once and keep the handle, not the tables.
std::vector<QorAnimatable*> ResolveChannelTables(QorGlobal& global, const QorChannelHandle& handle) {
    switch (handle.owner) {
    case QorChannelHandle::kNode:
        if (QorWorldNode* node = FindNode(global, handle.id))
            return {&node->GetColorTracks()};
        break;
    case QorChannelHandle::kXForm:
        if (QorWorldNode* node = FindNode(global, handle.id))
            return {&node->GetTransform()};
        break;
    case QorChannelHandle::kModifier:
        if (QorModifierStackEntry* entry = FindEntry(global, handle))
            return {&entry->modifier->GetAnimatable()};
        break;
    case QorChannelHandle::kLightFX:
        if (QorModifierStackEntry* entry = FindEntry(global, handle)) {
            if (QorLight* light = LightOf(entry))
                return {&light->GetEffects()};
        }
        break;
    case QorChannelHandle::kMapping:
        if (QorSurfaceInfo* surface = FindSurface(global, handle))
            return {&surface->GetMapping().GetParameters()};
        break;
    case QorChannelHandle::kMappingChannel:
        if (QorSurfaceInfo* surface = FindSurface(global, handle)) {
            if (QorMappingChannel* channel = surface->GetMapping().GetChannel(handle.part))
                return {&channel->GetParameters()};
        }
        break;
    case QorChannelHandle::kConstraint:
        if (QorWorldNode* node = FindNode(global, handle.id)) {
            if (QorConstrain* constraint = node->GetConstraints().FindById(handle.sub))
                return {&constraint->GetAnimatable()};
        }
        break;
    case QorChannelHandle::kTexture:
        if (auto* texture = FindResource<QorTexture>(global, handle.id)) {
            // The texture's own table comes first and the filter's second. With 4 parameters of
            // its own, track 5 is the second channel of the filter; swapping the tables would
            // redirect existing handles.
            std::vector<QorAnimatable*> tables = {&texture->GetParameterTable()};
            if (QorResourceParameters* filter = texture->GetParameters())
                tables.push_back(&filter->GetParameterTable());
            return tables;
        }
        break;
    case QorChannelHandle::kTextureDefinition:
        // The definition in use now: a change or a time step may have replaced the one listed.
        if (auto* texture = FindResource<QorTexture>(global, handle.id)) {
            // The local shared pointer is released on return, so the table lives on only as long
            // as something else still holds the definition.
            if (std::shared_ptr<QorTextureDefinition> definition = texture->GetDefinition())
                return {&definition->GetAnimatable()};
        }
        break;
    case QorChannelHandle::kWave:
        if (auto* texture = FindResource<QorTexture>(global, handle.id)) {
            std::shared_ptr<QorTextureDefinition> definition = texture->GetDefinition();
            // A texture without a definition needs no test of its own: the cast of a null pointer
            // gives null.
            if (auto* waves = dynamic_cast<QorTextureWaves*>(definition.get())) {
                if (QorTextureWave* wave = waves->GetWave(handle.sub))
                    return {wave};
            }
        }
        break;
    case QorChannelHandle::kMaterial:
        if (auto* material = FindResource<QorMaterial>(global, handle.id)) {
            // As with textures, the order is part of the track numbering: the material's table
            // first, then that of its data if there is any.
            std::vector<QorAnimatable*> tables = {&material->GetParameterTable()};
            if (QorMaterialData* data = material->GetData())
                tables.push_back(&data->GetParameterTable());
            return tables;
        }
        break;
    case QorChannelHandle::kShaderInput:
        if (auto* material = FindResource<QorMaterial>(global, handle.id)) {
            QorMaterialData* data = material->GetData();
            // sub is the shader slot and part the input within it, as Materials fills them in.
            if (QorShaderInput* input = data != nullptr ? data->GetInput(handle.sub, handle.part) : nullptr)
                return {input};
        }
        break;
    case QorChannelHandle::kEnvironment:
        // The environment is taken straight from the global object, so its handle needs no id.
        if (QorStructEnviorment* environment = global.GetEnvironment())
            return {environment};
        break;
    default:
        break;
    }
    // Owner kinds without a case and failed lookups end here; the empty list makes ResolveChannel
    // return null.
    return {};
}

QorController* ResolveChannel(QorGlobal& global, const QorChannelHandle& handle) {
    // A negative track would pass the comparison with the table size below and reach GetAt as a
    // negative index.
    if (handle.track < 0)
        return nullptr;
    int32_t index = handle.track;
    for (QorAnimatable* table : ResolveChannelTables(global, handle)) {
        // With tables of 3 and 2 channels, track 4 is past the first table, becomes 1, and picks
        // the second channel of the second table.
        if (index < table->GetCount())
            return table->GetAt(index);
        index -= table->GetCount();
    }
    // Reached when the owner is gone or the track lies past its last channel, so callers must
    // expect null for a handle made earlier.
    return nullptr;
}

QorChannelTreeItem BuildChannelTree(QorGlobal& global, const QorChannelTreeOptions& options) {
    TreeBuilder builder(global, options);
    Item all = Heading("All", Item::kImageAll);
    all.expanded = true;
    // Without a world or a root node the scene branch is left out, while the other three branches
    // are still built.
    if (QorWorld* world = global.GetWorld(); world != nullptr && world->GetRoot() != nullptr) {
        Item root = Heading(world->GetRoot()->GetName(), Item::kImageRoot);
        builder.WalkNode(root, *world->GetRoot());
        // Only the direct children of the root are ordered by rank; deeper levels were already
        // sorted by name in NodeItem. WalkNode adds nothing but node items here, so the ranks
        // apply to the whole list.
        SortByNodeOrder(root.children);
        root.expanded = true;
        all.children.push_back(std::move(root));
    }
    all.children.push_back(builder.Textures());
    all.children.push_back(builder.Materials());
    Item environment = Heading("Enviorment", Item::kImageEnvironment);
    builder.Channels(environment, {QorChannelHandle::kEnvironment});
    // Added even when there is no environment or no channel to show. The branches under "All" are
    // not sorted and keep the order of these calls.
    all.children.push_back(std::move(environment));
    return all;
}
