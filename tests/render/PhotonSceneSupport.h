#pragma once

// Scenes for the photon-map builds: lights whose values live in their constructors (the frame's
// evaluation copies them), the GI photon and media section programs the tests share, and the
// record-by-record comparison of two photon stores.

#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrPlane.h"
#include "render/QorPhotonMaps.h"
#include "render/ShadeTestSupport.h"
#include "shading/QorShaderSection.h"

#include <gtest/gtest.h>

#include <cstring>

namespace photon_scene {

using shade_test::C;
using shade_test::V;

// The light the node's constructor keeps: its values survive the frame's evaluation.
inline QorLight* KeptLight(QorWorldNode* node) {
    auto* constructor = dynamic_cast<QorModifierCtrLight*>(node->GetStack().GetEntry(0)->modifier);
    return constructor != nullptr ? constructor->GetLight() : nullptr;
}

// Glass for photons: refracted by fEta, carried on with their power, never stored on the glass,
// and marked as caustics.
inline shade_test::Assembler GlassPhoton() {
    return shade_test::Assembler()
        .LoadB(0, 1)
        .LoadB(1, 0)
        .Op(QorShaderOpcode("vRefract"),
            {QorShadeInputs::kOutPhotonDir, QorShadeInputs::kNormal, QorShadeInputs::kDir, QorShadeInputs::kEta})
        .Move(C, QorShadeInputs::kOutPhotonContinue, QorShadeInputs::kLightColor)
        .LoadC(64, 0, 0, 0, 1)
        .Ret(C, 64)
        .End();
}

// A surface photons pass straight through, keeping their power, storing nothing; photons that
// pass count as caustics.
inline shade_test::Assembler PassPhoton() {
    return shade_test::Assembler()
        .LoadB(0, 1)
        .LoadB(1, 0)
        .Move(C, QorShadeInputs::kOutPhotonContinue, QorShadeInputs::kLightColor)
        .LoadC(64, 0, 0, 0, 1)
        .Ret(C, 64)
        .End();
}

// A medium that stores a photon at every step and lets it go on unchanged.
inline shade_test::Assembler StoringMedium() {
    return shade_test::Assembler()
        .Move(C, QorShadeInputs::kOutPhotonContinue, QorShadeInputs::kLightColor)
        .LoadC(64, 0, 0, 0, 1)
        .Ret(C, 64)
        .End();
}

// What a build decides about each photon: position, codes and power (the flags carry the tree).
inline void ExpectSamePhotons(const QorPhotonArray& a, const QorPhotonArray& b, int32_t count) {
    ASSERT_GE(a.GetCount(), count);
    ASSERT_GE(b.GetCount(), count);
    for (int32_t i = 0; i < count; ++i) {
        const QorPhoton& p = a.GetPhoton(i);
        const QorPhoton& q = b.GetPhoton(i);
        ASSERT_EQ(0, std::memcmp(&p, &q, 28)) << "photon " << i;
    }
}

} // namespace photon_scene
