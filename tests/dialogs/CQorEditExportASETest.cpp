/*
 * Drives the ASE export dialog through its controls, found by number, and checks the texts they
 * show, the settings in the dialog's model and the files on disk. The shared fixture supplies the
 * program object, a temporary folder and scripted prompts: a test queues a path before it clicks
 * Export, and the dialog takes it as the user's choice. With nothing queued the request counts as
 * cancelled, so the order of queueing and clicking decides which outcome is tested.
 */
#include "commands/CommandsTestSupport.h"
#include "dialogs/CQorEditExportASE.h"
#include "dialogs/DialogTestSupport.h"
#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using dialogs_test::Control;

class CQorEditExportASETest : public CommandsFixture {
protected:
    static std::string Text(QWidget& dialog, int32_t id) {
        if (auto* edit = Control<QLineEdit>(dialog, id))
            return edit->text().toStdString();
        if (auto* info = Control<QPlainTextEdit>(dialog, id))
            return info->toPlainText().toStdString();
        return "<none>";
    }
    static void Type(QWidget& dialog, int32_t id, const char* text) {
        QLineEdit* edit = Control<QLineEdit>(dialog, id);
        edit->setText(QString::fromUtf8(text));
        // Setting the text from code does not raise editingFinished, which is the signal for a
        // finished entry, so it is sent by hand.
        emit edit->editingFinished();
    }
    static void Click(QWidget& dialog, int32_t id) { Control<QAbstractButton>(dialog, id)->click(); }
};

TEST_F(CQorEditExportASETest, WidgetTree) {
    CQorEditExportASE dialog(global);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "ASE Exporter");
    const struct {
        int32_t id;
        const char* text;
        bool checked;
    } boxes[] = {{2800, "Export Mesh Objects", true},   {2801, "Export Light Objects", true},
                 {2802, "Export Camera Objects", true}, {1878, "Export Helper Objects", true},
                 {2803, "Export Materials", true},      {1714, "Flip Y-Z Axis", false},
                 {2716, "Reset XForms", true},          {2725, "Normals", true},
                 {2798, "Mapping Coordinates", true},   {2799, "Vertex Colors", true}};
    // Qt lists the children in the order they were added, so the comparison by index fixes the
    // order of the boxes as well as their ids and texts.
    const QList<QCheckBox*> widgets = dialog.findChildren<QCheckBox*>();
    ASSERT_EQ(widgets.size(), 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(boxes[i].text);
        EXPECT_EQ(widgets[i]->property("controlId").toInt(), boxes[i].id);
        EXPECT_EQ(widgets[i]->text().toStdString(), boxes[i].text);
        EXPECT_EQ(widgets[i]->isChecked(), boxes[i].checked);
    }
    std::vector<std::string> labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels.push_back(label->text().toStdString());
    EXPECT_EQ(labels, (std::vector<std::string>{"Precision Decimals", "NURBS Subdivisions",
                                                "Mesh Objects:", "Light Objects:", "Camera Objects:", "Helper Objects:",
                                                "Materials:", "Total Faces:", "Total Vertices:"}));
    EXPECT_EQ(Text(dialog, 2804), "5");
    EXPECT_EQ(Text(dialog, 1468), "4");
    EXPECT_EQ(dialog.findChildren<QGroupBox*>().front()->title().toStdString(), "Export Information");
    EXPECT_EQ(Control<QPushButton>(dialog, 1465)->text().toStdString(), "Export!");
    EXPECT_EQ(Control<QPushButton>(dialog, 1)->text().toStdString(), "Done");
    // Index 5 is "Flip Y-Z Axis", which starts unchecked, so one click must store 1 in the model.
    widgets[5]->click();
    EXPECT_EQ(dialog.GetModel().GetSettings().flipYZ, 1);
}

TEST_F(CQorEditExportASETest, NumbersClampAndStep) {
    CQorEditExportASE dialog(global);
    // The rows run in sequence on one dialog. The text "x" is no number and keeps the value before
    // it, which is 10 because 11 was just held to that maximum. The precision ranges from 3 to 10
    // and the subdivisions from 1 to 12.
    const struct {
        int32_t edit;
        const char* typed;
        const char* shown;
    } rows[] = {{2804, "2", "3"}, {2804, "11", "10"}, {2804, "x", "10"}, {1468, "0", "1"}, {1468, "13", "12"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        Type(dialog, row.edit, row.typed);
        EXPECT_EQ(Text(dialog, row.edit), row.shown);
    }
    // At the maxima the "+" steps (2805, 1464) change nothing; the "-" steps (1002, 1463) lower by one.
    Click(dialog, 2805);
    Click(dialog, 1464);
    EXPECT_EQ(Text(dialog, 2804), "10");
    EXPECT_EQ(Text(dialog, 1468), "12");
    Click(dialog, 1002);
    Click(dialog, 1463);
    EXPECT_EQ(Text(dialog, 2804), "9");
    EXPECT_EQ(Text(dialog, 1468), "11");
    EXPECT_EQ(dialog.GetModel().GetSettings().precision, 9);
}

TEST_F(CQorEditExportASETest, ExportAsksForTheFileAndReports) {
    CQorEditExportASE dialog(global);
    const std::string path = Path("scene.ase");
    prompts.QueuePath(path);
    Click(dialog, 1465);
    ASSERT_EQ(prompts.FileRequests().size(), 1u);
    EXPECT_EQ(prompts.FileRequests()[0].defaultExtension, "ase");
    EXPECT_EQ(prompts.FileRequests()[0].filter, "3D Studio MAX ASE Files (*.ase)|*.ase|All Files (*.*)|*.*||");
    EXPECT_TRUE(std::filesystem::exists(path));
    // The exact count depends on the fixture's scene, so it is enough that the counter has left 0.
    EXPECT_NE(Text(dialog, 1851), "0");
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        EXPECT_TRUE(button->isEnabled());

    // The folder of this path does not exist, so the file cannot be created and the export has to
    // report its failure in the information box.
    prompts.QueuePath(Path("no/such/dir/s.ase"));
    Click(dialog, 1465);
    EXPECT_NE(Text(dialog, 1005).find("Exporting failed!"), std::string::npos);

    // Cancelled: the counters were reset and nothing is written.
    Click(dialog, 1465);
    EXPECT_EQ(Text(dialog, 1851), "0");
    EXPECT_EQ(Text(dialog, 1005), "");
}

} // namespace
