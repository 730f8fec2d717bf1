#pragma once

// A fixture for words on nodes whose constructor takes curves: a curves node's polyline is set
// in place, as the curves editor would, since no word draws one.

#include "commands/CommandsTestSupport.h"
#include "constructors/QorModifierCtrCurves.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <string>

namespace commands_test {

class CurvesNodeFixture : public CommandsFixture {
protected:
    QorWorldNode* Node(const char* name) const { return global.GetWorld()->FindNodeByName(QorString(name), false); }
    template <typename T> T* Constructor(const char* name) const {
        QorWorldNode* node = Node(name);
        return node != nullptr && node->GetStack().GetCount() > 0
                   ? dynamic_cast<T*>(node->GetStack().GetEntry(0)->modifier)
                   : nullptr;
    }
    // A curves node holding one open polyline of `points` points, shifted by `offset`.
    void MakeProfile(const char* name, int points, double offset = 0.0) {
        ASSERT_TRUE(Run(std::string("create curves \"") + name + "\"").done);
        auto* constructor = Constructor<QorModifierCtrCurves>(name);
        ASSERT_NE(constructor, nullptr);
        auto* curve = new QorCurve();
        curve->SetDegree(1);
        curve->SetKnotType(QorCurve::kClampedKnots);
        for (int i = 0; i < points; ++i) {
            QorControlPoint point;
            point.SetPosition(QorVector(1.0 + 0.1 * i + offset, i * 0.25, offset, 1.0));
            curve->AddControlPoint(point);
        }
        curve->RebuildKnots();
        constructor->GetResource()->AddCurve(curve);
        Node(name)->GetStack().Evaluate();
    }
};

} // namespace commands_test
