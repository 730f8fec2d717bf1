#pragma once

#include "dialogs/tools/CQorEditEditorTool.h"

// The settings dialogs of the twelve editing tools: each is its template (QorEditorToolDialogTemplates)
// run by CQorEditEditorTool under a class name of its own.

class CQorEditEditorToolBend : public CQorEditEditorTool {
    Q_OBJECT
public:
    CQorEditEditorToolBend(QorEditorTool* tool, QWidget* parent);
};

class CQorEditEditorToolSkew : public CQorEditEditorTool {
    Q_OBJECT
public:
    CQorEditEditorToolSkew(QorEditorTool* tool, QWidget* parent);
};

class CQorEditEditorToolStretch : public CQorEditEditorTool {
    Q_OBJECT
public:
    CQorEditEditorToolStretch(QorEditorTool* tool, QWidget* parent);
};

class CQorEditEditorToolTaper : public CQorEditEditorTool {
    Q_OBJECT
public:
    CQorEditEditorToolTaper(QorEditorTool* tool, QWidget* parent);
};

class CQorEditEditorToolSqueeze : public CQorEditEditorTool {
    Q_OBJECT
public:
    CQorEditEditorToolSqueeze(QorEditorTool* tool, QWidget* parent);
};

class CQorEditEditorToolTwist : public CQorEditEditorTool {
    Q_OBJECT
public:
    CQorEditEditorToolTwist(QorEditorTool* tool, QWidget* parent);
};

class CQorEditEditorToolNoise : public CQorEditEditorTool {
    Q_OBJECT
public:
    CQorEditEditorToolNoise(QorEditorTool* tool, QWidget* parent);
};

class CQorEditEditorToolPole : public CQorEditEditorTool {
    Q_OBJECT
public:
    CQorEditEditorToolPole(QorEditorTool* tool, QWidget* parent);
};

class CQorEditEditorToolVortex : public CQorEditEditorTool {
    Q_OBJECT
public:
    CQorEditEditorToolVortex(QorEditorTool* tool, QWidget* parent);
};

class CQorEditEditorToolMagnet : public CQorEditEditorTool {
    Q_OBJECT
public:
    CQorEditEditorToolMagnet(QorEditorTool* tool, QWidget* parent);
};

class CQorEditEditorToolSmooth : public CQorEditEditorTool {
    Q_OBJECT
public:
    CQorEditEditorToolSmooth(QorEditorTool* tool, QWidget* parent);
};

class CQorEditEditorToolGeneric : public CQorEditEditorTool {
    Q_OBJECT
public:
    CQorEditEditorToolGeneric(QorEditorTool* tool, QWidget* parent);
};

namespace QorEditorToolDialogs {

// The dialog of the class name on the tool, a child of parent; null for an unknown class or no tool.
CQorEditEditorTool* Create(const char* dialogClass, QorEditorTool* tool, QWidget* parent);

} // namespace QorEditorToolDialogs
