/*
 * Gives each tool dialog a class of its own and creates one by its name. The constructors only
 * hand their template to CQorEditEditorTool, which does the work. Create compares the wanted name
 * with the class name in each entry's template and calls the maker stored beside it.
 */
#include "dialogs/tools/CQorEditEditorTools.h"

#include "dialogs/tools/QorEditorToolDialogTemplates.h"

#include <cstring>

namespace ToolT = QorEditorToolDialogTemplates;

CQorEditEditorToolBend::CQorEditEditorToolBend(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(ToolT::kBend, tool, parent) {}

CQorEditEditorToolSkew::CQorEditEditorToolSkew(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(ToolT::kSkew, tool, parent) {}

CQorEditEditorToolStretch::CQorEditEditorToolStretch(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(ToolT::kStretch, tool, parent) {}

CQorEditEditorToolTaper::CQorEditEditorToolTaper(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(ToolT::kTaper, tool, parent) {}

CQorEditEditorToolSqueeze::CQorEditEditorToolSqueeze(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(ToolT::kSqueeze, tool, parent) {}

CQorEditEditorToolTwist::CQorEditEditorToolTwist(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(ToolT::kTwist, tool, parent) {}

CQorEditEditorToolNoise::CQorEditEditorToolNoise(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(ToolT::kNoise, tool, parent) {}

CQorEditEditorToolPole::CQorEditEditorToolPole(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(ToolT::kPole, tool, parent) {}

CQorEditEditorToolVortex::CQorEditEditorToolVortex(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(ToolT::kVortex, tool, parent) {}

CQorEditEditorToolMagnet::CQorEditEditorToolMagnet(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(ToolT::kMagnet, tool, parent) {}

CQorEditEditorToolSmooth::CQorEditEditorToolSmooth(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(ToolT::kSmooth, tool, parent) {}

CQorEditEditorToolGeneric::CQorEditEditorToolGeneric(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(ToolT::kGeneric, tool, parent) {}

namespace {

// A constructor has no address to store, so each class gets this plain function for the table. The
// new dialog belongs to parent; with a null parent the caller has to delete it.
template <typename Dialog> CQorEditEditorTool* Make(QorEditorTool* tool, QWidget* parent) {
    return new Dialog(tool, parent);
}

// The layout serves only for the name; the dialog takes its template from its own constructor.
// Both must therefore mean the same tool.
struct ToolEntry {
    const QorEditorToolDialogTemplate* layout;
    CQorEditEditorTool* (*make)(QorEditorTool*, QWidget*);
};

// A dialog missing here cannot be created by name. The table holds just addresses, while the
// templates are filled in during static initialisation, so Create should not be called before that
// is over.
const ToolEntry kToolEntries[] = {
    {&ToolT::kBend, &Make<CQorEditEditorToolBend>},       {&ToolT::kSkew, &Make<CQorEditEditorToolSkew>},
    {&ToolT::kStretch, &Make<CQorEditEditorToolStretch>}, {&ToolT::kTaper, &Make<CQorEditEditorToolTaper>},
    {&ToolT::kSqueeze, &Make<CQorEditEditorToolSqueeze>}, {&ToolT::kTwist, &Make<CQorEditEditorToolTwist>},
    {&ToolT::kNoise, &Make<CQorEditEditorToolNoise>},     {&ToolT::kPole, &Make<CQorEditEditorToolPole>},
    {&ToolT::kVortex, &Make<CQorEditEditorToolVortex>},   {&ToolT::kMagnet, &Make<CQorEditEditorToolMagnet>},
    {&ToolT::kSmooth, &Make<CQorEditEditorToolSmooth>},   {&ToolT::kGeneric, &Make<CQorEditEditorToolGeneric>},
};

} // namespace

namespace QorEditorToolDialogs {

// The name must match exactly, including case. The tool's type is not checked: the template's
// accessors cast it, so the class "CQorEditEditorToolBend" needs a QorEditorToolBend.
CQorEditEditorTool* Create(const char* dialogClass, QorEditorTool* tool, QWidget* parent) {
    if (dialogClass == nullptr || tool == nullptr)
        return nullptr;
    for (const ToolEntry& entry : kToolEntries)
        if (std::strcmp(entry.layout->className, dialogClass) == 0)
            return entry.make(tool, parent);
    return nullptr;
}

} // namespace QorEditorToolDialogs
