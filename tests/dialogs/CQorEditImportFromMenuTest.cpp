#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"
#include "dialogs/DialogTestSupport.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/TestFiles.h"
#include "ui/QorMenuBuilder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using app_test::AppFixture;
using dialogs_test::Control;

// A 3DS file with one triangle mesh "Tri": main, editor, named object, mesh, vertices, faces.
std::string Triangle3DS() {
    auto u16 = [](std::string& out, uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& out, uint32_t v) {
        u16(out, v & 0xFFFF);
        u16(out, v >> 16);
    };
    auto chunk = [&](uint16_t id, const std::string& body) {
        std::string out;
        u16(out, id);
        u32(out, static_cast<uint32_t>(body.size() + 6));
        return out + body;
    };
    std::string vertices;
    u16(vertices, 3);
    for (float v : {0.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 3.0f, 4.0f, 0.0f}) {
        uint32_t bits = 0;
        static_assert(sizeof(bits) == sizeof(v));
        std::memcpy(&bits, &v, sizeof(bits));
        u32(vertices, bits);
    }
    std::string faces;
    for (uint32_t v : {1u, 0u, 1u, 2u, 0u})
        u16(faces, v);
    const std::string mesh = chunk(0x4100, chunk(0x4110, vertices) + chunk(0x4120, faces));
    const std::string object = chunk(0x4000, std::string("Tri", 4) + mesh);
    return chunk(0x4D4D, chunk(0x3D3D, object));
}

// File > Import > <format> > Load..., Import!, Done, picked in the real menus with the mouse, then
// the File menu opened and closed a few times. "Import!" resets the scene, which rebuilds the menu
// bar from inside the menu entry that opened the dialog.
class CQorEditImportFromMenuTest : public AppFixture {
protected:
    static QMenu* MenuHolding(QMenuBar& bar, const QAction* action) {
        for (QMenu* menu : bar.findChildren<QMenu*>())
            if (menu->actions().contains(const_cast<QAction*>(action)))
                return menu;
        return nullptr;
    }
    static QAction* ActionOf(QMenuBar& bar, int32_t commandId) {
        for (QAction* action : bar.findChildren<QAction*>())
            if (QorMenuBuilder::CommandIdOf(action) == commandId)
                return action;
        return nullptr;
    }
    static void Click(QWidget& dialog, int32_t id) { Control<QAbstractButton>(dialog, id)->click(); }

    // The entry's menus popped up from the top, then a click on the entry itself.
    void PickInMenus(int32_t commandId) {
        QMenuBar& bar = *Frame().menuBar();
        QAction* action = ActionOf(bar, commandId);
        ASSERT_NE(action, nullptr) << commandId;
        std::vector<QMenu*> chain;
        for (QMenu* menu = MenuHolding(bar, action); menu != nullptr; menu = MenuHolding(bar, menu->menuAction()))
            chain.insert(chain.begin(), menu);
        ASSERT_GE(chain.size(), 2u);
        for (QMenu* menu : chain) {
            menu->popup(Frame().mapToGlobal(QPoint(40, 40)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, vantor_test::kWindowWaitMs));
        }
        QMenu* last = chain.back();
        QTest::mouseClick(last, Qt::LeftButton, {}, last->actionGeometry(action).center());
    }

    void OpenAndCloseFileMenu(int times) {
        for (int i = 0; i < times; ++i) {
            QMenu* file = nullptr;
            for (QAction* top : Frame().menuBar()->actions())
                if (top->menu() != nullptr && top->text().remove(QLatin1Char('&')) == QStringLiteral("File"))
                    file = top->menu();
            ASSERT_NE(file, nullptr);
            file->popup(Frame().mapToGlobal(QPoint(10, 10)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(file, vantor_test::kWindowWaitMs));
            QTest::qWait(20);
            file->hide();
            QTest::qWait(20);
        }
    }
};

TEST_F(CQorEditImportFromMenuTest, ImportThenFileMenuKeepsTheHeapAndTheObjects) {
    const std::string folder = vantor_test::MakeTempDir("import-menu");
    auto write = [&](const char* name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    // A grid of quads with texture coordinates and normals, and the same as STL facets, welded.
    std::string grid = "o Grid\n";
    std::string stl = "solid grid\n";
    constexpr int kSide = 40;
    for (int y = 0; y <= kSide; ++y)
        for (int x = 0; x <= kSide; ++x)
            grid += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * y) % 3) + "\nvt " +
                    std::to_string(x / 40.0) + " " + std::to_string(y / 40.0) + "\nvn 0 0 1\n";
    auto corner = [&](int x, int y) {
        const std::string i = std::to_string(y * (kSide + 1) + x + 1);
        return i + "/" + i + "/" + i;
    };
    auto vertex = [&](int x, int y) {
        return "vertex " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * y) % 3) + "\n";
    };
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            grid += "f " + corner(x, y) + " " + corner(x + 1, y) + " " + corner(x + 1, y + 1) + " " + corner(x, y + 1) +
                    "\n";
            stl += "facet normal 0 0 1\nouter loop\n" + vertex(x, y) + vertex(x + 1, y) + vertex(x + 1, y + 1) +
                   "endloop\nendfacet\nfacet normal 0 0 1\nouter loop\n" + vertex(x, y) + vertex(x + 1, y + 1) +
                   vertex(x, y + 1) + "endloop\nendfacet\n";
        }
    stl += "endsolid grid\n";
    const struct {
        int32_t menuId;
        std::string path;
        const char* object;
    } rows[] = {
        {0x1014,
         write("tri.stl", "solid tri\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 3 0 0\n"
                          "vertex 3 4 0\nendloop\nendfacet\nendsolid tri\n"),
         nullptr},
        {0x1013, write("tri.obj", "o Wedge\nv 0 0 0\nv 3 0 0\nv 3 4 0\nf 1 2 3\n"), nullptr},
        {0x1010, write("tri.3ds", Triangle3DS()), "Tri"},
        {0x1014, write("grid.stl", stl), nullptr},
        {0x1013, write("grid.obj", grid), nullptr},
    };
    ASSERT_TRUE(Start());
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
    // Each "Import!" resets the scene first: the default scene and the imported object remain.
    const int32_t fresh = Global().GetWorld()->GetNodeCount(true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        std::vector<std::string> steps;
        std::string faces;
        prompts_.QueuePath(row.path);
        // Polled, so it acts once the modal dialog runs its own loop.
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            driver.stop();
            steps.push_back(dialog->windowTitle().toStdString());
            Click(*dialog, 1002);
            Click(*dialog, 2722);
            faces = Control<QLineEdit>(*dialog, 2718)->text().toStdString();
            // The deferred deletions of the dialog's run happen in its own loop.
            QTest::qWait(50);
            Click(*dialog, 1);
        });
        driver.start();
        PickInMenus(row.menuId);
        ASSERT_EQ(steps.size(), 1u);
        OpenAndCloseFileMenu(4);
        EXPECT_NE(faces, "0");
        EXPECT_FALSE(faces.empty());
        EXPECT_GT(Global().GetWorld()->GetNodeCount(true), fresh);
        if (row.object != nullptr) {
            EXPECT_NE(Global().GetWorld()->FindNodeByName(QorString(row.object), false), nullptr);
        }
    }
}

// The reset of "Import!" changes the menu while the entry that opened the dialog still runs. The
// bar and menu holding that entry must outlive the dialog's loop, which deletes what is deferred,
// as the menu code returns into them; the changed menu is installed once the entry has returned.
TEST_F(CQorEditImportFromMenuTest, ImportKeepsTheMenuOfItsEntryUntilTheEntryReturns) {
    const std::string path = vantor_test::MakeTempDir("import-menu-bar") + "/tri.stl";
    std::ofstream(path, std::ios::binary) << "solid tri\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                             "vertex 3 0 0\nvertex 3 4 0\nendloop\nendfacet\nendsolid tri\n";
    ASSERT_TRUE(Start());
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
    QMenuBar* const before = Frame().menuBar();
    const QPointer<QMenuBar> bar = before;
    const QPointer<QMenu> menu = MenuHolding(*before, ActionOf(*before, 0x1014));
    ASSERT_NE(menu, nullptr);
    bool barInDialog = false;
    bool menuInDialog = false;
    prompts_.QueuePath(path);
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        driver.stop();
        Click(*dialog, 1002);
        Click(*dialog, 2722);
        QTest::qWait(50);
        barInDialog = !bar.isNull();
        menuInDialog = !menu.isNull();
        Click(*dialog, 1);
    });
    driver.start();
    PickInMenus(0x1014);
    EXPECT_TRUE(barInDialog);
    EXPECT_TRUE(menuInDialog);
    // The bar takes its new entries in place; the entry's own menu goes once it has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }, vantor_test::kWindowWaitMs));
    EXPECT_EQ(Frame().menuBar(), before);
    EXPECT_NE(MenuHolding(*before, ActionOf(*before, 0x1014)), nullptr);
    OpenAndCloseFileMenu(2);
}

} // namespace
