#include "ui/bars/QorToolBarIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <utility>

namespace {

// Paints into a 16 x 16 design square scaled to the requested rectangle.
using Drawing = std::function<void(QPainter&)>;

class PaintedIconEngine : public QIconEngine {
public:
    explicit PaintedIconEngine(Drawing drawing) : drawing_(std::move(drawing)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        drawing_(*painter);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }

    QIconEngine* clone() const override { return new PaintedIconEngine(drawing_); }

private:
    Drawing drawing_;
};

QIcon Painted(Drawing drawing) {
    return QIcon(new PaintedIconEngine(std::move(drawing)));
}

void Triangle(QPainter& painter, QPointF a, QPointF b, QPointF c) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    painter.fillPath(path, QColor(40, 40, 40));
}

} // namespace

namespace QorToolBarIcons {

QIcon SectionIcon(bool vertical, bool expanded) {
    if (vertical && expanded)
        return Painted([](QPainter& p) { Triangle(p, {4, 10}, {12, 10}, {8, 5}); });
    if (vertical)
        return Painted([](QPainter& p) { Triangle(p, {4, 6}, {12, 6}, {8, 11}); });
    if (expanded)
        return Painted([](QPainter& p) { Triangle(p, {10, 4}, {10, 12}, {5, 8}); });
    return Painted([](QPainter& p) { Triangle(p, {6, 4}, {6, 12}, {11, 8}); });
}

QIcon ButtonIcon(const QString&) {
    return Painted([](QPainter& p) {
        p.setPen(QPen(QColor(40, 40, 40), 1.0));
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
    });
}

} // namespace QorToolBarIcons
