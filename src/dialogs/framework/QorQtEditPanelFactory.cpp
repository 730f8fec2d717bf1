/*
 * Makes the edit panels that hosts embed and hands them back as untyped pointers. For a modifier,
 * the engine class name is looked up in two constant tables, first the hosts and then the
 * template-driven dialogs, and the matching row's function constructs the dialog. Constraints,
 * curve constructors, tools and textures are passed on to factories of their own. Editor panels
 * and surface tools come from callbacks held in the factory, so these have to be set before such a
 * panel is asked for. Since an untyped pointer carries no type, each one must be cast back to
 * exactly the class it was converted from.
 */
#include "dialogs/framework/QorQtEditPanelFactory.h"

#include "core/QorString.h"
#include "dialogs/camera_light/CQorEditModifierCtrCamera.h"
#include "constructors/QorModifierCtrLight.h"
#include "dialogs/camera_light/CQorEditModifierCtrLight.h"
#include "dialogs/camera_light/CQorEditModifierCtrLightFX.h"
#include "dialogs/constraints/CQorEditConstrains.h"
#include "dialogs/constructors/CQorEditModifierCtrNURBSPrimitives.h"
#include "dialogs/constructors/CQorEditModifierCtrPrimitives.h"
#include "dialogs/constructors/CQorEditModifierCtrLists.h"
#include "dialogs/constructors/CQorEditModifierCtrResources.h"
#include "dialogs/constructors/QorListDialogTemplates.h"
#include "dialogs/constructors/CQorEditModifierCtrSweeps.h"
#include "dialogs/constructors/CQorEditModifierCtrText.h"
#include "dialogs/constructors/QorTextDialogTemplate.h"
#include "dialogs/constructors/QorSweepDialogTemplates.h"
#include "dialogs/constructors/QorNURBSDialogTemplates.h"
#include "dialogs/constructors/QorPrimitiveDialogTemplates.h"
#include "dialogs/curves/CQorEditCurvesCtrs.h"
#include "dialogs/modifiers/CQorEditModifierDeformers.h"
#include "dialogs/modifiers/CQorEditModifierTexturing.h"
#include "dialogs/modifiers/QorTexturingDialogTemplates.h"
#include "dialogs/constructors/CQorEditModifierCtrAnalytic.h"
#include "dialogs/constructors/QorAnalyticDialogTemplates.h"
#include "dialogs/modifiers/QorDeformerDialogTemplates.h"
#include "dialogs/textures/CQorEditTextureDialog.h"
#include "dialogs/textures/QorTextureDialogFactory.h"
#include "dialogs/tools/CQorEditEditorTools.h"

#include <cstring>
#include <iterator>

namespace {

// Gives each host dialog class a plain function whose address fits a table row. The return type
// already converts the dialog to CQorEditDialog, so CreateModifierPanel can return the result
// without a cast.
template <typename Host> CQorEditDialog* MakeHost(QorModifier* modifier, QWidget* parent) {
    return new Host(modifier, parent);
}

// The maker is not given the row's template: the dialog's constructor takes just the modifier and
// the parent. Nothing here checks that a row's template and dialog class belong together, so a
// wrong pair would still compile.
template <typename Dialog> CQorEditParameterDialog* Make(QorModifier* modifier, QWidget* parent) {
    return new Dialog(modifier, parent);
}

using PanelEntry = QorQtEditPanelFactory::Entry;
namespace DeformerT = QorDeformerDialogTemplates;
namespace PrimitiveT = QorPrimitiveDialogTemplates;
namespace NurbsT = QorNURBSDialogTemplates;
namespace SweepT = QorSweepDialogTemplates;
namespace TexturingT = QorTexturingDialogTemplates;
namespace AnalyticT = QorAnalyticDialogTemplates;

// Find takes the first row whose template has the engine class asked for, so a second row with the
// same class would not be reached. Rows hold the templates' addresses and the names are read at
// lookup, so the table does not depend on the templates being initialised before it.
const PanelEntry kPanelEntries[] = {
    {&DeformerT::kBend, &Make<CQorEditModifierBend>},
    {&DeformerT::kSkew, &Make<CQorEditModifierSkew>},
    {&DeformerT::kStretch, &Make<CQorEditModifierStretch>},
    {&DeformerT::kTaper, &Make<CQorEditModifierTaper>},
    {&DeformerT::kTwist, &Make<CQorEditModifierTwist>},
    {&DeformerT::kSqueeze, &Make<CQorEditModifierSqueeze>},
    {&DeformerT::kXForm, &Make<CQorEditModifierXForm>},
    {&DeformerT::kMirror, &Make<CQorEditModifierMirror>},
    {&DeformerT::kNoise, &Make<CQorEditModifierNoise>},
    {&PrimitiveT::kPlane, &Make<CQorEditModifierCtrPlane>},
    {&PrimitiveT::kCube, &Make<CQorEditModifierCtrCube>},
    {&PrimitiveT::kCone, &Make<CQorEditModifierCtrCone>},
    {&PrimitiveT::kCylinder, &Make<CQorEditModifierCtrCylinder>},
    {&PrimitiveT::kSphere, &Make<CQorEditModifierCtrSphere>},
    {&PrimitiveT::kTorus, &Make<CQorEditModifierCtrTorus>},
    {&PrimitiveT::kTeapot, &Make<CQorEditModifierCtrTeapot>},
    {&NurbsT::kPlane, &Make<CQorEditModifierCtrNURBSPlane>},
    {&NurbsT::kCube, &Make<CQorEditModifierCtrNURBSCube>},
    {&NurbsT::kCone, &Make<CQorEditModifierCtrNURBSCone>},
    {&NurbsT::kCylinder, &Make<CQorEditModifierCtrNURBSCylinder>},
    {&NurbsT::kSphere, &Make<CQorEditModifierCtrNURBSSphere>},
    {&NurbsT::kTorus, &Make<CQorEditModifierCtrNURBSTorus>},
    {&NurbsT::kTeapot, &Make<CQorEditModifierCtrNURBSTeapot>},
    {&SweepT::kLathePoly, &Make<CQorEditModifierCtrLathePoly>},
    {&SweepT::kLatheNURBS, &Make<CQorEditModifierCtrLatheNURBS>},
    {&SweepT::kExtrudePoly, &Make<CQorEditModifierCtrExtrudePoly>},
    {&SweepT::kExtrudeNURBS, &Make<CQorEditModifierCtrExtrudeNURBS>},
    {&SweepT::kBevelPoly, &Make<CQorEditModifierCtrBevelPoly>},
    {&SweepT::kBevelNURBS, &Make<CQorEditModifierCtrBevelNURBS>},
    {&SweepT::kCookiePoly, &Make<CQorEditModifierCtrCookiePoly>},
    {&QorTextDialogTemplate::kText, &Make<CQorEditModifierCtrText>},
    {&TexturingT::kDisplacement, &Make<CQorEditModifierDisplacement>},
    {&TexturingT::kMapping, &Make<CQorEditModifierMapping>},
    {&TexturingT::kSubdivide, &Make<CQorEditModifierSubdivide>},
    {&TexturingT::kTessellate, &Make<CQorEditModifierTessellate>},
    {&TexturingT::kTessellateNURBS, &Make<CQorEditModifierTessellateNURBS>},
    {&AnalyticT::kHeightField, &Make<CQorEditModifierCtrHeightField>},
    {&AnalyticT::kQuadric, &Make<CQorEditModifierCtrQuadric>},
    {&AnalyticT::kSphereUniform, &Make<CQorEditModifierCtrSphereUniform>},
    {&AnalyticT::kTorusAlgebraic, &Make<CQorEditModifierCtrTorusAlgebraic>},
    {&SweepT::kPlanarPoly, &Make<CQorEditModifierCtrPlanarPoly>},
    {&QorListDialogTemplates::kCollapsed, &Make<CQorEditModifierCtrCollapsed>},
    {&QorListDialogTemplates::kCurves, &Make<CQorEditModifierCtrCurves>},
    {&QorListDialogTemplates::kLoftPoly, &Make<CQorEditModifierCtrLoftPoly>},
    {&QorListDialogTemplates::kLoftNURBS, &Make<CQorEditModifierCtrLoftNURBS>},
    {&QorListDialogTemplates::kBirailPoly, &Make<CQorEditModifierCtrBirailPoly>},
    {&QorListDialogTemplates::kBirailNURBS, &Make<CQorEditModifierCtrBirailNURBS>},
    {&QorListDialogTemplates::kBoolean, &Make<CQorEditModifierCtrBoolean>},
    {&QorListDialogTemplates::kMorphCurves, &Make<CQorEditModifierCtrMorphCurves>},
    {&QorListDialogTemplates::kMorphObjects, &Make<CQorEditModifierCtrMorphObjects>},
};

// These rows spell out the engine class themselves because they have no template to read it from.
// A name listed here wins over the same name in kPanelEntries.
const QorQtEditPanelFactory::HostEntry kHosts[] = {
    {"QorModifierCtrCamera", &MakeHost<CQorEditModifierCtrCamera>},
    {"QorModifierCtrLight", &MakeHost<CQorEditModifierCtrLight>},
};

} // namespace

// The array has no end marker, so the caller must stop at count. It is static, so the pointer
// stays valid and is not to be freed.
const QorQtEditPanelFactory::HostEntry* QorQtEditPanelFactory::GetHostEntries(size_t& count) {
    count = std::size(kHosts);
    return kHosts;
}

// Compares the whole name by its characters, case included; null when no row matches.
const QorQtEditPanelFactory::HostEntry* QorQtEditPanelFactory::FindHost(const QorString& engineClass) {
    for (const HostEntry& entry : kHosts)
        if (engineClass.ToStdString() == entry.engineClass)
            return &entry;
    return nullptr;
}

// Same terms as GetHostEntries: static rows, bounded by count alone.
const QorQtEditPanelFactory::Entry* QorQtEditPanelFactory::GetEntries(size_t& count) {
    count = std::size(kPanelEntries);
    return kPanelEntries;
}

// Null means no template-driven dialog, not that the class has no panel: the host table is
// searched separately.
const QorQtEditPanelFactory::Entry* QorQtEditPanelFactory::Find(const QorString& engineClass) {
    for (const Entry& entry : kPanelEntries)
        if (engineClass.ToStdString() == entry.layout->engineClass)
            return &entry;
    return nullptr;
}

// Both untyped arguments must have been converted from QorEditorTool* and QWidget* themselves,
// because a cast from void* adjusts no address for a derived class.
void* QorQtEditPanelFactory::CreateToolPanel(const char* dialogClass, void* tool, void* parent) {
    // The dialog is handed back as the base the hosts know.
    return static_cast<CQorEditDialog*>(QorEditorToolDialogs::Create(dialogClass, static_cast<QorEditorTool*>(tool),
                                                                     static_cast<QWidget*>(parent)));
}

void* QorQtEditPanelFactory::CreateModifierPanel(const QorString& engineClass, QorModifier* modifier, void* parent) {
    // The makers pass the modifier straight to a dialog's constructor, so null is turned away
    // before any lookup.
    if (modifier == nullptr)
        return nullptr;
    // For example, "QorModifierCtrCamera" matches here and returns at once, while
    // "QorModifierCtrText" is not among the hosts and goes on to Find.
    if (const HostEntry* host = FindHost(engineClass))
        return host->make(modifier, static_cast<QWidget*>(parent));
    const Entry* entry = Find(engineClass);
    if (entry == nullptr)
        return nullptr;
    // The dialog is handed back as the base the hosts know.
    return static_cast<CQorEditDialog*>(entry->make(modifier, static_cast<QWidget*>(parent)));
}

void* QorQtEditPanelFactory::CreateConstrainPanel(const QorString& engineClass, QorConstrain* constraint,
                                                  void* parent) {
    // Nothing is checked here: the class name, the constraint and the result all pass through as
    // they are.
    return QorConstrainDialogs::Create(engineClass, constraint, static_cast<QWidget*>(parent));
}

// Takes no class name, so the choice of dialog rests on the constructor object. A null result
// stays null through the cast.
void* QorQtEditPanelFactory::CreateCurvesCtrPanel(QorCurvesCtr* constructor, void* parent) {
    return static_cast<CQorEditDialog*>(QorCurvesCtrDialogs::Create(constructor, static_cast<QWidget*>(parent)));
}

void* QorQtEditPanelFactory::OpenLightFXWindow(QorModifier* light, void* open) {
    // A non-null open must be a still living window from an earlier call. It is brought to the
    // front and light is not looked at, so the window keeps the light it was created with.
    if (auto* window = static_cast<CQorEditModifierCtrLightFX*>(open)) {
        window->raise();
        window->activateWindow();
        window->setFocus(Qt::OtherFocusReason);
        return open;
    }
    // The cast gives null for a null light as well as for a modifier of another class, so one test
    // covers both.
    auto* constructor = dynamic_cast<QorModifierCtrLight*>(light);
    if (constructor == nullptr || constructor->GetLight() == nullptr)
        return nullptr;
    auto* window = new CQorEditModifierCtrLightFX(constructor, mainWindow_);
    window->show();
    window->raise();
    window->activateWindow();
    // Converted from the window's own class, not from CQorEditDialog as the panels are, because
    // the reuse branch above and CloseLightFXWindow cast it back to that class.
    return static_cast<void*>(window);
}

// Null is accepted and does nothing. After the call the pointer is dead and must not be passed to
// OpenLightFXWindow again.
void QorQtEditPanelFactory::CloseLightFXWindow(void* window) {
    auto* fx = static_cast<CQorEditModifierCtrLightFX*>(window);
    if (fx == nullptr)
        return;
    // The constructor is on its way out: the window must not reach back into it.
    fx->Forget();
    // Deleted at once rather than with deleteLater, so the window is gone when the call returns.
    delete fx;
}

// The definition must have been converted from a QorTextureDefinition* for the cast back to hold.
void* QorQtEditPanelFactory::CreateTexturePanel(const QorString& engineClass, void* definition, void* parent) {
    CQorEditTextureDialog* dialog = QorTextureDialogFactory::Create(
        engineClass, static_cast<QorTextureDefinition*>(definition), static_cast<QWidget*>(parent));
    // The dialog is handed back as the base the hosts know.
    return static_cast<CQorEditDialog*>(dialog);
}

// A second maker for a kind replaces the first, and an empty one unregisters the kind.
void QorQtEditPanelFactory::SetEditorMaker(QorEditorPanelKind kind, EditorMaker maker) {
    // Empty makers are kept out of the map, so CreateEditorPanel can call what it finds without
    // testing it.
    if (maker)
        editorMakers_[kind] = std::move(maker);
    else
        editorMakers_.erase(kind);
}

QorEditorPanel QorQtEditPanelFactory::CreateEditorPanel(QorEditorPanelKind kind, QorEditorBridge* bridge,
                                                        QorWorldNode* node, QorObject* object, QorSurface* surface,
                                                        QorCurves* curves, void* parent) {
    // Uses find because the index operator would insert an empty maker for a kind nobody
    // registered.
    const auto found = editorMakers_.find(kind);
    // An unregistered kind yields a default-constructed panel, which the caller has to expect.
    if (found == editorMakers_.end())
        return {};
    // The maker gets the pointers unchecked and must itself cope with null ones.
    return found->second(bridge, node, object, surface, curves, static_cast<QWidget*>(parent));
}

// The result is later passed to UpdateSurfaceToolPages, which casts it back to CQorEditDialog.
void* QorQtEditPanelFactory::CreateSurfaceToolsPanel(QorSurfaceInfoList* records, QorSurfaceSelection* selection,
                                                     void* parent) {
    if (!surfaceTools_.make)
        return nullptr;
    // The panel is handed back as the base the hosts know.
    return surfaceTools_.make(records, selection, static_cast<QWidget*>(parent));
}

void QorQtEditPanelFactory::UpdateSurfaceToolPages(void* panel) {
    // The two callbacks are tested separately, so a panel can be made with no update set; the call
    // then does nothing.
    if (panel != nullptr && surfaceTools_.update)
        surfaceTools_.update(static_cast<CQorEditDialog*>(panel));
}
