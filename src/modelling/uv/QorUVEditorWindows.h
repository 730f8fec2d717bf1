#pragma once

class CQorEditUVEdit;
class QWidget;

// Installs the program's UV editor host: one window at a time, parented to the main window (a window
// without a parent falls behind it), focused again when asked to open while it is open.
void RegisterUVEditor(QWidget* mainWindow);
// The open UV editor, or null.
CQorEditUVEdit* GetOpenUVEditor();
