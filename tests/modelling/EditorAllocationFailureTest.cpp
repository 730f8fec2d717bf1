// Every allocation of an editor's operation may be the one that fails: the k-th allocation of the
// operation is made to throw std::bad_alloc, for every k of a small run and a seeded sample of a
// larger one, inside the guard a gesture runs in. The operation either is done, to the bytes it
// gives with memory, or is refused: the scene saves to the bytes it saved before, the history
// holds the same steps, and the same operation then answers, undoes and redoes as it does with
// memory. The polygon and NURBS editors' operations, each on a small mesh, pressed on their pages
// or chosen from their right-button menus, typed or chosen in their fields, or pressed and dragged
// in a view with the face tools and the move, rotate and scale tools; the curves editor's the
// same way; the three editors' drags leave the pivot as well, and a refused one puts it back, the
// polygon and NURBS editors' Move Pivot drags among them; the UV editor's buttons, fields, tool
// row, side switches and lists, its colour picker, and its drags in its view;
// the drags of a selected node in object mode; a count typed into the cubic array dialog on a
// boolean node, whose copies link to its operands; the status tool bar's buttons clicked and the
// tool and axis keys pressed in the main window, and the same keys as a view's input handles them.
// Apart from the keys in the main window, which run as the window's shortcut words, none is a
// script word: they run under the gesture guard alone. In a copy of this test, since the program's
// operator new is replaced here for the whole test program (it passes every call through while no
// test arms it).

#include "CurvesEditorFixture.h"
#include "FailingAllocations.h"
#include "NurbsEditorFixture.h"
#include "PolyEditorFixture.h"
#include "PolyEditorView.h"

#include "app/AppTestSupport.h"

#include "commands/BooleanOperandsTestSupport.h"
#include "constructors/QorModifierCtrBoolean.h"
#include "core/QorMemoryGuard.h"
#include "core/QorMessageIds.h"
#include "modelling/curves/CQorEditEditorCurvesCreator.h"
#include "modelling/curves/CQorEditEditorCurvesCurves.h"
#include "modelling/curves/CQorEditEditorCurvesDisplay.h"
#include "modelling/curves/CQorEditEditorCurvesKnots.h"
#include "modelling/curves/CQorEditEditorCurvesPoints.h"
#include "modelling/curves/CQorEditEditorCurvesSpans.h"
#include "modelling/curves/QorCurvesContextMenu.h"
#include "modelling/nurbs/CQorEditEditorNURBSDisplay.h"
#include "modelling/nurbs/CQorEditEditorNURBSPatches.h"
#include "modelling/nurbs/CQorEditEditorNURBSPoints.h"
#include "modelling/nurbs/QorNurbsContextMenu.h"
#include "modelling/polygonal/CQorEditEditorPolygonalDisplay.h"
#include "modelling/polygonal/CQorEditEditorPolygonalEdges.h"
#include "modelling/polygonal/CQorEditEditorPolygonalFaces.h"
#include "modelling/polygonal/CQorEditEditorPolygonalGroups.h"
#include "modelling/polygonal/CQorEditEditorPolygonalMirror.h"
#include "modelling/polygonal/CQorEditEditorPolygonalSubdivision.h"
#include "modelling/polygonal/CQorEditEditorPolygonalVertices.h"
#include "modelling/uv/CQorEditUVEdit.h"
#include "modifiers/QorCurveSource.h"
#include "platform/QorMemoryRoom.h"
#include "raster/PickTestSupport.h"
#include "raster/QorViewContextMenu.h"
#include "raster/UVEditorFixture.h"
#include "raster/tools/QorEditorToolPole.h"
#include "raster/tools/QorEditorToolVortex.h"
#include "scene/MeshTestSupport.h"
#include "scene/PolySplitMeshes.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorPolyDragMath.h"
#include "scene/QorPolyVertexOperations.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scenetools/QorToolArrayCubic.h"
#include "scenetools/QorToolMerge.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"
#include "ui/QorModalRunner.h"
#include "ui/bars/CQorEditToolBarStatus.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorPushButton.h"
#include "support/AddressLimit.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#if defined(VANTOR_FAIL_ALLOCATIONS)
// The linker's bounds of the program's text, which holds the engine and the interface.
extern "C" char __executable_start;
extern "C" char etext;

namespace editor_allocation_failure {

// Only what the program's own code asks for is counted and may fail. Qt's libraries do not
// survive a failed allocation of their own (a combo box cleared halfway keeps rows it no longer
// holds), and no operation of ours can take that back.
bool FromOwnCode(const void* caller) {
    return caller >= &__executable_start && caller < &etext;
}

void* Allocate(std::size_t size, const void* caller) {
    if (failing_allocations::FailsNow(FromOwnCode(caller)))
        throw std::bad_alloc();
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace editor_allocation_failure

// The default operator delete frees with free(): these need no delete of their own.
void* operator new(std::size_t size) {
    return editor_allocation_failure::Allocate(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size) {
    return editor_allocation_failure::Allocate(size, __builtin_return_address(0));
}
#endif

namespace editor_allocation_failure {

using namespace modelling_test;
namespace PSel = QorPolyEditSelection;
namespace NSel = QorNurbsEditSelection;

// Every k up to this many allocations, a seeded sample of this many beyond.
constexpr int64_t kEveryUpTo = 200;
constexpr int64_t kSampled = 60;
// The same for a menu entry whose operation a row of its page sweeps whole: the entry's own steps
// come first.
constexpr int64_t kBriefUpTo = 40;
constexpr int64_t kBriefSampled = 10;

// The sweep over one operation, whichever editor it belongs to.
class Sweep : protected vantor_test::ChildChecks {
public:
    struct Hooks {
        std::function<void()> make;    // a fresh scene with the editor open and the selection set
        std::function<bool()> operate; // the gesture; whether it did something
        std::function<bool()> guarded; // the gesture as the application guards it (none: guarded as a click)
        std::function<std::vector<uint8_t>()> scene;
        std::function<int()> undos;
        std::function<int()> redos;
        std::function<bool()> undo; // the history steps, each followed by the editor's refresh
        std::function<bool()> redo;
        std::function<size_t()> performed; // how many records the history has performed so far
        std::function<void()> refresh;     // what the side bar does after the history performed a record
        std::function<bool()> told;        // whether the status line was given the memory text
        std::function<bool()> shows;       // whether a field shows what the scene holds (none: no field)
        QorHistoryManager* history = nullptr;
        // A display or tool switch: it keeps no record, and shows what is in effect whether it went
        // on or was refused.
        bool isSwitch = false;
        // A switch that, made again after a refusal, must be done: the scene gives the bytes it gives with memory.
        bool againDone = false;
        // A gesture that makes nodes: its undo takes them away but does not give their ids (node,
        // resource and link numbers) back, so undone it saves as its first undo with memory did.
        bool undoKeepsIds = false;
        int64_t everyUpTo = kEveryUpTo;
        int64_t sampled = kSampled;
    };

    // The history's counts and steps, each step followed by the refresh, as both editors' sweeps have them.
    static void HistoryHooks(Hooks& h, QorHistoryManager& history, std::function<void()> refresh) {
        h.undos = [&history] { return history.GetUndoCount(); };
        h.redos = [&history] { return history.GetRedoCount(); };
        const auto step = [&history, refresh](bool undo) {
            const int before = history.GetUndoCount();
            if (undo)
                history.Undo();
            else
                history.Redo();
            refresh();
            return history.GetUndoCount() != before;
        };
        h.undo = [step] { return step(true); };
        h.redo = [step] { return step(false); };
        h.refresh = std::move(refresh);
        h.history = &history;
    }

    int Run(const std::string& name, const Hooks& h) {
        stage_ = name + ", the run counted";
        h.make();
        const std::vector<uint8_t> before = h.scene();
        bool answered = false;
        {
            const Armed armed(0);
            answered = h.operate();
        }
        const int64_t total = Armed::Count();
        Expect(answered, "the operation is done with memory");
        Expect(total > 0, "the operation allocates");
        const std::vector<uint8_t> done = h.scene();
        if (h.isSwitch)
            return RunSwitch(name, h, total, done);
        Expect(done != before, "the operation changes the scene");
        Expect(h.undo(), "with memory, undo answers");
        // What undo gives from here on: the scene before, or with the ids the first undo kept.
        const std::vector<uint8_t> undone = h.scene();
        Expect(undone == before || (h.undoKeepsIds && undone.size() == before.size() && undone != done),
               "with memory, undo brings the scene before the operation back; first difference at " +
                   std::to_string(engine_test::FirstDifference(before, undone)) + " of " +
                   std::to_string(before.size()) + " / " + std::to_string(undone.size()));
        {
            const bool redone = h.redo();
            const std::vector<uint8_t> again = h.scene();
            Expect(redone && again == done, "with memory, redo does the operation again; first difference at " +
                                                std::to_string(engine_test::FirstDifference(done, again)) + " of " +
                                                std::to_string(done.size()) + " / " + std::to_string(again.size()));
        }
        int refusals = 0;
        for (const int64_t k : Failing(h, total)) {
            stage_ = name + ", allocation " + std::to_string(k) + " of " + std::to_string(total) + " failing";
            h.make();
            const int undos = h.undos();
            const int redos = h.redos();
            const size_t performed = h.performed();
            bool ran = false;
            {
                const Armed armed(k);
                ran = h.guarded ? h.guarded() : QorMemoryGuard::Run(*h.history, [&] { h.operate(); });
            }
            if (ran) {
                Expect(h.scene() == done, "the operation that went on gives the bytes it gives with memory");
            } else {
                ++refusals;
                Expect(h.told(), "the status line says memory ran out");
                if (h.performed() != performed)
                    h.refresh();
                const std::vector<uint8_t> after = h.scene();
                Expect(after == before, "the scene saves as before the operation; first difference at " +
                                            std::to_string(engine_test::FirstDifference(before, after)) + " of " +
                                            std::to_string(before.size()));
                Expect(h.undos() == undos && h.redos() == redos, "the history holds the same steps");
                Expect(!h.shows || h.shows(), "the field shows the scene's value, not the one refused");
                Expect(h.operate(), "the operation is done again");
                Expect(h.scene() == done, "done again, it gives the bytes it gives with memory");
            }
            Expect(h.undo() && h.scene() == undone, "undo brings the scene before the operation back");
            Expect(h.redo() && h.scene() == done, "redo does the operation again");
            if (!ok_)
                break;
        }
        Expect(refusals > 0, "some failing allocation refuses the operation");
        vantor_test::RemoveTestRoot();
        return ok_ ? 0 : 1;
    }

private:
    // The allocations made to fail: every one of a small run, a seeded sample of a larger one.
    static std::vector<int64_t> Failing(const Hooks& h, int64_t total) {
        std::vector<int64_t> ks;
        for (int64_t k = 1; k <= std::min(total, h.everyUpTo); ++k)
            ks.push_back(k);
        if (total > h.everyUpTo) {
            std::mt19937_64 random(20261217);
            std::uniform_int_distribution<int64_t> pick(h.everyUpTo + 1, total);
            for (int64_t i = 0; i < h.sampled; ++i)
                ks.push_back(pick(random));
        }
        return ks;
    }

    // A switch changes what the views show or what a press does, not the scene's history: a
    // refusal or not, the scene saves as it does with memory, the history keeps its steps, and the
    // control shows the setting in effect; after a refusal the same click is answered.
    int RunSwitch(const std::string& name, const Hooks& h, int64_t total, const std::vector<uint8_t>& done) {
        Expect(!h.shows || h.shows(), "with memory, the switch shows what is in effect");
        int refusals = 0;
        for (const int64_t k : Failing(h, total)) {
            stage_ = name + ", allocation " + std::to_string(k) + " of " + std::to_string(total) + " failing";
            h.make();
            const std::vector<uint8_t> before = h.scene();
            const int undos = h.undos();
            const int redos = h.redos();
            bool ran = false;
            {
                const Armed armed(k);
                ran = h.guarded ? h.guarded() : QorMemoryGuard::Run(*h.history, [&] { h.operate(); });
            }
            Expect(h.undos() == undos && h.redos() == redos, "the history holds the same steps");
            Expect(!h.shows || h.shows(), "the switch shows what is in effect");
            // A tool entry runs a command line, which refuses the line and answers itself.
            if (ran && !h.told()) {
                const std::vector<uint8_t> after = h.scene();
                Expect(after == done,
                       "the switch that went on gives the bytes it gives with memory; first difference at " +
                           std::to_string(engine_test::FirstDifference(done, after)) + " of " +
                           std::to_string(done.size()) + " / " + std::to_string(after.size()));
            } else {
                ++refusals;
                Expect(h.told(), "the status line says memory ran out");
                const std::vector<uint8_t> after = h.scene();
                Expect(after == before, "the scene saves as before the switch; first difference at " +
                                            std::to_string(engine_test::FirstDifference(before, after)) + " of " +
                                            std::to_string(before.size()) + ", the switched scene's at " +
                                            std::to_string(engine_test::FirstDifference(before, done)));
                const bool again = h.operate();
                Expect(!h.againDone || (again && h.scene() == done), "clicked again, the switch is done");
                Expect(!h.shows || h.shows(), "clicked again, the switch shows what is in effect");
            }
            if (!ok_)
                break;
        }
        Expect(refusals > 0, "some failing allocation refuses the switch");
        vantor_test::RemoveTestRoot();
        return ok_ ? 0 : 1;
    }
};

// A press in a view at (50, 50) (or where asked) with the tool, when the press leaves a drag its
// steps of (4, 0), and the release, as the view hands them on to an editor: deliver runs each event
// (the release told so). Whether the press left a drag.
template <typename EditorT, typename Deliver>
bool EditorGesture(EditorT& editor, PolyEditorView& view, int32_t tool, int32_t moves, Deliver&& deliver,
                   int32_t x = 50, int32_t y = 50) {
    QorViewEvent press;
    press.x = x;
    press.y = y;
    bool drags = false;
    deliver([&] { drags = !editor.ViewLButtonDown(&view, press); }, false);
    for (int32_t step = 1; drags && step <= moves; ++step)
        deliver(
            [&] {
                if (step == 1) {
                    editor.BeginDrag(&view, tool);
                    view.dragState = QorPolyDragMath::DragStateOf(tool);
                }
                editor.ViewMouseMove(&view, press, 4, 0, 4 * step, 0);
            },
            false);
    view.dragState = 0;
    deliver([&] { editor.ViewLButtonUp(&view, press); }, true);
    return drags;
}

// As the application guards a drag: an event that runs out ends the drag's moves, the release
// still reaches its receiver, and then what the drag pushed is taken back.
template <typename Gesture> bool GuardedDrag(QorHistoryManager& history, Gesture&& gesture) {
    const QorMemoryGuard::Mark mark = QorMemoryGuard::MarkNow(history);
    bool refused = false;
    gesture([&](auto&& event, bool release) {
        if (refused && !release)
            return;
        try {
            event();
        } catch (const std::bad_alloc&) {
            refused = true;
        }
    });
    if (refused)
        QorMemoryGuard::Refuse(history, mark);
    return !refused;
}

// The tool that drags the pivot the transform tools turn about. The pivot is the editing state's,
// not the scene's: no record holds it, a pivot drag keeps none, and a move carries the pivot along.
constexpr int32_t kPivotTool = 4;

// The scene's bytes and the pivot after them: what a drag leaves.
std::vector<uint8_t> WithPivot(std::vector<uint8_t> bytes) {
    const QorVector& centre = QorStructGlobal::Global()->transformCentre;
    for (const double value : {centre.x, centre.y, centre.z}) {
        uint8_t b[sizeof(double)];
        std::memcpy(b, &value, sizeof(double));
        bytes.insert(bytes.end(), b, b + sizeof(double));
    }
    return bytes;
}

// Whether the gesture moved the pivot.
bool PivotMoved(const std::function<void()>& gesture) {
    const std::vector<uint8_t> was = WithPivot({});
    gesture();
    return WithPivot({}) != was;
}

// The colour picker a gesture opens, answered with OK on one colour.
class PickedColour {
public:
    PickedColour()
        : handler_([](QDialog& dialog) {
              if (auto* picker = dynamic_cast<CQorEditColorPicker*>(&dialog))
                  picker->SetColor(QorColor(1.0f, 0.5f, 0.25f, 0.75f));
              return static_cast<int>(QDialog::Accepted);
          }) {}

private:
    QorModalRunner::ScopedHandler handler_;
};

// --- The polygon editor ---

enum class Mesh { kCube, kTwoQuads, kBentQuads, kNearPair, kTube, kCubeWithLoose };

struct PolyRow {
    const char* name;
    Mesh mesh;
    int32_t mode;                // the element kind selected
    std::vector<int32_t> picked; // its elements selected
    bool (*operate)(CQorEditEditorPolygonal&) = nullptr;
    // Or a press in a view at the left quad's middle with this tool, and a drag; the press adds
    // the face under it to the selection and grows the selected faces.
    int32_t tool = 0;
    // The steps of the subdivision preview set before, as the page's + sets them.
    int32_t steps = 0;
    // Or a selection of its own.
    void (*select)(QorSurfacePolygonal&) = nullptr;
    // The drag's steps after the press, each an event of its own.
    int32_t moves = 1;
    // A menu entry whose operation a page's row sweeps whole.
    bool brief = false;
    // For a field: whether it shows what the scene holds.
    bool (*shows)(CQorEditEditorPolygonal&) = nullptr;
    // The Vertices page's mapping channel, typed before.
    int32_t channel = 0;
    // A display or tool switch, which keeps no record.
    bool isSwitch = false;
};

// The ring of face edges around the tube's middle, closed across its seam (13 lies on 7).
void SelectMiddleRing(QorSurfacePolygonal& surface) {
    for (int32_t c = 0; c < 6; ++c)
        surface.GetFaceEdges()[static_cast<size_t>(mesh_test::FaceEdge(surface, 7 + c, 8 + c))].flags |=
            PSel::kSelected;
}

void PrintTo(const PolyRow& row, std::ostream* out) {
    *out << row.name;
}

bool RecordPushed(const std::function<void()>& gesture) {
    QorHistoryManager& history = *QorSurface::GetHistoryManager();
    const int before = history.GetUndoCount();
    gesture();
    return history.GetUndoCount() > before;
}

// A page's button pressed: whether it pushed a record.
bool Press(CQorEditEditorPolygonalPage* page, int32_t id) {
    return RecordPushed([&] { page->GetButton(id)->click(); });
}

using Faces = CQorEditEditorPolygonalFaces;
using Edges = CQorEditEditorPolygonalEdges;
using Vertices = CQorEditEditorPolygonalVertices;
using Mirror = CQorEditEditorPolygonalMirror;
using Groups = CQorEditEditorPolygonalGroups;
using Subdivision = CQorEditEditorPolygonalSubdivision;
using PolyDisplay = CQorEditEditorPolygonalDisplay;
using Editor = CQorEditEditorPolygonal;

// An entry of the editor's right-button menu chosen.
template <int32_t Id> bool Menu(Editor& e) {
    const QorViewContextMenu viewMenu;
    return RecordPushed([&] { e.RunContextMenuCommand(Id, viewMenu, nullptr, nullptr); });
}

// The same, with the colour picker it opens answered.
template <int32_t Id> bool MenuColour(Editor& e) {
    const PickedColour picked;
    return Menu<Id>(e);
}

// A value typed into a page's field and committed, as leaving the field does.
bool TypeInto(CQorEditEditorPolygonalPage* page, int32_t id, const char* text) {
    return RecordPushed([&] {
        CQorNumericEdit* edit = page->GetEdit(id);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        edit->Commit();
    });
}

// The mapping field of a component (kU, kV or kW) shows vertex 2's value in the page's channel.
template <int32_t Id> bool ShowsMapping(Editor& e) {
    const Vertices* page = e.GetVerticesPage();
    const auto& held = e.GetSurface()->GetVertices()[2].uvw[static_cast<size_t>(page->GetChannel())];
    const float value = Id == Vertices::kU ? held.u : Id == Vertices::kV ? held.v : held.w;
    return page->GetChannel() == page->GetEdit(Vertices::kChannel)->text().toInt() &&
           page->GetEdit(Id)->text().toDouble() == value;
}

// The tool modes of the Extrude, Inset and Bevel entries.
constexpr int32_t kExtrudeTool = 10;
constexpr int32_t kInsetTool = 11;
constexpr int32_t kBevelTool = 12;

// A switch of the Display page clicked: whether the setting changed.
template <int32_t Index> bool DisplaySwitch(Editor& e) {
    QorEditorStatePolygonal& state = e.GetState();
    const QorEditorStatePolygonal was = state;
    e.GetDisplayPage()->findChild<QCheckBox*>(QString::number(PolyDisplay::kIds[Index]))->click();
    return state.showSelected != was.showSelected || state.doubleSided != was.doubleSided;
}

// The same switch as a right-button menu entry.
template <int32_t Id> bool DisplayEntry(Editor& e) {
    const QorEditorStatePolygonal was = e.GetState();
    const QorViewContextMenu viewMenu;
    e.RunContextMenuCommand(Id, viewMenu, nullptr, nullptr);
    return e.GetState().doubleSided != was.doubleSided;
}

// The Display page's switches show the settings.
bool ShowsDisplay(Editor& e) {
    const QorEditorStatePolygonal& state = e.GetState();
    const auto shown = [&](int32_t index) {
        return e.GetDisplayPage()->findChild<QCheckBox*>(QString::number(PolyDisplay::kIds[index]))->isChecked();
    };
    for (int32_t i = 0; i < 5; ++i)
        if (shown(i) != (state.showSelected[static_cast<size_t>(i)] != 0))
            return false;
    return shown(12) == (state.doubleSided != 0);
}

// A tool-mode entry of the right-button menu chosen: whether the tool is the entry's.
template <int32_t Id, int32_t Tool> bool ToolEntry(Editor& e) {
    const QorViewContextMenu viewMenu;
    e.RunContextMenuCommand(Id, viewMenu, nullptr, nullptr);
    return QorStructGlobal::Global()->GetTool() == Tool;
}

const PolyRow kPolyRows[] = {
    {"extrude", Mesh::kTwoQuads, PSel::kFaces, {1}, nullptr, kExtrudeTool},
    {"inset", Mesh::kTwoQuads, PSel::kFaces, {1}, nullptr, kInsetTool},
    {"bevel", Mesh::kTwoQuads, PSel::kFaces, {1}, nullptr, kBevelTool},
    {"flip_faces",
     Mesh::kCube,
     PSel::kFaces,
     {0},
     [](Editor& e) { return Press(e.GetFacesPage(), Faces::kFlipNormals); }},
    {"flatten_faces",
     Mesh::kBentQuads,
     PSel::kFaces,
     {0, 1},
     [](Editor& e) { return Press(e.GetFacesPage(), Faces::kFlatten); }},
    {"faces_group", Mesh::kCube, PSel::kFaces, {0}, [](Editor& e) { return e.SetSelectedFacesGroup(5); }},
    {"group_select_faces",
     Mesh::kCube,
     PSel::kFaces,
     {0},
     [](Editor& e) { return Press(e.GetGroupsPage(), Groups::kSelectFaces); }},
    {"delete_faces", Mesh::kCube, PSel::kFaces, {0}, [](Editor& e) { return Press(e.GetFacesPage(), Faces::kDelete); }},
    {"delete_triangles", Mesh::kCube, PSel::kTriangles, {0, 3}, [](Editor& e) { return e.DeleteSelectedFaces(); }},
    {"split_faces",
     Mesh::kCube,
     PSel::kFaces,
     {0},
     [](Editor& e) { return Press(e.GetFacesPage(), Faces::kSplitFaces); }},
    {"extract_faces",
     Mesh::kCube,
     PSel::kFaces,
     {0},
     [](Editor& e) { return Press(e.GetFacesPage(), Faces::kExtract); }},
    {"delete_edges", Mesh::kCube, PSel::kEdges, {0}, [](Editor& e) { return Press(e.GetEdgesPage(), Edges::kDelete); }},
    {"loop_cut",
     Mesh::kTube,
     PSel::kEdges,
     {},
     [](Editor& e) { return Press(e.GetEdgesPage(), Edges::kLoopCut); },
     0,
     0,
     SelectMiddleRing},
    {"delete_vertices",
     Mesh::kCube,
     PSel::kVertices,
     {0},
     [](Editor& e) { return Press(e.GetVerticesPage(), Vertices::kDelete); }},
    {"weld_vertices",
     Mesh::kNearPair,
     PSel::kVertices,
     {1, 4},
     [](Editor& e) { return Press(e.GetVerticesPage(), Vertices::kWeld); }},
    {"mirror", Mesh::kCube, PSel::kFaces, {0}, [](Editor& e) { return Press(e.GetMirrorPage(), Mirror::kMirror); }},
    {"subdivide",
     Mesh::kCube,
     PSel::kFaces,
     {0},
     [](Editor& e) { return Press(e.GetSubdivisionPage(), Subdivision::kSubdivide); },
     0,
     1},
    {"select_all_faces",
     Mesh::kCube,
     PSel::kFaces,
     {0},
     [](Editor& e) { return RecordPushed([&] { e.SelectAllFaces(); }); }},
    {"separate_vertices",
     Mesh::kCube,
     PSel::kVertices,
     {0},
     [](Editor& e) { return Press(e.GetVerticesPage(), Vertices::kSeparate); }},
    {"delete_isolated_vertices",
     Mesh::kCubeWithLoose,
     PSel::kVertices,
     {},
     [](Editor& e) { return Press(e.GetVerticesPage(), Vertices::kDeleteIsolated); }},
    {"vertex_colour",
     Mesh::kCube,
     PSel::kVertices,
     {1, 2},
     [](Editor& e) {
         const PickedColour picked;
         return Press(e.GetVerticesPage(), Vertices::kChangeColor);
     }},
    {.name = "vertex_u",
     .mesh = Mesh::kCube,
     .mode = PSel::kVertices,
     .picked = {2},
     .operate = [](Editor& e) { return TypeInto(e.GetVerticesPage(), Vertices::kU, "0.25"); },
     .shows = ShowsMapping<Vertices::kU>},
    {.name = "vertex_v",
     .mesh = Mesh::kCube,
     .mode = PSel::kVertices,
     .picked = {2},
     .operate = [](Editor& e) { return TypeInto(e.GetVerticesPage(), Vertices::kV, "0.75"); },
     .shows = ShowsMapping<Vertices::kV>},
    {.name = "vertex_w_channel_2",
     .mesh = Mesh::kCube,
     .mode = PSel::kVertices,
     .picked = {2},
     .operate = [](Editor& e) { return TypeInto(e.GetVerticesPage(), Vertices::kW, "-3.5"); },
     .shows = ShowsMapping<Vertices::kW>,
     .channel = 2},
    {.name = "vertex_lock",
     .mesh = Mesh::kCube,
     .mode = PSel::kVertices,
     .picked = {1, 2},
     .operate =
         [](Editor& e) { return RecordPushed([&] { e.GetVerticesPage()->GetCheck(Vertices::kLocked)->click(); }); },
     .shows =
         [](Editor& e) {
             const bool held = (e.GetSurface()->GetVertices()[2].flags & QorPolyVertex::kFlagSubdivisionLock) != 0;
             return e.GetVerticesPage()->GetCheck(Vertices::kLocked)->isChecked() == held;
         }},
    {.name = "group_material",
     .mesh = Mesh::kCube,
     .mode = PSel::kFaces,
     .picked = {0},
     .operate =
         [](Editor& e) {
             QComboBox* list = e.GetGroupsPage()->GetMaterialList();
             return RecordPushed([&] { list->setCurrentIndex(list->findText("Brass")); });
         },
     .shows =
         [](Editor& e) {
             return e.GetGroupsPage()->GetMaterialList()->currentData().toInt() ==
                    e.GetSurface()->GetGroup(0)->materialId;
         }},
    {.name = "group_shading",
     .mesh = Mesh::kCube,
     .mode = PSel::kFaces,
     .picked = {0},
     .operate = [](Editor& e) { return RecordPushed([&] { e.GetGroupsPage()->GetCheck(Groups::kShading)->click(); }); },
     .shows =
         [](Editor& e) {
             // Group 0 has no override: the box shows neither smooth nor flat.
             return e.GetSurface()->GetGroup(0)->flags == 0 &&
                    e.GetGroupsPage()->GetCheck(Groups::kShading)->checkState() == Qt::PartiallyChecked;
         }},
    {"menu_select_all", Mesh::kCube, PSel::kFaces, {0}, Menu<13360>},
    {"menu_select_none", Mesh::kCube, PSel::kFaces, {0}, Menu<13361>},
    {"menu_select_toggle", Mesh::kCube, PSel::kFaces, {0}, Menu<13362>},
    {.name = "menu_delete_vertices",
     .mesh = Mesh::kCube,
     .mode = PSel::kVertices,
     .picked = {0},
     .operate = Menu<13376>,
     .brief = true},
    {.name = "menu_delete_isolated",
     .mesh = Mesh::kCubeWithLoose,
     .mode = PSel::kVertices,
     .picked = {},
     .operate = Menu<13377>,
     .brief = true},
    {.name = "menu_vertex_colour",
     .mesh = Mesh::kCube,
     .mode = PSel::kVertices,
     .picked = {1, 2},
     .operate = MenuColour<13378>,
     .brief = true},
    {.name = "menu_separate",
     .mesh = Mesh::kCube,
     .mode = PSel::kVertices,
     .picked = {0},
     .operate = Menu<13379>,
     .brief = true},
    {"menu_combine", Mesh::kNearPair, PSel::kVertices, {1, 4}, Menu<13380>},
    {.name = "menu_weld",
     .mesh = Mesh::kNearPair,
     .mode = PSel::kVertices,
     .picked = {1, 4},
     .operate = Menu<13381>,
     .brief = true},
    {.name = "menu_delete_edges",
     .mesh = Mesh::kCube,
     .mode = PSel::kEdges,
     .picked = {0},
     .operate = Menu<13392>,
     .brief = true},
    {.name = "menu_loop_cut",
     .mesh = Mesh::kTube,
     .mode = PSel::kEdges,
     .picked = {},
     .operate = Menu<13393>,
     .select = SelectMiddleRing,
     .brief = true},
    {.name = "menu_delete_faces",
     .mesh = Mesh::kCube,
     .mode = PSel::kFaces,
     .picked = {0},
     .operate = Menu<13408>,
     .brief = true},
    {.name = "menu_extract",
     .mesh = Mesh::kCube,
     .mode = PSel::kFaces,
     .picked = {0},
     .operate = Menu<13409>,
     .brief = true},
    {.name = "menu_flatten",
     .mesh = Mesh::kBentQuads,
     .mode = PSel::kFaces,
     .picked = {0, 1},
     .operate = Menu<13410>,
     .brief = true},
    {.name = "menu_flip_normals",
     .mesh = Mesh::kCube,
     .mode = PSel::kFaces,
     .picked = {0},
     .operate = Menu<13411>,
     .brief = true},
    {.name = "menu_split_faces",
     .mesh = Mesh::kCube,
     .mode = PSel::kFaces,
     .picked = {0},
     .operate = Menu<13412>,
     .brief = true},
    {.name = "menu_mirror",
     .mesh = Mesh::kCube,
     .mode = PSel::kFaces,
     .picked = {0},
     .operate = Menu<13428>,
     .brief = true},
    {.name = "menu_subdivide",
     .mesh = Mesh::kCube,
     .mode = PSel::kFaces,
     .picked = {0},
     .operate = Menu<13446>,
     .steps = 1,
     .brief = true},
    {.name = "vertex_channel",
     .mesh = Mesh::kCube,
     .mode = PSel::kVertices,
     .picked = {2},
     .operate =
         [](Editor& e) {
             TypeInto(e.GetVerticesPage(), Vertices::kChannel, "2");
             return e.GetVerticesPage()->GetChannel() == 2;
         },
     .shows = ShowsMapping<Vertices::kU>,
     .isSwitch = true},
    {.name = "display_selected_vertices",
     .mesh = Mesh::kCube,
     .mode = PSel::kFaces,
     .picked = {0},
     .operate = DisplaySwitch<0>,
     .shows = ShowsDisplay,
     .isSwitch = true},
    {.name = "display_double_sided",
     .mesh = Mesh::kCube,
     .mode = PSel::kFaces,
     .picked = {0},
     .operate = DisplaySwitch<12>,
     .shows = ShowsDisplay,
     .isSwitch = true},
    {.name = "menu_display_double_sided",
     .mesh = Mesh::kCube,
     .mode = PSel::kFaces,
     .picked = {0},
     .operate = DisplayEntry<13468>,
     .shows = ShowsDisplay,
     .isSwitch = true},
    {.name = "menu_tool_bend",
     .mesh = Mesh::kCube,
     .mode = PSel::kFaces,
     .picked = {0},
     .operate = ToolEntry<8240, 15>,
     .isSwitch = true},
    {.name = "menu_tool_magnet",
     .mesh = Mesh::kCube,
     .mode = PSel::kVertices,
     .picked = {0},
     .operate = ToolEntry<8226, 7>,
     .isSwitch = true},
    {.name = "menu_tool_extrude",
     .mesh = Mesh::kTwoQuads,
     .mode = PSel::kFaces,
     .picked = {1},
     .operate = ToolEntry<8256, kExtrudeTool>,
     .isSwitch = true},
    {.name = "move_vertices", .mesh = Mesh::kCube, .mode = PSel::kVertices, .picked = {0, 1}, .tool = 1, .moves = 3},
    {.name = "rotate_faces", .mesh = Mesh::kCube, .mode = PSel::kFaces, .picked = {0}, .tool = 2, .moves = 3},
    {.name = "scale_edges", .mesh = Mesh::kTwoQuads, .mode = PSel::kEdges, .picked = {0, 1, 2}, .tool = 3, .moves = 3},
    // The tools that deform the selection as the mouse goes.
    {.name = "move_normal", .mesh = Mesh::kCube, .mode = PSel::kFaces, .picked = {0}, .tool = 5, .moves = 3},
    {.name = "move_pivot", .mesh = Mesh::kCube, .mode = PSel::kVertices, .picked = {0}, .tool = 4, .moves = 3},
    {.name = "move_magnet", .mesh = Mesh::kCube, .mode = PSel::kVertices, .picked = {0}, .tool = 7, .moves = 3},
    {.name = "move_normal_magnet", .mesh = Mesh::kCube, .mode = PSel::kVertices, .picked = {0}, .tool = 8, .moves = 3},
    {.name = "scale_normal", .mesh = Mesh::kCube, .mode = PSel::kFaces, .picked = {0}, .tool = 9, .moves = 3},
    {.name = "bend", .mesh = Mesh::kCube, .mode = PSel::kFaces, .picked = {0, 1}, .tool = 15, .moves = 3},
    {.name = "skew", .mesh = Mesh::kCube, .mode = PSel::kFaces, .picked = {0, 1}, .tool = 16, .moves = 3},
    {.name = "squeeze", .mesh = Mesh::kCube, .mode = PSel::kFaces, .picked = {0, 1}, .tool = 17, .moves = 3},
    {.name = "stretch", .mesh = Mesh::kCube, .mode = PSel::kFaces, .picked = {0, 1}, .tool = 18, .moves = 3},
    {.name = "taper", .mesh = Mesh::kCube, .mode = PSel::kFaces, .picked = {0, 1}, .tool = 19, .moves = 3},
    {.name = "twist", .mesh = Mesh::kCube, .mode = PSel::kFaces, .picked = {0, 1}, .tool = 20, .moves = 3},
    {.name = "noise", .mesh = Mesh::kCube, .mode = PSel::kFaces, .picked = {0, 1}, .tool = 21, .moves = 3},
    {.name = "smooth", .mesh = Mesh::kCube, .mode = PSel::kFaces, .picked = {0, 1}, .tool = 22, .moves = 3},
    {.name = "pole", .mesh = Mesh::kCube, .mode = PSel::kFaces, .picked = {0, 1}, .tool = 23, .moves = 3},
    {.name = "vortex", .mesh = Mesh::kCube, .mode = PSel::kFaces, .picked = {0, 1}, .tool = 24, .moves = 3},
};

class QorPolyEditorAllocationFailureDeathTest : public PolyEditor, public testing::WithParamInterface<PolyRow> {
protected:
    // A fresh scene, the editor open on the row's mesh with its elements selected.
    void Make(const PolyRow& row) {
        Close();
        Run("new");
        // A material for the Groups page's list to offer.
        for (const char* line : {"create polyCube Box", "trcollapseall", "materials.create \"Brass\""})
            Run(line);
        global.GetHistory().Clear();
        Open();
        switch (row.mesh) {
        case Mesh::kCube:
            UseCube();
            break;
        case Mesh::kCubeWithLoose:
            // The faces through vertex 0 deleted leave their other corners unused.
            UseCube();
            PSel::ApplyToElement(*Surface(), PSel::kVertices, 0, PSel::kAdd);
            QorPolyVertexOperations::DeleteSelectedVertices(*Surface());
            editor->UpdateAfterEdit(Editor::kTopologyChanged);
            break;
        case Mesh::kTwoQuads:
            UseTwoQuads();
            break;
        case Mesh::kBentQuads:
            // The right quad's far corner lifted: the two no longer lie in one plane.
            UseTwoQuads();
            Surface()->GetVertices()[5].position.z = 30.0;
            editor->UpdateAfterEdit(Editor::kTopologyChanged);
            break;
        case Mesh::kTube: {
            const auto tube = mesh_test::MakeCylinder(6, 3, true);
            QorSurfacePolygonal& surface = *Surface();
            surface.GetVertices() = tube->GetVertices();
            surface.GetTriangles() = tube->GetTriangles();
            surface.GetFaces() = tube->GetFaces();
            surface.GetTriangleEdges() = tube->GetTriangleEdges();
            surface.GetFaceEdges() = tube->GetFaceEdges();
            editor->UpdateAfterEdit(Editor::kTopologyChanged);
            break;
        }
        case Mesh::kNearPair:
            // Vertex 4 moved to within the weld radius of vertex 1.
            UseTwoQuads(1.0);
            Surface()->GetVertices()[4].position = QorVector(1.0005, 0, 0, 1);
            editor->UpdateAfterEdit(Editor::kTopologyChanged);
            break;
        }
        bridge->elementMode = row.mode;
        bridge->selectionOperation = PSel::kAdd;
        for (const int32_t i : row.picked)
            PSel::ApplyToElement(*Surface(), row.mode, i, PSel::kAdd);
        if (row.select != nullptr)
            row.select(*Surface());
        editor->UpdateAfterEdit(Editor::kSelectionChanged);
        if (row.tool != 0)
            global.GetEditingState()->SetTool(row.tool);
        if (row.isSwitch) {
            // A switch stays with the editor's bridge and the editing state: each run starts from
            // the defaults.
            const QorEditorStatePolygonal defaults;
            QorEditorStatePolygonal& state = editor->GetState();
            state.showSelected = defaults.showSelected;
            state.doubleSided = defaults.doubleSided;
            global.GetEditingState()->SetTool(1);
            editor->UpdateAfterEdit(Editor::kSelectionChanged);
        }
        if (row.channel != 0)
            TypeInto(editor->GetVerticesPage(), Vertices::kChannel, std::to_string(row.channel).c_str());
        for (int32_t i = 0; i < row.steps; ++i)
            editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_INC, 1, 0);
        listener->messages.clear();
    }
    // The press, the drag and the release, as the view hands them on.
    template <typename Deliver> bool Gesture(Deliver&& deliver) {
        return EditorGesture(*editor, view, GetParam().tool, GetParam().moves, deliver);
    }
    bool GuardedGesture() {
        return GuardedDrag(global.GetHistory(), [&](auto&& deliver) { Gesture(deliver); });
    }
    void Refresh() { editor->UpdateAfterEdit(QorEditorHistory::GetRefreshFlags(QorEditorHistory::kPolygonal)); }
    size_t Performed() const {
        return static_cast<size_t>(std::count_if(listener->messages.begin(), listener->messages.end(),
                                                 [](const auto& m) { return m.id == QOR_MESSAGE_UNDOREDO; }));
    }
    Sweep::Hooks Hooks(const PolyRow& row) {
        Sweep::Hooks h;
        h.make = [this, &row] { Make(row); };
        if (row.tool == kPivotTool) {
            h.operate = [this] { return PivotMoved([&] { Gesture([](auto&& event, bool) { event(); }); }); };
            h.guarded = [this] { return GuardedGesture(); };
        } else if (row.tool != 0) {
            h.operate = [this] { return RecordPushed([&] { Gesture([](auto&& event, bool) { event(); }); }); };
            h.guarded = [this] { return GuardedGesture(); };
        } else {
            h.operate = [this, &row] { return row.operate(*editor); };
        }
        h.scene = [this, &row] { return row.tool != 0 ? WithPivot(Scene()) : Scene(); };
        Sweep::HistoryHooks(h, global.GetHistory(), [this] { Refresh(); });
        h.performed = [this] { return Performed(); };
        h.told = [this] { return Told(*listener); };
        if (row.shows != nullptr)
            h.shows = [this, &row] { return row.shows(*editor); };
        if (row.brief) {
            h.everyUpTo = kBriefUpTo;
            h.sampled = kBriefSampled;
        }
        h.isSwitch = row.isSwitch || row.tool == kPivotTool;
        return h;
    }

    PolyEditorView view;
};

TEST_P(QorPolyEditorAllocationFailureDeathTest, AnyAllocationThatFailsRefusesTheOperationOrLeavesItDone) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const PolyRow& row = GetParam();
    EXPECT_EXIT(std::_Exit(Sweep().Run(row.name, Hooks(row))), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Operations, QorPolyEditorAllocationFailureDeathTest, testing::ValuesIn(kPolyRows),
                         [](const testing::TestParamInfo<PolyRow>& info) { return std::string(info.param.name); });

// --- The NURBS editor ---

struct NurbsRow {
    const char* name;
    int32_t mode;             // NSel::kControlPoints or kPatches
    std::set<int32_t> picked; // selected on the two-patch sheet
    bool (*operate)(CQorEditEditorNURBS&) = nullptr;
    // Or a press in a view with this tool and a drag of this many steps.
    int32_t tool = 0;
    int32_t moves = 3;
    // A menu entry whose operation a page's row sweeps whole.
    bool brief = false;
    // For a switch: whether its controls show what is in effect.
    bool (*shows)(CQorEditEditorNURBS&) = nullptr;
    // A display or tool switch, which keeps no record.
    bool isSwitch = false;
    // The reach of the pole and vortex tools (0: their own): the sheet's points lie 100 apart.
    double range = 0.0;
};

void PrintTo(const NurbsRow& row, std::ostream* out) {
    *out << row.name;
}

template <typename Page> bool PressOn(Page* page, int32_t id) {
    QorHistoryManager& history = *QorSurface::GetHistoryManager();
    const int before = history.GetUndoCount();
    page->GetButton(id)->click();
    return history.GetUndoCount() > before;
}

using Patches = CQorEditEditorNURBSPatches;
using Points = CQorEditEditorNURBSPoints;
namespace NMenu = QorNurbsContextMenu;

// An entry of the editor's right-button menu chosen.
template <int32_t Id> bool NurbsMenu(CQorEditEditorNURBS& e) {
    const QorViewContextMenu viewMenu;
    return RecordPushed([&] { e.RunContextChoice(nullptr, viewMenu, Id); });
}

using NurbsDisplay = CQorEditEditorNURBSDisplay;

// A switch of the Display page clicked where its box is: whether the setting changed.
template <int32_t Id> bool NurbsDisplaySwitch(CQorEditEditorNURBS& e) {
    const QorEditorStateNURBS was = e.GetState();
    CQorCheckButton* box = e.GetDisplayPage()->GetSwitch(Id);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    const QorEditorStateNURBS& now = e.GetState();
    return now.showControlNet != was.showControlNet || now.doubleSided != was.doubleSided;
}
template <int32_t Quality> bool NurbsDisplayQuality(CQorEditEditorNURBS& e) {
    e.GetDisplayPage()->GetQualityButton(Quality)->click();
    return e.GetState().displayQuality == Quality;
}
// The same as the right-button menu's entries.
template <int32_t Id> bool NurbsDisplayEntry(CQorEditEditorNURBS& e) {
    const QorEditorStateNURBS was = e.GetState();
    const QorViewContextMenu viewMenu;
    e.RunContextChoice(nullptr, viewMenu, Id);
    const QorEditorStateNURBS& now = e.GetState();
    return now.showIsoparms != was.showIsoparms || now.displayQuality != was.displayQuality;
}

// The Display page's switches and quality show the settings.
bool ShowsNurbsDisplay(CQorEditEditorNURBS& e) {
    const QorEditorStateNURBS& state = e.GetState();
    const NurbsDisplay& page = *e.GetDisplayPage();
    const auto shown = [&](int32_t id, uint8_t held) { return page.GetSwitch(id)->IsChecked() == (held != 0); };
    for (size_t side = 0; side < 2; ++side) {
        const bool selected = side == 0;
        if (!shown(selected ? NurbsDisplay::kSelectedPatches : NurbsDisplay::kUnselectedPatches,
                   state.showPatches[side]) ||
            !shown(selected ? NurbsDisplay::kSelectedControlPoints : NurbsDisplay::kUnselectedControlPoints,
                   state.showControlPoints[side]) ||
            !shown(selected ? NurbsDisplay::kSelectedControlNet : NurbsDisplay::kUnselectedControlNet,
                   state.showControlNet[side]) ||
            !shown(selected ? NurbsDisplay::kSelectedIsoparms : NurbsDisplay::kUnselectedIsoparms,
                   state.showIsoparms[side]) ||
            !shown(selected ? NurbsDisplay::kSelectedWireframe : NurbsDisplay::kUnselectedWireframe,
                   state.showWireframe[side]))
            return false;
    }
    if (!shown(NurbsDisplay::kTransparent, state.transparent) || !shown(NurbsDisplay::kDoubleSided, state.doubleSided))
        return false;
    for (int32_t q = 0; q < 3; ++q)
        if (page.GetQualityButton(q)->isChecked() != (q == state.displayQuality))
            return false;
    return true;
}

// A tool-mode entry of the right-button menu chosen: whether the tool is the entry's.
template <int32_t Id, int32_t Tool> bool NurbsToolEntry(CQorEditEditorNURBS& e) {
    const QorViewContextMenu viewMenu;
    e.RunContextChoice(nullptr, viewMenu, Id);
    return QorStructGlobal::Global()->GetTool() == Tool;
}

const NurbsRow kNurbsRows[] = {
    {"knot_type",
     NSel::kPatches,
     {0},
     [](CQorEditEditorNURBS& e) {
         QorHistoryManager& history = *QorSurface::GetHistoryManager();
         const int before = history.GetUndoCount();
         e.GetPatchesPage()->GetRadio(Patches::kUClosed)->click();
         return history.GetUndoCount() > before;
     }},
    {"degree_up",
     NSel::kPatches,
     {0},
     [](CQorEditEditorNURBS& e) { return PressOn(e.GetPatchesPage(), Patches::kDegreeUUp); }},
    {"degree_down",
     NSel::kPatches,
     {1},
     [](CQorEditEditorNURBS& e) { return PressOn(e.GetPatchesPage(), Patches::kDegreeVDown); }},
    {"flip_normals",
     NSel::kPatches,
     {0},
     [](CQorEditEditorNURBS& e) { return PressOn(e.GetPatchesPage(), Patches::kFlipNormals); }},
    {"reverse_u",
     NSel::kPatches,
     {1},
     [](CQorEditEditorNURBS& e) { return PressOn(e.GetPatchesPage(), Patches::kReverseU); }},
    {"delete_patch",
     NSel::kPatches,
     {0},
     [](CQorEditEditorNURBS& e) { return PressOn(e.GetPatchesPage(), Patches::kDelete); }},
    {"patch_index",
     NSel::kPatches,
     {0},
     [](CQorEditEditorNURBS& e) { return PressOn(e.GetPatchesPage(), Patches::kPatchUp); }},
    {"point_weight",
     NSel::kControlPoints,
     {7},
     [](CQorEditEditorNURBS& e) { return PressOn(e.GetPointsPage(), Points::kWeightUp); }},
    {"point_index",
     NSel::kControlPoints,
     {7},
     [](CQorEditEditorNURBS& e) { return PressOn(e.GetPointsPage(), Points::kIndexUp); }},
    {"select_all_points",
     NSel::kControlPoints,
     {7},
     [](CQorEditEditorNURBS& e) {
         const int before = QorSurface::GetHistoryManager()->GetUndoCount();
         e.SelectAllControlPoints();
         return QorSurface::GetHistoryManager()->GetUndoCount() > before;
     }},
    {"menu_select_all", NSel::kPatches, {0}, NurbsMenu<NMenu::kSelectAll>},
    {"menu_select_none", NSel::kPatches, {0}, NurbsMenu<NMenu::kSelectNone>},
    {"menu_select_toggle", NSel::kPatches, {0}, NurbsMenu<NMenu::kSelectToggle>},
    {.name = "menu_delete_patches",
     .mode = NSel::kPatches,
     .picked = {0},
     .operate = NurbsMenu<NMenu::kDeletePatches>,
     .brief = true},
    {.name = "menu_flip_normals",
     .mode = NSel::kPatches,
     .picked = {0},
     .operate = NurbsMenu<NMenu::kFlipNormals>,
     .brief = true},
    {.name = "menu_reverse_u",
     .mode = NSel::kPatches,
     .picked = {1},
     .operate = NurbsMenu<NMenu::kReverseU>,
     .brief = true},
    {.name = "menu_reverse_v",
     .mode = NSel::kPatches,
     .picked = {1},
     .operate = NurbsMenu<NMenu::kReverseV>,
     .brief = true},
    {.name = "move_points", .mode = NSel::kControlPoints, .picked = {7}, .tool = 1},
    {.name = "rotate_patches", .mode = NSel::kPatches, .picked = {0}, .tool = 2},
    {.name = "scale_patches", .mode = NSel::kPatches, .picked = {0, 1}, .tool = 3},
    {.name = "display_selected_control_net",
     .mode = NSel::kPatches,
     .picked = {0},
     .operate = NurbsDisplaySwitch<NurbsDisplay::kSelectedControlNet>,
     .shows = ShowsNurbsDisplay,
     .isSwitch = true},
    {.name = "display_double_sided",
     .mode = NSel::kPatches,
     .picked = {0},
     .operate = NurbsDisplaySwitch<NurbsDisplay::kDoubleSided>,
     .shows = ShowsNurbsDisplay,
     .isSwitch = true},
    {.name = "display_quality",
     .mode = NSel::kPatches,
     .picked = {0},
     .operate = NurbsDisplayQuality<2>,
     .shows = ShowsNurbsDisplay,
     .isSwitch = true},
    {.name = "menu_display_selected_isoparms",
     .mode = NSel::kPatches,
     .picked = {0},
     .operate = NurbsDisplayEntry<13667>,
     .shows = ShowsNurbsDisplay,
     .isSwitch = true},
    {.name = "menu_display_quality",
     .mode = NSel::kPatches,
     .picked = {0},
     .operate = NurbsDisplayEntry<NMenu::kQualityLow>,
     .shows = ShowsNurbsDisplay,
     .isSwitch = true},
    {.name = "menu_tool_move_normal",
     .mode = NSel::kControlPoints,
     .picked = {7},
     .operate = NurbsToolEntry<NMenu::kMoveNormal, 5>,
     .isSwitch = true},
    {.name = "menu_tool_bend",
     .mode = NSel::kPatches,
     .picked = {0},
     .operate = NurbsToolEntry<NMenu::kFirstTool, 15>,
     .isSwitch = true},
    {.name = "menu_tool_vortex",
     .mode = NSel::kPatches,
     .picked = {0},
     .operate = NurbsToolEntry<NMenu::kLastTool, 24>,
     .isSwitch = true},
    // The tools that deform the selection as the mouse goes.
    {.name = "move_normal", .mode = NSel::kControlPoints, .picked = {7}, .tool = 5},
    {.name = "move_pivot", .mode = NSel::kControlPoints, .picked = {7}, .tool = 4},
    {.name = "bend", .mode = NSel::kPatches, .picked = {0, 1}, .tool = 15},
    {.name = "skew", .mode = NSel::kPatches, .picked = {0, 1}, .tool = 16},
    {.name = "squeeze", .mode = NSel::kPatches, .picked = {0, 1}, .tool = 17},
    {.name = "stretch", .mode = NSel::kPatches, .picked = {0, 1}, .tool = 18},
    {.name = "taper", .mode = NSel::kPatches, .picked = {0, 1}, .tool = 19},
    {.name = "twist", .mode = NSel::kPatches, .picked = {0, 1}, .tool = 20},
    {.name = "noise", .mode = NSel::kPatches, .picked = {0, 1}, .tool = 21},
    {.name = "smooth", .mode = NSel::kPatches, .picked = {0, 1}, .tool = 22},
    {.name = "pole", .mode = NSel::kPatches, .picked = {0, 1}, .tool = 23, .range = 250.0},
    {.name = "vortex", .mode = NSel::kPatches, .picked = {0, 1}, .tool = 24, .range = 250.0},
};

class QorNurbsEditorAllocationFailureDeathTest : public NurbsEditor, public testing::WithParamInterface<NurbsRow> {
protected:
    // A fresh scene, the editor open on the two-patch sheet with the row's elements selected.
    void Make(const NurbsRow& row) {
        Close();
        Run("new");
        for (const char* line : {"create polyCube Box", "trcollapseall"})
            Run(line);
        QorWorldNode* node = Node();
        auto* sheet = new QorSurfaceNURBS(&node->GetSurfaceInfos());
        BuildTwoPatches(*sheet);
        sheet->SetSurfaceInfoId(node->GetSurfaceInfos().Add(new QorSurfaceInfo(nullptr, QorSurface::kNURBS, "Sheet")));
        Object()->AddSurface(sheet);
        global.GetHistory().Clear();
        Open();
        bridge->elementMode = row.mode;
        if (row.tool != 0)
            SetModes(row.mode, NSel::kAdd, row.tool);
        if (row.range != 0.0) {
            if (auto* pole = dynamic_cast<QorEditorToolPole*>(editor->GetCurrentTool()))
                pole->range = row.range;
            if (auto* vortex = dynamic_cast<QorEditorToolVortex*>(editor->GetCurrentTool()))
                vortex->range = row.range;
        }
        if (row.isSwitch) {
            // A switch stays with the editor's bridge and the editing state: each run starts from
            // the defaults.
            const QorEditorStateNURBS defaults;
            QorEditorStateNURBS& state = editor->GetState();
            state.showControlPoints = defaults.showControlPoints;
            state.showPatches = defaults.showPatches;
            state.showControlNet = defaults.showControlNet;
            state.showIsoparms = defaults.showIsoparms;
            state.showWireframe = defaults.showWireframe;
            state.transparent = defaults.transparent;
            state.doubleSided = defaults.doubleSided;
            state.displayQuality = defaults.displayQuality;
            SetModes(row.mode, NSel::kAdd, 1);
            editor->UpdateAfterEdit(CQorEditEditorNURBS::kStructureChanged);
        }
        Preselect(row.mode, row.picked);
    }
    template <typename Deliver> bool Gesture(Deliver&& deliver) {
        return EditorGesture(*editor, view, GetParam().tool, GetParam().moves, deliver);
    }
    size_t Performed() const {
        return static_cast<size_t>(std::count_if(listener->messages.begin(), listener->messages.end(),
                                                 [](const auto& m) { return m.id == QOR_MESSAGE_UNDOREDO; }));
    }
    Sweep::Hooks Hooks(const NurbsRow& row) {
        Sweep::Hooks h;
        h.make = [this, &row] { Make(row); };
        if (row.tool == kPivotTool) {
            h.operate = [this] { return PivotMoved([&] { Gesture([](auto&& event, bool) { event(); }); }); };
            h.guarded = [this] { return GuardedDrag(global.GetHistory(), [&](auto&& deliver) { Gesture(deliver); }); };
        } else if (row.tool != 0) {
            h.operate = [this] { return RecordPushed([&] { Gesture([](auto&& event, bool) { event(); }); }); };
            h.guarded = [this] { return GuardedDrag(global.GetHistory(), [&](auto&& deliver) { Gesture(deliver); }); };
        } else {
            h.operate = [this, &row] { return row.operate(*editor); };
        }
        h.scene = [this, &row] { return row.tool != 0 ? WithPivot(Scene()) : Scene(); };
        Sweep::HistoryHooks(h, global.GetHistory(), [this] { RefreshAfterHistory(); });
        h.performed = [this] { return Performed(); };
        h.told = [this] { return Told(*listener); };
        if (row.shows != nullptr)
            h.shows = [this, &row] { return row.shows(*editor); };
        if (row.brief) {
            h.everyUpTo = kBriefUpTo;
            h.sampled = kBriefSampled;
        }
        h.isSwitch = row.isSwitch || row.tool == kPivotTool;
        return h;
    }

    PolyEditorView view;
};

TEST_P(QorNurbsEditorAllocationFailureDeathTest, AnyAllocationThatFailsRefusesTheOperationOrLeavesItDone) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const NurbsRow& row = GetParam();
    EXPECT_EXIT(std::_Exit(Sweep().Run(row.name, Hooks(row))), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Operations, QorNurbsEditorAllocationFailureDeathTest, testing::ValuesIn(kNurbsRows),
                         [](const testing::TestParamInfo<NurbsRow>& info) { return std::string(info.param.name); });

// --- The curves editor ---

struct CurvesRow {
    const char* name;
    int32_t mode;            // the element kind selected
    std::vector<int> picked; // of the current curve (curves: the curves selected)
    bool (*operate)(CQorEditEditorCurves&) = nullptr;
    // Or a press in a view with this tool, at this point, and a drag of this many steps.
    int32_t tool = 0;
    int32_t moves = 3;
    std::array<int32_t, 2> at = {50, 50};
    // A menu entry whose operation a page's row sweeps whole.
    bool brief = false;
    // For a field or a choice: whether it shows what the scene holds.
    bool (*shows)(CQorEditEditorCurves&) = nullptr;
    // A display switch, which keeps no record.
    bool isSwitch = false;
    // Or the click in a view that answers a pick, at this point.
    std::optional<std::array<int32_t, 2>> pick = std::nullopt;
    // What is done with the scene before the operation, keeping no record (the press that asks
    // for the pick, a choice of the page).
    void (*prepare)(CQorEditEditorCurves&) = nullptr;
};

void PrintTo(const CurvesRow& row, std::ostream* out) {
    *out << row.name;
}

namespace CSel = QorCurvesEditSelection;
namespace CMenu = QorCurvesContextMenu;
using CEditor = CQorEditEditorCurves;

// A page's control, found as the smoke run finds it: by the name its caption and id give it.
QAbstractButton* CurvesControl(CEditor& e, int32_t page, const QString& name) {
    QAbstractButton* found = nullptr;
    for (QAbstractButton* button : e.GetPage(page)->findChildren<QAbstractButton*>())
        if (button->objectName() == name || button->objectName().endsWith(QString(" %1").arg(name)))
            found = button;
    return found;
}

template <int32_t Page, int32_t Id> bool CurvesPress(CEditor& e) {
    QAbstractButton* button = CurvesControl(e, Page, QString::number(Id));
    return button != nullptr && RecordPushed([&] { button->click(); });
}

bool CurvesChoose(CEditor& e, const char* name) {
    QAbstractButton* button = CurvesControl(e, CEditor::kPageCurves, name);
    return button != nullptr && RecordPushed([&] { button->click(); });
}

template <int32_t Id> bool CurvesMenu(CEditor& e) {
    const QorViewContextMenu viewMenu;
    return RecordPushed([&] { e.RunMenuCommand(nullptr, viewMenu, Id); });
}

CQorEditEditorCurvesPoints* PointsPage(CEditor& e) {
    return dynamic_cast<CQorEditEditorCurvesPoints*>(e.GetPage(CEditor::kPagePoints));
}

// The Curves page's radios of the parametrization (0) or the knot type (1): the one checked is the
// current curve's.
template <int32_t Group> bool ShowsChoice(CEditor& e) {
    static constexpr const char* kNames[2][3] = {{"Uniform", "Chord Length", "Centripetal"},
                                                 {"Open", "Clamped (Multiple End Knots)", "Closed (Periodic)"}};
    const QorCurve* curve = e.GetCurves()->GetCurve(e.GetCurrentCurve());
    const int32_t held = Group == 0 ? curve->GetParametrization() : curve->GetKnotType();
    for (int32_t i = 0; i < 3; ++i)
        if (CurvesControl(e, CEditor::kPageCurves, kNames[Group][i])->isChecked() != (i == held))
            return false;
    return true;
}

CQorEditEditorCurvesDisplay* DisplayPage(CEditor& e) {
    return dynamic_cast<CQorEditEditorCurvesDisplay*>(e.GetPage(CEditor::kPageDisplay));
}

// A control of the Display page clicked: whether the setting changed.
template <int32_t Slot> bool CurvesDisplaySwitch(CEditor& e) {
    const QorEditorStateCurves was = e.GetState();
    DisplayPage(e)->GetSwitch(Slot)->click();
    return e.GetState().showSelected != was.showSelected;
}
template <int32_t Id> bool CurvesDisplayEntry(CEditor& e) {
    const QorEditorStateCurves was = e.GetState();
    const QorViewContextMenu viewMenu;
    e.RunMenuCommand(nullptr, viewMenu, Id);
    return e.GetState().showSelected != was.showSelected || e.GetState().displayQuality != was.displayQuality;
}
template <int32_t Quality> bool CurvesDisplayQuality(CEditor& e) {
    DisplayPage(e)->GetQualityButton(Quality)->click();
    return e.GetState().displayQuality == Quality;
}

// Attach Curves on the Curves page, which asks the views for a pick.
void PressAttach(CEditor& e) {
    CurvesControl(e, CEditor::kPageCurves, QString::number(CQorEditEditorCurvesCurves::kAttach))->click();
}

// The Display page's switches and quality show the settings.
bool ShowsCurvesDisplay(CEditor& e) {
    const QorEditorStateCurves& state = e.GetState();
    for (int32_t i = 0; i < 5; ++i)
        if (DisplayPage(e)->GetSwitch(i)->isChecked() != (state.showSelected[static_cast<size_t>(i)] != 0) ||
            DisplayPage(e)->GetSwitch(i + 5)->isChecked() != (state.showUnselected[static_cast<size_t>(i)] != 0))
            return false;
    for (int32_t q = 0; q < 3; ++q)
        if (DisplayPage(e)->GetQualityButton(q)->isChecked() != (q == state.displayQuality))
            return false;
    return true;
}

const CurvesRow kCurvesRows[] = {
    {.name = "parametrization",
     .mode = CSel::kCurves,
     .picked = {0},
     .operate = [](CEditor& e) { return CurvesChoose(e, "Chord Length"); },
     .shows = ShowsChoice<0>},
    {.name = "knot_type",
     .mode = CSel::kCurves,
     .picked = {0},
     .operate = [](CEditor& e) { return CurvesChoose(e, "Open"); },
     .shows = ShowsChoice<1>},
    {"degree_up", CSel::kCurves, {0}, CurvesPress<CEditor::kPageCurves, CQorEditEditorCurvesCurves::kDegreeUp>},
    {"delete_curves", CSel::kCurves, {0}, CurvesPress<CEditor::kPageCurves, CQorEditEditorCurvesCurves::kDelete>},
    {"reverse_curves", CSel::kCurves, {0, 1}, CurvesPress<CEditor::kPageCurves, CQorEditEditorCurvesCurves::kReverse>},
    {"points_to_knots", CSel::kCurves, {0}, CurvesPress<CEditor::kPageCurves, CQorEditEditorCurvesCurves::kToKnots>},
    {"knots_to_points", CSel::kCurves, {0}, CurvesPress<CEditor::kPageCurves, CQorEditEditorCurvesCurves::kToPoints>},
    {"point_weight_up", CSel::kPoints, {1}, CurvesPress<CEditor::kPagePoints, CQorEditEditorCurvesPoints::kWeightUp>},
    {"delete_points", CSel::kPoints, {1}, CurvesPress<CEditor::kPagePoints, CQorEditEditorCurvesPoints::kDelete>},
    {"split_point", CSel::kPoints, {1}, CurvesPress<CEditor::kPagePoints, CQorEditEditorCurvesPoints::kSplit>},
    {.name = "point_weight",
     .mode = CSel::kPoints,
     .picked = {1},
     .operate =
         [](CEditor& e) {
             return RecordPushed([&] {
                 QLineEdit* field = PointsPage(e)->GetWeightField();
                 field->selectAll();
                 QTest::keyClicks(field, "2.5");
                 PointsPage(e)->CommitWeight();
             });
         },
     .shows =
         [](CEditor& e) {
             return PointsPage(e)->GetWeightField()->text().toDouble() ==
                    e.GetCurves()->GetCurve(e.GetCurrentCurve())->ControlPointAt(1).weight;
         }},
    {"delete_knot", CSel::kKnots, {3}, CurvesPress<CEditor::kPageKnots, CQorEditEditorCurvesKnots::kDelete>},
    {"insert_centre", CSel::kSpans, {1}, CurvesPress<CEditor::kPageSpans, CQorEditEditorCurvesSpans::kInsertCenter>},
    {"split_curves", CSel::kSpans, {1}, CurvesPress<CEditor::kPageSpans, CQorEditEditorCurvesSpans::kSplitCurves>},
    {"menu_select_all", CSel::kPoints, {1}, CurvesMenu<CMenu::kSelectAll>},
    {"menu_select_toggle", CSel::kPoints, {1}, CurvesMenu<CMenu::kSelectToggle>},
    {.name = "menu_delete_curves",
     .mode = CSel::kCurves,
     .picked = {0},
     .operate = CurvesMenu<CMenu::kCurvesDelete>,
     .brief = true},
    {.name = "menu_degree_up",
     .mode = CSel::kCurves,
     .picked = {0},
     .operate = CurvesMenu<CMenu::kDegreeUp>,
     .brief = true},
    {.name = "menu_points_delete",
     .mode = CSel::kPoints,
     .picked = {1},
     .operate = CurvesMenu<CMenu::kPointsDelete>,
     .brief = true},
    {.name = "menu_insert_centre",
     .mode = CSel::kSpans,
     .picked = {1},
     .operate = CurvesMenu<CMenu::kInsertCenter>,
     .brief = true},
    {.name = "display_selected_points",
     .mode = CSel::kPoints,
     .picked = {1},
     .operate = CurvesDisplaySwitch<0>,
     .shows = ShowsCurvesDisplay,
     .isSwitch = true},
    {.name = "display_quality",
     .mode = CSel::kPoints,
     .picked = {1},
     .operate = CurvesDisplayQuality<0>,
     .shows = ShowsCurvesDisplay,
     .isSwitch = true},
    {.name = "menu_display_selected_points",
     .mode = CSel::kPoints,
     .picked = {1},
     .operate = CurvesDisplayEntry<CMenu::kDisplaySwitch>,
     .shows = ShowsCurvesDisplay,
     .isSwitch = true},
    {.name = "menu_display_quality",
     .mode = CSel::kPoints,
     .picked = {1},
     .operate = CurvesDisplayEntry<CMenu::kQualityLow>,
     .shows = ShowsCurvesDisplay,
     .isSwitch = true},
    {.name = "move_points", .mode = CSel::kPoints, .picked = {1, 2}, .tool = 1},
    {.name = "rotate_points", .mode = CSel::kPoints, .picked = {1, 2}, .tool = 2},
    {.name = "scale_spans", .mode = CSel::kSpans, .picked = {1}, .tool = 3},
    {.name = "rotate_curves", .mode = CSel::kCurves, .picked = {0, 1}, .tool = 2},
    {.name = "scale_curves", .mode = CSel::kCurves, .picked = {0, 1}, .tool = 3},
    // The slide along the tangent of the single selected point.
    {.name = "tangent_point", .mode = CSel::kPoints, .picked = {1}, .tool = 6},
    {.name = "tangent_span", .mode = CSel::kSpans, .picked = {1}, .tool = 6},
    // The press adds a point after the selected last one, or inserts one into the span under it
    // (a knot in knots mode), and the drag places it.
    {.name = "add_point", .mode = CSel::kPoints, .picked = {3}, .tool = 13, .at = {400, 0}},
    {.name = "insert_point", .mode = CSel::kPoints, .picked = {1}, .tool = 14, .at = {150, 0}},
    {.name = "insert_knot", .mode = CSel::kKnots, .picked = {3}, .tool = 14, .at = {150, 0}},
    {"point_index", CSel::kPoints, {1}, CurvesPress<CEditor::kPagePoints, CQorEditEditorCurvesPoints::kIndexUp>},
    {"knot_index", CSel::kKnots, {2}, CurvesPress<CEditor::kPageKnots, CQorEditEditorCurvesKnots::kIndexUp>},
    // The Curve Creator's Create with its first constructor, and with the text one.
    {"create", CSel::kCurves, {0}, CurvesPress<CEditor::kPageCreator, CQorEditEditorCurvesCreator::kCreate>},
    {.name = "create_text",
     .mode = CSel::kCurves,
     .picked = {0},
     .operate = CurvesPress<CEditor::kPageCreator, CQorEditEditorCurvesCreator::kCreate>,
     .prepare =
         [](CEditor& e) {
             auto* creator = dynamic_cast<CQorEditEditorCurvesCreator*>(e.GetPage(CEditor::kPageCreator));
             creator->Choose(creator->GetList()->findText("Text Constructor"));
         }},
    // The first point of a new curve: no curve is current.
    {.name = "add_point_new_curve",
     .mode = CSel::kPoints,
     .picked = {},
     .tool = 13,
     .at = {400, 400},
     .prepare =
         [](CEditor& e) {
             CSel::SetCurrentCurve(*e.GetCurves(), -1);
             e.UpdateAfterEdit(CEditor::kSelectionChanged);
         }},
    {.name = "menu_point_index",
     .mode = CSel::kPoints,
     .picked = {1},
     .operate = CurvesMenu<CMenu::kPointIndexUp>,
     .brief = true},
    {.name = "menu_knot_index",
     .mode = CSel::kKnots,
     .picked = {2},
     .operate = CurvesMenu<CMenu::kKnotIndexUp>,
     .brief = true},
    // Attach Curves pressed with the last point selected, the second curve's first point picked:
    // bridged, or moved onto the end.
    {.name = "attach",
     .mode = CSel::kPoints,
     .picked = {3},
     .pick = std::array<int32_t, 2>{0, 200},
     .prepare = PressAttach},
    {.name = "attach_move",
     .mode = CSel::kPoints,
     .picked = {3},
     .pick = std::array<int32_t, 2>{0, 200},
     .prepare =
         [](CEditor& e) {
             e.SetBridgeCurves(false);
             PressAttach(e);
         }},
};

class QorCurvesEditorAllocationFailureDeathTest : public CurvesEditor, public testing::WithParamInterface<CurvesRow> {
protected:
    // The editor opened again on the node's three curves, the first current with the row's elements selected.
    void Make(const CurvesRow& row) {
        ResetCurves();
        global.GetHistory().Clear();
        bridge->elementMode = row.mode;
        bridge->selectionOperation = CSel::kAdd;
        if (row.mode == CSel::kCurves) {
            for (const int i : row.picked)
                CSel::SetCurveSelected(Curve(i), true);
            SelectCurve(0);
        } else {
            SelectElements(0, row.mode, row.picked);
        }
        if (row.tool != 0)
            SetTool(row.tool);
        if (row.prepare != nullptr)
            row.prepare(*editor);
        listener->messages.clear();
    }
    template <typename Deliver> bool Gesture(Deliver&& deliver) {
        const CurvesRow& row = GetParam();
        return EditorGesture(*editor, view, row.tool, row.moves, deliver, row.at[0], row.at[1]);
    }
    Sweep::Hooks Hooks(const CurvesRow& row) {
        Sweep::Hooks h;
        h.make = [this, &row] { Make(row); };
        if (row.tool != 0) {
            h.operate = [this] { return RecordPushed([&] { Gesture([](auto&& event, bool) { event(); }); }); };
            h.guarded = [this] { return GuardedDrag(global.GetHistory(), [&](auto&& deliver) { Gesture(deliver); }); };
        } else if (row.pick) {
            h.operate = [this, &row] {
                QorViewEvent click;
                click.x = (*row.pick)[0];
                click.y = (*row.pick)[1];
                return RecordPushed([&] { editor->ViewPickClick(&view, click); });
            };
        } else {
            h.operate = [this, &row] { return row.operate(*editor); };
        }
        h.scene = [this, &row] { return row.tool != 0 ? WithPivot(Scene()) : Scene(); };
        Sweep::HistoryHooks(h, global.GetHistory(), [this] {
            editor->UpdateAfterEdit(QorEditorHistory::GetRefreshFlags(QorEditorHistory::kCurves));
        });
        h.performed = [this] {
            return static_cast<size_t>(std::count_if(listener->messages.begin(), listener->messages.end(),
                                                     [](const auto& m) { return m.id == QOR_MESSAGE_UNDOREDO; }));
        };
        h.told = [this] { return Told(*listener); };
        if (row.shows != nullptr)
            h.shows = [this, &row] { return row.shows(*editor); };
        if (row.brief) {
            h.everyUpTo = kBriefUpTo;
            h.sampled = kBriefSampled;
        }
        h.isSwitch = row.isSwitch;
        return h;
    }

    CurvesEditorView view;
};

TEST_P(QorCurvesEditorAllocationFailureDeathTest, AnyAllocationThatFailsRefusesTheOperationOrLeavesItDone) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CurvesRow& row = GetParam();
    EXPECT_EXIT(std::_Exit(Sweep().Run(row.name, Hooks(row))), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Operations, QorCurvesEditorAllocationFailureDeathTest, testing::ValuesIn(kCurvesRows),
                         [](const testing::TestParamInfo<CurvesRow>& info) { return std::string(info.param.name); });

// --- The UV editor ---

struct UVRow {
    const char* name;
    int32_t mode;                // the element kind worked on
    std::vector<int32_t> picked; // the cube's vertices, or the sheet's patches, selected
    bool (*operate)(CQorEditUVEdit&) = nullptr;
    // Or a drag in the view from the first vertex's place (the patch's middle) with this tool, the
    // press adding to the selection, Ctrl held for a rectangle.
    int32_t tool = -1;
    bool ctrl = false;
    // The sheet current instead of the cube.
    bool nurbs = false;
    // The soft selection's falloff.
    int32_t falloff = QorUVEditor::kNone;
    // For a field or a switch: whether it shows what is in effect.
    bool (*shows)(CQorEditUVEdit&) = nullptr;
    // A display or tool switch, which keeps no record.
    bool isSwitch = false;
    // A bitmap texture filed in the scene before the window opens, so its list holds one.
    bool texture = false;
};

void PrintTo(const UVRow& row, std::ostream* out) {
    *out << row.name;
}

// A button of the window clicked.
template <int32_t Id> bool UVPress(CQorEditUVEdit& w) {
    auto* button = qobject_cast<QAbstractButton*>(w.Control(Id));
    return button != nullptr && RecordPushed([&] { button->click(); });
}

// A value typed into the U field and Enter pressed.
bool UVTypeU(CQorEditUVEdit& w) {
    auto* field = qobject_cast<QLineEdit*>(w.Control(2370));
    return RecordPushed([&] {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, "0.25");
        QTest::keyClick(field, Qt::Key_Return);
    });
}

// The next entry of a list chosen with the Down key, the list holding the focus: whether the entry changed.
template <int32_t Id> bool UVNextEntry(CQorEditUVEdit& w) {
    auto* list = qobject_cast<QComboBox*>(w.Control(Id));
    const int was = list->currentIndex();
    list->setFocus();
    vantor_test::user::Key(&w, Qt::Key_Down);
    return list->currentIndex() != was;
}

// The falloff, space, texture and channel lists show the entries in effect.
bool ShowsUVLists(CQorEditUVEdit& w) {
    const QorUVEditor& e = w.GetEditor();
    const auto list = [&w](int32_t id) { return qobject_cast<QComboBox*>(w.Control(id)); };
    return list(1052)->currentIndex() == e.falloff && list(2390)->currentIndex() == e.rangeSpace &&
           list(1167)->currentData().toInt() == e.GetTextureId() && list(2367)->currentData().toInt() == e.channel;
}

// "Set..." clicked and the colour picker answered with another colour: whether the surface's colour changed.
bool UVSetColour(CQorEditUVEdit& w) {
    const PickedColour picked;
    const QorUVSurfaceDisplay* d = w.GetEditor().FindDisplay(w.GetEditor().currentSurface);
    const QorColor was = d->color;
    vantor_test::user::Click(w.Control(1666));
    return d->color.r != was.r || d->color.g != was.g || d->color.b != was.b || d->color.a != was.a;
}

// "Update Views" clicked: the views are told to draw the surfaces again, which changes nothing kept.
bool UVUpdateViews(CQorEditUVEdit& w) {
    vantor_test::user::Click(w.Control(1669));
    return true;
}

// The U and V fields show the values the window works with.
bool ShowsTyped(CQorEditUVEdit& w) {
    const QorUVEditor& e = w.GetEditor();
    return qobject_cast<QLineEdit*>(w.Control(2370))->text().toDouble() == e.typedU &&
           qobject_cast<QLineEdit*>(w.Control(1199))->text().toDouble() == e.typedV;
}

// A button of the tool row clicked, or a switch of the side: whether the setting changed.
template <int32_t Id> bool UVSwitch(CQorEditUVEdit& w) {
    const QorUVEditor& e = w.GetEditor();
    const auto settings = [&e] {
        return std::vector<int32_t>{e.tool,         e.elementMode, e.selectionMode,
                                    e.positionSnap, e.gridDisplay, e.textureDisplay,
                                    e.dimTexture,   e.greyTexture, e.FindDisplay(e.currentSurface)->display};
    };
    const std::vector<int32_t> was = settings();
    qobject_cast<QAbstractButton*>(w.Control(Id))->click();
    return settings() != was;
}

// The tool row's pressed buttons, the side's boxes and radios and the surface list show the settings.
bool ShowsUVSettings(CQorEditUVEdit& w) {
    QorUVEditor& e = w.GetEditor();
    const auto pressed = [&w](int32_t id) { return static_cast<CQorPushButton*>(w.Control(id))->GetPressedLook(); };
    const auto checked = [&w](int32_t id) { return qobject_cast<QAbstractButton*>(w.Control(id))->isChecked(); };
    constexpr int32_t kTools[4] = {1662, 1660, 1661, 1658};
    constexpr int32_t kElements[5] = {2378, 1449, 1465, 1464, 1671};
    constexpr int32_t kGrid[3] = {1880, 1881, 2384};
    constexpr int32_t kTexture[3] = {2385, 2386, 2387};
    for (int32_t i = 0; i < 4; ++i)
        if (pressed(kTools[i]) != (e.tool == i))
            return false;
    for (int32_t i = 0; i < 5; ++i)
        if (pressed(kElements[i]) != (e.elementMode == i + 1))
            return false;
    for (int32_t i = 0; i < 3; ++i)
        if (checked(kGrid[i]) != (e.gridDisplay == i) || checked(kTexture[i]) != (e.textureDisplay == i))
            return false;
    if (checked(2388) != e.dimTexture || checked(2389) != e.greyTexture)
        return false;
    const QorUVSurfaceDisplay* current = e.FindDisplay(e.currentSurface);
    auto* list = qobject_cast<QTreeWidget*>(w.Control(1830));
    if (checked(2377) != current->display || list->topLevelItemCount() != static_cast<int>(e.GetDisplays().size()))
        return false;
    for (int32_t i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(2) != (e.GetDisplays()[static_cast<size_t>(i)].display ? "DISPLAY" : "HIDE"))
            return false;
    return true;
}

const UVRow kUVRows[] = {
    {.name = "flip_u",
     .mode = QorUVEditor::kVertices,
     .picked = {0},
     .operate = UVPress<1667>,
     .shows = ShowsUVSettings},
    {.name = "flip_v_patches", .mode = QorUVEditor::kPatches, .picked = {0}, .operate = UVPress<1668>, .nurbs = true},
    {.name = "type_u", .mode = QorUVEditor::kVertices, .picked = {0, 1}, .operate = UVTypeU, .shows = ShowsTyped},
    {.name = "v_up", .mode = QorUVEditor::kVertices, .picked = {2}, .operate = UVPress<1873>, .shows = ShowsTyped},
    {.name = "tool_move",
     .mode = QorUVEditor::kVertices,
     .picked = {0},
     .operate = UVSwitch<1660>,
     .shows = ShowsUVSettings,
     .isSwitch = true},
    {.name = "work_on_faces",
     .mode = QorUVEditor::kVertices,
     .picked = {0},
     .operate = UVSwitch<1464>,
     .shows = ShowsUVSettings,
     .isSwitch = true},
    {.name = "selection_toggle",
     .mode = QorUVEditor::kVertices,
     .picked = {0},
     .operate = UVSwitch<1665>,
     .shows = ShowsUVSettings,
     .isSwitch = true},
    {.name = "snap_to_grid",
     .mode = QorUVEditor::kVertices,
     .picked = {0},
     .operate = UVSwitch<2379>,
     .shows = ShowsUVSettings,
     .isSwitch = true},
    {.name = "display_surface",
     .mode = QorUVEditor::kVertices,
     .picked = {0},
     .operate = UVSwitch<2377>,
     .shows = ShowsUVSettings,
     .isSwitch = true},
    {.name = "grid_complete",
     .mode = QorUVEditor::kVertices,
     .picked = {0},
     .operate = UVSwitch<2384>,
     .shows = ShowsUVSettings,
     .isSwitch = true},
    {.name = "texture_wrap",
     .mode = QorUVEditor::kVertices,
     .picked = {0},
     .operate = UVSwitch<2387>,
     .shows = ShowsUVSettings,
     .isSwitch = true},
    {.name = "dim_texture",
     .mode = QorUVEditor::kVertices,
     .picked = {0},
     .operate = UVSwitch<2388>,
     .shows = ShowsUVSettings,
     .isSwitch = true},
    {.name = "texture_list",
     .mode = QorUVEditor::kVertices,
     .picked = {0},
     .operate = UVNextEntry<1167>,
     .shows = ShowsUVLists,
     .isSwitch = true,
     .texture = true},
    {.name = "channel_list",
     .mode = QorUVEditor::kVertices,
     .picked = {0},
     .operate = UVNextEntry<2367>,
     .shows = ShowsUVLists,
     .isSwitch = true},
    {.name = "set_colour",
     .mode = QorUVEditor::kVertices,
     .picked = {0},
     .operate = UVSetColour,
     .shows = ShowsUVSettings,
     .isSwitch = true},
    {.name = "update_views", .mode = QorUVEditor::kVertices, .picked = {0}, .operate = UVUpdateViews, .isSwitch = true},
    {.name = "select_vertex", .mode = QorUVEditor::kVertices, .picked = {}, .tool = QorUVEditor::kSelector},
    {.name = "select_rectangle",
     .mode = QorUVEditor::kVertices,
     .picked = {},
     .tool = QorUVEditor::kSelector,
     .ctrl = true},
    {.name = "move_vertices",
     .mode = QorUVEditor::kVertices,
     .picked = {0, 1},
     .tool = QorUVEditor::kMove,
     .shows = ShowsUVSettings},
    {.name = "move_vertices_soft",
     .mode = QorUVEditor::kVertices,
     .picked = {0},
     .tool = QorUVEditor::kMove,
     .falloff = QorUVEditor::kLinear},
    {.name = "rotate_vertices", .mode = QorUVEditor::kVertices, .picked = {1, 2}, .tool = QorUVEditor::kRotate},
    {.name = "scale_edges", .mode = QorUVEditor::kEdges, .picked = {}, .tool = QorUVEditor::kScale},
    {.name = "move_patch", .mode = QorUVEditor::kPatches, .picked = {}, .tool = QorUVEditor::kMove, .nurbs = true},
};

class QorUVEditorAllocationFailureDeathTest : public commands_test::CommandsFixture,
                                              public testing::WithParamInterface<UVRow> {
protected:
    ~QorUVEditorAllocationFailureDeathTest() override { window.reset(); }

    // A fresh scene: the cube's editable object with a one-patch sheet beside it, the window open
    // on it with the row's surface current, its elements selected and the tool chosen.
    void Make(const UVRow& row) {
        window.reset();
        for (const char* line : {"new", "create polyCube Box", "trcollapseall"})
            Run(line);
        QorWorldNode* node = global.GetWorld()->FindNodeByName("Box", false);
        QorObject* object = QorSurfaceTool::GetEditableObject(*node);
        if (row.texture) {
            // Two rows of two pixels, red over blue.
            auto* texture = new QorTexture();
            texture->SetName("Rows");
            auto* bitmap = new QorTextureBitmap(texture);
            QorPicture picture;
            picture.Allocate(2, 2);
            for (int32_t x = 0; x < 2; ++x) {
                picture.At(x, 0) = 0xFFFF0000u;
                picture.At(x, 1) = 0xFF0000FFu;
            }
            bitmap->SetPicture(std::move(picture));
            texture->SetDefinition(bitmap);
            global.GetResourceManager().Add(texture);
        }
        QorSurfaceInfoList& records = node->GetSurfaceInfos();
        auto* sheet = new QorSurfaceNURBS(&records);
        sheet->SetSurfaceInfoId(records.Add(new QorSurfaceInfo(&records, QorSurface::kNURBS, "Sheet")));
        uv_test::AddPatch(*sheet);
        object->AddSurface(sheet);
        object->LinkSurfacesToNode();
        global.GetHistory().Clear();
        auto* cube = dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(0));
        for (const int32_t i : row.picked) {
            if (row.nurbs)
                sheet->GetPatch(i)->SetSelectionFlags(sheet->GetPatch(i)->GetSelectionFlags() |
                                                      static_cast<int32_t>(QorUVEditor::kPatchSelected));
            else
                cube->GetVertices()[static_cast<size_t>(i)].flags |= QorUVEditor::kElementSelected;
        }
        window = std::make_unique<CQorEditUVEdit>(global, *object, nullptr);
        window->resize(480, 360);
        window->show();
        // The view's size, which the press and the drag's amounts follow, is settled once shown.
        if (!QTest::qWaitForWindowExposed(window.get(), vantor_test::kWindowWaitMs))
            std::fprintf(stderr, "the UV window was not shown\n");
        QApplication::processEvents();
        QorUVEditor& editor = window->GetEditor();
        editor.currentSurface = (row.nurbs ? static_cast<QorSurface*>(sheet) : cube)->GetSurfaceInfoId();
        editor.elementMode = row.mode;
        editor.tool = std::max(row.tool, 0);
        // The press adds to the selection.
        editor.selectionMode = QorUVEditor::kAdd;
        editor.falloff = row.falloff;
        editor.range = 0.5;
        window->RefreshButtons();
        window->RefreshFields();
        window->RedrawView();
        // The press: on the cube's first vertex, or in the patch.
        double u = 0.5, v = 0.5;
        if (!row.nurbs) {
            u = cube->GetVertices()[0].uvw[0].u;
            v = cube->GetVertices()[0].uvw[0].v;
        }
        const QorUVViewMapping& m = editor.GetMapping();
        double nx = 0, ny = 0, x = 0, y = 0;
        m.UVToNormalized(u, v, nx, ny);
        m.NormalizedToPixel(nx, ny, x, y);
        // The buffer lies 2 pixels inside the view's frame.
        press = QPoint(static_cast<int>(x) + 2, static_cast<int>(y) + 2);
        listener->messages.clear();
    }
    // The press, three steps and the release in the view, as the user gives them.
    template <typename Deliver> void Gesture(Deliver&& deliver) {
        QWidget* view = window->GetView();
        const Qt::KeyboardModifiers keys = GetParam().ctrl ? Qt::ControlModifier : Qt::NoModifier;
        deliver([&] { QTest::mousePress(view, Qt::LeftButton, keys, press); }, false);
        for (int i = 1; i <= 3; ++i)
            deliver(
                [&] {
                    const QPoint p = press + QPoint(12 * i, -6 * i);
                    QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, keys);
                    QCoreApplication::sendEvent(view, &move);
                },
                false);
        deliver([&] { QTest::mouseRelease(view, Qt::LeftButton, keys, press + QPoint(36, -18)); }, true);
    }
    Sweep::Hooks Hooks(const UVRow& row) {
        Sweep::Hooks h;
        h.make = [this, &row] { Make(row); };
        if (row.tool >= 0) {
            h.operate = [this] { return RecordPushed([&] { Gesture([](auto&& event, bool) { event(); }); }); };
            h.guarded = [this] { return GuardedDrag(global.GetHistory(), [&](auto&& deliver) { Gesture(deliver); }); };
        } else {
            h.operate = [this, &row] { return row.operate(*window); };
        }
        h.scene = [this] { return Scene(); };
        // The window redraws itself when the history performs a record of its object.
        Sweep::HistoryHooks(h, global.GetHistory(), [] {});
        h.performed = [this] {
            return static_cast<size_t>(std::count_if(listener->messages.begin(), listener->messages.end(),
                                                     [](const auto& m) { return m.id == QOR_MESSAGE_UNDOREDO; }));
        };
        h.told = [this] { return Told(*listener); };
        if (row.shows != nullptr)
            h.shows = [this, &row] { return row.shows(*window); };
        h.isSwitch = row.isSwitch;
        return h;
    }

    std::unique_ptr<CQorEditUVEdit> window;
    QPoint press;
};

TEST_P(QorUVEditorAllocationFailureDeathTest, AnyAllocationThatFailsRefusesTheOperationOrLeavesItDone) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const UVRow& row = GetParam();
    EXPECT_EXIT(std::_Exit(Sweep().Run(row.name, Hooks(row))), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Operations, QorUVEditorAllocationFailureDeathTest, testing::ValuesIn(kUVRows),
                         [](const testing::TestParamInfo<UVRow>& info) { return std::string(info.param.name); });

// --- Drags of the selected node in object mode ---

struct ObjectDragRow {
    const char* name;
    int32_t tool;
};

void PrintTo(const ObjectDragRow& row, std::ostream* out) {
    *out << row.name;
}

const ObjectDragRow kObjectDragRows[] = {{"move", 1}, {"rotate", 2}, {"scale", 3}};

class QorObjectDragAllocationFailureDeathTest : public pick_test::PickFixture,
                                                public testing::WithParamInterface<ObjectDragRow> {
protected:
    // A fresh scene with a cube selected and the row's tool chosen.
    void Make() {
        for (const char* line : {"new", "create polyCube Box", "select Box"})
            Run(line);
        global.GetHistory().Clear();
        global.GetEditingState()->SetTool(GetParam().tool);
        input.SetEngine(Engine());
        host.cursor = 5;
        host.interaction = QorViewInput::kIdle;
        listener->messages.clear();
    }
    // The press, three steps and the release, as the view hands them on.
    template <typename Deliver> void Gesture(Deliver&& deliver) {
        deliver([&] { input.OnLButtonDown(0, 100, 100); }, false);
        for (int32_t i = 1; i <= 3; ++i)
            deliver([&] { input.OnMouseMove(0, 100 + 10 * i, 100 + 5 * i); }, false);
        deliver([&] { input.OnLButtonUp(0, 130, 115); }, true);
    }
    Sweep::Hooks Hooks() {
        Sweep::Hooks h;
        h.make = [this] { Make(); };
        h.operate = [this] { return RecordPushed([&] { Gesture([](auto&& event, bool) { event(); }); }); };
        h.guarded = [this] { return GuardedDrag(global.GetHistory(), [&](auto&& deliver) { Gesture(deliver); }); };
        h.scene = [this] { return Scene(); };
        Sweep::HistoryHooks(h, global.GetHistory(), [] {});
        h.performed = [this] {
            return static_cast<size_t>(std::count_if(listener->messages.begin(), listener->messages.end(),
                                                     [](const auto& m) { return m.id == QOR_MESSAGE_UNDOREDO; }));
        };
        h.told = [this] { return Told(*listener); };
        return h;
    }
};

TEST_P(QorObjectDragAllocationFailureDeathTest, AnyAllocationThatFailsRefusesTheDragOrLeavesItDone) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(Sweep().Run(GetParam().name, Hooks())), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Drags, QorObjectDragAllocationFailureDeathTest, testing::ValuesIn(kObjectDragRows),
                         [](const testing::TestParamInfo<ObjectDragRow>& info) {
                             return std::string(info.param.name);
                         });

// --- The tool and axis keys a view's input handles itself ---

struct ViewKeyRow {
    const char* name;
    int32_t key;
};

void PrintTo(const ViewKeyRow& row, std::ostream* out) {
    *out << row.name;
}

// Where no shortcut of the window takes them first, the view's input sets the tool and the axis.
const ViewKeyRow kViewKeyRows[] = {{"rotate", 'R'}, {"axis_y", 'Y'}, {"pivot_tool", QorViewInput::kKeyInsert}};

// The key as the view hands it on, from the new scene's selector tool and X axis: a refusal leaves
// the tool and the axis as they were (the scene saves as before) and the status line says so; the
// key pressed again sets them.
class QorViewKeyAllocationFailureDeathTest : public pick_test::PickFixture,
                                             public testing::WithParamInterface<ViewKeyRow> {
protected:
    void Make() {
        for (const char* line : {"new", "create polyCube Box"})
            Run(line);
        global.GetHistory().Clear();
        input.SetEngine(Engine());
        host.interaction = QorViewInput::kIdle;
        listener->messages.clear();
    }
    bool Operate() {
        const QorStructGlobal& editing = *global.GetEditingState();
        const int32_t tool = editing.GetTool();
        const int32_t axis = editing.GetAxisConstraint();
        input.OnKeyDown(GetParam().key, 1, 0);
        return editing.GetTool() != tool || editing.GetAxisConstraint() != axis;
    }
    Sweep::Hooks Hooks() {
        Sweep::Hooks h;
        h.make = [this] { Make(); };
        h.operate = [this] { return Operate(); };
        h.scene = [this] { return Scene(); };
        Sweep::HistoryHooks(h, global.GetHistory(), [] {});
        h.performed = [] { return size_t{0}; };
        h.told = [this] { return Told(*listener); };
        h.isSwitch = true;
        h.againDone = true;
        return h;
    }
};

TEST_P(QorViewKeyAllocationFailureDeathTest, AnyAllocationThatFailsRefusesTheKeyWholeOrLeavesItDone) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(Sweep().Run(GetParam().name, Hooks())), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, QorViewKeyAllocationFailureDeathTest, testing::ValuesIn(kViewKeyRows),
                         [](const testing::TestParamInfo<ViewKeyRow>& info) { return std::string(info.param.name); });

// --- Gestures that link nodes to a boolean's operands ---

// A boolean "B" of a collapsed plane "P" and a cube "C", the boolean selected: a copy of it links
// to both operands, and so takes a link number in each, which is saved with them. A refused
// gesture gives the numbers back with the rest.
// The boolean "B" of "P" and "C" made by words, its operands picked, and everything made so far
// hidden (the new scene's camera with it), so that only the cube "D" beside it answers a click;
// then the pick of B's second operand is pending, as the boolean's page leaves it.
class BooleanPickFixture : public pick_test::PickFixture {
protected:
    QorModifierCtrBoolean* Boolean() {
        QorWorldNode* node = global.GetWorld()->FindNodeByName(QorString("B"), false);
        return dynamic_cast<QorModifierCtrBoolean*>(node->GetStack().GetEntry(0)->modifier);
    }
    bool Picked() { return Boolean()->GetSourceNodeId(QorModifierCtrBoolean::kOperandB) == other_; }

    void MakeBoolean() {
        for (const char* line : {"new", "create polyplane \"P\"", "trcollapse", "create polycube \"C\"",
                                 "scale <0.5, 0.5, 0.5> local", "create boolean \"B\""})
            Run(line);
        commands_test::PickBooleanOperands(global);
    }

    void MakePick() {
        QorWorldNode* root = global.GetWorld()->GetRoot();
        for (int i = 0; i < root->GetChildCount(); ++i)
            root->GetChild(i)->GetTransform().SetVisible(false);
        QorWorldNode* other = Create("create polycube", "D", 1.5, 0, 0);
        other_ = other->GetId();
        const std::array<int, 2> middle = Screen(other->GetWorldPosition());
        // A view picks a cube by its outline: out from its middle toward the view's top left, a point
        // on it; without one the sweep finds the click picking nothing.
        for (int d = 0; d <= 150; ++d) {
            click_ = {middle[0] - d, middle[1] - d};
            if (Pick(click_[0], click_[1]) == other)
                break;
        }
        Run("select \"B\"");
        global.GetHistory().ClearUndo();
        global.GetHistory().ClearRedo();
        QorStructGlobal& editing = *global.GetEditingState();
        editing.SetEditingModifier(Boolean());
        editing.pickRequest = QorSourcePickModes::kBooleanSecond;
        editing.pickPrompt = QorString("Pick a secondary boolean object");
        editing.pickPending = 1;
        input.SetEngine(Engine());
        host.interaction = QorViewInput::kIdle;
        listener->messages.clear();
    }

    int32_t other_ = -1;
    std::array<int, 2> click_{};
};

struct LinkRow {
    const char* name;
};

void PrintTo(const LinkRow& row, std::ostream* out) {
    *out << row.name;
}

// A count typed into the cubic array dialog: the copies are shown at once and recorded only by
// the dialog's OK, so it keeps no record, as a switch. The merge dialog's OK on the boolean and
// the cube: a copy of the boolean, collapsed, holding the cube's surfaces. Every allocation of the
// merge is made to fail: it has failed late, after its record was pushed. A click in a view that
// picks the cube "D" as the boolean's second operand: the first operand's link stays, the second's
// goes and D's is made; its undo (and the refusal's) puts the second back under its old numbers.
const LinkRow kLinkRows[] = {{"array"}, {"merge"}, {"pick"}};

class QorLinkNumbersAllocationFailureDeathTest : public BooleanPickFixture,
                                                 public testing::WithParamInterface<LinkRow> {
protected:
    QorSceneToolContext Context() {
        return {global.GetWorld(), &global.GetSelection(), &global.GetHistory(), &global.GetBus()};
    }

    bool IsMerge() const { return std::string(GetParam().name) == "merge"; }
    bool IsPick() const { return std::string(GetParam().name) == "pick"; }

    // The scene's bytes with the pick taken as not pending: an undo does not make it pending
    // again, and a refused click leaves it pending (shows checks that).
    std::vector<uint8_t> SceneNotPending() {
        QorStructGlobal& editing = *global.GetEditingState();
        const uint8_t pending = editing.pickPending;
        editing.pickPending = 0;
        std::vector<uint8_t> bytes = Scene();
        editing.pickPending = pending;
        return bytes;
    }

    void Make() {
        array_.reset();
        merge_.reset();
        MakeBoolean();
        if (IsPick()) {
            MakePick();
            return;
        }
        Run("select \"B\"");
        global.GetHistory().ClearUndo();
        global.GetHistory().ClearRedo();
        // The dialog's tool, open before the count is typed or the OK pressed.
        if (IsMerge()) {
            merge_ = std::make_unique<QorToolMerge>(Context());
            merge_->AddSource(global.GetWorld()->FindNodeByName(QorString("C"), false));
        } else {
            array_ = std::make_unique<QorToolArrayCubic>(Context());
            array_->CanRun();
        }
        listener->messages.clear();
    }
    bool Operate() {
        // The press picks; a release that runs out after it has the click taken back whole, and
        // the pick pending again.
        if (IsPick()) {
            input.OnLButtonDown(0, click_[0], click_[1]);
            input.OnLButtonUp(0, click_[0], click_[1]);
            return Picked();
        }
        if (IsMerge())
            return merge_->Execute() != nullptr;
        array_->count = {3, 1, 1};
        array_->Compute();
        return array_->GetCopies().GetCount() == 2;
    }
    Sweep::Hooks Hooks() {
        Sweep::Hooks h;
        h.make = [this] { Make(); };
        h.operate = [this] { return Operate(); };
        h.scene = [this] { return IsPick() ? SceneNotPending() : Scene(); };
        Sweep::HistoryHooks(h, global.GetHistory(), [] {});
        h.isSwitch = !IsMerge() && !IsPick();
        if (IsPick())
            h.shows = [this] { return (global.GetEditingState()->pickPending != 0) == !Picked(); };
        if (IsMerge()) {
            h.undoKeepsIds = true;
            h.everyUpTo = std::numeric_limits<int64_t>::max();
        }
        h.performed = [this] {
            return static_cast<size_t>(std::count_if(listener->messages.begin(), listener->messages.end(),
                                                     [](const auto& m) { return m.id == QOR_MESSAGE_UNDOREDO; }));
        };
        h.told = [this] { return Told(*listener); };
        return h;
    }

private:
    std::unique_ptr<QorToolArrayCubic> array_;
    std::unique_ptr<QorToolMerge> merge_;
};

TEST_P(QorLinkNumbersAllocationFailureDeathTest, AnyAllocationThatFailsGivesBackTheOperandsLinkNumbers) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(Sweep().Run(GetParam().name, Hooks())), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Gestures, QorLinkNumbersAllocationFailureDeathTest, testing::ValuesIn(kLinkRows),
                         [](const testing::TestParamInfo<LinkRow>& info) { return std::string(info.param.name); });

// --- A boolean's operand picked in a view ---

// The boolean "B" of "P" and "C" as above, its page open and the pick of its second operand
// pending, the cube "D" beside it. The pending pick is saved with the scene: a click refused at
// its first allocation leaves the pick pending and the scene saving as before, and the next click
// picks. The links' numbers under every failing allocation: the "pick" row of the link numbers
// sweep above.
class QorBooleanPickAllocationFailureDeathTest : public BooleanPickFixture, protected vantor_test::ChildChecks {
protected:
    void Make() {
        MakeBoolean();
        MakePick();
    }
    void Click() {
        input.OnLButtonDown(0, click_[0], click_[1]);
        input.OnLButtonUp(0, click_[0], click_[1]);
    }

    int Check() {
        stage_ = "pick, allocation 1 failing";
        Make();
        const std::vector<uint8_t> before = Scene();
        const int undos = global.GetHistory().GetUndoCount();
        bool ran = false;
        {
            const Armed armed(1);
            ran = QorMemoryGuard::Run(global.GetHistory(), [&] { Click(); });
        }
        Expect(!ran && Told(*listener), "the pick is refused, the status line says memory ran out");
        Expect(global.GetEditingState()->pickPending == 1, "the pick is still pending");
        const std::vector<uint8_t> after = Scene();
        Expect(after == before, "the scene saves as before the click; first difference at " +
                                    std::to_string(engine_test::FirstDifference(before, after)) + " of " +
                                    std::to_string(before.size()));
        Expect(global.GetHistory().GetUndoCount() == undos && !Picked(), "the pick left no step and no operand");
        Click();
        Expect(Picked() && global.GetEditingState()->pickPending == 0, "the next click picks D");
        Expect(global.GetHistory().GetUndoCount() == undos + 1, "the pick is one step");
        vantor_test::RemoveTestRoot();
        return ok_ ? 0 : 1;
    }
};

TEST_F(QorBooleanPickAllocationFailureDeathTest, ARefusedPickIsStillPendingAndTheSceneSavesAsBefore) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(Check()), testing::ExitedWithCode(0), "");
}

// --- The status tool bar's buttons and the view's keys, in the main window ---

// The editing state's settings that the status tool bar shows and its buttons and the views' keys
// set. None keeps an undo step; the pivot lock is not saved with the scene.
struct ToolBarState {
    int32_t tool, axis, snap, angleSnap, scaleSnap;
    uint8_t pivotLock;
    QorDisplayFilter shown, selectable;
    bool operator==(const ToolBarState&) const = default;
};

ToolBarState ReadToolBarState(const QorStructGlobal& e) {
    return {e.GetTool(),          e.GetAxisConstraint(), e.GetSnapMode(), e.GetAngleSnapMode(),
            e.GetScaleSnapMode(), e.pivotLock,           e.showFilter,    e.selectableFilter};
}

struct StatusRow {
    const char* name;
    // The state message of the status tool bar's button clicked,
    int32_t button = 0;
    // or the key pressed in the front view.
    Qt::Key key = Qt::Key_unknown;
};

void PrintTo(const StatusRow& row, std::ostream* out) {
    *out << row.name;
}

// From the new scene's state (selector, X, no snaps, everything shown and selectable, pivot unlocked),
// each row sets another.
const StatusRow kStatusRows[] = {
    {"axis_y", QOR_MESSAGE_STATUS_TOOLBAR_SET_Y},
    {"tool_move", QOR_MESSAGE_STATUS_TOOLBAR_SET_MOVE},
    {"lock_pivot", QOR_MESSAGE_STATUS_TOOLBAR_SET_PIVOT_LOCK},
    {"show_none", QOR_MESSAGE_STATUS_TOOLBAR_SET_SHOW_NONE},
    {"show_lights", QOR_MESSAGE_STATUS_TOOLBAR_SET_SHOW_OBJECTS + 2},
    {"select_none", QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_NONE},
    {"select_cameras", QOR_MESSAGE_STATUS_TOOLBAR_SET_SELECT_OBJECTS + 3},
    {"snap_grid", QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_NONE + 2},
    {"snap_angle_15", QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_NONE + 7},
    {"snap_scale_01", QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_NONE + 11},
    {"key_rotate", 0, Qt::Key_R},
    {"key_axis_y", 0, Qt::Key_Y},
    {"key_pivot_tool", 0, Qt::Key_Insert},
};

// The whole program in its shown main window, a cube in the scene: a click on a button of the status
// tool bar at its place in the window, or a key pressed in the front view (the window's shortcuts run
// it as their word), as a user gives them. A refused one leaves the scene saving as before, the pivot
// lock as it was and every button showing the state; clicked again, it is done.
class QorStatusBarAllocationFailureDeathTest : public app_test::AppFixture,
                                               public testing::WithParamInterface<StatusRow> {
protected:
    CQorEditToolBarStatus* Bar() { return Frame().findChild<CQorEditToolBarStatus*>(); }
    CQorEditView* FrontView() { return Frame().GetViews()[0]; }
    QorStructGlobal& Editing() { return *Global().GetEditingState(); }

    void Make() {
        QorScriptManager& scripts = Global().GetScriptManager();
        for (const char* line : {"new", "create polyCube Box"})
            if (!scripts.Execute(QorString(line)))
                std::fprintf(stderr, "\"%s\" failed\n", line);
        // A new scene unlocks the pivot without telling its button.
        Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_STATUS_TOOLBAR_SET_PIVOT_LOCK, 1, 0);
        Global().GetHistory().Clear();
        FrontView()->setFocus();
        QApplication::processEvents();
        listener->messages.clear();
    }
    bool Operate() {
        const ToolBarState before = ReadToolBarState(Editing());
        const StatusRow& row = GetParam();
        if (row.button != 0)
            vantor_test::user::Click(Bar()->FindByState(row.button));
        else
            KeyInView(row.key);
        return !(ReadToolBarState(Editing()) == before);
    }
    // The key pressed and released in the window, which hands it to the front view holding the focus.
    // The release is an event of its own, which the application refuses on its own: it runs with no
    // allocation failing.
    void KeyInView(Qt::Key key) {
        QWindow* window = vantor_test::user::WindowOf(FrontView());
        QTest::keyPress(window, key);
        const bool armed = gArmed;
        gArmed = false;
        QTest::keyRelease(window, key);
        gArmed = armed;
    }
    // Every button of the scene's part of the bar shows the state in effect.
    bool Shows() {
        using Bar_ = CQorEditToolBarStatus;
        const ToolBarState s = ReadToolBarState(Editing());
        const uint8_t shown[7] = {s.shown.objects, s.shown.curves, s.shown.lights, s.shown.cameras,
                                  s.shown.pivots,  s.shown.grid,   s.shown.axis};
        const uint8_t picked[4] = {s.selectable.objects, s.selectable.curves, s.selectable.lights,
                                   s.selectable.cameras};
        const std::vector<Bar_::Row>& rows = Bar_::Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            const Bar_::Row& row = rows[i];
            if (row.group != Bar_::kScene || row.stateId == 0)
                continue;
            bool down = false;
            switch (row.action) {
            case Bar_::kAxis:
                down = row.value == s.axis;
                break;
            case Bar_::kTool:
                down = row.value == s.tool;
                break;
            case Bar_::kLockPivot:
                down = s.pivotLock != 0;
                break;
            case Bar_::kShowKind:
                down = shown[row.value] != 0;
                break;
            case Bar_::kSelectKind:
                down = picked[row.value] != 0;
                break;
            case Bar_::kPointSnap:
                down = row.value == s.snap;
                break;
            case Bar_::kAngleSnap:
                down = row.value == s.angleSnap;
                break;
            case Bar_::kScaleSnap:
                down = row.value == s.scaleSnap;
                break;
            default:
                break;
            }
            if (Bar()->GetButton(static_cast<int>(i))->GetPressedLook() != down) {
                std::fprintf(stderr, "the button \"%s\" shows %d\n", row.tooltip, down ? 0 : 1);
                return false;
            }
        }
        return true;
    }
    // The scene's bytes, and the pivot lock, which the file does not keep.
    std::vector<uint8_t> SceneAndLock() {
        std::vector<uint8_t> bytes = engine_test::SaveScene(Global());
        bytes.push_back(Editing().pivotLock);
        return bytes;
    }
    // Shows the main window first: in the child that runs the sweep only.
    Sweep::Hooks Hooks() {
        if (!ShowMainWindow() || !vantor_test::user::Activate(&Frame()))
            std::fprintf(stderr, "the main window was not shown\n");
        listener = std::make_unique<commands_test::Listener>(Global());
        QApplication::instance()->installEventFilter(&paints);
        Sweep::Hooks h;
        h.make = [this] { Make(); };
        h.operate = [this] { return Operate(); };
        h.scene = [this] { return SceneAndLock(); };
        Sweep::HistoryHooks(h, Global().GetHistory(), [] {});
        h.performed = [] { return size_t{0}; };
        h.told = [this] { return Told(*listener); };
        h.shows = [this] { return Shows(); };
        h.isSwitch = true;
        h.againDone = true;
        return h;
    }

    std::unique_ptr<commands_test::Listener> listener;
    PaintsUnarmed paints;
};

TEST_P(QorStatusBarAllocationFailureDeathTest, AnyAllocationThatFailsRefusesTheSettingWholeOrLeavesItDone) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(Sweep().Run(GetParam().name, Hooks())), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Settings, QorStatusBarAllocationFailureDeathTest, testing::ValuesIn(kStatusRows),
                         [](const testing::TestParamInfo<StatusRow>& info) { return std::string(info.param.name); });

} // namespace editor_allocation_failure
