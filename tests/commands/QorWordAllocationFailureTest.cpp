// Every allocation of a word's run may be the one that fails: the k-th allocation of the run is
// made to throw std::bad_alloc, for every k of a small run and a seeded sample of a larger one.
// Never a signal: the word either answers or is refused with the memory text, the scene saving to
// the bytes it saved before the word, the files of the test's folder as they were (an old file in
// place, no new or partial one), and the next word answers. In a copy of this test, since the
// program's operator new is replaced here for the whole test program (it passes every call through
// while no test arms it).

#include "commands/BooleanOperandsTestSupport.h"
#include "commands/CommandsTestSupport.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "command/QorScriptProcessor.h"
#include "commands/QorCommandWindow.h"
#include "commands/QorExportASEDialogModel.h"
#include "commands/QorExportPOVDialogModel.h"
#include "commands/QorImportCommands.h"
#include "commands/QorImportDialogModel.h"
#include "commands/QorInterchangeDialogs.h"
#include "commands/QorMaterialCommands.h"
#include "commands/QorShaderCommands.h"
#include "commands/QorTextureCommands.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngineRenderHost.h"
#include "interchange/Chunk3DS.h"
#include "interchange/pov/QorPOVExportSettings.h"
#include "platform/QorMemoryRoom.h"
#include "render/QorRenderHeadless.h"
#include "render/QorRenderSettings.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorShader.h"
#include "support/AddressLimit.h"
#include "support/FailingAllocationArm.h"
#include "support/TestFiles.h"
#include "textures/QorTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VANTOR_FAIL_ALLOCATIONS 1
#endif

namespace {

using failing_allocations::Armed;

} // namespace

#if defined(VANTOR_FAIL_ALLOCATIONS)
namespace {

void* Allocate(std::size_t size) {
    if (failing_allocations::FailsNow())
        throw std::bad_alloc();
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

// The default operator delete frees with free(): these need no delete of their own.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
#endif

namespace {

using commands_test::CommandsFixture;
using commands_test::Outcome;
using commands_test::PickBooleanOperands;

struct InjectionRow {
    const char* name;
    std::vector<std::string> setup; // after "new"
    std::string word;
    // False for a word that takes away what it works on (collapse dissolves its group): once
    // done, it answers again on the scene made anew.
    bool repeats = true;
    // After the setup: what no word sets (a boolean's operands, which a view's pick sets).
    void (*prepare)(QorGlobal&) = nullptr;
    // A word's own answer when memory runs out, besides the common one.
    const char* memoryText = nullptr;
    // The depth of the undo and redo lists (0: as the program starts): a small one has every push
    // drop a step, and what each step of both lists does is checked after a refusal too.
    int32_t depth = 0;
    // A script's answer when one of its statements is refused alone (the others done, as a script
    // goes on after any failing statement): only a refusal of the whole line is checked.
    const char* statementText = nullptr;
};

void PrintTo(const InjectionRow& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<std::string> kPlane = {"create polyplane \"P\"", "trselectctr", "trsetvalue widthsegments 6",
                                         "trsetvalue depthsegments 6"};

std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// A collapsed plane, a cube that crosses it inside its edges, and a boolean of the two, selected.
const std::vector<std::string> kBooleanScene =
    With(kPlane, {"trcollapse", "create polycube \"C\"", "scale <0.5, 0.5, 0.5> local", "create boolean \"B\""});

// A small sphere under a twist, its caps empty.
const std::vector<std::string> kSphere = {"create polysphere \"Ball\"", "trselectctr", "trsetvalue vsegments 4",
                                          "trsetvalue hsegments 4", "tradd twist"};

// A material bound to a shader of one input.
const std::vector<std::string> kBoundMaterial = {"shaders.create \"S\"", "shaders.input float Rough 0.5",
                                                 "materials.create \"M\"", "materials.setshader \"S\""};

void PickOperandsAndDelete(QorGlobal& global) {
    PickBooleanOperands(global);
    global.GetScriptManager().Execute(QorString("delete"));
}

// The files the import words read, under "in/" of the test's folder: a triangle each, with a
// material where the format has one, so that a refused import has resources to leave behind.
using C3 = interchange_test::Chunk3DS;
std::string File3DS() {
    const C3 points(0x4110, C3::Word(3) + C3::Floats({0, 0, 0, 10, 0, 0, 0, 10, 0}));
    const C3 used(0x4130, C3::String("Gold") + C3::Word(1) + C3::Word(0));
    const C3 mesh(0x4000, C3::String("Ring"),
                  {C3(0x4100, {}, {points, C3(0x4120, C3::Word(1) + C3::Words({0, 1, 2, 7}), {used})})});
    const C3 gold(0xAFFF, {}, {C3(0xA000, C3::String("Gold"))});
    return C3(0x4D4D, {}, {C3(0x0002, C3::Dword(3)), C3(0x3D3D, {}, {gold, mesh})}).Bytes();
}
const std::map<std::string, std::string> kSources = {
    {"tri.mtl", "newmtl Plain\nKd 0.5 0.5 0.5\n"},
    {"tri.obj", "mtllib tri.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\no First\nusemtl Plain\nf 1 2 3\n"},
    {"raw.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
    {"tri.stl", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
                "endfacet\nendsolid t\n"},
    {"tri.ase", "*3DSMAX_ASCIIEXPORT 200\n*MATERIAL_LIST {\n*MATERIAL_COUNT 1\n*MATERIAL 0 {\n"
                "*MATERIAL_NAME \"Plain\"\n}\n}\n*GEOMOBJECT {\n*NODE_NAME \"Tri\"\n*MESH {\n*MESH_NUMVERTEX 3\n"
                "*MESH_NUMFACES 1\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n"
                "*MESH_VERTEX 2 0 1 0\n}\n*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_MTLID 0\n}\n}\n"
                "*MATERIAL_REF 0\n}\n"},
    {"tri.x", "xof 0302txt 0032\nFrame Tri {\n Mesh TriMesh {\n  3;\n  0;0;0;,\n  1;0;0;,\n  0;1;0;;\n  1;\n"
              "  3;0,1,2;;\n  MeshMaterialList {\n   1;\n   1;\n   0;;\n"
              "   Material {\n    1.0;0.0;0.0;1.0;;\n    20.0;\n    1.0;1.0;1.0;;\n    0.0;0.0;0.0;;\n   }\n"
              "  }\n }\n}\n"},
    {"tri.3ds", File3DS()},
    {"sort.ysl", "sort;\n"},
    {"rename.ysl", "rename \"Z\";\n"},
    {"edits.ysl", "create polycube \"D\";\ncreate polycube \"E\";\n"},
    {"redos.ysl", "redo;\nredo;\n"},
    {"undone.ysl", "create polycube \"D\";\nundo;\n"},
    {"undone_edit.ysl", "create polycube \"D\";\nundo;\ncreate polycube \"E\";\n"},
    {"cleared.ysl", "create polycube \"D\";\nclearhistory;\n"},
};

// The answer of a run one of whose lines was refused.
constexpr const char* kScriptErrors = "The script executed with errors...";
// Three steps made at a depth of two: the oldest is gone, the undo list full.
const std::vector<std::string> kThreeCubes = {"create polycube \"A\"", "create polycube \"B\"",
                                              "create polycube \"C\""};

const std::vector<std::string> kSavedSources = {"materials.create \"M\"",    "materials.save \"%in/m.mat\"",
                                                "textures.create \"T\"",     "textures.save \"%in/t.tex\"",
                                                "shaders.create \"S\"",      "shaders.input float Rough 0.5",
                                                "shaders.save \"%in/s.shd\""};

// The file each import dialog loads, under "in/".
const std::map<int32_t, std::string> kDialogSources = {
    {QorImportCommands::kImport3ds, "tri.3ds"}, {QorImportCommands::kImportAse, "tri.ase"},
    {QorImportCommands::kImportRaw, "raw.obj"}, {QorImportCommands::kImportObj, "tri.obj"},
    {QorImportCommands::kImportStl, "tri.stl"}, {QorImportCommands::kImportX, "tri.x"},
};

// The interchange dialogs, as the user who presses Export there, or loads the word's file and
// imports it merged with the scene: the export or import runs inside the word, the ASE export's
// into "d.ase" of the folder.
class ExportingDialogs : public QorInterchangeDialogs {
public:
    ExportingDialogs(QorGlobal& global, std::string folder) : global_(global), folder_(std::move(folder)) {}
    void RunImportDialog(int32_t word) override {
        QorImportDialogModel model(global_, word);
        model.Load(QorString((folder_ + "/in/" + kDialogSources.at(word)).c_str()));
        model.SetSceneChoice(QorImportDialogModel::kMergeWithScene);
        model.Import();
    }
    void RunExportASEDialog() override {
        QorExportASEDialogModel model(global_);
        model.Export(QorString((folder_ + "/d.ase").c_str()));
    }
    void RunExportPOVDialog() override {
        QorExportPOVDialogModel model(global_);
        model.ApplyFrameLimits();
        model.Export(nullptr);
    }

private:
    QorGlobal& global_;
    std::string folder_;
};

// The main window, whose modal windows open and close again.
class OpeningWindow : public commands_test::RecordingWindow {
public:
    QorWindowAnswer OpenWindow(int32_t) override { return QorWindowAnswer::kOpened; }
};

const InjectionRow kRows[] = {
    {"trcollapse", kPlane, "trcollapse"},
    {"copy", With(kPlane, {"trcollapse", "select \"P\""}), "copy"},
    {"tradd", With(kPlane, {"trcollapse", "select \"P\""}), "tradd subdivide"},
    {"exportase", With(kPlane, {"trcollapse", "select \"P\""}), "exportase -file \"%\""},
    {"group", With(kPlane, {"trcollapse", "select \"P\""}), "group \"G\""},
    {"parent", With(kPlane, {"trcollapse", "group \"G\"", "create polycube \"C\"", "select \"C\""}), "parent \"G\"",
     false},
    {"csgadd", With(kPlane, {"trcollapse", "select \"P\""}), "csgadd \"C\""},
    {"csgsub", With(kPlane, {"trcollapse", "select \"P\""}), "csgsub \"C\""},
    {"csgand", With(kPlane, {"trcollapse", "select \"P\""}), "csgand \"C\""},
    {"collapse", With(kPlane, {"trcollapse", "select \"P\"", "group \"G\""}), "collapse", false},
    {"create_boolean", With(kPlane, {"trcollapse", "select \"P\""}), "create boolean \"B\""},
    {"srmaterial", With(kPlane, {"trcollapse", "materials.create \"M\"", "select \"P\""}), "srmaterial \"M\""},
    {"srsmooth", With(kPlane, {"trcollapse", "select \"P\""}), "srsmooth false"},
    {"srflipnormals", With(kPlane, {"trcollapse", "select \"P\""}), "srflipnormals true"},
    {"srdoublesided", With(kPlane, {"trcollapse", "select \"P\""}), "srdoublesided true"},
    {"sruvwadjust", With(kPlane, {"trcollapse", "select \"P\""}), "sruvwadjust.scaleu 0 4"},
    // The copy links its operands anew: their link numbers, saved with them, are given back too.
    {"copy_boolean",
     With(kPlane, {"trcollapse", "create polycube \"C\"", "scale <0.5, 0.5, 0.5> local", "create boolean \"B\""}),
     "copy", true, PickBooleanOperands},
    // The step keeps a clone of the boolean for its undo: a clone that takes no link numbers.
    {"freezexform_boolean",
     With(kPlane, {"trcollapse", "create polycube \"C\"", "scale <0.5, 0.5, 0.5> local", "create boolean \"B\"",
                   "scale <2, 2, 2> local"}),
     "freezexform", true, PickBooleanOperands},
    {"group_boolean", kBooleanScene, "group \"G\"", true, PickBooleanOperands},
    // Its undo links the operands again under the numbers they had.
    {"trcollapse_boolean", kBooleanScene, "trcollapse", false, PickBooleanOperands},
    {"tradd_boolean", kBooleanScene, "tradd bend", true, PickBooleanOperands},
    // Refused part-way, the delete had not yet taken the node out: its undo must not list it twice.
    {"delete_boolean", kBooleanScene, "delete", false, PickBooleanOperands},
    {"undo_delete_boolean", kBooleanScene, "undo", false, PickOperandsAndDelete},
    {"delete", With(kPlane, {"trcollapse", "select \"P\""}), "delete", false},
    // Refused once the undo is done (its answer had no room), or part-way: the undo is taken back.
    {"undo_delete", With(kPlane, {"trcollapse", "select \"P\"", "delete"}), "undo", false},
    {"freezexform", With(kPlane, {"trcollapse", "select \"P\"", "move <1, 0, 0>"}), "freezexform"},
    // Its take-back redoes the freeze with the clone the undo gave back, under the same id.
    {"undo_freezexform", With(kPlane, {"trcollapse", "select \"P\"", "move <1, 0, 0>", "freezexform"}), "undo", false},
    {"redo_freezexform", With(kPlane, {"trcollapse", "select \"P\"", "move <1, 0, 0>", "freezexform", "undo"}), "redo",
     false},
    // The sort that follows a rename, or the word's own, puts the order back.
    {"rename", With(kPlane, {"trcollapse", "select \"P\""}), "rename \"Q\"", false},
    {"sort", With(kPlane, {"trcollapse", "create polycube \"C\"", "create polycube \"A\""}), "sort"},
    // Refused around its lines, a run takes back their steps and the order they gave the tree; a
    // line refused inside it is taken back alone, the run answering so.
    {"runscript_sort", With(kPlane, {"trcollapse", "create polycube \"C\"", "create polycube \"A\""}),
     "runscript -file \"%in/sort.ysl\"", true, nullptr, kScriptErrors},
    {"runscript_rename", With(kPlane, {"trcollapse", "create polycube \"C\"", "create polycube \"A\"", "select \"P\""}),
     "runscript -file \"%in/rename.ysl\"", false, nullptr, kScriptErrors},
    {"color", With(kPlane, {"trcollapse", "select \"P\""}), "color <1, 0, 0>"},
    {"resetxform", With(kPlane, {"trcollapse", "select \"P\"", "scale <2, 2, 2> local"}), "resetxform"},
    // The words that keep no undo step put back what they set.
    {"move", With(kPlane, {"trcollapse", "select \"P\""}), "move <1, 2, 3>"},
    {"rotate", With(kPlane, {"trcollapse", "select \"P\""}), "rotate <0, 45, 0>"},
    {"pivot", With(kPlane, {"trcollapse", "select \"P\""}), "pivot <1, 0, 0>"},
    {"visible", With(kPlane, {"trcollapse", "select \"P\""}), "visible false"},
    {"trendresult", With(kPlane, {"tradd bend", "tradd noise", "trselectprev"}), "trendresult"},
    {"trcache", With(kPlane, {"tradd bend"}), "trcache"},
    // A value set keeps no undo step: a refused one puts the old value back, on an animated parameter too.
    {"trsetvalue_constructor", kPlane, "trsetvalue widthsegments 8"},
    {"trsetvalue_modifier", With(kPlane, {"tradd bend"}), "trsetvalue angle 30"},
    {"trsetvalue_animated", With(kPlane, {"tradd bend", "time 10", "trsetvalue angle 30", "trkey", "time 20"}),
     "trsetvalue angle 45"},
    {"trsetvalue_camera", {"create camera \"Cam\"", "trselectctr"}, "trsetvalue fovx 40"},
    // The type also decides whether the target is listed.
    {"trsetvalue_light", {"create lightSpot \"L\"", "trselectctr"}, "trsetvalue type point"},
    // The key word of the light's effects sets keys with no undo step.
    {"trsetvalue_light_keys", {"create lightSpot \"L\"", "trselectctr", "time 10"}, "trsetvalue lightfx.key"},
    // Refused once the redo is done: the step goes back onto the redo side.
    {"redo_tradd", With(kPlane, {"trcollapse", "select \"P\"", "tradd subdivide", "undo"}), "redo", false},
    {"redo_delete", With(kPlane, {"trcollapse", "select \"P\"", "delete", "undo"}), "redo", false},
    {"srrename", With(kPlane, {"trcollapse", "select \"P\"", "srselectindex 0"}), "srrename \"S\""},
    {"srshowbox", With(kPlane, {"trcollapse", "select \"P\""}), "srshowbox true"},
    {"trenable", With(kPlane, {"tradd bend"}), "trenable"},
    {"trmoveup", With(kPlane, {"tradd bend", "tradd noise"}), "trmoveup", false},
    // Its take-back gives back the entry id the stack would hand out next.
    {"trremove", With(kPlane, {"tradd bend"}), "trremove", false},
    // The folded stages' results leave the resource manager whole, however far their notices got.
    {"trcollapseall", With(kPlane, {"tradd bend", "tradd noise"}), "trcollapseall", false},
    // Performed in either direction, the stack changes only once what it takes memory for is made;
    // a refused redo leaves its step on the redo list.
    {"undo_trcollapse", With(kPlane, {"tradd bend", "trcollapse"}), "undo", false},
    {"redo_trcollapse", With(kPlane, {"tradd bend", "trcollapse", "undo"}), "redo", false},
    // A sphere's collapse takes its empty caps' surface records out; its undo puts them back and its
    // redo takes them out again, the stack and the list changing together or not at all.
    {"trcollapse_caps", kSphere, "trcollapse", false},
    {"trcollapseall_caps", kSphere, "trcollapseall", false},
    {"undo_trcollapse_caps", With(kSphere, {"trcollapse"}), "undo", false},
    {"redo_trcollapse_caps", With(kSphere, {"trcollapse", "undo"}), "redo", false},
    {"undo_trcollapseall_caps", With(kSphere, {"trcollapseall"}), "undo", false},
    {"redo_trcollapseall_caps", With(kSphere, {"trcollapseall", "undo"}), "redo", false},
    {"trrename", With(kPlane, {"tradd bend"}), "trrename \"Bent\""},
    {"trkey", With(kPlane, {"tradd bend", "time 10", "trsetvalue angle 30"}), "trkey"},
    // The keys set before the step noted them are put back.
    {"key", With(kPlane, {"trcollapse", "select \"P\"", "time 10", "move <1, 0, 0>"}), "key"},
    // The editing state's settings, which keep no undo step: a refused word puts them back.
    {"dir", {}, "dir y"},
    {"mode", {}, "mode rotate"},
    {"togglepivot", {}, "togglepivot"},
    {"snap", {}, "snap grid"},
    {"snapangle", {}, "snapangle 15"},
    {"snapscale", {}, "snapscale 0.1"},
    {"show", {}, "show lights"},
    {"selectable", {}, "selectable cameras"},
    // The views' records, which the scene saves and no undo step keeps.
    {"shading", {}, "shading 0 flat"},
    {"lighting", {}, "lighting 0 all"},
    {"viewtype", {}, "viewtype 0 top"},
    {"shadingspecular", {}, "shadingspecular 0 -toggle"},
    // The scene's times, and the settings the class words keep.
    {"timestart", {}, "timestart 10"},
    {"timeend", {}, "timeend 50"},
    {"timeplaybackstart", {}, "timeplaybackstart 15"},
    {"deletekey", With(kPlane, {"trcollapse", "select \"P\"", "time 10", "move <1, 0, 0>", "key"}), "deletekey", false},
    {"sortflags", {}, "sortflags alpha -toggle"},
    {"enviorment_background", {}, "enviorment.background <0.25, 0.5, 0.75>"},
    {"enviorment_foghalf", {}, "enviorment.foghalf 12"},
    {"enviorment_fogkey", {"time 10", "enviorment.foghalf 12"}, "enviorment.fogkey"},
    {"rendersetup_resolution", {}, "rendersetup.resolution 640 480"},
    {"rendersetup_gi_caustics", {}, "rendersetup.gi_caustics.cooef 2"},
    {"trupdate", With(kPlane, {"tradd bend"}), "trupdate"},
    {"trmovedown", With(kPlane, {"tradd bend", "tradd noise", "trselectprev"}), "trmovedown", false},
    {"exportobj", With(kPlane, {"trcollapse", "select \"P\""}), "exportobj -file \"%\""},
    {"exportstl", With(kPlane, {"trcollapse", "select \"P\""}), "exportstl -file \"%\" -binary"},
    {"materials_create", {}, "materials.create \"M\""},
    {"materials_copy", {"materials.create \"M\""}, "materials.copy \"N\""},
    {"materials_rename", {"materials.create \"M\""}, "materials.rename \"N\"", false},
    {"materials_setmode", {"materials.create \"M\""}, "materials.setmode GI"},
    {"materials_ior", {"materials.create \"M\""}, "materials.ior 1.5"},
    {"materials_key", {"materials.create \"M\"", "time 10", "materials.ior 1.5"}, "materials.key"},
    {"materials_glowcolor", {"materials.create \"M\""}, "materials.glowcolor (1, 0, 0, 1)"},
    {"materials_subenable", {"materials.create \"M\""}, "materials.subenable true"},
    {"textures_create", {}, "textures.create \"T\""},
    {"textures_rename", {"textures.create \"T\""}, "textures.rename \"U\"", false},
    {"textures_type", {"textures.create \"T\""}, "textures.type 2dchecker"},
    {"textures_filter", {"textures.create \"T\""}, "textures.filter box"},
    {"textures_setvalue", {"textures.create \"T\"", "textures.type 2dchecker"}, "textures.setvalue widthu 0.25"},
    {"textures_key",
     {"textures.create \"T\"", "textures.type 2dchecker", "time 10", "textures.setvalue widthu 0.25"},
     "textures.key"},
    {"shaders_create", {}, "shaders.create \"S\""},
    {"shaders_copy", {"shaders.create \"S\""}, "shaders.copy \"X\""},
    {"shaders_rename", {"shaders.create \"S\""}, "shaders.rename \"X\"", false},
    {"shaders_addcode", {"shaders.create \"S\""}, "shaders.addcode \"#surfaceAmbient\""},
    {"shaders_input", {"shaders.create \"S\""}, "shaders.input float Rough 0.5"},
    {"textures_filtersize", {"textures.create \"T\""}, "textures.filtersize 0.01"},
    {"materials_previewcolor", {"materials.create \"M\""}, "materials.previewcolor (1, 0, 0)"},
    // The values of a bound material; a rebinding drops a keyed value, which comes back with its keys.
    {"materials_setvalue", With(kBoundMaterial, {"materials.setvalue fRough 0.25"}), "materials.setvalue fRough 0.75"},
    {"materials_key_values", With(kBoundMaterial, {"time 10", "materials.setvalue fRough 0.25"}), "materials.key"},
    {"materials_setshader",
     With(kBoundMaterial, {"time 10", "materials.key", "shaders.create \"R\"", "shaders.input color Tint (1, 0, 0)"}),
     "materials.setshader \"R\""},
    // A refused import leaves no node, resource or id of its file behind.
    {"importobj", {"materials.create \"Keep\""}, "importobj -file \"%in/tri.obj\""},
    {"importraw", {}, "importraw -file \"%in/raw.obj\""},
    {"importstl", {}, "importstl -file \"%in/tri.stl\""},
    {"importase", {"materials.create \"Keep\""}, "importase -file \"%in/tri.ase\""},
    {"importx", {}, "importx -file \"%in/tri.x\""},
    {"import3ds", {}, "import3ds -file \"%in/tri.3ds\""},
    // The dialog's import, merged with the scene, is taken out as the word's own.
    {"importobj_dialog", {"materials.create \"Keep\""}, "importobj -dialog"},
    {"importraw_dialog", {}, "importraw -dialog"},
    {"importstl_dialog", {}, "importstl -dialog"},
    {"importase_dialog", {"materials.create \"Keep\""}, "importase -dialog"},
    {"importx_dialog", {}, "importx -dialog"},
    {"import3ds_dialog", {}, "import3ds -dialog"},
    // Its dialog's Export writes the scene, its mesh and its batch file into the test's folder.
    {"exportpov", With(kPlane, {"trcollapse"}), "exportpov"},
    {"exportase_dialog", With(kPlane, {"trcollapse"}), "exportase -dialog"},
    {"clearhistory", {"create polycube \"C\"", "create polycube \"D\"", "undo"}, "clearhistory"},
    // Its modal window opens and closes again in the test's main window.
    {"recentcommands", {"create polycube \"C\"", "undo"}, "recentcommands"},
    // Without a window the frame renders on threads of its own while the word waits, writing its
    // file into the test's folder; the images that cannot be had are named so.
    {"render",
     With(kPlane, {"rendersetup.resolution 8 6", "rendersetup.singleframe true", "rendersetup.aaenable false",
                   "rendersetup.format png", "rendersetup.filename \"frame\""}),
     "render", true, nullptr, QorRenderHeadless::kNoImageMemory},
    // A refused save leaves the old file, or none, and no part of a new one.
    {"materials_save", {"materials.create \"M\""}, "materials.save \"%m.mat\""},
    {"textures_save", {"textures.create \"T\"", "textures.type 2dchecker"}, "textures.save \"%t.tex\""},
    {"shaders_save", kBoundMaterial, "shaders.save \"%s.shd\""},
    // The code it compiles is saved with the shader, and the bound materials take its inputs anew.
    {"shaders_compile",
     {"shaders.create \"S\"", "shaders.input color Tint (1, 0.5, 0.25)", "shaders.addcode \"#surfaceAmbient\"",
      "shaders.addcode \"return cTint;\"", "materials.create \"M\"", "materials.setshader \"S\""},
     "shaders.compile"},
    // The preview pixels are saved with the material.
    {"materials_previewupdate", {"materials.create \"M\"", "materials.previewres 16"}, "materials.previewupdate"},
    {"materials_previewupdateall",
     {"materials.create \"M\"", "materials.previewres 16", "materials.create \"N\"", "materials.previewres 16"},
     "materials.previewupdateall"},
    // A refused load adds nothing and takes no id.
    {"materials_load", {"materials.create \"M\""}, "materials.load \"%in/m.mat\""},
    {"textures_load", {"textures.create \"T\""}, "textures.load \"%in/t.tex\""},
    {"shaders_load", kBoundMaterial, "shaders.load \"%in/s.shd\""},
    // A line refused whole gives back what each of its pushes dropped: the first edit the redo
    // list, the second the oldest undo step; each redo's step goes back onto the redo list.
    {"runscript_two_edits", With(kThreeCubes, {"undo"}), "runscript -file \"%in/edits.ysl\"", false, nullptr, nullptr,
     2, kScriptErrors},
    {"runscript_two_redos", With(kThreeCubes, {"undo", "undo"}), "runscript -file \"%in/redos.ysl\"", false, nullptr,
     nullptr, 2, kScriptErrors},
    // Refused whole, a line that undid or cleared what it did is taken back in the reverse order:
    // the undo redone, the lists put back, then the edit taken back with what its push dropped.
    {"runscript_edit_undo", With(kThreeCubes, {"undo"}), "runscript -file \"%in/undone.ysl\"", false, nullptr, nullptr,
     2, kScriptErrors},
    {"runscript_edit_undo_full_list", kThreeCubes, "runscript -file \"%in/undone.ysl\"", false, nullptr, nullptr, 2,
     kScriptErrors},
    {"runscript_edit_undo_edit", With(kThreeCubes, {"undo"}), "runscript -file \"%in/undone_edit.ysl\"", false, nullptr,
     nullptr, 2, kScriptErrors},
    {"runscript_edit_clearhistory", With(kThreeCubes, {"undo"}), "runscript -file \"%in/cleared.ysl\"", false, nullptr,
     nullptr, 2, kScriptErrors},
    // Refused part-way, the step is taken back by a push onto its own full list: its oldest stays.
    {"redo_full_redo_list", With(kThreeCubes, {"undo", "undo"}), "redo", false, nullptr, nullptr, 2},
    {"undo_full_undo_list", kThreeCubes, "undo", false, nullptr, nullptr, 2},
};

// Every k up to this many allocations, a seeded sample of this many beyond, and every k of the last
// this many: the word refused once its step is recorded (the command history, its messages).
constexpr int64_t kEveryUpTo = 300;
constexpr int64_t kSampled = 100;
constexpr int64_t kEveryLast = 60;

class QorWordAllocationFailureDeathTest : public CommandsFixture,
                                          public testing::WithParamInterface<InjectionRow>,
                                          protected vantor_test::ChildChecks {
protected:
    QorWordAllocationFailureDeathTest()
        : dialogs_(global, folder), previous_(QorInterchangeDialogs::Install(&dialogs_)) {
        handlers.SetWindow(&opening_);
        std::filesystem::create_directories(Path("in"));
        for (const auto& [name, bytes] : kSources)
            std::ofstream(Path("in/" + name), std::ios::binary) << bytes;
        // The load words' files, saved once by the save words.
        for (const std::string& line : kSavedSources)
            Run(InFolder(line));
    }
    ~QorWordAllocationFailureDeathTest() override {
        QorInterchangeDialogs::Install(previous_);
        handlers.SetWindow(&window);
    }
    bool Prepare(const InjectionRow& row) {
        bool ready = Run("new").done;
        global.GetHistory().SetDepth(row.depth > 0 ? row.depth : QorHistoryManager::kDefaultDepth);
        // The class words forget their current resources and mode, as a script run starts.
        global.GetInterpreter()->Reset();
        for (const std::string& line : row.setup)
            ready = Run(line).done && ready;
        if (row.prepare != nullptr)
            row.prepare(global);
        // Where the POV-Ray export writes: the test's folder, under "p".
        if (QorPOVExportSettings* pov = global.GetPOVExportSettings()) {
            pov->outputFolder = QorString(folder.c_str());
            pov->filePrefix = QorString("p");
        }
        // Where the render writes its frames: the test's folder.
        if (QorRenderSettings* render = global.GetRenderSettings())
            render->SetOutputFolder(QorString(folder.c_str()));
        return ready;
    }
    // The files the words wrote into the test's folder (its "in/" held apart), by name.
    std::map<std::string, std::vector<uint8_t>> Written() const {
        std::map<std::string, std::vector<uint8_t>> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = vantor_test::ReadBytes(entry.path().string());
        return files;
    }
    static std::string Names(const std::map<std::string, std::vector<uint8_t>>& files) {
        std::string names;
        for (const auto& [name, bytes] : files)
            names += " " + name + " (" + std::to_string(bytes.size()) + ")";
        return names.empty() ? " nothing" : names;
    }
    void RemoveWritten() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                std::filesystem::remove(entry.path());
    }
    // The ids the scene and its resource list hand out next: a refused word's cached results give
    // theirs back too.
    std::string NextIds() const {
        return std::to_string(global.GetWorld()->GetNextId()) + ", " +
               std::to_string(global.GetResourceManager().GetNextId());
    }
    // The line through the command manager with only its own run counted.
    Outcome RunArmed(const std::string& line, int64_t failAt) {
        const QorString text(line.c_str());
        QorString result("Success");
        bool done = false;
        {
            const Armed armed(failAt);
            done = global.GetScriptManager().ExecuteWithResult(text, result);
        }
        return {done, result.ToStdString()};
    }
    // The steps of both lists, newest first, by what the Edit menu names them.
    std::vector<std::string> Steps() const {
        std::vector<std::string> steps;
        const QorHistoryManager& history = global.GetHistory();
        for (int i = 0; const QorHistoryRecord* record = history.GetUndoAt(i); ++i)
            steps.push_back("undo " + record->GetDescription().ToStdString());
        for (int i = 0; const QorHistoryRecord* record = history.GetRedoAt(i); ++i)
            steps.push_back("redo " + record->GetDescription().ToStdString());
        return steps;
    }
    // What each step of both lists does: the scene after every undo down the undo list, every
    // redo up through both lists and every undo back to where it began.
    std::vector<std::vector<uint8_t>> Walk() {
        const QorHistoryManager& history = global.GetHistory();
        const int32_t undos = history.GetUndoCount();
        const int32_t redos = history.GetRedoCount();
        std::vector<std::vector<uint8_t>> scenes{Scene()};
        const auto step = [&](const char* word, int32_t times) {
            for (int32_t i = 0; i < times; ++i) {
                Expect(Run(word).done, std::string(word) + " answers");
                scenes.push_back(Scene());
            }
        };
        step("undo", undos);
        step("redo", undos + redos);
        step("undo", redos);
        return scenes;
    }
    // What no scene saves but the class words keep: their current resources and the materials'
    // mode, the same after a refusal as before the word.
    std::string ClassWordState() {
        const auto name = [](const QorResource* resource) {
            return resource != nullptr ? resource->GetName().ToStdString() : std::string("(none)");
        };
        QorMaterialCommands& materials = handlers.GetMaterialCommands();
        return name(materials.GetCurrent()) + ", mode " + std::to_string(materials.GetMode()) + ", " +
               name(handlers.GetTextureCommands().GetCurrent()) + ", " +
               name(handlers.GetShaderCommands().GetCurrent());
    }
    // "%" names a file of the test's folder: "%in/tri.obj" that one, a "%" alone "p.ase".
    std::string Line(const InjectionRow& row) const { return InFolder(row.word); }
    std::string InFolder(std::string line) const {
        const size_t at = line.find('%');
        if (at != std::string::npos)
            line.replace(at, 1, Path(line[at + 1] == '"' ? "p.ase" : ""));
        return line;
    }

private:
    ExportingDialogs dialogs_;
    QorInterchangeDialogs* previous_;
    OpeningWindow opening_;
};

TEST_P(QorWordAllocationFailureDeathTest, AnyAllocationThatFailsRefusesTheWordOrLeavesItDone) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const InjectionRow& row = GetParam();
    const auto run = [&] {
        stage_ = "the run counted";
        Expect(Prepare(row), "the scene is made");
        std::vector<std::vector<uint8_t>> walkBefore;
        if (row.depth > 0) {
            walkBefore = Walk();
            Expect(Prepare(row), "the scene is made again");
        }
        const std::string line = Line(row);
        int64_t total = 0;
        Expect(RunArmed(line, 0).done, "the word answers");
        total = Armed::Count();
        Expect(total > 0, "the word allocates");
        std::vector<int64_t> ks;
        for (int64_t k = 1; k <= std::min(total, kEveryUpTo); ++k)
            ks.push_back(k);
        if (total > kEveryUpTo) {
            std::mt19937_64 random(20261217);
            std::uniform_int_distribution<int64_t> pick(kEveryUpTo + 1, total);
            for (int64_t i = 0; i < kSampled; ++i)
                ks.push_back(pick(random));
            for (int64_t k = std::max(kEveryUpTo + 1, total - kEveryLast + 1); k <= total; ++k)
                ks.push_back(k);
        }
        int refusals = 0;
        for (const int64_t k : ks) {
            stage_ = row.word + ", allocation " + std::to_string(k) + " of " + std::to_string(total) + " failing";
            Expect(Prepare(row), "the scene is made");
            // Every other try without the files an earlier run wrote: a refused write leaves
            // what was there, an old file or none.
            if (k % 2 == 1)
                RemoveWritten();
            const auto writtenBefore = Written();
            const std::string idsBefore = NextIds();
            const std::vector<uint8_t> before = Scene();
            const std::vector<std::string> stepsBefore = Steps();
            const std::string state = ClassWordState();
            const Outcome outcome = RunArmed(line, k);
            const bool statementAlone = row.statementText != nullptr && outcome.text == row.statementText;
            if (!outcome.done && !statementAlone) {
                ++refusals;
                Expect(outcome.text == QorMemoryRoom::kNoMemory ||
                           (row.memoryText != nullptr && outcome.text == row.memoryText),
                       "the word answers \"" + outcome.text + "\"");
                const std::vector<uint8_t> after = Scene();
                Expect(after == before, "the scene saves as before the word; first difference at " +
                                            std::to_string(engine_test::FirstDifference(before, after)) + " of " +
                                            std::to_string(before.size()));
                Expect(Steps() == stepsBefore, "the undo and redo lists hold the steps they held before the word");
                const std::string stateAfter = ClassWordState();
                Expect(stateAfter == state, "the class words hold " + stateAfter + ", not " + state);
                const auto written = Written();
                Expect(written == writtenBefore,
                       "the folder holds" + Names(written) + ", not as before the word" + Names(writtenBefore));
                const std::string idsAfter = NextIds();
                Expect(idsAfter == idsBefore, "the next ids are " + idsAfter + ", not " + idsBefore);
                if (row.depth > 0)
                    Expect(Walk() == walkBefore, "each step of both lists does what it did before the word");
                Expect(Run("undo").done && Run("redo").done, "undo and redo answer");
            }
            if ((outcome.done || statementAlone) && !row.repeats)
                Expect(Prepare(row), "the scene is made again");
            const Outcome again = Run(line);
            Expect(again.done, "the word answers again: \"" + again.text + "\" after \"" + outcome.text + "\"");
            if (!ok_)
                break;
        }
        Expect(refusals > 0, "some failing allocation refuses the word");
        vantor_test::RemoveTestRoot();
        return ok_ ? 0 : 1;
    };
    EXPECT_EXIT(std::_Exit(run()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Words, QorWordAllocationFailureDeathTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<InjectionRow>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// An import dialog that merges its file into the scene, then imports it again into a scene made
// anew; the memory runs out once it has closed (the word's answer, its history entry).
class MergeThenResetDialog : public QorInterchangeDialogs {
public:
    MergeThenResetDialog(QorGlobal& global, std::string file) : global_(global), file_(std::move(file)) {}
    void RunImportDialog(int32_t word) override {
        {
            QorImportDialogModel model(global_, word);
            model.Load(QorString(file_.c_str()));
            model.SetSceneChoice(QorImportDialogModel::kMergeWithScene);
            model.Import();
            model.SetSceneChoice(QorImportDialogModel::kResetScene);
            model.Import();
        }
        failing.emplace(1);
    }
    void RunExportASEDialog() override {}
    void RunExportPOVDialog() override {}

    std::optional<Armed> failing;

private:
    QorGlobal& global_;
    std::string file_;
};

// The reset's old scene does not come back: the refused line leaves the new scene as "new" made
// it, the second import taken out, and the first import's marks, which name the old scene, take
// nothing out of it (the old scene emptied, they would take its camera).
class QorImportDialogResetRefusedTest : public CommandsFixture {
protected:
    QorImportDialogResetRefusedTest()
        : dialog_(global, Path("tri.obj")), previous_(QorInterchangeDialogs::Install(&dialog_)) {
        std::ofstream(Path("tri.obj"), std::ios::binary) << kSources.at("raw.obj");
    }
    ~QorImportDialogResetRefusedTest() override { QorInterchangeDialogs::Install(previous_); }

    MergeThenResetDialog dialog_;
    QorInterchangeDialogs* previous_;
};

TEST_F(QorImportDialogResetRefusedTest, TheNewSceneKeepsWhatNewMadeAndNothingOfTheImports) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    ASSERT_TRUE(Run("new").done);
    const std::vector<uint8_t> fresh = Scene();
    const std::string freshIds =
        std::to_string(global.GetWorld()->GetNextId()) + ", " + std::to_string(global.GetResourceManager().GetNextId());
    ASSERT_TRUE(Run("select \"" + std::string(QorGlobal::kDefaultCameraName) + "\"").done);
    ASSERT_TRUE(Run("delete").done);
    ASSERT_EQ(global.GetWorld()->GetRoot()->GetChildCount(), 0);

    const Outcome outcome = Run("importobj -dialog");
    dialog_.failing.reset();

    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.text, QorMemoryRoom::kNoMemory);
    const std::vector<uint8_t> after = Scene();
    EXPECT_TRUE(after == fresh) << "first difference at " << engine_test::FirstDifference(fresh, after) << " of "
                                << fresh.size();
    EXPECT_EQ(std::to_string(global.GetWorld()->GetNextId()) + ", " +
                  std::to_string(global.GetResourceManager().GetNextId()),
              freshIds);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
}

} // namespace

namespace {

// A run whose history is cleared on the way: refused around its lines, the steps cleared come back
// before the node made ahead of the clear is taken back, so the scene is as before the run, the
// root listing every node once in the order it had.
class QorRunScriptClearedHistoryRefusedTest : public CommandsFixture {
protected:
    QorRunScriptClearedHistoryRefusedTest() {
        std::ofstream(Path("cleared.ysl")) << "create polycube \"X\";\nclearhistory;\nsort;\n";
    }
    void MakeScene() {
        EXPECT_TRUE(Run("new").done && Run("create polycube \"C\"").done && Run("create polycube \"A\"").done);
    }
    Outcome RunScript(int64_t failAt) {
        const QorString line(("runscript -file \"" + Path("cleared.ysl") + "\"").c_str());
        QorString result("Success");
        const Armed armed(failAt);
        const bool done = global.GetScriptManager().ExecuteWithResult(line, result);
        return {done, result.ToStdString()};
    }
};

TEST_F(QorRunScriptClearedHistoryRefusedTest, TheSceneIsAsBeforeTheRun) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    MakeScene();
    ASSERT_TRUE(RunScript(0).done);
    const int64_t total = Armed::Count();
    // The last allocations of the run are its own, around its lines (its history entry).
    Outcome outcome{true, ""};
    std::vector<uint8_t> before;
    for (int64_t k = total; k > 0 && outcome.text != QorMemoryRoom::kNoMemory; --k) {
        MakeScene();
        before = Scene();
        outcome = RunScript(k);
    }
    ASSERT_EQ(outcome.text, QorMemoryRoom::kNoMemory);

    QorWorldNode* root = global.GetWorld()->GetRoot();
    EXPECT_EQ(global.GetWorld()->FindNodeByName("X", false), nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        EXPECT_EQ(root->GetChild(i)->GetParent(), root);
        names.push_back(root->GetChild(i)->GetName().ToStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{QorGlobal::kDefaultCameraName, "C", "A"}));
    const std::vector<uint8_t> after = Scene();
    EXPECT_TRUE(after == before) << "first difference at " << engine_test::FirstDifference(before, after);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 2);
    EXPECT_TRUE(Run("undo").done && Run("undo").done);
    EXPECT_EQ(root->GetChildCount(), 1);
    EXPECT_TRUE(Run("sort").done);
    EXPECT_FALSE(Scene().empty());
}

} // namespace

namespace {

// The render dialog, as the render that runs in it: the frames rendered on its threads and noted
// where the word said; the memory runs out once it has closed (the word's answer, its history entry).
class RenderingWindow : public commands_test::RecordingWindow {
public:
    explicit RenderingWindow(QorGlobal& global) : global_(global) {}
    bool RunRenderDialog(bool, QorReplacedFiles* frames) override {
        {
            QorEngineRenderHost host(global_);
            rendered = QorRenderHeadless::Render(
                {global_.GetRenderSettings(), global_.GetEnvironment(), global_.GetWorld(), &host, frames}, 1, nullptr);
        }
        failing.emplace(1);
        return true;
    }

    bool rendered = false;
    std::optional<Armed> failing;

private:
    QorGlobal& global_;
};

// A render line refused once its dialog has closed: the frame it wrote goes, an old frame of the
// same name comes back.
class QorRenderDialogRefusedTest : public CommandsFixture {
protected:
    QorRenderDialogRefusedTest() : dialog_(global) {
        handlers.SetWindow(&dialog_);
        QorRenderSettings& settings = *global.GetRenderSettings();
        settings.SetOutputFolder(QorString(folder.c_str()));
        for (const char* line :
             {"rendersetup.resolution 8 6", "rendersetup.singleframe true", "rendersetup.aaenable false",
              "rendersetup.format png", "rendersetup.filename \"frame\""})
            EXPECT_TRUE(Run(line).done) << line;
    }
    ~QorRenderDialogRefusedTest() override { handlers.SetWindow(&window); }
    Outcome Render() {
        const Outcome outcome = Run("render");
        dialog_.failing.reset();
        return outcome;
    }

    RenderingWindow dialog_;
};

TEST_F(QorRenderDialogRefusedTest, TheFramesFileIsAsBeforeTheLine) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    const std::string frame = Path("frame_00000.png");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    for (const bool there : {false, true}) {
        SCOPED_TRACE(there ? "an old frame" : "no frame");
        std::filesystem::remove(frame);
        if (there)
            std::ofstream(frame, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), 3);
        const Outcome outcome = Render();
        EXPECT_TRUE(dialog_.rendered);
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.text, QorMemoryRoom::kNoMemory);
        EXPECT_EQ(std::filesystem::exists(frame), there);
        if (there) {
            EXPECT_EQ(vantor_test::ReadBytes(frame), old);
        }
    }
}

} // namespace

namespace {

// A stage's new result filed in place of its old one under the same id, the filing running out of
// memory (a name the index has not seen takes room): the old result stays under the id, where the
// stage finds it and the take-back builds it again, rather than the id lost to both.
TEST(QorResourceReplaceRefusedTest, TheOldResultKeepsItsIdAndTheNewOneIsLeftToTheCaller) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    int refusals = 0;
    for (int64_t k = 1;; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " failing");
        QorResourceManager manager(nullptr);
        auto* old = new QorResource(QorResource::kObject, "Result", nullptr, -1, nullptr);
        const int32_t id = manager.Add(old);
        auto* made = new QorResource(QorResource::kObject, "Result of another name", nullptr, -1, nullptr);
        bool replaced = false;
        try {
            const Armed armed(k);
            replaced = manager.Replace(made, id);
        } catch (const std::bad_alloc&) {
        }
        if (replaced) {
            EXPECT_EQ(manager.Find(id, false), made);
            break;
        }
        ++refusals;
        EXPECT_EQ(manager.Find(id, false), old);
        EXPECT_EQ(manager.FindByName(QorString("Result"), false), old);
        EXPECT_EQ(manager.GetCount(QorResource::kObject, true), 1);
        EXPECT_EQ(old->GetRefCount(), 1);
        EXPECT_EQ(made->GetRefCount(), 0);
        EXPECT_EQ(manager.GetNextId(), id + 1);
        QorResourceManager::DestroyResource(made);
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(refusals, 0);
}

} // namespace
