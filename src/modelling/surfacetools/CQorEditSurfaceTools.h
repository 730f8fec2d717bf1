#pragma once

#include "scene/QorClassDescriptors.h"
#include "ui/controls/CQorEditDialog.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

class CQorEditSurfaceToolPage;
class CQorRollupControl;
class QorGlobal;
class QorSurfaceInfoList;
class QorSurfaceSelection;
class QorSurfaceTool;

// The panel below the Surfaces page's list: one tool per registered surface-tool descriptor, and
// as roll-up pages, in registration order, those that apply to the page's selection. The tools
// keep whether their page is rolled out for as long as the panel lives; a new panel (a new node)
// starts with only the first page rolled out.
class CQorEditSurfaceTools : public CQorEditDialog {
    Q_OBJECT
public:
    static constexpr int kMaxTools = 64;

    CQorEditSurfaceTools(QorGlobal& global, const QorSurfaceToolDescriptorList& descriptors,
                         QorSurfaceInfoList* records, QorSurfaceSelection* selection, QWidget* parent = nullptr);
    ~CQorEditSurfaceTools() override;

    // The pages again for the selection as it is now.
    void UpdateToolPages();
    void Refresh(bool redraw) override;

    QorGlobal& GetGlobal() const { return global_; }
    CQorRollupControl* GetRollup() const { return rollup_; }
    int GetToolCount() const { return static_cast<int>(tools_.size()); }
    QorSurfaceTool* GetTool(int index) const;
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    // Null out of range.
    CQorEditSurfaceToolPage* GetToolPage(int index) const;
    // Whether the node is editable (its stack starts with the editable-resource constructor).
    bool IsEditable() const;

private:
    void RemovePages();

    struct Shown {
        QPointer<CQorEditSurfaceToolPage> page;
        QorSurfaceTool* tool;
    };

    QorGlobal& global_;
    QorSurfaceInfoList* records_;
    QorSurfaceSelection* selection_;
    CQorRollupControl* rollup_ = nullptr;
    std::vector<std::unique_ptr<QorSurfaceTool>> tools_;
    std::vector<Shown> pages_;
};
