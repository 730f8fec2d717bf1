#pragma once

#include <cstdint>

// The chunk tags of every saved file. A new chunk kind takes a free tag in its family; families
// given as a range name their first tag, and the owner of the family numbers the rest.

constexpr uint16_t QOR_CHUNK_SCENE_ROOT = 0x1000;
constexpr uint16_t QOR_CHUNK_BASE_CLASS = 0x1010;

constexpr uint16_t QOR_CHUNK_RESOURCE_MANAGER = 0x1100;
constexpr uint16_t QOR_CHUNK_RESOURCE = 0x1110;

constexpr uint16_t QOR_CHUNK_WORLD = 0x1200;
constexpr uint16_t QOR_CHUNK_WORLD_NODE = 0x1210;
constexpr uint16_t QOR_CHUNK_NODE_TRANSFORM = 0x1220;

// Resource parameter blocks.
constexpr uint16_t QOR_CHUNK_RESOURCE_PARAMETERS = 0x1400;
constexpr uint16_t QOR_CHUNK_TEXTURE_FILTER_PARAMETERS = 0x1410;
constexpr uint16_t QOR_CHUNK_SHADER_DATA = 0x1420;
constexpr uint16_t QOR_CHUNK_MATERIAL_DATA = 0x1430;

constexpr uint16_t QOR_CHUNK_OBJECT_RESOURCE = 0x2000;
constexpr uint16_t QOR_CHUNK_BOUNDING_VOLUME = 0x2010;
// Surfaces use 0x2100 to 0x23FF.
constexpr uint16_t QOR_CHUNK_SURFACE_FIRST = 0x2100;
constexpr uint16_t QOR_CHUNK_SURFACE_LAST = 0x23FF;

// Curves use 0x3000 to 0x30FF.
constexpr uint16_t QOR_CHUNK_CURVES_FIRST = 0x3000;
constexpr uint16_t QOR_CHUNK_LIGHT_RESOURCE = 0x3100;
constexpr uint16_t QOR_CHUNK_CAMERA_RESOURCE = 0x3200;

// Constraints use 0x4000 to 0x40FF, dependencies 0x4100 to 0x41FF.
constexpr uint16_t QOR_CHUNK_CONSTRAINTS_FIRST = 0x4000;
constexpr uint16_t QOR_CHUNK_DEPENDENCIES_FIRST = 0x4100;

// Textures and texture definitions use 0x5000 to 0x50FF, shaders 0x5100 to 0x51FF.
constexpr uint16_t QOR_CHUNK_TEXTURES_FIRST = 0x5000;
constexpr uint16_t QOR_CHUNK_SHADERS_FIRST = 0x5100;
constexpr uint16_t QOR_CHUNK_MATERIAL = 0x5200;
constexpr uint16_t QOR_CHUNK_NOISE = 0x5300;
constexpr uint16_t QOR_CHUNK_MAPPING = 0x5400;
constexpr uint16_t QOR_CHUNK_MAPPING_2 = 0x5410;
constexpr uint16_t QOR_CHUNK_LIGHT_EFFECTS = 0x5500;

// The modifier base chunk is also the base of the texture definitions.
constexpr uint16_t QOR_CHUNK_MODIFIER = 0x6000;
constexpr uint16_t QOR_CHUNK_MODIFIER_STACK = 0x6010;
// Constructors and deformers (0x61xx, 0x62xx) take this tag plus their modifier class id.
constexpr uint16_t QOR_CHUNK_MODIFIER_KIND_BASE = 0x6000;

// Photon maps use 0x7000 to 0x7500.
constexpr uint16_t QOR_CHUNK_PHOTON_MAPS_FIRST = 0x7000;
constexpr uint16_t QOR_CHUNK_PHOTON_MAPS_LAST = 0x7500;

// Configuration records.
constexpr uint16_t QOR_CHUNK_PREFERENCES = 0x8000;
constexpr uint16_t QOR_CHUNK_COLOR_SCHEME = 0x8010;
constexpr uint16_t QOR_CHUNK_COLOR_SCHEME_ELEMENT = 0x8011;
constexpr uint16_t QOR_CHUNK_GRID = 0x8020;
constexpr uint16_t QOR_CHUNK_IMAGE_PATHS = 0x8030;

constexpr uint16_t QOR_CHUNK_GLOBAL_SETTINGS = 0x8200;
// Node properties use 0x8300 to 0x83FF.
constexpr uint16_t QOR_CHUNK_NODE_PROPERTIES_FIRST = 0x8300;
constexpr uint16_t QOR_CHUNK_RENDER_SETTINGS = 0x8400;
constexpr uint16_t QOR_CHUNK_VIEW_RECORD = 0x8500;
constexpr uint16_t QOR_CHUNK_VIEW_RECORD_2 = 0x8510;
constexpr uint16_t QOR_CHUNK_ANIMATION_TIME = 0x8600;
constexpr uint16_t QOR_CHUNK_POVRAY_EXPORT_SETTINGS = 0x8700;
constexpr uint16_t QOR_CHUNK_ENVIRONMENT = 0x8800;
constexpr uint16_t QOR_CHUNK_MENU_TREE = 0x8900;

constexpr uint16_t QOR_CHUNK_PARAMETER_TABLE = 0x9000;
constexpr uint16_t QOR_CHUNK_CONTROLLER = 0x9100;
constexpr uint16_t QOR_CHUNK_CONTROLLER_KEY = 0x9200;

constexpr uint16_t QOR_CHUNK_COMMAND = 0xA000;
constexpr uint16_t QOR_CHUNK_COMMAND_TABLE = 0xA010;
