#pragma once

#include <functional>
#include <memory>

class QorCommandTable;
class QorGlobal;
class QorShaderUndoRedoAgent;

// The object the application builds before it stands between the shader undo agent and the global
// engine object (the application object); the engine only owns and destroys it.
class QorEngineApplication {
public:
    virtual ~QorEngineApplication() = default;
};

// The engine start-up: builds the program's static objects explicitly, in this order, and destroys
// them in the reverse order: the shader undo agent, the application (when a factory is given), the
// global engine object, the maths (the random generator seeded once), the command table with its
// defaults. main() holds one for the whole run; tests hold their own. Only one may live at a time.
class QorEngine {
public:
    using ApplicationFactory = std::function<std::unique_ptr<QorEngineApplication>()>;

    explicit QorEngine(const ApplicationFactory& makeApplication = {});
    QorEngine(const QorEngine&) = delete;
    QorEngine& operator=(const QorEngine&) = delete;
    ~QorEngine();

    QorShaderUndoRedoAgent& GetShaderUndoAgent() { return *shaderUndoAgent_; }
    QorEngineApplication* GetApplication() const { return application_.get(); }
    QorGlobal& GetGlobal() { return *global_; }
    QorCommandTable& GetCommandTable() { return *commandTable_; }

private:
    std::unique_ptr<QorShaderUndoRedoAgent> shaderUndoAgent_;
    std::unique_ptr<QorEngineApplication> application_;
    std::unique_ptr<QorGlobal> global_;
    std::unique_ptr<QorCommandTable> commandTable_;
};
