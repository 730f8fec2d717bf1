/*
 * Lists the built-in classes as constant rows of name, factory and, for some kinds, a number, and
 * hands those rows to the registries. Each row is itself a descriptor: a registry receives its
 * address, and a later Create on the row runs the stored factory. RegisterAll fills lists that the
 * caller supplies, while InstallBuiltInRegistry builds its own once and sets them as the fallback
 * for modifier stacks and constraint managers. Both take the modifiers from RegisterModifiers, so
 * their order is the same either way. The rows have static storage, which keeps the registered
 * addresses valid after registration returns.
 */
#include "engine/QorClassTable.h"

#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrCamera.h"
#include "constructors/QorModifierCtrCone.h"
#include "constructors/QorModifierCtrCube.h"
#include "constructors/QorModifierCtrBoolean.h"
#include "constructors/QorModifierCtrCookiePoly.h"
#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrCylinder.h"
#include "constructors/QorModifierCtrExtrudeNURBS.h"
#include "constructors/QorModifierCtrExtrudePoly.h"
#include "constructors/QorModifierCtrHeightField.h"
#include "constructors/QorModifierCtrLatheNURBS.h"
#include "constructors/QorModifierCtrLathePoly.h"
#include "constructors/QorModifierCtrLoftNURBS.h"
#include "constructors/QorModifierCtrLoftPoly.h"
#include "constructors/QorModifierCtrBevelNURBS.h"
#include "constructors/QorModifierCtrBevelPoly.h"
#include "constructors/QorModifierCtrBirailNURBS.h"
#include "constructors/QorModifierCtrBirailPoly.h"
#include "constructors/QorModifierCtrMorphCurves.h"
#include "constructors/QorModifierCtrMorphObjects.h"
#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrNURBSCone.h"
#include "constructors/QorModifierCtrNURBSCube.h"
#include "constructors/QorModifierCtrNURBSCylinder.h"
#include "constructors/QorModifierCtrNURBSPlane.h"
#include "constructors/QorModifierCtrNURBSSphere.h"
#include "constructors/QorModifierCtrNURBSTeapot.h"
#include "constructors/QorModifierCtrNURBSTorus.h"
#include "constructors/QorModifierCtrPlanarPoly.h"
#include "constructors/QorModifierCtrPlane.h"
#include "constructors/QorModifierCtrQuadric.h"
#include "constructors/QorModifierCtrSphere.h"
#include "constructors/QorModifierCtrSphereUniform.h"
#include "constructors/QorModifierCtrTeapot.h"
#include "constructors/QorModifierCtrText.h"
#include "constructors/QorModifierCtrTorus.h"
#include "constructors/QorModifierCtrTorusAlgebraic.h"
#include "modifiers/QorModifierBend.h"
#include "modifiers/QorModifierDisplacement.h"
#include "modifiers/QorModifierMapping.h"
#include "modifiers/QorModifierMirror.h"
#include "modifiers/QorModifierNoise.h"
#include "modifiers/QorModifierSkew.h"
#include "modifiers/QorModifierSqueeze.h"
#include "modifiers/QorModifierStretch.h"
#include "modifiers/QorModifierSubdivide.h"
#include "modifiers/QorModifierTaper.h"
#include "modifiers/QorModifierTessellate.h"
#include "modifiers/QorModifierTessellateNURBS.h"
#include "modifiers/QorModifierTwist.h"
#include "modifiers/QorModifierXForm.h"
#include "scene/QorConstrainCurve.h"
#include "scene/QorCurvesCtrShapes.h"
#include "scene/QorCurvesCtrText.h"
#include "scene/QorConstrainLockPosition.h"
#include "scene/QorConstrainLockXForm.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorConstrainNodeAverage.h"
#include "scene/QorConstrainNodeDistance.h"
#include "scene/QorConstrainNodeOffset.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scenetools/QorSurfaceToolAttachSurfaces.h"
#include "scenetools/QorSurfaceToolDeleteSurfaces.h"
#include "scenetools/QorSurfaceToolDetachSurfaces.h"
#include "scenetools/QorSurfaceToolProperties.h"
#include "scenetools/QorSurfaceToolRenderQuality.h"
#include "scenetools/QorSurfaceToolUVWMapping.h"
#include "textures/QorTextureRegistry.h"

namespace {

// Constraint numbers are separate from modifier numbers: 0x100 is Lock XForm here and the plane
// constructor in the next table, so a number identifies a class only together with its kind. The
// row classes have no default constructor, so in this and the other tables a row count that
// differs from the declared constant, in either direction, does not compile. Change the table and
// its count together.
const QorConstrainClassRow kConstraints[QorClassTable::kConstrainCount] = {
    {"Lock XForm", 0x100, &QorConstrainLockXForm::Create},
    {"Lock Position", 0x101, &QorConstrainLockPosition::Create},
    {"Curve Follow", 0x102, &QorConstrainCurve::Create},
    {"Node Offset", 0x103, &QorConstrainNodeOffset::Create},
    {"Node Distance", 0x104, &QorConstrainNodeDistance::Create},
    {"Nodes Midpoint", 0x105, &QorConstrainNodeAverage::Create},
};

// Registration order is the panels' order, not the numbers' order: the NURBS bevel stands among
// the sweeps, and the analytic constructors and the height field come last.
const QorModifierClassRow kModifiers[QorClassTable::kModifierCount] = {
    {"Plane Constructor", 0x100, &QorModifierCtrPlane::Create},
    {"Cube Constructor", 0x101, &QorModifierCtrCube::Create},
    {"Cone Constructor", 0x102, &QorModifierCtrCone::Create},
    {"Cylinder Constructor", 0x103, &QorModifierCtrCylinder::Create},
    {"Sphere Constructor", 0x104, &QorModifierCtrSphere::Create},
    {"Torus Constructor", 0x105, &QorModifierCtrTorus::Create},
    {"Teapot Constructor", 0x106, &QorModifierCtrTeapot::Create},
    {"Polygonal Lathe (Revolve) Constructor", 0x110, &QorModifierCtrLathePoly::Create},
    {"Polygonal Planar Constructor", 0x111, &QorModifierCtrPlanarPoly::Create},
    {"Polygonal Extrude Constructor", 0x112, &QorModifierCtrExtrudePoly::Create},
    {"Polygonal Loft Constructor", 0x113, &QorModifierCtrLoftPoly::Create},
    {"Polygonal Bevel Constructor", 0x114, &QorModifierCtrBevelPoly::Create},
    {"Polygonal Birail Constructor", 0x115, &QorModifierCtrBirailPoly::Create},
    {"Polygonal Cookie-Cutter Constructor", 0x116, &QorModifierCtrCookiePoly::Create},
    {"Text Constructor", 0x130, &QorModifierCtrText::Create},
    {"NURBS Plane Constructor", 0x140, &QorModifierCtrNURBSPlane::Create},
    {"NURBS Cube Constructor", 0x141, &QorModifierCtrNURBSCube::Create},
    {"NURBS Cone Constructor", 0x142, &QorModifierCtrNURBSCone::Create},
    {"NURBS Cylinder Constructor", 0x143, &QorModifierCtrNURBSCylinder::Create},
    {"NURBS Sphere Constructor", 0x144, &QorModifierCtrNURBSSphere::Create},
    {"NURBS Torus Constructor", 0x145, &QorModifierCtrNURBSTorus::Create},
    {"NURBS Teapot Constructor", 0x146, &QorModifierCtrNURBSTeapot::Create},
    {"NURBS Lathe (Revolve) Constructor", 0x150, &QorModifierCtrLatheNURBS::Create},
    {"NURBS Bevel Constructor", 0x154, &QorModifierCtrBevelNURBS::Create},
    {"NURBS Extrude Constructor", 0x152, &QorModifierCtrExtrudeNURBS::Create},
    {"NURBS Loft Constructor", 0x153, &QorModifierCtrLoftNURBS::Create},
    {"NURBS Birail Constructor", 0x155, &QorModifierCtrBirailNURBS::Create},
    {"Light Constructor", 0x1A0, &QorModifierCtrLight::Create},
    {"Camera Constructor", 0x1B0, &QorModifierCtrCamera::Create},
    {"Editable Resource Constructor", 0x1C0, &QorModifierCtrCollapsed::Create},
    {"Curves Constructor", 0x1D0, &QorModifierCtrCurves::Create},
    {"Morph Object Constructor", 0x1E0, &QorModifierCtrMorphObjects::Create},
    {"Morph Curves Constructor", 0x1E1, &QorModifierCtrMorphCurves::Create},
    {"Boolean Constructor", 0x1E2, &QorModifierCtrBoolean::Create},
    {"XForm", 0x200, &QorModifierXForm::Create},
    {"Bend", 0x201, &QorModifierBend::Create},
    {"Twist", 0x202, &QorModifierTwist::Create},
    {"Taper", 0x203, &QorModifierTaper::Create},
    {"Skew", 0x204, &QorModifierSkew::Create},
    {"Mirror", 0x205, &QorModifierMirror::Create},
    {"Stretch", 0x206, &QorModifierStretch::Create},
    {"Squeeze", 0x207, &QorModifierSqueeze::Create},
    {"Tessellate", 0x208, &QorModifierTessellate::Create},
    {"Mapping (Projected Textures)", 0x209, &QorModifierMapping::Create},
    {"Subdivide (Smooth)", 0x20A, &QorModifierSubdivide::Create},
    {"Tessellate NURBS", 0x20B, &QorModifierTessellateNURBS::Create},
    {"Noise", 0x20C, &QorModifierNoise::Create},
    {"Displacement", 0x20D, &QorModifierDisplacement::Create},
    {"Uniform Sphere Constructor", 0x180, &QorModifierCtrSphereUniform::Create},
    {"Quadric Constructor", 0x181, &QorModifierCtrQuadric::Create},
    {"Algebraic Torus Constructor", 0x182, &QorModifierCtrTorusAlgebraic::Create},
    {"Height Field Constructor", 0x131, &QorModifierCtrHeightField::Create},
};

// These rows carry no number, so the name is all that a row tells about its class. Registration
// runs left to right and then down: N-Gon, Circle, Spiral, Gear Wheel, Text. The last shares its
// caption with modifier 0x130 but creates a different class, QorCurvesCtrText.
const QorCurveConstructorClassRow kCurveConstructors[QorClassTable::kCurveConstructorCount] = {
    {"N-Gon Constructor", &QorCurvesCtrNGon::Create},    {"Circle Constructor", &QorCurvesCtrCircle::Create},
    {"Spiral Constructor", &QorCurvesCtrSpiral::Create}, {"Gear Wheel Constructor", &QorCurvesCtrGear::Create},
    {"Text Constructor", &QorCurvesCtrText::Create},
};

// A constructor has no address that a table could store, so each instance of this template wraps
// one tool's constructor in a plain function of the Factory type. A new tool fits the table
// without more code if it derives from QorSurfaceTool and its constructor accepts these three
// arguments in this order.
template <class Tool>
QorSurfaceTool* MakeSurfaceTool(QorSurfaceInfoList* records, QorSurfaceSelection* selection,
                                const QorSurfaceToolDescriptor* descriptor) {
    // The object comes from plain new and is returned as a raw pointer; nothing here keeps or
    // deletes it, so it is up to the receiver to release it.
    return new Tool(records, selection, descriptor);
}

// A caption does not identify a row. The two Render Quality tools differ in category, 4 for NURBS
// and 3 for Poly, but the two Attach Surface(s) tools share category 1 as well, which leaves the
// class name as the only stored text that separates them. Keep kClassName and the template
// argument of a row on the same class, since the compiler does not check that they agree.
const QorSurfaceToolClassRow kSurfaceTools[QorClassTable::kSurfaceToolCount] = {
    {"Surface(s) Properties", 2, QorSurfaceToolProperties::kClassName, &MakeSurfaceTool<QorSurfaceToolProperties>},
    {"Render Quality", 4, QorSurfaceToolRenderQualityNURBS::kClassName,
     &MakeSurfaceTool<QorSurfaceToolRenderQualityNURBS>},
    {"Render Quality", 3, QorSurfaceToolRenderQualityPoly::kClassName,
     &MakeSurfaceTool<QorSurfaceToolRenderQualityPoly>},
    {"UVW Mapping", 2, QorSurfaceToolUVWMapping::kClassName, &MakeSurfaceTool<QorSurfaceToolUVWMapping>},
    {"Attach Surface(s)", 1, QorSurfaceToolAttachSurfacesNURBS::kClassName,
     &MakeSurfaceTool<QorSurfaceToolAttachSurfacesNURBS>},
    {"Attach Surface(s)", 1, QorSurfaceToolAttachSurfacesPoly::kClassName,
     &MakeSurfaceTool<QorSurfaceToolAttachSurfacesPoly>},
    {"Delete Surfaces", 1, QorSurfaceToolDeleteSurfaces::kClassName, &MakeSurfaceTool<QorSurfaceToolDeleteSurfaces>},
    {"Detach Surfaces", 1, QorSurfaceToolDetachSurfaces::kClassName, &MakeSurfaceTool<QorSurfaceToolDetachSurfaces>},
};

} // namespace

// Owner and flag go to the factory unchanged; the row neither checks nor interprets them. Each row
// of kModifiers has a factory, so the null answer is for rows built without one, and callers that
// accept arbitrary descriptors must be ready for it.
QorModifier* QorModifierClassRow::Create(QorModifierStack* owner, int32_t flag) const {
    return create_ != nullptr ? create_(owner, flag) : nullptr;
}

// Works as the modifier version does, but constraint factories take no flag, only the manager that
// is to own the result.
QorConstrain* QorConstrainClassRow::Create(QorConstrainManager* owner) const {
    return create_ != nullptr ? create_(owner) : nullptr;
}

// Curve constructors are made without an owner, so the factory gets no arguments and the caller
// alone holds the result.
QorCurvesCtr* QorCurveConstructorClassRow::Create() const {
    return create_ != nullptr ? create_() : nullptr;
}

// The row passes itself as the descriptor, so a new tool learns which row it came from. That tells
// apart two tools with the same caption, and it is why this factory type has a third argument that
// the public Create lacks.
QorSurfaceTool* QorSurfaceToolClassRow::Create(QorSurfaceInfoList* records, QorSurfaceSelection* selection) const {
    return create_ != nullptr ? create_(records, selection, this) : nullptr;
}

// The one place that walks kModifiers. Both the fallback registry and the caller's registry are
// filled through it, so a new row reaches both without further edits.
void QorClassTable::RegisterModifiers(QorModifierRegistry& modifiers) {
    for (const QorModifierClassRow& row : kModifiers) {
        // The address of the table's own row is registered. The loop variable must stay a
        // reference: with a copy, the pointer would refer to an object that ends with each pass.
        modifiers.Register(&row);
    }
}

// Each of the two statics is initialised by a lambda that runs only on the first call, and the
// language makes concurrent first callers wait for it to finish. The modifier registry is set up
// before the constraint list, and neither step depends on the other.
void QorClassTable::InstallBuiltInRegistry() {
    // Built once and kept for the whole run: stacks may be destroyed during static destruction.
    static const QorModifierRegistry* registry = [] {
        auto* built = new QorModifierRegistry();
        RegisterModifiers(*built);
        // Installed only after it has been filled, so a stack that falls back on it does not meet
        // a partly filled registry.
        QorModifierStack::SetBuiltInRegistry(built);
        return built;
    }();
    (void)registry;
    static const QorConstrainDescriptorList* constraints = [] {
        // Like the modifier registry, this list is allocated and not deleted, so constraint
        // managers that outlive main can still reach it.
        auto* built = new QorConstrainDescriptorList();
        for (const QorConstrainClassRow& row : kConstraints)
            built->Register(&row);
        // The setter belongs to QorConstrainManager, so this fallback is independent of the one
        // for stacks, and replacing one leaves the other in place.
        QorConstrainManager::SetBuiltInDescriptors(built);
        return built;
    }();
    (void)constraints;
}

// Unlike InstallBuiltInRegistry, this has no once-only guard: each call registers the full set
// again in the lists it is given. It installs no fallback either; the lists belong to the caller.
void QorClassTable::RegisterAll(QorConstrainDescriptorList& constraints, QorModifierRegistry& modifiers,
                                QorTextureRegistry& textures, QorCurveConstructorDescriptorList& curveConstructors,
                                QorSurfaceToolDescriptorList& surfaceTools) {
    for (const QorConstrainClassRow& row : kConstraints) {
        constraints.Register(&row);
    }
    // Shared with the fallback registry, so the modifiers are not listed a second time here.
    RegisterModifiers(modifiers);
    // Textures have no table in this code; their registry knows its built-in types and adds them
    // itself. The call stands here to keep textures between modifiers and curve constructors.
    textures.RegisterBuiltInTypes();
    for (const QorCurveConstructorClassRow& row : kCurveConstructors) {
        curveConstructors.Register(&row);
    }
    // Surface tools come last, and rows with the same caption are registered separately, NURBS
    // before Poly in both pairs.
    for (const QorSurfaceToolClassRow& row : kSurfaceTools) {
        surfaceTools.Register(&row);
    }
}
