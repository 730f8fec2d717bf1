#pragma once

#include <cstdint>

// One stored photon: 64 bytes, the same in memory and in the photon chunk.
struct QorPhoton {
    float position[3] = {0.0f, 0.0f, 0.0f};
    // Direction codes (theta, phi) of the surface normal and of the incoming direction.
    uint8_t normal[2] = {0, 0};
    uint8_t incidence[2] = {0, 0};
    float power[3] = {0.0f, 0.0f, 0.0f};
    float precomputed[3] = {0.0f, 0.0f, 0.0f};
    // Kept 0: searches write their distances into the caller's query, so stored records stay
    // read-only after balancing and the saved bytes do not depend on what was searched.
    float scratch = 0.0f;
    uint32_t flags = 0;
    // Tree links as record index + 1; 0 is none.
    uint32_t left = 0;
    uint32_t right = 0;
    uint8_t reserved[8] = {0, 0, 0, 0, 0, 0, 0, 0};

    static constexpr uint32_t kAxisX = 0x01;
    static constexpr uint32_t kAxisY = 0x02;
    static constexpr uint32_t kAxisZ = 0x04;
    static constexpr uint32_t kAxisMask = 0x07;
    static constexpr uint32_t kPrecomputed = 0x08;
    static constexpr uint32_t kAccepted = 0x10;
    static constexpr uint32_t kMerged = 0x20;
};
static_assert(sizeof(QorPhoton) == 64, "photon records are stored as they are");

// Unit vectors as two byte codes and back.
namespace QorPhotonDirection {
void Encode(double x, double y, double z, uint8_t& theta, uint8_t& phi);
// The table entry (x, y, z, 0) of the codes; the table is built once and shared by every map.
const double* Decode(uint8_t theta, uint8_t phi);
} // namespace QorPhotonDirection
