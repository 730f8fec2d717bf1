// Undo takes back only its own edit, on the shading editor's material, texture and shader pages: for
// each value control the write sweep covers, an edit by the control, then every other value of the
// record set from outside as its word sets it, then Edit > Undo and Edit > Redo chosen from the main
// window's menu bar as a user chooses them. Undo gives back the control's value alone and Redo gives
// it again; the values set after the edit stay through both. Beside them, a material page edit
// followed by an OBJ import with materials: the import's material lines file no step and keep their
// values through the Undo of the page edit.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"
#include "app/ReachabilitySweep.h"
#include "app/ShadingRecords.h"
#include "app/WindowGestures.h"

#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorResourceManager.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderShaders.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "editors/texture/CQorEditShaderTextures.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "shading/QorShaderData.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using app_test::PageRecord;
using app_test::RecordField;
namespace user = vantor_test::user;

// The write sweep's way of finding and operating the controls, with an Undo row for each.
class LaterValuesSweep : public app_test::WriteSweep {
public:
    // Edit > Undo and Edit > Redo from the main window's menu bar; false when the entry is not there.
    std::function<bool()> undoByMenu;
    std::function<bool()> redoByMenu;
    // Set after the other values, as a word does; the text of what Undo or Redo did not keep.
    std::function<void()> laterWords;
    std::function<std::string()> wordsKept;

    // The ids are gathered first and worked through afterwards by Row, which asks root for the
    // page and looks the control up again each time. No widget pointer is kept from one row to the
    // next, so an edit that makes the page replace its widgets leaves nothing dangling here.
    void Rows(const std::function<QWidget*()>& root, const std::function<PageRecord()>& make, const std::string& where,
              const Exemption& within = nullptr) {
        // Set on each call, also to null, so the filter of an earlier page does not carry over to
        // this one.
        within_ = within;
        ++pages;
        QWidget* top = root();
        if (top == nullptr) {
            faults.push_back(where + ": no page");
            return;
        }
        OpenRollups(*top);
        std::vector<int32_t> ids;
        std::set<int32_t> seen;
        const PageRecord first = make();
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            const int32_t id = widget->property("controlId").toInt();
            // A widget without the property reads as id 0 and is passed over. An id goes into seen
            // only after every test has passed, so a widget outside the filter does not block one
            // inside it that has the same id.
            if (id <= 0 || seen.count(id) != 0 || !IsValueControl(*widget) ||
                (within_ != nullptr && !within_(*widget)) || Exempt(*widget) || FieldOf(first, id) == nullptr)
                continue;
            seen.insert(id);
            ids.push_back(id);
        }
        for (int32_t id : ids)
            Row(root, make, where, id);
    }

private:
    // Walks the values read after the step: the edited one must equal wanted, any other must equal
    // what it was in later. With an edit from 1.0 to 2.5, wanted is 1.0 after Undo and 2.5 after
    // Redo.
    void Compare(const std::string& at, const std::string& step, const std::map<std::string, double>& now,
                 const std::string& edited, double wanted, const std::map<std::string, double>& later) {
        for (const auto& [name, value] : now) {
            const bool own = name == edited;
            // A field that was not in the record when later was read has nothing to be held
            // against.
            if (later.count(name) == 0)
                continue;
            const double expected = own ? wanted : later.at(name);
            // Compared exactly, without a tolerance: a step has to give back the very number that
            // was read before.
            if (value != expected)
                faults.push_back(at + ": " + step + " left " + name + " at " + std::to_string(value) + ", not " +
                                 std::to_string(expected));
        }
        // Optional, for state the record has no field for; an empty text means that everything was
        // kept.
        if (wordsKept)
            if (const std::string lost = wordsKept(); !lost.empty())
                faults.push_back(at + ": " + step + " " + lost);
    }

    // One control's row: edit, set the others, Undo, compare, Redo, compare. A control that is
    // missing, disabled or without a field ends the row with no fault; once the edit has been
    // made, whatever stops the row is put into faults.
    void Row(const std::function<QWidget*()>& root, const std::function<PageRecord()>& make, const std::string& where,
             int32_t id) {
        QWidget* top = root();
        if (top == nullptr)
            return;
        OpenRollups(*top);
        QWidget* control = Find(*top, id);
        // Kept in a local because field is taken from it and is still read when the control is
        // operated.
        const PageRecord record = make();
        const RecordField* field = FieldOf(record, id);
        if (control == nullptr || field == nullptr || !control->isEnabled())
            return;
        const std::string name = field->name;
        const std::string at =
            where + ": " + control->metaObject()->className() + " #" + std::to_string(id) + " (" + name + ")";
        // Counted apart and not as a fault; TearDown prints the number.
        if (!BringIntoView(*control)) {
            ++outOfReach;
            return;
        }
        // Done before the values and the undo count are read, so that anything it changes belongs
        // to the starting state and not to the edit.
        Align(*control, *field);
        const std::map<std::string, double> before = Read(record);
        const int steps = undoCount();
        if (!Operate(*control, *field))
            return;
        ++controls;
        // Read through a new record, since the edit may have replaced the objects behind the old
        // one. The lookup by at() throws if the edited field is no longer in the record.
        const std::map<std::string, double> edited = Read(make());
        // Without a change the comparisons after Undo and Redo would pass and prove nothing.
        if (edited.at(name) == before.at(name)) {
            faults.push_back(at + ": its value did not change");
            return;
        }
        // Exactly one step, because the row chooses Undo once. With 3 steps before and 5 after,
        // the fault reads "2 undo steps", and a single Undo would take back only part of the edit.
        if (undoCount() != steps + 1) {
            faults.push_back(at + ": " + std::to_string(undoCount() - steps) + " undo steps");
            return;
        }
        // Gives every other field that has a setter a value worked out from its current one. These
        // writes must file no step: if one did, Undo would take that back in place of the
        // control's edit, and Compare would report it.
        const PageRecord now = make();
        for (const RecordField& other : now.fields)
            if (other.name != name && other.set != nullptr)
                other.set(Other(other, other.get()));
        if (laterWords)
            laterWords();
        // Read back and not taken from what was asked for, so a setter that adjusts its value, or
        // one that moves a second field, still gives the right reference.
        const std::map<std::string, double> later = Read(make());
        if (!undoByMenu()) {
            faults.push_back(at + ": Edit > Undo could not be chosen");
            return;
        }
        Compare(at, "Undo", Read(make()), name, before.at(name), later);
        if (!redoByMenu()) {
            faults.push_back(at + ": Edit > Redo could not be chosen");
            return;
        }
        Compare(at, "Redo", Read(make()), name, edited.at(name), later);
    }
};

// Holds one sweep for each test. The rows only collect faults, so one bad control does not stop
// those after it, and TearDown reports them together.
class ShadingUndoKeepsLaterValues : public app_test::EditorSmokeFixture {
protected:
    // Has to come before any call of Rows: Row calls undoCount, undoByMenu and redoByMenu without
    // testing them, and an empty std::function throws.
    bool ShowWide() {
        if (!ShowActiveMainWindow(1280, 800, true))
            return false;
        // Each finished row leaves its step in the history after the Redo, and Row wants the count
        // to rise by one at every edit, so the history needs room for all the rows of a test.
        Global().GetHistory().SetDepth(256);
        sweep_.undoCount = [this] { return Global().GetHistory().GetUndoCount(); };
        sweep_.undoByMenu = [this] { return ChooseEdit(QStringLiteral("Undo")); };
        sweep_.redoByMenu = [this] { return ChooseEdit(QStringLiteral("Redo")); };
        return true;
    }

    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }

    CQorEditShader* Open() {
        if (!Run("windowshader"))
            return nullptr;
        return app_test::WaitShownWindow<CQorEditShader>();
    }

    // The page number is used as the tab's index, so the page constants have to follow the order
    // of the tabs.
    static bool ShowPage(CQorEditShader& shader, int page) {
        QTabWidget& tabs = *shader.GetTabs();
        user::Click(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(page).center());
        return user::WaitFor([&] { return tabs.currentIndex() == page; });
    }

    // Runs also when an ASSERT has ended the test early, so faults found up to then are still
    // listed.
    void TearDown() override {
        if (sweep_.controls > 0) {
            std::printf("undo rows: %d pages, %d controls (%d out of a click's reach)\n", sweep_.pages, sweep_.controls,
                        sweep_.outOfReach);
            RecordProperty("controls", sweep_.controls);
        }
        std::string faults;
        for (const std::string& fault : sweep_.faults)
            faults += "\n  " + fault;
        EXPECT_TRUE(sweep_.faults.empty()) << sweep_.faults.size() << " faults:" << faults;
        EditorSmokeFixture::TearDown();
    }

    LaterValuesSweep sweep_;
};

TEST_F(ShadingUndoKeepsLaterValues, TheMaterialPageAndTheInputsOfEachSlot) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("textures.create Sky"));
    CQorEditShader* shader = Open();
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(ShowPage(*shader, CQorEditShader::kPageMaterials));
    using Page = CQorEditShaderMaterials;
    Page* materials = shader->GetMaterials();
    ASSERT_NE(materials, nullptr);
    user::Click(materials->GetControl(Page::kNewMaterial));
    ASSERT_NE(materials->GetCurrentMaterial(), nullptr);
    app_test::WriteSweep::MarkSwatch(materials->GetControl(Page::kGlowButton), Page::kGlowButton);
    app_test::WriteSweep::MarkSwatch(materials->GetControl(Page::kPickColor), Page::kPickColor);
    app_test::WriteSweep::MarkSwatch(materials->GetControl(Page::kSubsurfaceButton), Page::kSubsurfaceButton);
    // Rows finds controls by this property alone, so a control the page gave no id is marked here.
    materials->GetControl(Page::kViewportResolution)->setProperty("controlId", Page::kViewportResolution);
    for (const int32_t radio :
         {Page::kSlotRadioSurface, Page::kSlotRadioDisplacement, Page::kSlotRadioMedia, Page::kSlotRadioGi}) {
        auto* button = qobject_cast<QAbstractButton*>(materials->GetControl(radio));
        ASSERT_NE(button, nullptr);
        // Clicks half the button's height in from its left edge, on the indicator: a button 20
        // pixels high is clicked at (10, 10). The centre of a wide button can lie beyond its text,
        // where a radio button takes no click.
        if (!button->isChecked() && button->isEnabled() && user::Reachable(button))
            user::Click(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
        // Widgets given to deleteLater remain children of the page until this event is delivered,
        // and findChildren would still return them along with their ids.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sweep_.Rows([materials] { return materials; }, [materials] { return app_test::MaterialRecord(*materials); },
                    "material page, slot " + std::to_string(materials->GetChosenSlot()));
    }
    // The rows above ran with the viewport setting the page started with; this choice gives
    // displayType 1, and the page is swept once more in that state.
    auto* byTexture = qobject_cast<QAbstractButton*>(materials->GetControl(Page::kUseTexture));
    ASSERT_NE(byTexture, nullptr);
    ASSERT_TRUE(app_test::WriteSweep::BringIntoView(*byTexture));
    user::Click(byTexture, Qt::LeftButton, {}, QPoint(byTexture->height() / 2, byTexture->height() / 2));
    ASSERT_EQ(materials->GetCurrentMaterial()->GetData()->displayType, 1);
    sweep_.Rows([materials] { return materials; }, [materials] { return app_test::MaterialRecord(*materials); },
                "material page, viewport by texture");
    // Keeps the test from passing when hardly any control could be operated, as a row that ends
    // early files no fault.
    EXPECT_GE(sweep_.controls, 10);
    shader->close();
}

TEST_F(ShadingUndoKeepsLaterValues, EveryTexturePage) {
    ASSERT_TRUE(ShowWide());
    CQorEditShader* shader = Open();
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(ShowPage(*shader, CQorEditShader::kPageTextures));
    CQorEditShaderTextures* textures = shader->GetTextures();
    ASSERT_NE(textures, nullptr);
    user::Click(textures->GetControl(CQorEditShaderTextures::kNewTexture));
    ASSERT_NE(textures->GetCurrentTexture(), nullptr);
    auto* types = qobject_cast<QComboBox*>(textures->GetControl(CQorEditShaderTextures::kTextureType));
    ASSERT_NE(types, nullptr);
    for (int i = 0; i < types->count(); ++i) {
        // Setting the index from code does not send the activated signal, which a user's choice
        // does, so ChangeType is called directly.
        types->setCurrentIndex(i);
        textures->ChangeType(i);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The type's panel and the filter rows reuse each other's control ids: each on its own.
        for (const bool filter : {false, true}) {
            // The filter rows are swept with the first type only. Seventeen types thus make 18
            // sweeps: two for the first and one for each of the others.
            if (filter && i > 0)
                continue;
            // Asks for the panel at each call and keeps no pointer to it. The sweep's filter
            // compares the answer with the filter flag: false takes the controls inside the panel,
            // true those outside it.
            const auto inPanel = [textures](const QWidget& control) {
                QWidget* panel = textures->GetDefinitionPanel();
                return panel != nullptr && panel->isAncestorOf(&control);
            };
            sweep_.Rows([textures] { return textures; },
                        [textures, filter] {
                            // With no current texture the record is empty, so Rows finds no field
                            // for any control and runs no row.
                            QorTexture* texture = textures->GetCurrentTexture();
                            return texture != nullptr ? app_test::TextureRecord(*texture, filter) : PageRecord{};
                        },
                        (filter ? "texture filter " : "texture page ") + types->itemText(i).toStdString(),
                        [inPanel, filter](const QWidget& control) { return inPanel(control) != filter; });
        }
    }
    EXPECT_GE(types->count(), 17);
    EXPECT_GE(sweep_.controls, 20);
    shader->close();
}

// The shader page's input type; a source line and an input added by the shader words after it stay.
TEST_F(ShadingUndoKeepsLaterValues, TheShaderPagesInputType) {
    ASSERT_TRUE(ShowWide());
    CQorEditShader* shader = Open();
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(ShowPage(*shader, CQorEditShader::kPageShaders));
    using Shaders = CQorEditShaderShaders;
    Shaders* shaders = shader->GetShaders();
    ASSERT_NE(shaders, nullptr);
    user::Click(shaders->GetControl(Shaders::kNewShader));
    QorShader* current = shaders->GetCurrentShader();
    ASSERT_NE(current, nullptr);
    user::Click(shaders->GetControl(Shaders::kAddInput));
    ASSERT_EQ(current->GetData()->GetInputCount(), 1);
    shaders->GetControl(Shaders::kInputType)->setProperty("controlId", Shaders::kInputType);
    // The shader words in laterWords name no shader, so the new one is selected for them first.
    ASSERT_TRUE(Run("shaders.select \"" + current->GetName().ToStdString() + "\""));
    int added = 0;
    // Called once in each row that gets past its edit. The first call adds the line "return 1;"
    // and the input Later1, and added tells wordsKept how many of each to expect.
    sweep_.laterWords = [&] {
        ++added;
        const std::string n = std::to_string(added);
        EXPECT_TRUE(Run("shaders.addcode \"return " + n + ";\""));
        EXPECT_TRUE(Run("shaders.input float Later" + n + " 0.5"));
    };
    sweep_.wordsKept = [&]() -> std::string {
        const QorShaderData& data = *current->GetData();
        std::string lost;
        if (data.GetSourceLineCount() != added)
            lost += "left " + std::to_string(data.GetSourceLineCount()) + " source lines; ";
        // The one extra input is the one made by the Add Input click.
        if (data.GetInputCount() != 1 + added)
            lost += "left " + std::to_string(data.GetInputCount()) + " inputs; ";
        return lost;
    };
    sweep_.Rows([shaders] { return shaders; },
                [current] {
                    PageRecord record;
                    if (current->GetData()->GetInputCount() == 0)
                        return record;
                    // Fetched again for each record, so the getter does not hold an input that an
                    // edit, Undo or Redo has replaced.
                    QorShaderInput* input = current->GetData()->GetInput(0);
                    RecordField type;
                    type.name = "input type";
                    type.controls = {Shaders::kInputType};
                    type.whole = true;
                    type.choices = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0};
                    // The input's types count from 1 and the choices from 0, so type 1 reads as
                    // choice 0. The field has no setter; what changes after the edit here comes
                    // from laterWords.
                    type.get = [input] { return input->type - 1.0; };
                    record.fields.push_back(std::move(type));
                    return record;
                },
                "shader page");
    EXPECT_EQ(sweep_.controls, 1);
    // Shows that the row got as far as the words, and that they ran once.
    EXPECT_EQ(added, 1);
    shader->close();
}

// A material page edit, then an OBJ import whose library makes two materials with lines of the
// material words: the lines file no step, and the Undo of the page edit keeps what they set.
TEST_F(ShadingUndoKeepsLaterValues, AnObjImportWithMaterialsAfterAMaterialPageEdit) {
    ASSERT_TRUE(ShowWide());
    CQorEditShader* shader = Open();
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(ShowPage(*shader, CQorEditShader::kPageMaterials));
    using Page = CQorEditShaderMaterials;
    Page* materials = shader->GetMaterials();
    user::Click(materials->GetControl(Page::kNewMaterial));
    QorMaterial* edited = materials->GetCurrentMaterial();
    ASSERT_NE(edited, nullptr);
    const int steps = Global().GetHistory().GetUndoCount();
    auto* ior = qobject_cast<QLineEdit*>(materials->GetControl(Page::kIorEdit));
    ASSERT_NE(ior, nullptr);
    ASSERT_TRUE(app_test::WriteSweep::BringIntoView(*ior));
    // Key input goes to the field only while its window is active and it has the focus, so both
    // are made sure of before typing.
    ASSERT_TRUE(ior->window()->isActiveWindow() || user::Activate(ior));
    user::Click(ior);
    ASSERT_TRUE(user::WaitFor([&] { return ior->hasFocus(); }, 2000));
    // Selects the old text so that the typed one replaces it; Tab then leaves the field, and only
    // after that are the value and its undo step checked.
    user::Key(ior, Qt::Key_A, Qt::ControlModifier);
    user::Type(ior, QStringLiteral("2.5"));
    user::Key(ior, Qt::Key_Tab);
    ASSERT_EQ(edited->GetData()->ior, 2.5);
    ASSERT_EQ(Global().GetHistory().GetUndoCount(), steps + 1);

    // Goes two folders up from the "cases" build path: from X/a/cases to X, and from there to
    // X/interchange/cases.
    const std::string obj = (std::filesystem::path(vantor_test::BuildPath("cases")).parent_path().parent_path() /
                             "interchange/cases/obj-materials.obj")
                                .string();
    ASSERT_TRUE(Run("importobj -file \"" + obj + "\""));
    // Still only the page edit's step, so the Undo below reaches that edit and not the import.
    EXPECT_EQ(Global().GetHistory().GetUndoCount(), steps + 1);
    QorResourceManager& resources = Global().GetResourceManager();
    auto* shiny = dynamic_cast<QorMaterial*>(resources.FindByName(QorString("Shiny"), false));
    ASSERT_NE(shiny, nullptr);
    // A copy taken before the Undo, as the material's own block could change under the comparison.
    std::unique_ptr<QorResourceParameters> imported(shiny->GetData()->Clone());
    // Through a copy, which leaves the display image out: the views build it when they like.
    const auto bytes = [](const QorResourceParameters& block) {
        std::unique_ptr<QorResourceParameters> copy(block.Clone());
        std::vector<uint8_t> out(static_cast<size_t>(copy->GetSaveSize(0)));
        copy->Save(out.data(), 0);
        return out;
    };
    // The importer's own IOR, which the edited material must not take back either.
    EXPECT_EQ(shiny->GetData()->ior, 1.45);

    ASSERT_TRUE(ChooseEdit(QStringLiteral("Undo")));
    EXPECT_EQ(edited->GetData()->ior, 1.0);
    EXPECT_EQ(bytes(*shiny->GetData()), bytes(*imported));
    // The same object as before, so the Undo has neither removed the imported material nor put
    // another in its place.
    EXPECT_EQ(resources.FindByName(QorString("Shiny"), false), shiny);
    ASSERT_TRUE(ChooseEdit(QStringLiteral("Redo")));
    EXPECT_EQ(edited->GetData()->ior, 2.5);
    EXPECT_EQ(bytes(*shiny->GetData()), bytes(*imported));
    EXPECT_EQ(Global().GetHistory().GetUndoCount(), steps + 1);
    shader->close();
}

} // namespace
