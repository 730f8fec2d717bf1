// The shading editor window driven offscreen over the real engine: the tabs and the single window,
// closing and shutdown with the real preview thread, the preview commands of page switches (with a
// recording stand-in for the thread), and the material selector: palette geometry, scrolling,
// picking, preview options, the surfaces' tree with assign, acquire and undo, and its bus answers.

// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "commands/CommandsTestSupport.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"

#include "editors/shader/CQorEditShader.h"

#include "app/QorWindowRegistry.h"
#include "editors/material/CQorEditShaderInputDialog.h"
#include "editors/material/CQorEditShaderMaterials.h"
#include "editors/shader/CQorEditShaderShaders.h"
#include "core/QorResourceManager.h"
#include "editors/shader/CQorEditShaderSelector.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "editors/shader/CQorMaterialPaletteView.h"
#include "editors/shader/QorShaderWindows.h"
#include "raster/QorMaterialPalette.h"
#include "render/QorMaterialPreviewHost.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "ui/QtTestApp.h"
#include "ui/controls/QorToolTipHelper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>

#include <memory>
#include <string>
#include <vector>

namespace {

using Job = QorMaterialPreviewJob;
using Selector = CQorEditShaderSelector;

// Records what the window asks of the preview thread; the state is the test's.
class ShaderRecordingPreview : public QorMaterialPreviewControl {
public:
    // Commands are kept in call order, so a test can compare the whole vector and notice an extra
    // or repeated command as well as a missing one.
    void SendPreviewCommand(int32_t command) override { commands.push_back(command); }
    // The state is whatever the test last stored. Sending a command does not turn it to busy, so a
    // test that needs the busy answer sets it itself.
    int32_t GetPreviewState() const override { return state; }
    void SetPreviewMaterial(int32_t id) override { materials.push_back(id); }
    // Counts the call and keeps a copy of the options. Nothing is added to commands here, so
    // whatever a test finds there came from a separate SendPreviewCommand call.
    void BuildPreviewScene(const QorPreviewOptions& options) override {
        ++builds;
        lastOptions = options;
    }
    std::vector<int32_t> commands;
    std::vector<int32_t> materials;
    // Idle is the state in which switching to the material or selector page asks for stale
    // thumbnails; with busy or ended the rule gives no command.
    int32_t state = Job::kStateIdle;
    int builds = 0;
    QorPreviewOptions lastOptions;
};

class ShaderEditorFixture : public commands_test::CommandsFixture {
protected:
    // The program's frame puts the shader undo agent on the bus.
    ShaderEditorFixture() { engine.GetShaderUndoAgent().JoinBus(&global.GetBus()); }
    // This destructor runs before the base fixture's, so the agent leaves the bus while both the
    // engine and the bus still exist.
    ~ShaderEditorFixture() override { engine.GetShaderUndoAgent().JoinBus(nullptr); }

    // Goes through the command words and then looks the material up by name. The name is put into
    // the command without quotes, so it should be a single word. A failure is recorded but does
    // not stop the test, and the result is then null.
    QorMaterial* NewMaterial(const std::string& name) {
        EXPECT_TRUE(Run("materials.create " + name).done) << name;
        auto* m = dynamic_cast<QorMaterial*>(global.GetResourceManager().FindByName(QorString(name.c_str()), false));
        EXPECT_NE(m, nullptr) << name;
        return m;
    }
    int32_t MaterialCount() { return global.GetResourceManager().GetCount(QorResource::kMaterial, false); }
    // Removes materials until count are left.
    void KeepMaterials(int32_t count) {
        QorResourceManager& resources = global.GetResourceManager();
        // The count is read again on each turn and the last material by index is removed, so the
        // earlier ones keep their indices. Going from 8 to 7 takes away index 7.
        while (MaterialCount() > count)
            resources.Remove(resources.GetByType(QorResource::kMaterial, MaterialCount() - 1, false, false)->GetId());
        // Numbering starts at M0 on each call, so growing twice in one test would ask for the same
        // names again. The tests here grow the list once and after that at most shrink it.
        int n = 0;
        while (MaterialCount() < count)
            NewMaterial("M" + std::to_string(n++));
    }
    QorWorldNode* Node(const std::string& name) {
        return global.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
    }
};

// A window over the recording preview.
class ShaderEditor : public ShaderEditorFixture {
protected:
    // Building the window already makes one scene and sends one stale command. Both are cleared
    // here, so tests count from zero after Open; the recorded materials and lastOptions are left
    // as they are.
    void Open() {
        editor = std::make_unique<CQorEditShader>(global, nullptr, &preview);
        editor->show();
        QApplication::processEvents();
        preview.commands.clear();
        preview.builds = 0;
    }
    // The window was given a pointer to the preview and a reference to the global, so it is
    // destroyed first, while both still exist.
    ~ShaderEditor() override { editor.reset(); }
    Selector& Page() { return *editor->GetSelector(); }
    // The cast is unchecked: T must be the control's real class. The default QWidget is enough for
    // enabled checks and for clicks.
    template <typename T = QWidget> T* Control(int32_t id) { return static_cast<T*>(Page().GetControl(id)); }
    // Sends a real mouse click to the middle of the tab, so the bar's own input handling runs,
    // unlike a call of setCurrentIndex.
    void ClickTab(int index) {
        QTabBar* bar = editor->GetTabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    // Column 0 of the node's row, or an invalid index.
    QModelIndex NodeRow(const std::string& name) {
        // Searches the top-level rows alone, so a surface row under a node is not found by its
        // text. The first match wins. The index belongs to the present filling of the tree, so
        // look it up again after a refill.
        const QAbstractItemModel& rows = *Page().GetTree()->model();
        for (int i = 0; i < rows.rowCount(); ++i)
            if (rows.index(i, 0).data().toString().toStdString() == name)
                return rows.index(i, 0);
        return {};
    }
    static std::string Text(const QModelIndex& row, int column) {
        return row.siblingAtColumn(column).data().toString().toStdString();
    }
    // The row is scrolled into view and pending events are handled before its rectangle is read,
    // because a click needs a position inside the viewport. The viewport is the target since item
    // views take their mouse input there.
    void ClickRow(const QModelIndex& row, Qt::KeyboardModifiers modifiers = {}) {
        QTreeView* tree = Page().GetTree();
        tree->scrollTo(row);
        QApplication::processEvents();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, tree->visualRect(row).center());
    }
    void ClickButton(int32_t id) { QTest::mouseClick(Control(id), Qt::LeftButton); }
    // A material with one float input on its surface slot, "fValue", made by the words.
    QorMaterial* ValuedMaterial(const std::string& name) {
        // The shader "Valued" is made on the first call and shared by later ones. The words after
        // a create name no target: the input goes to the shader just created, and setshader to the
        // material just created. A word that fails gives null, so callers assert on the result.
        QorResourceManager& resources = global.GetResourceManager();
        if (resources.FindByName(QorString("Valued"), false) == nullptr &&
            (!Run("shaders.create \"Valued\"").done || !Run("shaders.input float \"Value\" 0.5").done))
            return nullptr;
        if (!Run("materials.create \"" + name + "\"").done || !Run("materials.setshader \"Valued\"").done)
            return nullptr;
        return dynamic_cast<QorMaterial*>(resources.FindByName(QorString(name.c_str()), false));
    }
    // The event loop runs until the window has caught up with what changed.
    void Settle() {
        // Returns at once when nothing is pending. Otherwise it waits in steps of 5 ms, at most
        // 1000 of them, so a timer that keeps being restarted fails the test instead of hanging
        // it.
        for (int i = 0; i < 1000 && editor->GetCatchUpTimer()->isActive(); ++i)
            QTest::qWait(5);
        EXPECT_FALSE(editor->GetCatchUpTimer()->isActive());
    }
    // The palette point (image pixels) of the centre of cell i at the present scroll.
    QPoint CellCentre(int32_t i) {
        // Seven cells to a row at a pitch of 91, with margins of 12 and 10 and 45 to the middle.
        // Cell 8 is column 1, row 1: x = 91 + 12 + 45 = 148 and y = 91 + 10 + 45 = 146 when
        // unscrolled. The view's frame width is added to both, and the offset is zero or negative,
        // so scrolling down moves cells up.
        const int f = CQorMaterialPaletteView::kFrame;
        return {91 * (i % 7) + 12 + 45 + f, 91 * (i / 7) + Page().GetPaletteOffset() + 10 + 45 + f};
    }

    ShaderRecordingPreview preview;
    std::unique_ptr<CQorEditShader> editor;
};

TEST_F(ShaderEditor, TabsInOrderWithTheSelectorShownFirst) {
    Open();
    EXPECT_EQ(editor->windowTitle().toStdString(), "Shading Editor (Shaders/Materials/Textures)");
    const char* titles[] = {"Shader Editor", "Texture Editor", "Material Editor", "Material Selector"};
    ASSERT_EQ(editor->GetTabs()->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(editor->GetTabs()->tabText(i).toStdString(), titles[i]);
    EXPECT_EQ(editor->GetTabs()->currentIndex(), CQorEditShader::kPageSelector);
    // The tab widget keeps its own shown index beside Qt's current index; the two must agree from
    // the start.
    EXPECT_EQ(editor->GetTabs()->GetShownIndex(), CQorEditShader::kPageSelector);
    EXPECT_EQ(editor->GetTabs()->currentWidget(), editor->GetSelector());
    EXPECT_TRUE(editor->GetTimer()->isActive());
    EXPECT_EQ(editor->GetTimer()->interval(), 10);
    // Enter does not close it.
    QTest::keyClick(editor.get(), Qt::Key_Return);
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(ShaderEditor, OpeningBuildsTheSceneAndAsksForTheThumbnails) {
    // The window is built directly because Open would clear the very calls that are checked here.
    editor = std::make_unique<CQorEditShader>(global, nullptr, &preview);
    EXPECT_EQ(preview.builds, 1);
    EXPECT_EQ(preview.commands, std::vector<int32_t>{Job::kCommandStale});
}

TEST_F(ShaderEditor, PageSwitchesSendTheirPreviewCommands) {
    struct Case {
        int from, to;
        int32_t state;
        std::vector<int32_t> commands;
    };
    // Pages 0 and 1 stop the preview whatever its state. Pages 2 and 3 ask for stale thumbnails if
    // it is idle and leave it alone if it is busy. Clicking the page already shown sends nothing,
    // even for 0 to 0, where the rule for the index alone would give a stop.
    const Case cases[] = {
        {3, 0, Job::kStateBusy, {Job::kCommandStop}},
        {3, 1, Job::kStateIdle, {Job::kCommandStop}},
        {0, 2, Job::kStateIdle, {Job::kCommandStale}},
        {0, 3, Job::kStateIdle, {Job::kCommandStale}},
        {0, 2, Job::kStateBusy, {}},
        {1, 3, Job::kStateBusy, {}},
        {3, 3, Job::kStateIdle, {}},
        {0, 0, Job::kStateBusy, {}},
    };
    Open();
    for (const Case& c : cases) {
        editor->GetTabs()->setCurrentIndex(c.from);
        // Moving to the start page can send a command of its own, so the record is cleared after
        // it. The case's state is also set after it, so that it governs just the click.
        preview.commands.clear();
        preview.state = c.state;
        ClickTab(c.to);
        EXPECT_EQ(preview.commands, c.commands) << c.from << " -> " << c.to;
        EXPECT_EQ(editor->GetTabs()->GetShownIndex(), c.to);
    }
    // The keyboard switches pages too.
    editor->GetTabs()->setCurrentIndex(3);
    preview.commands.clear();
    preview.state = Job::kStateIdle;
    editor->GetTabs()->tabBar()->setFocus();
    QTest::keyClick(editor->GetTabs()->tabBar(), Qt::Key_Left);
    // One step left of page 3 is page 2, and with an idle preview that gives the same stale
    // request as a click.
    EXPECT_EQ(editor->GetTabs()->GetShownIndex(), 2);
    EXPECT_EQ(preview.commands, std::vector<int32_t>{Job::kCommandStale});
}

TEST_F(ShaderEditor, EditRequestsSwitchToTheirPages) {
    Open();
    QorMaterial* material = NewMaterial("Gold");
    editor->EditMaterial(material);
    EXPECT_EQ(editor->GetTabs()->currentIndex(), CQorEditShader::kPageMaterials);
    // Null is accepted by both the shader and the texture request: the page is switched to without
    // anything to edit.
    editor->EditShader(nullptr);
    EXPECT_EQ(editor->GetTabs()->currentIndex(), CQorEditShader::kPageShaders);
    // Just the last command is compared, since switching to the material page before this may have
    // sent its own.
    EXPECT_EQ(preview.commands.back(), Job::kCommandStop);
    editor->EditTexture(nullptr);
    EXPECT_EQ(editor->GetTabs()->currentIndex(), CQorEditShader::kPageTextures);
}

TEST(ShaderEditorTabs, PreviewCommandRule) {
    struct Case {
        int32_t index, state, command;
    };
    // The bare rule, tested without a window. It knows nothing of the page shown before, so index
    // 0 gives a stop every time; leaving out clicks on the same page is up to the caller. An ended
    // preview is asked for nothing, like a busy one.
    const Case cases[] = {
        {0, Job::kStateIdle, Job::kCommandStop},  {1, Job::kStateBusy, Job::kCommandStop},
        {2, Job::kStateIdle, Job::kCommandStale}, {3, Job::kStateIdle, Job::kCommandStale},
        {2, Job::kStateBusy, Job::kCommandNone},  {3, Job::kStateEnded, Job::kCommandNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CQorEditShaderTabs::GetPreviewCommand(c.index, c.state), c.command) << c.index << " " << c.state;
}

// The window with its real preview thread.
class ShaderEditorThread : public ShaderEditorFixture {};

TEST_F(ShaderEditorThread, TwoWordsGiveOneWindowAndReopeningBuildsANewOne) {
    QWidget main;
    QorWindowRegistry windows(&main);
    RegisterShaderWindows(windows, global);
    // The id is checked before use because the registry calls below all go by it.
    const int32_t word = QorShaderWindows::EditorWordId();
    ASSERT_GE(word, 0);
    EXPECT_EQ(windows.Open(word), QorWindowAnswer::kOpened);
    // A QPointer turns null when its widget is deleted, which is how the end of the window is
    // observed further down.
    QPointer<QWidget> first = windows.GetOpen(word);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parentWidget(), &main);
    // A second request while the window is open brings the existing one forward; the pointer
    // comparison after it shows that nothing was built anew.
    EXPECT_EQ(windows.Open(word), QorWindowAnswer::kFocused);
    EXPECT_EQ(windows.GetOpen(word), first.data());

    auto* editor = static_cast<CQorEditShader*>(first.data());
    ASSERT_NE(editor->GetPreview(), nullptr);
    // Leaves the first window on a page other than the selector. The second window showing the
    // selector later proves that it was built afresh and not brought back.
    editor->GetTabs()->setCurrentIndex(CQorEditShader::kPageShaders);
    // Escape runs the closing sequence: the thread has ended before the window goes.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->GetTimer()->isActive());
    // The preview can still be asked here because closing only posts the deletion; the window
    // itself goes in the loop below.
    EXPECT_EQ(editor->GetPreview()->GetPreviewState(), Job::kStateEnded);
    // No event loop is running that would carry out the deferred deletion, so those events are
    // delivered by hand, in at most 50 passes and ending as soon as the pointer is null.
    for (int i = 0; i < 50 && first != nullptr; ++i)
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(windows.GetOpen(word), nullptr);

    EXPECT_EQ(windows.Open(word), QorWindowAnswer::kOpened);
    auto* second = static_cast<CQorEditShader*>(windows.GetOpen(word));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetTabs()->currentIndex(), CQorEditShader::kPageSelector);
    // The second window is closed and its deletion delivered while the registry and the main
    // window are still in scope.
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ShaderEditorThread, ShutdownStopsTheTimerAndTheThreadAndTheThumbnailsArrive) {
    NewMaterial("Gold");
    // Built without a preview argument, so the window runs its own thread.
    auto editor = std::make_unique<CQorEditShader>(global);
    editor->show();
    QorMaterial* gold = dynamic_cast<QorMaterial*>(global.GetResourceManager().FindByName(QorString("Gold"), false));
    // State 2 is reached once the thumbnail has arrived. The wait is at most 4000 steps of 5 ms,
    // about 20 seconds, and ends as soon as the state is there.
    for (int i = 0; i < 4000 && gold->GetPreviewState() != 2; ++i) {
        // The wait runs the event loop, which lets the window's 10 ms timer fire while the thread
        // works.
        QTest::qWait(5);
    }
    EXPECT_EQ(gold->GetPreviewState(), 2);
    // Sent to the window alone: the engine's own clients would shut down with it.
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_SHUTDOWN, 0, 0), 1);
    // Checked straight after the message with no events run between, so the shutdown must have
    // stopped the timer and ended the thread before OnMessage returned.
    EXPECT_FALSE(editor->GetTimer()->isActive());
    EXPECT_EQ(editor->GetPreview()->GetPreviewState(), Job::kStateEnded);
    // The window stays until the frame closes.
    EXPECT_TRUE(editor->isVisible());
    // The window is destroyed after its thread has already ended, so its destructor has to cope
    // with a shutdown that came first.
    editor.reset();
}

TEST_F(ShaderEditor, PaletteRangeAndFrameColours) {
    struct RangeCase {
        int32_t materials, rows, range;
    };
    // Rows are the materials divided by seven, rounded up, and the range is 91 a row plus 25.
    // Eight materials need 2 rows: 2 * 91 + 25 = 207. Seven fit in one: 91 + 25 = 116. None leaves
    // the bare 25.
    for (const RangeCase c : {RangeCase{8, 2, 207}, RangeCase{7, 1, 116}, RangeCase{0, 0, 25}}) {
        EXPECT_EQ(QorMaterialPalette::GetRows(c.materials), c.rows);
        EXPECT_EQ(QorMaterialPalette::GetScrollRange(c.materials), c.range);
    }
    struct FrameCase {
        bool current, hovered;
        float r, g, b;
    };
    // The two flags combine: current and hovered is white, current alone yellow, and the other two
    // are a lighter and a plain green.
    const FrameCase frames[] = {{true, true, 1, 1, 1},
                                {true, false, 1, 1, 0},
                                {false, true, 0.5f, 0.95f, 0.65f},
                                {false, false, 0.3f, 0.7f, 0.4f}};
    for (const FrameCase& f : frames) {
        const QorColor c = QorMaterialPalette::GetFrameColour(f.current, f.hovered);
        EXPECT_EQ(c.r, f.r);
        EXPECT_EQ(c.g, f.g);
        EXPECT_EQ(c.b, f.b);
    }
    KeepMaterials(8);
    Open();
    EXPECT_EQ(Page().GetScrollRange(), 207);
    KeepMaterials(7);
    // KeepMaterials works on the resource manager directly; this message tells the window of the
    // deletion, as the program would. The range is read after Settle because the refill waits for
    // the catch-up timer.
    global.GetBus().Send(QorString("test"), QOR_MESSAGE_MATERIAL_DELETED, 255, -1);
    Settle();
    EXPECT_EQ(Page().GetScrollRange(), 116);
    // The eighth cell's frame is gone; the first cell's frame is drawn in the plain colour.
    const QImage& image = Page().GetPaletteView()->GetBuffer();
    // The pixel is the top left corner of the first cell's frame at zero scroll. The colour 0.3,
    // 0.7, 0.4 times 255 is 76.5, 178.5 and 102; the fractions are cut, giving 4C, B2 and 66. The
    // mask drops the alpha byte.
    EXPECT_EQ(image.pixel(12, 10) & 0xFFFFFFu, 0x4CB266u);
}

TEST_F(ShaderEditor, ScrollStepsLinePageAndWheel) {
    KeepMaterials(40);
    Open();
    // A low view makes the palette taller than its page: 40 materials take 6 rows, a range of 6 *
    // 91 + 25 = 571, so there is something to scroll.
    Page().GetPaletteView()->setFixedHeight(230);
    QApplication::processEvents();
    // Works out the page size again for the new height before it is read on the next line.
    Page().UpdatePaletteScroll();
    // The greatest scroll position: the whole range less what one page shows.
    const int32_t r = Page().GetScrollRange() - Page().GetPageSize();
    ASSERT_GT(r, 0);
    QScrollBar* bar = Page().GetScrollBar();
    struct Case {
        QAbstractSlider::SliderAction action;
        int32_t expected;
    };
    // The cases build on each other, each starting where the last one ended. A line step is r / 20
    // and a page step r / 10, neither below 5, and positions stay within 0 and r. With r = 341 the
    // positions are 17, 51, 34, 341, 341, 0 and 0.
    const Case cases[] = {
        {QAbstractSlider::SliderSingleStepAdd, std::max(r / 20, 5)},
        {QAbstractSlider::SliderPageStepAdd, std::max(r / 20, 5) + std::max(r / 10, 5)},
        {QAbstractSlider::SliderSingleStepSub, std::max(r / 10, 5)},
        {QAbstractSlider::SliderToMaximum, r},
        {QAbstractSlider::SliderPageStepAdd, r},
        {QAbstractSlider::SliderToMinimum, 0},
        {QAbstractSlider::SliderPageStepSub, 0},
    };
    for (const Case& c : cases) {
        bar->triggerAction(c.action);
        EXPECT_EQ(Page().GetScrollPosition(), c.expected) << c.action;
        // The offset is the negated position, because the cells are drawn higher up as the
        // position grows.
        EXPECT_EQ(Page().GetPaletteOffset(), -c.expected);
    }
    // The wheel turned toward the user scrolls down.
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Page().GetPaletteView(), &wheel);
    // The last case left the position at 0, so one notch lands on the wheel step itself: r / 15
    // but at least 25, and no further than r. With r = 341 the quotient is 22, so the step is 25.
    EXPECT_EQ(Page().GetScrollPosition(), std::min(std::max(r / 15, 25), r));
}

TEST_F(ShaderEditor, ClickingAThumbnailMakesItCurrentAndOutsideMakesNone) {
    KeepMaterials(3);
    Open();
    CQorMaterialPaletteView* view = Page().GetPaletteView();
    // The index in the resource manager is also the cell's place in the palette, so index 1
    // belongs to the second cell.
    const int32_t second = global.GetResourceManager().GetByType(QorResource::kMaterial, 1, false, false)->GetId();
    // One tip per visible thumbnail, with the material's name.
    ASSERT_EQ(Page().GetPaletteTips()->GetToolCount(), 3);
    EXPECT_EQ(Page().GetPaletteTips()->GetTool(1)->text.toStdString(),
              global.GetResourceManager().Find(second, false)->GetName().ToStdString());
    // The pointer is moved first so that the cell counts as hovered; the white frame checked below
    // needs that as well as the cell being current.
    QTest::mouseMove(view, CellCentre(1));
    QTest::mouseClick(view, Qt::LeftButton, {}, CellCentre(1));
    EXPECT_EQ(Page().GetCurrentMaterialId(), second);
    EXPECT_TRUE(Control(Selector::kEditMaterial)->isEnabled());
    EXPECT_EQ(Control<QComboBox>(Selector::kMaterialList)->currentData().toInt(), second);
    EXPECT_TRUE(Control(Selector::kSelectMaterialSurfaces)->isEnabled());
    // Current and hovered: a white frame.
    EXPECT_EQ(view->GetBuffer().pixel(91 + 12, 10) & 0xFFFFFFu, 0xFFFFFFu);

    // The point (6, 6) lies in the margin, since the first cell starts 12 to the right and 10
    // down, so the click hits no cell.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(Page().GetCurrentMaterialId(), -1);
    EXPECT_FALSE(Control(Selector::kEditMaterial)->isEnabled());
    EXPECT_FALSE(Control(Selector::kEditShader)->isEnabled());
    // The list follows the palette both ways: picking a thumbnail selects its entry, and picking
    // none leaves the list without a selection.
    EXPECT_EQ(Control<QComboBox>(Selector::kMaterialList)->currentIndex(), -1);
    EXPECT_FALSE(Control(Selector::kSelectMaterialSurfaces)->isEnabled());
}

TEST_F(ShaderEditor, PreviewOptionsRebuildTheSceneAndRenderTheCurrentFirst) {
    KeepMaterials(2);
    Open();
    auto* cube = Control<QRadioButton>(Selector::kObjectRadios[1]);
    QTest::mouseClick(cube, Qt::LeftButton);
    // The choice goes both into the shared editing state and into the options handed to the scene.
    EXPECT_EQ(global.GetEditingState()->previewValue, 1);
    EXPECT_EQ(preview.builds, 1);
    EXPECT_EQ(preview.lastOptions.object, 1);
    // With no thumbnail picked yet, the rebuilt scene is followed by a general request for stale
    // thumbnails. Once a material is current, as below, that material is set on the preview and a
    // thumbnail command is sent instead.
    EXPECT_EQ(preview.commands, std::vector<int32_t>{Job::kCommandStale});

    QTest::mouseClick(Page().GetPaletteView(), Qt::LeftButton, {}, CellCentre(0));
    QTest::mouseMove(Page().GetPaletteView(), CellCentre(0));
    QTest::mouseClick(Page().GetPaletteView(), Qt::LeftButton, {}, CellCentre(0));
    const int32_t current = Page().GetCurrentMaterialId();
    ASSERT_GE(current, 0);
    preview.commands.clear();
    auto* twoLights = Control<QCheckBox>(Selector::kTwoLights);
    // The expected flag is derived from the state before the click, so the test does not depend on
    // the default.
    const bool was = twoLights->isChecked();
    QTest::mouseClick(twoLights, Qt::LeftButton);
    EXPECT_EQ(global.GetEditingState()->previewFlags[QorPreviewOptions::kTwoLights], was ? 0 : 1);
    EXPECT_EQ(preview.builds, 2);
    EXPECT_EQ(preview.materials.back(), current);
    EXPECT_EQ(preview.commands, std::vector<int32_t>{Job::kCommandThumbnail});
}

TEST_F(ShaderEditor, NodeRowsSelectTheirSurfacesAndMappingNeedsOne) {
    ASSERT_TRUE(Run("create polycube \"Box\"").done);
    ASSERT_TRUE(Run("create polysphere \"Ball\"").done);
    Open();
    const QModelIndex box = NodeRow("Box");
    ASSERT_TRUE(box.isValid());
    ASSERT_TRUE(NodeRow("Ball").isValid());
    const QAbstractItemModel& rows = *Page().GetTree()->model();
    // The node's row has one child for each of its surface records, and column 0 carries the
    // node's id under kNodeRole.
    EXPECT_EQ(rows.rowCount(box), Node("Box")->GetSurfaceInfos().GetCount());
    EXPECT_EQ(box.data(Selector::kNodeRole).toInt(), Node("Box")->GetId());
    EXPECT_EQ(Text(box, 1), "---");
    EXPECT_FALSE(Control(Selector::kAssignMaterial)->isEnabled());

    ClickRow(box);
    // Selecting a node row counts as selecting its surfaces, so the number equals the row's
    // children.
    EXPECT_EQ(static_cast<int>(Page().GetSelectedSurfaces().size()), rows.rowCount(box));
    EXPECT_TRUE(Control(Selector::kAssignMaterial)->isEnabled());
    EXPECT_TRUE(Control(Selector::kAcquireMaterial)->isEnabled());
    // Mapping is offered for exactly one selected surface, whereas assigning and acquiring also
    // work with several.
    EXPECT_FALSE(Control(Selector::kAdjustMapping)->isEnabled());

    // A child of a collapsed row has no rectangle on screen, so it could not be clicked.
    Page().GetTree()->expand(box);
    ClickRow(rows.index(0, 0, box));
    ASSERT_EQ(Page().GetSelectedSurfaces().size(), 1u);
    EXPECT_TRUE(Control(Selector::kAdjustMapping)->isEnabled());
    // Letting go of a node row with Ctrl clears the selection.
    ClickRow(box);
    ClickRow(box, Qt::ControlModifier);
    EXPECT_TRUE(Page().GetSelectedSurfaces().empty());
    EXPECT_FALSE(Control(Selector::kAssignMaterial)->isEnabled());

    // A node without surface records has no row.
    ASSERT_TRUE(Run("create lightpoint \"Lamp\"").done);
    EXPECT_FALSE(NodeRow("Lamp").isValid());
    // The tree was filled again: the selection went with its rows.
    EXPECT_TRUE(Page().GetSelectedSurfaces().empty());
}

TEST_F(ShaderEditor, AssignIsOneUndoStepGivingEachSurfaceItsOwnMaterialBack) {
    ASSERT_TRUE(Run("create polysphere \"Ball\"").done);
    ASSERT_TRUE(Run("create polysphere \"Orb\"").done);
    QorMaterial* red = NewMaterial("Red");
    QorMaterial* green = NewMaterial("Green");
    QorMaterial* blue = NewMaterial("Blue");
    QorSurfaceInfo* ball = Node("Ball")->GetSurfaceInfos().GetAt(0);
    QorSurfaceInfo* orb = Node("Orb")->GetSurfaceInfos().GetAt(0);
    // The materials are set on the surfaces before the window is built, so the first filling of
    // the tree already shows them.
    ball->SetMaterialId(red->GetId());
    orb->SetMaterialId(green->GetId());
    Open();
    const QModelIndex ballRow = NodeRow("Ball");
    ASSERT_TRUE(ballRow.isValid());
    EXPECT_EQ(Text(Page().FindSurfaceRow(Node("Ball")->GetId(), ball->GetId()), 1), "Red");

    Control<QComboBox>(Selector::kMaterialList)->setFocus();
    const int blueIndex = Control<QComboBox>(Selector::kMaterialList)->findData(blue->GetId());
    ASSERT_GE(blueIndex, 0);
    Control<QComboBox>(Selector::kMaterialList)->setCurrentIndex(blueIndex);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal is emitted
    // by hand to make the page take the material over.
    emit Control<QComboBox>(Selector::kMaterialList)->activated(blueIndex);
    ASSERT_EQ(Page().GetCurrentMaterialId(), blue->GetId());

    const size_t surfaces =
        static_cast<size_t>(Node("Ball")->GetSurfaceInfos().GetCount() + Node("Orb")->GetSurfaceInfos().GetCount());
    ClickRow(ballRow);
    ClickRow(NodeRow("Orb"), Qt::ControlModifier);
    ASSERT_EQ(Page().GetSelectedSurfaces().size(), surfaces);
    const int32_t undoBefore = global.GetHistory().GetUndoCount();
    // Cleared just before the click so that the announcement found below can only come from the
    // assignment.
    listener->messages.clear();
    ClickButton(Selector::kAssignMaterial);
    EXPECT_EQ(ball->GetMaterialId(), blue->GetId());
    EXPECT_EQ(orb->GetMaterialId(), blue->GetId());
    EXPECT_TRUE(ball->IsChanged());
    // One record covers the surfaces of both nodes, so a single Undo takes the whole assignment
    // back. Index 0 in the undo list is the newest record.
    EXPECT_EQ(global.GetHistory().GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetDescription().ToStdString(), "Surface(s) Material Change");
    EXPECT_EQ(Text(Page().FindSurfaceRow(Node("Orb")->GetId(), orb->GetId()), 1), "Blue");
    // The announcement is searched for among the recorded messages, since the assignment may send
    // others too.
    bool announced = false;
    for (const auto& m : listener->messages)
        announced = announced || (m.id == QOR_MESSAGE_UNDOREDO_MATERIAL_ASSIGNMENT_SURFACE_TOOL && m.param == 255);
    EXPECT_TRUE(announced);

    global.GetHistory().Undo();
    Settle();
    // Red and green come back separately, so the record must hold the former material of each
    // surface and not one for the whole group.
    EXPECT_EQ(ball->GetMaterialId(), red->GetId());
    EXPECT_EQ(orb->GetMaterialId(), green->GetId());
    // The agent's message refilled the tree.
    EXPECT_EQ(Text(Page().FindSurfaceRow(Node("Orb")->GetId(), orb->GetId()), 1), "Green");

    // Acquire takes the first selected surface's material.
    ClickRow(NodeRow("Orb"));
    ClickButton(Selector::kAcquireMaterial);
    EXPECT_EQ(Page().GetCurrentMaterialId(), green->GetId());
    // Select Material Surfaces finds the orb alone.
    ClickButton(Selector::kSelectMaterialSurfaces);
    ASSERT_EQ(Page().GetSelectedSurfaces().size(), 1u);
    // A selected surface is a pair whose second part is the surface's id.
    EXPECT_EQ(Page().GetSelectedSurfaces()[0].second, orb->GetId());
    ClickButton(Selector::kSelectAllSurfaces);
    EXPECT_EQ(Page().GetSelectedSurfaces().size(), surfaces);
}

TEST_F(ShaderEditor, BusMessagesRefillWhatTheyConcern) {
    QorMaterial* gold = NewMaterial("Gold");
    Open();
    QTest::mouseMove(Page().GetPaletteView(), CellCentre(0));
    Control<QComboBox>(Selector::kMaterialList)
        ->setCurrentIndex(Control<QComboBox>(Selector::kMaterialList)->findData(gold->GetId()));
    emit Control<QComboBox>(Selector::kMaterialList)
        ->activated(Control<QComboBox>(Selector::kMaterialList)->findData(gold->GetId()));
    ASSERT_EQ(Page().GetCurrentMaterialId(), gold->GetId());

    struct Case {
        int32_t id;
        bool treeRefilled;
    };
    // The listed messages get the answer 1, but a deleted texture does not touch the tree, so
    // there the marker row has to survive the catch-up.
    const Case cases[] = {
        {QOR_MESSAGE_WORLD_NODE_ADDED, true},
        {QOR_MESSAGE_WORLD_NODE_DELETED, true},
        {QOR_MESSAGE_WORLD_NODE_CHANGED, true},
        {QOR_MESSAGE_SURFACE_ADDED, true},
        {QOR_MESSAGE_SURFACE_DELETED, true},
        {QOR_MESSAGE_SURFACE_CHANGED, true},
        {QOR_MESSAGE_UNDOREDO_MATERIAL_ASSIGNMENT_SELECTOR, true},
        {QOR_MESSAGE_UI_SIDE_BAR_UPDATE, true},
        {QOR_MESSAGE_TEXTURE_DELETED, false},
    };
    for (const Case& c : cases) {
        // A marker row that only a refill removes.
        Page().GetTreeRows()->Fill({{-1, QStringLiteral("marker"), {}}});
        // The message itself just starts the catch-up timer. The marker is still there right after
        // it and goes in Settle, which is what lets many messages share one refill.
        EXPECT_EQ(Page().OnMessage(c.id, 255, 0), 1) << c.id;
        // Refilled once the burst is over.
        EXPECT_TRUE(NodeRow("marker").isValid()) << c.id;
        Settle();
        EXPECT_EQ(!NodeRow("marker").isValid(), c.treeRefilled) << c.id;
        // Puts the real rows back, because a case without a refill leaves the marker standing.
        Page().FillTree();
    }
    gold->SetPreviewState(2);
    EXPECT_EQ(Page().OnMessage(QOR_MESSAGE_MATERIAL_CHANGED, 255, gold->GetId()), 1);
    // Unlike the tree, the thumbnail's state is set back from 2 to 1 within the call, without
    // waiting for the timer.
    EXPECT_EQ(gold->GetPreviewState(), 1);
    EXPECT_EQ(Page().OnMessage(QOR_MESSAGE_MATERIAL_DELETED, 255, gold->GetId()), 1);
    // Deleting the current material leaves none current. The page goes by the id in the message;
    // gold itself is not removed here.
    EXPECT_EQ(Page().GetCurrentMaterialId(), -1);
    // The page leaves shutdown unanswered; the window handles that message and returns 1 for it.
    EXPECT_EQ(Page().OnMessage(QOR_MESSAGE_SHUTDOWN, 255, 0), 0);
}

// Words and imports name no page: the pages follow the resource manager's notices and the messages,
// each once the burst of words is over, with one request for the thumbnails that went stale.
TEST_F(ShaderEditor, ABurstOfWordsIsShownOnceItIsOver) {
    Open();
    preview.state = Job::kStateIdle;
    auto* list = Control<QComboBox>(Selector::kMaterialList);
    // Thirty materials fill 5 rows, a range of 5 * 91 + 25 = 480, which is more than a page, so
    // the scroll bar must be enabled.
    constexpr int kMade = 30;
    for (int i = 0; i < kMade; ++i)
        ASSERT_TRUE(Run("materials.create W" + std::to_string(i)).done);
    ASSERT_TRUE(Run("shaders.create \"Lit\"").done);
    Settle();
    EXPECT_EQ(list->count(), kMade);
    EXPECT_EQ(Page().GetScrollRange(), QorMaterialPalette::GetScrollRange(kMade));
    EXPECT_EQ(Page().GetScrollBar()->isEnabled(), Page().GetScrollRange() > Page().GetPageSize());
    EXPECT_TRUE(Page().GetScrollBar()->isEnabled());
    EXPECT_GT(Page().GetPaletteTips()->GetToolCount(), 0);
    // One request for the new materials' thumbnails, not one a word.
    EXPECT_EQ(preview.commands, std::vector<int32_t>{Job::kCommandStale});
    // The pages behind it wait until they are shown, then list them too.
    auto* materials =
        qobject_cast<QComboBox*>(editor->GetMaterials()->GetControl(CQorEditShaderMaterials::kMaterialList));
    auto* shaders = qobject_cast<QComboBox*>(editor->GetShaders()->GetControl(CQorEditShaderShaders::kShaderList));
    auto* surface =
        qobject_cast<QComboBox*>(editor->GetMaterials()->GetControl(CQorEditShaderMaterials::kSlotListSurface));
    // The hidden pages still hold their old lists even after Settle. Showing a page fills it at
    // once, which is why no Settle follows the tab clicks below.
    EXPECT_EQ(materials->count(), 0);
    EXPECT_LT(shaders->findText(QStringLiteral("Lit")), 0);
    ClickTab(CQorEditShader::kPageMaterials);
    EXPECT_EQ(materials->count(), kMade);
    EXPECT_GE(surface->findText(QStringLiteral("Lit")), 0);
    ClickTab(CQorEditShader::kPageShaders);
    EXPECT_GE(shaders->findText(QStringLiteral("Lit")), 0);

    // Undo and redo of a material made on the material page take it out of the selector and bring it back.
    ClickTab(CQorEditShader::kPageMaterials);
    // The page's own button is used because the steps after it need the creation to be the newest
    // entry in the undo history.
    QTest::mouseClick(editor->GetMaterials()->GetControl(CQorEditShaderMaterials::kNewMaterial), Qt::LeftButton);
    ClickTab(CQorEditShader::kPageSelector);
    Settle();
    EXPECT_EQ(list->count(), kMade + 1);
    global.GetHistory().Undo();
    Settle();
    EXPECT_EQ(list->count(), kMade);
    global.GetHistory().Redo();
    Settle();
    EXPECT_EQ(list->count(), kMade + 1);
}

// Fault: of the words that change a material only the value line was announced; a window showing
// the material kept its old name, property and slot inputs after the others.
TEST_F(ShaderEditor, EveryMaterialWordIsShownOnThePagesOnceTheBurstIsOver) {
    Open();
    QorMaterial* shown = ValuedMaterial("Shown");
    ASSERT_NE(shown, nullptr);
    // The new shader has two inputs where "Valued" has one, so the panel's row count tells which
    // shader the page is showing.
    ASSERT_TRUE(Run("shaders.create \"Two\"").done && Run("shaders.input float \"A\" 0.1").done &&
                Run("shaders.input float \"B\" 0.2").done);
    editor->EditMaterial(shown);
    Settle();
    CQorEditShaderMaterials& page = *editor->GetMaterials();
    ASSERT_NE(page.GetInputPanel(), nullptr);
    EXPECT_EQ(page.GetInputPanel()->GetRowCount(), 1);
    // The words name no material, so "Shown" has to be selected first. The four words then run
    // with no wait between them and are caught up with together.
    ASSERT_TRUE(Run("materials.select \"Shown\"").done);
    ASSERT_TRUE(Run("materials.ior 2.25").done);
    ASSERT_TRUE(Run("materials.setshader \"Two\"").done);
    ASSERT_TRUE(Run("materials.rename \"Renamed\"").done);
    Settle();
    EXPECT_EQ(qobject_cast<QLineEdit*>(page.GetControl(CQorEditShaderMaterials::kIorEdit))->text().toDouble(), 2.25);
    // The panel is asked for again and not kept from before, since changing the shader rebuilds
    // the inputs.
    ASSERT_NE(page.GetInputPanel(), nullptr);
    EXPECT_EQ(page.GetInputPanel()->GetRowCount(), 2);
    ClickTab(CQorEditShader::kPageSelector);
    auto* list = Control<QComboBox>(Selector::kMaterialList);
    EXPECT_GE(list->findText(QStringLiteral("Renamed")), 0);
    EXPECT_LT(list->findText(QStringLiteral("Shown")), 0);
}

TEST_F(ShaderEditor, AChangedMaterialIsRenderedAgainOncePerBurst) {
    Open();
    QorMaterial* shown = ValuedMaterial("Shown");
    QorMaterial* other = ValuedMaterial("Other");
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(other, nullptr);
    Settle();
    // The selector's page: the changed material's thumbnail goes stale and is asked for.
    shown->SetPreviewState(2);
    // Both are marked as rendered after Settle, so that the notices of their creation cannot set
    // them back; a state of 1 afterwards comes from the words below.
    other->SetPreviewState(2);
    preview.commands.clear();
    ASSERT_TRUE(Run("materials.select \"Shown\"").done);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Run("materials.setvalue \"fValue\" 0." + std::to_string(i)).done);
    Settle();
    EXPECT_EQ(shown->GetPreviewState(), 1);
    // The two materials share a shader, yet a value set on one leaves the other's thumbnail valid.
    EXPECT_EQ(other->GetPreviewState(), 2);
    EXPECT_EQ(preview.commands, std::vector<int32_t>{Job::kCommandStale});

    // The material page showing it: one large preview of it after the burst.
    editor->EditMaterial(shown);
    Settle();
    // EditMaterial and its catch-up may already have asked for a preview, so both records are
    // cleared before the burst.
    preview.commands.clear();
    preview.materials.clear();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Run("materials.setvalue \"fValue\" 0." + std::to_string(i)).done);
    Settle();
    EXPECT_EQ(preview.commands, std::vector<int32_t>{Job::kCommandLarge});
    // The material is set on the preview once as well, so the single large render belongs to the
    // one being edited.
    EXPECT_EQ(preview.materials, std::vector<int32_t>{shown->GetId()});
    // Another material's change renders no large preview; its thumbnail is asked for once the
    // selector shows it.
    preview.commands.clear();
    ASSERT_TRUE(Run("materials.select \"Other\"").done);
    ASSERT_TRUE(Run("materials.setvalue \"fValue\" 0.5").done);
    Settle();
    EXPECT_TRUE(preview.commands.empty());
    ClickTab(CQorEditShader::kPageSelector);
    // The thumbnail left stale while the material page was up is covered by the one request that
    // comes with the switch.
    EXPECT_EQ(preview.commands, std::vector<int32_t>{Job::kCommandStale});

    // Changed while the shader page stops the preview: rendered when its page shows again.
    ClickTab(CQorEditShader::kPageShaders);
    ASSERT_TRUE(Run("materials.select \"Shown\"").done);
    ASSERT_TRUE(Run("materials.setvalue \"fValue\" 0.25").done);
    Settle();
    // Cleared after the catch-up, so what remains comes from showing the page. An idle preview
    // would normally get the stale request on page 2; the material changed meanwhile makes it a
    // large render instead.
    preview.commands.clear();
    ClickTab(CQorEditShader::kPageMaterials);
    EXPECT_EQ(preview.commands, std::vector<int32_t>{Job::kCommandLarge});
}

} // namespace
