// The material editor page driven offscreen over the real engine: the preview commands of
// SetMaterial, enabling, the material list with its undo steps, .yvm files (a seeded damage run
// included), slots, properties and media sampling, the inputs panel, the viewport preview built off
// the interface thread, the POV-Ray text, and the views' preview lookup.

// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "support/TestDisplay.h"
#include "commands/CommandsTestSupport.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"

#include "editors/shader/CQorEditShader.h"

#include "app/QorMaterialPreviewLookup.h"
#include "core/QorMessageIds.h"
#include "core/QorResourceManager.h"
#include "core/QorStructAnimation.h"
#include "editors/material/CQorEditShaderInputDialog.h"
#include "editors/material/CQorEditShaderMaterials.h"
#include "shading/QorMaterialViewportBuild.h"
#include "platform/QorFile.h"
#include "raster/QorMaterialPreview.h"
#include "render/QorMaterialPreviewHost.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "shading/QorShadingFiles.h"
#include "textures/QorTexture.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using MaterialsPage = CQorEditShaderMaterials;
using Panel = CQorEditShaderInputDialog;

// Takes the place of the real preview and only records what the page asks for, so no rendering
// starts and the tests can compare exact command sequences.
class RecordingPreview : public QorMaterialPreviewControl {
public:
    void SendPreviewCommand(int32_t command) override { commands.push_back(command); }
    // Stays idle whatever command came before, so the page never meets a preview that is busy.
    int32_t GetPreviewState() const override { return QorMaterialPreviewJob::kStateIdle; }
    void SetPreviewMaterial(int32_t id) override { material = id; }
    void BuildPreviewScene(const QorPreviewOptions&) override { ++scenes; }
    // Kept in order of arrival. Tests clear it just before the action they look at, because
    // setting up a material sends commands too.
    std::vector<int32_t> commands;
    // Starts at -2, which differs from the -1 that means no material in the editing state, so a
    // field that was never set can be recognised.
    int32_t material = -2;
    int32_t scenes = 0;
};

// Fixture that opens the shader editor on its material page over the real engine, with the
// recording preview in place. The helpers go through the page's controls where they can, so the
// page's own handlers do the work.
class MaterialPage : public commands_test::CommandsFixture {
protected:
    MaterialPage() {
        engine.GetShaderUndoAgent().JoinBus(&global.GetBus());
        // The preview is a member of this fixture and is passed by address, so it stays owned here
        // and has to outlive the editor.
        editor = std::make_unique<CQorEditShader>(global, nullptr, &preview);
        // Large enough for the whole page, so that every control can be clicked.
        editor->resize(1600, 1400);
        editor->show();
        editor->SelectPage(CQorEditShader::kPageMaterials);
        // Lets the page lay itself out at the new size before anything is clicked.
        QApplication::processEvents();
    }
    ~MaterialPage() override {
        // The order matters. A test that stopped early at an ASSERT may have left a hook holding
        // references to its locals, so the hook goes first. The editor goes next, while the bus
        // and the preview still exist, and the undo agent leaves the bus last.
        QorMaterialViewportBuild::SetRowHook(nullptr);
        editor.reset();
        engine.GetShaderUndoAgent().JoinBus(nullptr);
    }

    MaterialsPage& P() { return *editor->GetMaterials(); }
    // Nothing checks the type asked for: T has to match the control created for that id.
    template <typename T = QWidget> T* Control(int32_t id) { return static_cast<T*>(P().GetControl(id)); }
    void Click(int32_t id) {
        auto* b = Control<QPushButton>(id);
        // A disabled button would swallow the click without a sign. The ASSERT leaves only this
        // helper, so the calling test goes on after the failure.
        ASSERT_TRUE(b->isEnabled()) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    std::string TopUndo() {
        // Index 0 is the newest record. An empty history gives an empty string, so a comparison
        // fails cleanly and nothing is dereferenced.
        QorHistoryRecord* r = global.GetHistory().GetUndoAt(0);
        return r != nullptr ? r->GetDescription().ToStdString() : "";
    }
    int32_t Undos() { return global.GetHistory().GetUndoCount(); }
    // A deleted material is not counted even though its undo record still holds it, so the number
    // falls on delete and rises again on undo.
    int32_t Materials() { return global.GetResourceManager().GetCount(QorResource::kMaterial, false); }
    QorMaterial* Current() { return P().GetCurrentMaterial(); }
    // Looked up on each call, so it follows the page's current material. A reference kept from an
    // earlier call stays with the earlier material. There must be a current one, since a null is
    // dereferenced otherwise.
    QorMaterialData& Data() { return *Current()->GetData(); }
    // A material made through the page and renamed through its name field.
    QorMaterial* NewMaterial(const char* name = "Gold") {
        Click(MaterialsPage::kNewMaterial);
        auto* edit = Control<QLineEdit>(MaterialsPage::kMaterialName);
        // QLineEdit::setText does not emit editingFinished, so the rename is called by hand. A new
        // material with a new name therefore leaves two records: the adding and the name change.
        edit->setText(QString::fromUtf8(name));
        P().RenameMaterial();
        return Current();
    }
    // Each pair is an input's type and its name. Their order gives the input index that the tests
    // use later.
    QorShader* AddShader(const char* name, const std::vector<std::pair<int32_t, std::string>>& inputs) {
        auto* shader = new QorShader();
        shader->SetName(name);
        for (const auto& [type, input] : inputs)
            shader->GetData()->AddInput(new QorShaderInput(type, QorString(input)));
        // Marks the shader as compiled in its present form; the preview warning test sets the flag
        // again to get its message.
        shader->GetData()->SetSourceChanged(false);
        global.GetResourceManager().Add(shader);
        // The lists have to hold the new shader before ChooseShaderInList can find its row.
        P().RefillShaderLists();
        return shader;
    }
    void ChooseShaderInList(int32_t slot, int32_t shaderId) {
        auto* list = Control<QComboBox>(MaterialsPage::kSlotLists[static_cast<size_t>(slot)]);
        // The row is found by the id stored with it and not by its text; -1 finds the row for no
        // shader. QComboBox signals only a real change of index, so choosing the current row again
        // does nothing.
        list->setCurrentIndex(list->findData(QVariant(shaderId)));
    }
    bool Sent(int32_t id, intptr_t data) {
        // Searches everything recorded since the last clear. Neither the number of matches nor
        // their order is checked.
        for (const auto& m : listener->messages)
            if (m.id == id && m.data == data && m.param == 255)
                return true;
        return false;
    }
    // Clicks into the field, types over its text and leaves it with Tab, as a user does.
    void TypeInto(int32_t id, const char* text) {
        QWidget* field = Control(id);
        // Real input goes where the user could click, so the field must be reachable before the
        // gesture means anything.
        ASSERT_TRUE(vantor_test::user::Reachable(field)) << id;
        vantor_test::user::Click(field);
        // Select all, so that the typed text replaces the old value instead of being inserted into
        // it.
        vantor_test::user::Key(field, Qt::Key_A, Qt::ControlModifier);
        vantor_test::user::Type(field, QString::fromUtf8(text));
        // Leaving the field is what commits the value; typing alone does not.
        vantor_test::user::Key(field, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Focus moves between fields only in an active window, and the fields commit on losing focus,
    // so tests that type call this first.
    void ShowAndActivate() { ASSERT_TRUE(vantor_test::user::Activate(editor.get())); }

    RecordingPreview preview;
    std::unique_ptr<CQorEditShader> editor;
};

// The inputs panel, the viewport preview, the POV-Ray text and the views' lookup.
class MaterialPageViews : public MaterialPage {};

// A value set by its word while the page shows the material: the page's next commit of another field
// wrote the whole block back from its controls, and the word's value was lost.
class MaterialWordUnderTheOpenPage : public MaterialPage {
public:
    // The gesture functions receive the fixture as a plain reference to this class, and C++ gives
    // a derived test no protected access through such a reference. Hence the public doorway here
    // and the using declaration below.
    QWidget* Widget(int32_t id) { return Control(id); }
    using MaterialPage::TypeInto;
};

} // namespace

TEST_F(MaterialPage, SetMaterialStopsThenRendersWithAMaterialAndMarksStaleWithout) {
    QorMaterial* gold = NewMaterial();
    // Making the material has already sent commands, so the record is emptied to leave those of
    // SetMaterial alone.
    preview.commands.clear();
    P().SetMaterial(gold);
    // The order counts: 2 comes first with and without a material, then 3 when there is one and 5
    // when there is none.
    EXPECT_EQ(preview.commands, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(preview.material, gold->GetId());
    // The choice is also written to the shared editing state, which holds -1 when nothing is
    // chosen.
    EXPECT_EQ(global.GetEditingState()->selectedMaterialId, gold->GetId());
    EXPECT_EQ(Control<QLineEdit>(MaterialsPage::kMaterialName)->text(), QStringLiteral("Gold"));
    // The parameter edits are bound to the material's tracks.
    EXPECT_EQ(Control<CQorParameterEdit>(MaterialsPage::kIorEdit)->GetController(),
              Data().GetParameterTable().Find(QorString("IOR")));

    preview.commands.clear();
    P().SetMaterial(nullptr);
    EXPECT_EQ(preview.commands, (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(global.GetEditingState()->selectedMaterialId, -1);
    // These controls act on the current material and have to be off without one. The ones in the
    // next loop stay on because they can work without a choice, such as loading or making a
    // material.
    for (int32_t id : {MaterialsPage::kSaveMaterial, MaterialsPage::kCopyMaterial, MaterialsPage::kDeleteMaterial,
                       MaterialsPage::kMaterialName, MaterialsPage::kIorEdit, MaterialsPage::kGlowButton,
                       MaterialsPage::kMediaDistance, MaterialsPage::kMediaDistanceUp, MaterialsPage::kKey,
                       MaterialsPage::kPreviewMaterial, MaterialsPage::kSlotListSurface, MaterialsPage::kSlotRadioMedia,
                       MaterialsPage::kUseColor, MaterialsPage::kPickColor, MaterialsPage::kUpdate,
                       MaterialsPage::kGeneratePov, MaterialsPage::kPovText})
        EXPECT_FALSE(P().GetControl(id)->isEnabled()) << id;
    for (int32_t id : {MaterialsPage::kLoadMaterial, MaterialsPage::kNewMaterial, MaterialsPage::kMaterialList,
                       MaterialsPage::kUpdateAll})
        EXPECT_TRUE(P().GetControl(id)->isEnabled()) << id;
    for (int32_t id : {MaterialsPage::kGlowSwatch, MaterialsPage::kSubsurfaceSwatch, MaterialsPage::kPreviewImage,
                       MaterialsPage::kViewportImage}) {
        const QImage& image = static_cast<CQorImagePreview*>(P().GetControl(id))->GetBuffer();
        ASSERT_FALSE(image.isNull()) << id;
        // The mask drops the alpha byte, so the centre pixel counts as black whatever its alpha
        // is.
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFFu, 0u) << id;
    }
    EXPECT_EQ(P().GetInputPanel(), nullptr);
}

TEST_F(MaterialPage, NewCopyRenameAndDeleteAreEachOneUndoStep) {
    Click(MaterialsPage::kNewMaterial);
    // The button gives the default name; the name field plays no part until RenameMaterial is
    // called.
    EXPECT_EQ(Current()->GetName().ToStdString(), "Material");
    EXPECT_EQ(TopUndo(), "Material Added - Material");
    EXPECT_TRUE(Sent(QOR_MESSAGE_MATERIAL_ADDED, Current()->GetId()));

    // A rename to the same name leaves no record; a new name one, and undo gives the old back.
    const int32_t before = Undos();
    // The field still holds the current name, so this commit has nothing to change.
    P().RenameMaterial();
    EXPECT_EQ(Undos(), before);
    Control<QLineEdit>(MaterialsPage::kMaterialName)->setText(QStringLiteral("Gold"));
    P().RenameMaterial();
    // The description carries the name from before the change, so it reads "Material" although the
    // material is now called Gold.
    EXPECT_EQ(TopUndo(), "Material Name Change - Material");
    EXPECT_EQ(Current()->GetName().ToStdString(), "Gold");
    EXPECT_EQ(Control<QComboBox>(MaterialsPage::kMaterialList)->currentText(), QStringLiteral("Gold"));
    global.GetHistory().Undo();
    EXPECT_EQ(Current()->GetName().ToStdString(), "Material");
    // Undo has to refresh the list row as well as the material, or the page would show a name that
    // no longer exists.
    EXPECT_EQ(Control<QComboBox>(MaterialsPage::kMaterialList)->currentText(), QStringLiteral("Material"));
    global.GetHistory().Redo();
    // The copy and delete steps below build their expected names on Gold, so the test cannot
    // usefully go on without it.
    ASSERT_EQ(Current()->GetName().ToStdString(), "Gold");

    const int32_t count = Materials();
    Click(MaterialsPage::kCopyMaterial);
    EXPECT_EQ(Current()->GetName().ToStdString(), "Gold_Copy");
    // The record names the source of the copy, while the new material gets the "_Copy" ending and
    // becomes the current one.
    EXPECT_EQ(TopUndo(), "Material Copy - Gold");
    EXPECT_EQ(Materials(), count + 1);
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetKind(), QorHistoryKind::kMaterialCopy);

    QorMaterial* copy = Current();
    // Read before the delete, because afterwards the page has no current material to ask.
    const int32_t id = copy->GetId();
    Click(MaterialsPage::kDeleteMaterial);
    QorHistoryRecord* removed = global.GetHistory().GetUndoAt(0);
    EXPECT_EQ(removed->GetKind(), QorHistoryKind::kMaterialRemove);
    EXPECT_EQ(TopUndo(), "Material Removed - Gold_Copy");
    // Deleting hides the resource and leaves it in the record, which is what lets undo bring it
    // back.
    EXPECT_TRUE(removed->GetResource(0)->IsHidden());
    EXPECT_TRUE(Sent(QOR_MESSAGE_MATERIAL_DELETED, id));
    EXPECT_EQ(Materials(), count);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_FALSE(P().GetControl(MaterialsPage::kDeleteMaterial)->isEnabled());
    global.GetHistory().Undo();
    EXPECT_EQ(Materials(), count + 1);
    // It returns under its old id, so references made by id are good again.
    EXPECT_NE(global.GetResourceManager().Find(id, false), nullptr);
}

TEST_F(MaterialPage, FilesKeepPropertiesDropShadersAndRefuseDamage) {
    // Two inputs in one slot, so that the load has something to drop.
    QorShader* shader = AddShader("Plastic", {{QOR_SHADER_TYPE_FLOAT, "Rough"}, {QOR_SHADER_TYPE_TEXTURE, "Map"}});
    NewMaterial("Gold");
    ChooseShaderInList(1, shader->GetId());
    ASSERT_EQ(Data().GetInputCount(1), 2);
    Data().ior = 1.5;
    Data().displayColor = QorColor(0.25f, 0.5f, 0.75f, 1.0f);
    // Whatever text the material has is removed first, so the loaded material must hold exactly
    // the one line added here.
    Data().ClearPovText();
    Data().AddPovTextLine(QorString("texture { Gold }"));
    const std::string path = Path("gold.yvm");
    prompts.QueuePath(path);
    Click(MaterialsPage::kSaveMaterial);
    ASSERT_FALSE(prompts.FileRequests().empty());
    EXPECT_EQ(prompts.FileRequests().back().filter, "YVM Files (*.yvm)|*.yvm|All Files (*.*)|*.*||");
    EXPECT_EQ(prompts.FileRequests().back().defaultExtension, "yvm");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(QorReadWholeFile(path, bytes, 1 << 26));
    // Eight bytes come before the saved material: the four letters checked next, and a length
    // field that the damage cases alter.
    EXPECT_EQ(bytes.size(), static_cast<size_t>(Current()->GetSaveSize(0)) + 8);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "YVM1");

    const int32_t count = Materials();
    // The same file is loaded while the original is still there, so a second material named Gold
    // is added and the first is not overwritten.
    prompts.QueuePath(path);
    Click(MaterialsPage::kLoadMaterial);
    ASSERT_EQ(Materials(), count + 1);
    EXPECT_EQ(TopUndo(), "Material Loaded - Gold");
    // Bound after the load, when the page's current material is the loaded one.
    QorMaterialData& loaded = Data();
    EXPECT_EQ(Current()->GetName().ToStdString(), "Gold");
    EXPECT_EQ(loaded.ior, 1.5);
    // 0.5 has an exact binary form, so the comparison needs no tolerance.
    EXPECT_EQ(loaded.displayColor.g, 0.5f);
    ASSERT_EQ(loaded.GetPovTextLineCount(), 1);
    // Shader ids are not carried over from a file. Slot 1 was saved with a shader and two inputs,
    // yet comes back as -1 with none, like the other slots.
    for (int32_t s = 0; s < QorMaterialData::kSlotCount; ++s) {
        EXPECT_EQ(loaded.GetShaderId(s), -1) << s;
        EXPECT_EQ(loaded.GetInputCount(s), 0) << s;
    }

    struct Damage {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each damaged image starts from a fresh copy of the good one, so a case shows the effect of
    // one kind of damage.
    std::vector<uint8_t> wrongMagic = bytes;
    // Turns the leading "YVM1" into "YVM2" and leaves the rest valid.
    wrongMagic[3] = '2';
    std::vector<uint8_t> beyond = bytes;
    // Bytes 4 and 5 lie in the length field after the four letters, so the file now claims more
    // content than it has.
    beyond[4] = 0xFF;
    beyond[5] = 0xFF;
    // Six bytes hold the four letters but only part of the length. Taking ten bytes off the end
    // keeps the whole header and leaves the content short.
    const Damage damages[] = {
        {"wrong magic", wrongMagic},
        {"short", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6)},
        {"length beyond the file", beyond},
        {"cut chunk", std::vector<uint8_t>(bytes.begin(), bytes.end() - 10)},
    };
    for (const Damage& d : damages) {
        const std::string damaged = Path("damaged.yvm");
        ASSERT_TRUE(vantor_test::WriteBytes(damaged, d.bytes));
        // Taken for each case, so that a refused file is shown to leave neither a material nor an
        // undo record behind.
        const int32_t undos = Undos();
        prompts.QueuePath(damaged);
        Click(MaterialsPage::kLoadMaterial);
        EXPECT_EQ(prompts.MessageTexts().back(), "Incorrect file type.") << d.name;
        EXPECT_EQ(Materials(), count + 1) << d.name;
        EXPECT_EQ(Undos(), undos) << d.name;
    }
    // A file that cannot be opened gets another message than one whose content is refused. The
    // failing save below shares that message.
    prompts.QueuePath(Path("missing.yvm"));
    Click(MaterialsPage::kLoadMaterial);
    EXPECT_EQ(prompts.MessageTexts().back(), "The material file couln't not be open.");
    prompts.QueuePath(Path("no/such/folder/x.yvm"));
    Click(MaterialsPage::kSaveMaterial);
    EXPECT_EQ(prompts.MessageTexts().back(), "The material file couln't not be open.");
}

TEST_F(MaterialPage, SeededDamageOfAMaterialFileNeverHalfLoads) {
    AddShader("Plastic", {{QOR_SHADER_TYPE_COLOR, "Tint"}});
    NewMaterial("Gold");
    ChooseShaderInList(1, global.GetResourceManager().GetByType(QorResource::kShader, 0, false, false)->GetId());
    // Builds the file's bytes in memory, so each round damages the same good image without saving
    // first.
    const std::vector<uint8_t> good = QorShadingFiles::Image(*Current(), QorShadingFiles::kMaterialMagic);
    // A fixed seed with a generator whose sequence the standard defines: each run damages the same
    // bytes, so a failing round number can be repeated.
    std::mt19937 random(9200);
    const std::string path = Path("fuzz.yvm");
    for (int round = 0; round < 50; ++round) {
        std::vector<uint8_t> damaged = good;
        // Rounds 0, 3, 6 up to 48 cut the image at a random length, which may be zero. That is 17
        // rounds; the other 33 overwrite up to six bytes, fewer when a position comes up twice.
        if (round % 3 == 0)
            damaged.resize(random() % damaged.size());
        else
            for (int i = 0; i < 6; ++i)
                damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        ASSERT_TRUE(vantor_test::WriteBytes(path, damaged));
        const int32_t count = Materials();
        // A refusal is recognised by one more message than before the load.
        const size_t messages = prompts.MessageTexts().size();
        prompts.QueuePath(path);
        P().LoadMaterial();
        const bool refused = prompts.MessageTexts().size() > messages;
        // Changed bytes may fall inside a plain value, so a damaged file may still load. What is
        // ruled out is a state in between: a refusal adds no material, a success exactly one.
        EXPECT_EQ(Materials(), refused ? count : count + 1) << round;
        // Even a file that loaded in spite of its damage must come back without shader inputs.
        if (!refused) {
            for (int32_t s = 0; s < QorMaterialData::kSlotCount; ++s)
                EXPECT_EQ(Data().GetInputCount(s), 0) << round;
        }
    }
}

TEST_F(MaterialPage, SlotChoicesAndShaderDeletionClearTheSlots) {
    QorShader* shader = AddShader("Plastic", {{QOR_SHADER_TYPE_FLOAT, "Rough"}, {QOR_SHADER_TYPE_BOOL, "Shiny"}});
    NewMaterial("Gold");
    // Both slots share the shader, so its deletion later has to clear more than one slot.
    ChooseShaderInList(0, shader->GetId());
    ChooseShaderInList(1, shader->GetId());
    EXPECT_EQ(TopUndo(), "Material Properties Change - Gold");
    EXPECT_EQ(Data().GetShaderId(1), shader->GetId());
    EXPECT_EQ(Data().GetInputCount(1), 2);
    // Choosing a shader in a slot's list also makes that slot the chosen one.
    EXPECT_EQ(P().GetChosenSlot(), 1);

    listener->messages.clear();
    // -1 picks the row for no shader, which empties the slot and its inputs in one step.
    ChooseShaderInList(1, -1);
    EXPECT_EQ(Data().GetShaderId(1), -1);
    EXPECT_EQ(Data().GetInputCount(1), 0);
    EXPECT_TRUE(Sent(QOR_MESSAGE_MATERIAL_CHANGED, Current()->GetId()));
    global.GetHistory().Undo();
    EXPECT_EQ(Data().GetShaderId(1), shader->GetId());

    // The shader goes: both slots using it are emptied.
    ChooseShaderInList(1, shader->GetId());
    // Only the message is sent and the shader stays in the manager, so the emptied slots are the
    // work of the message's receivers.
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_SHADER_DELETED, 255, shader->GetId());
    EXPECT_EQ(Data().GetShaderId(0), -1);
    EXPECT_EQ(Data().GetShaderId(1), -1);
    EXPECT_EQ(Data().GetInputCount(0), 0);
    // The list follows the slot back to its first row.
    EXPECT_EQ(Control<QComboBox>(MaterialsPage::kSlotListDisplacement)->currentIndex(), 0);
}

TEST_F(MaterialPage, PreviewWarnsOfTheFirstUncompiledSlotOnly) {
    NewMaterial("Gold");
    // No shaders: no warning, a large preview.
    preview.commands.clear();
    // Setup may have left messages, so later checks count from here.
    const size_t messages = prompts.MessageTexts().size();
    Click(MaterialsPage::kPreviewMaterial);
    EXPECT_EQ(prompts.MessageTexts().size(), messages);
    EXPECT_EQ(preview.commands, (std::vector<int32_t>{3}));

    // The shaders need no inputs; only their source-changed flag matters to this test.
    QorShader* displacement = AddShader("Bumps", {});
    QorShader* surface = AddShader("Plastic", {});
    ChooseShaderInList(0, displacement->GetId());
    ChooseShaderInList(1, surface->GetId());
    // Both slots are out of date on purpose: one message must come, and it must name slot 0, the
    // displacement shader.
    displacement->GetData()->SetSourceChanged(true);
    surface->GetData()->SetSourceChanged(true);
    preview.commands.clear();
    Click(MaterialsPage::kPreviewMaterial);
    ASSERT_EQ(prompts.MessageTexts().size(), messages + 1);
    EXPECT_EQ(prompts.MessageTexts().back(),
              "The displacement shader has been modified since it was last compiled. Please recompile the shader.");
    // The warning replaces the preview: nothing is rendered after it.
    EXPECT_TRUE(preview.commands.empty());

    // A preview option rebuilds the scene and renders again.
    const int32_t scenes = preview.scenes;
    preview.commands.clear();
    // The second radio button stands for value 1. Both shaders are still marked as changed, but
    // this path goes on to render.
    Control<QAbstractButton>(MaterialsPage::kObjectRadios[1])->click();
    EXPECT_EQ(global.GetEditingState()->previewValue, 1);
    EXPECT_EQ(preview.scenes, scenes + 1);
    EXPECT_EQ(preview.commands, (std::vector<int32_t>{3}));
}

TEST_F(MaterialPage, PropertyEditsAndGliderDragsAreOneStepEach) {
    // Without an active window the focus changes below would not reach the fields, and nothing
    // would be committed.
    ShowAndActivate();
    NewMaterial("Gold");
    auto* ior = Control<CQorParameterEdit>(MaterialsPage::kIorEdit);
    // Leaving the field unchanged leaves no record.
    const int32_t before = Undos();
    // Focus goes in and out again with the text untouched, the same path a real edit takes.
    ior->setFocus();
    QApplication::processEvents();
    Control<QLineEdit>(MaterialsPage::kMaterialName)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Undos(), before);
    listener->messages.clear();
    ior->setFocus();
    QApplication::processEvents();
    ior->selectAll();
    // The old text was selected, so 1.33 replaces it. The value is stored when the focus moves to
    // the name field.
    QTest::keyClicks(ior, "1.33");
    Control<QLineEdit>(MaterialsPage::kMaterialName)->setFocus();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(Data().ior, 1.33);
    EXPECT_EQ(Undos(), before + 1);
    EXPECT_EQ(TopUndo(), "Material Properties Change - Gold");
    EXPECT_TRUE(Sent(QOR_MESSAGE_MATERIAL_CHANGED, Current()->GetId()));
    global.GetHistory().Undo();
    // Back to 1.0, the value from before the edit and the starting point for the drag.
    EXPECT_DOUBLE_EQ(Data().ior, 1.0);

    // A drag through many values: one record.
    auto* glider = Control<CQorGliderControl>(MaterialsPage::kIorGlider);
    const int32_t undos = Undos();
    // Presses in the upper half of the glider, a quarter of its height from the top.
    const QPoint middle(glider->width() / 2, glider->height() / 4);
    QTest::mousePress(glider, Qt::LeftButton, Qt::NoModifier, middle);
    for (int i = 1; i <= 12; ++i)
        QTest::mouseMove(glider, middle - QPoint(0, 3 * i));
    // The last move was 3 * 12 = 36 pixels up, and the button is released at that same point, so
    // the release adds no movement of its own.
    QTest::mouseRelease(glider, Qt::LeftButton, Qt::NoModifier, middle - QPoint(0, 36));
    EXPECT_NE(Data().ior, 1.0);
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(TopUndo(), "Material Properties Change - Gold");

    // The check boxes.
    QTest::mouseClick(Control<CQorCheckButton>(MaterialsPage::kSubsurfaceEnabled), Qt::LeftButton);
    EXPECT_EQ(Data().subsurfaceEnabled, 1);
    // One step for the whole drag and one for the check box make two since `undos` was taken.
    EXPECT_EQ(Undos(), undos + 2);
}

TEST_F(MaterialPage, MediaButtonsStopAtTheirBoundsAndEditsClamp) {
    NewMaterial("Gold");
    // One press of a media button: the field, the direction, the value before and the value wanted
    // after. Equal start and expected values mean that the press is refused.
    struct Case {
        const char* name;
        int32_t edit;
        bool up;
        double start;
        double expected;
    };
    // The steps can be read from the rows that move: the level goes 4 to 5, jitter 0.01 to 0.0,
    // distance 0.15 to 0.25. A step that would pass a bound is dropped and not shortened: jitter
    // at 0.005 stays there and does not fall to 0.
    const Case cases[] = {
        {"AA level + at 16", MaterialsPage::kMediaAaLevel, true, 16, 16},
        {"AA level - at 0", MaterialsPage::kMediaAaLevel, false, 0, 0},
        {"AA level + at 4", MaterialsPage::kMediaAaLevel, true, 4, 5},
        {"jitter - at 0.005", MaterialsPage::kMediaJitter, false, 0.005, 0.005},
        {"jitter - at 0.01", MaterialsPage::kMediaJitter, false, 0.01, 0.0},
        {"jitter + at 1", MaterialsPage::kMediaJitter, true, 1.0, 1.0},
        {"distance - at 0.15", MaterialsPage::kMediaDistance, false, 0.15, 0.15},
        {"distance + at 0.15", MaterialsPage::kMediaDistance, true, 0.15, 0.25},
        {"density + at 10", MaterialsPage::kMediaDensity, true, 10.0, 10.0},
    };
    const auto field = [this](int32_t edit) -> double {
        switch (edit) {
        case MaterialsPage::kMediaAaLevel:
            return Data().mediaMaxAntialiasing;
        case MaterialsPage::kMediaJitter:
            return Data().mediaJitter;
        case MaterialsPage::kMediaDistance:
            return Data().mediaDistance;
        default:
            return Data().mediaDensity;
        }
    };
    // Start values are written straight into the data, past the page, so they leave no undo record
    // and the count taken next is exact.
    for (const Case& c : cases) {
        switch (c.edit) {
        case MaterialsPage::kMediaAaLevel:
            Data().mediaMaxAntialiasing = static_cast<int32_t>(c.start);
            break;
        case MaterialsPage::kMediaJitter:
            Data().mediaJitter = c.start;
            break;
        case MaterialsPage::kMediaDistance:
            Data().mediaDistance = c.start;
            break;
        default:
            Data().mediaDensity = c.start;
            break;
        }
        const int32_t undos = Undos();
        P().StepMedia(c.edit, c.up);
        // A tolerance is needed because sums such as 0.15 + 0.1 are not exact in binary.
        EXPECT_NEAR(field(c.edit), c.expected, 1e-12) << c.name;
        // Compares two numbers from the table and not a computed result, so exact equality is
        // right here. A refused press must leave no record.
        EXPECT_EQ(Undos(), undos + (c.start == c.expected ? 0 : 1)) << c.name;
    }
    ShowAndActivate();
    TypeInto(MaterialsPage::kMediaDistance, "0");
    // Typed values follow another rule than the buttons: they are pulled to the nearest bound, so
    // 0 becomes 1e-7 and 40 becomes 16.
    EXPECT_DOUBLE_EQ(Data().mediaDistance, 1e-7);
    TypeInto(MaterialsPage::kMediaAaLevel, "40");
    EXPECT_EQ(Data().mediaMaxAntialiasing, 16);
    // The field is rewritten with the clamped value, so it does not go on showing 40.
    EXPECT_EQ(Control<QLineEdit>(MaterialsPage::kMediaAaLevel)->text(), QStringLiteral("16"));
}

TEST_F(MaterialPage, ColourOkKeysTheThreeChannelsWithAutoKeyAndCancelChangesNothing) {
    NewMaterial("Gold");
    // With auto key on, a committed colour also sets keys at the current time.
    global.GetAnimation()->SetAutoKey(true);
    const QorColor red(1.0f, 0.0f, 0.0f, 1.0f);
    {
        // Plays the user in the colour dialog: sets a colour and accepts. The handler lives only
        // inside these braces, so the second dialog can get a different answer.
        QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
            static_cast<CQorEditColorPicker&>(dialog).SetColor(red);
            dialog.accept();
            return dialog.result();
        });
        Click(MaterialsPage::kGlowButton);
    }
    EXPECT_EQ(Data().glowColor.g, 0.0f);
    EXPECT_EQ(TopUndo(), "Material Properties Change - Gold");
    const double now = global.GetAnimation()->GetCurrentTime();
    // Each colour channel has a track of its own, and one OK has to key all three.
    for (const char* name : {"Glow Color.Red", "Glow Color.Green", "Glow Color.Blue"})
        EXPECT_TRUE(Data().GetParameterTable().Find(QorString(name))->HasKeyAt(now)) << name;
    // The other colour was not edited, so it gets no key although auto key was on.
    EXPECT_FALSE(Data().GetParameterTable().Find(QorString("Subsurface Reflectance Color.Red"))->HasKeyAt(now));
    global.GetAnimation()->SetAutoKey(false);

    const int32_t undos = Undos();
    {
        QorModalRunner::ScopedHandler cancel([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
        Click(MaterialsPage::kSubsurfaceButton);
    }
    // A cancelled dialog leaves no record, and the colour keeps its value.
    EXPECT_EQ(Undos(), undos);
    EXPECT_EQ(Data().subsurfaceReflectance.r, 0.7f);
}

TEST_F(MaterialPageViews, KeyIsOneRecordAndKeysEveryTrack) {
    NewMaterial("Gold");
    Click(MaterialsPage::kKey);
    EXPECT_EQ(TopUndo(), "Material Key - Gold");
    // The kind is checked besides the text, since a key is recorded as something other than a
    // property change.
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetKind(), QorHistoryKind::kMaterialKey);
    EXPECT_TRUE(Data().GetParameterTable().Find(QorString("IOR"))->HasKeyAt(global.GetAnimation()->GetCurrentTime()));
}

TEST_F(MaterialPageViews, InputsPanelRowsEditTheirOwnInputAndEachCommitIsOneStep) {
    // Panel heights of the template: none, three.
    QorShader* three = AddShader(
        "Three", {{QOR_SHADER_TYPE_FLOAT, "A"}, {QOR_SHADER_TYPE_INT, "B"}, {QOR_SHADER_TYPE_TEXTURE, "Map"}});
    // Twenty rows of one type, named F0 to F19, to go past the sixteenth row.
    std::vector<std::pair<int32_t, std::string>> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back({QOR_SHADER_TYPE_FLOAT, "F" + std::to_string(i)});
    QorShader* many = AddShader("Many", twenty);
    auto* texture = new QorTexture();
    texture->SetName("Wood");
    global.GetResourceManager().Add(texture);
    NewMaterial("Gold");
    // The panel exists as soon as there is a material, even with no shader and so no rows.
    ASSERT_NE(P().GetInputPanel(), nullptr);
    EXPECT_EQ(P().GetInputPanel()->GetTemplateHeight(), 10);
    ChooseShaderInList(1, three->GetId());
    ASSERT_NE(P().GetInputPanel(), nullptr);
    EXPECT_EQ(P().GetInputPanel()->GetTemplateHeight(), 172);

    // A float typed with five decimals shows three; one record, and undo gives the value back.
    Panel* panel = P().GetInputPanel();
    // Row numbers follow the order of the shader's inputs: 0 is the float, 1 the integer and 2 the
    // texture.
    auto* edit = static_cast<QLineEdit*>(panel->GetRowControl(0, Panel::kFloatEdit));
    ASSERT_NE(edit, nullptr);
    const double was = Data().GetInput(1, 0)->floatValue;
    int32_t undos = Undos();
    listener->messages.clear();
    edit->setText(QStringLiteral("1.23456"));
    // setText does not report an end of editing, so the panel's handler is called by hand.
    panel->OnEdit(0, Panel::kFloatEdit);
    // The input keeps the full typed value; only the text is rounded for display.
    EXPECT_DOUBLE_EQ(Data().GetInput(1, 0)->floatValue, 1.23456);
    EXPECT_EQ(edit->text(), QStringLiteral("1.235"));
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(TopUndo(), "Material Properties Change - Gold");
    EXPECT_TRUE(Sent(QOR_MESSAGE_MATERIAL_CHANGED, Current()->GetId()));
    // The same commit again changes nothing and leaves no record.
    panel->OnEdit(0, Panel::kFloatEdit);
    // The field now reads 1.235 while the input holds 1.23456. If the commit took the rounded text
    // for a new value, it would lose digits and add a record.
    EXPECT_EQ(Undos(), undos + 1);
    global.GetHistory().Undo();
    EXPECT_DOUBLE_EQ(Data().GetInput(1, 0)->floatValue, was);

    // A texture choice.
    panel = P().GetInputPanel();
    auto* list = static_cast<QComboBox*>(panel->GetRowControl(2, Panel::kTextureList));
    ASSERT_NE(list, nullptr);
    listener->messages.clear();
    const int32_t noTexture = Data().GetInput(1, 2)->textureId;
    undos = Undos();
    // The texture's row is found by id; changing the index runs the list's own handler, so no call
    // by hand is needed.
    list->setCurrentIndex(list->findData(QVariant(texture->GetId())));
    EXPECT_EQ(Data().GetInput(1, 2)->textureId, texture->GetId());
    EXPECT_TRUE(Sent(QOR_MESSAGE_MATERIAL_CHANGED, Current()->GetId()));
    EXPECT_EQ(Undos(), undos + 1);
    global.GetHistory().Undo();
    EXPECT_EQ(Data().GetInput(1, 2)->textureId, noTexture);
    global.GetHistory().Redo();
    ASSERT_EQ(Data().GetInput(1, 2)->textureId, texture->GetId());

    // Rows past the sixteenth edit their own input.
    ChooseShaderInList(1, many->GetId());
    // Another shader means other rows, so the panel is asked for again and the earlier pointer is
    // no longer used.
    panel = P().GetInputPanel();
    ASSERT_EQ(panel->GetRowCount(), 20);
    auto* row18 = static_cast<QLineEdit*>(panel->GetRowControl(18, Panel::kFloatEdit));
    row18->setText(QStringLiteral("7.5"));
    panel->OnEdit(18, Panel::kFloatEdit);
    EXPECT_DOUBLE_EQ(Data().GetInput(1, 18)->floatValue, 7.5);
    // Input 2 is the one to look at because 18 - 16 = 2: a row number that wrapped at sixteen
    // would have written 7.5 there.
    EXPECT_DOUBLE_EQ(Data().GetInput(1, 2)->floatValue, 0.0);
}

TEST_F(MaterialPageViews, ViewportPreviewSizesCancelAndTheTextureMessage) {
    NewMaterial("Gold");
    auto* resolution = Control<QComboBox>(MaterialsPage::kViewportResolution);
    QTest::mouseClick(Control<QAbstractButton>(MaterialsPage::kUseTexture), Qt::LeftButton);
    EXPECT_EQ(Data().displayType, 1);
    EXPECT_TRUE(resolution->isEnabled());
    // Both pairs fit 16 << code: code 0 gives a side of 16 and code 4 gives 256.
    for (auto [code, side] : {std::pair{0, 16}, std::pair{4, 256}}) {
        resolution->setCurrentIndex(code);
        // A change of resolution starts a build away from the interface thread, so the image may
        // be read only after it has ended.
        P().WaitForBuild();
        EXPECT_EQ(Data().GetDisplayImageSize(), side) << code;
        // One 32-bit value for each pixel: 16 * 16 = 256 and 256 * 256 = 65536.
        EXPECT_EQ(Data().GetDisplayImage().size(), static_cast<size_t>(side * side)) << code;
    }
    EXPECT_EQ(Data().displayImageChanged, 1);

    // Escape while "Update" builds: the rows not done stay black and the status says so.
    // Escape comes once row 1 is built: earlier, the build would stop after row 0.
    std::atomic<bool> go{false};
    std::atomic<bool> held{false};
    // Runs on the building side and holds it at row 1 until `go` is set. Both flags are atomic
    // because the test's thread and the builder use them at the same time.
    QorMaterialViewportBuild::SetRowHook([&go, &held](int32_t row) {
        if (row == 1) {
            held = true;
            while (!go)
                std::this_thread::yield();
        }
    });
    listener->messages.clear();
    Click(MaterialsPage::kUpdate);
    // Certain to be true: the build cannot finish while the hook holds it.
    ASSERT_TRUE(P().IsBuilding());
    // Runs the event loop while it waits and gives up after the time limit, so a build that never
    // starts fails the test instead of hanging it.
    ASSERT_TRUE(QTest::qWaitFor([&held] { return held.load(); }, vantor_test::kWindowWaitMs));
    // The key is sent while the builder is still held, and only then is the builder released. The
    // other way round, the build could go on past row 2 before the cancel is seen.
    QTest::keyClick(&P(), Qt::Key_Escape);
    go = true;
    P().WaitForBuild();
    // Removed only after the build has ended, because the hook refers to locals of this test.
    QorMaterialViewportBuild::SetRowHook(nullptr);
    QApplication::processEvents();
    const std::vector<uint32_t>& pixels = Data().GetDisplayImage();
    ASSERT_EQ(pixels.size(), 256u * 256u);
    // With 256 pixels to a row, index 256 is the start of row 1, which was built. Index 512 starts
    // row 2, which was not, and the last pixel shows that nothing after it was built either.
    EXPECT_NE(pixels[256], 0u);
    EXPECT_EQ(pixels[2 * 256], 0u);
    EXPECT_EQ(pixels.back(), 0u);
    bool canceled = false;
    for (const auto& m : listener->messages)
        canceled = canceled || m.text == "Operation canceled.";
    EXPECT_TRUE(canceled);

    // A message about the texture the preview uses puts it back to the default.
    auto* texture = new QorTexture();
    texture->SetName("Wood");
    global.GetResourceManager().Add(texture);
    // The list must hold the new texture before its row can be chosen by id.
    P().RefillPreviewTextureList();
    auto* textures = Control<QComboBox>(MaterialsPage::kViewportTexture);
    textures->setCurrentIndex(textures->findData(QVariant(texture->GetId())));
    P().WaitForBuild();
    EXPECT_EQ(Data().displayTextureId, texture->GetId());
    // Only the message is sent; the texture itself is unchanged and still in the manager.
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_TEXTURE_CHANGED, 255, texture->GetId());
    // Going back to the default texture may start a build of its own, so it is waited for before
    // the checks.
    P().WaitForBuild();
    EXPECT_EQ(Data().displayTextureId, -1);
    EXPECT_EQ(textures->currentText(), QStringLiteral(" * Default *"));
}

// The views rebuild a material's look only when its display image is marked changed: the page's
// choice, its Undo and Redo and the preview word each mark it.
TEST_F(MaterialPageViews, ADisplayChangeReachesTheViewsCacheEveryWay) {
    NewMaterial("Gold");
    ShowAndActivate();
    // Reads the mark and clears it, as a view does once it has taken the image. Each later call
    // therefore tells about the one step just before it.
    const auto taken = [this] {
        const bool marked = Data().displayImageChanged != 0;
        Data().displayImageChanged = 0;
        return marked;
    };
    // Drops whatever mark making the material left, or the first check could pass without the
    // click.
    taken();
    auto* useTexture = Control<QAbstractButton>(MaterialsPage::kUseTexture);
    ASSERT_TRUE(vantor_test::user::Reachable(useTexture));
    vantor_test::user::Click(useTexture);
    EXPECT_EQ(Data().displayType, 1);
    EXPECT_TRUE(taken()) << "page";
    global.GetHistory().Undo();
    EXPECT_EQ(Data().displayType, 0);
    EXPECT_TRUE(taken()) << "undo";
    global.GetHistory().Redo();
    EXPECT_EQ(Data().displayType, 1);
    EXPECT_TRUE(taken()) << "redo";
    // The preview word acts on the selected material, so Gold is selected by its word first.
    ASSERT_TRUE(Run("materials.select Gold").done);
    ASSERT_TRUE(Run("materials.previewtype color").done);
    EXPECT_EQ(Data().displayType, 0);
    EXPECT_TRUE(taken()) << "word";
}

TEST_F(MaterialPageViews, UpdateAllBuildsEveryMaterialOffTheInterfaceThread) {
    std::vector<int32_t> ids;
    for (const char* name : {"A", "B", "C"}) {
        ids.push_back(NewMaterial(name)->GetId());
        // Code 0 gives the 16-pixel side checked at the end.
        Data().displayResolution = 0;
    }
    // The page's own timer hands each image over as it is done, the build going on meanwhile.
    Click(MaterialsPage::kUpdateAll);
    // At most 2000 waits of 5 ms, about ten seconds. qWait keeps the event loop running, which the
    // page's timer needs to hand over the images; a plain sleep would stop it.
    for (int i = 0; i < 2000 && P().IsBuilding(); ++i)
        QTest::qWait(5);
    ASSERT_FALSE(P().IsBuilding());
    for (int32_t id : ids) {
        // Looked up again by id, so the check covers all three materials and not just the page's
        // current one.
        auto* material = static_cast<QorMaterial*>(global.GetResourceManager().Find(id, false));
        EXPECT_EQ(material->GetData()->GetDisplayImageSize(), 16) << id;
    }
    // The bar returns to zero at the end and does not stay full.
    EXPECT_EQ(Control<QProgressBar>(MaterialsPage::kViewportProgress)->value(), 0);
}

TEST_F(MaterialPageViews, PovTextNamesTheColourOrTheTextureImage) {
    NewMaterial("Gold");
    Data().displayColor = QorColor(0.25f, 0.5f, 1.0f, 1.0f);
    Click(MaterialsPage::kGeneratePov);
    ASSERT_EQ(Data().GetPovTextLineCount(), 5);
    // Index 2 is the third line. The colour is written with three decimals, and alpha is left out.
    EXPECT_EQ(Data().GetPovTextLine(2).ToStdString(), "\t\tcolor rgb <0.250, 0.500, 1.000>");
    EXPECT_EQ(TopUndo(), "Material Properties Change - Gold");
    // Five breaks for five lines: the last line in the control ends with a break too.
    EXPECT_EQ(Control<QPlainTextEdit>(MaterialsPage::kPovText)->toPlainText().count(QLatin1Char('\n')), 5);

    auto* texture = new QorTexture();
    texture->SetName("My Wood");
    global.GetResourceManager().Add(texture);
    Data().displayType = 1;
    Data().displayTextureId = texture->GetId();
    // Called on the data directly, so only the returned lines are examined and the stored text is
    // left alone.
    std::vector<QorString> lines = MaterialsPage::MakePovText(Data(), global.GetResourceManager());
    ASSERT_EQ(lines.size(), 7u);
    // The file name is the texture's name in lower case with the space as an underscore, followed
    // by its id: an id of 12 would give "my_wood12.tga".
    EXPECT_EQ(lines[3].ToStdString(), "\t\ttga \"my_wood" + std::to_string(texture->GetId()) + ".tga\"");
    // The default or a texture that is gone: the colour block.
    Data().displayTextureId = -1;
    EXPECT_EQ(MaterialsPage::MakePovText(Data(), global.GetResourceManager()).size(), 5u);

    // Typed text is stored on leaving the edit, as one step.
    auto* edit = Control<QPlainTextEdit>(MaterialsPage::kPovText);
    edit->setPlainText(QStringLiteral("texture {\n\tpigment { Red }\n}\n"));
    const int32_t undos = Undos();
    P().OnPovTextEdited();
    // The closing break does not count as a fourth, empty line.
    ASSERT_EQ(Data().GetPovTextLineCount(), 3);
    EXPECT_EQ(Data().GetPovTextLine(1).ToStdString(), "\tpigment { Red }");
    EXPECT_EQ(Undos(), undos + 1);
    P().OnPovTextEdited();
    // The same text committed again is no change, so the count stays where it was.
    EXPECT_EQ(Undos(), undos + 1);
}

TEST_F(MaterialPageViews, TheInstalledLookupGivesTheViewsEachMaterialsPreview) {
    NewMaterial("Gold");
    Data().displayColor = QorColor(0.0f, 1.0f, 0.0f, 1.0f);
    QorMaterialPreview found;
    QorMaterialPreviewLookup::Install(nullptr);
    // With no resource manager installed the lookup finds nothing, even for a material that
    // exists.
    EXPECT_FALSE(QorMaterialPreviews::Find(Current()->GetId(), found));
    QorMaterialPreviewLookup::Install(&global.GetResourceManager());
    ASSERT_TRUE(QorMaterialPreviews::Find(Current()->GetId(), found));
    EXPECT_EQ(found.mode, 0);
    EXPECT_EQ(found.color.g, 1.0f);
    // The preview points into the material's own data instead of carrying a copy, so the pointer
    // is good only while that data exists.
    EXPECT_EQ(found.renderObjectId, &Data().displayObjectId);
    EXPECT_FALSE(QorMaterialPreviews::Find(12345, found));
    // The lookup is shared by the whole program. It is cleared so that no later test reaches a
    // manager that went away with this fixture.
    QorMaterialPreviewLookup::Install(nullptr);
}

TEST_F(MaterialPageViews, InputColourCancelChangesNothingAndOkIsOneStep) {
    QorShader* shader = AddShader("Tinted", {{QOR_SHADER_TYPE_COLOR, "Tint"}, {QOR_SHADER_TYPE_BOOL, "Shiny"}});
    NewMaterial("Gold");
    ChooseShaderInList(1, shader->GetId());
    Panel* panel = P().GetInputPanel();
    ASSERT_NE(panel, nullptr);
    auto* set = static_cast<QPushButton*>(panel->GetRowControl(0, Panel::kSetColor));
    ASSERT_NE(set, nullptr);
    // A copy of the colour and not a reference, so it still holds the old value after the edit.
    const QorColor was = Data().GetInput(1, 0)->color;
    int32_t undos = Undos();
    listener->messages.clear();
    {
        QorModalRunner::ScopedHandler cancel([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
        set->click();
    }
    EXPECT_EQ(Data().GetInput(1, 0)->color.r, was.r);
    EXPECT_EQ(Undos(), undos);
    // A cancel is silent: no message, so nothing that listens has to refresh.
    EXPECT_FALSE(Sent(QOR_MESSAGE_MATERIAL_CHANGED, Current()->GetId()));
    {
        QorModalRunner::ScopedHandler answer([](QDialog& dialog) {
            static_cast<CQorEditColorPicker&>(dialog).SetColor(QorColor(0.0f, 0.0f, 1.0f, 1.0f));
            dialog.accept();
            return dialog.result();
        });
        set->click();
    }
    // Blue is read because the chosen colour sets it to 1; the undo check below compares the same
    // channel.
    EXPECT_EQ(Data().GetInput(1, 0)->color.b, 1.0f);
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_TRUE(Sent(QOR_MESSAGE_MATERIAL_CHANGED, Current()->GetId()));
    global.GetHistory().Undo();
    EXPECT_EQ(Data().GetInput(1, 0)->color.b, was.b);

    // The check box of a bool row.
    panel = P().GetInputPanel();
    auto* check = static_cast<CQorCheckButton*>(panel->GetRowControl(1, Panel::kCheck));
    ASSERT_NE(check, nullptr);
    undos = Undos();
    // The box is set in code, so the panel's handler is then called by hand to carry the state
    // into the input.
    check->SetChecked(true);
    panel->OnCheck(1);
    EXPECT_EQ(Data().GetInput(1, 1)->boolValue, 1);
    EXPECT_EQ(Undos(), undos + 1);
}

TEST_F(MaterialPageViews, AnInputGliderDragIsOneStep) {
    QorShader* shader = AddShader("Counted", {{QOR_SHADER_TYPE_INT, "Count"}});
    NewMaterial("Gold");
    ChooseShaderInList(1, shader->GetId());
    Panel* panel = P().GetInputPanel();
    ASSERT_NE(panel, nullptr);
    auto* glider = static_cast<CQorGliderControl*>(panel->GetRowControl(0, Panel::kGlider));
    ASSERT_NE(glider, nullptr);
    const int32_t undos = Undos();
    listener->messages.clear();
    // The same gesture as on the page's IOR glider: press in the upper half, then move up in small
    // steps.
    const QPoint middle(glider->width() / 2, glider->height() / 4);
    QTest::mousePress(glider, Qt::LeftButton, Qt::NoModifier, middle);
    for (int i = 1; i <= 15; ++i)
        QTest::mouseMove(glider, middle - QPoint(0, 4 * i));
    // The release is at the last moved point, 4 * 15 = 60 pixels up.
    QTest::mouseRelease(glider, Qt::LeftButton, Qt::NoModifier, middle - QPoint(0, 60));
    // Dragging upwards raises the value. The exact number is left open, since it depends on how
    // the glider turns pixels into steps.
    EXPECT_GT(Data().GetInput(1, 0)->intValue, 0);
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(TopUndo(), "Material Properties Change - Gold");
    EXPECT_TRUE(Sent(QOR_MESSAGE_MATERIAL_CHANGED, Current()->GetId()));
    // The edit beside the glider has to end on the same value as the input.
    EXPECT_EQ(static_cast<QLineEdit*>(panel->GetRowControl(0, Panel::kIntEdit))->text(),
              QString::number(Data().GetInput(1, 0)->intValue));
}

TEST_F(MaterialWordUnderTheOpenPage, TheWordsValueSurvivesTheCommitOfAnotherFieldAndItsUndo) {
    ShowAndActivate();
    NewMaterial("Gold");
    // The words below act on the selected material, so the selection and the page must both be on
    // Gold.
    ASSERT_TRUE(Run("materials.select Gold").done);
    using Field = double (*)(const QorMaterialData&);
    // One word and one gesture on a different field. The members are plain function pointers,
    // which works because lambdas without captures convert to them.
    struct Case {
        const char* word;
        Field set;
        double value;
        // The other field's gesture on the page, and that field.
        void (*gesture)(MaterialWordUnderTheOpenPage&);
        Field edited;
    };
    // The gestures cover typing, a check box and a glider drag. All cases use the same material in
    // order, so later ones start from the values left by earlier ones. 2.0625 has a fourth
    // decimal: a field that shows three, as the IOR field does, could not give it back unchanged.
    const Case cases[] = {
        {"materials.ior 1.5", [](const QorMaterialData& d) { return d.ior; }, 1.5,
         [](MaterialWordUnderTheOpenPage& t) { t.TypeInto(MaterialsPage::kGlowEdit, "2.5"); },
         [](const QorMaterialData& d) { return d.glowIntensity; }},
        {"materials.mediadistance 3", [](const QorMaterialData& d) { return d.mediaDistance; }, 3.0,
         [](MaterialWordUnderTheOpenPage& t) { t.TypeInto(MaterialsPage::kMediaJitter, "0.5"); },
         [](const QorMaterialData& d) { return d.mediaJitter; }},
        {"materials.glowintensity 4", [](const QorMaterialData& d) { return d.glowIntensity; }, 4.0,
         [](MaterialWordUnderTheOpenPage& t) {
             // Clicks near the top left corner of the control instead of at its centre.
             vantor_test::user::Click(t.Widget(MaterialsPage::kComputeAmbient), Qt::LeftButton, {}, QPoint(6, 6));
         },
         [](const QorMaterialData& d) { return static_cast<double>(d.computeAmbient); }},
        {"materials.subtrans 2.0625", [](const QorMaterialData& d) { return d.subsurfaceTranslucency; }, 2.0625,
         [](MaterialWordUnderTheOpenPage& t) {
             QWidget* glider = t.Widget(MaterialsPage::kIorGlider);
             const QPoint middle(glider->width() / 2, glider->height() / 4);
             vantor_test::user::Drag(glider, middle, middle - QPoint(0, 36));
         },
         [](const QorMaterialData& d) { return d.ior; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        ASSERT_TRUE(Run(c.word).done);
        ASSERT_DOUBLE_EQ(c.set(Data()), c.value);
        const double before = c.edited(Data());
        // Taken after the word has run, so a record the word may leave is not counted with the
        // gesture.
        const int32_t undos = Undos();
        c.gesture(*this);
        const double after = c.edited(Data());
        EXPECT_NE(after, before);
        // The main point: committing one field must leave the value set by the word as it is.
        EXPECT_DOUBLE_EQ(c.set(Data()), c.value);
        EXPECT_EQ(Undos(), undos + 1);
        // The page shows what the material holds.
        const auto* ior = Control<QLineEdit>(MaterialsPage::kIorEdit);
        // The field shows three decimals, so the stored value is rounded in the same way before
        // comparing: 1.23456 would have to read 1.235.
        EXPECT_DOUBLE_EQ(ior->text().toDouble(), std::round(Data().ior * 1000.0) / 1000.0);
        global.GetHistory().Undo();
        EXPECT_DOUBLE_EQ(c.edited(Data()), before);
        // The gesture's record must not carry the word's value along: undo takes back the edited
        // field alone, and redo below restores it alone.
        EXPECT_DOUBLE_EQ(c.set(Data()), c.value);
        global.GetHistory().Redo();
        EXPECT_DOUBLE_EQ(c.edited(Data()), after);
        EXPECT_DOUBLE_EQ(c.set(Data()), c.value);
    }
}

TEST_F(MaterialWordUnderTheOpenPage, AMaterialMadeByItsWordJoinsTheListOnceTheLoopRuns) {
    NewMaterial("Gold");
    ASSERT_TRUE(Run("materials.create Silver").done);
    // The page catches up from a timer, so the list is not read before the timer has stopped. At
    // most 1000 waits of 5 ms, about five seconds, with the event loop running so that it can
    // fire.
    for (int i = 0; i < 1000 && editor->GetCatchUpTimer()->isActive(); ++i)
        QTest::qWait(5);
    auto* list = Control<QComboBox>(MaterialsPage::kMaterialList);
    // findText gives -1 for a missing entry.
    EXPECT_GE(list->findText(QStringLiteral("Silver")), 0);
    // The new material joins the list without becoming the current one: both the list and the page
    // stay on Gold.
    EXPECT_EQ(list->currentText(), QStringLiteral("Gold"));
    EXPECT_EQ(Current()->GetName().ToStdString(), "Gold");
    // A resource of another kind leaves the list as it is.
    const int rows = list->count();
    auto* texture = new QorTexture();
    texture->SetName("Silk");
    global.GetResourceManager().Add(texture);
    EXPECT_EQ(list->count(), rows);
}
