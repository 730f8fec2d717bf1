#pragma once

#include <cstdint>

class QorScriptContext;

// What the interpreter hands a command to. The subsystems that own the commands register their
// handlers and class objects with the interpreter; a word whose handler is not registered is not
// processed.
//
// Both answer 1 when the command was carried out, 0 when the word is not their own, and -1 after a
// failure whose text they left in the context (QorScriptContext::SetError). They read their
// parameters through the context first and change anything only when
// QorScriptContext::ShouldExecute holds, so that test mode parses and changes nothing.

// One of the eight command handler blocks. The command word has already been taken off the line;
// id is its keyword id, always one of the block's own.
class QorScriptCommandHandler {
public:
    virtual ~QorScriptCommandHandler() = default;
    virtual int HandleCommand(QorScriptContext& context, int32_t id) = 0;
};

// The object behind a class word ("materials", "shaders", ...). The class word and the operator
// after it have already been taken off the line; the object reads its second word itself.
class QorScriptClassObject {
public:
    virtual ~QorScriptClassObject() = default;
    virtual int ScriptCommand(QorScriptContext& context) = 0;
    // Forgets what it remembers between commands; a script run starts with this.
    virtual void ResetState() {}
};
