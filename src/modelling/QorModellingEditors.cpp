/*
 * Connects four kinds of editor panel to the functions that build them, then hands the factory to
 * RegisterSurfaceToolsPanel for the surface tools. No panel is built during registration: a maker
 * builds one when it is called with a bridge, a node and the geometry to edit.
 */
#include "modelling/QorModellingEditors.h"

#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "modelling/collapse/CQorEditEditorCollapse.h"
#include "modelling/curves/CQorEditEditorCurves.h"
#include "modelling/nurbs/CQorEditEditorNURBS.h"
#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/surfacetools/QorSurfaceToolPages.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorSurfacePolygonal.h"

void RegisterModellingEditors(QorQtEditPanelFactory& factory) {
    factory.SetEditorMaker(QorEditorPanelKind::Polygonal,
                           [](QorEditorBridge* bridge, QorWorldNode* node, QorObject* object, QorSurface* surface,
                              QorCurves*, QWidget* parent) -> QorEditorPanel {
                               auto* polygonal = dynamic_cast<QorEditorBridgePolygonal*>(bridge);
                               auto* edited = dynamic_cast<QorSurfacePolygonal*>(surface);
                               // The casts give null for a bridge or surface of another type, and
                               // the maker then returns an empty panel. object is not checked and
                               // may reach the editor as null.
                               if (polygonal == nullptr || node == nullptr || edited == nullptr)
                                   return {};
                               auto* editor = new CQorEditEditorPolygonal(*polygonal, node, object, edited, parent);
                               return {static_cast<QWidget*>(editor), editor};
                           });
    factory.SetEditorMaker(QorEditorPanelKind::NURBS, MakeNURBSEditorPanel);
    factory.SetEditorMaker(QorEditorPanelKind::Curves, &CQorEditEditorCurves::MakePanel);
    factory.SetEditorMaker(QorEditorPanelKind::Collapse, &CQorEditEditorCollapse::MakePanel);
    RegisterSurfaceToolsPanel(factory);
}
