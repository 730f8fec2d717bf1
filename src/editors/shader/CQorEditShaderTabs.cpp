/*
 * Keeps the preview thread in step with the visible tab. Calls to SelectPage and Qt's
 * currentChanged both go through ApplyRule, and shown_ records the page last handled. The
 * selecting_ flag keeps one switch from being handled twice.
 */
#include "editors/shader/CQorEditShaderTabs.h"

#include "editors/shader/CQorEditShader.h"
#include "render/QorMaterialPreviewJob.h"

CQorEditShaderTabs::CQorEditShaderTabs(CQorEditShader& host, QWidget* parent) : QTabWidget(parent), host_(host) {
    connect(this, &QTabWidget::currentChanged, this, &CQorEditShaderTabs::OnCurrentChanged);
}

int32_t CQorEditShaderTabs::GetPreviewCommand(int32_t index, int32_t threadState) {
    if (index < CQorEditShader::kPageMaterials)
        return QorMaterialPreviewJob::kCommandStop;
    return threadState == QorMaterialPreviewJob::kStateIdle ? QorMaterialPreviewJob::kCommandStale
                                                            : QorMaterialPreviewJob::kCommandNone;
}

void CQorEditShaderTabs::ApplyRule(int32_t index) {
    // The page shows the scene as it is; a large preview that went stale behind it renders first.
    int32_t command = host_.CatchUpPage(index);
    // A large-preview command from CatchUpPage wins; any other result is replaced by the rule for
    // the page and thread state.
    if (command != QorMaterialPreviewJob::kCommandLarge)
        command = GetPreviewCommand(index, host_.GetPreviewState());
    if (command != QorMaterialPreviewJob::kCommandNone)
        host_.SendPreviewCommand(command);
}

void CQorEditShaderTabs::SelectPage(int32_t index) {
    if (index < 0 || index >= count())
        return;
    ApplyRule(index);
    // setCurrentIndex emits currentChanged before it returns; without the flag OnCurrentChanged
    // would apply the rule a second time.
    selecting_ = true;
    setCurrentIndex(index);
    selecting_ = false;
    if (shown_ == index)
        return;
    shown_ = index;
    if (QWidget* page = widget(index))
        page->setFocus();
}

void CQorEditShaderTabs::OnCurrentChanged(int index) {
    // Qt reports -1 when no tab is left.
    if (selecting_ || index < 0 || index == shown_)
        return;
    ApplyRule(index);
    shown_ = index;
    if (QWidget* page = widget(index))
        page->setFocus();
}
