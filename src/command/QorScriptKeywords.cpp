/*
 * Translates script words into numeric ids and back. A word's id is its position in its table plus
 * 1, which leaves 0 to mean an unknown word, and ids are only meaningful together with their
 * table. Look-ups ignore ASCII case and go through hash indexes built once on first use, while
 * GetWord and GetWordCount read the tables directly. Command ids are also grouped into ranges, one
 * for each handler block, so the order of the command table and those ranges must be changed
 * together.
 */
#include "command/QorScriptKeywords.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Ids follow the order of the words; the handler blocks below cut this table into runs.
constexpr std::array<const char*, 140> kCommands = {
    // 1 to 7: time and exit
    "time", "timestart", "timeend", "timeplaybackstart", "timeplaybackend", "deletekey", "exit",
    // 8 to 27: edit modes and views
    "dir", "mode", "togglepivot", "lockpivot", "viewtype", "viewcamera", "viewlight", "vieworbit", "viewfreeze", "snap",
    "snapangle", "snapscale", "show", "selectable", "shading", "shadingspecular", "shadingedgedfaces",
    "shadinglaseroverlay", "shadinglaseroutput", "lighting",
    // 28 to 63: system, windows, undo and render
    "undo", "redo", "clearhistory", "recentcommands", "setuppreferences", "toolxform", "toolarraycubic",
    "toolarraycircular", "toolalign", "toolspacing", "toolmerge", "toolboolean", "toggledocking", "toggletoolbox",
    "togglestatustoolbar", "togglemodelingtoolbar", "toggleanimationtoolbar", "togglestatusbar", "togglesidetoolbar",
    "switchviews", "windowshader", "windowanimation", "windowoutliner", "windowscript", "setuprender",
    "setupenviorment", "viewphotons", "render", "about", "debugd3dtoggle", "debugnodes", "debugevents", "debugscript",
    "debugprofiler", "crashloadevents", "crashloadscripts",
    // 64 to 78: files
    "new", "open", "save", "saveas", "runscript", "import3ds", "importase", "importraw", "importobj", "importstl",
    "importx", "exportobj", "exportpov", "exportase", "exportstl",
    // 79 to 104: nodes
    "select", "selectchildindex", "selectchildname", "rename", "color", "parent", "group", "csgadd", "csgsub", "csgand",
    "copy", "delete", "swap", "collapse", "resetxform", "freezexform", "parameters", "sort", "sortflags", "key", "move",
    "scale", "rotate", "pivot", "visible", "properties",
    // 105 to 122: transformation stack
    "trselectindex", "trselectname", "trselectctr", "trselectnext", "trselectprev", "tradd", "trremove", "trenable",
    "trcache", "trendresult", "trcollapse", "trcollapseall", "trmovedown", "trmoveup", "trrename", "trkey",
    "trsetvalue", "trupdate",
    // 123 to 133: surfaces
    "srselectindex", "srselectid", "srselectname", "srselectall", "srrename", "srmaterial", "srsmooth", "srflipnormals",
    "srdoublesided", "srshowbox", "sruvwadjust",
    // 134
    "create",
    // 135 to 140: class words ("enviorment" is the language's own spelling)
    "rendersetup", "enviorment", "shaders", "textures", "materials", "anieditor"};

// Both ends are inclusive, and the entries are indexed by QorScriptHandlerBlock. "select" has id
// 79 and so falls into the fifth range. Inserting a command shifts every id after it, so the later
// ranges have to move too. Ids 135 to 140, the class words, belong to no block.
constexpr std::array<QorScriptIdRange, HandlerBlockCount> kBlocks = {
    {{1, 7}, {8, 27}, {28, 63}, {64, 78}, {79, 104}, {105, 122}, {123, 133}, {134, 134}}};

// Numbered from 1 independently of the commands: "rename" is 7 here but 82 among the commands.
constexpr std::array<const char*, 10> kShaderCommands = {"load",   "save",   "compile", "create",   "copy",
                                                         "select", "rename", "addcode", "loadcode", "input"};

// Words in all the tables must be lower case, because a look-up lowers only the typed word and
// compares it with the entry as it stands.
constexpr std::array<const char*, 11> kTextureCommands = {"load",   "save", "key",    "create",     "copy",    "select",
                                                          "rename", "type", "filter", "filtersize", "setvalue"};

// The spellings are what scripts must contain, so correcting one would make existing scripts fail
// to find the word.
constexpr std::array<const char*, 31> kMaterialCommands = {
    "load",           "save",          "key",           "create",           "copy",        "select",
    "rename",         "setmode",       "setshader",     "setvalue",         "previewtype", "previewcolor",
    "previewtexture", "previewres",    "previewupdate", "previewupdateall", "ior",         "ambient",
    "glowcolor",      "glowintensity", "mediadistance", "mediarrange",      "mediajitter", "mediamaxaa",
    "mediaaathr",     "mediadensity",  "subenable",     "subreflectance",   "subtrans",    "subanisotropy",
    "submaxerror"};

// Ids run across the rows: "polyplane" is 1, "sphere" 31 and "camera" 45. Reordering the words
// renumbers them for every user of the ids.
constexpr std::array<const char*, 45> kCreateObjects = {
    "polyplane",    "polycube",   "polycone",     "polycylinder",     "polysphere",  "polytorus",
    "polyteapot",   "polybevel",  "polybirail",   "polyextrude",      "polylathe",   "polyloft",
    "polyplanar",   "polycookie", "polytext",     "rawplane",         "rawtetra",    "rawcube",
    "nurbsplane",   "nurbscube",  "nurbscone",    "nurbscylinder",    "nurbssphere", "nurbstorus",
    "nurbsteapot",  "nurbsbevel", "nurbsbirail",  "nurbsextrude",     "nurbslathe",  "nurbsloft",
    "sphere",       "quadric",    "torus",        "heightfield",      "curves",      "morphcurves",
    "morphobjects", "boolean",    "lightambient", "lightdirectional", "lightpoint",  "lightspot",
    "lightobject",  "lightsky",   "camera"};

// Every slot of each table holds a word short enough for the look-up's buffer.
template <size_t N> constexpr bool AllWordsPresent(const std::array<const char*, N>& table) {
    // An array given fewer words than its declared size is filled up with null pointers, so the
    // null test catches a size that was raised without adding a word. The limit of 64 must match
    // the buffer in WordIndex::Lookup.
    for (const char* word : table)
        if (word == nullptr || std::char_traits<char>::length(word) >= 64)
            return false;
    return true;
}
// A new table has to be added here as well, since the look-up's buffer relies on this bound.
static_assert(AllWordsPresent(kCommands) && AllWordsPresent(kShaderCommands) && AllWordsPresent(kTextureCommands) &&
              AllWordsPresent(kMaterialCommands) && AllWordsPresent(kCreateObjects));

// A view that hides the differing array sizes. It owns nothing; the tables it points into live as
// long as the program.
struct WordTable {
    const char* const* words;
    int32_t count;
};

WordTable GetTable(QorScriptKeywords::Table table) {
    switch (table) {
    case QorScriptKeywords::Commands:
        return {kCommands.data(), static_cast<int32_t>(kCommands.size())};
    case QorScriptKeywords::ShaderCommands:
        return {kShaderCommands.data(), static_cast<int32_t>(kShaderCommands.size())};
    case QorScriptKeywords::TextureCommands:
        return {kTextureCommands.data(), static_cast<int32_t>(kTextureCommands.size())};
    case QorScriptKeywords::MaterialCommands:
        return {kMaterialCommands.data(), static_cast<int32_t>(kMaterialCommands.size())};
    case QorScriptKeywords::CreateObjects:
        return {kCreateObjects.data(), static_cast<int32_t>(kCreateObjects.size())};
    }
    // Reached only for a value outside the enum. With a count of 0, GetWordCount answers 0 and
    // GetWord null.
    return {nullptr, 0};
}

// A table's words indexed once, so that a command costs one hash look-up rather than a walk of
// 140 comparisons.
class WordIndex {
public:
    explicit WordIndex(QorScriptKeywords::Table table) {
        const WordTable words = GetTable(table);
        for (int32_t i = 0; i < words.count; ++i) {
            // The keys are views of the string literals, so the index copies no text.
            const std::string_view word(words.words[i]);
            if (word.size() > longest_)
                longest_ = word.size();
            // Stores the id rather than the array index. Should a word stand in a table twice,
            // emplace keeps the first id.
            ids_.emplace(word, i + 1);
        }
    }

    int32_t Lookup(const QorString& word) const {
        const size_t n = static_cast<size_t>(word.GetLength());
        // Saves hashing a word that cannot match, and also protects the buffer below: longest_ is
        // at most 63. An empty word passes, finds no entry and gives 0.
        if (n > longest_)
            return 0;
        // Never terminated; the view built from it carries the length.
        char lowered[64];
        const char* s = word.GetBuffer();
        // Folds A to Z and leaves other bytes alone, so "Select" becomes "select" and yields 79.
        for (size_t i = 0; i < n; ++i)
            lowered[i] = (s[i] >= 'A' && s[i] <= 'Z') ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        const auto found = ids_.find(std::string_view(lowered, n));
        return found != ids_.end() ? found->second : 0;
    }

private:
    std::unordered_map<std::string_view, int32_t> ids_;
    size_t longest_ = 0;
};

int32_t LookupIn(QorScriptKeywords::Table table, const QorString& word) {
    // Built on the first look-up of any kind, for all five tables at once; the language makes this
    // initialisation safe across threads. The entries must stand in the order of the enum's
    // values, because table indexes the array directly.
    static const WordIndex indexes[] = {
        WordIndex(QorScriptKeywords::Commands), WordIndex(QorScriptKeywords::ShaderCommands),
        WordIndex(QorScriptKeywords::TextureCommands), WordIndex(QorScriptKeywords::MaterialCommands),
        WordIndex(QorScriptKeywords::CreateObjects)};
    // There is no range check: the functions below pass only the five named tables.
    return indexes[table].Lookup(word);
}

} // namespace

namespace QorScriptKeywords {

QorScriptIdRange GetBlockRange(QorScriptHandlerBlock block) {
    if (block < 0 || block >= HandlerBlockCount)
        return {0, -1};
    return kBlocks[static_cast<size_t>(block)];
}

// Also finds the class words, so a result above 134 is a known word without a handler block.
int32_t LookupCommand(const QorString& word) {
    return LookupIn(Commands, word);
}

int32_t LookupShaderCommand(const QorString& word) {
    return LookupIn(ShaderCommands, word);
}

int32_t LookupTextureCommand(const QorString& word) {
    return LookupIn(TextureCommands, word);
}

// For example, "ior" gives 17, and a word known only to another table gives 0.
int32_t LookupMaterialCommand(const QorString& word) {
    return LookupIn(MaterialCommands, word);
}

int32_t LookupCreateCommand(const QorString& word) {
    return LookupIn(CreateObjects, word);
}

// The count is also the highest valid id, so a walk over the words runs from 1 to the count
// inclusive.
int32_t GetWordCount(Table table) {
    return GetTable(table).count;
}

// The reverse of a look-up: id 79 in Commands reads slot 78, "select". The result is a string
// literal that the caller must not free, and null for 0, so the id of an unknown word can be
// passed in.
const char* GetWord(Table table, int32_t id) {
    const WordTable words = GetTable(table);
    if (id < 1 || id > words.count)
        return nullptr;
    return words.words[id - 1];
}

} // namespace QorScriptKeywords
