/*
 * Tests the POV-Ray export dialog from its controls through its settings to the program it starts.
 * The settings belong to the shared program object, and the fixture resets them before each test;
 * a test may set fields there before it constructs the dialog or change them through the controls.
 * Rendering runs as a separate process whose end the dialog learns of through the event loop, so a
 * test must keep that loop turning before it reads the final log or the image. A shell script
 * takes the place of POV-Ray except in the last test, which needs the installed program.
 */
#include "commands/CommandsTestSupport.h"
#include "dialogs/CQorEditExportPOV.h"
#include "dialogs/DialogTestSupport.h"
#include "interchange/pov/QorPOVExporter.h"
#include "ui/QorModalRunner.h"
#include "ui/QtTestApp.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorNumericEdit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <signal.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using dialogs_test::Control;
using PovModel = QorExportPOVDialogModel;

// The page widget ids, in the order of the model's pages.
const int32_t kPageIds[] = {317, 319, 320, 321, 322};

class CQorEditExportPOVTest : public CommandsFixture {
protected:
    // The settings outlive a single dialog, so they are put back to their defaults here; the tests
    // compare against a freshly constructed settings object.
    CQorEditExportPOVTest() { global.GetPOVExportSettings()->Reset(); }

    // The control with the id on the dialog itself or on one page (the pages reuse ids).
    template <typename Widget> static Widget* On(CQorEditExportPOV& dialog, PovModel::Page page, int32_t id) {
        // A page is searched from its own widget, found by the page's id. Searching the whole
        // dialog would be ambiguous: 1449 is the "-" button on the dialog and the "..." button on
        // the main page.
        if (page != PovModel::kDialog)
            return Control<Widget>(*Control<QWidget>(dialog, kPageIds[page]), id);
        // For the dialog itself, widgets inside the tabs are skipped, since a control on a page
        // can carry the same id. Null means that there is no such control outside the tabs.
        auto* tabs = Control<QTabWidget>(dialog, 1409);
        for (Widget* widget : dialog.findChildren<Widget*>())
            if (widget->property("controlId").toInt() == id && !tabs->isAncestorOf(widget))
                return widget;
        return nullptr;
    }
    static std::string Text(CQorEditExportPOV& dialog, PovModel::Page page, int32_t id) {
        if (auto* edit = On<QLineEdit>(dialog, page, id))
            return edit->text().toStdString();
        if (auto* box = On<QComboBox>(dialog, page, id))
            return box->currentText().toStdString();
        if (auto* button = On<QAbstractButton>(dialog, page, id))
            return button->text().toStdString();
        return "<none>";
    }
    static void Type(CQorEditExportPOV& dialog, PovModel::Page page, int32_t id, const char* text) {
        QLineEdit* edit = On<QLineEdit>(dialog, page, id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(QString::fromUtf8(text));
        // Qt raises this signal for an entry made by the user and not for text set from code, so
        // it is sent by hand to make the dialog commit.
        emit edit->editingFinished();
    }
    static std::string Log(CQorEditExportPOV& dialog) {
        return Control<QPlainTextEdit>(dialog, 2236)->toPlainText().toStdString();
    }
    // Runs the event loop until POV-Ray (or what stands in for it) has ended.
    static bool WaitForRender(CQorEditExportPOV& dialog, int milliseconds) {
        QElapsedTimer timer;
        timer.start();
        // The events have to be processed for the end of the process to be noticed; sleeping alone
        // would wait out the whole limit. The time limit keeps a hanging program from blocking the
        // run, and the result is false in that case.
        while (dialog.IsRendering() && timer.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
        return !dialog.IsRendering();
    }
    static std::string StandIn() {
        // Made absolute here: the dialog starts the program from another folder, and __FILE__ may be
        // relative to the build folder the tests run in.
        return std::filesystem::absolute(std::filesystem::path(__FILE__).parent_path() / "cases" / "povray_stand_in.sh")
            .string();
    }
    QorPOVExportSettings& Settings() { return *global.GetPOVExportSettings(); }
};

TEST_F(CQorEditExportPOVTest, WidgetTreeAndDefaults) {
    CQorEditExportPOV dialog(global);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Export as POV-Ray Scene");
    auto* tabs = Control<QTabWidget>(dialog, 1409);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->tabText(i).toStdString(), PovModel::kPageTitles[i]);
        EXPECT_EQ(tabs->widget(i)->property("controlId").toInt(), kPageIds[i + 1]);
    }
    EXPECT_EQ(tabs->currentIndex(), 0);

    // Every bound control shows its setting's starting value; check boxes carry their text.
    const QorPOVExportSettings defaults;
    for (PovModel::Page page :
         {PovModel::kDialog, PovModel::kMain, PovModel::kGlobal, PovModel::kRadiosity, PovModel::kPhotons}) {
        for (const QorPOVBinding& binding : PovModel::Bindings(page)) {
            SCOPED_TRACE(binding.label);
            // A binding points to one member of the settings: a flag, an integer or, when both of
            // those are null, a real number. The type decides the widget to look for and how its
            // text is compared.
            if (binding.flag != nullptr) {
                auto* box = On<QCheckBox>(dialog, page, binding.id);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->text().toStdString(), binding.label);
                EXPECT_EQ(box->isChecked(), defaults.*binding.flag != 0);
                continue;
            }
            auto* edit = On<QLineEdit>(dialog, page, binding.id);
            ASSERT_NE(edit, nullptr);
            if (binding.integer != nullptr)
                EXPECT_EQ(edit->text().toInt(), defaults.*binding.integer);
            else
                EXPECT_DOUBLE_EQ(edit->text().toDouble(), defaults.*binding.real);
        }
    }

    // The controls without a binding are checked by their text. The name and five digits of the
    // frame number make up the file name, so "YVPOVScene" and frame 1 give "YVPOVScene00001.pov".
    const struct {
        PovModel::Page page;
        int32_t id;
        const char* text;
    } rows[] = {
        {PovModel::kDialog, 1084, "YVPOVScene"},
        {PovModel::kDialog, 2297, "YVPOVScene00001.pov"},
        {PovModel::kDialog, 2238, "..."},
        {PovModel::kDialog, 1449, "-"},
        {PovModel::kDialog, 1466, "+"},
        {PovModel::kDialog, 1002, "-"},
        {PovModel::kDialog, 2295, "+"},
        {PovModel::kDialog, 1460, "256 x 256"},
        {PovModel::kDialog, 2234, "4 x 4 - Normal Quality"},
        {PovModel::kDialog, 1017, ""},
        {PovModel::kDialog, 1465, "Export..."},
        {PovModel::kDialog, 1463, "Preview..."},
        {PovModel::kDialog, 1464, "Save Image As..."},
        {PovModel::kDialog, 1, "Done"},
        {PovModel::kMain, 1449, "..."},
        {PovModel::kMain, 1018, "320 x 240"},
        {PovModel::kMain, 2239, "Adaptive, non-recursive"},
        {PovModel::kMain, 2240, "3 x 3"},
        {PovModel::kMain, 2241, "9 - Compute media and radiosity (Default)"},
        {PovModel::kGlobal, 1460, "ASCII"},
        {PovModel::kGlobal, 2251, "2 - Range Corrected Noise"},
        {PovModel::kGlobal, 1082, "..."},
        {PovModel::kGlobal, 2260, "..."},
        {PovModel::kGlobal, 1463, "..."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Text(dialog, row.page, row.id), row.text) << row.id;
    // Compared with the setting and not with a fixed text, because the path of the program may
    // differ between machines.
    EXPECT_EQ(Text(dialog, PovModel::kMain, 2235), Settings().GetExecutablePath().ToStdString());
    EXPECT_EQ(Control<QComboBox>(dialog, 2234)->count(), 6);
    EXPECT_EQ(On<QComboBox>(dialog, PovModel::kMain, 2241)->count(), 12);
    EXPECT_EQ(On<QComboBox>(dialog, PovModel::kMain, 2240)->count(), 9);
    // The default scene's camera, not its target.
    auto* cameras = On<QComboBox>(dialog, PovModel::kDialog, 1017);
    ASSERT_EQ(cameras->count(), 1);
    EXPECT_EQ(cameras->itemText(0).toStdString(), "Default Camera");
    EXPECT_EQ(Log(dialog), "POV Exporter Ready.\n");
    EXPECT_TRUE(On<QLineEdit>(dialog, PovModel::kDialog, 2297)->isReadOnly());
}

// Each edit and check box writes its own setting.
TEST_F(CQorEditExportPOVTest, ControlsWriteTheirSettings) {
    // Edits one control after another on a single dialog and reads the setting bound to each right
    // after its edit.
    CQorEditExportPOV dialog(global);
    const QorPOVExportSettings defaults;
    for (PovModel::Page page :
         {PovModel::kDialog, PovModel::kMain, PovModel::kGlobal, PovModel::kRadiosity, PovModel::kPhotons}) {
        for (const QorPOVBinding& binding : PovModel::Bindings(page)) {
            SCOPED_TRACE(binding.label);
            if (binding.flag != nullptr) {
                On<QCheckBox>(dialog, page, binding.id)->click();
                // Flags are stored as integers, so a click must give exactly the other of 0 and 1.
                EXPECT_EQ(Settings().*binding.flag, defaults.*binding.flag == 0 ? 1 : 0);
            } else if (binding.integer != nullptr) {
                // The same 7 goes into every integer field and 0.25 into every real one. Both must
                // lie within the limits of all the bindings, since a value that was clamped would
                // fail the comparison.
                Type(dialog, page, binding.id, "7");
                EXPECT_EQ(Settings().*binding.integer, 7);
            } else {
                Type(dialog, page, binding.id, "0.25");
                EXPECT_DOUBLE_EQ(Settings().*binding.real, 0.25);
            }
        }
    }
    // Text that is no number keeps the value.
    Type(dialog, PovModel::kPhotons, 2278, "lots");
    EXPECT_DOUBLE_EQ(Settings().photonSpacing, 0.25);
    EXPECT_EQ(Text(dialog, PovModel::kPhotons, 2278), "0.25");

    // The signal is raised directly with an index. The quality is the index itself, while the
    // antialiasing rays and the noise generator count from 1, so index 0 stores 1 for them.
    On<QComboBox>(dialog, PovModel::kMain, 2241)->activated(3);
    EXPECT_EQ(Settings().quality, 3);
    On<QComboBox>(dialog, PovModel::kMain, 2240)->activated(0);
    EXPECT_EQ(Settings().antialiasingRays, 1);
    On<QComboBox>(dialog, PovModel::kGlobal, 2251)->activated(0);
    EXPECT_EQ(Settings().noiseGenerator, 1);
    auto* preset = On<QComboBox>(dialog, PovModel::kMain, 1018);
    // The list is moved as a user would leave it before the signal is raised. The fourth preset
    // sets both sizes: the width is read from the settings and the height from the edit on the
    // page.
    preset->setCurrentIndex(3);
    preset->activated(3);
    EXPECT_EQ(Settings().width, 640);
    EXPECT_EQ(Text(dialog, PovModel::kMain, 1010), "480");
}

// The output folder and the program are chosen with the pickers; a cancelled picker changes nothing.
TEST_F(CQorEditExportPOVTest, PickersSetTheFolderAndTheProgram) {
    CQorEditExportPOV dialog(global);
    prompts.QueuePath(folder);
    On<QPushButton>(dialog, PovModel::kDialog, 2238)->click();
    EXPECT_EQ(Settings().outputFolder.ToStdString(), folder);
    EXPECT_EQ(Text(dialog, PovModel::kDialog, 1006), folder);
    prompts.QueuePath("/opt/pov/povray");
    On<QPushButton>(dialog, PovModel::kMain, 1449)->click();
    EXPECT_EQ(Settings().GetExecutablePath().ToStdString(), "/opt/pov/povray");
    EXPECT_EQ(Text(dialog, PovModel::kMain, 2235), "/opt/pov/povray");
    // Two pickers have been answered but one file request is recorded, so choosing the folder is
    // not counted among the file requests.
    ASSERT_EQ(prompts.FileRequests().size(), 1u);
    EXPECT_EQ(prompts.FileRequests()[0].caption, "Locate POV-Ray Executable");
    // No path is queued for these two clicks, so both pickers count as cancelled and the earlier
    // choices must stay.
    On<QPushButton>(dialog, PovModel::kMain, 1449)->click();
    On<QPushButton>(dialog, PovModel::kDialog, 2238)->click();
    EXPECT_EQ(Settings().GetExecutablePath().ToStdString(), "/opt/pov/povray");
    EXPECT_EQ(Settings().outputFolder.ToStdString(), folder);
}

// A colour's "..." opens the program's colour picker with the setting; OK stores the choice, Cancel nothing.
TEST_F(CQorEditExportPOVTest, ColourButtonsChooseThroughThePicker) {
    CQorEditExportPOV dialog(global);
    // The handler notes what each picker showed as it opened, and the lists are checked after both
    // pickers are done.
    std::vector<std::string> titles;
    std::vector<float> shownBlue;
    bool accept = true;
    // Stands in for the modal loop: it works the picker by key and mouse, and its return value is
    // the result the dialog acts on. The dynamic cast to a reference throws if some other dialog
    // appears.
    QorModalRunner::ScopedHandler answer([&](QDialog& shown) {
        auto& picker = dynamic_cast<CQorEditColorPicker&>(shown);
        titles.push_back(picker.windowTitle().toStdString());
        // Read before anything is typed, so it shows the setting that the picker was opened with.
        shownBlue.push_back(picker.GetColor().b);
        picker.show();
        CQorNumericEdit* red = picker.GetFractionEdit(CQorEditColorPicker::kRed);
        // Only the red part is replaced. The blue part staying at 1 shows that the rest of the
        // colour passes through the picker unharmed.
        red->selectAll();
        QTest::keyClicks(red, "0.5");
        if (accept)
            QTest::keyClick(red, Qt::Key_Return);
        else
            QTest::mouseClick(picker.GetCancelButton(), Qt::LeftButton);
        return picker.result();
    });
    On<QPushButton>(dialog, PovModel::kGlobal, 2260)->click();
    EXPECT_FLOAT_EQ(Settings().backgroundColor.r, 0.5f);
    EXPECT_FLOAT_EQ(Settings().backgroundColor.b, 1.0f);
    // The handler reads this flag by reference, so the next picker gets the same typing but is
    // closed with Cancel, and the ambient light must keep its red of 1.
    accept = false;
    On<QPushButton>(dialog, PovModel::kGlobal, 1082)->click();
    EXPECT_FLOAT_EQ(Settings().ambientLight.r, 1.0f);
    EXPECT_EQ(titles, (std::vector<std::string>{"Choose Color...", "Choose Color..."}));
    EXPECT_EQ(shownBlue, (std::vector<float>{1.0f, 1.0f}));
}

TEST_F(CQorEditExportPOVTest, EditsAreHeldToTheirLimits) {
    CQorEditExportPOV dialog(global);
    // The width is held between 4 and 16384, so 2 becomes 4 and 20000 becomes 16384.
    Type(dialog, PovModel::kMain, 1009, "2");
    EXPECT_EQ(Text(dialog, PovModel::kMain, 1009), "4");
    Type(dialog, PovModel::kMain, 1009, "20000");
    EXPECT_EQ(Text(dialog, PovModel::kMain, 1009), "16384");
    // This limit depends on the width. 500 fits while the width is 16384, but lowering the width
    // to 100 must pull the stored 500 down to 100 without the field being touched.
    Type(dialog, PovModel::kMain, 1033, "500");
    EXPECT_EQ(Text(dialog, PovModel::kMain, 1033), "500");
    Type(dialog, PovModel::kMain, 1009, "100");
    EXPECT_EQ(Text(dialog, PovModel::kMain, 1033), "100");
    Type(dialog, PovModel::kDialog, 1085, "-5");
    EXPECT_EQ(Text(dialog, PovModel::kDialog, 1085), "0");
    Type(dialog, PovModel::kDialog, 1008, "0");
    EXPECT_EQ(Text(dialog, PovModel::kDialog, 1008), "1");
    // The preview of the file name follows the edit at once; it is not refreshed by an export.
    Type(dialog, PovModel::kDialog, 1084, "shot");
    EXPECT_EQ(Text(dialog, PovModel::kDialog, 2297), "shot00001.pov");
    // Ten clicks are more than the range allows, so the digits stop at 8 and frame 1 is written as
    // 00000001.
    for (int i = 0; i < 10; ++i)
        On<QPushButton>(dialog, PovModel::kDialog, 1466)->click();
    EXPECT_EQ(Text(dialog, PovModel::kDialog, 2292), "8");
    EXPECT_EQ(Text(dialog, PovModel::kDialog, 2297), "shot00000001.pov");
    // Twenty clicks the other way go past the lower limit too, where the number must stop at 2.
    for (int i = 0; i < 20; ++i)
        On<QPushButton>(dialog, PovModel::kDialog, 1002)->click();
    EXPECT_EQ(Text(dialog, PovModel::kDialog, 2294), "2");
}

TEST_F(CQorEditExportPOVTest, ExportWritesTheFilesOrSaysItFailed) {
    CQorEditExportPOV dialog(global);
    Type(dialog, PovModel::kDialog, 1006, folder.c_str());
    On<QPushButton>(dialog, PovModel::kDialog, 1465)->click();
    // The export writes the scene and beside it a shell script with the same base name.
    EXPECT_TRUE(std::filesystem::exists(Path("YVPOVScene.pov")));
    EXPECT_TRUE(std::filesystem::exists(Path("YVPOVScene.sh")));
    EXPECT_TRUE(prompts.MessageTexts().empty());
    // This folder is not there and the exporter is not expected to create it, so the export must
    // fail with one message and leave the button usable for another try.
    Type(dialog, PovModel::kDialog, 1006, Path("missing").c_str());
    On<QPushButton>(dialog, PovModel::kDialog, 1465)->click();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].text, "Failed to export the POV-Ray scene...");
    EXPECT_EQ(prompts.Messages()[0].caption, "POV-Ray Scene Exporter");
    EXPECT_TRUE(On<QPushButton>(dialog, PovModel::kDialog, 1465)->isEnabled());
}

// The program is started with the argument vector as it is: a path with blanks and quotes reaches
// it unchanged, and its failure shows in the log with its exit status and what it said.
TEST_F(CQorEditExportPOVTest, PreviewStartsTheProgramWithTheArgumentVector) {
    // The folder's name has blanks, both kinds of quote and a dollar sign. A shell would split or
    // expand it, so the program is found and started only if the path is passed on as it is.
    const std::string odd = Path("stand in 'pov\" $HOME");
    std::filesystem::create_directories(odd);
    const std::string program = odd + "/povray";
    std::filesystem::copy_file(StandIn(), program);
    // The copy must be executable by its owner to be started as a program.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    Settings().SetExecutablePath(QorString(program.c_str()));
    // Turns the region on so that the argument list holds more than the basic options; the "+SR1"
    // check below depends on it.
    Settings().renderRegion = 1;
    CQorEditExportPOV dialog(global);
    On<QPushButton>(dialog, PovModel::kDialog, 1463)->click();
    ASSERT_TRUE(dialog.IsRendering());
    // The start is logged at once, before any output of the program is read.
    EXPECT_EQ(Log(dialog), "POV-Ray started...\n");
    ASSERT_TRUE(WaitForRender(dialog, 20000));

    const std::string temporary = dialog.GetModel().GetTemporaryFolder().ToStdString();
    // The script leaves the arguments it received in this file. Binary mode keeps the bytes as
    // they are. The folder's path is expected to end with a separator, as the name is appended
    // directly.
    std::ifstream in(temporary + "args.bin", std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    std::string want;
    QorPOVExporter exporter(&Settings(), global.GetWorld(), global.GetAnimation());
    // A second exporter builds the list from the same settings, so the test compares what the
    // program received with what the exporter meant to pass.
    const std::vector<QorString> arguments = exporter.BuildCommandArguments(QorString("POVTemp"), true);
    // The first element is the program itself and is left out. Each argument is closed by a zero
    // byte, which cannot occur inside an argument, so the borders between them are compared as
    // well.
    for (size_t i = 1; i < arguments.size(); ++i)
        want += arguments[i].ToStdString() + '\0';
    EXPECT_EQ(got.str(), want);
    EXPECT_NE(want.find("+SR1"), std::string::npos);

    const std::string log = Log(dialog);
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // log begins with the text. Status 3 is what the script ends with.
    EXPECT_EQ(log.rfind("POV-Ray started...\nPOV-Ray Finished.\nExit Status: 3\n", 0), 0u) << log;
    EXPECT_TRUE(log.ends_with("Output:\nstand-in failed\n")) << log;
    // A failed render leaves no image and opens no message box; the log alone reports it.
    EXPECT_TRUE(dialog.GetPreviewImage().IsEmpty());
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(CQorEditExportPOVTest, AProgramThatCannotStartIsReported) {
    // The file is missing, so the start itself fails, unlike a program that runs and ends with an
    // error. That case is told in a message box.
    Settings().SetExecutablePath(QorString(Path("no-such-povray").c_str()));
    CQorEditExportPOV dialog(global);
    On<QPushButton>(dialog, PovModel::kDialog, 1463)->click();
    EXPECT_FALSE(dialog.IsRendering());
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].text, "Failed to launch POV-Ray... Please check the POV-Ray executable location.");
    EXPECT_EQ(prompts.Messages()[0].caption, "POV-Ray Raytracer");
}

// A second preview asks first; Cancel leaves the running one alone; closing stops it.
TEST_F(CQorEditExportPOVTest, ARunningRenderIsAskedAboutAndStoppedOnClose) {
    Settings().SetExecutablePath(QorString(StandIn().c_str()));
    // The child process inherits this variable, which makes the script stay alive long enough for
    // the second preview to meet a running one.
    qputenv("STAND_IN_SLEEP", "30");
    // Declared outside the block because the process is looked up after the dialog has been
    // destroyed.
    long pid = 0;
    {
        CQorEditExportPOV dialog(global);
        On<QPushButton>(dialog, PovModel::kDialog, 1463)->click();
        ASSERT_TRUE(dialog.IsRendering());
        // The answer is queued before the click, because the question is asked and answered while
        // the click is being handled.
        prompts.QueueAnswer(QorPromptAnswer::kCancel);
        On<QPushButton>(dialog, PovModel::kDialog, 1463)->click();
        ASSERT_EQ(prompts.MessageTexts(),
                  std::vector<std::string>{"POV-Ray is already running. Do you want to restart it ?"});
        EXPECT_TRUE(dialog.IsRendering());
        EXPECT_EQ(Log(dialog), "POV-Ray started...\n");
        // OK restarts it.
        const std::string pidFile = dialog.GetModel().GetTemporaryFolder().ToStdString() + "pid.txt";
        // The first process has written its id here too. Removing the file means that a number
        // read later must come from the restarted process.
        std::filesystem::remove(pidFile);
        On<QPushButton>(dialog, PovModel::kDialog, 1463)->click();
        EXPECT_TRUE(dialog.IsRendering());
        EXPECT_EQ(prompts.Messages().size(), 2u);
        // The new sleep writes its id as it starts.
        QElapsedTimer timer;
        timer.start();
        // Until the file is there the read fails and leaves 0, so the loop tries again every 5
        // milliseconds for up to 10 seconds.
        while (pid == 0 && timer.elapsed() < 10000) {
            std::ifstream(pidFile) >> pid;
            QThread::msleep(5);
        }
    }
    qunsetenv("STAND_IN_SLEEP");
    ASSERT_NE(pid, 0);
    // Signal 0 delivers nothing and just asks whether the process can be signalled. A result other
    // than 0 here means that it is gone, so destroying the dialog has stopped it.
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "still running";
}

// The installed POV-Ray renders the preview and its image is shown.
TEST_F(CQorEditExportPOVTest, PreviewRendersWithPOVRay) {
    const QorString home = QorPOVExporter::GetPOVRayHome();
    if (home.IsEmpty())
        GTEST_SKIP() << "povray is not installed";
    // POV-Ray keeps its user files in the home.
    const QByteArray previousHome = qgetenv("HOME");
    // The child process takes its home from the environment, so this is set before the render
    // starts and put back after the dialog is gone.
    qputenv("HOME", QByteArray(folder.c_str()));
    Settings().SetExecutablePath(home + QorString("povray"));
    // A small picture keeps the real render short, and the two different numbers would show up a
    // swap of width and height.
    Settings().width = 64;
    Settings().height = 48;
    {
        CQorEditExportPOV dialog(global);
        auto* cameras = On<QComboBox>(dialog, PovModel::kDialog, 1017);
        cameras->setCurrentIndex(0);
        cameras->activated(0);
        On<QPushButton>(dialog, PovModel::kDialog, 1463)->click();
        ASSERT_TRUE(dialog.IsRendering());
        ASSERT_TRUE(WaitForRender(dialog, 120000));
        const std::string log = Log(dialog);
        EXPECT_NE(log.find("Exit Status: 0"), std::string::npos) << log;
        EXPECT_NE(log.find("Statistics:\n"), std::string::npos);
        EXPECT_EQ(dialog.GetPreviewImage().width, 64);
        EXPECT_EQ(dialog.GetPreviewImage().height, 48);
        auto* preview = Control<QLabel>(dialog, 1013);
        EXPECT_FALSE(preview->pixmap().isNull());

        // A region: POV-Ray writes the whole frame with the region's rows in place (rows 10 to 20
        // counted from 1); the rows above stay empty.
        const QorPicture full = dialog.GetPreviewImage();
        On<QCheckBox>(dialog, PovModel::kMain, 1032)->click();
        // The rows are entered counting from 1 while the picture counts from 0, so rows 10 and 20
        // are read below at 9 and 19. Row 8 lies just above the region and must differ from the
        // full picture.
        Type(dialog, PovModel::kMain, 1029, "10");
        Type(dialog, PovModel::kMain, 1030, "20");
        On<QPushButton>(dialog, PovModel::kDialog, 1463)->click();
        ASSERT_TRUE(WaitForRender(dialog, 120000));
        const QorPicture& region = dialog.GetPreviewImage();
        ASSERT_EQ(region.height, 48);
        EXPECT_EQ(region.At(5, 9), full.At(5, 9));
        EXPECT_EQ(region.At(5, 19), full.At(5, 19));
        EXPECT_NE(region.At(5, 8), full.At(5, 8));

        const std::string saved = Path("saved.png");
        prompts.QueuePath(saved);
        // Saving writes the image shown last to the queued path; the render itself is not repeated
        // by the test.
        On<QPushButton>(dialog, PovModel::kDialog, 1464)->click();
        EXPECT_TRUE(std::filesystem::exists(saved));
    }
    qputenv("HOME", previousHome);
}

} // namespace
