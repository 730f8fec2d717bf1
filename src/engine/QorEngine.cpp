/*
 * Builds the engine's long-lived objects, links them by raw pointer, then unlinks and frees them.
 * A link is made once both ends exist and cut before its target is freed. Trace notes precede
 * construction and follow destruction, which is why the destructor resets the members by hand.
 */
#include "engine/QorEngine.h"

#include "command/QorCommandTable.h"
#include "engine/QorGlobal.h"
#include "engine/QorShippedShaders.h"
#include "platform/QorPaths.h"
#include "core/QorRandom.h"
#include "core/QorStartupTrace.h"
#include "shading/QorShaderUndoRedoAgent.h"

QorEngine::QorEngine(const ApplicationFactory& makeApplication) {
    QorStartupTrace::Note("QorShaderUndoRedoAgent", true);
    shaderUndoAgent_ = std::make_unique<QorShaderUndoRedoAgent>();
    if (makeApplication) {
        QorStartupTrace::Note("CCorvaneApp", true);
        application_ = makeApplication();
    }
    QorStartupTrace::Note("QorGlobal", true);
    global_ = std::make_unique<QorGlobal>();
    // The agent is built first, so it can get the history and resource manager only once the
    // global object exists.
    shaderUndoAgent_->SetServices(&global_->GetHistory(), &global_->GetResourceManager());
    QorShippedShaders::Install(QorPaths::DataFolder(), &global_->GetEventLog());
    QorStartupTrace::Note("QorMath", true);
    QorRandom::Seed(QorRandom::kStartSeed);
    QorStartupTrace::Note("QorCommandTable", true);
    commandTable_ = std::make_unique<QorCommandTable>();
    QorInstallCommandTable(commandTable_.get());
    global_->GetKeyboardManager().SetCommandTable(commandTable_.get());
}

QorEngine::~QorEngine() {
    global_->GetKeyboardManager().SetCommandTable(nullptr);
    QorInstallCommandTable(nullptr);
    commandTable_.reset();
    QorStartupTrace::Note("QorCommandTable", false);
    QorStartupTrace::Note("QorMath", false);
    // The agent outlives the global object, so its pointers into that object are cleared before
    // the reset below.
    shaderUndoAgent_->SetServices(nullptr, nullptr);
    global_.reset();
    QorStartupTrace::Note("QorGlobal", false);
    if (application_) {
        application_.reset();
        QorStartupTrace::Note("CCorvaneApp", false);
    }
    shaderUndoAgent_.reset();
    QorStartupTrace::Note("QorShaderUndoRedoAgent", false);
}
