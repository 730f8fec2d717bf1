#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <string>
#include <vector>

class QorAnimatable;
class QorController;
class QorGlobal;

// Where one track of the scene lives, by ids and indices rather than pointers: texture definitions
// are replaced whole on every change, a light-effect load replaces its tracks and resources can be
// deleted, so the animation editor resolves a handle at each use and treats one that no longer
// resolves as an empty channel.
struct QorChannelHandle {
    enum Owner : int32_t {
        kNone = 0,
        kNode,              // id: node (its colour tracks)
        kXForm,             // id: node
        kModifier,          // id: node, sub: stack entry id
        kLightFX,           // id: node, sub: stack entry id of the light constructor
        kMapping,           // id: node, sub: surface index
        kMappingChannel,    // id: node, sub: surface index, part: channel 0 to 3
        kConstraint,        // id: node, sub: constraint id
        kTexture,           // id: resource (its own table and its filter block's, one after the other)
        kTextureDefinition, // id: resource
        kWave,              // id: resource, sub: wave index
        kMaterial,          // id: resource (its own table and its data's, one after the other)
        kShaderInput,       // id: resource, sub: slot 0 to 3, part: input index
        kEnvironment,
    };

    int32_t owner = kNone;
    int32_t id = -1;
    int32_t sub = -1;
    int32_t part = -1;
    // Index into the owner's tables, counted across them in the order the owner lists them.
    int32_t track = -1;

    bool operator==(const QorChannelHandle& other) const = default;
};

// The parameter tables of the handle's owner (at most two), in the order their tracks are counted;
// empty when the owner no longer exists.
std::vector<QorAnimatable*> ResolveChannelTables(QorGlobal& global, const QorChannelHandle& handle);
// The track, or null when the owner or the track index no longer exists.
QorController* ResolveChannel(QorGlobal& global, const QorChannelHandle& handle);

// One item of the animation editor's channel tree: a heading (scene node, "XForm", modifier,
// surface, texture, material, "Enviorment" ...) or a channel.
struct QorChannelTreeItem {
    // Images of the tree's image list.
    static constexpr int32_t kImageRoot = 0;
    static constexpr int32_t kImageChannelOther = 10;
    static constexpr int32_t kImageXForm = 11;
    static constexpr int32_t kImageModifier = 12;
    static constexpr int32_t kImageChannelBool = 13;
    static constexpr int32_t kImageChannelInt = 14;
    static constexpr int32_t kImageChannelReal = 15;
    static constexpr int32_t kImageMaterial = 16;
    static constexpr int32_t kImageEnvironment = 19;
    static constexpr int32_t kImageAll = 20;
    static constexpr int32_t kImageSurface = 21;
    static constexpr int32_t kImageTexture = 22;
    static constexpr int32_t kImageMapping = 23;
    static constexpr int32_t kImageShaderSlot = 24;
    static constexpr int32_t kImageTextureDefinition = 25;
    static constexpr int32_t kImageMappingChannel = 26;
    static constexpr int32_t kImageLightFX = 27;
    static constexpr int32_t kImageConstraint = 30;

    // The item's text (UTF-8): a plain string moves without a copy, which the sorting of a large
    // scene's items relies on.
    std::string text;
    int32_t image = kImageRoot;
    // Scene-node items: the node's id; -1 otherwise.
    int32_t nodeId = -1;
    // Scene-node items: the node's kind rank for sorting.
    int32_t sortRank = 255;
    // Channel items only.
    bool isChannel = false;
    QorChannelHandle handle;
    // Text colour, 0x00BBGGRR; 0 (black) for every item but a channel.
    uint32_t color = 0;
    // A scene node selected in the scene: its item is selected and becomes the caret.
    bool selected = false;
    // "All" and the world's root item open expanded.
    bool expanded = false;
    std::vector<QorChannelTreeItem> children;

    // The channel image of a track's value type.
    static int32_t ChannelImage(int32_t valueType);
    // A track colour packed as the tree's text colour: each component × 255, truncated to a byte.
    static uint32_t PackColor(float red, float green, float blue);
};

struct QorChannelTreeOptions {
    // Leaf nodes outside the scene selection are left out.
    bool selectedItemsOnly = false;
    // Tracks without keys are listed too.
    bool showInactiveMembers = false;
};

// The whole channel tree of the scene: "All" holding the world's root node with the node walk,
// "Textures", "Materials" and "Enviorment".
QorChannelTreeItem BuildChannelTree(QorGlobal& global, const QorChannelTreeOptions& options);
