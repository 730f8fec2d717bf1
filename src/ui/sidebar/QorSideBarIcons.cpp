/*
 * Draws the side bar's tab, node and key icons from a small set of shapes. Tables pair a shape
 * with a colour for each tab index or node code, and Draw scales the shape to the rectangle it is
 * given, so one drawing routine serves both the 20 × 20 tabs and the 18 × 15 nodes. Node icons are
 * kept once drawn, in a table without a lock, so they belong to the GUI thread like the pixmaps
 * beneath them; tab and key icons are drawn again on each call.
 */
#include "ui/sidebar/QorSideBarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace {

enum class Shape {
    kFrame,
    kTree,
    kStack,
    kSurface,
    kLink,
    kArrows,
    kPen,
    kCurve,
    kBox,
    kSphere,
    kLamp,
    kCamera,
    kTarget,
    kGroup,
    kCross,
    kDot
};

// A new QPixmap has undefined contents, so it is cleared before anything is painted on it.
QPixmap Canvas(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Starts each shape with a fill in the colour and a darker outline; cases that need something else
// change pen or brush themselves. Sizes mix fractions of the rectangle with fixed margins of a few
// pixels, so very small rectangles would not work.
void Draw(QPainter& p, Shape shape, const QRectF& r, const QColor& colour) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(160), 1.2));
    p.setBrush(colour);
    const QPointF c = r.center();
    const double w = r.width();
    const double h = r.height();
    switch (shape) {
    case Shape::kFrame:
        p.setBrush(Qt::NoBrush);
        // Drawn one pixel inside the rectangle, so the 1.2 wide outline is not cut off at the
        // edge.
        p.drawRect(r.adjusted(1, 1, -1, -1));
        break;
    case Shape::kTree:
        p.drawRect(QRectF(r.left() + 2, r.top() + 2, w * 0.3, h * 0.22));
        p.drawRect(QRectF(c.x(), c.y() - h * 0.1, w * 0.3, h * 0.22));
        p.drawRect(QRectF(c.x(), r.bottom() - h * 0.3, w * 0.3, h * 0.22));
        p.drawLine(QPointF(r.left() + 4, r.top() + 2 + h * 0.22), QPointF(r.left() + 4, r.bottom() - h * 0.2));
        break;
    case Shape::kStack:
        // Later boxes cover earlier ones: at height 20 the tops lie at 2, 6.4 and 10.8 and each
        // box is 5 high, so neighbours overlap by 0.6.
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(r.left() + 2 + i * 2, r.top() + 2 + i * h * 0.22, w * 0.6, h * 0.25));
        break;
    case Shape::kSurface: {
        QPainterPath path;
        path.moveTo(r.left() + 2, r.bottom() - 3);
        path.cubicTo(r.left() + w * 0.3, r.top(), r.right() - w * 0.3, r.bottom(), r.right() - 2, r.top() + 3);
        // Closing the curve along the bottom gives an area to fill; kCurve has almost the same
        // curve but leaves it open.
        path.lineTo(r.right() - 2, r.bottom() - 2);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Shape::kLink:
        p.setBrush(Qt::NoBrush);
        // The rings interlock: at width 20 the first spans 2 to 11 and the second 9 to 18.
        p.drawEllipse(QRectF(r.left() + 2, c.y() - h * 0.2, w * 0.45, h * 0.4));
        p.drawEllipse(QRectF(c.x() - 1, c.y() - h * 0.2, w * 0.45, h * 0.4));
        break;
    case Shape::kArrows:
        p.drawLine(QPointF(r.left() + 3, c.y()), QPointF(r.right() - 3, c.y()));
        p.drawLine(QPointF(c.x(), r.top() + 3), QPointF(c.x(), r.bottom() - 3));
        p.drawEllipse(c, 2, 2);
        break;
    case Shape::kPen:
        p.drawPolygon(QPolygonF({QPointF(r.left() + 3, r.bottom() - 3), QPointF(r.right() - 5, r.top() + 3),
                                 QPointF(r.right() - 3, r.top() + 5), QPointF(r.left() + 5, r.bottom() - 3)}));
        break;
    case Shape::kCurve: {
        QPainterPath path;
        path.moveTo(r.left() + 2, r.bottom() - 2);
        path.cubicTo(r.left() + w * 0.3, r.top(), r.right() - w * 0.3, r.bottom(), r.right() - 2, r.top() + 2);
        p.setBrush(Qt::NoBrush);
        // With no fill to carry the colour, the line itself takes it undarkened and is drawn
        // thicker.
        p.setPen(QPen(colour, 2));
        p.drawPath(path);
        break;
    }
    case Shape::kBox:
        p.drawRect(QRectF(r.left() + 3, r.top() + 3, w - 6, h - 6));
        break;
    case Shape::kSphere:
        // The two fractions differ to make up for the flat node canvas: at 18 × 15 the radii are
        // 5.94 and 5.7, nearly a circle.
        p.drawEllipse(c, w * 0.33, h * 0.38);
        break;
    case Shape::kLamp:
        p.drawPolygon(QPolygonF({QPointF(c.x(), r.top() + 2), QPointF(r.right() - 3, r.bottom() - 2),
                                 QPointF(r.left() + 3, r.bottom() - 2)}));
        break;
    case Shape::kCamera:
        p.drawRect(QRectF(r.left() + 2, c.y() - h * 0.25, w * 0.55, h * 0.5));
        p.drawPolygon(QPolygonF({QPointF(r.left() + 2 + w * 0.55, c.y()), QPointF(r.right() - 2, c.y() - h * 0.3),
                                 QPointF(r.right() - 2, c.y() + h * 0.3)}));
        break;
    case Shape::kTarget:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, w * 0.3, h * 0.35);
        p.drawEllipse(c, 1.5, 1.5);
        break;
    case Shape::kGroup:
        p.drawRect(QRectF(r.left() + 2, r.top() + 4, w - 4, h - 6));
        p.drawRect(QRectF(r.left() + 2, r.top() + 2, w * 0.4, 3));
        break;
    case Shape::kCross:
        p.drawLine(QPointF(r.left() + 3, r.top() + 3), QPointF(r.right() - 3, r.bottom() - 3));
        p.drawLine(QPointF(r.left() + 3, r.bottom() - 3), QPointF(r.right() - 3, r.top() + 3));
        break;
    case Shape::kDot:
        p.drawEllipse(c, 3, 3);
        break;
    }
}

// One table entry; the colour is written as 0xAARRGGBB.
struct Look {
    Shape shape;
    QRgb colour;
};

QIcon DrawNodeIcon(int code) {
    // The position in the table is the node code, so entries must not be reordered. Too many would
    // not compile, but too few would leave zeroed entries: kFrame in a fully transparent colour,
    // an invisible icon.
    static const std::array<Look, QorSideBarIcons::kNodeIconCount> looks = {{
        {Shape::kGroup, 0xFF808080},  {Shape::kCamera, 0xFF4060A0}, {Shape::kLamp, 0xFFD0A020},
        {Shape::kBox, 0xFF5080C0},    {Shape::kGroup, 0xFFC0A060},  {Shape::kGroup, 0xFF40A040},
        {Shape::kGroup, 0xFFC04040},  {Shape::kGroup, 0xFF8040C0},  {Shape::kTarget, 0xFF4060A0},
        {Shape::kTarget, 0xFFD0A020}, {Shape::kSphere, 0xFF5080C0}, {Shape::kBox, 0xFF60A0A0},
        {Shape::kSphere, 0xFFA06060}, {Shape::kBox, 0xFFA0A040},    {Shape::kSurface, 0xFF6080A0},
        {Shape::kLamp, 0xFFE08020},   {Shape::kLamp, 0xFFE0C060},   {Shape::kDot, 0xFF909090},
        {Shape::kCurve, 0xFF2A8A8A},  {Shape::kCross, 0xFF707070},  {Shape::kSurface, 0xFF80A060},
        {Shape::kSphere, 0xFF8080C0}, {Shape::kBox, 0xFFC08080},    {Shape::kStack, 0xFF6A6A9A},
        {Shape::kArrows, 0xFF6A9A6A}, {Shape::kLink, 0xFF9A6A6A},   {Shape::kPen, 0xFF9A9A6A},
        {Shape::kDot, 0xFF4080C0},    {Shape::kTarget, 0xFF40A080}, {Shape::kFrame, 0xFF606060},
    }};
    const Look& look = looks[static_cast<size_t>(code >= 0 && code < QorSideBarIcons::kNodeIconCount ? code : 0)];
    QPixmap pixmap = Canvas(18, 15);
    QPainter p(&pixmap);
    Draw(p, look.shape, QRectF(0, 0, 18, 15), QColor::fromRgba(look.colour));
    return QIcon(pixmap);
}

} // namespace

namespace QorSideBarIcons {

// An index outside the table gives a grey frame instead of reading past its end.
QIcon TabIcon(int index) {
    // In the order of the tab icons: nodes, transformations, surfaces, dependencies, editors,
    // curves, constraints.
    static const std::array<Look, kTabIconCount> looks = {{
        {Shape::kTree, 0xFF3A6EA5},
        {Shape::kStack, 0xFF5A8F3C},
        {Shape::kSurface, 0xFFC08A2A},
        {Shape::kArrows, 0xFF7A4FA0},
        {Shape::kPen, 0xFFB04848},
        {Shape::kCurve, 0xFF2A8A8A},
        {Shape::kLink, 0xFF707070},
    }};
    QPixmap pixmap = Canvas(20, 20);
    QPainter p(&pixmap);
    const bool known = index >= 0 && index < kTabIconCount;
    Draw(p, known ? looks[static_cast<size_t>(index)].shape : Shape::kFrame, QRectF(0, 0, 20, 20),
         QColor::fromRgba(known ? looks[static_cast<size_t>(index)].colour : 0xFF606060));
    return QIcon(pixmap);
}

QIcon NodeIcon(int code) {
    // Drawn once each: a tree of a hundred thousand nodes asks for them on every rebuild.
    static std::array<QIcon, kNodeIconCount> drawn;
    // Codes out of range share slot 0, so they use the first icon and add no drawing of their own.
    const size_t index = static_cast<size_t>(code >= 0 && code < kNodeIconCount ? code : 0);
    // A null icon marks a slot not drawn yet, so codes that never occur cost nothing.
    if (drawn[index].isNull())
        drawn[index] = DrawNodeIcon(static_cast<int>(index));
    return drawn[index];
}

QIcon KeyIcon() {
    QPixmap pixmap = Canvas(16, 16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 90, 20), 1.5));
    p.setBrush(QColor(230, 190, 60));
    // The ring's right edge lies at 5 + 3.5 = 8.5, exactly where the shaft starts; the two short
    // lines below the shaft are the teeth.
    p.drawEllipse(QPointF(5, 8), 3.5, 3.5);
    p.drawLine(QPointF(8.5, 8), QPointF(15, 8));
    p.drawLine(QPointF(13, 8), QPointF(13, 11));
    p.drawLine(QPointF(11, 8), QPointF(11, 10));
    return QIcon(pixmap);
}

} // namespace QorSideBarIcons
