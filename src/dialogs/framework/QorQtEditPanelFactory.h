#pragma once

#include "scene/QorEditPanelFactory.h"

#include <cstddef>
#include <functional>
#include <map>

class CQorEditDialog;
class CQorEditParameterDialog;
class QWidget;
struct QorParameterDialogTemplate;

// The interface's edit-panel factory: one table from an engine class to its dialog class. The
// application installs it at start-up; a dialog comes back as a CQorEditDialog whose parent is the
// host's frame. The light-effect windows are top-level windows parented to the main window, so
// that they never fall behind it (none: windows of their own).
class QorQtEditPanelFactory : public QorEditPanelFactory {
public:
    explicit QorQtEditPanelFactory(QWidget* mainWindow = nullptr) : mainWindow_(mainWindow) {}

    struct Entry {
        const QorParameterDialogTemplate* layout;
        CQorEditParameterDialog* (*make)(QorModifier* modifier, QWidget* parent);
    };

    // The constructors whose dialog is a host of several parameter pages.
    struct HostEntry {
        const char* engineClass;
        CQorEditDialog* (*make)(QorModifier* modifier, QWidget* parent);
    };

    void* CreateToolPanel(const char* dialogClass, void* tool, void* parent) override;
    void* CreateModifierPanel(const QorString& engineClass, QorModifier* modifier, void* parent) override;
    void* CreateConstrainPanel(const QorString& engineClass, QorConstrain* constraint, void* parent) override;
    void* CreateCurvesCtrPanel(QorCurvesCtr* constructor, void* parent) override;
    // A CQorEditModifierCtrLightFX, shown; the open one raised and given the focus.
    void* OpenLightFXWindow(QorModifier* light, void* open) override;
    void CloseLightFXWindow(void* window) override;
    void* CreateTexturePanel(const QorString& engineClass, void* definition, void* parent) override;
    // The editors live in folders above this one: each registers how it is made. The widget comes
    // back as a child of parent.
    using EditorMaker = std::function<QorEditorPanel(QorEditorBridge* bridge, QorWorldNode* node, QorObject* object,
                                                     QorSurface* surface, QorCurves* curves, QWidget* parent)>;
    // An empty maker removes the kind's.
    void SetEditorMaker(QorEditorPanelKind kind, EditorMaker maker);
    QorEditorPanel CreateEditorPanel(QorEditorPanelKind kind, QorEditorBridge* bridge, QorWorldNode* node,
                                     QorObject* object, QorSurface* surface, QorCurves* curves, void* parent) override;

    // The surface tools panel lives in a folder above this one too: it registers how the panel is
    // made and how its pages are built again. Empty functions remove them.
    struct SurfaceToolsMaker {
        std::function<CQorEditDialog*(QorSurfaceInfoList* records, QorSurfaceSelection* selection, QWidget* parent)>
            make;
        std::function<void(CQorEditDialog* panel)> update;
    };
    void SetSurfaceToolsMaker(SurfaceToolsMaker maker) { surfaceTools_ = std::move(maker); }
    void* CreateSurfaceToolsPanel(QorSurfaceInfoList* records, QorSurfaceSelection* selection, void* parent) override;
    void UpdateSurfaceToolPages(void* panel) override;

    // The modifier rows, for the tests that open every dialog.
    static const Entry* GetEntries(size_t& count);
    static const Entry* Find(const QorString& engineClass);
    static const HostEntry* GetHostEntries(size_t& count);
    static const HostEntry* FindHost(const QorString& engineClass);

private:
    QWidget* mainWindow_;
    std::map<QorEditorPanelKind, EditorMaker> editorMakers_;
    SurfaceToolsMaker surfaceTools_;
};
