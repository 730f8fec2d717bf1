#pragma once

#include <cstdint>

// The chunk tags of the surfaces and their records, within the surfaces' family 0x2100 to 0x23FF.
constexpr uint16_t QOR_CHUNK_SURFACE = 0x2100;
constexpr uint16_t QOR_CHUNK_SURFACE_INFO_LIST = 0x2110;
constexpr uint16_t QOR_CHUNK_SURFACE_INFO = 0x2120;
constexpr uint16_t QOR_CHUNK_SURFACE_GENERIC = 0x2230;
constexpr uint16_t QOR_CHUNK_SURFACE_POLYGONAL = 0x2310;
constexpr uint16_t QOR_CHUNK_SURFACE_NURBS = 0x2320;
