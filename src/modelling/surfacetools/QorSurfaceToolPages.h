#pragma once

class CQorEditSurfaceToolPage;
class CQorEditSurfaceTools;
class QWidget;
class QorQtEditPanelFactory;
class QorSurfaceTool;

namespace QorSurfaceToolPages {

// The page of the tool, found by the tool's class name; null for a tool without one.
CQorEditSurfaceToolPage* CreatePage(QorSurfaceTool& tool, CQorEditSurfaceTools* panel, QWidget* parent);

} // namespace QorSurfaceToolPages

// The Surfaces page's tools panel, made and updated through the edit-panel factory.
void RegisterSurfaceToolsPanel(QorQtEditPanelFactory& factory);
