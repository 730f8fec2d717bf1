/*
 * Defines one constant byte array, inline so that including sources share it.
 */
#pragma once

#include <cstdint>

inline constexpr uint8_t kSubsurfaceSphereReference[] = {0};
