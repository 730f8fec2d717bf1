#pragma once

#include <cstdint>

class QorConstrain;
class QorCurves;
class QorEditorBridge;
class QorEditorWindow;
class QorModifier;
class QorWorldNode;
class QorObject;
class QorString;
class QorSurface;

// The editors a side-bar page hosts below its list.
enum class QorEditorPanelKind : int32_t { Polygonal = 1, NURBS = 2, Curves = 3, Collapse = 4 };

// A hosted editor: its widget (a child of the page's frame, owned by the page) and, for the three
// editors, the engine face the bridge forwards the views' input to (null for the collapse panel).
struct QorEditorPanel {
    void* widget = nullptr;
    QorEditorWindow* window = nullptr;
};

// Makes the interface's settings panels for engine objects that cannot name the interface: the
// application installs one at start-up. With none installed (headless) nothing is made. A panel
// comes back as an opaque pointer to a widget that is a child of parent; the caller owns it.
class QorEditPanelFactory {
public:
    virtual ~QorEditPanelFactory() = default;

    // The settings panel of an editing tool (dialogClass names it, e.g. "CQorEditEditorToolBend"),
    // a child of parent; null when none is made.
    virtual void* CreateToolPanel(const char* dialogClass, void* tool, void* parent) = 0;
    // The parameter dialog of a modifier or constructor, found by its engine class name
    // (GetBaseName); null for a class without one.
    virtual void* CreateModifierPanel(const QorString& engineClass, QorModifier* modifier, void* parent) {
        return nullptr;
    }
    virtual void* CreateConstrainPanel(const QorString& engineClass, QorConstrain* constraint, void* parent) {
        return nullptr;
    }
    // The light-effect window of a light constructor, a top-level window the constructor holds by
    // this handle: a new one, or the open one (given) brought to the front. Null when none is made.
    virtual void* OpenLightFXWindow(QorModifier* light, void* open) { return nullptr; }
    // Deletes a window OpenLightFXWindow made.
    virtual void CloseLightFXWindow(void* window) {}
    // definition is a QorTextureDefinition, which lies above this folder.
    virtual void* CreateTexturePanel(const QorString& engineClass, void* definition, void* parent) { return nullptr; }

    // An editor for a page: Polygonal takes object and surface, NURBS the surface, Curves the curves,
    // Collapse only the node (bridge null). Empty when none is registered.
    virtual QorEditorPanel CreateEditorPanel(QorEditorPanelKind kind, QorEditorBridge* bridge, QorWorldNode* node,
                                             QorObject* object, QorSurface* surface, QorCurves* curves,
                                             void* parent) {
        return {};
    }

    // Null uninstalls.
    static void Install(QorEditPanelFactory* factory);
    static QorEditPanelFactory* Get();
};
