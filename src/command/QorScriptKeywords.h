#pragma once

#include "core/QorString.h"

#include <cstdint>

// The word tables of the command language. Each is a list of lower-case words whose ids run from 1
// in the order written; a word is looked up after lowering it, and 0 means "not in the table".

// The eight command handlers, in the order the interpreter offers them a command.
enum QorScriptHandlerBlock : int32_t {
    TimeCommands = 0,  // ids 1 to 7
    ViewCommands,      // 8 to 27
    SystemCommands,    // 28 to 63
    FileCommands,      // 64 to 78
    NodeCommands,      // 79 to 104
    TransformCommands, // 105 to 122
    SurfaceCommands,   // 123 to 133
    CreateCommand,     // 134
    HandlerBlockCount
};

// The class words ("rendersetup" ... "anieditor"), ids 135 to 140 in this order.
enum QorScriptClassWord : int32_t {
    ClassRenderSetup = 0,
    ClassEnviorment,
    ClassShaders,
    ClassTextures,
    ClassMaterials,
    ClassAniEditor,
    ClassWordCount
};

struct QorScriptIdRange {
    int32_t first;
    int32_t last;
    bool Contains(int32_t id) const { return id >= first && id <= last; }
};

namespace QorScriptKeywords {

constexpr int32_t kCommandCount = 140;
constexpr int32_t kCreateId = 134;
constexpr int32_t kFirstClassId = 135;
constexpr int32_t kLastClassId = 140;

// The ids of a handler block.
QorScriptIdRange GetBlockRange(QorScriptHandlerBlock block);

// The lookups, 0 when the word is not in the table.
int32_t LookupCommand(const QorString& word);
int32_t LookupShaderCommand(const QorString& word);
int32_t LookupTextureCommand(const QorString& word);
int32_t LookupMaterialCommand(const QorString& word);
int32_t LookupCreateCommand(const QorString& word);

// The tables themselves: the word of an id (null outside 1 .. count) and the number of words.
enum Table { Commands, ShaderCommands, TextureCommands, MaterialCommands, CreateObjects };
int32_t GetWordCount(Table table);
const char* GetWord(Table table, int32_t id);

} // namespace QorScriptKeywords
