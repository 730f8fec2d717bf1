/*
 * Runs File menu commands by id and checks which interchange dialog each one opens, first through
 * a recording factory and then through the Qt factory that the application installs when none is
 * present. The installed factory is shared by both tests, so each one ends the application itself
 * and then checks what is still installed.
 */
#include "app/AppTestSupport.h"

#include "commands/QorInterchangeDialogs.h"
#include "dialogs/QorQtInterchangeDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <string>
#include <vector>

namespace {

using app_test::AppFixture;

class RecordingDialogs : public QorInterchangeDialogs {
public:
    // Recording returns at once, so no modal dialog blocks the test. Imports keep the word they
    // were given, while the two exports, which take none, get fixed numbers.
    void RunImportDialog(int32_t word) override { opened.push_back(word); }
    void RunExportASEDialog() override { opened.push_back(77); }
    void RunExportPOVDialog() override { opened.push_back(76); }
    std::vector<int32_t> opened;
};

using QorInterchangeMenuTest = AppFixture;

// File > Import and File > Export reach the dialogs through their "-dialog" lines.
TEST_F(QorInterchangeMenuTest, MenuEntriesOpenTheDialogs) {
    RecordingDialogs dialogs;
    // Installed before Start, so that the application finds a factory already in place.
    QorInterchangeDialogs* previous = QorInterchangeDialogs::Install(&dialogs);
    ASSERT_TRUE(Start());
    // An installed factory is kept.
    EXPECT_EQ(QorInterchangeDialogs::Installed(), &dialogs);
    for (int32_t id : {0x1010, 0x1011, 0x1012, 0x1013, 0x1014, 0x1015, 0x1022, 0x1021})
        EXPECT_TRUE(Frame().RunMenuCommand(id)) << id;
    // The order follows the ids above: 0x1010 to 0x1015 give 69 to 74, then 0x1022 gives 77 and
    // 0x1021 gives 76.
    EXPECT_EQ(dialogs.opened, (std::vector<int32_t>{69, 70, 71, 72, 73, 74, 77, 76}));
    app_->ExitInstance();
    app_ = nullptr;
    EXPECT_EQ(QorInterchangeDialogs::Installed(), &dialogs);
    // The recorder is a local object, so the earlier factory must be back before the test returns.
    QorInterchangeDialogs::Install(previous);
}

// The application's own factory shows the modal Qt dialog of the word.
TEST_F(QorInterchangeMenuTest, TheApplicationShowsTheQtDialogs) {
    ASSERT_EQ(QorInterchangeDialogs::Installed(), nullptr);
    ASSERT_TRUE(Start());
    ASSERT_NE(dynamic_cast<QorQtInterchangeDialogs*>(QorInterchangeDialogs::Installed()), nullptr);
    std::vector<std::string> titles;
    for (int32_t id : {0x1010, 0x1022, 0x1021}) {
        // Queued before the command because the modal dialog blocks it: the timer fires in the
        // dialog's own event loop, notes the title and accepts, which lets the command return. If
        // no dialog opens, its title is missing below.
        QTimer::singleShot(0, [&titles] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                titles.push_back(modal->windowTitle().toStdString());
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->accept();
            }
        });
        EXPECT_TRUE(Frame().RunMenuCommand(id));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"3DS Importer", "ASE Exporter", "Export as POV-Ray Scene"}));
    app_->ExitInstance();
    app_ = nullptr;
    // The application takes its own factory away on exit, whereas the recorder of the first test
    // stayed.
    EXPECT_EQ(QorInterchangeDialogs::Installed(), nullptr);
}

} // namespace
