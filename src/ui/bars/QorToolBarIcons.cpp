/*
 * Turns short string keys into scalable icons. The functions of the QorToolBarIcons namespace
 * capture a key or a style in a drawing closure and wrap it in an icon engine, which replays the
 * closure when the icon is painted. Drawings work in a fixed 16 x 16 coordinate square, and the
 * engine maps that square onto the requested rectangle. Which picture is drawn is decided by
 * string comparison at paint time, and the glyph drawers return a bool so that a refused key
 * passes to the next one and finally to plain text. The drawing helpers leave their pen and brush
 * set on the shared painter, so a drawing sets its own before it paints.
 */
#include "ui/bars/QorToolBarIcons.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>
#include <functional>
#include <utility>

namespace {

// Paints into a 16 x 16 design square scaled to the requested rectangle.
using Drawing = std::function<void(QPainter&)>;

// Holds no pixels, just the closure, so one engine serves different sizes and modes by running it
// again.
class PaintedIconEngine : public QIconEngine {
public:
    explicit PaintedIconEngine(Drawing drawing) : drawing_(std::move(drawing)) {}

    // The caller's painter is borrowed, so save and restore bracket everything changed here,
    // including what the drawing itself leaves behind.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // Width and height scale separately, so a non-square rectangle stretches the picture. At
        // 32 x 32 both factors are 2, and a 0.9 wide pen comes out 1.8 pixels wide.
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        // The icon state is ignored. Of the modes just Disabled looks different, drawn at 40
        // percent opacity.
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        drawing_(*painter);
        painter->restore();
    }

    // Renders through paint(), so a pixmap and a direct paint of the same size and mode come from
    // the same drawing code.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap image(size);
        // A new QPixmap starts with undefined contents. Without this fill the parts the drawing
        // leaves open would show garbage instead of transparency.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }

    // Copying the std::function also copies the key and style it captured, so the clone does not
    // depend on this engine's lifetime. The caller owns the result.
    QIconEngine* clone() const override { return new PaintedIconEngine(drawing_); }

private:
    Drawing drawing_;
};

QIcon Painted(Drawing drawing) {
    // QIcon takes ownership of the engine, so nothing here deletes it.
    return QIcon(new PaintedIconEngine(std::move(drawing)));
}

const QColor kInk(40, 40, 40);

// Joins the points in the given order. An empty list gives an empty path.
QPainterPath Polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    // Closing adds the edge from the last point back to the first. A fill would close the shape by
    // itself, but the outline would lack that side.
    path.closeSubpath();
    return path;
}

// fillPath uses the colour it is given and leaves the painter's pen and brush alone, so callers
// may go on with the pen they had set.
void Triangle(QPainter& painter, QPointF a, QPointF b, QPointF c) {
    painter.fillPath(Polygon({a, b, c}), kInk);
}

// The families of objects look alike: polygonal ones filled blue-grey, NURBS ones green with their
// control points, quick-edit ones as orange wire, the rest plain grey.
struct Style {
    // Not used when wire is set, nor by Stroke, which draws outlines alone.
    QColor fill;
    QColor pen;
    bool wire = false;
    // Read by ButtonIcon, which adds the corner dots after the object is drawn. PaintShape and
    // Stroke ignore it.
    bool controlPoints = false;
};

// Picks the colours from the start of the key, case-sensitively. "polySphere" becomes blue-grey
// while a bare "sphere" reaches the last line and becomes grey. No tested prefix begins another,
// so the order of the tests does not matter.
Style StyleOf(const QString& key) {
    if (key.startsWith(QLatin1String("poly")))
        return {QColor(150, 170, 200), kInk};
    if (key.startsWith(QLatin1String("nurbs")))
        return {QColor(150, 200, 150), QColor(30, 80, 30), false, true};
    if (key.startsWith(QLatin1String("raw")))
        return {QColor(0, 0, 0, 0), QColor(200, 110, 20), true};
    if (key.startsWith(QLatin1String("light")))
        return {QColor(250, 215, 80), QColor(120, 90, 10)};
    return {QColor(190, 190, 190), kInk};
}

// Sets both pen and brush, so the result does not depend on what was drawn before. An open path is
// filled as if closed by a straight line, but that line is not stroked.
void PaintShape(QPainter& p, const QPainterPath& path, const Style& style) {
    p.setPen(QPen(style.pen, 0.9));
    p.setBrush(style.wire ? Qt::NoBrush : QBrush(style.fill));
    p.drawPath(path);
}

void Stroke(QPainter& p, const QPainterPath& path, const Style& style) {
    p.setPen(QPen(style.pen, 0.9));
    // drawPath would also fill an open curve with the current brush, so the brush left by an
    // earlier PaintShape has to be cleared.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// x and y are the top left corner of the bounding box, unlike the drawEllipse calls in this code
// that take a centre and two radii.
QPainterPath Ellipse(qreal x, qreal y, qreal w, qreal h) {
    QPainterPath path;
    path.addEllipse(QRectF(x, y, w, h));
    return path;
}

QPainterPath Rect(qreal x, qreal y, qreal w, qreal h) {
    QPainterPath path;
    path.addRect(QRectF(x, y, w, h));
    return path;
}

QPainterPath Line(QPointF a, QPointF b) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    return path;
}

// The order is start, first control point, second control point, end. The curve is left open.
QPainterPath Curve(QPointF a, QPointF c1, QPointF c2, QPointF b) {
    QPainterPath path;
    path.moveTo(a);
    path.cubicTo(c1, c2, b);
    return path;
}

// Draws count strokes spread evenly round the centre, from radius inner to radius outer. The first
// points right and, as y grows downwards, the rest follow clockwise: with a count of 8 they are 45
// degrees apart.
void Rays(QPainter& p, QPointF centre, qreal inner, qreal outer, int count, const Style& style) {
    QPainterPath path;
    for (int i = 0; i < count; ++i) {
        const qreal angle = 6.283185307179586 * i / count;
        const QPointF direction(std::cos(angle), std::sin(angle));
        path.moveTo(centre + direction * inner);
        path.lineTo(centre + direction * outer);
    }
    Stroke(p, path, style);
}

void Arrow(QPainter& p, QPointF from, QPointF to) {
    p.setPen(QPen(kInk, 0.9));
    p.drawLine(from, to);
    // The direction is scaled to length 1, so the head has the same size for long and short
    // arrows. The two points must differ, or this divides by zero.
    const QPointF along = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF across(-along.y(), along.x());
    // The tip lies 1.5 beyond the end point and the base 1.5 before it, 1.8 to either side. For
    // {8, 11.5} to {8, 3} the direction is (0, -1), which puts the tip at (8, 1.5) and the base
    // corners at (9.8, 4.5) and (6.2, 4.5).
    Triangle(p, to + along * 1.5, to - along * 1.5 + across * 1.8, to - along * 1.5 - across * 1.8);
}

// Expects the shape name in lower case without its family prefix, as ButtonIcon passes it. Later
// pieces paint over earlier ones, so the order within a branch decides what appears in front. With
// a wire style nothing is filled, and the outlines of hidden pieces show through.
void DrawObject(QPainter& p, const QString& shape, const Style& style) {
    if (shape == QLatin1String("plane")) {
        PaintShape(p, Polygon({{1.5, 12}, {10, 12}, {14.5, 5}, {6, 5}}), style);
    } else if (shape == QLatin1String("cube")) {
        // The front, top and right faces share their corner coordinates, such as (10.5, 6), so the
        // three outlines meet without gaps.
        PaintShape(p, Rect(2.5, 6, 8, 8), style);
        PaintShape(p, Polygon({{2.5, 6}, {6, 2.5}, {14, 2.5}, {10.5, 6}}), style);
        PaintShape(p, Polygon({{10.5, 6}, {14, 2.5}, {14, 10.5}, {10.5, 14}}), style);
    } else if (shape == QLatin1String("cone")) {
        PaintShape(p, Polygon({{8, 1.5}, {2.5, 12.5}, {13.5, 12.5}}), style);
        PaintShape(p, Ellipse(2.5, 11, 11, 3.5), style);
    } else if (shape == QLatin1String("cylinder")) {
        PaintShape(p, Rect(3, 3.5, 10, 9.5), style);
        PaintShape(p, Ellipse(3, 11, 10, 3.5), style);
        // The top ellipse comes last, so its full rim lies over the upper edge of the body
        // rectangle.
        PaintShape(p, Ellipse(3, 2, 10, 3.5), style);
    } else if (shape == QLatin1String("sphere") || shape == QLatin1String("quadric")) {
        PaintShape(p, shape == QLatin1String("sphere") ? Ellipse(2, 2, 12, 12) : Ellipse(4, 1.5, 8, 13), style);
        Stroke(p, shape == QLatin1String("sphere") ? Ellipse(2, 6.5, 12, 3) : Ellipse(4, 6.5, 8, 3), style);
    } else if (shape == QLatin1String("torus")) {
        QPainterPath ring = Ellipse(1, 4, 14, 8);
        ring.addEllipse(QRectF(5, 6.5, 6, 3));
        // Under the odd-even rule a point inside both ellipses counts as outside, which leaves the
        // middle of the ring open.
        ring.setFillRule(Qt::OddEvenFill);
        PaintShape(p, ring, style);
    } else if (shape == QLatin1String("teapot")) {
        // The two side curves start inside the body's ellipse and are drawn first, so the filled
        // body hides their inner ends.
        PaintShape(p, Curve({4, 8}, {0.5, 8}, {1.5, 5}, {1, 4.5}), style);
        Stroke(p, Curve({12, 8}, {16, 7}, {15.5, 12}, {11.5, 12}), style);
        PaintShape(p, Ellipse(3, 6, 10, 8), style);
        PaintShape(p, Ellipse(6, 4, 4, 2.5), style);
    } else if (shape == QLatin1String("text")) {
        PaintShape(p, Polygon({{2.5, 2}, {13.5, 2}, {13.5, 5}, {9.5, 5}, {9.5, 14}, {6.5, 14}, {6.5, 5}, {2.5, 5}}),
                   style);
    } else if (shape == QLatin1String("bevel")) {
        PaintShape(p, Polygon({{5, 2}, {11, 2}, {14, 5}, {14, 11}, {11, 14}, {5, 14}, {2, 11}, {2, 5}}), style);
        Stroke(p, Rect(5, 5, 6, 6), style);
    } else if (shape == QLatin1String("birail")) {
        PaintShape(p, Polygon({{2, 13}, {5, 3}, {14, 3}, {11, 13}}), style);
        Stroke(p, Curve({2, 13}, {3, 9}, {2, 6}, {5, 3}), style);
        Stroke(p, Curve({11, 13}, {12, 9}, {11, 6}, {14, 3}), style);
    } else if (shape == QLatin1String("extrude")) {
        PaintShape(p, Polygon({{2, 14}, {10, 14}, {14, 10}, {6, 10}}), style);
        Arrow(p, {8, 11.5}, {8, 3});
    } else if (shape == QLatin1String("lathe")) {
        // The dashed pen lasts for the axis line, since PaintShape then sets its own solid pen.
        p.setPen(QPen(kInk, 0.7, Qt::DashLine));
        p.drawLine(QPointF(8, 1), QPointF(8, 15));
        // The filled curve is bounded by the chord from (8, 2) to (14, 14), which is also the long
        // side of the triangle. Uniting the two removes that shared line, so one outline runs
        // round the whole profile.
        PaintShape(p, Curve({8, 2}, {15, 3}, {11, 10}, {14, 14}).united(Polygon({{8, 2}, {14, 14}, {8, 14}})), style);
    } else if (shape == QLatin1String("loft")) {
        PaintShape(p, Polygon({{3, 13}, {5, 3}, {11, 3}, {13, 13}}), style);
        // The ellipses follow the slanted sides of the trapezoid. At y = 3 the left edge is 3 + 10
        // / 5 = 5 and the width 10 - 4 = 6, spanning 5 to 11 like the top side; at y = 13 they are
        // 3 and 10, like the bottom side.
        for (qreal y : {3.0, 8.0, 13.0})
            Stroke(p, Ellipse(3 + (13 - y) / 5, y - 1.2, 10 - 2 * (13 - y) / 5, 2.4), style);
    } else if (shape == QLatin1String("planar")) {
        QPainterPath blob;
        blob.moveTo(3, 8);
        blob.cubicTo(2, 2, 10, 1, 12, 4);
        blob.cubicTo(15, 8, 13, 14, 8, 13);
        // The last curve ends at the starting point (3, 8), so the outline is complete without
        // closing the path.
        blob.cubicTo(5, 13, 4, 11, 3, 8);
        PaintShape(p, blob, style);
    } else if (shape == QLatin1String("cookie")) {
        QPainterPath cut = Rect(2, 2, 12, 12);
        cut.addEllipse(QRectF(5, 5, 6, 6));
        cut.setFillRule(Qt::OddEvenFill);
        PaintShape(p, cut, style);
    } else if (shape == QLatin1String("tetra")) {
        PaintShape(p, Polygon({{8, 1.5}, {1.5, 13}, {14.5, 13}}), style);
        // The three inner edges meet at (9.5, 10), off centre, which makes the flat triangle read
        // as a solid.
        Stroke(p, Line({8, 1.5}, {9.5, 10}), style);
        Stroke(p, Line({1.5, 13}, {9.5, 10}), style);
        Stroke(p, Line({14.5, 13}, {9.5, 10}), style);
    } else if (shape == QLatin1String("heightfield")) {
        PaintShape(p, Polygon({{1, 14}, {1, 10}, {4, 5}, {7, 9}, {10, 3}, {15, 10}, {15, 14}}), style);
    } else {
        // An unknown shape keeps the colours of its family, so "polyFoo" would give a blue-grey
        // square.
        PaintShape(p, Rect(2.5, 2.5, 11, 11), style);
    }
}

// The NURBS family shows its control points at the corners of the design square.
void ControlPoints(QPainter& p) {
    // Without a pen the dots keep their exact radius. At 1.2 round 1.5 they reach from 0.3 to 2.7
    // and are not cut off at the square's border.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 80, 30));
    for (QPointF point : {QPointF(1.5, 1.5), QPointF(14.5, 1.5), QPointF(1.5, 14.5), QPointF(14.5, 14.5)})
        p.drawEllipse(point, 1.2, 1.2);
}

// Compares the whole key in its original case, unlike DrawObject. A key without a picture gives a
// plain square in the style passed in.
void DrawOther(QPainter& p, const QString& key, const Style& style) {
    if (key == QLatin1String("curves")) {
        Stroke(p, Curve({1.5, 13}, {4, 0}, {10, 16}, {14.5, 3}), style);
        ControlPoints(p);
    } else if (key == QLatin1String("morphcurves")) {
        Stroke(p, Curve({1, 6}, {3, 1}, {5, 9}, {7, 3}), style);
        Stroke(p, Curve({9, 14}, {11, 8}, {13, 15}, {15, 10}), style);
        Arrow(p, {4, 10}, {9, 7});
    } else if (key == QLatin1String("morphobjects")) {
        PaintShape(p, Rect(1, 1.5, 6, 6), style);
        PaintShape(p, Ellipse(9, 8.5, 6, 6), style);
        Arrow(p, {4, 10}, {8, 6});
    } else if (key == QLatin1String("boolean")) {
        // The union gives one fill without an inner seam. The second ellipse is then outlined
        // again on top, so the part of its edge inside the first one becomes visible.
        QPainterPath both = Ellipse(1.5, 3, 9, 9).united(Ellipse(5.5, 4, 9, 9));
        PaintShape(p, both, style);
        Stroke(p, Ellipse(5.5, 4, 9, 9), style);
    } else if (key == QLatin1String("lightAmbient")) {
        PaintShape(p, Ellipse(4, 4, 8, 8), {style.fill.lighter(115), style.pen});
        p.setOpacity(0.5);
        Rays(p, {8, 8}, 5, 7.5, 12, style);
    } else if (key == QLatin1String("lightPoint")) {
        PaintShape(p, Ellipse(5, 5, 6, 6), style);
        Rays(p, {8, 8}, 4.5, 7.5, 8, style);
    } else if (key == QLatin1String("lightSpot")) {
        PaintShape(p, Polygon({{8, 2}, {2, 14}, {14, 14}}), {style.fill.lighter(120), style.pen});
        // The lamp is drawn after the cone of light and covers its apex at (8, 2).
        PaintShape(p, Ellipse(6, 0.5, 4, 4), style);
    } else if (key == QLatin1String("lightDirectional")) {
        for (qreal x : {3.0, 8.0, 13.0})
            Arrow(p, {x - 1.5, 1.5}, {x + 0.5, 12.5});
    } else if (key == QLatin1String("lightObject")) {
        PaintShape(p, Rect(4.5, 4.5, 7, 7), style);
        Rays(p, {8, 8}, 6, 7.8, 8, style);
    } else if (key == QLatin1String("lightSky")) {
        QPainterPath dome;
        dome.moveTo(1, 13);
        // The arc's box has its centre at (8, 13). The sweep starts at 180 degrees, the left point
        // (1, 13), and the negative angle takes it clockwise over the top to (15, 13). It begins
        // where moveTo left off, and closing the path then adds the horizon.
        dome.arcTo(QRectF(1, 4, 14, 18), 180, -180);
        dome.closeSubpath();
        PaintShape(p, dome, {QColor(140, 190, 240), QColor(30, 70, 120)});
        Rays(p, {8, 13}, 9.5, 9.6, 1, style);
    } else if (key == QLatin1String("camera")) {
        PaintShape(p, Rect(1.5, 6, 9, 7), style);
        PaintShape(p, Polygon({{10.5, 9.5}, {14.5, 6.5}, {14.5, 12.5}}), style);
        PaintShape(p, Ellipse(1.5, 1, 4.5, 4.5), style);
        PaintShape(p, Ellipse(6, 1, 4.5, 4.5), style);
    } else if (key == QLatin1String("shader")) {
        // The gradient's centre lies up and left of the ball's centre (8, 8), which makes it look
        // lit from that side.
        QRadialGradient light(QPointF(6, 5.5), 9);
        light.setColorAt(0, QColor(255, 255, 255));
        light.setColorAt(1, QColor(200, 60, 60));
        p.setPen(QPen(kInk, 0.9));
        p.setBrush(light);
        p.drawEllipse(QRectF(2, 2, 12, 12));
    } else if (key == QLatin1String("animation")) {
        Stroke(p, Rect(1.5, 1.5, 13, 13), style);
        // The fill colour may stay invalid here because Stroke does not read it.
        Stroke(p, Curve({2, 12}, {6, 12}, {8, 4}, {14, 4}), {QColor(), QColor(200, 60, 60)});
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(4, 11, 2, 2));
        p.drawRect(QRectF(10, 3, 2, 2));
    } else if (key == QLatin1String("outliner")) {
        QPainterPath tree;
        // One path holds the trunk and its branches, and each moveTo starts a separate piece. It
        // is stroked before the boxes, so the topmost box covers the upper end of the trunk.
        tree.moveTo(3, 3);
        tree.lineTo(3, 12);
        for (qreal y : {6.0, 9.0, 12.0}) {
            tree.moveTo(3, y);
            tree.lineTo(6, y);
        }
        Stroke(p, tree, style);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 170, 200));
        p.drawRect(QRectF(1.5, 1, 4, 3));
        for (qreal y : {6.0, 9.0, 12.0})
            p.drawRect(QRectF(7, y - 1.2, 7, 2.4));
    } else if (key == QLatin1String("script")) {
        PaintShape(p, Polygon({{3, 1}, {11, 1}, {14, 4}, {14, 15}, {3, 15}}), {QColor(250, 250, 240), kInk});
        for (qreal y : {5.0, 8.0, 11.0})
            Stroke(p, Line({5, y}, {12, y}), style);
    } else {
        PaintShape(p, Rect(2.5, 2.5, 11, 11), style);
    }
}

void Bar(QPainter& p, qreal x) {
    p.fillRect(QRectF(x, 4, 1.6, 8), kInk);
}

// A key of an animation curve: a small diamond.
void KeyDiamond(QPainter& p, QPointF at, const QColor& fill) {
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(fill);
    p.drawPath(
        Polygon({{at.x(), at.y() - 2.5}, {at.x() + 2.5, at.y()}, {at.x(), at.y() + 2.5}, {at.x() - 2.5, at.y()}}));
}

// The snapping of one axis: the axis with no marks, with grid marks, or with grid and sub-grid marks.
bool DrawSnapGlyph(QPainter& p, const QString& key) {
    // The key is tested before anything is saved or drawn, so a refused key leaves the painter as
    // it was and save stays paired with restore.
    const bool time = key.startsWith(QLatin1String("timeSnap"));
    if (!time && !key.startsWith(QLatin1String("valueSnap")))
        return false;
    // 8 and 9 are the lengths of the two prefixes, so "timeSnapGrid" and "valueSnapGrid" both
    // leave "Grid".
    const QString kind = key.mid(time ? 8 : 9);
    // Drawn for the time axis, turned for the value axis.
    p.save();
    if (!time) {
        // The rotation applies to a point first and the shift second, so (x, y) lands at (16 - y,
        // x). The horizontal axis at y = 10 becomes a vertical one at x = 6, and the mark top (8,
        // 4) moves to (12, 8).
        p.translate(16, 0);
        p.rotate(90);
    }
    p.setPen(QPen(kInk, 1.2));
    p.drawLine(QPointF(1.5, 10), QPointF(14.5, 10));
    p.setPen(QPen(kInk, 1));
    if (kind == QLatin1String("Grid") || kind == QLatin1String("SubGrid"))
        for (qreal x : {2.0, 8.0, 14.0})
            p.drawLine(QPointF(x, 4), QPointF(x, 10));
    // The shorter marks divide each gap of 6 between grid marks into four steps of 1.5.
    if (kind == QLatin1String("SubGrid"))
        for (qreal x : {3.5, 5.0, 6.5, 9.5, 11.0, 12.5})
            p.drawLine(QPointF(x, 7.5), QPointF(x, 10));
    if (kind == QLatin1String("None"))
        p.drawEllipse(QPointF(8, 6), 1.6, 1.6);
    // Undoes the quarter turn, which would otherwise carry over to whatever is drawn next.
    p.restore();
    return true;
}

// The key and tangent tools: add or insert a key, tangents joined or broken, spline, line or flat.
bool DrawKeyGlyph(QPainter& p, const QString& key) {
    const QColor keyFill(250, 200, 60);
    const QColor curve(40, 90, 170);
    // Both keys share the curve; the diamonds are drawn after it and sit on top.
    if (key == QLatin1String("keyAdd") || key == QLatin1String("keyInsert")) {
        QPainterPath path;
        path.moveTo(1, 13);
        path.cubicTo(5, 2, 10, 2, 15, 12);
        p.setPen(QPen(curve, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        if (key == QLatin1String("keyAdd")) {
            KeyDiamond(p, {8, 5}, keyFill);
            p.setPen(QPen(QColor(30, 130, 50), 1.6));
            p.drawLine(QPointF(12, 1.5), QPointF(12, 6.5));
            p.drawLine(QPointF(9.5, 4), QPointF(14.5, 4));
        } else {
            // The neighbouring keys are pale and the new one between them is coloured, with a
            // triangle below pointing down.
            KeyDiamond(p, {3.5, 9}, QColor(235, 235, 235));
            KeyDiamond(p, {12.5, 8.5}, QColor(235, 235, 235));
            KeyDiamond(p, {8, 5}, keyFill);
            Triangle(p, {6, 11}, {10, 11}, {8, 14});
        }
        return true;
    }
    if (!key.startsWith(QLatin1String("tangent")))
        return false;
    p.setPen(QPen(curve, 1.2));
    p.setBrush(Qt::NoBrush);
    if (key == QLatin1String("tangentsJoined")) {
        p.drawLine(QPointF(2, 12), QPointF(14, 4));
    } else if (key == QLatin1String("tangentsBroken")) {
        p.drawLine(QPointF(2, 4), QPointF(8, 8));
        p.drawLine(QPointF(8, 8), QPointF(14, 3));
    } else if (key == QLatin1String("tangentSpline")) {
        QPainterPath path;
        path.moveTo(1, 12);
        path.cubicTo(4, 2, 12, 2, 15, 12);
        p.drawPath(path);
    } else if (key == QLatin1String("tangentLine")) {
        p.drawPolyline(QPolygonF({{1, 12}, {8, 4}, {15, 12}}));
    } else if (key == QLatin1String("tangentFlat")) {
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
    } else {
        // By now just the pen and brush have changed and no shape is drawn, so the next drawer or
        // the text can still take the key.
        return false;
    }
    // The diamond has to sit on the line drawn above. The spline passes its middle at y = (12 + 3
    // * 2 + 3 * 2 + 12) / 8 = 4.5, the bent line peaks at 4, and the remaining ones pass through
    // (8, 8).
    const QPointF at = key == QLatin1String("tangentSpline") ? QPointF(8, 4.5)
                       : key == QLatin1String("tangentLine") ? QPointF(8, 4)
                                                             : QPointF(8, 8);
    KeyDiamond(p, at, keyFill);
    return true;
}

// A quad of the UV layout, slightly skewed so it reads as a mesh face rather than a frame.
const QPointF kQuad[4] = {{2.5, 12.5}, {12.5, 13.5}, {13.5, 3.5}, {3.5, 2.5}};
// Marks the part of a glyph that its key is about, against the dark outline.
const QColor kPick(220, 60, 40);

// The corners run lower left, lower right, upper right, upper left. Callers that draw single edges
// or a triangle index kQuad and depend on this order.
void Quad(QPainter& p, const QBrush& fill) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(fill);
    p.drawPolygon(kQuad, 4);
}

// The angle of the angle snap: two rays from the corner and the arc between them, with ticks on the arc.
void AngleGlyph(QPainter& p, int ticks) {
    p.setPen(QPen(kInk, 1.1));
    p.drawLine(QPointF(2, 14), QPointF(15, 14));
    p.drawLine(QPointF(2, 14), QPointF(11, 3));
    p.setPen(QPen(kPick, 1));
    p.setBrush(Qt::NoBrush);
    // This box is centred on the corner (2, 14) with radius 9. drawArc counts in sixteenths of a
    // degree, and 51 degrees is close to the slope of the upper ray, atan(11 / 9).
    const QRectF arc(-7, 5, 18, 18);
    p.drawArc(arc, 0, 51 * 16);
    for (int k = 1; k <= ticks; ++k) {
        // The ticks divide the arc into ticks + 1 equal parts. With 3 ticks they stand at 12.75,
        // 25.5 and 38.25 degrees, and with 0 the loop does not run. The sine is negated below
        // because y grows downwards.
        const double a = 51.0 * k / (ticks + 1) * 3.14159265358979323846 / 180.0;
        const QPointF centre(2, 14);
        p.drawLine(centre + QPointF(std::cos(a) * 7.5, -std::sin(a) * 7.5),
                   centre + QPointF(std::cos(a) * 10.5, -std::sin(a) * 10.5));
    }
}

// The scale snap: a small square grown into a large one, with a ruler of ticks beneath.
void ScaleGlyph(QPainter& p, int ticks) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, 1, Qt::DotLine));
    p.drawRect(QRectF(1.5, 1.5, 11, 9));
    p.setPen(QPen(kInk, 1));
    p.drawRect(QRectF(1.5, 5.5, 5, 5));
    Arrow(p, QPointF(5, 7), QPointF(10.5, 3));
    // Besides leaving out the ruler, this return keeps a zero away from the division by ticks in
    // the loop.
    if (ticks == 0)
        return;
    p.setPen(QPen(kPick, 1));
    p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
    for (int k = 0; k <= ticks; ++k) {
        // Both ends get a mark, so there are ticks + 1 of them: 4 gives x = 1.5, 4.75, 8, 11.25
        // and 14.5.
        const qreal x = 1.5 + 13.0 * k / ticks;
        p.drawLine(QPointF(x, 12), QPointF(x, 14.5));
    }
}

// The UV editor's tool row: its tools, the elements it works on, the selection modes and the snaps.
bool DrawUVGlyph(QPainter& p, const QString& key) {
    p.setRenderHint(QPainter::Antialiasing);
    if (key == QLatin1String("uvSelector")) {
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(QColor(250, 250, 250));
        p.drawPolygon(QPolygonF({{4, 1.5}, {4, 13}, {6.8, 10.3}, {9, 14.5}, {10.8, 13.6}, {8.7, 9.5}, {12.5, 9.5}}));
    } else if (key == QLatin1String("uvMove")) {
        Arrow(p, QPointF(8, 8), QPointF(8, 2));
        Arrow(p, QPointF(8, 8), QPointF(8, 14));
        Arrow(p, QPointF(8, 8), QPointF(2, 8));
        Arrow(p, QPointF(8, 8), QPointF(14, 8));
    } else if (key == QLatin1String("uvRotate")) {
        p.setPen(QPen(kInk, 1.3));
        p.setBrush(Qt::NoBrush);
        // The arc starts at 100 degrees and turns 280 counter-clockwise, leaving a gap at the
        // upper right. The triangle covers the start of the arc, near the top.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 100 * 16, 280 * 16);
        Triangle(p, {5.2, 0.8}, {5.2, 6.2}, {9.2, 3.5});
    } else if (key == QLatin1String("uvScale")) {
        ScaleGlyph(p, 0);
        p.setPen(QPen(kInk, 1));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
    } else if (key == QLatin1String("uvVertices")) {
        Quad(p, Qt::NoBrush);
        p.setPen(Qt::NoPen);
        p.setBrush(kPick);
        for (const QPointF& corner : kQuad)
            p.drawEllipse(corner, 1.9, 1.9);
    } else if (key == QLatin1String("uvEdges")) {
        Quad(p, Qt::NoBrush);
        p.setPen(QPen(kPick, 2.4));
        p.drawLine(kQuad[1], kQuad[2]);
    } else if (key == QLatin1String("uvTriangles")) {
        Quad(p, Qt::NoBrush);
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPick);
        // Three of the four corners give one half of the quad, split along its diagonal.
        p.drawPolygon(QPolygonF({kQuad[0], kQuad[1], kQuad[2]}));
    } else if (key == QLatin1String("uvFaces")) {
        Quad(p, kPick);
    } else if (key == QLatin1String("uvPatches")) {
        Quad(p, QColor(120, 180, 110));
        p.setPen(QPen(kInk, 0.7));
        // Lines at one and two thirds cut the quad into 3 x 3 cells. Their ends are interpolated
        // along opposite sides, so they follow the skew.
        for (qreal f : {1.0 / 3, 2.0 / 3}) {
            p.drawLine(kQuad[0] + (kQuad[1] - kQuad[0]) * f, kQuad[3] + (kQuad[2] - kQuad[3]) * f);
            p.drawLine(kQuad[0] + (kQuad[3] - kQuad[0]) * f, kQuad[1] + (kQuad[2] - kQuad[1]) * f);
        }
    } else if (key.startsWith(QLatin1String("select"))) {
        // The selection: a dashed rectangle, with what the mode does to it.
        const QString mode = key.mid(6);
        // Other words after "select" are refused before anything is drawn, so such a key can still
        // be shown as text.
        if (mode != QLatin1String("Set") && mode != QLatin1String("Add") && mode != QLatin1String("Remove") &&
            mode != QLatin1String("Toggle"))
            return false;
        p.setPen(QPen(kInk, 1, Qt::DashLine));
        p.setBrush(mode == QLatin1String("Set") ? QColor(120, 160, 220) : QColor(210, 220, 240));
        p.drawRect(QRectF(1.5, 1.5, 10, 10));
        // The sign is built from strokes: Add gets both and reads as a green plus, Remove just the
        // horizontal one as a red minus, and Toggle a green plus crossed by a red diagonal. Set
        // has no sign and a stronger fill instead.
        p.setPen(QPen(mode == QLatin1String("Remove") ? kPick : QColor(30, 130, 50), 2));
        if (mode == QLatin1String("Add") || mode == QLatin1String("Toggle"))
            p.drawLine(QPointF(12, 8.5), QPointF(12, 15));
        if (mode != QLatin1String("Set"))
            p.drawLine(QPointF(8.5, 12), QPointF(15, 12));
        if (mode == QLatin1String("Toggle")) {
            p.setPen(QPen(kPick, 2));
            p.drawLine(QPointF(8.5, 15), QPointF(15, 8.5));
        }
    } else if (key.startsWith(QLatin1String("snap"))) {
        // The position snap: where a dragged point may land.
        const QString kind = key.mid(4);
        p.setBrush(Qt::NoBrush);
        if (kind == QLatin1String("None")) {
            p.setPen(QPen(kInk, 1));
            p.drawEllipse(QPointF(8, 8), 5, 5);
        } else if (kind == QLatin1String("Pixels")) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    p.fillRect(QRectF(1 + x * 3.5, 1 + y * 3.5, 3.5, 3.5),
                               (x + y) % 2 == 0 ? QColor(150, 150, 150) : QColor(235, 235, 235));
        } else if (kind == QLatin1String("Grid") || kind == QLatin1String("SubGrid")) {
            // The pale sub-grid lines go first so that the dark grid lines cross over them.
            if (kind == QLatin1String("SubGrid")) {
                p.setPen(QPen(QColor(150, 150, 150), 0.6));
                for (qreal c : {4.25, 10.75}) {
                    p.drawLine(QPointF(c, 1), QPointF(c, 15));
                    p.drawLine(QPointF(1, c), QPointF(15, c));
                }
            }
            p.setPen(QPen(kInk, 1));
            for (qreal c : {1.5, 7.5, 14.5}) {
                p.drawLine(QPointF(c, 1), QPointF(c, 15));
                p.drawLine(QPointF(1, c), QPointF(15, c));
            }
        } else {
            return false;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(kPick);
        // The dot marks the landing point. At (7.5, 7.5) it lies on the crossing of the middle
        // grid lines.
        p.drawEllipse(QPointF(7.5, 7.5), 2.2, 2.2);
    } else if (key == QLatin1String("angleSnapNone")) {
        AngleGlyph(p, 0);
    } else if (key == QLatin1String("angleSnap1")) {
        // The tick counts are illustrative: a finer step gets more ticks (7, 3 and 1 for steps of
        // 1, 5 and 15), not its true number.
        AngleGlyph(p, 7);
    } else if (key == QLatin1String("angleSnap5")) {
        AngleGlyph(p, 3);
    } else if (key == QLatin1String("angleSnap15")) {
        AngleGlyph(p, 1);
    } else if (key == QLatin1String("scaleSnapNone")) {
        ScaleGlyph(p, 0);
    } else if (key == QLatin1String("scaleSnap0.01")) {
        // As with the angles, a smaller step gets a denser ruler: 10, 4 and 2 divisions.
        ScaleGlyph(p, 10);
    } else if (key == QLatin1String("scaleSnap0.05")) {
        ScaleGlyph(p, 4);
    } else if (key == QLatin1String("scaleSnap0.1")) {
        ScaleGlyph(p, 2);
    } else {
        return false;
    }
    return true;
}

// The pictogram of the key; false when there is none and the key is shown as its text.
bool DrawPictogram(QPainter& p, const QString& key) {

    // The calls stop at the first drawer that accepts the key. A refusing drawer may have changed
    // the pen or brush but has drawn no shape, so a later picture starts on an empty square.
    if (DrawSnapGlyph(p, key) || DrawKeyGlyph(p, key) || DrawUVGlyph(p, key))
        return true;
    if (key == QLatin1String("first")) {
        Bar(p, 3);
        Triangle(p, {12, 4}, {12, 12}, {5, 8});
    } else if (key == QLatin1String("last")) {
        // Mirrors the bar of "first": 16 - 3 - 1.6 = 11.4.
        Bar(p, 11.4);
        Triangle(p, {4, 4}, {4, 12}, {11, 8});
    } else if (key == QLatin1String("previousKey")) {
        Triangle(p, {8, 4}, {8, 12}, {2, 8});
        Triangle(p, {14, 4}, {14, 12}, {8, 8});
    } else if (key == QLatin1String("nextKey")) {
        Triangle(p, {2, 4}, {2, 12}, {8, 8});
        Triangle(p, {8, 4}, {8, 12}, {14, 8});
    } else if (key == QLatin1String("previousFrame")) {
        Triangle(p, {11, 4}, {11, 12}, {5, 8});
    } else if (key == QLatin1String("nextFrame")) {
        Triangle(p, {5, 4}, {5, 12}, {11, 8});
    } else if (key == QLatin1String("play")) {
        p.fillPath(Polygon({{4, 2}, {4, 14}, {13, 8}}), QColor(30, 130, 50));
    } else if (key == QLatin1String("stop")) {
        p.fillRect(QRectF(3.5, 3.5, 9, 9), QColor(180, 40, 30));
    } else if (key == QLatin1String("autoKeyOn") || key == QLatin1String("autoKeyOff")) {
        const bool on = key == QLatin1String("autoKeyOn");
        p.setPen(QPen(kInk, 1));
        p.setBrush(on ? QColor(210, 40, 30) : QColor(235, 235, 235));
        p.drawEllipse(QRectF(3, 3, 10, 10));
        if (!on)
            p.drawLine(QPointF(4, 12), QPointF(12, 4));
    } else {
        return false;
    }
    return true;
}

void DrawGlyph(QPainter& p, const QString& key) {
    if (DrawPictogram(p, key))
        return;
    QFont font = p.font();
    // The size is in design units and scales with the icon. "X" gets 10, "XYZ" 7 and "Grid" 5, so
    // that longer texts take less room per letter; at 32 x 32 pixels the 10 becomes 20.
    font.setPixelSize(key.size() <= 2 ? 10 : (key.size() <= 3 ? 7 : 5));
    font.setBold(true);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, key);
}

} // namespace

namespace QorToolBarIcons {

// Draws the key for real into a throwaway image and reports whether a drawer took it. The answer
// therefore cannot drift from what GlyphIcon shows, at the cost of one small drawing per call.
bool HasPictogram(const QString& key) {
    QImage scratch(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    return DrawPictogram(painter, key);
}

QIcon GlyphIcon(const QString& key) {
    // The key is captured by value because the icon paints long after this call has returned.
    return Painted([key](QPainter& p) { DrawGlyph(p, key); });
}

QIcon SectionIcon(bool vertical, bool expanded) {
    // y grows downwards, so an apex at y = 5 above a base at y = 10 points up. The horizontal pair
    // below points left when expanded and right when collapsed.
    if (vertical && expanded)
        return Painted([](QPainter& p) { Triangle(p, {4, 10}, {12, 10}, {8, 5}); });
    if (vertical)
        return Painted([](QPainter& p) { Triangle(p, {4, 6}, {12, 6}, {8, 11}); });
    if (expanded)
        return Painted([](QPainter& p) { Triangle(p, {10, 4}, {10, 12}, {5, 8}); });
    return Painted([](QPainter& p) { Triangle(p, {6, 4}, {6, 12}, {11, 8}); });
}

QIcon ButtonIcon(const QString& key) {
    const Style style = StyleOf(key);
    // These families name a shape after their prefix. Keys such as "lightSpot" or "curves" are
    // left out and go to DrawOther with their full name.
    for (const char* family : {"poly", "nurbs", "raw"}) {
        const QLatin1String prefix(family);
        if (!key.startsWith(prefix))
            continue;
        // DrawObject compares lower-case names, so "polyCube" has to become "cube" here.
        const QString shape = key.mid(prefix.size()).toLower();
        return Painted([shape, style](QPainter& p) {
            DrawObject(p, shape, style);
            if (style.controlPoints)
                ControlPoints(p);
        });
    }
    // The other objects ("sphere", "torus", ...) share the shapes of the polygonal ones.
    if (key == QLatin1String("sphere") || key == QLatin1String("torus") || key == QLatin1String("quadric") ||
        key == QLatin1String("heightfield"))
        return Painted([key, style](QPainter& p) { DrawObject(p, key, style); });
    return Painted([key, style](QPainter& p) { DrawOther(p, key, style); });
}

} // namespace QorToolBarIcons
