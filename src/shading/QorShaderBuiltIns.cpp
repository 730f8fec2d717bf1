// The built-in function instructions of the machine: maths, colours, vectors, texture sampling,
// tracing, surface coordinates, bump mapping and random directions.

#include "core/QorMath.h"
#include "core/QorRandom.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "shading/QorShaderCode.h"
#include "shading/QorShaderFunctionTable.h"
#include "shading/QorShaderRay.h"
#include "shading/QorShaderVM.h"
#include "textures/QorTexture.h"

#include <algorithm>
#include <cmath>

namespace {

// Shader text can ask for any number of samples, so these bound the work of a single instruction.
constexpr int32_t kMaxTextureSamples = 256;
constexpr int32_t kMaxTraceSamples = 1024;
constexpr double kMaxFilterSize2D = 0.5;
constexpr double kMaxFilterSize3D = 0.1;

// Stands in for a texture or trace that gives nothing, and is the glow of colours that carry none.
const QorColor kOpaqueBlack(0.0f, 0.0f, 0.0f, 1.0f);

// Filter arguments as the texture entry points take them: a type outside 0..4 is 0, the size
// within 0..limit (NaN 0), the samples within 1..256.
int32_t FilterType(int32_t type) {
    return type >= 0 && type <= 4 ? type : 0;
}
double FilterSize(double size, double limit) {
    // Written as a negated comparison so that NaN, which fails every ordering test, lands here
    // too.
    if (!(size > 0.0))
        return 0.0;
    return size > limit ? limit : size;
}
int32_t Samples(int32_t samples, int32_t limit) {
    return std::clamp(samples, 1, limit);
}

int32_t Channel(int32_t channel) {
    // A bad channel falls back to 0 and is not clamped to the nearest: 7 gives 0, not 3.
    return channel >= 0 && channel <= 3 ? channel : 0;
}

QorColor Interpolate(const QorColor& a, const QorColor& b, float t) {
    // Alpha comes from a alone. t is not limited to 0..1, so values outside it extrapolate. Red
    // 0.2 and 0.6 at t 0.25 give 0.15 + 0.15 = 0.3.
    return QorColor(a.r * (1.0f - t) + b.r * t, a.g * (1.0f - t) + b.g * t, a.b * (1.0f - t) + b.b * t, a.a);
}

QorColor ClampColor(QorColor c) {
    c.Clamp();
    return c;
}

double Fresnel(double eta, double c) {
    // Schlick's approximation: r0 is the reflectance seen head-on. With eta 1.5 it is (0.5 / 2.5)
    // squared = 0.04, and the result rises from 0.04 at c = 1 to 1 at c = 0. Eta and 1 / eta give
    // the same r0.
    const double r0 = ((eta - 1.0) / (eta + 1.0)) * ((eta - 1.0) / (eta + 1.0));
    return r0 + (1.0 - r0) * std::pow(1.0 - c, 5.0);
}

QorVector Negated(const QorVector& v) {
    return QorVector(-v.x, -v.y, -v.z, v.w);
}

// eta I + (eta c - sqrt k) N with w 0, or null when k < 0 (total internal reflection).
bool Refracted(const QorVector& n, const QorVector& dir, double eta, QorVector& out, bool strictlyPositive) {
    // c is the cosine between the normal and the reversed direction. When the ray comes from
    // behind, the normal is flipped so that c is positive; eta is used as given on both sides, so
    // the caller must pass the ratio that fits.
    double c = -QorVector::Dot(n, dir);
    QorVector normal = n;
    if (c < 0.0) {
        normal = Negated(n);
        c = -c;
    }
    // k is the squared cosine of the refracted angle. With eta 1.5, c = 0.8 gives 1 - 2.25 * 0.36
    // = 0.19 and a refracted ray, while c = 0.6 gives 1 - 2.25 * 0.64 = -0.44 and none.
    const double k = 1.0 - eta * eta * (1.0 - c * c);
    // The strict form also refuses k = 0 and NaN. On false, out is not written, so callers set it
    // to the zero vector beforehand.
    if (strictlyPositive ? !(k > 0.0) : k < 0.0)
        return false;
    const double s = eta * c - std::sqrt(k);
    out = QorVector(eta * dir.x + s * normal.x, eta * dir.y + s * normal.y, eta * dir.z + s * normal.z, 0.0);
    return true;
}

} // namespace

void QorShaderVM::RunBuiltIn(int32_t opcode, int32_t at) {
    // Operands are 4-byte words starting at at, each a register number; operand 0 is the
    // destination. The numbers are used as they are and must already be in range. A destination
    // may be the same register as a source, so the cases below finish reading a source before they
    // overwrite it.
    auto reg = [this, at](int32_t i) { return static_cast<size_t>(Word(at + 4 * i)); };
    auto f = [this, &reg](int32_t i) { return floats_[reg(i)]; };
    // A run without a ray has no generator of its own, and the random instructions then use the
    // overloads that take none.
    QorRandom* random = ray_ != nullptr ? ray_->GetRandom() : nullptr;

    switch (opcode) {
    case QorShaderOpcode("fFloat"):
        floats_[reg(0)] = f(1);
        return;
    case QorShaderOpcode("fNeg"):
        floats_[reg(0)] = -f(1);
        return;
    case QorShaderOpcode("fPow"):
        floats_[reg(0)] = std::pow(f(1), f(2));
        return;
    case QorShaderOpcode("fLog"):
        // Logarithm of operand 1 to the base in operand 2: 8 with base 2 gives 3.
        floats_[reg(0)] = std::log(f(1)) / std::log(f(2));
        return;
    case QorShaderOpcode("fRem"):
        // The remainder takes the sign of the dividend: -7 and 3 give -1.
        floats_[reg(0)] = std::fmod(f(1), f(2));
        return;
    case QorShaderOpcode("fSqrt"):
        floats_[reg(0)] = std::sqrt(f(1));
        return;
    case QorShaderOpcode("fSin"):
        // Shader angles are in degrees, so the trigonometric instructions convert on the way in
        // and their inverses on the way out.
        floats_[reg(0)] = std::sin(QorMath::DegToRad(f(1)));
        return;
    case QorShaderOpcode("fCos"):
        floats_[reg(0)] = std::cos(QorMath::DegToRad(f(1)));
        return;
    case QorShaderOpcode("fASin"):
        floats_[reg(0)] = QorMath::RadToDeg(std::asin(f(1)));
        return;
    case QorShaderOpcode("fACos"):
        floats_[reg(0)] = QorMath::RadToDeg(std::acos(f(1)));
        return;
    case QorShaderOpcode("fRand"):
        floats_[reg(0)] =
            random != nullptr ? QorMath::RandomRange(*random, f(1), f(2)) : QorMath::RandomRange(f(1), f(2));
        return;
    case QorShaderOpcode("fMin"):
        // A comparison with NaN is false, so if either operand is NaN the second one is the
        // result; fMax does the same.
        floats_[reg(0)] = f(1) < f(2) ? f(1) : f(2);
        return;
    case QorShaderOpcode("fMax"):
        floats_[reg(0)] = f(1) > f(2) ? f(1) : f(2);
        return;
    case QorShaderOpcode("fAvg"):
        floats_[reg(0)] = (f(1) + f(2)) * 0.5;
        return;
    case QorShaderOpcode("fAbs"):
        floats_[reg(0)] = std::fabs(f(1));
        return;
    case QorShaderOpcode("fPos"):
        floats_[reg(0)] = (f(1) < 0.0 || std::isnan(f(1))) ? 0.0 : f(1);
        return;
    case QorShaderOpcode("fCeil"):
        floats_[reg(0)] = std::ceil(f(1));
        return;
    case QorShaderOpcode("fFloor"):
        floats_[reg(0)] = std::floor(f(1));
        return;
    case QorShaderOpcode("fClamp"): {
        // The upper bound is applied last and wins when the bounds are reversed: 5 with lower 10
        // and upper 0 becomes 10, then 0. NaN passes through.
        double value = f(1);
        if (value < f(2))
            value = f(2);
        if (value > f(3))
            value = f(3);
        floats_[reg(0)] = value;
        return;
    }
    case QorShaderOpcode("fDeg"):
        floats_[reg(0)] = QorMath::RadToDeg(f(1));
        return;
    case QorShaderOpcode("fRad"):
        floats_[reg(0)] = QorMath::DegToRad(f(1));
        return;
    case QorShaderOpcode("fInt"):
        floats_[reg(0)] = static_cast<double>(ints_[reg(1)]);
        return;
    case QorShaderOpcode("fColorAvg"): {
        // Alpha takes no part; 0.2, 0.4 and 0.9 average to 0.5. The arithmetic is in single
        // precision and is widened only when stored.
        const QorColor& c = colors_[reg(1)];
        float sum = c.r + c.g;
        sum = sum + c.b;
        floats_[reg(0)] = sum * static_cast<float>(1.0 / 3.0);
        return;
    }
    case QorShaderOpcode("fColorMin"):
    case QorShaderOpcode("fColorMax"): {
        const QorColor& c = colors_[reg(1)];
        const bool smallest = opcode == QorShaderOpcode("fColorMin");
        // Starts from red and compares green and blue with it; alpha is left out.
        float m = c.r;
        for (float component : {c.g, c.b})
            if (smallest ? component < m : component > m)
                m = component;
        floats_[reg(0)] = m;
        return;
    }
    case QorShaderOpcode("fColorRed"):
        floats_[reg(0)] = colors_[reg(1)].r;
        return;
    case QorShaderOpcode("fColorGreen"):
        floats_[reg(0)] = colors_[reg(1)].g;
        return;
    case QorShaderOpcode("fColorBlue"):
        floats_[reg(0)] = colors_[reg(1)].b;
        return;
    case QorShaderOpcode("fColorAlpha"):
        floats_[reg(0)] = colors_[reg(1)].a;
        return;
    case QorShaderOpcode("fVectorX"):
        floats_[reg(0)] = vectors_[reg(1)].x;
        return;
    case QorShaderOpcode("fVectorY"):
        floats_[reg(0)] = vectors_[reg(1)].y;
        return;
    case QorShaderOpcode("fVectorZ"):
        floats_[reg(0)] = vectors_[reg(1)].z;
        return;
    case QorShaderOpcode("fVectorDot"):
        floats_[reg(0)] = QorVector::Dot(vectors_[reg(1)], vectors_[reg(2)]);
        return;
    case QorShaderOpcode("fVectorMagn"):
        floats_[reg(0)] = vectors_[reg(1)].Length();
        return;
    case QorShaderOpcode("fFresnel"): {
        // The absolute value makes the result the same for either side of the surface. The
        // reflectance goes both to the destination and to operand 4, and the rest to operand 5:
        // eta 1.5 head-on gives 0.04 and 0.96.
        const double c = std::fabs(QorVector::Dot(vectors_[reg(1)], vectors_[reg(2)]));
        const double fr = Fresnel(f(3), c);
        floats_[reg(0)] = fr;
        floats_[reg(4)] = fr;
        floats_[reg(5)] = 1.0 - fr;
        return;
    }
    case QorShaderOpcode("fFresnelRT"): {
        // Copies, not references, because operands 6 and 7 are written later and may name the same
        // registers.
        const QorVector n = vectors_[reg(1)];
        const QorVector dir = vectors_[reg(2)];
        const double eta = f(3);
        const double c = std::fabs(QorVector::Dot(n, dir));
        const double fr = Fresnel(eta, c);
        const double ni = QorVector::Dot(n, dir);
        QorVector refracted(0.0, 0.0, 0.0, 0.0);
        // The return value is not needed: under total internal reflection the vector simply stays
        // zero. The two floats come from Fresnel alone and do not depend on this outcome.
        Refracted(n, dir, eta, refracted, true);
        floats_[reg(0)] = fr;
        floats_[reg(4)] = fr;
        floats_[reg(5)] = 1.0 - fr;
        // Mirrors dir about n, which must be of unit length; the sign of n cancels out. Unlike
        // vReflect and vRefract, neither vector is normalised here.
        vectors_[reg(6)] = QorVector(dir.x - 2.0 * ni * n.x, dir.y - 2.0 * ni * n.y, dir.z - 2.0 * ni * n.z, 0.0);
        vectors_[reg(7)] = refracted;
        return;
    }

    case QorShaderOpcode("cColor"):
        colors_[reg(0)] = QorColor(static_cast<float>(f(1)), static_cast<float>(f(2)), static_cast<float>(f(3)),
                                   static_cast<float>(f(4)));
        // Every colour register has a glow register of the same number, and the two must be
        // written together or the glow of an earlier value would stay attached to the new colour.
        glows_[reg(0)] = kOpaqueBlack;
        return;
    case QorShaderOpcode("cSetRed"):
    case QorShaderOpcode("cSetGreen"):
    case QorShaderOpcode("cSetBlue"):
    case QorShaderOpcode("cSetAlpha"): {
        // The whole colour is copied first, so the three other components survive and the
        // destination may be the source. The glow moves along unchanged.
        QorColor c = colors_[reg(1)];
        const auto v = static_cast<float>(f(2));
        (opcode == QorShaderOpcode("cSetRed")     ? c.r
         : opcode == QorShaderOpcode("cSetGreen") ? c.g
         : opcode == QorShaderOpcode("cSetBlue")  ? c.b
                                                  : c.a) = v;
        glows_[reg(0)] = glows_[reg(1)];
        colors_[reg(0)] = c;
        return;
    }
    case QorShaderOpcode("cInvert"): {
        const QorColor& c = colors_[reg(1)];
        // Alpha is kept and the glow is carried over without being inverted.
        const QorColor inverted(1.0f - c.r, 1.0f - c.g, 1.0f - c.b, c.a);
        glows_[reg(0)] = glows_[reg(1)];
        colors_[reg(0)] = inverted;
        return;
    }
    case QorShaderOpcode("cNorm"): {
        const QorColor value = ClampColor(colors_[reg(1)]);
        glows_[reg(0)] = ClampColor(glows_[reg(1)]);
        colors_[reg(0)] = value;
        return;
    }
    case QorShaderOpcode("cInterpolate"): {
        const auto t = static_cast<float>(f(3));
        // The same t blends the glows, so colour and glow stay in step.
        const QorColor value = Interpolate(colors_[reg(1)], colors_[reg(2)], t);
        glows_[reg(0)] = Interpolate(glows_[reg(1)], glows_[reg(2)], t);
        colors_[reg(0)] = value;
        return;
    }
    case QorShaderOpcode("cTextureSample"):
    case QorShaderOpcode("cTextureSampleFilter"):
    case QorShaderOpcode("cTextureSampleUVW"):
    case QorShaderOpcode("cTextureSampleUVWFilter"):
        RunTextureBuiltIn(opcode, at);
        return;
    case QorShaderOpcode("cTraceRay"):
    case QorShaderOpcode("cTraceRays"): {
        const bool single = opcode == QorShaderOpcode("cTraceRay");
        const QorVector& dir = vectors_[reg(1)];
        QorColor value = kOpaqueBlack;
        QorColor glow = kOpaqueBlack;
        // A direction that is near zero is not traced and gives black. This is what catches the
        // zero vector that vRefract returns for total internal reflection. The inputs are read
        // only inside this branch.
        if (ray_ != nullptr && dir.Length() > 0.5) {
            QorShaderCone cone;
            cone.point = inputs_->vectors[QorShadeInputs::kSurface];
            // Uses the normal as the surface reported it, not kNormal, so the trace does not
            // depend on what that other register holds.
            cone.normal = inputs_->vectors[QorShadeInputs::kReference];
            cone.axis = dir;
            // The weight the shader was run with scales the new one, so contributions shrink along
            // a chain of rays: 0.5 asked for at weight 0.4 traces with 0.2.
            cone.weight = f(2) * inputs_->floats[QorShadeInputs::kWeight];
            // cTraceRay is a cone of no width with one sample. The conditions also keep operands 3
            // to 5 from being read for it.
            cone.halfAngle = single ? 0.0 : f(3);
            cone.samples = single ? 1 : Samples(ints_[reg(4)], kMaxTraceSamples);
            cone.uniform = single ? true : bools_[reg(5)] != 0;
            cone.gather = ray_->GetKind() == QorShaderRay::kKindCausticPath;
            value = ray_->TraceCone(cone, glow);
        }
        colors_[reg(0)] = value;
        glows_[reg(0)] = glow;
        return;
    }

    case QorShaderOpcode("vSetX"):
    case QorShaderOpcode("vSetY"):
    case QorShaderOpcode("vSetZ"): {
        QorVector v = vectors_[reg(1)];
        (opcode == QorShaderOpcode("vSetX") ? v.x : opcode == QorShaderOpcode("vSetY") ? v.y : v.z) = f(2);
        vectors_[reg(0)] = v;
        return;
    }
    case QorShaderOpcode("vInvert"):
        vectors_[reg(0)] = Negated(vectors_[reg(1)]);
        return;
    case QorShaderOpcode("vCross"):
        vectors_[reg(0)] = QorVector::Cross(vectors_[reg(1)], vectors_[reg(2)]);
        return;
    case QorShaderOpcode("vNorm"):
        vectors_[reg(0)] = vectors_[reg(1)].Normalized();
        return;
    case QorShaderOpcode("vFaceForward"): {
        const QorVector n = vectors_[reg(1)];
        // The normal is turned round only when the other two vectors point the same way, such as a
        // dot product of 0.3; at exactly 0 it stays as it is.
        vectors_[reg(0)] = QorVector::Dot(vectors_[reg(2)], vectors_[reg(3)]) > 0.0 ? Negated(n) : n;
        return;
    }
    case QorShaderOpcode("vInterpolate"): {
        const QorVector& a = vectors_[reg(1)];
        const QorVector& b = vectors_[reg(2)];
        const double t = f(3);
        // The new vector is complete before it is assigned, so the destination may be a or b. Its
        // w comes from a.
        vectors_[reg(0)] =
            QorVector(a.x * (1.0 - t) + b.x * t, a.y * (1.0 - t) + b.y * t, a.z * (1.0 - t) + b.z * t, a.w);
        return;
    }
    case QorShaderOpcode("vReflect"): {
        const QorVector n = vectors_[reg(1)];
        const QorVector dir = vectors_[reg(2)];
        const double ni = QorVector::Dot(n, dir);
        vectors_[reg(0)] =
            QorVector(dir.x - 2.0 * ni * n.x, dir.y - 2.0 * ni * n.y, dir.z - 2.0 * ni * n.z, 0.0).Normalized();
        return;
    }
    case QorShaderOpcode("vRefract"): {
        // Zero remains the answer for total internal reflection, and is not normalised. The limit
        // case k = 0 counts as refraction here, unlike in fFresnelRT.
        QorVector refracted(0.0, 0.0, 0.0, 0.0);
        if (Refracted(vectors_[reg(1)], vectors_[reg(2)], f(3), refracted, false))
            refracted = refracted.Normalized();
        vectors_[reg(0)] = refracted;
        return;
    }
    case QorShaderOpcode("vGetUVW"):
    case QorShaderOpcode("vGetUVWPoint"):
    case QorShaderOpcode("vGetUVWVolume"):
    case QorShaderOpcode("vBumpMap"):
        RunSurfaceBuiltIn(opcode, at);
        return;
    case QorShaderOpcode("vSkew"): {
        const QorVector source = vectors_[reg(1)];
        // The cone angle is given in degrees; operand 3 chooses between the uniform and the
        // weighted distribution within it.
        const double angle = QorMath::DegToRad(f(2));
        const bool uniform = bools_[reg(3)] == 1;
        if (random != nullptr)
            vectors_[reg(0)] = uniform ? QorMath::RandomInCone(*random, source, angle)
                                       : QorMath::RandomInConeWeighted(*random, source, angle);
        else
            vectors_[reg(0)] =
                uniform ? QorMath::RandomInCone(source, angle) : QorMath::RandomInConeWeighted(source, angle);
        return;
    }
    case QorShaderOpcode("vScatterIsotropic"):
        vectors_[reg(0)] = random != nullptr ? QorMath::RandomDirection(*random) : QorMath::RandomDirection();
        return;
    case QorShaderOpcode("vScatterHG"): {
        const QorVector source = vectors_[reg(1)];
        vectors_[reg(0)] = random != nullptr ? QorMath::SampleHenyeyGreenstein(*random, source, f(2))
                                             : QorMath::SampleHenyeyGreenstein(source, f(2));
        return;
    }
    case QorShaderOpcode("vScatterSchlick"): {
        const QorVector source = vectors_[reg(1)];
        vectors_[reg(0)] =
            random != nullptr ? QorMath::SampleSchlick(*random, source, f(2)) : QorMath::SampleSchlick(source, f(2));
        return;
    }
    // An opcode that is not listed leaves all registers untouched.
    default:
        return;
    }
}

void QorShaderVM::RunTextureBuiltIn(int32_t opcode, int32_t at) {
    auto reg = [this, at](int32_t i) { return static_cast<size_t>(Word(at + 4 * i)); };
    auto f = [this, &reg](int32_t i) { return floats_[reg(i)]; };
    auto flag = [this, &reg](int32_t i) { return bools_[reg(i)] != 0; };
    // With no texture to resolve, the sampling is skipped and the destination still gets opaque
    // black, so it does not keep an old value.
    const QorTexture* texture = ResolveTexture(textures_[reg(1)]);
    QorColor value = kOpaqueBlack;
    if (texture != nullptr) {
        switch (opcode) {
        case QorShaderOpcode("cTextureSample"):
            value = texture->Evaluate(f(2), f(3));
            break;
        case QorShaderOpcode("cTextureSampleFilter"):
            // The filter arguments come from shader registers and may hold anything, so they are
            // brought into range first. A size of 0.8 becomes 0.5 here and 0.1 in the 3D form.
            value = texture->EvaluateFiltered(f(2), f(3), FilterType(ints_[reg(4)]), FilterSize(f(5), kMaxFilterSize2D),
                                              Samples(ints_[reg(6)], kMaxTextureSamples), flag(7), flag(8));
            break;
        case QorShaderOpcode("cTextureSampleUVW"):
            value = texture->Evaluate3D(f(2), f(3), f(4));
            break;
        // RunBuiltIn forwards just four opcodes, so this is cTextureSampleUVWFilter.
        default:
            value = texture->EvaluateFiltered3D(f(2), f(3), f(4), FilterType(ints_[reg(5)]),
                                                FilterSize(f(6), kMaxFilterSize3D),
                                                Samples(ints_[reg(7)], kMaxTextureSamples), flag(8), flag(9), flag(10));
            break;
        }
    }
    colors_[reg(0)] = value;
    glows_[reg(0)] = kOpaqueBlack;
}

void QorShaderVM::RunSurfaceBuiltIn(int32_t opcode, int32_t at) {
    auto reg = [this, at](int32_t i) { return static_cast<size_t>(Word(at + 4 * i)); };
    // Both pointers can be null: the surface without a ray or a hit surface, the info also when
    // the surface has none. Each case below has its own answer for that.
    const QorSurface* surface = ray_ != nullptr ? ray_->GetRenderHit().surface : nullptr;
    const QorSurfaceInfo* info = surface != nullptr ? surface->GetSurfaceInfo() : nullptr;
    // Takes the point by value because TransformUVW changes the coordinates in place. Without
    // surface info the point comes back as it was.
    auto mapped = [info](int32_t channel, QorVector p) {
        if (info != nullptr)
            info->GetMapping().TransformUVW(channel, p.x, p.y, p.z);
        return p;
    };

    switch (opcode) {
    case QorShaderOpcode("vGetUVW"): {
        QorVector uvw(0.0, 0.0, 0.0, 0.0);
        if (surface != nullptr) {
            const int32_t channel = Channel(ints_[reg(1)]);
            // The surface gives its own coordinates at the hit and the channel's mapping is
            // applied on top; w is then cleared.
            uvw = mapped(channel, surface->GetHitUVW(ray_->GetRenderRay(), ray_->GetRenderHit(), channel));
            uvw.w = 0.0;
        }
        vectors_[reg(0)] = uvw;
        return;
    }
    case QorShaderOpcode("vGetUVWPoint"): {
        QorVector point(0.0, 0.0, 0.0, 0.0);
        if (surface != nullptr) {
            const QorVector uvw = vectors_[reg(1)];
            // U and V go to the surface without the mapping applied, unlike the coordinates
            // vGetUVW returns.
            point =
                surface->GetPointAtUV(ray_->GetRenderRay(), ray_->GetRenderHit(), Channel(ints_[reg(2)]), uvw.x, uvw.y);
        }
        vectors_[reg(0)] = point;
        return;
    }
    case QorShaderOpcode("vGetUVWVolume"): {
        // The middle of the unit cube is the answer when there is no surface at all; a surface
        // without info returns the given point unchanged.
        QorVector result(0.5, 0.5, 0.5, 0.0);
        if (surface != nullptr)
            result = mapped(Channel(ints_[reg(2)]), vectors_[reg(1)]);
        vectors_[reg(0)] = result;
        return;
    }
    default: { // vBumpMap (normal, texture, channel, delta, coefficient)
        const QorVector n = vectors_[reg(1)];
        const QorTexture* texture = ResolveTexture(textures_[reg(2)]);
        // Without a texture or a surface there is nothing to bump, and the normal is returned as
        // given, not normalised.
        if (texture == nullptr || surface == nullptr) {
            vectors_[reg(0)] = n;
            return;
        }
        const int32_t channel = Channel(ints_[reg(3)]);
        const double delta = floats_[reg(4)];
        const double k = floats_[reg(5)];
        const QorRenderRay& ray = ray_->GetRenderRay();
        const QorRenderHit& hit = ray_->GetRenderHit();
        const QorVector uvw = surface->GetHitUVW(ray, hit, channel);
        auto point = [&](double u, double v) { return surface->GetPointAtUV(ray, hit, channel, u, v); };
        // Central differences over 2 * delta give the two surface tangents, taken in the surface's
        // own coordinates. Delta must not be zero: tangents, height differences and area would all
        // vanish and leave no direction to normalise.
        const QorVector tu = QorVector::Subtract(point(uvw.x + delta, uvw.y), point(uvw.x - delta, uvw.y));
        const QorVector tv = QorVector::Subtract(point(uvw.x, uvw.y + delta), point(uvw.x, uvw.y - delta));
        // Heights are looked up at the mapped coordinates, whereas the tangents use the unmapped
        // ones; swapping them would shift the bumps against the visible texture.
        const QorVector m = mapped(channel, uvw);
        auto height = [texture](double u, double v, double w) {
            // The brightest component of the texture colour serves as the height.
            return static_cast<double>(texture->Evaluate3D(u, v, w).MaxComponent());
        };
        // Only receives the second output of SplitFloor and is never read.
        double whole = 0.0;
        const double du = height(QorMath::SplitFloor(m.x + delta, whole), m.y, m.z) -
                          height(QorMath::SplitFloor(m.x - delta, whole), m.y, m.z);
        const double dv = height(m.x, QorMath::SplitFloor(m.y + delta, whole), m.z) -
                          height(m.x, QorMath::SplitFloor(m.y - delta, whole), m.z);
        // The area spanned by the tangents scales the normal, so that it is weighed against
        // tangents of matching size.
        const double area = QorVector::Cross(tu, tv).Length();
        // A positive k tilts the normal towards rising height, a negative one away from it. With n
        // (0, 0, 1), tangents 0.2 long on x and y, k = 1, du = 0.1 and dv = 0, the sum is (0.02,
        // 0, 0.04), about (0.447, 0, 0.894) once normalised.
        QorVector bumped(n.x * area + k * (du * tu.x + dv * tv.x), n.y * area + k * (du * tu.y + dv * tv.y),
                         n.z * area + k * (du * tu.z + dv * tv.z), n.w);
        vectors_[reg(0)] = bumped.Normalized();
        return;
    }
    }
}
