#pragma once

struct QorXObject;

// The field layouts of the standard templates the .x importer reads. Each is closed: every array
// is sized by a count read before it, so the numbers of a data block fit its layout exactly or not
// at all, in the text, binary and compressed forms alike (the separators, which writers double,
// drop or leave trailing, play no part).
//
// A block fits when each count is a whole number of zero or more, the numbers its counts call for
// are all there and no number is left over, and each corner of a mesh's faces names one of its
// vertices. Counts compared across records (normals or texture coordinates of another count than
// the vertices, a material index per face of another count than the faces) are the importer's
// to judge, as are material and duplication indices.
namespace QorXLayout {

// Null when the object's numbers fit its template, else why they do not; objects of other
// templates always fit.
const char* Check(const QorXObject& object);

} // namespace QorXLayout
