// The texture editor page driven offscreen over the real engine: the empty scene, the texture
// operations with their undo steps (each undo and redo refilling the page through the agent's
// messages), quality presets, the tile multiplier, .yvt files, the thumbnail grid's scrolling,
// frames, tips and clicks, and the larger preview.

// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "commands/CommandsTestSupport.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"

#include "editors/shader/CQorEditShader.h"

#include "core/QorCancel.h"
#include "core/QorMessageIds.h"
#include "core/QorResourceManager.h"
#include "editors/texture/CQorEditShaderTextures.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "dialogs/textures/CQorEditTexturePatterns.h"
#include "textures/QorTextureDefinition.h"
#include "editors/texture/QorTextureGrid.h"
#include "platform/QorFile.h"
#include "render/QorMaterialPreviewHost.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDescriptor.h"
#include "textures/QorTextureFilter.h"
#include "textures/QorTextureRegistry.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/QorToolTipHelper.h"
#include "ui/controls/CQorGliderControl.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using TexturesPage = CQorEditShaderTextures;

// Takes the place of the material preview when the editor is built: it drops what it is sent and
// reports itself idle, so the tests drive the texture page without a material render beside it.
class TexturesSilentPreview : public QorMaterialPreviewControl {
public:
    void SendPreviewCommand(int32_t) override {}
    int32_t GetPreviewState() const override { return QorMaterialPreviewJob::kStateIdle; }
    void SetPreviewMaterial(int32_t) override {}
    void BuildPreviewScene(const QorPreviewOptions&) override {}
};

// Builds the whole shader editor over the base fixture's engine and turns to its texture page.
// Tests act through the page's public handlers or real button clicks, then read the result back
// from the controls, the history, the messages the listener kept, or pixels in the image buffers.
class TexturePage : public commands_test::CommandsFixture {
protected:
    TexturePage() {
        // The undo agent joins the bus before the editor exists, because the page is refilled
        // after an undo or redo by the agent's messages.
        engine.GetShaderUndoAgent().JoinBus(&global.GetBus());
        editor = std::make_unique<CQorEditShader>(global, nullptr, &preview);
        editor->resize(1100, 800);
        editor->show();
        editor->SelectPage(CQorEditShader::kPageTextures);
        // Delivers the pending show and layout events, so the controls have their sizes before a
        // test clicks them or reads pixels.
        QApplication::processEvents();
    }
    ~TexturePage() override {
        // The editor goes first, while the bus, the engine and the preview it was given are still
        // alive; the agent leaves the bus after that.
        editor.reset();
        engine.GetShaderUndoAgent().JoinBus(nullptr);
    }

    TexturesPage& P() { return *editor->GetTextures(); }
    // The cast is unchecked, so the caller must name the class the control really has.
    template <typename T = QWidget> T* Control(int32_t id) { return static_cast<T*>(P().GetControl(id)); }
    // Presses a button with a real mouse click, which a disabled button would ignore; hence the
    // check first. A failed ASSERT returns from this helper and not from the test that called it,
    // so the test runs on with the failure recorded.
    void Click(int32_t id) {
        auto* b = Control<QPushButton>(id);
        ASSERT_TRUE(b->isEnabled()) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Index 0 is the newest undo record. An empty history gives an empty string, so a comparison
    // fails with a message and no null is read.
    std::string TopUndo() {
        QorHistoryRecord* r = global.GetHistory().GetUndoAt(0);
        return r != nullptr ? r->GetDescription().ToStdString() : "";
    }
    // Gives -1 when there is no record, which none of the expected kinds equals.
    int32_t TopKind() {
        QorHistoryRecord* r = global.GetHistory().GetUndoAt(0);
        return r != nullptr ? r->GetKind() : -1;
    }
    int32_t Textures() { return global.GetResourceManager().GetCount(QorResource::kTexture, false); }
    // Returns the names in the order the list shows them, so comparisons also check the sorting:
    // "Bricks" comes before "Texture" although it was made later.
    std::vector<std::string> ListNames() {
        std::vector<std::string> names;
        auto* list = Control<QComboBox>(TexturesPage::kTextureList);
        for (int i = 0; i < list->count(); ++i)
            names.push_back(list->itemText(i).toStdString());
        return names;
    }
    // Qt sends a combo box's activated signal for a user's choice and not for setCurrentIndex, so
    // the page's handler is called by hand after the index is set. A name the box lacks fails
    // here.
    void ChooseType(const std::string& name) {
        auto* types = Control<QComboBox>(TexturesPage::kTextureType);
        const int index = types->findText(QString::fromStdString(name));
        ASSERT_GE(index, 0) << name;
        types->setCurrentIndex(index);
        P().ChangeType(index);
    }
    // The type box is set before the click because the new texture takes its type from the box's
    // present entry. The new texture becomes the current one, which is how it is returned. The
    // name isn't checked: findText gives -1 for an unknown one.
    QorTexture* NewTexture(const std::string& type = "2D Checker") {
        auto* types = Control<QComboBox>(TexturesPage::kTextureType);
        types->setCurrentIndex(types->findText(QString::fromStdString(type)));
        Click(TexturesPage::kNewTexture);
        return P().GetCurrentTexture();
    }
    // Searches all the messages the listener holds, not just the latest, so a match may come from
    // an earlier step of the same test.
    bool Sent(int32_t id, intptr_t data) {
        for (const auto& m : listener->messages)
            if (m.id == id && m.data == data)
                return true;
        return false;
    }
    // Compares the whole text, over all messages held so far.
    bool StatusSaid(const std::string& text) {
        for (const auto& m : listener->messages)
            if (m.text == text)
                return true;
        return false;
    }
    QRgb GridPixel(int x, int y) { return P().GetControl(TexturesPage::kGrid) ? GridBuffer().pixel(x, y) : 0; }
    const QImage& GridBuffer() {
        return static_cast<CQorImagePreview*>(P().GetControl(TexturesPage::kGrid))->GetBuffer();
    }
    // The new height has to reach the control before the page measures it, so events run first.
    // Then the scroll range is worked out, the tips are placed and the cells drawn; the last two
    // depend on the scroll position.
    void SetGridHeight(int height) {
        Control(TexturesPage::kGrid)->setFixedHeight(height);
        QApplication::processEvents();
        P().UpdateGridScroll();
        P().UpdateGridTips();
        P().DrawThumbnails();
    }
    // Runs the page's timer until the larger preview is done.
    void FinishPreview() {
        // The deadline turns a preview that never ends into a failed test instead of a hang. The
        // steady clock isn't moved by changes to the system time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (P().IsRendering() && std::chrono::steady_clock::now() < end) {
            // The timer handler is called directly because no event loop runs here; the short
            // sleep leaves the processor to the rendering thread.
            P().OnTimer();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(P().IsRendering());
    }

    // Declared before the editor, which keeps its address: members are destroyed in reverse order,
    // so the preview outlives the editor.
    TexturesSilentPreview preview;
    std::unique_ptr<CQorEditShader> editor;
};

TEST_F(TexturePage, EmptySceneDisablesTheControlsAndNewUsesTheFirstType) {
    ASSERT_EQ(Textures(), 0);
    EXPECT_EQ(P().GetCurrentTexture(), nullptr);
    for (int32_t id : {TexturesPage::kSaveTexture, TexturesPage::kKey, TexturesPage::kDeleteTexture,
                       TexturesPage::kCopyTexture, TexturesPage::kTextureType, TexturesPage::kPreviewButton,
                       TexturesPage::kAnimatedPreview, TexturesPage::kFilterType, TexturesPage::kFilterQuality,
                       TexturesPage::kFilterSize, TexturesPage::kTextureName})
        EXPECT_FALSE(P().GetControl(id)->isEnabled()) << id;
    for (int32_t id : {TexturesPage::kLoadTexture, TexturesPage::kNewTexture, TexturesPage::kTextureList})
        EXPECT_TRUE(P().GetControl(id)->isEnabled()) << id;
    // With no texture there is no dimension to choose presets for, so the quality list is empty;
    // the filter type still shows its default entry, 1.
    EXPECT_EQ(Control<QComboBox>(TexturesPage::kFilterQuality)->count(), 0);
    EXPECT_EQ(Control<QComboBox>(TexturesPage::kTextureType)->currentText().toStdString(), " * Color Map");
    EXPECT_EQ(Control<QComboBox>(TexturesPage::kFilterType)->currentIndex(), 1);
    // -1 in the editing state means that no texture is selected; making one below replaces it with
    // the texture's id.
    EXPECT_EQ(global.GetEditingState()->selectedTextureId, -1);

    // The type box is disabled but still has its first entry current, and the new texture takes
    // that one, type 0x120.
    Click(TexturesPage::kNewTexture);
    QorTexture* texture = P().GetCurrentTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetName().ToStdString(), "Texture");
    ASSERT_NE(texture->GetDefinition(), nullptr);
    EXPECT_EQ(texture->GetDefinition()->GetTypeId(), 0x120);
    EXPECT_EQ(TopUndo(), "Texture Added - Texture");
    EXPECT_EQ(TopKind(), 51);
    EXPECT_TRUE(Sent(QOR_MESSAGE_TEXTURE_ADDED, texture->GetId()));
    EXPECT_EQ(global.GetEditingState()->selectedTextureId, texture->GetId());
    EXPECT_TRUE(P().GetControl(TexturesPage::kDeleteTexture)->isEnabled());
    // A derived type has the one quality entry.
    EXPECT_EQ(Control<QComboBox>(TexturesPage::kFilterQuality)->count(), 1);
    EXPECT_EQ(Control<QComboBox>(TexturesPage::kFilterQuality)->currentText().toStdString(), "Custom");
}

// Each operation files one record of its kind; undo and redo each refill the page.
TEST_F(TexturePage, EveryOperationIsOneUndoStepThatRefillsThePage) {
    QorTexture* texture = NewTexture("2D Checker");
    ASSERT_NE(texture, nullptr);
    // One operation with the record it should file. The same done check is used after the first
    // run and after the redo, so a redo must restore what the user saw.
    struct Step {
        const char* name;
        std::function<void()> run;
        int32_t kind;
        const char* description;
        // What the page shows after the step, and after its undo.
        std::function<bool()> done;
        std::function<bool()> undone;
    };
    // Filled in by the first step. The lambdas capture it by reference, so the later ones see the
    // copy although it is null when the table is built.
    QorTexture* copy = nullptr;
    // The steps depend on their order: each starts from the state the one before left after its
    // redo. The copy is renamed, given a 3D type, filtered and resampled, made the key and then
    // deleted, while the first texture stays as it was.
    const Step steps[] = {
        {"copy",
         [&] {
             Click(TexturesPage::kCopyTexture);
             copy = P().GetCurrentTexture();
         },
         53, "Texture Copy - Texture",
         [&] {
             return ListNames() == std::vector<std::string>{"Texture", "Texture_Copy"};
         },
         [&] { return ListNames() == std::vector<std::string>{"Texture"}; }},
        {"rename",
         [&] {
             // The record carries the name from before the change, "Texture_Copy"; from the next
             // step on the descriptions say "Bricks".
             Control<QLineEdit>(TexturesPage::kTextureName)->setText("Bricks");
             P().RenameTexture();
         },
         55, "Texture Name Change - Texture_Copy",
         [&] {
             // The list is sorted by name, so the renamed copy moves ahead of the original.
             return ListNames() == std::vector<std::string>{"Bricks", "Texture"};
         },
         [&] {
             return ListNames() == std::vector<std::string>{"Texture", "Texture_Copy"} &&
                    Control<QLineEdit>(TexturesPage::kTextureName)->text() == "Texture_Copy";
         }},
        {"type", [&] { ChooseType("3D Marble"); }, 56, "Texture Type Change - Bricks",
         [&] { return P().GetCurrentTexture()->GetDefinition()->GetTypeId() == 0x113; },
         [&] {
             // 0x105 is the definition type of "2D Checker" and 0x113 that of "3D Marble". The
             // undo must bring back both the definition and the entry shown in the type box.
             return P().GetCurrentTexture()->GetDefinition()->GetTypeId() == 0x105 &&
                    Control<QComboBox>(TexturesPage::kTextureType)->currentText() == "2D Checker";
         }},
        {"filter",
         [&] {
             // Setting the index alone files nothing; the handler that follows reads the box and
             // edits the filter.
             Control<QComboBox>(TexturesPage::kFilterType)->setCurrentIndex(4);
             P().ChangeFilter(TexturesPage::kFilterType);
         },
         57, "Texture Properties Change - Bricks",
         [&] { return P().GetCurrentTexture()->GetFilter()->GetFilterType() == 4; },
         [&] {
             return P().GetCurrentTexture()->GetFilter()->GetFilterType() == 1 &&
                    Control<QComboBox>(TexturesPage::kFilterType)->currentIndex() == 1;
         }},
        {"quality", [&] { P().ChangeQuality(6); }, 57, "Texture Properties Change - Bricks",
         [&] {
             // Entry 6 gives 216 samples, 6 x 6 x 6, because the type step left the copy a 3D
             // Marble. For a 2D type the same entry gives 64.
             return P().GetCurrentTexture()->GetFilter()->GetSamples() == 216 &&
                    Control<QComboBox>(TexturesPage::kFilterQuality)->currentText() == "Ultra High";
         },
         [&] {
             // 9 samples are no preset of a 3D type.
             return P().GetCurrentTexture()->GetFilter()->GetSamples() == 9 &&
                    Control<QComboBox>(TexturesPage::kFilterQuality)->currentText() == "Custom";
         }},
        {"key", [&] { Click(TexturesPage::kKey); }, 54, "Texture Key - Bricks", [&] { return true; },
         [&] { return P().GetCurrentTexture() == copy; }},
        {"delete", [&] { Click(TexturesPage::kDeleteTexture); }, 52, "Texture Removed - Bricks",
         [&] { return P().GetCurrentTexture() == nullptr && ListNames() == std::vector<std::string>{"Texture"}; },
         [&] {
             return ListNames() == std::vector<std::string>{"Bricks", "Texture"};
         }},
    };
    for (const Step& step : steps) {
        // Taken anew for each step, since every step leaves its redone record in the history.
        const int32_t count = global.GetHistory().GetUndoCount();
        step.run();
        EXPECT_EQ(global.GetHistory().GetUndoCount(), count + 1) << step.name;
        EXPECT_EQ(TopKind(), step.kind) << step.name;
        EXPECT_EQ(TopUndo(), step.description) << step.name;
        EXPECT_TRUE(step.done()) << step.name;
        // Undo and redo go straight to the history, not through the page, so the page can learn of
        // them just by message.
        global.GetHistory().Undo();
        EXPECT_TRUE(step.undone()) << step.name << " undone";
        global.GetHistory().Redo();
        EXPECT_TRUE(step.done()) << step.name << " redone";
        // If undo and redo leave nothing selected, the copy is chosen again so that the next step
        // acts on it. After the delete the copy is hidden, so it stays unselected.
        if (P().GetCurrentTexture() == nullptr && copy != nullptr && !copy->IsHidden())
            P().SelectTexture(copy);
    }
    // The copy can still be read after its deletion: deleting hides the texture, which is also
    // what lets the undo bring it back.
    EXPECT_EQ(copy->GetName().ToStdString(), "Bricks");
    EXPECT_TRUE(copy->IsHidden());
}

TEST_F(TexturePage, ActionsThatChangeNothingLeaveNoRecord) {
    QorTexture* texture = NewTexture("2D Checker");
    // Counted after the texture is made, so its own "Added" record is not part of the comparison.
    const int32_t count = global.GetHistory().GetUndoCount();
    // The same name, the same type, the preset of the present samples, "Custom", a filter edit that
    // keeps its value.
    P().RenameTexture();
    // Chooses the entry that is already current; the handler has to compare the types itself,
    // because it is called either way.
    ChooseType("2D Checker");
    // Entry 3 is 9 samples for a 2D type, which a new texture already has. Entry 0 is "Custom",
    // which stands for no sample count and so must leave the filter alone.
    P().ChangeQuality(3);
    P().ChangeQuality(0);
    P().ChangeFilter(TexturesPage::kFilterType);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), count);
    EXPECT_EQ(texture->GetFilter()->GetSamples(), 9);
    // Two quick renames are two records.
    for (const char* name : {"A", "B"}) {
        // Records of the same kind on the same texture must not be merged, however quickly they
        // follow each other.
        Control<QLineEdit>(TexturesPage::kTextureName)->setText(name);
        P().RenameTexture();
    }
    EXPECT_EQ(global.GetHistory().GetUndoCount(), count + 2);
}

TEST_F(TexturePage, QualityPresetsSetTheSamplesOfTheTypesDimension) {
    struct Case {
        const char* type;
        int entry;
        int32_t samples;
    };
    // The 2D counts are squares and the 3D counts are cubes. The last 2D entry breaks the row: 1,
    // 4, 9, 16, 25 and then 64, which is 8 x 8 and not 6 x 6. So 64 samples are entry 6 for 2D but
    // entry 4 for 3D, and the page must look at the type to name a preset.
    const Case cases[] = {
        {"2D Checker", 1, 1},  {"2D Checker", 2, 4},  {"2D Checker", 3, 9},  {"2D Checker", 4, 16},
        {"2D Checker", 5, 25}, {"2D Checker", 6, 64}, {"3D Marble", 1, 1},   {"3D Marble", 2, 8},
        {"3D Marble", 3, 27},  {"3D Marble", 4, 64},  {"3D Marble", 5, 125}, {"3D Marble", 6, 216},
    };
    // Both textures stay in the scene, and each case selects the one of its type, so the list must
    // also change its meaning when the selection moves between dimensions.
    QorTexture* flat = NewTexture("2D Checker");
    QorTexture* solid = NewTexture("3D Marble");
    auto* list = Control<QComboBox>(TexturesPage::kFilterQuality);
    for (const Case& c : cases) {
        QorTexture* texture = std::string(c.type) == "2D Checker" ? flat : solid;
        P().SelectTexture(texture);
        // Seven entries are "Custom" at 0 and the six presets after it, which is why the name
        // table is read at entry - 1.
        ASSERT_EQ(list->count(), 7) << c.type;
        EXPECT_EQ(list->itemText(c.entry).toStdString(), TexturesPage::kQualities[c.entry - 1].name);
        // 7 is neither a square nor a cube, so it matches no preset, and the choice below has to
        // change something. The edit goes past the page, which shows it once the texture is
        // selected again.
        texture->EditFilter([](QorTextureFilter& f) { f.SetSamples(7); });
        P().SelectTexture(texture);
        EXPECT_EQ(list->currentText().toStdString(), "Custom") << c.type << c.entry;
        P().ChangeQuality(c.entry);
        EXPECT_EQ(texture->GetFilter()->GetSamples(), c.samples) << c.type << c.entry;
        // The filter object and the settings derived from it have to agree on the count.
        EXPECT_EQ(texture->GetFilterSettings().samples, c.samples) << c.type << c.entry;
        // Selecting again makes the page work out the entry from the sample count, so the check
        // doesn't just read back the choice.
        P().SelectTexture(texture);
        EXPECT_EQ(list->currentIndex(), c.entry) << c.type << c.entry;
    }
}

TEST_F(TexturePage, TileMultiplierStaysWithinOneToSixteen) {
    NewTexture();
    EXPECT_EQ(P().GetTileMultiplier(), 2);
    auto* edit = Control<QLineEdit>(TexturesPage::kTileMultiplier);
    // The order matters for the last pair: "x" is no number, so the multiplier keeps the 7 set
    // just before it. 0 is raised to 1 and 40 lowered to 16.
    for (const auto& [typed, kept] :
         std::initializer_list<std::pair<const char*, int32_t>>{{"0", 1}, {"40", 16}, {"7", 7}, {"x", 7}}) {
        edit->setText(typed);
        P().ChangeTiles();
        EXPECT_EQ(P().GetTileMultiplier(), kept) << typed;
        // The field itself is rewritten with the value kept, so it doesn't go on showing "40" or
        // "x".
        EXPECT_EQ(edit->text().toInt(), kept) << typed;
    }
}

TEST_F(TexturePage, FilesRoundTripAndDamagedOnesLeaveThePageAsItWas) {
    QorTexture* texture = NewTexture("2D Checker");
    Control<QLineEdit>(TexturesPage::kTextureName)->setText("Tiles");
    P().RenameTexture();
    // 25 differs from the default of 9, so a file that lost the filter would show after loading.
    texture->EditFilter([](QorTextureFilter& f) { f.SetSamples(25); });
    const std::string path = Path("tiles.yvt");
    // Queues the answer to the next file dialog; it has to be there before the click that opens
    // the dialog.
    prompts.QueuePath(path);
    Click(TexturesPage::kSaveTexture);
    ASSERT_FALSE(prompts.FileRequests().empty());
    EXPECT_EQ(prompts.FileRequests().back().filter, "YVT Files (*.yvt)|*.yvt|All Files (*.*)|*.*||");
    EXPECT_EQ(prompts.FileRequests().back().defaultExtension, "yvt");
    std::vector<uint8_t> bytes;
    // The last argument caps the read at 16 MiB.
    ASSERT_TRUE(QorReadWholeFile(path, bytes, 1 << 24));
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "YVT1");

    prompts.QueuePath(path);
    Click(TexturesPage::kLoadTexture);
    QorTexture* loaded = P().GetCurrentTexture();
    ASSERT_NE(loaded, nullptr);
    // Loading adds a texture and doesn't replace the one with the same name, so the scene now has
    // two called "Tiles". The record has kind 51, the same as for a new texture.
    EXPECT_NE(loaded, texture);
    EXPECT_EQ(loaded->GetName().ToStdString(), "Tiles");
    ASSERT_NE(loaded->GetDefinition(), nullptr);
    EXPECT_EQ(loaded->GetDefinition()->GetTypeId(), 0x105);
    EXPECT_EQ(loaded->GetFilter()->GetSamples(), 25);
    EXPECT_EQ(TopUndo(), "Texture Loaded - Tiles");
    EXPECT_EQ(TopKind(), 51);

    // Three damages made from the good file: the fourth byte of the magic changed, the file cut to
    // 6 bytes, so the magic is whole but little follows, and bytes 4 to 6, right behind the magic,
    // set to 0xFF.
    std::vector<uint8_t> magic = bytes;
    magic[3] = '2';
    const std::vector<uint8_t> shortFile(bytes.begin(), bytes.begin() + 6);
    std::vector<uint8_t> beyond = bytes;
    beyond[4] = 0xFF;
    beyond[5] = 0xFF;
    beyond[6] = 0xFF;
    const std::pair<const char*, std::vector<uint8_t>> damages[] = {
        {"magic", magic}, {"short", shortFile}, {"beyond", beyond}};
    for (const auto& [name, damaged] : damages) {
        const std::string file = Path(std::string(name) + ".yvt");
        ASSERT_TRUE(QorWriteWholeFile(file, damaged.data(), static_cast<int64_t>(damaged.size())));
        // Both counts are taken before the load: a refused file must leave no texture, no undo
        // record and no change of selection, even if the reader got part of the way.
        const int32_t count = Textures();
        const int32_t steps = global.GetHistory().GetUndoCount();
        prompts.QueuePath(file);
        Click(TexturesPage::kLoadTexture);
        EXPECT_EQ(prompts.MessageTexts().back(), "Incorrect file type.") << name;
        EXPECT_EQ(Textures(), count) << name;
        EXPECT_EQ(global.GetHistory().GetUndoCount(), steps) << name;
        EXPECT_EQ(P().GetCurrentTexture(), loaded) << name;
    }
    // A file that can't be read and a folder that can't be written to give the same message,
    // compared letter for letter with what the program shows.
    prompts.QueuePath(Path("missing.yvt"));
    Click(TexturesPage::kLoadTexture);
    EXPECT_EQ(prompts.MessageTexts().back(), "The texture file couln't not be open.");
    prompts.QueuePath(Path("no/such/folder/x.yvt"));
    Click(TexturesPage::kSaveTexture);
    EXPECT_EQ(prompts.MessageTexts().back(), "The texture file couln't not be open.");
}

TEST_F(TexturePage, GridScrollsOnlyWhenTallerThanItsPage) {
    for (int i = 0; i < 3; ++i)
        NewTexture();
    // The page is 4 less than the control, 2 for the border on each side: 200 gives 196. Three
    // textures need two rows of two, 237 high, so 237 - 196 = 41 can be scrolled.
    SetGridHeight(200);
    EXPECT_EQ(P().GetScrollMaximum(), 237);
    EXPECT_EQ(P().GetPageHeight(), 196);
    const int32_t range = 237 - 196;
    // A line moves max(range div 20, 5), a page max(range div 10, 5), both within the range.
    P().ScrollGrid(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(P().GetScrollPosition(), 5);
    P().ScrollGrid(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(P().GetScrollPosition(), 10);
    P().ScrollGrid(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(P().GetScrollPosition(), range);
    P().ScrollGrid(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(P().GetScrollPosition(), range);
    // A positive wheel turn of 120 scrolls up, by 25 here: five line steps of 5.
    P().WheelGrid(120);
    EXPECT_EQ(P().GetScrollPosition(), range - 25);
    P().ScrollGrid(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(P().GetScrollPosition(), 0);

    // Now the page is 300 - 4 = 296, taller than the 237 of the grid, so there is no range:
    // neither the bar nor the wheel moves the position, and the bar is disabled.
    SetGridHeight(300);
    EXPECT_EQ(P().GetScrollMaximum(), 237);
    P().ScrollGrid(QAbstractSlider::SliderSingleStepAdd);
    P().WheelGrid(-120);
    EXPECT_EQ(P().GetScrollPosition(), 0);
    EXPECT_FALSE(Control(TexturesPage::kGridScroll)->isEnabled());
}

// The step functions are static and need no scene, hence a plain test without the fixture. They
// are given the scroll range, not the grid's height.
TEST(TextureGridSteps, LineStepOfRangeFortyIsFive) {
    EXPECT_EQ(QorTextureGrid::LineStep(40), 5);
    EXPECT_EQ(QorTextureGrid::LineStep(400), 20);
    EXPECT_EQ(QorTextureGrid::PageStep(40), 5);
    EXPECT_EQ(QorTextureGrid::PageStep(400), 40);
    EXPECT_EQ(QorTextureGrid::WheelStep(40), 25);
    // 38 + 5 = 43 is held at the range of 40, and 3 - 5 = -2 at 0.
    EXPECT_EQ(QorTextureGrid::Move(38, 40, 5), 40);
    EXPECT_EQ(QorTextureGrid::Move(3, 40, -5), 0);
    // Three textures make two rows, and an empty grid still has a height of 25.
    EXPECT_EQ(QorTextureGrid::ScrollMaximum(3), 237);
    EXPECT_EQ(QorTextureGrid::ScrollMaximum(0), 25);
    struct Case {
        bool current;
        bool hovered;
        float r, g, b;
    };
    // Current is yellow and turns white under the mouse; the others are green and turn lighter.
    // The comparison is exact, so the function must return these very values.
    for (const Case& c : {Case{true, false, 1.0f, 1.0f, 0.0f}, Case{true, true, 1.0f, 1.0f, 1.0f},
                          Case{false, false, 0.3f, 0.7f, 0.4f}, Case{false, true, 0.5f, 0.95f, 0.65f}}) {
        const QorColor colour = QorTextureGrid::FrameColour(c.current, c.hovered);
        EXPECT_EQ(colour.r, c.r);
        EXPECT_EQ(colour.g, c.g);
        EXPECT_EQ(colour.b, c.b);
    }
}

TEST_F(TexturePage, GridFramesTipsAndClicks) {
    QorTexture* first = NewTexture();
    QorTexture* second = NewTexture();
    QorTexture* third = NewTexture();
    SetGridHeight(200);
    // Selecting changes the colours of two frames; the thumbnails are drawn again so that the
    // buffer has them before its pixels are read.
    P().SelectTexture(second);
    P().DrawThumbnails();
    // Frame corners: texture 0 at (12, 10), texture 1 at (119, 10), texture 2 at (12, 117).
    const auto frame = [&](int x, int y) { return GridPixel(x, y) & 0xFFFFFFu; };
    // The mask drops the alpha byte on both sides, so red, green and blue alone are compared.
    const auto colour = [](bool current, bool hovered) {
        return QorTextureGrid::FrameColour(current, hovered).ToARGB() & 0xFFFFFFu;
    };
    EXPECT_EQ(frame(12, 10), colour(false, false));
    // A frame reaches 106 pixels from its corner, so this is the right edge at (118, 60); the next
    // frame starts one pixel on, at 119.
    EXPECT_EQ(frame(12 + 106, 10 + 50), colour(false, false));
    EXPECT_EQ(frame(119, 10), colour(true, false));
    EXPECT_EQ(frame(119 + 106, 10 + 106), colour(true, false));
    // Only the visible part of the third cell has a tip; the band ends at 196 - 10.
    ASSERT_EQ(P().GetGridTips()->GetToolCount(), 3);
    // The ids stand in the order of the tools, so a tool's index leads to its texture.
    EXPECT_EQ(P().GetGridTipTextures(), (std::vector<int32_t>{first->GetId(), second->GetId(), third->GetId()}));
    const QorToolTipItem* tip = P().GetGridTips()->GetTool(2);
    // Tips are in the control's coordinates, 2 more than the buffer's for the border. The third
    // cell would end at 117 + 106 = 223 but is cut at 186, giving 119 to 188.
    EXPECT_EQ(tip->top, 117 + 2);
    EXPECT_EQ(tip->bottom, 186 + 2);
    EXPECT_EQ(tip->left, 12 + 2);
    EXPECT_EQ(tip->text.toStdString(), "Texture");

    // Hover over the first: lighter green; over the current: white.
    P().HoverGrid(12 + 2 + 50, 10 + 2 + 50);
    EXPECT_EQ(P().GetHoveredId(), first->GetId());
    EXPECT_EQ(frame(12, 10), colour(false, true));
    EXPECT_EQ(frame(119, 10), colour(true, false));
    // Moving on must also draw the cell just left again, in its plain colour.
    P().HoverGrid(119 + 2 + 50, 10 + 2 + 50);
    EXPECT_EQ(frame(119, 10), colour(true, true));
    EXPECT_EQ(frame(12, 10), colour(false, false));
    // A click selects the hovered texture; one on empty grid selects none.
    P().HoverGrid(12 + 2 + 50, 117 + 2 + 20);
    P().ClickGrid();
    EXPECT_EQ(P().GetCurrentTexture(), third);
    // The fourth place of the grid is empty, so nothing is hovered and the click clears the
    // selection.
    P().HoverGrid(119 + 2 + 50, 117 + 2 + 20);
    EXPECT_EQ(P().GetHoveredId(), -1);
    P().ClickGrid();
    EXPECT_EQ(P().GetCurrentTexture(), nullptr);

    // Scrolled down by the whole range, the first row's tips shrink to what stays in the band.
    P().ScrollGrid(QAbstractSlider::SliderToMaximum);
    // The tool is fetched again because its rectangle was worked out anew by the scrolling. Moved
    // up by 41, the first cell would run from -31 to 75; the band starts at 10, so the tip is 12
    // to 77 with the border.
    tip = P().GetGridTips()->GetTool(0);
    EXPECT_EQ(tip->top, 10 + 2);
    EXPECT_EQ(tip->bottom, 10 + 106 - 41 + 2);
}

TEST_F(TexturePage, PreviewDrawsThePreviewAndTheThumbnailAndEscapeStopsIt) {
    QorTexture* texture = NewTexture("2D Checker");
    // Marked as changed first, so that finding it current afterwards shows that the preview also
    // renewed the thumbnail.
    texture->SetPreviewState(QorTexture::kPreviewChanged);
    Click(TexturesPage::kPreviewButton);
    FinishPreview();
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewCurrent);
    const QImage& image = Control<CQorImagePreview>(TexturesPage::kPreview)->GetBuffer();
    // Drawn in a square in the middle of the frame, at the texture's own proportions.
    int x0 = image.width(), x1 = -1, y0 = image.height(), y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, 0) << "nothing drawn";
    // Two pixels of slack in the size and the centre allow for rounding when the square is fitted
    // into the frame.
    EXPECT_LE(std::abs((x1 - x0) - (y1 - y0)), 2) << image.width() << " x " << image.height();
    EXPECT_NEAR((x0 + x1) / 2.0, (image.width() - 1) / 2.0, 2.0);

    // Escape during the preview: the thumbnail keeps its state.
    ChooseType("3D Marble");
    // Set again after the type change, so the state that must survive the cancelled preview is a
    // known one.
    texture->SetPreviewState(QorTexture::kPreviewChanged);
    // Sets the cancel flag from within the rendering of a row, as Escape would. The cancel thus
    // falls during the preview however fast the machine is.
    QorTexturePreviewWorker::SetRowHook([](int32_t) { QorCancel::Set(); });
    Click(TexturesPage::kPreviewButton);
    FinishPreview();
    // The hook and the cancel flag are static and outlast the test; if either stayed set, it would
    // cancel later previews in the same run.
    QorTexturePreviewWorker::SetRowHook(nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(StatusSaid("Operation canceled."));
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewChanged);
    QorCancel::Clear();
}

} // namespace

namespace {

TEST_F(TexturePage, ThumbnailThreadDrawsNewTexturesAndEndsAtShutdown) {
    QorTexture* texture = NewTexture("2D Checker");
    // The thread's job is there once a texture has been made; the loop then calls the page's timer
    // until the thumbnail is reported current.
    ASSERT_NE(P().GetThumbnailThread().GetJob(), nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (texture->GetPreviewState() != QorTexture::kPreviewCurrent && std::chrono::steady_clock::now() < end) {
        P().OnTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewCurrent);
    // After the shutdown message the thread has ended and the job is released, yet the page must
    // still take the click below without it.
    P().OnMessage(QOR_MESSAGE_SHUTDOWN, 0, 0);
    EXPECT_EQ(P().GetThumbnailThread().GetState(), QorTextureThumbnailJob::kStateEnded);
    EXPECT_EQ(P().GetThumbnailThread().GetJob(), nullptr);
    // Commands after the end go nowhere.
    Click(TexturesPage::kNewTexture);
    // With the thread gone, nothing draws the new texture, so its thumbnail stays in the first
    // state.
    EXPECT_EQ(P().GetCurrentTexture()->GetPreviewState(), QorTexture::kPreviewNew);
}

// A texture's type set by its word while the page shows it: the page kept the old type's panel (which
// then took the new definition for its own type) and the thumbnail of the old type.
class TextureTypeSetElsewhere : public TexturePage {
public:
    using commands_test::CommandsFixture::global;
    using commands_test::CommandsFixture::Run;
    using TexturePage::ChooseType;

    // The program's panels, as the main frame installs them.
    TextureTypeSetElsewhere() { QorEditPanelFactory::Install(&factory_); }
    // This body runs before the base destructor, which would otherwise destroy the editor after
    // the factory member is gone. The base's own reset then finds the pointer empty.
    ~TextureTypeSetElsewhere() override {
        // The page's panel goes while the factory that made it is still there.
        editor.reset();
        // Uninstalled while the factory still exists, so that no pointer to a destroyed object
        // remains installed.
        QorEditPanelFactory::Install(nullptr);
    }

protected:
    // Runs the page's timer until the thread has drawn the texture's thumbnail; its pixels.
    std::vector<uint8_t> Thumbnail(QorTexture* texture) {
        // Returns at once if the thumbnail is already current. After a type change it therefore
        // gives new pixels just when the change took the texture out of that state.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (texture->GetPreviewState() != QorTexture::kPreviewCurrent && std::chrono::steady_clock::now() < end) {
            P().OnTimer();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // An EXPECT, since a fatal ASSERT can't be used in a function that returns a value.
        EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewCurrent);
        std::vector<uint8_t> pixels(QorTexture::kPreviewBytes);
        texture->GetPreview(pixels.data());
        return pixels;
    }

    // Made after the base constructor has built the editor, so the panels for textures made later
    // come from it.
    QorQtEditPanelFactory factory_;
};

TEST_F(TextureTypeSetElsewhere, TheWordThePageAndUndoRedoLeaveTheSamePanelListAndThumbnail) {
    struct Case {
        const char* way;
        // A plain function pointer, so the lambdas can capture nothing and are handed the fixture;
        // they reach the members through the using declarations that make them public.
        void (*change)(TextureTypeSetElsewhere&, QorTexture&);
    };
    const Case cases[] = {
        {"word",
         [](TextureTypeSetElsewhere& t, QorTexture& texture) {
             // The select word finds the texture by name, which is clear here because this case
             // runs first, with one texture in the scene. The type word then works on the selected
             // texture.
             ASSERT_TRUE(t.Run("textures.select " + texture.GetName().ToStdString()).done);
             ASSERT_TRUE(t.Run("textures.type 2dramp").done);
         }},
        {"page", [](TextureTypeSetElsewhere& t, QorTexture&) { t.ChooseType("2D Ramp"); }},
        {"undo and redo",
         [](TextureTypeSetElsewhere& t, QorTexture&) {
             t.ChooseType("2D Ramp");
             t.global.GetHistory().Undo();
             t.global.GetHistory().Redo();
         }},
    };
    // The ramp thumbnail from the first way, against which the other ways are compared.
    std::vector<uint8_t> first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        QorTexture* texture = NewTexture("2D Checker");
        ASSERT_NE(texture, nullptr);
        // Waits until the checker is drawn, so the change meets a thumbnail that is already
        // current and has to make it out of date.
        const std::vector<uint8_t> checker = Thumbnail(texture);
        c.change(*this, *texture);
        ASSERT_EQ(P().GetCurrentTexture(), texture);
        const std::shared_ptr<QorTextureDefinition> definition = texture->GetDefinition();
        ASSERT_NE(definition, nullptr);
        EXPECT_EQ(Control<QComboBox>(TexturesPage::kTextureType)->currentText().toStdString(), "2D Ramp");
        // The cast gives null if the page still shows the checker's panel, even where the type box
        // has the right entry.
        auto* panel = dynamic_cast<CQorEditTextureRamp*>(P().GetDefinitionPanel());
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->GetWorkingCopy(), nullptr);
        // The panel edits a working copy, which must be of the new type as well; a panel of the
        // right class could still have the old definition.
        EXPECT_EQ(panel->GetWorkingCopy()->GetTypeId(), definition->GetTypeId());
        // Must differ from the checker's pixels and match the first way's byte for byte.
        const std::vector<uint8_t> ramp = Thumbnail(texture);
        EXPECT_NE(ramp, checker);
        if (first.empty())
            first = ramp;
        EXPECT_EQ(ramp, first);
    }
}

// A filter glider pressed at its limit changes nothing and files no step, so the Redo waits on; a
// click that steps the value is one step. As a user: the clicks go to the editor's window.
TEST_F(TexturePage, AFilterGliderClickAtItsLimitKeepsTheRedo) {
    namespace user = vantor_test::user;
    QorTexture* texture = NewTexture("2D Checker");
    ASSERT_NE(texture, nullptr);
    // Puts the filter at the lower limit without a record; selecting the texture again brings the
    // glider to the same value.
    texture->EditFilter([](QorTextureFilter& f) { f.SetSamples(1); });
    P().SelectTexture(texture);
    ASSERT_TRUE(user::Activate(editor.get()));
    auto* glider = Control<CQorGliderControl>(TexturesPage::kFilterSamplesGlider);
    ASSERT_TRUE(user::Reachable(glider));
    // The upper part of the control steps up and the lower part down; both points lie just inside
    // its edges.
    const QPoint up(glider->width() / 2, 1);
    const QPoint down(glider->width() / 2, glider->height() - 2);
    QorHistoryManager& history = global.GetHistory();

    // One step up, undone: a step to redo.
    const int undos = history.GetUndoCount();
    user::Click(glider, Qt::LeftButton, {}, up);
    ASSERT_EQ(texture->GetFilter()->GetSamples(), 2);
    ASSERT_EQ(history.GetUndoCount(), undos + 1);
    history.Undo();
    ASSERT_EQ(texture->GetFilter()->GetSamples(), 1);
    ASSERT_EQ(history.GetRedoCount(), 1);

    // At 1 the value can't go lower. A record filed here would drop the redo, so the redo count of
    // 1 shows that none was filed.
    user::Click(glider, Qt::LeftButton, {}, down);
    EXPECT_EQ(texture->GetFilter()->GetSamples(), 1);
    EXPECT_EQ(history.GetUndoCount(), undos);
    EXPECT_EQ(history.GetRedoCount(), 1);

    // This click does change the value, so it files a record, and a new record drops what could be
    // redone.
    user::Click(glider, Qt::LeftButton, {}, up);
    EXPECT_EQ(texture->GetFilter()->GetSamples(), 2);
    EXPECT_EQ(history.GetUndoCount(), undos + 1);
    EXPECT_EQ(history.GetRedoCount(), 0);
}

} // namespace
