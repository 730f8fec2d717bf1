// Camera rays, the thin lens, gamma, the second-pass pixel with grid or recursive refinement, and
// the projection back to the image.

#include "core/QorMath.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSeed.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderStatistics.h"
#include "render/QorRenderVectorOps.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

bool IsFinite(const QorColor& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// Points lie four floats apart in r, g, b, a order. The index is widened to size_t before the
// multiply, so a large image does not overflow int32_t.
QorColor ReadPoint(const float* image, int32_t i) {
    const float* p = image + static_cast<size_t>(i) * 4;
    return QorColor(p[0], p[1], p[2], p[3]);
}

double Random01(QorRandom& random) {
    return static_cast<double>(random.Next()) / QorRandom::kMax;
}

} // namespace

// Checks each quotient that GetFocalPoint and ProjectToScreen divide by, so both rely on this
// returning true first. A lens distance of zero, or a focus distance equal to the scaled
// thickness, makes e zero and the pinhole path is taken instead.
bool QorRenderContext::HasUsableLens() const {
    const double c = lensDistance_;
    const double d = thickness_ * 0.001;
    // Written as a negated "finite and nonzero" test, so that a NaN from the settings is rejected
    // as well.
    if (!(std::isfinite(c + d) && c + d != 0.0))
        return false;
    const double e = c * (focusDistance_ - d) / (c + d);
    if (!(std::isfinite(e) && e != 0.0))
        return false;
    const double f = c / e;
    const double depth = d + c * (d / e + 1.0);
    return std::isfinite(f) && f != 0.0 && std::isfinite(depth / f) && depth / f != 0.0;
}

// The depth expression reduces to focusDistance_, and x and y grow by e / c on the way there. With
// a lens distance of 2, no thickness and a focus distance of 10, e is 10 and f is 0.2, so x = 1
// lands at x = 5, z = 10.
QorVector QorRenderContext::GetFocalPoint(double x, double y) const {
    const double c = lensDistance_;
    const double d = thickness_ * 0.001;
    const double e = c * (focusDistance_ - d) / (c + d);
    const double f = c / e;
    return QorVector(x / f, y / f, (d + c * (d / e + 1.0)) / f, 1.0);
}

// The squared cosine of the angle between the ray from l to p and the z axis. A lens point
// straight behind p weighs 1; one 2 aside at a depth of 2 weighs 4 / 8 = 0.5. Coinciding points
// weigh 0 rather than dividing by zero.
double QorRenderContext::LensRayWeight(const QorVector& p, const QorVector& l) {
    const double dz = l.z - p.z;
    const double length2 = (p.x - l.x) * (p.x - l.x) + (p.y - l.y) * (p.y - l.y) + dz * dz;
    return length2 > 0.0 ? dz * dz / length2 : 0.0;
}

// Takes (max - min) / (max + min) for each of r, g and b and keeps the largest; alpha plays no
// part. Reds of 0.2 and 0.6 give 0.4 / 0.8 = 0.5. Fewer than two colours have no contrast.
double QorRenderContext::ColorContrast(int32_t count, const QorColor* colours) {
    if (count < 2)
        return 0.0;
    float lo[3] = {colours[0].r, colours[0].g, colours[0].b};
    float hi[3] = {lo[0], lo[1], lo[2]};
    for (int32_t i = 1; i < count; ++i) {
        const float c[3] = {colours[i].r, colours[i].g, colours[i].b};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    double contrast = 0.0;
    for (int k = 0; k < 3; ++k) {
        // A channel that is black in all the colours is skipped, since its quotient would be 0 /
        // 0.
        if (hi[k] > 1e-7f)
            contrast = std::max(contrast, static_cast<double>(hi[k] - lo[k]) / (hi[k] + lo[k]));
    }
    return contrast;
}

// Takes one sample at a fractional image position and returns its colour, with the glow handed
// back through the reference. It overwrites random_ and gather_ and adds to the statistics, so a
// context can serve only one thread at a time, and a caller's own draws from random_ do not
// continue across the call.
QorColor QorRenderContext::RenderPixel(double x, double y, QorColor& glow) {
    // Each sample draws from its own generator, so an image does not depend on the order or the
    // thread its samples are taken in.
    // The pass is part of the seed, so the second pass draws apart from the first.
    const uint64_t where =
        (std::bit_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^ std::bit_cast<uint64_t>(y)) + (secondPass_ ? 1u : 0u);
    random_ = QorRandom(QorRenderSeed::Make(time_, QorRenderSeed::kPixelSample, static_cast<int64_t>(where)));
    // The gather takes the same key as the generator and starts again at index 0, so nothing
    // carries over from the sample before.
    gather_.pathKey = where;
    gather_.pathIndex = 0;

    // Positions are measured from the image centre. Rows count downwards while camera y points up,
    // hence the swapped subtraction; ProjectToScreen undoes both.
    const double px = (x - halfWidth_) * pixelScaleX_;
    const double py = (halfHeight_ - y) * pixelScaleY_;
    QorColor colour;
    glow = QorColor(0.0f, 0.0f, 0.0f, 0.0f);
    const bool lens = settings_ != nullptr && settings_->GetFocusBlur() && HasUsableLens();
    if (!lens) {
        QorRay ray;
        ray.InitPrimary(*this);
        ray.origin = QorVector(0.0, 0.0, 0.0, 1.0);
        ray.direction = QorRenderVectorOps::Unit(QorVector(px, py, imagePlaneDistance_, 0.0));
        int32_t rays = 0, hits = 0;
        colour = ray.Trace(x, y, 1.0, rays, hits, 1.0, glow);
        statistics_[QorRenderStatistics::kPrimaryRays] += rays;
    } else {
        const QorVector p(px, py, lensDistance_, 1.0);
        const QorVector focus = GetFocalPoint(p.x, p.y);
        const bool table = precomputeLensSamples_ && !lensTable_.empty();
        // At least one sample is taken even if the setting is zero or negative, which also keeps
        // 1.0 / n finite below. A table in use is known not to be empty, so its size cannot bring
        // n down to 0.
        int32_t n = std::clamp(maxLensSamples_, 1, kMaxLensSamples);
        if (table)
            n = std::min(n, static_cast<int32_t>(lensTable_.size()));
        double sum[3] = {0.0, 0.0, 0.0};
        double glowSum[4] = {0.0, 0.0, 0.0, 0.0};
        double weights = 0.0;
        // s1 and s2 hold the unweighted sums of values and squares for the stopping test; the
        // weighted sums above make the picture.
        double s1[3] = {0.0, 0.0, 0.0};
        double s2[3] = {0.0, 0.0, 0.0};
        for (int32_t i = 0; i < n; ++i) {
            QorVector l = table ? lensTable_[static_cast<size_t>(i)] : GetLensSample(i);
            l.x *= aperture_;
            l.y *= aperture_;
            QorRay ray;
            ray.InitPrimary(*this);
            ray.origin = l;
            // Every lens ray aims at the same focal point, so what lies at the focus distance
            // stays sharp while nearer and farther things spread with the aperture.
            ray.direction = QorRenderVectorOps::Unit(QorRenderVectorOps::Sub(focus, l));
            int32_t rays = 0, hits = 0;
            QorColor g(0.0f, 0.0f, 0.0f, 0.0f);
            const QorColor c = ray.Trace(x, y, 1.0, rays, hits, 1.0 / n, g);
            statistics_[QorRenderStatistics::kPrimaryRays] += rays;
            const double k = LensRayWeight(p, l);
            const double channel[3] = {c.r, c.g, c.b};
            for (int j = 0; j < 3; ++j) {
                sum[j] += k * channel[j];
                s1[j] += channel[j];
                s2[j] += channel[j] * channel[j];
            }
            glowSum[0] += k * g.r;
            glowSum[1] += k * g.g;
            glowSum[2] += k * g.b;
            glowSum[3] += k * g.a;
            weights += k;
            // With minLensSamples_ at 4 the first test comes at i = 5. All three channels must
            // fall below the threshold for the loop to end. The comparison is strict, so a
            // threshold of 0 never stops early, and neither does a NaN variance.
            if (i > minLensSamples_) {
                // As the lens sampler always did: the mean divides by i while i + 1 samples are
                // summed; kept so that its stopping matches.
                bool low = true;
                for (int j = 0; j < 3; ++j) {
                    const double m = s1[j] / i;
                    const double v = std::fabs((s2[j] / i - m * m) / i);
                    low = low && varianceThreshold_ > v;
                }
                if (low)
                    break;
            }
        }
        // Dividing by the weights really gathered, not by n, keeps the brightness right after an
        // early stop.
        if (weights > 0.0) {
            for (double& v : sum)
                v /= weights;
            for (double& v : glowSum)
                v /= weights;
        }
        colour = QorColor(static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2]), 1.0f);
        glow = QorColor(static_cast<float>(glowSum[0]), static_cast<float>(glowSum[1]), static_cast<float>(glowSum[2]),
                        static_cast<float>(glowSum[3]));
    }

    const double gamma = limits_.gamma;
    if (gamma != 1.0) {
        const double power = 1.0 / gamma;
        // Zero and negative channels pass through unchanged, because pow of a negative base with a
        // fractional exponent is NaN. A gamma of 2 turns 0.25 into 0.5. Alpha and glow are left
        // linear.
        auto correct = [power](float c) { return c > 0.0f ? static_cast<float>(std::pow(c, power)) : c; };
        colour = QorColor(correct(colour.r), correct(colour.g), correct(colour.b), colour.a);
    }
    // A single NaN or infinity would spoil the whole average in RenderPixelAdaptive, so such a
    // sample is counted and becomes opaque black without glow.
    if (!IsFinite(colour) || !IsFinite(glow)) {
        ++nonFiniteSamples_;
        colour = QorColor(0.0f, 0.0f, 0.0f, 1.0f);
        glow = QorColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
    return colour;
}

// Samples a square centred on (cx, cy) with half-side h, then recurses into its quarters while the
// corners differ enough. Corners come in the order top left, top right, bottom left, bottom right.
// Samples are appended at count, which all levels share.
void QorRenderContext::RefineSamples(double cx, double cy, double h, double threshold, int32_t depth, int32_t maxLevel,
                                     const QorColor corners[4], int32_t& count, QorColor* colours, QorColor* glows) {
    // The limit is tested before five entries are added, so the lists need room for five past
    // kSampleListLimit. A maxLevel of 0 still allows one round of five samples.
    if (count > kSampleListLimit || depth > maxLevel)
        return;
    if (ColorContrast(4, corners) < threshold)
        return;
    // The order is centre, top, left, right, bottom; the names given to s[0] to s[4] below depend
    // on it.
    const double points[5][2] = {{cx, cy}, {cx, cy - h}, {cx - h, cy}, {cx + h, cy}, {cx, cy + h}};
    QorColor s[5];
    for (int k = 0; k < 5; ++k) {
        QorColor g;
        s[k] = RenderPixel(points[k][0], points[k][1], g);
        colours[count] = s[k];
        glows[count] = g;
        ++count;
    }
    const QorColor& centre = s[0];
    const QorColor& top = s[1];
    const QorColor& left = s[2];
    const QorColor& right = s[3];
    const QorColor& bottom = s[4];
    const double q = h / 2.0;
    // Each quarter reuses known colours as its corners, in the same corner order. For a centre of
    // (10, 20) and h = 0.5, this one is centred on (9.75, 19.75) with a half-side of 0.25.
    const QorColor a[4] = {corners[0], top, left, centre};
    RefineSamples(cx - q, cy - q, q, threshold, depth + 1, maxLevel, a, count, colours, glows);
    const QorColor b[4] = {top, corners[1], centre, right};
    RefineSamples(cx + q, cy - q, q, threshold, depth + 1, maxLevel, b, count, colours, glows);
    const QorColor c[4] = {left, centre, corners[2], bottom};
    RefineSamples(cx - q, cy + q, q, threshold, depth + 1, maxLevel, c, count, colours, glows);
    const QorColor d[4] = {centre, right, bottom, corners[3]};
    RefineSamples(cx + q, cy + q, q, threshold, depth + 1, maxLevel, d, count, colours, glows);
}

QorColor QorRenderContext::RenderPixelAdaptive(int32_t column, int32_t row, int32_t gridWidth, int32_t gridHeight,
                                               const float* workColour, const float* workGlow, QorColor& glow) {
    const QorColor none(0.0f, 0.0f, 0.0f, 1.0f);
    const int32_t i = row * gridWidth + column;
    const QorColor g = workGlow != nullptr ? ReadPoint(workGlow, i) : none;
    // The grid has one more point than pixels each way. A point in the last column or row has no
    // right or lower neighbour, so its first-pass value is returned as it is.
    if (column >= gridWidth - 1 || row >= gridHeight - 1) {
        glow = g;
        return ReadPoint(workColour, i);
    }
    const int32_t at[4] = {i, i + 1, i + gridWidth, i + gridWidth + 1};
    QorColor corners[4];
    QorColor cornerGlows[4];
    for (int k = 0; k < 4; ++k) {
        corners[k] = ReadPoint(workColour, at[k]);
        cornerGlows[k] = workGlow != nullptr ? ReadPoint(workGlow, at[k]) : none;
    }

    QorColor colours[kSampleListSize];
    QorColor glows[kSampleListSize];
    colours[0] = corners[0];
    glows[0] = g;
    for (int k = 0; k < 4; ++k) {
        colours[k + 1] = corners[k];
        glows[k + 1] = cornerGlows[k];
    }
    // First-pass values fill the first five places, so new samples start at index 5 and the
    // division by count is never by zero.
    int32_t count = 5;

    // The jitter draws before the first sample reseeds: seeded by the pixel, so that it does not
    // depend on the pixel rendered before on this context.
    random_ = QorRandom(QorRenderSeed::Make(time_, QorRenderSeed::kPixelSample,
                                            (static_cast<int64_t>(row) << 32) ^ column ^ (int64_t{1} << 62)));
    const QorRenderSettings* settings = settings_;
    if (settings != nullptr && settings->GetAARecursive()) {
        RefineSamples(column, row, 0.5, settings->GetAAContrast(), 0, settings->GetAAMaxLevel(), corners, count,
                      colours, glows);
    } else if (settings != nullptr) {
        // The count is per axis, so n gives n * n samples. Contrast equal to the threshold already
        // selects the larger count, just as RefineSamples goes on at equality.
        int32_t n = settings->GetAAMinSamples();
        if (settings->GetAAContrast() <= ColorContrast(4, corners))
            n = settings->GetAAMaxSamples();
        // Settings come unchecked from scripts and files: more per axis would not fit the lists.
        n = std::min(n, kMaxGridSamples);
        // With n of zero or less the loops do not run, and the first-pass values alone are
        // averaged.
        const double s = n > 0 ? 1.0 / n : 0.0;
        for (int32_t u = 0; u < n; ++u) {
            for (int32_t v = 0; v < n; ++v) {
                // Samples sit in the middle of their cells: for column 10 and n = 2 the step is
                // 0.5 and x takes 9.75 and 10.25.
                double x = (column - 0.5) + u * s + s / 2.0;
                double y = (row - 0.5) + v * s + s / 2.0;
                if (settings->GetAAJitter()) {
                    x += (Random01(random_) - 0.5) * s;
                    y += (Random01(random_) - 0.5) * s;
                }
                QorColor sampleGlow;
                colours[count] = RenderPixel(x, y, sampleGlow);
                glows[count] = sampleGlow;
                ++count;
            }
        }
    }

    double sum[3] = {0.0, 0.0, 0.0};
    for (int32_t k = 0; k < count; ++k) {
        sum[0] += colours[k].r;
        sum[1] += colours[k].g;
        sum[2] += colours[k].b;
        glow.r += glows[k].r;
        glow.g += glows[k].g;
        glow.b += glows[k].b;
        // Alpha counts the entries that glow at all instead of summing their alphas; three of nine
        // add a third after the division.
        if (glows[k].MaxComponent() > 1e-7f)
            glow.a += 1.0f;
    }
    const auto n = static_cast<float>(count);
    glow = QorColor(glow.r / n, glow.g / n, glow.b / n, glow.a / n);
    return QorColor(static_cast<float>(sum[0] / count), static_cast<float>(sum[1] / count),
                    static_cast<float>(sum[2] / count), 1.0f);
}

// Reverses the mapping of RenderPixel. The returned w is 1 for a point with an image and 0 for one
// without, so callers must test w before using x and y.
QorVector QorRenderContext::ProjectToScreen(const QorVector& point) const {
    const bool lens = settings_ != nullptr && settings_->GetFocusBlur() && HasUsableLens();
    double x = 0.0, y = 0.0;
    if (lens) {
        const double c = lensDistance_;
        const double d = thickness_ * 0.001;
        const double e = c * (focusDistance_ - d) / (c + d);
        const double r = c / e;
        // The divisor equals the focus distance, so f is the depth relative to the plane in focus.
        // With r = 0.2 and a focus distance of 10, x = 5 at z = 10 gives 1 on the image plane, and
        // at z = 20 gives 0.5. The terms must stay in step with GetFocalPoint.
        const double f = point.z / ((d + c * (d / e + 1.0)) / r);
        x = halfWidth_ + point.x * r / f / pixelScaleX_;
        y = halfHeight_ - (point.y * r / f) / pixelScaleY_;
    } else {
        if (point.z + nearPlane_ < 1e-7)
            return QorVector(0.0, 0.0, 0.0, 0.0);
        x = halfWidth_ + point.x / point.z / pixelScaleX_;
        y = halfHeight_ - (point.y / point.z) / pixelScaleY_;
    }
    // A point in the plane of the lens has no image.
    if (!std::isfinite(x) || !std::isfinite(y))
        return QorVector(0.0, 0.0, 0.0, 0.0);
    return QorVector(x, y, 0.0, 1.0);
}
