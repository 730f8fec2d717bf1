#include "dialogs/tools/CQorEditEditorTools.h"

#include "dialogs/tools/QorEditorToolDialogTemplates.h"

#include <cstring>

namespace T = QorEditorToolDialogTemplates;

CQorEditEditorToolBend::CQorEditEditorToolBend(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(T::kBend, tool, parent) {}

CQorEditEditorToolSkew::CQorEditEditorToolSkew(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(T::kSkew, tool, parent) {}

CQorEditEditorToolStretch::CQorEditEditorToolStretch(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(T::kStretch, tool, parent) {}

CQorEditEditorToolTaper::CQorEditEditorToolTaper(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(T::kTaper, tool, parent) {}

CQorEditEditorToolSqueeze::CQorEditEditorToolSqueeze(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(T::kSqueeze, tool, parent) {}

CQorEditEditorToolTwist::CQorEditEditorToolTwist(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(T::kTwist, tool, parent) {}

CQorEditEditorToolNoise::CQorEditEditorToolNoise(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(T::kNoise, tool, parent) {}

CQorEditEditorToolPole::CQorEditEditorToolPole(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(T::kPole, tool, parent) {}

CQorEditEditorToolVortex::CQorEditEditorToolVortex(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(T::kVortex, tool, parent) {}

CQorEditEditorToolMagnet::CQorEditEditorToolMagnet(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(T::kMagnet, tool, parent) {}

CQorEditEditorToolSmooth::CQorEditEditorToolSmooth(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(T::kSmooth, tool, parent) {}

CQorEditEditorToolGeneric::CQorEditEditorToolGeneric(QorEditorTool* tool, QWidget* parent)
    : CQorEditEditorTool(T::kGeneric, tool, parent) {}

namespace {

template <typename Dialog> CQorEditEditorTool* Make(QorEditorTool* tool, QWidget* parent) {
    return new Dialog(tool, parent);
}

struct Entry {
    const QorEditorToolDialogTemplate* layout;
    CQorEditEditorTool* (*make)(QorEditorTool*, QWidget*);
};

const Entry kEntries[] = {
    {&T::kBend, &Make<CQorEditEditorToolBend>},
    {&T::kSkew, &Make<CQorEditEditorToolSkew>},
    {&T::kStretch, &Make<CQorEditEditorToolStretch>},
    {&T::kTaper, &Make<CQorEditEditorToolTaper>},
    {&T::kSqueeze, &Make<CQorEditEditorToolSqueeze>},
    {&T::kTwist, &Make<CQorEditEditorToolTwist>},
    {&T::kNoise, &Make<CQorEditEditorToolNoise>},
    {&T::kPole, &Make<CQorEditEditorToolPole>},
    {&T::kVortex, &Make<CQorEditEditorToolVortex>},
    {&T::kMagnet, &Make<CQorEditEditorToolMagnet>},
    {&T::kSmooth, &Make<CQorEditEditorToolSmooth>},
    {&T::kGeneric, &Make<CQorEditEditorToolGeneric>},
};

} // namespace

namespace QorEditorToolDialogs {

CQorEditEditorTool* Create(const char* dialogClass, QorEditorTool* tool, QWidget* parent) {
    if (dialogClass == nullptr || tool == nullptr)
        return nullptr;
    for (const Entry& entry : kEntries)
        if (std::strcmp(entry.layout->className, dialogClass) == 0)
            return entry.make(tool, parent);
    return nullptr;
}

} // namespace QorEditorToolDialogs
