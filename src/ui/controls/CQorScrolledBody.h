#pragma once

#include <QScrollArea>

// The body of a tall dialog: as tall as its contents up to a largest height, and scrolled beyond it,
// so the dialog fits a small screen while its buttons, outside the body, stay in view. Its width is
// always the contents' own: it only ever scrolls up and down.
class CQorScrolledBody : public QScrollArea {
public:
    CQorScrolledBody(QWidget* contents, int largestHeight, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int largestHeight_;
};
