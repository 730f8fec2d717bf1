/*
 * Measures a file's raw points and uses the result to bring them into the scene. ExtendBounds
 * gathers the box while points are read, CentreFromBounds turns it into the centre, and
 * TransformPoint subtracts that centre, so it has to be set between the scan and the import.
 * Counters and message lines collect alongside until ResetStatistics, which leaves centre, scale
 * and options alone.
 */
#include "interchange/import/QorImportSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

QorImportSettings::QorImportSettings() {
    ResetStatistics();
}

QorImportSettings::~QorImportSettings() {
    messages_.RemoveAll(true);
}

void QorImportSettings::ResetStatistics() {
    boundsMinimum = QorVector(kEmptyMinimum, kEmptyMinimum, kEmptyMinimum, 0.0);
    boundsMaximum = QorVector(kEmptyMaximum, kEmptyMaximum, kEmptyMaximum, 0.0);
    hasBounds_ = false;
    meshObjects = lights = cameras = materials = faces = vertices = plannedSurfaces = plannedNodes = 0;
    plannedCorners = plannedAttributes = plannedMessages = 0;
    skippedLines = skippedFaces = skippedIndices = 0;
    noGeometry = false;
    size = 0.0;
    ClearMessages();
}

void QorImportSettings::ExtendBounds(double x, double y, double z) {
    // With min alone, a first x of 200000 would leave the minimum at 100000.
    if (!hasBounds_) {
        boundsMinimum = QorVector(x, y, z, boundsMinimum.w);
        boundsMaximum = QorVector(x, y, z, boundsMaximum.w);
        hasBounds_ = true;
        return;
    }
    boundsMinimum.x = std::min(boundsMinimum.x, x);
    boundsMinimum.y = std::min(boundsMinimum.y, y);
    boundsMinimum.z = std::min(boundsMinimum.z, z);
    boundsMaximum.x = std::max(boundsMaximum.x, x);
    boundsMaximum.y = std::max(boundsMaximum.y, y);
    boundsMaximum.z = std::max(boundsMaximum.z, z);
}

QorVector QorImportSettings::TransformPoint(double x, double y, double z, double w, bool centred) const {
    if (centred) {
        x -= centre.x;
        y -= centre.y;
        z -= centre.z;
    }
    // The centre is in file units, so it is subtracted before scaling. With scale 2 and centre (1,
    // 1, 1), (2, 3, 4) becomes (2, 4, 6), or (2, 6, 4) when flipped.
    QorVector p(scale * x, scale * y, scale * z, w);
    if (flipYZ != 0)
        std::swap(p.y, p.z);
    return p;
}

QorVector QorImportSettings::TransformNormal(double x, double y, double z) const {
    const QorVector n = TransformPoint(x, y, z, 0.0, false);
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Written as a negation so that a NaN length also gives the zero vector.
    if (!(length > 0.0) || !std::isfinite(length))
        return QorVector(0.0, 0.0, 0.0, 0.0);
    return QorVector(n.x / length, n.y / length, n.z / length, 0.0);
}

void QorImportSettings::CentreFromBounds() {
    if (autoCentre == 0) {
        centre = QorVector(0.0, 0.0, 0.0, 0.0);
        return;
    }
    // Bounds that took no point give (100000 - 100000) / 2 = 0 on each axis, hence no shift.
    centre = QorVector((boundsMinimum.x + boundsMaximum.x) / 2.0, (boundsMinimum.y + boundsMaximum.y) / 2.0,
                       (boundsMinimum.z + boundsMaximum.z) / 2.0, boundsMinimum.w);
}

void QorImportSettings::AddMessage(const QorString& text) {
    messages_.Append(new QorString(text));
}

QorString QorImportSettings::GetMessage(int index) const {
    const QorString* line = messages_.GetAt(index);
    return line != nullptr ? *line : QorString();
}

void QorImportSettings::ClearMessages() {
    messages_.RemoveAll(true);
}

void QorImportSettings::Count(int32_t& counter) {
    if (counter < std::numeric_limits<int32_t>::max())
        ++counter;
}

void QorImportSettings::Add(int32_t& counter, int64_t amount) {
    // The sum is formed in 64 bits, then clamped: 2147483000 + 1000 gives 2147483647, and 10 - 20
    // gives 0.
    counter =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{counter} + amount, 0, std::numeric_limits<int32_t>::max()));
}
