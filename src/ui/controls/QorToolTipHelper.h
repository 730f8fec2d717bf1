#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

// One area of a tool tip: a rectangle in the widget's coordinates, edges included.
struct QorToolTipItem {
    int32_t id = -1; // given when added
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 1;
    int32_t bottom = 1;
    QString text;
};

// Tool tips for areas of one widget that are not child widgets (the shader editor's drawn ports and
// fields): the widget's tool-tip event shows the text of the first area under the pointer.
class QorToolTipHelper : public QObject {
public:
    explicit QorToolTipHelper(QWidget* parent);
    ~QorToolTipHelper() override;

    // The item's id (the next one, from 0).
    int32_t AddTool(const QorToolTipItem& item);
    int32_t GetToolCount() const { return static_cast<int32_t>(items_.size()); }
    // Null when out of range.
    const QorToolTipItem* GetTool(int32_t index) const;
    // The first area that holds the point, or null.
    const QorToolTipItem* HitTest(int32_t x, int32_t y) const;
    void RemoveTool(int32_t index);
    // Ids start again at 0.
    void RemoveAllTools();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* parent_;
    std::vector<std::unique_ptr<QorToolTipItem>> items_;
    int32_t nextId_ = 0;
};
