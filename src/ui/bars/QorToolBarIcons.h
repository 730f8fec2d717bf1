#pragma once

#include <QIcon>
#include <QString>

// The tool bars' icons, drawn as vector shapes at whatever size and pixel ratio they are asked
// for, so they stay sharp on high-density screens without image files.
namespace QorToolBarIcons {

// The arrow of a section's show/hide button: it points the way the section will go.
QIcon SectionIcon(bool vertical, bool expanded);

// A button's pictogram by its key (the table rows name theirs); an unknown key gives a plain
// frame.
QIcon ButtonIcon(const QString& key);

// The pictograms of the animation and status bars: the transport keys "first", "previousKey",
// "previousFrame", "play", "stop", "nextFrame", "nextKey", "last", "autoKeyOn", "autoKeyOff"; the
// animation editor's "timeSnapNone", "timeSnapGrid", "timeSnapSubGrid" (and "valueSnap…"), "keyAdd",
// "keyInsert", "tangentsJoined", "tangentsBroken", "tangentSpline", "tangentLine", "tangentFlat"; the
// UV editor's tool row: "uvSelector", "uvMove", "uvRotate", "uvScale", "uvVertices", "uvEdges",
// "uvTriangles", "uvFaces", "uvPatches", "selectSet", "selectAdd", "selectRemove", "selectToggle",
// "snapNone", "snapPixels", "snapGrid", "snapSubGrid", "angleSnapNone", "angleSnap1", "angleSnap5",
// "angleSnap15", "scaleSnapNone", "scaleSnap0.01", "scaleSnap0.05", "scaleSnap0.1"; any
// other key is drawn as its own short text ("X", "XYZ", "Grid", ...).
QIcon GlyphIcon(const QString& key);
// True when GlyphIcon draws the key as a pictogram rather than as its text.
bool HasPictogram(const QString& key);

} // namespace QorToolBarIcons
