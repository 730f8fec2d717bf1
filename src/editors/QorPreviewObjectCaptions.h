#pragma once

// The eight preview objects the material and shader pages offer, in the order of their radio buttons.
namespace preview_objects {

inline constexpr const char* kLabels[8] = {"Ball", "Cube", "Floor", "Teapot", "Cone", "Cylinder", "Torus", "Text"};
inline constexpr const char* kTips[8] = {"Use ball as a preview object.",  "Use cube as a preview object.",
                                         "Use floor as a preview object.", "Use teapot as a preview object.",
                                         "Use cone as a preview object.",  "Use cylinder as a preview object.",
                                         "Use torus as a preview object.", "Use text as a preview object."};

} // namespace preview_objects
