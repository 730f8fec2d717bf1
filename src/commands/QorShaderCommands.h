#pragma once

#include "command/QorScriptDispatch.h"
#include "commands/QorCurrentResource.h"
#include "core/QorString.h"

#include <cstdint>

class QorGlobal;
class QorScriptContext;
class QorShader;

// The "shaders." class words: load and save shader files, compile, create, copy, select and
// rename a shader, add source lines and declare inputs. None opens an undo record.
//
// The current shader is held by a counted reference and looked up in the scene on every use: once
// the scene no longer holds it, the words that need it answer "No shader is selected.". A script
// run starts without one.
class QorShaderCommands : public QorScriptClassObject {
public:
    enum Word : int32_t {
        kLoad = 1,
        kSave,
        kCompile,
        kCreate,
        kCopy,
        kSelect,
        kRename,
        kAddCode,
        kLoadCode,
        kInput,
    };
    static constexpr const char* kNoShader = "No shader is selected.";

    explicit QorShaderCommands(QorGlobal& global) : global_(global) {}
    QorShaderCommands(const QorShaderCommands&) = delete;
    QorShaderCommands& operator=(const QorShaderCommands&) = delete;
    ~QorShaderCommands() override;

    int ScriptCommand(QorScriptContext& context) override;
    void ResetState() override { SetCurrent(nullptr); }

    QorShader* GetCurrent() const;

private:
    void SetCurrent(QorShader* shader);
    void AddAndSelect(QorShader* shader);

    int Load(QorScriptContext& context);
    int Save(QorScriptContext& context, QorShader& shader);
    int Select(QorScriptContext& context);
    int LoadCode(QorScriptContext& context, QorShader& shader);
    int Input(QorScriptContext& context, QorShader& shader);

    QorGlobal& global_;
    QorCurrentResource<QorShader> current_;
};
