/*
 * Drives the import dialog through its widgets, found by numeric control id, for the six import
 * commands it is opened with. A test writes a small model file, queues its path as the answer to
 * the file prompt, then clicks Load (1002) and, where it imports, Import! (2722). Results are read
 * back from the text fields, the dialog's model and the node count of the world. The path has to
 * be queued before the Load click, since the prompt is answered during that click.
 */
#include "commands/CommandsTestSupport.h"
#include "commands/QorImportCommands.h"
#include "dialogs/CQorEditImport.h"
#include "dialogs/DialogTestSupport.h"
#include "interchange/import/QorImportSettings.h"
#include "scene/QorWorld.h"
#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using dialogs_test::Control;

// The helpers turn widgets into plain strings, so a failed check prints the texts that differ.
class CQorEditImportTest : public CommandsFixture {
protected:
    // Binary mode keeps the line ends as given. The temporary stream closes at the end of its
    // statement, so the file is complete before the path is returned.
    std::string Model(const std::string& name, const std::string& text) {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Keeps the order of the boxes passed in, so comparing the result also checks their order in
    // the dialog.
    static std::vector<std::string> Texts(const QList<QCheckBox*>& boxes, bool checkedOnly) {
        std::vector<std::string> texts;
        for (const QCheckBox* box : boxes) {
            if (!checkedOnly || box->isChecked())
                texts.push_back(box->text().toStdString());
        }
        return texts;
    }
    static std::vector<std::string> Labels(const QWidget& dialog) {
        std::vector<std::string> labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            labels.push_back(label->text().toStdString());
        return labels;
    }
    static std::vector<std::string> Groups(const QWidget& dialog) {
        std::vector<std::string> groups;
        for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
            groups.push_back(group->title().toStdString());
        return groups;
    }
    static std::string Text(QWidget& dialog, int32_t id) {
        if (auto* edit = Control<QLineEdit>(dialog, id))
            return edit->text().toStdString();
        if (auto* info = Control<QPlainTextEdit>(dialog, id))
            return info->toPlainText().toStdString();
        return "<none>";
    }
    // setText alone does not emit editingFinished, which Qt sends on Enter or loss of focus. It is
    // emitted by hand so that the dialog takes the typed value.
    static void TypeScale(QWidget& dialog, const char* text) {
        QLineEdit* scale = Control<QLineEdit>(dialog, 2015);
        scale->setText(QString::fromUtf8(text));
        emit scale->editingFinished();
    }
    // Works for push buttons and radio buttons alike. Qt's click() does nothing on a disabled
    // button, so a step on one would be lost without a message.
    static void Click(QWidget& dialog, int32_t id) { Control<QAbstractButton>(dialog, id)->click(); }
};

// Title, check boxes in order, the boxes checked at first, the scale and the counters, as the
// widgets show them.
TEST_F(CQorEditImportTest, WidgetTrees) {
    struct Row {
        int32_t word;
        std::string title;
        size_t boxes;
        std::vector<std::string> checked;
        std::string scale;
        std::vector<std::string> counters;
    };
    // These three labels end the list in every dialog; the lambda below puts the counters of one
    // format in front of them.
    const std::vector<std::string> sizes = {"Total Faces:", "Total Vertices:", "Max Scene Size:"};
    auto with = [&](std::vector<std::string> first) {
        first.insert(first.end(), sizes.begin(), sizes.end());
        return first;
    };
    const Row rows[] = {
        {QorImportCommands::kImport3ds,
         "3DS Importer",
         8,
         {"Import Mesh Objects", "Import Light Objects", "Import Camera Objects", "Create Materials",
          "Create New Main Group ", "Flip Y-Z Axis"},
         "0.1",
         with({"Mesh Objects:", "Light Objects:", "Camera Objects:", "Materials:"})},
        {QorImportCommands::kImportAse,
         "ASE Importer",
         10,
         {"Import Mesh Objects", "Import Light Objects", "Import Camera Objects", "Create Materials",
          "Create New Main Group ", "Flip Y-Z Axis", "Duplicate Non-Unique Vertices"},
         "0.1",
         with({"Mesh Objects:", "Light Objects:", "Camera Objects:", "Helper Objects:", "Materials:"})},
        {QorImportCommands::kImportObj,
         "Wavefront OBJ Importer",
         8,
         {"Create New Main Group ", "Create New Surface per Group", "Create Materials", "Weld Vertices"},
         "1",
         with({"Mesh Objects:"})},
        {QorImportCommands::kImportRaw, "Raw \"Simple\" OBJ Importer", 5, {"Weld Vertices"}, "1", sizes},
        {QorImportCommands::kImportStl, "STL Importer", 5, {"Force Recomputing Normals", "Weld Vertices"}, "1", sizes},
        {QorImportCommands::kImportX,
         "DirectX \".X\" Importer",
         7,
         {"Create New Main Group ", "Use Welding Information", "Create Materials"},
         "0.1",
         with({"Mesh Objects:"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        // A new dialog for each row, so that the box clicked at the end of one row can't affect
        // the next.
        CQorEditImport dialog(global, row.word);
        EXPECT_EQ(dialog.windowTitle().toStdString(), row.title);
        const QList<QCheckBox*> boxes = dialog.findChildren<QCheckBox*>();
        ASSERT_EQ(static_cast<size_t>(boxes.size()), row.boxes);
        EXPECT_EQ(boxes.back()->text().toStdString(), "Auto-Center Scene");
        EXPECT_EQ(Texts(boxes, true), row.checked);
        EXPECT_EQ(Text(dialog, 2015), row.scale);
        std::vector<std::string> labels = {"Scalling Factor:"};
        labels.insert(labels.end(), row.counters.begin(), row.counters.end());
        EXPECT_EQ(Labels(dialog), labels);
        std::vector<std::string> groups = {"Filename", "Parsing Information"};
        // Only the ASE dialog has a progress group and, as checked below, a progress bar.
        if (row.word == QorImportCommands::kImportAse)
            groups.push_back("Progress");
        EXPECT_EQ(Groups(dialog), groups);
        EXPECT_EQ(Control<QProgressBar>(dialog, 1187) != nullptr, row.word == QorImportCommands::kImportAse);
        // 1880 and 1881 are the two scene choices; merging is not the one selected at first.
        EXPECT_TRUE(Control<QRadioButton>(dialog, 1880)->isChecked());
        EXPECT_FALSE(Control<QRadioButton>(dialog, 1881)->isChecked());
        EXPECT_EQ(Control<QRadioButton>(dialog, 1881)->text().toStdString(), "Merge with Scene");
        EXPECT_TRUE(Control<QPushButton>(dialog, 2722)->isDefault());
        EXPECT_EQ(Control<QPushButton>(dialog, 2722)->text().toStdString(), "Import!");
        EXPECT_EQ(Control<QPushButton>(dialog, 1002)->text().toStdString(), "Load...");
        EXPECT_EQ(Control<QPushButton>(dialog, 1)->text().toStdString(), "Done");
        EXPECT_EQ(Text(dialog, 1310), "");
        EXPECT_EQ(Text(dialog, 2720), "0");
        // A box binds its flag: the last one is the auto-centre flag.
        boxes.back()->click();
        // "Auto-Center Scene" is in none of the lists of checked boxes, so it starts off and a
        // single click must turn the flag to 1.
        EXPECT_EQ(dialog.GetModel().GetSettings().autoCentre, 1);
    }
}

TEST_F(CQorEditImportTest, TypedScaleAndSteps) {
    CQorEditImport dialog(global, QorImportCommands::kImportStl);
    const struct {
        const char* typed;
        // The rows run in order on one dialog. A minus sign is dropped, 50 is cut to 10, 0 is
        // raised to 0.0001, and "abc" is no number, so the 2.5 of the row before stays.
        const char* shown;
    } rows[] = {{"-3", "3"}, {"50", "10"}, {"0", "0.0001"}, {"2.5", "2.5"}, {"abc", "2.5"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        TypeScale(dialog, row.typed);
        EXPECT_EQ(Text(dialog, 2015), row.shown);
    }
    TypeScale(dialog, "10");
    // 1464 multiplies the scale by ten and 1463 divides it by ten, both within 0.0001 to 10. At 10
    // the step up changes nothing and the step down gives 1; at 0.0001 the step down changes
    // nothing and the step up gives 0.001.
    Click(dialog, 1464);
    EXPECT_EQ(Text(dialog, 2015), "10");
    Click(dialog, 1463);
    EXPECT_EQ(Text(dialog, 2015), "1");
    TypeScale(dialog, "0.0001");
    Click(dialog, 1463);
    EXPECT_EQ(Text(dialog, 2015), "0.0001");
    Click(dialog, 1464);
    EXPECT_EQ(Text(dialog, 2015), "0.001");
}

TEST_F(CQorEditImportTest, LoadShowsTheParsingInformation) {
    CQorEditImport dialog(global, QorImportCommands::kImportRaw);
    const std::string path = Model("span.obj", "v 0 0 0\nv 3 0 0\nv 3 4 0\nf 1 2 3\n");
    const int32_t nodes = global.GetWorld()->GetNodeCount(true);
    prompts.QueuePath(path);
    Click(dialog, 1002);
    ASSERT_EQ(prompts.FileRequests().size(), 1u);
    EXPECT_EQ(prompts.FileRequests()[0].defaultExtension, "obj");
    EXPECT_EQ(prompts.FileRequests()[0].filter, "Wavefront OBJ Files (*.obj)|*.obj|All Files (*.*)|*.*||");
    EXPECT_EQ(Text(dialog, 1310), path);
    EXPECT_EQ(Text(dialog, 1005), "Parsing: " + path + "\nParsing completed.\n");
    // The triangle spans 3 by 4, so the size shown is its diagonal, 5, and not its longer side, 4.
    // The two fields after it count three vertices and one face.
    EXPECT_EQ(Text(dialog, 2720), "5");
    EXPECT_EQ(Text(dialog, 2719), "3");
    EXPECT_EQ(Text(dialog, 2718), "1");
    // Load only parses; nodes are added by Import!.
    EXPECT_EQ(global.GetWorld()->GetNodeCount(true), nodes);
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        EXPECT_TRUE(button->isEnabled());

    // Cancelled: the name and the counters stay, the shown lines are those of no run.
    Click(dialog, 1002);
    EXPECT_EQ(Text(dialog, 1310), path);
    EXPECT_EQ(Text(dialog, 2720), "5");
    EXPECT_EQ(Text(dialog, 1005), "");

    // The path is queued but no file is there. Unlike a cancelled prompt, a failed load reports
    // itself and sets the size back to 0.
    prompts.QueuePath(Path("missing.obj"));
    Click(dialog, 1002);
    EXPECT_NE(Text(dialog, 1005).find("Loading failed!\n"), std::string::npos);
    EXPECT_EQ(Text(dialog, 2720), "0");
}

TEST_F(CQorEditImportTest, ImportMergesOrResets) {
    CQorEditImport dialog(global, QorImportCommands::kImportRaw);
    // The count before any import is the base for both modes: a merged import adds one node to
    // what is there, a reset starts again from this number.
    const int32_t fresh = global.GetWorld()->GetNodeCount(true);
    prompts.QueuePath(Model("tri.obj", "v 0 0 0\nv 3 0 0\nv 3 4 0\nf 1 2 3\n"));
    Click(dialog, 1002);
    Click(dialog, 1881);
    EXPECT_EQ(dialog.GetModel().GetSceneChoice(), QorImportDialogModel::kMergeWithScene);
    Click(dialog, 2722);
    Click(dialog, 2722);
    // One Load serves both imports, and each adds a node of its own.
    EXPECT_EQ(global.GetWorld()->GetNodeCount(true), fresh + 2);
    EXPECT_EQ(Text(dialog, 2720), "5");

    Click(dialog, 1880);
    Click(dialog, 2722);
    // The two merged nodes are gone: the count is the fresh scene plus one import, not plus three.
    EXPECT_EQ(global.GetWorld()->GetNodeCount(true), fresh + 1);
    const QorScriptManager& scripts = global.GetScriptManager();
    // Needed before the next line, where an empty history would give the index -1.
    ASSERT_GT(scripts.GetHistoryCount(), 0);
    EXPECT_EQ(scripts.GetHistoryEntry(scripts.GetHistoryCount() - 1)->command.ToStdString(), "new");
}

// The ASE dialog's bar follows the reader and is back at 0 when the run ends.
TEST_F(CQorEditImportTest, AseProgress) {
    CQorEditImport dialog(global, QorImportCommands::kImportAse);
    // The model is found relative to this source file, two folders up and then down, so the source
    // tree must be present when the test runs.
    const std::string cube =
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "interchange/cases/ase-cube-corner-normals.ase")
            .string();
    // Long enough for the reader to report its progress between lines.
    std::ifstream in(cube, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each line is 20 bytes, so this adds 24000 bytes after the model without changing its
    // geometry.
    for (int i = 0; i < 1200; ++i)
        text += "*COMMENT \"padding\"\r\n";
    const std::string path = Model("long.ase", text);
    // While the reader runs, no button can start a second run.
    std::vector<bool> enabledDuringRun;
    // Connected before Load, as the reports come during that click. Values of 0 are left out
    // because the bar also returns to 0 when the run ends.
    QObject::connect(Control<QProgressBar>(dialog, 1187), &QProgressBar::valueChanged, [&](int value) {
        if (value > 0)
            enabledDuringRun.push_back(Control<QPushButton>(dialog, 1002)->isEnabled() ||
                                       Control<QPushButton>(dialog, 2722)->isEnabled());
    });
    prompts.QueuePath(path);
    Click(dialog, 1002);
    // Without this check the count below would also be 0 if the bar had never moved.
    ASSERT_FALSE(enabledDuringRun.empty());
    EXPECT_EQ(std::count(enabledDuringRun.begin(), enabledDuringRun.end(), true), 0);
    EXPECT_TRUE(Control<QPushButton>(dialog, 2722)->isEnabled());
    EXPECT_EQ(Control<QProgressBar>(dialog, 1187)->value(), 0);
    EXPECT_NE(Text(dialog, 2719), "0");
    // Merging keeps the present nodes, so the count can only rise if the import adds some.
    Click(dialog, 1881);
    const int32_t nodes = global.GetWorld()->GetNodeCount(true);
    Click(dialog, 2722);
    EXPECT_GT(global.GetWorld()->GetNodeCount(true), nodes);
    EXPECT_EQ(Control<QProgressBar>(dialog, 1187)->value(), 0);
}

} // namespace
