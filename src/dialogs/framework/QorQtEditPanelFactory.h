#pragma once

#include "scene/QorEditPanelFactory.h"

#include <cstddef>

class CQorEditDialog;
class CQorEditParameterDialog;
class QWidget;
struct QorParameterDialogTemplate;

// The interface's edit-panel factory: one table from an engine class to its dialog class. The
// application installs it at start-up; a dialog comes back as a CQorEditDialog whose parent is the
// host's frame.
class QorQtEditPanelFactory : public QorEditPanelFactory {
public:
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
    void* CreateTexturePanel(const QorString& engineClass, void* definition, void* parent) override;

    // The modifier rows, for the tests that open every dialog.
    static const Entry* GetEntries(size_t& count);
    static const Entry* Find(const QorString& engineClass);
    static const HostEntry* GetHostEntries(size_t& count);
    static const HostEntry* FindHost(const QorString& engineClass);
};
