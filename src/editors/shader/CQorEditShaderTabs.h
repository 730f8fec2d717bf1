#pragma once

#include <QTabWidget>

#include <cstdint>

class CQorEditShader;

// The shading editor's tab strip: a switch of tab, by mouse or keyboard, first applies the preview
// command rule (the shader and texture pages stop the preview; the material pages ask for the
// stale thumbnails when the thread is idle), then shows and focuses the page.
class CQorEditShaderTabs : public QTabWidget {
    Q_OBJECT
public:
    explicit CQorEditShaderTabs(CQorEditShader& host, QWidget* parent = nullptr);

    // The rule and the tab, even for the shown page.
    void SelectPage(int32_t index);
    int32_t GetShownIndex() const { return shown_; }
    // The preview command a switch to the page sends with the thread in the state; 0 for none.
    static int32_t GetPreviewCommand(int32_t index, int32_t threadState);

private:
    void OnCurrentChanged(int index);
    void ApplyRule(int32_t index);

    CQorEditShader& host_;
    int32_t shown_ = 0;
    bool selecting_ = false;
};
