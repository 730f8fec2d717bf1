// The standing sweep: every command word that acts on a whole object, node list, key list or resource
// list, timed at N and 3N of its count, with the ratio of the two (linear: 3; flagged above 3.6).
// The counts:
//   surfaces   one object of N one-face OBJ groups (each group a surface of the object)
//   keys       one node with K keys, made by a script of "time i; move; key" lines
//   materials  N materials made by "materials.create"
//   textures   N textures made by "textures.create"
//   nodes      N objects of one face each
//   children   the same N objects, as the children of their one group
//   lines      N command lines, one at a time or by "runscript"
// Each figure is one word (or one run of words) in a child process of its own with a fresh engine and
// the scene built for it; only the word is timed, as processor time of the child (every thread, user
// and kernel: a loaded machine disturbs it less than the wall clock). The ratios of the user-space part
// and of the wall clock are printed beside. A figure under a second is the least of three runs.
//
// Settings (environment, or the flag of the same meaning):
//   VANTOR_SWEEP_SCALE=x  / --sweep_scale=x   every N times x (default 1)
//   VANTOR_SWEEP_9N=1     / --sweep_9n        also 9N, and the ratio 9N / 3N
//   VANTOR_SWEEP_LIMIT=s  / --sweep_limit=s   a run still going after s seconds is stopped (default 120)
//   VANTOR_SWEEP_SKIP=s   / --sweep_skip=s    no larger size after one that took more than s (default 20)
// --benchmark_filter=<regex> picks operations by name ("surfaces/", "exportstl", ...).

#include "command/QorScriptManager.h"
#include "commands/QorCommandHandlers.h"
#include "core/QorController.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorRenderHeadless.h"
#include "render/QorRenderSettings.h"
#include "scene/QorNodeHierarchy.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/EngineChild.h"
#include "support/ProcessFigures.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Settings {
    double scale = 1.0;
    bool nineN = false;
    unsigned limit = 120;
    double skip = 20.0;
};

Settings& TheSettings() {
    static Settings settings;
    return settings;
}

std::string Folder() {
    static const std::string folder = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("vantor-scale-sweep-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// The engine of one child: its words, and the first failure met (the word and the engine's answer).
class Session {
public:
    explicit Session(QorGlobal& global) : global_(global) {}

    QorGlobal& Global() { return global_; }

    bool Run(const std::string& line) {
        QorString result;
        if (global_.GetScriptManager().ExecuteWithResult(QorString(line.c_str()), result))
            return true;
        if (failure_.empty())
            failure_ = line.substr(0, 60) + ": " + result.ToStdString();
        return false;
    }

    // Lines written to a script file and run by "runscript": one word for the whole list. A statement
    // of a script ends at its ';', not at the end of its line.
    bool RunScript(const std::string& name, const std::vector<std::string>& lines) {
        WriteScript(name, lines);
        return RunWritten(name);
    }

    static void WriteScript(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream out(ScriptPath(name), std::ios::binary);
        for (const std::string& line : lines)
            out << line << "\n";
    }

    bool RunWritten(const std::string& name) { return Run("runscript -file " + Quoted(ScriptPath(name))); }

    static std::string ScriptPath(const std::string& name) { return Folder() + "/" + name + ".ysl"; }

    bool Fail(const std::string& why) {
        if (failure_.empty())
            failure_ = why;
        return false;
    }

    const std::string& Failure() const { return failure_; }

private:
    QorGlobal& global_;
    std::string failure_;
};

// --- the scenes ---------------------------------------------------------------------------------

std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = Folder() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// One object of `n` one-face groups over one triangle's corners, imported and selected.
bool SurfacesObject(Session& s, int n) {
    // Large enough to fill the default camera's view.
    std::string text = "v -20 -20 0\nv 20 -20 0\nv 0 20 0\n";
    for (int g = 0; g < n; ++g)
        text += "g G" + std::to_string(g) + "\nf 1 2 3\n";
    const std::string path = WriteFile("surfaces-" + std::to_string(n) + ".obj", text);
    return s.Run("importobj -file " + Quoted(path)) && s.Run("select -allobjects");
}

// `n` objects of one face each, under the one group node the import makes above them; none selected.
bool NodeList(Session& s, int n) {
    std::string text;
    for (int o = 0; o < n; ++o) {
        const int first = 3 * o + 1;
        text += "o O" + std::to_string(o) + "\nv " + std::to_string(o) + " 0 0\nv " + std::to_string(o) + ".5 0 0\nv " +
                std::to_string(o) + " 1 0\nf " + std::to_string(first) + " " + std::to_string(first + 1) + " " +
                std::to_string(first + 2) + "\n";
    }
    const std::string path = WriteFile("nodes-" + std::to_string(n) + ".obj", text);
    return s.Run("importobj -file " + Quoted(path)) && s.Run("select -none");
}

constexpr const char* kSelectImportGroup = "select \"Wavefront OBJ Import\"";

std::vector<std::string> KeyLines(int keys) {
    std::vector<std::string> lines;
    for (int k = 1; k <= keys; ++k)
        lines.push_back("time " + std::to_string(k) + "; move <0.01, 0, 0>; key;");
    return lines;
}

// A key of the bend's angle at each of K times.
std::vector<std::string> ModifierKeyLines(int keys) {
    std::vector<std::string> lines;
    for (int k = 1; k <= keys; ++k)
        lines.push_back("time " + std::to_string(k) + "; trsetvalue angle " + std::to_string(k % 90) + "; trkey;");
    return lines;
}

// A key of material "Keyed" at each of K times. A script starts without a current material.
std::vector<std::string> MaterialKeyLines(int keys) {
    std::vector<std::string> lines = {"materials.select Keyed;"};
    for (int k = 1; k <= keys; ++k)
        lines.push_back("time " + std::to_string(k) + "; materials.key;");
    return lines;
}

// One box, selected, with the time bar long enough for `keys` keys one frame apart.
bool KeyedNodeReady(Session& s, int keys) {
    return s.Run("timeend " + std::to_string(keys + 10)) && s.Run("create polyCube") && s.Run("select -allobjects");
}

// The most keys a track of the selected node holds.
int KeysOfSelected(Session& s) {
    QorGlobal& global = s.Global();
    const QorWorldNode* node = QorNodeHierarchy::GetSelectedNode(*global.GetWorld(), global.GetSelection());
    int most = 0;
    if (node != nullptr) {
        const QorNodeXForm& xform = node->GetTransform();
        for (int i = 0; i < xform.GetCount(); ++i)
            if (const QorController* track = xform.GetAt(i))
                most = std::max(most, static_cast<int>(track->GetKeyCount()));
    }
    return most;
}

bool KeysMade(Session& s, int keys) {
    const int made = KeysOfSelected(s);
    return made >= keys || s.Fail("keys: " + std::to_string(made) + " made of " + std::to_string(keys));
}

bool KeyedNode(Session& s, int keys) {
    return KeyedNodeReady(s, keys) && s.RunScript("keys", KeyLines(keys)) && KeysMade(s, keys) && s.Run("time 0");
}

std::vector<std::string> Numbered(const std::string& head, int n) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        lines.push_back(head + std::to_string(i) + ";");
    return lines;
}

// Each resource list ends with a check that its last one was made.
bool MaterialsMade(Session& s, int n) {
    return s.Run("materials.select M" + std::to_string(n - 1));
}

bool TexturesMade(Session& s, int n) {
    return s.Run("textures.select T" + std::to_string(n - 1));
}

bool Materials(Session& s, int n) {
    return s.RunScript("materials", Numbered("materials.create M", n)) && MaterialsMade(s, n);
}

bool Textures(Session& s, int n) {
    return s.RunScript("textures", Numbered("textures.create T", n)) && TexturesMade(s, n);
}

bool OneBox(Session& s) {
    return s.Run("create polyCube") && s.Run("select -allobjects");
}

// Saved to a file and the scene made new again, for an "open" to follow.
bool SavedAndNew(Session& s, const std::string& name) {
    return s.Run("saveas -file " + Quoted(Folder() + "/" + name + ".yvf")) && s.Run("new");
}

bool OpenSaved(Session& s, const std::string& name) {
    return s.Run("open -file " + Quoted(Folder() + "/" + name + ".yvf"));
}

bool RunEach(Session& s, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (!s.Run(line))
            return false;
    return true;
}

// A frame of 160 × 120 by one render thread, to a file in the folder.
bool RenderReady(Session& s) {
    if (!s.Run("rendersetup.resolution 160 120") || !s.Run("rendersetup.format png") ||
        !s.Run("rendersetup.filename frame"))
        return false;
    s.Global().GetRenderSettings()->SetOutputFolder(QorString(Folder().c_str()));
    return true;
}

bool RenderOneThread(Session& s) {
    QorGlobal& global = s.Global();
    QorEngineRenderHost host(global);
    QorString reason;
    if (!QorRenderHeadless::Render({global.GetRenderSettings(), global.GetEnvironment(), global.GetWorld(), &host}, 1,
                                   nullptr, nullptr, &reason))
        return s.Fail("render: " + reason.ToStdString());
    return true;
}

// --- the operations -----------------------------------------------------------------------------

using Step = std::function<bool(Session&, int)>;

struct Operation {
    std::string name;
    std::string count;
    int n;
    Step setup;
    Step timed;
};

Step Word(const std::string& line) {
    return [line](Session& s, int) { return s.Run(line); };
}

// An export word, and a check that its file holds something.
Step Export(const std::string& line, const std::string& file) {
    return [line, file](Session& s, int) {
        const std::string path = Folder() + "/" + file;
        std::error_code error;
        std::filesystem::remove(path, error);
        if (!s.Run(line + " -file " + Quoted(path)))
            return false;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        return (!error && size > 0) || s.Fail(file + " is empty or missing");
    };
}

Step Words(std::vector<std::string> lines) {
    return [lines](Session& s, int) { return RunEach(s, lines); };
}

// Ten one-key edits, for a figure the clock can tell apart: line(i) gives the words of the i-th,
// statements cut at ';'.
Step TenTimes(std::function<std::string(int)> line) {
    return [line](Session& s, int) {
        for (int i = 0; i < 10; ++i) {
            const std::string words = line(i);
            size_t start = 0;
            while (start <= words.size()) {
                const size_t end = std::min(words.find(';', start), words.size());
                if (!s.Run(words.substr(start, end - start)))
                    return false;
                start = end + 2;
            }
        }
        return true;
    };
}

// A script of lines(n) written before the timing, and its run by "runscript", timed.
using Lines = std::function<std::vector<std::string>(int)>;

Step WriteScript(const std::string& name, Lines lines) {
    return [name, lines](Session&, int n) {
        Session::WriteScript(name, lines(n));
        return true;
    };
}

Step RunWritten(const std::string& name) {
    return [name](Session& s, int) { return s.RunWritten(name); };
}

// "select "Oi"; rename "Ri";" for each of n nodes.
std::vector<std::string> RenameLines(int n) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        lines.push_back("select \"O" + std::to_string(i) + "\"; rename \"R" + std::to_string(i) + "\";");
    return lines;
}

Lines NumberedLines(const std::string& head) {
    return [head](int n) { return Numbered(head, n); };
}

// `first` then `then`.
Step And(Step first, Step then) {
    return [first, then](Session& s, int n) { return first(s, n) && then(s, n); };
}

// A polygonal sphere of n horizontal segments and 3 vertical, its seams welded or not.
Step Sphere(bool weld) {
    return [weld](Session& s, int n) {
        return RunEach(s, {"create polysphere \"S\"", "trsetvalue vsegments 3",
                           "trsetvalue hsegments " + std::to_string(n),
                           std::string("trsetvalue weld ") + (weld ? "true" : "false")});
    };
}

// The names of the import group's children, in list order.
std::vector<std::string> ChildNames(Session& s) {
    std::vector<std::string> names;
    QorWorld& world = *s.Global().GetWorld();
    if (const QorWorldNode* group = world.FindNodeByName(QorString("Wavefront OBJ Import"), false))
        for (int i = 0; i < group->GetChildCount(); ++i)
            names.push_back(group->GetChild(i)->GetName().ToStdString());
    return names;
}

// A script of `words(name)` for each child of the import group in list order (but the last when
// `allButLast`), written before the timing.
Step EachChildScript(const std::string& script, std::function<std::string(const std::string&)> words,
                     bool allButLast = false) {
    return [script, words, allButLast](Session& s, int) {
        std::vector<std::string> names = ChildNames(s);
        if (allButLast && !names.empty())
            names.pop_back();
        std::vector<std::string> lines;
        lines.reserve(names.size());
        for (const std::string& name : names)
            lines.push_back(words(name));
        Session::WriteScript(script, lines);
        return true;
    };
}

// N "undo" lines and then N "redo" lines.
std::vector<std::string> UndoRedoLines(int count) {
    std::vector<std::string> lines(static_cast<size_t>(count), "undo;");
    lines.insert(lines.end(), static_cast<size_t>(count), "redo;");
    return lines;
}

// The words of each child, and a script that undoes and redoes all of them, for its own row.
Step EachChildThenUndoRedo(const std::string& script, std::function<std::string(const std::string&)> words,
                           bool allButLast = false) {
    return [script, words, allButLast](Session& s, int) {
        const int count = static_cast<int>(ChildNames(s).size()) - (allButLast ? 1 : 0);
        return EachChildScript(script, words, allButLast)(s, 0) && s.RunWritten(script) &&
               (Session::WriteScript("undo-redo", UndoRedoLines(count)), true);
    };
}

std::string Out(const std::string& name) {
    return Quoted(Folder() + "/" + name);
}

std::vector<Operation> Operations() {
    const Step surfaces = SurfacesObject;
    const Step withBend = And(surfaces, Word("tradd bend"));
    const Step keys = KeyedNode;
    const Step nodes = NodeList;
    std::vector<Operation> ops = {
        // One object of N surfaces.
        {"trcollapse", "surfaces", 1000, withBend, Word("trcollapse")},
        {"trcollapseall", "surfaces", 1000, withBend, Word("trcollapseall")},
        {"exportobj", "surfaces", 5000, surfaces, Export("exportobj", "out.obj")},
        {"exportstl -binary", "surfaces", 5000, surfaces, Export("exportstl -binary", "out.stl")},
        {"exportstl -ascii", "surfaces", 5000, surfaces, Export("exportstl -ascii", "out.stl")},
        {"exportase", "surfaces", 5000, surfaces, Export("exportase", "out.ase")},
        {"tradd bend", "surfaces", 5000, surfaces, Word("tradd bend")},
        {"trupdate", "surfaces", 5000, withBend, Word("trupdate")},
        {"trenable (off)", "surfaces", 5000, withBend, Word("trenable")},
        {"trmoveup", "surfaces", 5000, And(withBend, Words({"tradd twist", "trselectindex 2"})), Word("trmoveup")},
        {"trremove", "surfaces", 5000, withBend, Word("trremove")},
        {"tradd mapping", "surfaces", 5000, surfaces, Word("tradd mapping")},
        {"srselectall + srmaterial", "surfaces", 5000, And(surfaces, Word("materials.create Gold")),
         Words({"srselectall", "srmaterial Gold"})},
        {"srsmooth/srflipnormals/srdoublesided", "surfaces", 5000, And(surfaces, Word("srselectall")),
         Words({"srsmooth true", "srflipnormals true", "srdoublesided true"})},
        {"srselectid of each surface", "surfaces", 1000, surfaces,
         [](Session& s, int n) {
             // Records are numbered from 1 in the order the groups came.
             for (int id = 1; id <= n; ++id)
                 if (!s.Run("srselectid " + std::to_string(id)))
                     return false;
             return true;
         }},
        {"srselectname of each surface", "surfaces", 1000, surfaces,
         [](Session& s, int n) {
             // Each group gave its surface its name.
             for (int g = 0; g < n; ++g)
                 if (!s.Run("srselectname G" + std::to_string(g)))
                     return false;
             return true;
         }},
        {"trendresult", "surfaces", 27000, withBend, Word("trendresult")},
        {"render 160x120, 1 thread", "surfaces", 1000, And(surfaces, [](Session& s, int) { return RenderReady(s); }),
         [](Session& s, int) { return RenderOneThread(s); }},
        {"saveas", "surfaces", 5000, surfaces, Word("saveas -file " + Out("surfaces.yvf"))},
        {"open", "surfaces", 5000, And(surfaces, [](Session& s, int) { return SavedAndNew(s, "surfaces-open"); }),
         [](Session& s, int) { return OpenSaved(s, "surfaces-open"); }},
        {"copy", "surfaces", 5000, surfaces, Word("copy")},
        {"delete + undo", "surfaces", 5000, surfaces, Words({"delete", "undo"})},
        {"freezexform", "surfaces", 5000, And(surfaces, Word("move <1, 2, 3>")), Word("freezexform")},

        // One node of K keys.
        {"runscript of K \"time; move; key\"", "keys", 150, And(KeyedNodeReady, WriteScript("keys", KeyLines)),
         And(RunWritten("keys"), KeysMade)},
        // The same at the size a user's script reaches: 10,000 keys at 3K.
        {"runscript of K \"time; move; key\" (large)", "keys", 3334, And(KeyedNodeReady, WriteScript("keys", KeyLines)),
         And(RunWritten("keys"), KeysMade)},
        {"undo + redo (x10)", "keys", 150, And(keys, Words({"time 5", "move <0, 1, 0>", "key"})),
         [](Session& s, int) {
             for (int i = 0; i < 10; ++i)
                 if (!s.Run("undo") || !s.Run("redo"))
                     return false;
             return true;
         }},
        {"move + key at a keyed time (x10)", "keys", 150, keys,
         TenTimes([](int i) { return "time " + std::to_string(i + 1) + "; move <0, 1, 0>; key"; })},
        {"copy (x10)", "keys", 150, keys, TenTimes([](int) { return std::string("copy"); })},
        {"saveas", "keys", 150, keys, Word("saveas -file " + Out("keys.yvf"))},
        {"runscript of K \"time; trsetvalue; trkey\"", "keys", 150,
         And(And(KeyedNodeReady, Word("tradd bend")), WriteScript("modifier-keys", ModifierKeyLines)),
         RunWritten("modifier-keys")},
        {"runscript of K \"time; materials.key\"", "keys", 150,
         And(And(KeyedNodeReady, Word("materials.create Keyed")), WriteScript("material-keys", MaterialKeyLines)),
         RunWritten("material-keys")},

        // N materials, N textures.
        {"materials.create", "materials", 3000, WriteScript("materials", NumberedLines("materials.create M")),
         And(RunWritten("materials"), MaterialsMade)},
        {"materials.select of each", "materials", 3000,
         And(Materials, WriteScript("select", NumberedLines("materials.select M"))), RunWritten("select")},
        {"materials.previewupdateall", "materials", 3000, Materials, Word("materials.previewupdateall")},
        {"exportase", "materials", 3000, And(Materials, [](Session& s, int) { return OneBox(s); }),
         Export("exportase", "materials.ase")},
        {"saveas", "materials", 3000, Materials, Word("saveas -file " + Out("materials.yvf"))},
        {"open", "materials", 3000, And(Materials, [](Session& s, int) { return SavedAndNew(s, "materials-open"); }),
         [](Session& s, int) { return OpenSaved(s, "materials-open"); }},
        {"textures.create", "textures", 3000, WriteScript("textures", NumberedLines("textures.create T")),
         And(RunWritten("textures"), TexturesMade)},
        {"saveas", "textures", 3000, Textures, Word("saveas -file " + Out("textures.yvf"))},
        {"open", "textures", 3000, And(Textures, [](Session& s, int) { return SavedAndNew(s, "textures-open"); }),
         [](Session& s, int) { return OpenSaved(s, "textures-open"); }},

        // N command lines: one at a time as the engine's line runner takes them from its standard
        // input (each line carried out, then its entry read back from the command history), and
        // the same lines by "runscript".
        {"N \"time\" lines one at a time", "lines", 5000, nullptr,
         [](Session& s, int n) {
             QorScriptManager& manager = s.Global().GetScriptManager();
             for (int i = 0; i < n; ++i) {
                 if (!s.Run("time " + std::to_string(i % 100)))
                     return false;
                 if (manager.GetHistoryCount() > 0 && manager.GetHistoryEntry(manager.GetHistoryCount() - 1) == nullptr)
                     return s.Fail("no history entry for a line");
             }
             return true;
         }},
        {"runscript of N \"time\" lines", "lines", 5000,
         WriteScript("time-lines",
                     [](int n) {
                         std::vector<std::string> lines;
                         for (int i = 0; i < n; ++i)
                             lines.push_back("time " + std::to_string(i % 100) + ";");
                         return lines;
                     }),
         RunWritten("time-lines")},

        // N nodes.
        {"select -all", "nodes", 3000, nodes, Word("select -all")},
        {"select of one name + key", "nodes", 3000, And(nodes, Word("time 10")),
         [](Session& s, int n) { return s.Run("select O" + std::to_string(n / 2)) && s.Run("key"); }},
        {"select of each name", "nodes", 3000, And(nodes, WriteScript("select", NumberedLines("select O"))),
         RunWritten("select")},
        {"select + freezexform of each", "nodes", 9000,
         And(nodes, WriteScript("freeze",
                                [](int n) {
                                    std::vector<std::string> lines;
                                    for (int o = 0; o < n; ++o)
                                        lines.push_back("select O" + std::to_string(o) + "; freezexform;");
                                    return lines;
                                })),
         RunWritten("freeze")},
        {"sort (alpha)", "nodes", 3000, And(nodes, Word("sortflags alpha -on")), Word("sort")},
        {"copy of their group", "nodes", 3000, And(nodes, Word(kSelectImportGroup)), Word("copy")},
        {"delete of their group", "nodes", 3000, And(nodes, Word(kSelectImportGroup)), Word("delete")},
        {"undo of the delete", "nodes", 3000, And(nodes, Words({kSelectImportGroup, "delete"})), Word("undo")},
        {"redo of the delete", "nodes", 3000, And(nodes, Words({kSelectImportGroup, "delete", "undo"})), Word("redo")},
        {"saveas", "nodes", 3000, nodes, Word("saveas -file " + Out("nodes.yvf"))},
        {"open", "nodes", 3000, And(nodes, [](Session& s, int) { return SavedAndNew(s, "nodes-open"); }),
         [](Session& s, int) { return OpenSaved(s, "nodes-open"); }},
        {"rename of each (auto-sort)", "nodes", 3000, And(nodes, WriteScript("rename", RenameLines)),
         RunWritten("rename")},
        {"rename of each (auto-sort off)", "nodes", 3000,
         And(And(nodes, Word("sortflags auto -off")), WriteScript("rename", RenameLines)), RunWritten("rename")},
        {"selectchildname of each", "nodes", 3000,
         And(nodes, EachChildScript("childname",
                                    [](const std::string& name) {
                                        return std::string(kSelectImportGroup) + "; selectchildname \"" + name + "\";";
                                    })),
         RunWritten("childname")},

        // N children of one group, each in list order: the word, then its undo and redo.
        {"parent of each child", "children", 9000,
         And(And(nodes, Word("group Target")),
             EachChildScript("parent",
                             [](const std::string& name) { return "select \"" + name + "\"; parent Target;"; })),
         RunWritten("parent")},
        {"undo + redo of each parent", "children", 9000,
         And(And(nodes, Word("group Target")),
             EachChildThenUndoRedo("parent",
                                   [](const std::string& name) { return "select \"" + name + "\"; parent Target;"; })),
         RunWritten("undo-redo")},
        {"group of each child", "children", 9000,
         And(nodes,
             EachChildScript("group", [](const std::string& name) { return "select \"" + name + "\"; group;"; })),
         RunWritten("group")},
        {"undo + redo of each group", "children", 9000,
         And(nodes,
             EachChildThenUndoRedo("group", [](const std::string& name) { return "select \"" + name + "\"; group;"; })),
         RunWritten("undo-redo")},
        {"swap of each child", "children", 9000,
         And(nodes, EachChildScript(
                        "swap", [](const std::string& name) { return "select \"" + name + "\"; swap;"; }, true)),
         RunWritten("swap")},
        {"undo + redo of each swap", "children", 9000,
         And(nodes, EachChildThenUndoRedo(
                        "swap", [](const std::string& name) { return "select \"" + name + "\"; swap;"; }, true)),
         RunWritten("undo-redo")},
        {"delete of each child", "children", 9000,
         And(nodes,
             EachChildScript("delete", [](const std::string& name) { return "select \"" + name + "\"; delete;"; })),
         RunWritten("delete")},
        {"undo + redo of each delete", "children", 9000,
         And(nodes, EachChildThenUndoRedo("delete",
                                          [](const std::string& name) { return "select \"" + name + "\"; delete;"; })),
         RunWritten("undo-redo")},

        // One sphere of N horizontal segments and 3 vertical: its poles are N points each at one place.
        {"trcollapse of a sphere, seams welded", "segments", 65536, Sphere(true), Word("trcollapse")},
        {"trcollapse of a sphere, weld false", "segments", 65536, Sphere(false), Word("trcollapse")},
    };
    return ops;
}

// --- the measurement ----------------------------------------------------------------------------

struct Measured {
    double processor = 0;
    // The part of `processor` spent in user space, which page faults on a loaded machine disturb less.
    double user = 0;
    double wall = 0;
    int done = 0;
    char failure[240] = {};
};

// One run of `op` at `n` in a child with a fresh engine; a child still going after the limit is
// ended by its alarm and reports nothing (done 0, no failure text).
Measured RunOnce(const Operation& op, int n) {
    return bench_process::InFreshEngine<Measured>([&](QorGlobal& global) {
        alarm(TheSettings().limit);
        Measured m;
        Session session(global);
        if (op.setup && !op.setup(session, n)) {
            std::snprintf(m.failure, sizeof m.failure, "setup: %s", session.Failure().c_str());
            return m;
        }
        double system = 0;
        const double processor = bench_process::ProcessorSeconds(&system);
        const auto start = std::chrono::steady_clock::now();
        const bool done = op.timed(session, n);
        m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double systemAfter = 0;
        m.processor = bench_process::ProcessorSeconds(&systemAfter) - processor;
        m.user = m.processor - (systemAfter - system);
        m.done = done ? 1 : 0;
        if (!done)
            std::snprintf(m.failure, sizeof m.failure, "%s", session.Failure().c_str());
        return m;
    });
}

// The least of up to three runs while they stay short; one run otherwise.
constexpr double kRepeatBelow = 1.0;

Measured Measure(const Operation& op, int n) {
    Measured best = RunOnce(op, n);
    for (int run = 1; run < 3 && best.done == 1 && best.processor < kRepeatBelow; ++run) {
        const Measured again = RunOnce(op, n);
        if (again.done == 1 && again.processor < best.processor)
            best = again;
    }
    return best;
}

struct Row {
    std::string name;
    std::string count;
    std::vector<int> sizes;
    std::vector<Measured> figures; // one per size measured
    std::string note;
    // The run after the last figure was stopped at the time limit: its time is at least the limit.
    bool stopped = false;
};

std::vector<Row>& Rows() {
    static std::vector<Row> rows;
    return rows;
}

int Scaled(int n) {
    return std::max(1, static_cast<int>(std::lround(n * TheSettings().scale)));
}

void Sweep(benchmark::State& state, const Operation& op) {
    Row row{op.name, op.count, {}, {}, {}, false};
    const int n = Scaled(op.n);
    const int steps = TheSettings().nineN ? 3 : 2;
    for (auto _ : state) {
        int size = n;
        for (int step = 0; step < steps; ++step, size *= 3) {
            if (step > 0 && row.figures.back().processor > TheSettings().skip) {
                row.note = "no " + std::to_string(size) + ": the run before took over " +
                           std::to_string(static_cast<int>(TheSettings().skip)) + " s";
                break;
            }
            const Measured m = Measure(op, size);
            if (m.done != 1 && m.failure[0] == 0 && step > 0) {
                row.stopped = true;
                row.note = std::to_string(size) + ": stopped after " + std::to_string(TheSettings().limit) + " s";
                break;
            }
            if (m.done != 1) {
                row.note = std::to_string(size) + ": " +
                           (m.failure[0] != 0 ? std::string(m.failure)
                                              : "stopped after " + std::to_string(TheSettings().limit) + " s");
                state.SkipWithError(row.note.c_str());
                break;
            }
            row.sizes.push_back(size);
            row.figures.push_back(m);
        }
    }
    const char* const names[] = {"N", "3N", "9N"};
    for (size_t i = 0; i < row.figures.size(); ++i)
        state.counters[std::string("cpu_s_") + names[i]] = row.figures[i].processor;
    for (size_t i = 1; i < row.figures.size(); ++i)
        if (row.figures[i - 1].processor > 0)
            state.counters[std::string("ratio_") + names[i]] = row.figures[i].processor / row.figures[i - 1].processor;
    state.SetLabel(op.count + ", N = " + std::to_string(n));
    Rows().push_back(row);
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, s < 10 ? "%.3f" : "%.1f", s);
    return text;
}

// A ratio of a run under a few milliseconds, or of one after a run under half a millisecond, says
// little: such ratios are marked "~", never "*".
constexpr double kShortSeconds = 0.005;
constexpr double kShortBeforeSeconds = 0.0005;
constexpr double kRatioGoal = 3.6;

bool Short(const Row& row, size_t i) {
    return row.figures[i].processor < kShortSeconds || row.figures[i - 1].processor < kShortBeforeSeconds;
}

// The ratio of the stopped run to the last figure, at least: the limit over that figure's time.
double StoppedRatio(const Row& row) {
    const double before = row.figures.back().processor;
    return before > 0 ? TheSettings().limit / before : 0.0;
}

bool Over(const Row& row, size_t i) {
    return row.figures[i - 1].processor > 0 && !Short(row, i) &&
           row.figures[i].processor / row.figures[i - 1].processor > kRatioGoal;
}

void PrintTable() {
    const bool nine = TheSettings().nineN;
    std::printf("\nScale sweep: processor seconds of the word at N and 3N%s (the least of three runs when short)\n"
                "* a ratio above %.1f; ~ a run under %.0f ms (or after one under 0.5 ms), too short to judge;\n"
                "user, wall: the ratio of the processor time in user space and of the wall clock\n",
                nine ? " and 9N" : "", kRatioGoal, 1000 * kShortSeconds);
    std::printf("%-42s %-9s %7s %9s %9s %7s %7s %7s", "operation", "count", "N", "at N", "at 3N", "3N/N", "user",
                "wall");
    if (nine)
        std::printf(" %9s %7s", "at 9N", "9N/3N");
    std::printf("\n");
    int flagged = 0;
    for (const Row& row : Rows()) {
        const auto cell = [&](size_t i) -> std::string {
            if (i < row.figures.size())
                return Seconds(row.figures[i].processor);
            return row.stopped && i == row.figures.size() ? ">" + std::to_string(TheSettings().limit) : "-";
        };
        // The ratio of size i to the one before, by one of the clocks; the processor's is marked.
        const auto ratio = [&](size_t i, double Measured::*clock) -> std::string {
            const bool marked = clock == &Measured::processor;
            if (marked && row.stopped && i == row.figures.size() && !row.figures.empty()) {
                char text[24];
                std::snprintf(text, sizeof text, ">%.1f%s", StoppedRatio(row),
                              StoppedRatio(row) > kRatioGoal ? "*" : "");
                return text;
            }
            // The user-space part is a difference of two clocks: near 0 it is noise.
            if (i >= row.figures.size() || row.figures[i - 1].*clock <= (marked ? 0.0 : 1e-4))
                return "-";
            const char* mark = !marked ? "" : Over(row, i) ? "*" : Short(row, i) ? "~" : "";
            char text[24];
            std::snprintf(text, sizeof text, "%.2f%s", row.figures[i].*clock / row.figures[i - 1].*clock, mark);
            return text;
        };
        bool over = row.stopped && !row.figures.empty() && StoppedRatio(row) > kRatioGoal;
        for (size_t i = 1; i < row.figures.size(); ++i)
            over = over || Over(row, i);
        flagged += over ? 1 : 0;
        std::printf("%-42s %-9s %7d %9s %9s %7s %7s %7s", row.name.c_str(), row.count.c_str(),
                    row.sizes.empty() ? 0 : row.sizes[0], cell(0).c_str(), cell(1).c_str(),
                    ratio(1, &Measured::processor).c_str(), ratio(1, &Measured::user).c_str(),
                    ratio(1, &Measured::wall).c_str());
        if (nine)
            std::printf(" %9s %7s", cell(2).c_str(), ratio(2, &Measured::processor).c_str());
        if (!row.note.empty())
            std::printf("  (%s)", row.note.c_str());
        std::printf("\n");
    }
    std::printf("%d of %zu operations above %.1f at one step\n", flagged, Rows().size(), kRatioGoal);
    std::fflush(stdout);
}

// Settings from the environment, then from the flags, which are taken out of the arguments.
void ReadSettings(int& argc, char** argv) {
    Settings& settings = TheSettings();
    if (const char* value = std::getenv("VANTOR_SWEEP_SCALE"))
        settings.scale = std::atof(value);
    if (const char* value = std::getenv("VANTOR_SWEEP_9N"))
        settings.nineN = std::strcmp(value, "0") != 0 && value[0] != 0;
    if (const char* value = std::getenv("VANTOR_SWEEP_LIMIT"))
        settings.limit = static_cast<unsigned>(std::atoi(value));
    if (const char* value = std::getenv("VANTOR_SWEEP_SKIP"))
        settings.skip = std::atof(value);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](const char* flag) -> const char* {
            const size_t length = std::strlen(flag);
            return arg.compare(0, length, flag) == 0 ? argv[i] + length : nullptr;
        };
        if (const char* v = value("--sweep_scale="))
            settings.scale = std::atof(v);
        else if (const char* v9 = value("--sweep_9n"))
            settings.nineN = v9[0] == 0 || std::strcmp(v9, "=1") == 0 || std::strcmp(v9, "=true") == 0;
        else if (const char* limit = value("--sweep_limit="))
            settings.limit = static_cast<unsigned>(std::atoi(limit));
        else if (const char* skip = value("--sweep_skip="))
            settings.skip = std::atof(skip);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    if (!(settings.scale > 0))
        settings.scale = 1.0;
    if (settings.limit == 0)
        settings.limit = 120;
}

} // namespace

int main(int argc, char** argv) {
    ReadSettings(argc, argv);
    // Named once here: the children share the parent's folder.
    Folder();
    static const std::vector<Operation> ops = Operations();
    for (const Operation& op : ops)
        benchmark::RegisterBenchmark(("Sweep/" + op.count + "/" + op.name).c_str(),
                                     [&op](benchmark::State& state) { Sweep(state, op); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!Rows().empty())
        PrintTable();
    std::filesystem::remove_all(Folder());
    return 0;
}
