/*
 * Checks that starting an engine installs the shared services which the scene, texture and
 * controller classes reach through static getters, and that ending it takes them away again. Both
 * tests walk one table that pairs a class's getter with the engine member it should lead to. The
 * first compares the two while an engine lives. The second asks the getters alone once the engine
 * is gone, so it must not touch the engine's side of the table. A new service needs just a row
 * here to be covered by both.
 */
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorCurves.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfacePolygonal.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureRegistry.h"
#include "textures/QorTextureSources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every service a class says the global engine object installs: what the class answers, and what
// the engine object holds for it.
struct Service {
    // Shown when a check fails, and also used by the second test to pick out the one row that is
    // not null afterwards.
    const char* name;
    // A plain function pointer, which the captureless lambdas in the table convert to. Returning
    // const void* lets rows of unrelated types be compared by address.
    const void* (*installed)();
    const void* (*expected)(QorGlobal& global);
};

// Both sides of a row must be converted from the same pointer type. The undo sink shows why: the
// history manager is cast to its sink base first, since a base part may lie at another address
// than the whole object.
const Service kServices[] = {
    {"bus", [] { return static_cast<const void*>(QorMessageManager::Global()); },
     [](QorGlobal& g) { return static_cast<const void*>(&g.GetBus()); }},
    {"editing state", [] { return static_cast<const void*>(QorStructGlobal::Global()); },
     [](QorGlobal& g) { return static_cast<const void*>(g.GetEditingState()); }},
    {"modifier registry", [] { return static_cast<const void*>(&QorModifierStack::GetRegistry()); },
     [](QorGlobal& g) { return static_cast<const void*>(&g.GetModifierRegistry()); }},
    {"modifier history", [] { return static_cast<const void*>(QorModifier::GetHistoryManager()); },
     [](QorGlobal& g) { return static_cast<const void*>(&g.GetHistory()); }},
    {"modifier event log", [] { return static_cast<const void*>(QorModifier::GetEventLog()); },
     [](QorGlobal& g) { return static_cast<const void*>(&g.GetEventLog()); }},
    {"surface history", [] { return static_cast<const void*>(QorSurface::GetHistoryManager()); },
     [](QorGlobal& g) { return static_cast<const void*>(&g.GetHistory()); }},
    {"curves history", [] { return static_cast<const void*>(QorCurves::GetHistoryManager()); },
     [](QorGlobal& g) { return static_cast<const void*>(&g.GetHistory()); }},
    {"render materials", [] { return static_cast<const void*>(QorSurfacePolygonal::GetResourceManager()); },
     [](QorGlobal& g) { return static_cast<const void*>(&g.GetResourceManager()); }},
    {"texture history", [] { return static_cast<const void*>(QorTextureDefinition::GetHistoryManager()); },
     [](QorGlobal& g) { return static_cast<const void*>(&g.GetHistory()); }},
    {"texture image paths", [] { return static_cast<const void*>(QorTextureDefinition::GetImagePathList()); },
     [](QorGlobal& g) { return static_cast<const void*>(g.GetImagePaths()); }},
    {"texture sources", [] { return static_cast<const void*>(QorTextureSources::GetResourceManager()); },
     [](QorGlobal& g) { return static_cast<const void*>(&g.GetResourceManager()); }},
    {"controller undo sink", [] { return static_cast<const void*>(QorController::GetUndoSink()); },
     [](QorGlobal& g) { return static_cast<const void*>(static_cast<QorControllerUndoSink*>(&g.GetHistory())); }},
};

TEST(QorEngineServicesTest, TheStartUpInstallsEveryServiceItsClassesExpect) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    for (const Service& service : kServices) {
        SCOPED_TRACE(service.name);
        // Checked apart from the equality below, which two null pointers would also satisfy.
        EXPECT_NE(service.installed(), nullptr);
        EXPECT_EQ(service.installed(), service.expected(global));
    }
    // The environment's texture and medium-material words look names up in the scene's resources.
    EXPECT_EQ(global.GetEnvironment()->GetResources(), &global.GetResourceManager());
    // Get() answers a reference, so the registry is compared here by address and has no row in the
    // table, where the second test would expect null.
    EXPECT_EQ(&QorTextureRegistry::Get(), &global.GetTextureRegistry());
}

TEST(QorEngineServicesTest, TheEngineTakesItsServicesBackWhenItEnds) {
    { QorEngine engine; }
    // Asks only for what the classes answer now; expected() would need a living engine.
    for (const Service& service : kServices) {
        SCOPED_TRACE(service.name);
        if (std::string(service.name) == "modifier registry")
            continue; // falls back on the built-in table, never null
        EXPECT_EQ(service.installed(), nullptr);
    }
}

} // namespace
