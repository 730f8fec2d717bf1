// No include guard: included at the end of every source of this folder that includes <X11/Xlib.h>.
// The folder compiles as one unit, and Xlib's macros of plain words would otherwise rewrite the Qt and
// engine headers that a later source includes (QDir::Unsorted, QEvent::KeyPress, Qt::CursorShape...).
// A source that includes Xlib must use none of these names itself: a second include of Xlib.h in the
// same unit defines nothing again.
#undef Above
#undef Always
#undef Below
#undef Bool
#undef Complex
#undef Convex
#undef CursorShape
#undef Expose
#undef False
#undef FocusIn
#undef FocusOut
#undef FontChange
#undef KeyPress
#undef KeyRelease
#undef None
#undef Opposite
#undef Status
#undef Success
#undef True
#undef Unsorted
