// One file, one answer: the ASE and .x import dialogs, opened from File > Import and used with the
// mouse, answer a file the same way with "Reset Scene" and with "Merge with Scene". A damaged file
// or one with a number that is no number is refused with the same lines either way and leaves the
// scene, its undo history and its views as they were (a NaN or an infinity in a binary file, a file
// cut short and a .x mesh with a bad count among them); a file behind a UTF-8 byte-order mark imports.
#include "app/AppTestSupport.h"
#include "app/MenuBarInput.h"
#include "core/QorHistoryManager.h"
#include "dialogs/DialogTestSupport.h"
#include "interchange/Chunk3DS.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using app_test::AppFixture;
using dialogs_test::Control;
namespace user = vantor_test::user;

// Control ids of the importer dialogs.
constexpr int32_t kLoad = 1002;
constexpr int32_t kImport = 2722;
constexpr int32_t kDone = 1;
constexpr int32_t kResetScene = 1880;
constexpr int32_t kMergeWithScene = 1881;
constexpr int32_t kInformation = 1005;

// An ASE box of two triangles named `name`, `side` units wide.
std::string AseBox(const std::string& name, int side) {
    const std::string s = std::to_string(side);
    return "*GEOMOBJECT {\n*NODE_NAME \"" + name +
           "\"\n*MESH {\n*MESH_NUMVERTEX 4\n*MESH_NUMFACES 2\n*MESH_VERTEX_LIST {\n"
           "*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 " +
           s + " 0 0\n*MESH_VERTEX 2 " + s + " " + s + " 0\n*MESH_VERTEX 3 0 " + s +
           " 0\n}\n*MESH_FACE_LIST {\n"
           "*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 0\n"
           "*MESH_FACE 1: A: 0 B: 2 C: 3 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 0\n}\n}\n}\n";
}

// A .x frame holding a quad whose second vertex's x is written as given, on line 3.
std::string XQuad(const std::string& x) {
    return "xof 0302txt 0032\nFrame Quad {\n Mesh { 4; 0;0;0;, " + x +
           ";0;0;, 10;10;0;, 0;10;0;; 1; 4;0,1,2,3;; }\n}\n";
}

// A 3D Studio file of one triangle whose first corner's x is given.
std::string Triangle3DS(float x) {
    using C = interchange_test::Chunk3DS;
    const C mesh(
        0x4100, {},
        {C(0x4110, C::Word(3) + C::Floats({x, 0, 0, 10, 0, 0, 0, 10, 0})), C(0x4120, C::Words({1, 0, 1, 2, 0}))});
    return C(0x4D4D, {}, {C(0x3D3D, {}, {C(0x4000, C::String("T"), {mesh})})}).Bytes();
}

// A binary STL file of `facets` facets, the first one's first x given.
std::string BinarySTL(int facets, float x) {
    using C = interchange_test::Chunk3DS;
    std::string out = std::string(80, '\0') + C::Dword(static_cast<uint32_t>(facets));
    for (int f = 0; f < facets; ++f)
        out += C::Floats({0, 0, 1, f == 0 ? x : 0.0f, 0, 0, 10, 0, 0, 0, 10, 0}) + C::Word(0);
    return out;
}

class ImportAnswersTest : public AppFixture {
protected:
    struct Answer {
        std::string lines;
        bool newRan = false;
    };

    // File > Import > the entry, then in the dialog: the scene choice, "Load..." of the file,
    // "Import!", and "Done", each a click at the control's place in the dialog's window.
    Answer ImportWithTheDialog(const char* entry, const std::string& path, int32_t choice) {
        Answer answer;
        prompts_.QueuePath(path);
        const int32_t news = NewLinesRun();
        bool acted = false;
        // Polled, so it acts once the modal dialog runs its own loop.
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            driver.stop();
            acted = true;
            user::Click(Control<QAbstractButton>(*dialog, choice));
            user::Click(Control<QAbstractButton>(*dialog, kLoad));
            user::Click(Control<QAbstractButton>(*dialog, kImport));
            answer.lines = Control<QPlainTextEdit>(*dialog, kInformation)->toPlainText().toStdString();
            user::Click(Control<QAbstractButton>(*dialog, kDone));
        });
        driver.start();
        EXPECT_TRUE(app_test::ChooseFromMenus(*Frame().menuBar(), {"File", "Import", entry}));
        EXPECT_TRUE(acted);
        answer.newRan = NewLinesRun() > news;
        return answer;
    }

    int32_t NewLinesRun() const {
        const QorScriptManager& scripts = engine_->GetGlobal().GetScriptManager();
        int32_t count = 0;
        for (int32_t i = 0; i < scripts.GetHistoryCount(); ++i)
            count += scripts.GetHistoryEntry(i)->command.ToStdString() == "new" ? 1 : 0;
        return count;
    }

    // Triangles of every object in the scene but the one kept.
    int32_t ImportedTriangles() {
        int32_t triangles = 0;
        for (const QorWorldNode* node : Global().GetWorld()->GetNodes(0, false))
            if (node->GetName().ToStdString() != "Keep")
                if (const auto* object = dynamic_cast<const QorObject*>(node->GetStack().GetConstructorResource()))
                    triangles += object->GetTriangleCount();
        return triangles;
    }

    // The view drawn anew, as it shows the scene.
    static QImage Shown(CQorEditView& view) {
        const int drawn = view.GetFrameCounter();
        view.Redraw(true);
        EXPECT_TRUE(user::WaitFor([&] { return view.GetFrameCounter() > drawn; }));
        return app_test::BelowCaption(user::Grab(view.GetPane()));
    }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string folder_ = vantor_test::MakeTempDir("import-answers");
};

TEST_F(ImportAnswersTest, OneFileOneAnswerWithResetOrMerge) {
    CQorEditView* view = ShowFrontView();
    ASSERT_NE(view, nullptr);
    const std::string mark = "\xEF\xBB\xBF";
    // Three boxes, then a line the lexer refuses far down the file.
    std::string damaged = "*3DSMAX_ASCIIEXPORT 200\n" + AseBox("A", 10) + AseBox("B", 200) + AseBox("C", 674);
    for (int i = 0; i < 120; ++i)
        damaged += "*COMMENT \"padding\"\n";
    const std::string brokenLine = std::to_string(std::count(damaged.begin(), damaged.end(), '\n') + 1);
    damaged += "*COMMENT @ broken\n";
    const std::string ase = "3D Studio MAX (.ase)";
    const std::string x = "DirectX (.x)";
    const std::string tds = "3D Studio (.3ds)";
    const std::string stl = "Stereolithography (.stl)";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string triangle = Triangle3DS(0);
    const std::string facets = BinarySTL(2, 0);
    // The box's block is left open: the file ends before its last line.
    const std::string open = "*3DSMAX_ASCIIEXPORT 200\n" + AseBox("A", 10).substr(0, AseBox("A", 10).size() - 2);
    const std::string openLines = std::to_string(std::count(open.begin(), open.end(), '\n'));
    const struct Row {
        const char* name;
        std::string entry;
        std::string path;
        // What the information shows after "Import!", the same with either choice; the triangles
        // imported, 0 for a refused file.
        std::vector<std::string> lines;
        int32_t triangles;
    } rows[] = {
        {"damaged ASE",
         ase,
         Write("damaged.ase", damaged),
         {"Error T0001: Syntax error in line" + brokenLine, "Import failed!"},
         0},
        {"nan in .x",
         x,
         Write("nan.x", XQuad("nan")),
         {"Parsing failed. " + folder_ + "/nan.x, line 3: Not a finite number.", "Import failed."},
         0},
        {"nan in 3DS",
         tds,
         Write("nan.3ds", Triangle3DS(nan)),
         {"Parsing file \"" + folder_ + "/nan.3ds\":", "Vertex 0 of object \"T\" holds a number that is not finite.",
          "Completed parsing.", "Parser error: The file is damaged and could not be read."},
         0},
        {"3DS one byte short",
         tds,
         Write("short.3ds", triangle.substr(0, triangle.size() - 1)),
         {"Parsing file \"" + folder_ + "/short.3ds\":", " * Object: T (Vertices: 3 Faces: 0)",
          "The file ends at byte 85, inside the chunk 0x4120 that begins at byte 70 and should end at byte 86.",
          "Completed parsing.", "Parser error: The file is damaged and could not be read."},
         0},
        {"nan in binary STL",
         stl,
         Write("nan.stl", BinarySTL(1, nan)),
         {"Parsing: " + folder_ + "/nan.stl", "Facet 1 of 1 holds a number that is not finite.",
          "Failed parsing Binary STL File.", "Import failed!"},
         0},
        {"binary STL one byte short",
         stl,
         Write("short.stl", facets.substr(0, facets.size() - 1)),
         {"Parsing: " + folder_ + "/short.stl", "The file ends at byte 183, inside facet 2 of the 2 it announces.",
          "Failed parsing Binary STL File.", "Import failed!"},
         0},
        {"ASE ending inside a block",
         ase,
         Write("open.ase", open),
         {"The file ends in line " + openLines + " with 1 block open, opened in line 2.", "Import failed!"},
         0},
        {".x vertex count -1",
         x,
         Write("count.x", "xof 0302txt 0032\nFrame Quad {\n Mesh { -1; 0;0;0;, 10;0;0;, 10;10;0;, 0;10;0;; 1; "
                          "4;0,1,2,3;; }\n}\n"),
         {"Parsing failed. " + folder_ +
              "/count.x, line 3: Mesh (unnamed) does not fit its template: a count is negative or not a whole number.",
          "Import failed."},
         0},
        {"ASE behind a byte-order mark",
         ase,
         Write("marked.ase", mark + "*3DSMAX_ASCIIEXPORT 200\n" + AseBox("M", 10)),
         {" * Mesh: M"},
         2},
        {".x behind a byte-order mark",
         x,
         Write("marked.x", mark + XQuad("10")),
         {" * Mesh: Undefined", "Parsing completed."},
         2},
    };
    QorHistoryManager& history = Global().GetHistory();
    for (const Row& row : rows) {
        for (const int32_t choice : {kResetScene, kMergeWithScene}) {
            SCOPED_TRACE(std::string(row.name) + (choice == kResetScene ? ", Reset Scene" : ", Merge with Scene"));
            // A scene of its own before each import: one named box and its undo step.
            ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("new")));
            history.Clear();
            ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polyCube Keep")));
            const int32_t undos = history.GetUndoCount();
            ASSERT_GT(undos, 0);
            const QorHistoryRecord* newest = history.GetUndoAt(undos - 1);
            const int32_t nextId = Global().GetWorld()->GetNextId();
            const QImage before = Shown(*view);

            const Answer answer = ImportWithTheDialog(row.entry.c_str(), row.path, choice);
            std::string expected;
            for (const std::string& line : row.lines)
                expected += line + "\n";
            EXPECT_EQ(answer.lines, expected);
            EXPECT_EQ(ImportedTriangles(), row.triangles);
            if (row.triangles == 0) {
                // Refused: the scene, its history and what the view shows stay as they were.
                EXPECT_FALSE(answer.newRan);
                EXPECT_NE(Global().GetWorld()->FindNodeByName(QorString("Keep"), false), nullptr);
                EXPECT_EQ(Global().GetWorld()->GetNextId(), nextId);
                ASSERT_EQ(history.GetUndoCount(), undos);
                EXPECT_EQ(history.GetUndoAt(undos - 1), newest);
                EXPECT_TRUE(Shown(*view) == before);
                continue;
            }
            // Imported: into a new scene with "Reset Scene", beside the box with "Merge with Scene".
            EXPECT_EQ(answer.newRan, choice == kResetScene);
            EXPECT_EQ(Global().GetWorld()->FindNodeByName(QorString("Keep"), false) != nullptr,
                      choice == kMergeWithScene);
        }
    }
}

} // namespace
