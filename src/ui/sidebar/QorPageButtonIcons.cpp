/*
 * Paints small icons in code, so no image files are needed. Icon makes a new picture on each call:
 * it sets a thin dark pen and no fill, lets the single kinds override them, and passes the key on
 * to QorSideBarIcons. SurfaceKindIcon instead fills a table on its first call and afterwards only
 * picks from it. Both rest on QPixmap, which needs a running QGuiApplication, so they must not be
 * called from static initialisers.
 */
#include "ui/sidebar/QorPageButtonIcons.h"

#include "ui/sidebar/QorSideBarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace QorPageButtonIcons {

namespace {

constexpr int kSize = 16;

// Pixmap y grows downwards, so the tip of the down arrow has the larger y. The up arrow mirrors it
// about the middle of 16: tip 13.5 becomes 2.5, base 7.5 becomes 8.5.
void Arrow(QPainter& p, bool down) {
    QPainterPath path;
    const double tip = down ? 13.5 : 2.5;
    const double base = down ? 7.5 : 8.5;
    path.moveTo(8, tip);
    path.lineTo(2.5, base);
    path.lineTo(5.5, base);
    path.lineTo(5.5, down ? 2.5 : 13.5);
    path.lineTo(10.5, down ? 2.5 : 13.5);
    path.lineTo(10.5, base);
    path.lineTo(13.5, base);
    path.closeSubpath();
    p.drawPath(path);
}

// Bars 2.5 high at steps of 4 leave gaps of 1.5. Three bars end at 13; a fourth would reach 17 and
// leave the 16-pixel canvas.
void Layers(QPainter& p, int count) {
    for (int i = 0; i < count; ++i)
        p.drawRect(QRectF(2.5, 2.5 + i * 4.0, 11, 2.5));
}

} // namespace

QIcon Icon(Kind kind) {
    if (kind == Kind::kKey)
        return QorSideBarIcons::KeyIcon();
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    p.setPen(QPen(ink, 1.2));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Kind::kEnabled:
        p.setPen(QPen(QColor(20, 130, 40), 2.0));
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case Kind::kDisabled:
        p.setPen(QPen(QColor(150, 150, 150), 1.5));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
        break;
    case Kind::kRemove:
        p.setPen(QPen(QColor(180, 30, 30), 2.0));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case Kind::kCacheOn:
    case Kind::kCacheOff:
        // The two cache states share one drawing and differ in the fill alone.
        p.setBrush(kind == Kind::kCacheOn ? QColor(230, 190, 60) : QColor(220, 220, 220));
        p.drawRect(QRectF(2.5, 4.5, 11, 8));
        p.drawLine(QPointF(5, 4.5), QPointF(5, 2.5));
        p.drawLine(QPointF(11, 4.5), QPointF(11, 2.5));
        break;
    case Kind::kEndResult:
        p.setBrush(QColor(120, 170, 230));
        Layers(p, 2);
        p.drawEllipse(QRectF(9.5, 9.5, 4, 4));
        break;
    case Kind::kCollapse:
        p.setBrush(QColor(200, 200, 200));
        Layers(p, 2);
        p.drawLine(QPointF(8, 11), QPointF(8, 14));
        break;
    case Kind::kCollapseAll:
        p.setBrush(QColor(200, 200, 200));
        Layers(p, 3);
        break;
    case Kind::kDown:
    case Kind::kUp:
        p.setBrush(QColor(90, 140, 210));
        Arrow(p, kind == Kind::kDown);
        break;
    case Kind::kAdd:
        p.setPen(QPen(QColor(20, 130, 40), 2.0));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    // Already answered at the top; listed so that the switch names all kinds.
    case Kind::kKey:
        break;
    }
    p.end();
    return QIcon(pixmap);
}

QIcon SurfaceKindIcon(int32_t kind) {
    // The icons are made once: a list of ten thousand surfaces asks for one per row.
    static const std::array<QIcon, 7> icons = [] {
        std::array<QIcon, 7> made;
        // Indexed by kind like the table itself, so it needs as many colours as the table has
        // icons.
        const QColor colours[] = {QColor(160, 160, 160), QColor(90, 150, 220), QColor(220, 130, 60),
                                  QColor(90, 190, 110),  QColor(200, 90, 160),  QColor(210, 190, 70),
                                  QColor(120, 110, 200)};
        for (size_t i = 0; i < made.size(); ++i) {
            QPixmap pixmap(18, 16);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(colours[i].darker(160), 1.0));
            // Kind 0 stays unfilled: it is the plain frame given for unknown kinds.
            p.setBrush(i == 0 ? QBrush(Qt::NoBrush) : QBrush(colours[i]));
            switch (i) {
            case 3:
                p.drawEllipse(QRectF(3.5, 1.5, 12, 12));
                break;
            case 5:
                p.drawEllipse(QRectF(1.5, 3.5, 15, 9));
                // The hole is painted white over the filled ring, not cut out, so it stays white
                // on any background.
                p.setBrush(Qt::white);
                p.drawEllipse(QRectF(6.5, 6.5, 5, 3));
                break;
            case 6: {
                QPainterPath path;
                path.moveTo(1.5, 14.5);
                path.lineTo(5, 6);
                path.lineTo(9, 10);
                path.lineTo(13, 3);
                path.lineTo(16.5, 14.5);
                path.closeSubpath();
                p.drawPath(path);
                break;
            }
            // Kinds 0, 1, 2 and 4 share the rectangle and are told apart by colour; kind 2 also
            // gets a line across.
            default:
                p.drawRect(QRectF(2.5, 2.5, 13, 11));
                if (i == 2)
                    p.drawLine(QPointF(2.5, 8), QPointF(15.5, 8));
                break;
            }
            p.end();
            made[i] = QIcon(pixmap);
        }
        return made;
    }();
    // The kind is the index, so 6 gives the last icon, while 0, 7 or -1 give the frame. The copy
    // returned shares its data with the table's icon.
    return kind >= 1 && kind <= 6 ? icons[static_cast<size_t>(kind)] : icons[0];
}

} // namespace QorPageButtonIcons
