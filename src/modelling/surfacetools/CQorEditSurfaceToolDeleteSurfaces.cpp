/*
 * Shows a single button that hands the click to the tool's Delete, unless the page is detached or
 * the edit-focus flag is up. There are no values to show, so the constructor ends without
 * FillLocked.
 */
#include "modelling/surfacetools/CQorEditSurfaceToolDeleteSurfaces.h"

#include "scenetools/QorSurfaceToolDeleteSurfaces.h"
#include "ui/controls/CQorPushButton.h"

#include <QVBoxLayout>

CQorEditSurfaceToolDeleteSurfaces::CQorEditSurfaceToolDeleteSurfaces(QorSurfaceToolDeleteSurfaces& tool,
                                                                     CQorEditSurfaceTools* panel, QWidget* parent)
    : CQorEditSurfaceToolPage(tool, panel, parent) {
    setObjectName(QStringLiteral("CQorEditSurfaceToolDeleteSurfaces"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* button = new CQorPushButton(QStringLiteral("Delete Surfaces"), this, 1463);
    outer->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this] {
        // The cast relies on the constructor, which accepts only this kind of tool.
        if (!IsLocked())
            static_cast<QorSurfaceToolDeleteSurfaces&>(GetTool()).Delete();
    });
}
