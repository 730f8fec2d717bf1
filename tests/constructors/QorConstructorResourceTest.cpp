/*
 * Runs one scenario over four constructors that hold a resource: camera, light, editable and
 * curves. A table gives each a function that builds it on a fresh node and one that reads the
 * resource it holds, so the loop needs no knowledge of the types. The resource is removed from the
 * manager first and the constructor from its stack second; that order leaves the constructor to be
 * torn down after its resource has gone.
 */
#include "constructors/QorModifierCtrCamera.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrLight.h"
#include "ConstructorTestSupport.h"
#include "core/QorResourceManager.h"
#include "scene/QorCamera.h"
#include "scene/QorCurves.h"
#include "scene/QorLight.h"
#include "scene/QorObject.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using constructor_test::ConstructorFixture;
using HeldResource = ConstructorFixture;

// Every constructor that holds a resource keeps one rule: a resource the manager has let go of
// (a new scene, the end of the program) is never reached again, and letting go of it afterwards
// reads nothing already freed.
TEST_F(HeldResource, OneTheManagerLetGoOfIsNeverReached) {
    const struct {
        const char* name;
        std::function<QorModifier*(QorWorldNode*)> build;
        std::function<QorResource*(QorModifier*)> held;
    } holders[] = {
        {"camera", [this](QorWorldNode* n) -> QorModifier* { return Build<QorModifierCtrCamera>(n); },
         [](QorModifier* m) -> QorResource* { return static_cast<QorModifierCtrCamera*>(m)->GetCamera(); }},
        {"light", [this](QorWorldNode* n) -> QorModifier* { return Build<QorModifierCtrLight>(n); },
         [](QorModifier* m) -> QorResource* { return static_cast<QorModifierCtrLight*>(m)->GetLight(); }},
        {"editable",
         [this](QorWorldNode* n) -> QorModifier* {
             auto* ctor = Build<QorModifierCtrCollapsed>(n);
             ctor->BuildQuickEditPlane();
             return ctor;
         },
         [](QorModifier* m) -> QorResource* { return static_cast<QorModifierCtrCollapsed*>(m)->GetResource(); }},
        {"curves",
         [this](QorWorldNode* n) -> QorModifier* {
             // Unlike the other three, this constructor is handed its resource, which must be
             // registered first so that the manager can find and remove it by id.
             auto* ctor = Build<QorModifierCtrCurves>(n);
             QorCurves* curves = QorModifierCtrCurves::CreateCurves(n);
             resources.Add(curves);
             ctor->SetResource(curves);
             return ctor;
         },
         [](QorModifier* m) -> QorResource* { return static_cast<QorModifierCtrCurves*>(m)->GetResource(); }},
    };
    for (const auto& h : holders) {
        QorWorldNode* n = AddNode(h.name);
        QorModifier* ctor = h.build(n);
        QorResource* resource = h.held(ctor);
        ASSERT_NE(resource, nullptr) << h.name;
        // The id is copied now because the resource must not be read once the manager has removed
        // it.
        const int32_t id = resource->GetId();
        EXPECT_EQ(resources.Find(id, false), resource) << h.name;
        ASSERT_TRUE(resources.Remove(id)) << h.name;
        // The constructor itself must report null here, before its own removal.
        EXPECT_EQ(h.held(ctor), nullptr) << h.name;
        ctor->MarkDeleted();
        n->GetStack().Remove(ctor); // lets go of the constructor and what it held
        EXPECT_EQ(resources.Find(id, false), nullptr) << h.name;
    }
}

} // namespace
