/*
 * Checks that an object's numbers, taken strictly in order, match the field layout of its
 * template. Check picks the steps by kind and runs them on one Walk, a cursor that moves forward
 * through the numbers and records why it stopped. Steps are chained with && because a count read
 * by one sizes the next. End then gives the verdict, so the result of a case's last step can be
 * dropped.
 */
#include "interchange/import/QorXLayout.h"

#include "interchange/import/QorXFile.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

constexpr const char* kBadCount = "a count is negative or not a whole number";
constexpr const char* kMissing = "its counts call for more numbers than it holds";
constexpr const char* kLeftOver = "it holds numbers past those its counts call for";
constexpr const char* kOutside = "a face names a vertex outside the mesh";

// Walks a block's numbers in the order of its fields; the first misfit stops it.
class Walk {
public:
    explicit Walk(const std::vector<double>& numbers) : numbers_(numbers) {}

    // A count of entries `width` numbers wide each (0: entries held elsewhere), checked against
    // the numbers left, so that no later step multiplies a count the block cannot hold.
    bool Count(size_t width, size_t& count) {
        if (!Has(1))
            return false;
        const double value = numbers_[at_++];
        // The negated comparison also catches NaN, for which value >= 0.0 is false.
        if (!(value >= 0.0) || value != std::floor(value))
            return Stop(kBadCount);
        // Dividing the numbers left avoids multiplying the count: with 10 left and a width of 3
        // the limit is 3, so a count of 4, which needs 12, is refused.
        if (width > 0 && value > static_cast<double>(Left() / width))
            return Stop(kMissing);
        count = width > 0 ? static_cast<size_t>(value) : 0;
        return true;
    }
    bool Skip(size_t count) {
        if (!Has(count))
            return false;
        at_ += count;
        return true;
    }
    // `count` vertex indices, each naming one of `vertices`.
    bool Indices(size_t count, size_t vertices) {
        if (!Has(count))
            return false;
        for (size_t i = 0; i < count; ++i) {
            const double value = numbers_[at_++];
            // An index equal to the vertex count is already outside: 3 vertices allow 0 to 2.
            if (!(value >= 0.0 && value < static_cast<double>(vertices)) || value != std::floor(value))
                return Stop(kOutside);
        }
        return true;
    }
    // Faces, each its corner count and its corners; `vertices` 0 checks the count only.
    bool Faces(size_t vertices, bool checkCorners) {
        size_t faces = 0;
        if (!Count(1, faces))
            return false;
        for (size_t f = 0; f < faces; ++f) {
            size_t corners = 0;
            if (!Count(1, corners) || !(checkCorners ? Indices(corners, vertices) : Skip(corners)))
                return false;
        }
        return true;
    }
    const char* End() {
        // An earlier misfit leaves numbers unread, so the leftover test must not replace its
        // message.
        if (error_ == nullptr && at_ != numbers_.size())
            error_ = kLeftOver;
        return error_;
    }

private:
    size_t Left() const { return numbers_.size() - at_; }
    bool Has(size_t count) { return count <= Left() || Stop(kMissing); }
    bool Stop(const char* error) {
        error_ = error;
        return false;
    }

    const std::vector<double>& numbers_;
    size_t at_ = 0;
    const char* error_ = nullptr;
};

} // namespace

const char* QorXLayout::Check(const QorXObject& object) {
    Walk walk(object.numbers);
    size_t count = 0;
    size_t other = 0;
    switch (object.kind) {
    // No step is taken, so End accepts a frame only if its numbers are empty.
    case QorXObject::kFrame:
        break;
    case QorXObject::kFrameTransformMatrix:
        walk.Skip(16);
        break;
    case QorXObject::kMesh:
        // A mesh of one triangle holds 15 numbers: the count 3, nine coordinates, the face count
        // 1, the corner count 3 and three indices.
        if (walk.Count(3, count) && walk.Skip(3 * count))
            walk.Faces(count, true);
        break;
    case QorXObject::kMeshNormals:
        if (walk.Count(3, count) && walk.Skip(3 * count))
            walk.Faces(0, false);
        break;
    case QorXObject::kMeshTextureCoords:
        if (walk.Count(2, count))
            walk.Skip(2 * count);
        break;
    case QorXObject::kMeshVertexColors:
        if (walk.Count(5, count))
            walk.Skip(5 * count);
        break;
    case QorXObject::kMeshMaterialList:
        if (walk.Count(0, other) && walk.Count(1, count))
            walk.Skip(count);
        break;
    case QorXObject::kMaterial:
        // Face colour (4), power, specular (3) and emissive (3) colours.
        walk.Skip(11);
        break;
    case QorXObject::kVertexDuplicationIndices:
        // The first check still counts the second field among the numbers left, so 2, 1, 5 passes
        // it; Skip then finds one number where two are called for and refuses the block.
        if (walk.Count(1, count) && walk.Count(0, other))
            walk.Skip(count);
        break;
    case QorXObject::kOther:
        return nullptr;
    }
    return walk.End();
}
