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
#include "commands/QorInterchangeDialogs.h"
#include "commands/QorMaterialCommands.h"
#include "commands/QorShaderCommands.h"
#include "commands/QorTextureCommands.h"
#include "core/QorResourceManager.h"
#include "interchange/Chunk3DS.h"
#include "interchange/pov/QorPOVExportSettings.h"
#include "platform/QorMemoryRoom.h"
#include "render/QorRenderHeadless.h"
#include "scene/QorWorld.h"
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
#include <random>
#include <set>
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
};

const std::vector<std::string> kSavedSources = {"materials.create \"M\"",    "materials.save \"%in/m.mat\"",
                                                "textures.create \"T\"",     "textures.save \"%in/t.tex\"",
                                                "shaders.create \"S\"",      "shaders.input float Rough 0.5",
                                                "shaders.save \"%in/s.shd\""};

// The export dialogs, as the user who presses Export there: the export runs inside the word, the
// ASE dialog's into "d.ase" of the folder.
class ExportingDialogs : public QorInterchangeDialogs {
public:
    ExportingDialogs(QorGlobal& global, std::string folder) : global_(global), folder_(std::move(folder)) {}
    void RunImportDialog(int32_t) override {}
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
    // Its dialog's Export writes the scene, its mesh and its batch file into the test's folder.
    {"exportpov", With(kPlane, {"trcollapse"}), "exportpov"},
    {"exportase_dialog", With(kPlane, {"trcollapse"}), "exportase -dialog"},
    {"clearhistory", {"create polycube \"C\"", "create polycube \"D\"", "undo"}, "clearhistory"},
    // Its modal window opens and closes again in the test's main window.
    {"recentcommands", {"create polycube \"C\"", "undo"}, "recentcommands"},
    // Without a window the frame renders on threads of its own while the word waits; the images
    // that cannot be had are named so.
    {"render",
     With(kPlane, {"rendersetup.resolution 8 6", "rendersetup.singleframe true", "rendersetup.aaenable false",
                   "rendersetup.nosave true"}),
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
};

// The rows whose refusal still leaves the next resource id moved on: a collapse, a removal of a
// stage and the undo and redo of a collapse, whose stack holds a result filed under an id taken in
// the refused word.
const std::set<std::string> kResultIdsMoveOn = {
    "trcollapse",           "trcollapse_boolean",   "trcollapseall",           "trremove",
    "undo_trcollapse",      "redo_trcollapse",      "trcollapse_caps",         "trcollapseall_caps",
    "undo_trcollapse_caps", "redo_trcollapse_caps", "undo_trcollapseall_caps", "redo_trcollapseall_caps",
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
    // theirs back too, but for the rows whose results still keep the ids they took.
    std::string NextIds(const InjectionRow& row) const {
        std::string ids = std::to_string(global.GetWorld()->GetNextId());
        if (!kResultIdsMoveOn.contains(row.name))
            ids += ", " + std::to_string(global.GetResourceManager().GetNextId());
        return ids;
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
            const std::string idsBefore = NextIds(row);
            const std::vector<uint8_t> before = Scene();
            const std::vector<std::string> stepsBefore = Steps();
            const std::string state = ClassWordState();
            const Outcome outcome = RunArmed(line, k);
            if (!outcome.done) {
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
                const std::string idsAfter = NextIds(row);
                Expect(idsAfter == idsBefore, "the next ids are " + idsAfter + ", not " + idsBefore);
                Expect(Run("undo").done && Run("redo").done, "undo and redo answer");
            }
            if (outcome.done && !row.repeats)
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
