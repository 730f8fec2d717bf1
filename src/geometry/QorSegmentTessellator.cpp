/*
 * Turns closed contours into triangles on a regular grid laid over their bounds. Triangulate cuts
 * the outline where it passes grid lines, reduces it to one straight piece a cell, triangulates
 * the covered part of such cells, and fills the wholly covered cells with squares, merged into
 * larger ones on request. The steps hand their results on through member arrays: chords_ are cut
 * into pieces_, cells_ chains the pieces by index, interior_ marks the covered cells and
 * triangles_ gathers the output. Each step reads what earlier ones wrote, so their order is fixed.
 */
#include "geometry/QorSegmentTessellator.h"

#include "geometry/QorVectorAxis.h"

#include <algorithm>
#include <cmath>

namespace {

// Share of the extent added beyond each bound. Lines puts a grid line on each widened bound, so
// without this the outermost points of the outline would lie right on lines.
constexpr double kWiden = 0.0133374293847;
// An absolute length in the units of the coordinates, not a share of the cell size.
constexpr double kLineTolerance = 1e-7;

// The same side as seen from the adjoining cell: what leaves a cell by its right side enters the
// next by its left. A value that is no side gives kUnset.
int32_t Opposite(int32_t side) {
    switch (side) {
    case QorSegmentTessellator::kBottom:
        return QorSegmentTessellator::kTop;
    case QorSegmentTessellator::kTop:
        return QorSegmentTessellator::kBottom;
    case QorSegmentTessellator::kLeft:
        return QorSegmentTessellator::kRight;
    case QorSegmentTessellator::kRight:
        return QorSegmentTessellator::kLeft;
    default:
        return QorSegmentTessellator::kUnset;
    }
}

// The lines of one axis: false when the extent gives no usable cell size.
bool Lines(double low, double high, int32_t span, std::vector<double>& lines) {
    // For bounds 0 and 1 with a span of 10, lower is -0.01334, upper 1.01352 and the cell 0.10269.
    // The upper margin is a share of the extent already widened below, so it is slightly the
    // larger.
    const double lower = low - (high - low) * kWiden;
    const double upper = high + (high - lower) * kWiden;
    const double cell = (upper - lower) / span;
    // An extent of zero gives a cell of 0 and ends here; the negated comparison turns NaN away as
    // well.
    if (!(cell > 0.0) || !std::isfinite(cell))
        return false;
    // Two spare cells lie beyond each widened bound, so a row's first column is outside the
    // outline, which is the state Scan starts each row in.
    const double origin = lower - 2.0 * cell;
    // The quotient is span + 4 up to rounding, and truncation may drop it by one: a span of 10
    // gives 14 or 15 lines. Callers must take the number from the array's size.
    const double count = std::trunc(((upper + 2.0 * cell) - origin) / cell) + 1.0;
    if (!(count >= 1.0) || count > span + 16.0)
        return false;
    lines.resize(static_cast<size_t>(count));
    // Each line is computed from the origin rather than from the line before, so rounding errors
    // do not add up along the axis.
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i] = origin + cell * static_cast<double>(i);
    return true;
}

// The first index i with lines[i] - tolerance > value, less one; -1 when there is none.
int32_t Cell(const std::vector<double>& lines, double value) {
    const auto it = std::upper_bound(lines.begin(), lines.end(), value,
                                     [](double v, double line) { return line - kLineTolerance > v; });
    // A value before the first line also gives -1, as the search then stops at index 0. The
    // largest result is the number of lines less two, so a valid cell has a line on both sides.
    return it == lines.end() ? -1 : static_cast<int32_t>(it - lines.begin()) - 1;
}

// Index of the first line within the tolerance of the value, or -1 when no line is that near.
int32_t LineIndex(const std::vector<double>& lines, double value) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (std::fabs(lines[i] - value) <= kLineTolerance)
            return static_cast<int32_t>(i);
    return -1;
}

// Interpolates x, y and z but keeps the w of a; t is not clamped.
QorVector Lerp(const QorVector& a, const QorVector& b, double t) {
    return QorVector(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w);
}

// Grid corners lie in the plane z = 0 with w = 1, whereas points on the outline keep their
// interpolated z and the w of their contour's points.
QorVector Corner(double x, double y) {
    return QorVector(x, y, 0.0, 1.0);
}

} // namespace

int32_t QorSegmentTessellator::Column(double x) const {
    return Cell(columns_, x);
}

int32_t QorSegmentTessellator::Row(double y) const {
    return Cell(rows_, y);
}

// The head of the cell's chain, which after FillCells stands for the whole cell; null outside the
// grid or for a cell without pieces. The pointer leads into pieces_, so it holds only while that
// array does not grow.
QorSegmentTessellator::Piece* QorSegmentTessellator::CellPiece(int32_t column, int32_t row) {
    const int32_t nx = static_cast<int32_t>(columns_.size()), ny = static_cast<int32_t>(rows_.size());
    if (column < 0 || row < 0 || column >= nx || row >= ny)
        return nullptr;
    const int32_t first = cells_[static_cast<size_t>(row) * static_cast<size_t>(nx) + static_cast<size_t>(column)];
    return first >= 0 ? &pieces_[static_cast<size_t>(first)] : nullptr;
}

void QorSegmentTessellator::Add(const QorVector& a, const QorVector& b, const QorVector& c) {
    triangles_.push_back({{a, b, c}});
}

// Returns the number of triangles. The early returns of 0 come before result and segments are
// written, so both then keep what the caller passed in.
int32_t QorSegmentTessellator::Triangulate(int32_t contourCount, const int32_t* pointCounts, const QorVector* points,
                                           int32_t spanSegments, bool optimize, QorTriangulation& result,
                                           std::vector<QorOutlineSegment>& segments) {
    pieces_.clear();
    chords_.clear();
    triangles_.clear();
    columns_.clear();
    rows_.clear();
    const int32_t span = std::clamp(spanSegments, 1, kMaxSpanSegments);

    // 1. The contours' edges, each closed back to its first point.
    std::vector<Piece> edges;
    // 64 bits wide, since the counts of many contours may add up to more than an int32_t holds.
    int64_t at = 0;
    for (int32_t c = 0; c < contourCount; ++c) {
        const int32_t n = pointCounts[c] > 0 ? pointCounts[c] : 0;
        // A contour of fewer than three points gives no edges, but its points are still stepped
        // over below, so the next contour starts at the right place.
        if (n >= 3) {
            for (int32_t j = 0; j < n; ++j) {
                Piece piece;
                piece.start = points[at + j];
                piece.end = points[at + (j + 1) % n];
                piece.contour = c;
                // Testing the starts is enough, as every point of a contour is the start of
                // exactly one edge. One point that is not finite ends the whole call.
                if (!QorVectorFinite(piece.start))
                    return 0;
                edges.push_back(piece);
            }
        }
        at += n;
    }
    if (edges.size() < 2)
        return 0;

    // 2. The grid over the edges' bounds.
    double x0 = edges[0].start.x, x1 = x0, y0 = edges[0].start.y, y1 = y0;
    // The ends need no look of their own: each is the start of another edge of the same contour.
    for (const Piece& e : edges) {
        x0 = std::min(x0, e.start.x);
        x1 = std::max(x1, e.start.x);
        y0 = std::min(y0, e.start.y);
        y1 = std::max(y1, e.start.y);
    }
    // An outline flat along either axis, such as one with all its points at y = 0, has no cell
    // size there and ends here with no triangles.
    if (!Lines(x0, x1, span, columns_) || !Lines(y0, y1, span, rows_) || static_cast<int32_t>(columns_.size()) < span ||
        static_cast<int32_t>(rows_.size()) < span) {
        columns_.clear();
        rows_.clear();
        return 0;
    }

    Chords(edges, contourCount);
    segments.clear();
    segments.reserve(chords_.size());
    // The caller gets the chords whole, before SplitChords cuts them at the grid lines.
    for (const Piece& chord : chords_)
        segments.push_back({chord.start, chord.end});
    SplitChords();
    FillCells();
    LinkCells();
    Scan();
    EmitInterior(optimize);

    const int32_t count = static_cast<int32_t>(triangles_.size());
    // Triangles share no vertices: each writes three of its own, so the indices simply count up,
    // and triangle 2 has 6, 7 and 8.
    result.vertices.resize(static_cast<size_t>(count) * 3);
    result.triangles.resize(static_cast<size_t>(count) * 3);
    for (size_t t = 0; t < triangles_.size(); ++t) {
        for (size_t k = 0; k < 3; ++k) {
            result.vertices[t * 3 + k] = triangles_[t].p[k];
            result.triangles[t * 3 + k] = static_cast<int32_t>(t * 3 + k);
        }
    }
    result.vertexCount = count * 3;
    result.triangleCount = count;
    return count;
}

// Replaces each contour by chords between the points where its edges leave a cell. An edge gives
// at most one crossing, the first on its way out of its start's cell; any further lines on the way
// are left to SplitChords. Edges of one contour must lie side by side in the array, as a change of
// contour number ends the loop's run.
void QorSegmentTessellator::Chords(const std::vector<Piece>& edges, int32_t contourCount) {
    struct Crossing {
        QorVector point;
        int32_t line;
        int32_t exit;
    };
    size_t e = 0;
    while (e < edges.size()) {
        const int32_t contour = edges[e].contour;
        std::vector<Crossing> crossings;
        for (; e < edges.size() && edges[e].contour == contour; ++e) {
            const QorVector& p = edges[e].start;
            const QorVector& q = edges[e].end;
            const int32_t cp = Column(p.x), rp = Row(p.y), cq = Column(q.x), rq = Row(q.y);
            // An edge that stays in its cell adds no crossing, so a contour lying wholly in one
            // cell leaves no chord and no triangles.
            if (cp == cq && rp == rq)
                continue;
            // Any parameter above 1 means no crossing on that axis, so 2.0 stands for none and
            // loses every comparison with a real one.
            double tc = 2.0, tr = 2.0;
            double lineX = 0.0, lineY = 0.0;
            if (cp != cq) {
                // Column cp lies between lines cp and cp + 1, so the way to the right meets cp + 1
                // first and the way to the left meets cp.
                const int32_t index = q.x > p.x ? cp + 1 : cp;
                if (index >= 0 && index < static_cast<int32_t>(columns_.size())) {
                    lineX = columns_[static_cast<size_t>(index)];
                    tc = (lineX - p.x) / (q.x - p.x);
                }
            }
            if (rp != rq) {
                const int32_t index = q.y > p.y ? rp + 1 : rp;
                if (index >= 0 && index < static_cast<int32_t>(rows_.size())) {
                    lineY = rows_[static_cast<size_t>(index)];
                    tr = (lineY - p.y) / (q.y - p.y);
                }
            }
            if (!(tc <= 1.0) && !(tr <= 1.0))
                continue;
            Crossing crossing;
            // The smaller parameter is the line met first; a tie, at a grid corner, goes to the
            // row line. With lines at whole numbers, an edge from (0.5, 0.5) to (2.5, 1.5) has tc
            // = 0.25 and tr = 0.5, so it leaves by the right side at (1, 0.75).
            if (tr <= tc) {
                crossing.point = Lerp(p, q, tr);
                crossing.line = LineIndex(rows_, crossing.point.y);
                crossing.exit = q.y > p.y ? kTop : kBottom;
            } else {
                crossing.point = Lerp(p, q, tc);
                crossing.line = LineIndex(columns_, crossing.point.x);
                crossing.exit = q.x > p.x ? kRight : kLeft;
            }
            crossings.push_back(crossing);
        }
        // Each crossing ends a chord from the one before; the first closes the loop from the last.
        const size_t k = crossings.size();
        for (size_t i = 0; i < k; ++i) {
            const Crossing& previous = crossings[(i + k - 1) % k];
            Piece chord;
            chord.start = previous.point;
            chord.end = crossings[i].point;
            chord.startLine = previous.line;
            chord.endLine = crossings[i].line;
            // The chord begins in the cell the previous crossing led into, so it enters by the
            // side opposite to that exit.
            chord.entry = Opposite(previous.exit);
            chord.exit = crossings[i].exit;
            chord.contour = contour;
            chords_.push_back(chord);
        }
    }
    (void)contourCount;
}

// Cuts each chord at the grid lines it passes, so that a piece spans one cell and knows the side
// it enters and the side it leaves by.
void QorSegmentTessellator::SplitChords() {
    struct Split {
        double t;
        bool column;
    };
    for (const Piece& chord : chords_) {
        std::vector<Split> splits;
        const double dx = chord.end.x - chord.start.x, dy = chord.end.y - chord.start.y;
        // A chord running along an axis passes no lines of the other one, and dividing by so small
        // a difference would give meaningless parameters.
        if (std::fabs(dx) > 1e-14)
            for (double line : columns_) {
                const double t = (line - chord.start.x) / dx;
                // The chord's ends already lie on grid lines; leaving them out avoids pieces of no
                // length there.
                if (t >= 1e-7 && t <= 0.9999999)
                    splits.push_back({t, true});
            }
        if (std::fabs(dy) > 1e-14)
            for (double line : rows_) {
                const double t = (line - chord.start.y) / dy;
                if (t >= 1e-7 && t <= 0.9999999)
                    splits.push_back({t, false});
            }
        // Cuts must run from start to end, as each piece begins where the last one stopped. At a
        // grid corner both cuts may have the same t, and the stable sort then keeps the column's
        // before the row's.
        std::stable_sort(splits.begin(), splits.end(), [](const Split& a, const Split& b) { return a.t < b.t; });
        Piece piece;
        piece.start = chord.start;
        piece.startLine = chord.startLine;
        piece.entry = chord.entry;
        piece.contour = chord.contour;
        for (const Split& split : splits) {
            QorVector end = Lerp(chord.start, chord.end, split.t);
            end.w = chord.start.w;
            piece.end = end;
            piece.exit = split.column ? (dx > 0 ? kRight : kLeft) : (dy > 0 ? kTop : kBottom);
            pieces_.push_back(piece);
            // A fresh piece, so the line indices are set only at the chord's own two ends and not
            // at the cuts between.
            Piece next;
            next.start = end;
            next.entry = Opposite(piece.exit);
            next.contour = chord.contour;
            piece = next;
        }
        piece.end = chord.end;
        piece.endLine = chord.endLine;
        piece.exit = chord.exit;
        pieces_.push_back(piece);
    }
}

// Chains the pieces to their cells, then brings each chain down to a head that stands for the
// cell. The later steps reach pieces only through CellPiece, which returns that head.
void QorSegmentTessellator::FillCells() {
    const size_t nx = columns_.size(), ny = rows_.size();
    cells_.assign(nx * ny, -1);
    for (size_t i = 0; i < pieces_.size(); ++i) {
        Piece& piece = pieces_[i];
        // The midpoint decides the cell, because the ends lie on grid lines, where the tolerance
        // would put them in the cell to the right or above.
        piece.column = Column((piece.start.x + piece.end.x) / 2.0);
        piece.row = Row((piece.start.y + piece.end.y) / 2.0);
        if (piece.column < 0 || piece.row < 0)
            continue;
        int32_t& first = cells_[static_cast<size_t>(piece.row) * nx + static_cast<size_t>(piece.column)];
        // Pieces go in at the front, so a chain runs from the last piece made to the first.
        piece.next = first;
        first = static_cast<int32_t>(i);
    }
    for (int32_t& first : cells_) {
        // Pieces that leave by the side they came in add nothing to the cell.
        int32_t* link = &first;
        // Holding the link rather than the piece lets the head of the chain be taken out the same
        // way as any other.
        while (*link >= 0) {
            Piece& piece = pieces_[static_cast<size_t>(*link)];
            if (piece.entry == piece.exit)
                *link = piece.next;
            else
                link = &piece.next;
        }
        if (first < 0 || pieces_[static_cast<size_t>(first)].next < 0)
            continue;
        // Several passes through one cell: the outline really crosses the sides met an odd
        // number of times.
        int counts[5] = {0, 0, 0, 0, 0};
        QorVector seen[5];
        for (int32_t i = first; i >= 0; i = pieces_[static_cast<size_t>(i)].next) {
            const Piece& piece = pieces_[static_cast<size_t>(i)];
            if (piece.entry >= kBottom && piece.entry <= kRight) {
                ++counts[piece.entry];
                seen[piece.entry] = piece.start;
            }
            if (piece.exit >= kBottom && piece.exit <= kRight) {
                ++counts[piece.exit];
                seen[piece.exit] = piece.end;
            }
        }
        const int odd = (counts[1] & 1) + (counts[2] & 1) + (counts[3] & 1) + (counts[4] & 1);
        // Two passes that use all four sides, say bottom to top and left to right, cannot be told
        // by a single piece; the head then stays as it is.
        if (odd == 4)
            continue;
        const int32_t pairs[6][2] = {{kBottom, kTop},   {kLeft, kRight}, {kBottom, kLeft},
                                     {kBottom, kRight}, {kTop, kLeft},   {kTop, kRight}};
        // Passes bottom to left and left to right count the left side twice and the bottom and
        // right once each, so the cell becomes one piece from bottom to right. When no side is
        // odd, no pair matches and the head is kept.
        for (const auto& pair : pairs) {
            if ((counts[pair[0]] & 1) != 0 && (counts[pair[1]] & 1) != 0) {
                // Only the head is rewritten. The direction of the outline may be lost here, which
                // Scan allows for by ordering the two sides itself.
                Piece& piece = pieces_[static_cast<size_t>(first)];
                piece.entry = pair[0];
                piece.start = seen[pair[0]];
                piece.exit = pair[1];
                piece.end = seen[pair[1]];
                break;
            }
        }
    }
}

// Makes the pieces of adjoining cells meet, so that Scan finds the outline continuous from cell to
// cell. Changes are made in place, so a cell sees the settled sides of cells visited before it,
// and the order of the visits matters.
void QorSegmentTessellator::LinkCells() {
    const int32_t nx = static_cast<int32_t>(columns_.size()), ny = static_cast<int32_t>(rows_.size());
    auto neighbour = [&](int32_t column, int32_t row, int32_t side) -> Piece* {
        switch (side) {
        case kBottom:
            return CellPiece(column, row - 1);
        case kTop:
            return CellPiece(column, row + 1);
        case kLeft:
            return CellPiece(column - 1, row);
        case kRight:
            return CellPiece(column + 1, row);
        default:
            return nullptr;
        }
    };
    // Settles one end of the piece: `side` and `point` are the end's side and point, `other` the
    // side of the piece's other end.
    auto settle = [&](int32_t column, int32_t row, int32_t& side, QorVector& point, int32_t other) {
        // An end stays as it is once the cell across its side holds a piece, whether or not that
        // piece touches the shared side.
        if (side != kUnset && neighbour(column, row, side) != nullptr)
            return;
        int32_t firstWithPiece = kUnset;
        for (int32_t s = kBottom; s <= kRight; ++s) {
            // Both ends on one side would make a piece that Scan passes over.
            if (s == other)
                continue;
            Piece* n = neighbour(column, row, s);
            if (n == nullptr)
                continue;
            if (firstWithPiece == kUnset)
                firstWithPiece = s;
            const int32_t shared = Opposite(s);
            // The neighbour already touches the shared side, so its point there is taken over and
            // the two pieces join without a gap.
            if (n->exit == shared || n->entry == shared) {
                side = s;
                point = n->exit == shared ? n->end : n->start;
                return;
            }
        }
        // No neighbour touches this cell, so the end turns to the first side with a piece beyond
        // it. Only the side changes; the point stays where it was.
        if (firstWithPiece != kUnset)
            side = firstWithPiece;
    };
    for (int32_t row = 0; row < ny; ++row) {
        for (int32_t column = 0; column < nx; ++column) {
            Piece* piece = CellPiece(column, row);
            if (piece == nullptr)
                continue;
            settle(column, row, piece->entry, piece->start, piece->exit);
            settle(column, row, piece->exit, piece->end, piece->entry);
        }
    }
}

// Walks each row from left to right, carrying whether the outline's inside has been entered. A
// cell with a piece gives the triangles of its covered part, counter-clockwise with y upward; an
// empty cell inside is only marked for EmitInterior. With bottom-to-top pieces in columns 2 and 5,
// column 2 keeps its right part, 3 and 4 are marked and 5 keeps its left part.
void QorSegmentTessellator::Scan() {
    const int32_t nx = static_cast<int32_t>(columns_.size()), ny = static_cast<int32_t>(rows_.size());
    interior_.assign(static_cast<size_t>(nx) * static_cast<size_t>(ny), 0);
    // The last line has no row above it, nor the last column line a column to its right, so both
    // loops stop one short.
    for (int32_t row = ny - 2; row >= 0; --row) {
        // State of the vertical side the next cell starts at: a when all of it is inside, b for
        // its lower corner and c for its upper one. They differ only where the outline crosses
        // that side, and each branch below leaves them right for the following cell.
        bool a = false, b = false, c = false;
        for (int32_t column = 0; column + 1 < nx; ++column) {
            const Piece* piece = CellPiece(column, row);
            if (piece == nullptr) {
                if (a)
                    interior_[static_cast<size_t>(row) * static_cast<size_t>(nx) + static_cast<size_t>(column)] = 1;
                continue;
            }
            const double l = columns_[static_cast<size_t>(column)], r = columns_[static_cast<size_t>(column) + 1];
            const double bo = rows_[static_cast<size_t>(row)], to = rows_[static_cast<size_t>(row) + 1];
            const QorVector LB = Corner(l, bo), RB = Corner(r, bo), LT = Corner(l, to), RT = Corner(r, to);
            QorVector at[5];
            if (piece->entry >= kBottom && piece->entry <= kRight)
                at[piece->entry] = piece->start;
            if (piece->exit >= kBottom && piece->exit <= kRight)
                at[piece->exit] = piece->end;
            const QorVector &Pb = at[kBottom], &Pt = at[kTop], &Pl = at[kLeft], &Pr = at[kRight];
            const int32_t lo = std::min(piece->entry, piece->exit), hi = std::max(piece->entry, piece->exit);
            // A piece without two different sides divides nothing: the cell gives no triangles and
            // the state passes on unchanged.
            if (lo < kBottom || hi > kRight || lo == hi)
                continue;
            // The six branches, one for each pair of sides, rely on the sides being numbered in
            // the order bottom, top, left, right; any other order would leave some pairs
            // unmatched.
            if (lo == kBottom && hi == kTop) {
                if (a) {
                    Add(LB, Pb, Pt);
                    Add(Pt, LT, LB);
                } else {
                    Add(Pb, RB, RT);
                    Add(RT, Pt, Pb);
                }
                a = !a;
                b = c = a;
            } else if (lo == kLeft && hi == kRight) {
                // The outline crosses both vertical sides, so a says nothing here and the lower
                // corner decides. The right side ends up divided as the left one was, so the state
                // stays.
                if (b) {
                    Add(LB, RB, Pr);
                    Add(Pr, Pl, LB);
                } else {
                    Add(Pl, Pr, RT);
                    Add(RT, LT, Pl);
                }
            } else if (lo == kBottom && hi == kLeft) {
                if (b) {
                    Add(LB, Pb, Pl);
                    a = b = c = false;
                } else {
                    Add(Pb, RB, RT);
                    Add(Pl, Pb, RT);
                    Add(LT, Pl, RT);
                    a = b = c = true;
                }
            } else if (lo == kTop && hi == kLeft) {
                if (c) {
                    Add(Pl, Pt, LT);
                    a = b = c = false;
                } else {
                    Add(Pl, LB, RB);
                    Add(Pt, Pl, RB);
                    Add(RT, Pt, RB);
                    a = b = c = true;
                }
            } else if (lo == kBottom && hi == kRight) {
                // With the left side inside, only the lower right corner is cut off: the right
                // side is then outside below and inside above, hence b false and c true.
                if (a) {
                    Add(LB, Pb, LT);
                    Add(Pb, Pr, LT);
                    Add(Pr, RT, LT);
                    a = false;
                    b = false;
                    c = true;
                } else {
                    Add(Pb, RB, Pr);
                    a = false;
                    b = true;
                    c = false;
                }
            } else if (lo == kTop && hi == kRight) {
                if (a) {
                    Add(Pt, LT, LB);
                    Add(Pr, Pt, LB);
                    Add(RB, Pr, LB);
                    a = false;
                    b = true;
                    c = false;
                } else {
                    Add(Pr, RT, Pt);
                    a = false;
                    b = false;
                    c = true;
                }
            }
        }
    }
}

// Covers the marked cells with triangles: two a cell, or with optimize larger squares deep inside
// and smaller ones towards the outline. A marked square of 8 by 8 cells starting at cell 4 both
// ways takes 48 triangles instead of 128.
void QorSegmentTessellator::EmitInterior(bool optimize) {
    int32_t rowsCount = static_cast<int32_t>(rows_.size()), columnsCount = static_cast<int32_t>(columns_.size());
    const int32_t nx = columnsCount, ny = rowsCount;
    auto x = [&](int64_t i) { return columns_[static_cast<size_t>(std::min<int64_t>(i, nx - 1))]; };
    auto y = [&](int64_t i) { return rows_[static_cast<size_t>(std::min<int64_t>(i, ny - 1))]; };
    auto cellTriangles = [&](int64_t i, int64_t j, int64_t s) {
        // A square needs the lines at its far sides too; one that would reach past the last line
        // is dropped.
        if ((j + 1) * s >= nx || (i + 1) * s >= ny)
            return;
        const QorVector LB = Corner(x(j * s), y(i * s)), RB = Corner(x((j + 1) * s), y(i * s));
        const QorVector LT = Corner(x(j * s), y((i + 1) * s)), RT = Corner(x((j + 1) * s), y((i + 1) * s));
        Add(LB, RB, RT);
        Add(RT, LT, LB);
    };
    std::vector<uint8_t> map = interior_;
    if (!optimize) {
        for (int32_t i = 0; i < ny; ++i)
            for (int32_t j = 0; j < nx; ++j)
                if (map[static_cast<size_t>(i) * static_cast<size_t>(nx) + static_cast<size_t>(j)] != 0)
                    cellTriangles(i, j, 1);
        return;
    }
    int64_t s = 1;
    int32_t R = rowsCount, C = columnsCount;
    // Each round works on squares of s cells a side, joins them two by two into blocks, and hands
    // on only the blocks surrounded by full ones.
    while (R >= 2 && C >= 2) {
        const int32_t br = R / 2, bc = C / 2;
        auto marked = [&](int32_t i, int32_t j) {
            return map[static_cast<size_t>(i) * static_cast<size_t>(C) + static_cast<size_t>(j)] != 0;
        };
        std::vector<uint8_t> full(static_cast<size_t>(br) * static_cast<size_t>(bc), 0);
        for (int32_t i = 0; i < br; ++i)
            for (int32_t j = 0; j < bc; ++j)
                full[static_cast<size_t>(i) * bc + j] = marked(2 * i, 2 * j) && marked(2 * i, 2 * j + 1) &&
                                                        marked(2 * i + 1, 2 * j) && marked(2 * i + 1, 2 * j + 1);
        auto isFull = [&](int32_t i, int32_t j) {
            return i >= 0 && j >= 0 && i < br && j < bc && full[static_cast<size_t>(i) * bc + j] != 0;
        };
        // Squares whose block is not full are drawn at this size. When R or C is odd, the last row
        // or column belongs to no block, and -1 makes isFull answer false for it.
        for (int32_t i = 0; i < R; ++i)
            for (int32_t j = 0; j < C; ++j)
                if (marked(i, j) && !isFull(i / 2 < br ? i / 2 : -1, j / 2 < bc ? j / 2 : -1))
                    cellTriangles(i, j, s);
        std::vector<uint8_t> next(static_cast<size_t>(br) * static_cast<size_t>(bc), 0);
        bool deeper = false;
        for (int32_t i = 1; i <= br - 2; ++i) {
            for (int32_t j = 1; j <= bc - 2; ++j) {
                if (!isFull(i, j))
                    continue;
                // A bit is set for each side with a full block beyond it: 1 below, 2 above, 4
                // left, 8 right.
                const int code = (isFull(i - 1, j) ? 1 : 0) + (isFull(i + 1, j) ? 2 : 0) + (isFull(i, j - 1) ? 4 : 0) +
                                 (isFull(i, j + 1) ? 8 : 0);
                // Full blocks on all four sides: nothing is drawn yet, and the block becomes a
                // single square of the next round.
                if (code == 15) {
                    next[static_cast<size_t>(i) * bc + j] = 1;
                    deeper = true;
                    continue;
                }
                const double X0 = x(2 * j * s), X1 = x((2 * j + 1) * s), X2 = x((2 * j + 2) * s);
                const double Y0 = y(2 * i * s), Y1 = y((2 * i + 1) * s), Y2 = y((2 * i + 2) * s);
                const QorVector LB = Corner(X0, Y0), RB = Corner(X2, Y0), LT = Corner(X0, Y2), RT = Corner(X2, Y2);
                const QorVector MB = Corner(X1, Y0), MT = Corner(X1, Y2), ML = Corner(X0, Y1), MR = Corner(X2, Y1);
                // A side without a full block beyond it gets its midpoint as a vertex, because the
                // squares there are half as large and have a corner at that point; leaving it out
                // would open cracks. In case 7 only the right side has one, MR, and three
                // triangles do. In case 10, a lower left corner, MB and ML are used and it takes
                // four.
                switch (code) {
                case 0:
                    Add(ML, LB, MB), Add(MB, RB, MR), Add(MR, RT, MT), Add(MT, LT, ML), Add(ML, MB, MR),
                        Add(MR, MT, ML);
                    break;
                case 1:
                    Add(ML, LB, RB), Add(RB, MR, ML), Add(LT, ML, MT), Add(ML, MR, MT), Add(MR, RT, MT);
                    break;
                case 2:
                    Add(ML, LB, MB), Add(MR, ML, MB), Add(RB, MR, MB), Add(LT, ML, MR), Add(MR, RT, LT);
                    break;
                case 3:
                    Add(ML, LB, RB), Add(RB, MR, ML), Add(LT, ML, MR), Add(MR, RT, LT);
                    break;
                case 4:
                    Add(LT, LB, MB), Add(MB, MT, LT), Add(MB, RB, MR), Add(MT, MB, MR), Add(RT, MT, MR);
                    break;
                case 5:
                    Add(MT, MR, RT), Add(MT, LT, LB), Add(MR, MT, LB), Add(RB, MR, LB);
                    break;
                case 6:
                    Add(MR, MB, RB), Add(LB, MB, LT), Add(MB, MR, LT), Add(MR, RT, LT);
                    break;
                case 7:
                    Add(LT, LB, MR), Add(LB, RB, MR), Add(RT, LT, MR);
                    break;
                case 8:
                    Add(LB, MB, ML), Add(MB, MT, ML), Add(MT, LT, ML), Add(MT, MB, RB), Add(RB, RT, MT);
                    break;
                case 9:
                    Add(ML, MT, LT), Add(ML, LB, RB), Add(MT, ML, RB), Add(RT, MT, RB);
                    break;
                case 10:
                    Add(MB, ML, LB), Add(LT, ML, RT), Add(ML, MB, RT), Add(MB, RB, RT);
                    break;
                case 11:
                    Add(RB, RT, ML), Add(LB, RB, ML), Add(RT, LT, ML);
                    break;
                case 12:
                    Add(LT, LB, MB), Add(MB, MT, LT), Add(MT, MB, RB), Add(RB, RT, MT);
                    break;
                case 13:
                    Add(LB, RB, MT), Add(LT, LB, MT), Add(RB, RT, MT);
                    break;
                case 14:
                    Add(RT, LT, MB), Add(LT, LB, MB), Add(RB, RT, MB);
                    break;
                default:
                    break;
                }
            }
        }
        if (!deeper)
            break;
        // The next round counts in blocks, so the size doubles while the numbers of rows and
        // columns halve.
        map.swap(next);
        s *= 2;
        R = br;
        C = bc;
    }
}
