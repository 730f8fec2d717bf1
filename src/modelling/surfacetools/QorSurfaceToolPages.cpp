/*
 * Connects tool classes with the pages that edit them, and the tools panel with the edit-panel
 * factory. CreatePage looks up a tool's class name in a table and calls the maker in the matching
 * row, which checks the real type before it builds the page. RegisterSurfaceToolsPanel gives the
 * factory two callbacks, one that makes the panel and one that rebuilds its pages, so the factory
 * needs no knowledge of the panel's class.
 */
#include "modelling/surfacetools/QorSurfaceToolPages.h"

#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "engine/QorGlobal.h"
#include "modelling/surfacetools/CQorEditSurfaceToolAttachSurfaces.h"
#include "modelling/surfacetools/CQorEditSurfaceToolDeleteSurfaces.h"
#include "modelling/surfacetools/CQorEditSurfaceToolDetachSurfaces.h"
#include "modelling/surfacetools/CQorEditSurfaceToolProperties.h"
#include "modelling/surfacetools/CQorEditSurfaceToolRenderQuality.h"
#include "modelling/surfacetools/CQorEditSurfaceToolUVWMapping.h"
#include "modelling/surfacetools/CQorEditSurfaceTools.h"
#include "scenetools/QorSurfaceToolAttachSurfaces.h"
#include "scenetools/QorSurfaceToolDeleteSurfaces.h"
#include "scenetools/QorSurfaceToolDetachSurfaces.h"
#include "scenetools/QorSurfaceToolProperties.h"
#include "scenetools/QorSurfaceToolRenderQuality.h"
#include "scenetools/QorSurfaceToolUVWMapping.h"

#include <cstring>
#include <iterator>

namespace {

using Maker = CQorEditSurfaceToolPage* (*)(QorSurfaceTool& tool, CQorEditSurfaceTools* panel, QWidget* parent);

// The page constructors take the concrete tool type, so the tool is cast down first. An object
// that carries the expected class name but is not of type Tool yields null instead of a page built
// on a wrong reference.
template <typename Tool, typename Page>
CQorEditSurfaceToolPage* Make(QorSurfaceTool& tool, CQorEditSurfaceTools* panel, QWidget* parent) {
    auto* typed = dynamic_cast<Tool*>(&tool);
    return typed != nullptr ? new Page(*typed, panel, parent) : nullptr;
}

struct Row {
    const char* toolClass;
    Maker make;
};

// A tool gets a page only through a row here. The NURBS and polygon variants have rows of their
// own because each has its own class name and page class.
const Row kPages[] = {
    {QorSurfaceToolProperties::kClassName, &Make<QorSurfaceToolProperties, CQorEditSurfaceToolProperties>},
    {QorSurfaceToolRenderQualityNURBS::kClassName,
     &Make<QorSurfaceToolRenderQualityNURBS, CQorEditSurfaceToolRenderQualityNURBS>},
    {QorSurfaceToolRenderQualityPoly::kClassName,
     &Make<QorSurfaceToolRenderQualityPoly, CQorEditSurfaceToolRenderQualityPoly>},
    {QorSurfaceToolUVWMapping::kClassName, &Make<QorSurfaceToolUVWMapping, CQorEditSurfaceToolUVWMapping>},
    {QorSurfaceToolAttachSurfacesNURBS::kClassName,
     &Make<QorSurfaceToolAttachSurfacesNURBS, CQorEditSurfaceToolAttachSurfacesNURBS>},
    {QorSurfaceToolAttachSurfacesPoly::kClassName,
     &Make<QorSurfaceToolAttachSurfacesPoly, CQorEditSurfaceToolAttachSurfacesPoly>},
    {QorSurfaceToolDeleteSurfaces::kClassName, &Make<QorSurfaceToolDeleteSurfaces, CQorEditSurfaceToolDeleteSurfaces>},
    {QorSurfaceToolDetachSurfaces::kClassName, &Make<QorSurfaceToolDetachSurfaces, CQorEditSurfaceToolDetachSurfaces>},
};

} // namespace

CQorEditSurfaceToolPage* QorSurfaceToolPages::CreatePage(QorSurfaceTool& tool, CQorEditSurfaceTools* panel,
                                                         QWidget* parent) {
    for (const Row& row : kPages) {
        // The names are compared by content, so equal text in different buffers matches. The first
        // matching row decides: if its maker returns null, that is the result and no later row is
        // tried.
        if (std::strcmp(row.toolClass, tool.GetClassName()) == 0)
            return row.make(tool, panel, parent);
    }
    return nullptr;
}

void RegisterSurfaceToolsPanel(QorQtEditPanelFactory& factory) {
    QorQtEditPanelFactory::SurfaceToolsMaker maker;
    maker.make = [](QorSurfaceInfoList* records, QorSurfaceSelection* selection, QWidget* parent) -> CQorEditDialog* {
        // The global object and its descriptors are looked up when a panel is made, not at
        // registration. Without a global object or a record list there is no panel, and the caller
        // gets null.
        QorGlobal* global = QorGlobal::Get();
        if (global == nullptr || records == nullptr)
            return nullptr;
        return new CQorEditSurfaceTools(*global, global->GetSurfaceToolDescriptors(), records, selection, parent);
    };
    maker.update = [](CQorEditDialog* panel) {
        // The cast gives null for a null pointer or another kind of dialog, and the update is then
        // skipped.
        if (auto* tools = qobject_cast<CQorEditSurfaceTools*>(panel))
            tools->UpdateToolPages();
    };
    factory.SetSurfaceToolsMaker(std::move(maker));
}
