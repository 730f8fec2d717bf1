#include "engine/QorClassTable.h"

#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrCamera.h"
#include "constructors/QorModifierCtrCube.h"
#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrPlane.h"
#include "modifiers/QorModifierBend.h"
#include "modifiers/QorModifierDisplacement.h"
#include "modifiers/QorModifierMapping.h"
#include "modifiers/QorModifierNoise.h"
#include "modifiers/QorModifierSubdivide.h"
#include "modifiers/QorModifierTessellate.h"
#include "modifiers/QorModifierTessellateNURBS.h"
#include "modifiers/QorModifierXForm.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "textures/QorTextureRegistry.h"

namespace {

const QorConstrainClassRow kConstraints[QorClassTable::kConstrainCount] = {
    {"Lock XForm", 0x100, nullptr},  {"Lock Position", 0x101, nullptr}, {"Curve Follow", 0x102, nullptr},
    {"Node Offset", 0x103, nullptr}, {"Node Distance", 0x104, nullptr}, {"Nodes Midpoint", 0x105, nullptr},
};

// Registration order is the panels' order, not the numbers' order: the NURBS bevel stands among
// the sweeps, and the analytic constructors and the height field come last.
const QorModifierClassRow kModifiers[QorClassTable::kModifierCount] = {
    {"Plane Constructor", 0x100, &QorModifierCtrPlane::Create},
    {"Cube Constructor", 0x101, &QorModifierCtrCube::Create},
    {"Cone Constructor", 0x102, nullptr},
    {"Cylinder Constructor", 0x103, nullptr},
    {"Sphere Constructor", 0x104, nullptr},
    {"Torus Constructor", 0x105, nullptr},
    {"Teapot Constructor", 0x106, nullptr},
    {"Polygonal Lathe (Revolve) Constructor", 0x110, nullptr},
    {"Polygonal Planar Constructor", 0x111, nullptr},
    {"Polygonal Extrude Constructor", 0x112, nullptr},
    {"Polygonal Loft Constructor", 0x113, nullptr},
    {"Polygonal Bevel Constructor", 0x114, nullptr},
    {"Polygonal Birail Constructor", 0x115, nullptr},
    {"Polygonal Cookie-Cutter Constructor", 0x116, nullptr},
    {"Text Constructor", 0x130, nullptr},
    {"NURBS Plane Constructor", 0x140, nullptr},
    {"NURBS Cube Constructor", 0x141, nullptr},
    {"NURBS Cone Constructor", 0x142, nullptr},
    {"NURBS Cylinder Constructor", 0x143, nullptr},
    {"NURBS Sphere Constructor", 0x144, nullptr},
    {"NURBS Torus Constructor", 0x145, nullptr},
    {"NURBS Teapot Constructor", 0x146, nullptr},
    {"NURBS Lathe (Revolve) Constructor", 0x150, nullptr},
    {"NURBS Bevel Constructor", 0x154, nullptr},
    {"NURBS Extrude Constructor", 0x152, nullptr},
    {"NURBS Loft Constructor", 0x153, nullptr},
    {"NURBS Birail Constructor", 0x155, nullptr},
    {"Light Constructor", 0x1A0, &QorModifierCtrLight::Create},
    {"Camera Constructor", 0x1B0, &QorModifierCtrCamera::Create},
    {"Editable Resource Constructor", 0x1C0, &QorModifierCtrCollapsed::Create},
    {"Curves Constructor", 0x1D0, &QorModifierCtrCurves::Create},
    {"Morph Object Constructor", 0x1E0, nullptr},
    {"Morph Curves Constructor", 0x1E1, nullptr},
    {"Boolean Constructor", 0x1E2, nullptr},
    {"XForm", 0x200, &QorModifierXForm::Create},
    {"Bend", 0x201, &QorModifierBend::Create},
    {"Twist", 0x202, nullptr},
    {"Taper", 0x203, nullptr},
    {"Skew", 0x204, nullptr},
    {"Mirror", 0x205, nullptr},
    {"Stretch", 0x206, nullptr},
    {"Squeeze", 0x207, nullptr},
    {"Tessellate", 0x208, &QorModifierTessellate::Create},
    {"Mapping (Projected Textures)", 0x209, &QorModifierMapping::Create},
    {"Subdivide (Smooth)", 0x20A, &QorModifierSubdivide::Create},
    {"Tessellate NURBS", 0x20B, &QorModifierTessellateNURBS::Create},
    {"Noise", 0x20C, &QorModifierNoise::Create},
    {"Displacement", 0x20D, &QorModifierDisplacement::Create},
    {"Uniform Sphere Constructor", 0x180, nullptr},
    {"Quadric Constructor", 0x181, nullptr},
    {"Algebraic Torus Constructor", 0x182, nullptr},
    {"Height Field Constructor", 0x131, nullptr},
};

const QorCurveConstructorClassRow kCurveConstructors[QorClassTable::kCurveConstructorCount] = {
    {"N-Gon Constructor", nullptr},      {"Circle Constructor", nullptr}, {"Spiral Constructor", nullptr},
    {"Gear Wheel Constructor", nullptr}, {"Text Constructor", nullptr},
};

const QorSurfaceToolClassRow kSurfaceTools[QorClassTable::kSurfaceToolCount] = {
    {"Surface(s) Properties", 2, "QorSurfaceToolProperties", nullptr},
    {"Render Quality", 4, "QorSurfaceToolRenderQualityNURBS", nullptr},
    {"Render Quality", 3, "QorSurfaceToolRenderQualityPoly", nullptr},
    {"UVW Mapping", 2, "QorSurfaceToolUVWMapping", nullptr},
    {"Attach Surface(s)", 1, "QorSurfaceToolAttachSurfacesNURBS", nullptr},
    {"Attach Surface(s)", 1, "QorSurfaceToolAttachSurfacesPoly", nullptr},
    {"Delete Surfaces", 1, "QorSurfaceToolDeleteSurfaces", nullptr},
    {"Detach Surfaces", 1, "QorSurfaceToolDetachSurfaces", nullptr},
};

} // namespace

QorModifier* QorModifierClassRow::Create(QorModifierStack* owner, int32_t flag) const {
    return create_ != nullptr ? create_(owner, flag) : nullptr;
}

QorConstrain* QorConstrainClassRow::Create(QorConstrainManager* owner) const {
    return create_ != nullptr ? create_(owner) : nullptr;
}

QorCurvesCtr* QorCurveConstructorClassRow::Create() const {
    return create_ != nullptr ? create_() : nullptr;
}

QorSurfaceTool* QorSurfaceToolClassRow::Create(QorSurfaceInfoList* records, CQorEditSideToolBarSurfaces* page) const {
    return create_ != nullptr ? create_(records, page) : nullptr;
}

void QorClassTable::RegisterModifiers(QorModifierRegistry& modifiers) {
    for (const QorModifierClassRow& row : kModifiers) {
        modifiers.Register(&row);
    }
}

void QorClassTable::InstallBuiltInRegistry() {
    // Built once and kept for the whole run: stacks may be destroyed during static destruction.
    static const QorModifierRegistry* registry = [] {
        auto* built = new QorModifierRegistry();
        RegisterModifiers(*built);
        QorModifierStack::SetBuiltInRegistry(built);
        return built;
    }();
    (void)registry;
}

void QorClassTable::RegisterAll(QorConstrainDescriptorList& constraints, QorModifierRegistry& modifiers,
                                QorTextureRegistry& textures, QorCurveConstructorDescriptorList& curveConstructors,
                                QorSurfaceToolDescriptorList& surfaceTools) {
    for (const QorConstrainClassRow& row : kConstraints) {
        constraints.Register(&row);
    }
    RegisterModifiers(modifiers);
    textures.RegisterBuiltInTypes();
    for (const QorCurveConstructorClassRow& row : kCurveConstructors) {
        curveConstructors.Register(&row);
    }
    for (const QorSurfaceToolClassRow& row : kSurfaceTools) {
        surfaceTools.Register(&row);
    }
}
