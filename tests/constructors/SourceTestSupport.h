#pragma once

// A constructor fixture with Curves nodes to take as sources: each node's curves are held by its
// own curves constructor, as the create word makes them.

#include "constructors/ConstructorTestSupport.h"
#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrSourced.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorNodePicker.h"
#include "scene/QorNodeProperties.h"

#include <cmath>
#include <memory>
#include <vector>

namespace source_test {

using Polyline = std::vector<QorVector>;

inline QorVector P(double x, double y, double z = 0.0) {
    return QorVector(x, y, z, 1.0);
}

// A degree-1 clamped curve through the points.
inline QorCurve* Line(const Polyline& points, int degree = 1) {
    auto* curve = new QorCurve();
    curve->SetDegree(degree);
    curve->SetKnotType(QorCurve::kClampedKnots);
    for (const QorVector& p : points) {
        QorControlPoint point;
        point.SetPosition(p);
        curve->AddControlPoint(point);
    }
    curve->RebuildKnots();
    return curve;
}

// A square of side 2 about (cx, cy) in the plane z = h, counter-clockwise seen from +z, closed
// by repeating its first corner.
inline Polyline Square(double cx, double cy, double h, double half = 1.0) {
    return {P(cx - half, cy - half, h), P(cx + half, cy - half, h), P(cx + half, cy + half, h),
            P(cx - half, cy + half, h), P(cx - half, cy - half, h)};
}

// A closed polygon of n sides approximating a circle in the plane z = h, counter-clockwise seen
// from +z unless reversed.
inline Polyline Circle(double cx, double cy, double r, double h, int n = 64, bool reversed = false) {
    Polyline line;
    for (int i = 0; i <= n; ++i) {
        const double a = 2.0 * 3.141592653589793 * (reversed ? -i : i) / n;
        line.push_back(P(cx + r * std::cos(a), cy + r * std::sin(a), h));
    }
    return line;
}

class SourceFixture : public constructor_test::ConstructorFixture {
protected:
    QorWorldNode* AddCurvesNode(const char* name, const std::vector<Polyline>& lines, int degree = 1) {
        auto* n = new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindCurves, QorWorldNode::kRoleLeaf, 18,
                                   QorNodeProperties::CreateForTag(QorNodeProperties::kTagCurves));
        n->SetName(name);
        world.GetRoot()->AddChild(n);
        nodes.push_back(n);
        const QorModifierDescriptor* descriptor = Descriptor(QorModifierCtrCurves::kClassId);
        auto* ctor = static_cast<QorModifierCtrCurves*>(descriptor->Create(&n->GetStack(), 0));
        n->GetStack().Append(ctor, descriptor, -1);
        QorCurves* curves = QorModifierCtrCurves::CreateCurves(n);
        resources.Add(curves);
        ctor->SetResource(curves);
        SetLines(n, lines, degree);
        return n;
    }
    // Replaces the node's curves and evaluates its stack (and so its dependents).
    void SetLines(QorWorldNode* n, const std::vector<Polyline>& lines, int degree = 1) {
        auto* ctor = static_cast<QorModifierCtrCurves*>(n->GetStack().GetEntry(0)->modifier);
        QorCurves* curves = ctor->GetResource();
        curves->ClearCurves();
        for (const Polyline& line : lines)
            curves->AddCurve(Line(line, degree));
        n->GetStack().Evaluate();
    }
    // The constructor on the Object node with the Curves node as its first source, evaluated.
    template <typename T> T* BuildOn(QorWorldNode* source, int index = QorModifierCtrSourced::kFirst) {
        T* ctor = Build<T>();
        if (source != nullptr)
            ctor->SetSourceNode(index, source->GetId());
        node->GetStack().Evaluate();
        return ctor;
    }
};

class FixedPicker : public QorNodePicker {
public:
    QorWorldNode* PickNode(int32_t, int32_t) override { return node; }
    QorWorldNode* node = nullptr;
};

} // namespace source_test
