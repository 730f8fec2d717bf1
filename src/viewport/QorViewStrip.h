#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

// The layer a view paints over its picture, in logical pixels: title strip with its buttons,
// prompts, frame border, drag rectangle and hover label.
namespace QorViewStrip {

constexpr int kStripHeight = 18;
constexpr QColor kActiveBorder{200, 64, 64};
constexpr QColor kInactiveBorder{128, 128, 128};

// navigation: 1 pan, 2 rotate, 3 zoom pressed (sunken), anything else none.
void DrawTitleStrip(QPainter& painter, int width, const QColor& text, const QString& title, const QString& frames,
                    int navigation);
// At (48, height - 20).
void DrawPrompt(QPainter& painter, int height, const QColor& text, const QString& prompt);
void DrawFrameBorder(QPainter& painter, int width, int height, bool active);
void DrawDragRectangle(QPainter& painter, const QRect& rectangle, const QColor& color);
// The box is moved left to stay inside the width and kept below the strip.
void DrawHoverLabel(QPainter& painter, int width, int x, int y, const QString& label);

} // namespace QorViewStrip
