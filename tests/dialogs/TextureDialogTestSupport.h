/*
 * Opens texture dialogs inside a small host window and drives them with synthetic mouse and
 * keyboard input. A test files a texture with AddTexture, opens its dialog with Open, then works
 * the controls by id through helpers that look the dialog up afresh on the host. Open waits for
 * the preview and then marks the undo count, so Records reports what came after opening. The
 * status listener sits on the same bus as the engine's undo agent. Set-up installs the panel
 * factory and joins that agent before a dialog opens; teardown drops the dialog before it takes
 * them away.
 */
#pragma once

// What the texture editor page does with a texture dialog, over a started engine: it asks the
// shown texture's definition for its dialog, places it in its frame less 5 pixels each way and
// deletes it when another texture is shown. The fixture adds one texture per dialog type.

#include "support/TestDisplay.h"
#include "commands/CommandsTestSupport.h"
#include "core/QorAnimationTime.h"
#include "core/QorCancel.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "core/QorResourceManager.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "dialogs/textures/CQorEditTextureDialog.h"
#include "dialogs/textures/QorTexturePreviewWorker.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureRegistry.h"
#include "ui/QtTestApp.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorEditDialog.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <string>
#include <vector>

namespace dialogs_test {

class TextureDialogHost : public CQorEditDialog {
public:
    // The frame of 392 by 892 at (4, 4) less 5 on each side leaves the dialog 382 by 882 at (9,
    // 9).
    static constexpr int kInset = 5;
    TextureDialogHost() : CQorEditDialog(nullptr, Placement::kTopLevel) {
        frame_ = new QWidget(this);
        frame_->setGeometry(4, 4, 392, 892);
        resize(400, 900);
    }
    // Dropped here so that Detach still runs before the QWidget base takes down the host's
    // children.
    ~TextureDialogHost() override { Drop(); }

    // The texture must have a definition, as it is dereferenced unchecked. The local shared
    // pointer keeps that definition alive while it builds the panel. A null panel leaves the host
    // empty, and Dialog() then returns null.
    void Show(QorTexture* texture) {
        Drop();
        const std::shared_ptr<QorTextureDefinition> definition = texture->GetDefinition();
        dialog_ = definition->CreateEditPanel(this);
        if (dialog_ == nullptr)
            return;
        dialog_->setGeometry(frame_->geometry().adjusted(kInset, kInset, -kInset, -kInset));
        dialog_->show();
    }
    // Detach comes first, while the dialog is still whole. The QPointer turns null on the delete,
    // so a second Drop, as from Show and then the destructor, does nothing.
    void Drop() {
        if (dialog_ == nullptr)
            return;
        dialog_->Detach();
        dialog_->hide();
        delete dialog_.data();
    }
    CQorEditDialog* Dialog() const { return dialog_; }

private:
    QWidget* frame_ = nullptr;
    QPointer<CQorEditDialog> dialog_;
};

// The status texts the bus carries, with their kinds.
class StatusListener : public QorMessageClient {
public:
    explicit StatusListener(QorGlobal& global) : global_(global) { global_.GetBus().AddClient(this); }
    ~StatusListener() override { global_.GetBus().RemoveClient(this); }
    // The data arrives as an address whose type depends on the id, so it is cast per id and copied
    // at once. Other ids pass unnoted, and the two lists grow independently of each other.
    int OnMessage(int32_t id, int32_t, intptr_t data) override {
        if (id == QOR_MESSAGE_STATUS_INFO)
            texts.push_back(reinterpret_cast<const QorString*>(data)->ToStdString());
        else if (id == QOR_MESSAGE_STATUS_STATUS)
            kinds.push_back(*reinterpret_cast<const int32_t*>(data));
        return 0;
    }
    QorString GetClientName() const override { return "StatusListener"; }
    std::vector<std::string> texts;
    std::vector<int32_t> kinds;

private:
    QorGlobal& global_;
};

class TextureDialogFixture : public commands_test::CommandsFixture {
protected:
    void SetUp() override {
        // The animation time is one object for the whole process, so a time or auto-key mode left
        // by an earlier test would leak into this one.
        QorAnimationTime::Get().SetCurrentTime(0.0);
        QorAnimationTime::Get().SetAutoKey(false);
        QorEditPanelFactory::Install(&factory_);
        // The main frame's part: texture undo goes through the agent.
        engine.GetShaderUndoAgent().JoinBus(&global.GetBus());
        global.GetHistory().Clear();
        // Records() is a difference of undo counts. A shallow history that drops old steps would
        // stop growing and hide new records.
        global.GetHistory().SetDepth(1000);
        host_.show();
        ASSERT_TRUE(vantor_test::user::Activate(&host_));
    }
    void TearDown() override {
        // The dialog goes while the factory and the agent are still in place. The factory pointer
        // must be uninstalled too, since factory_ dies with the fixture.
        host_.Drop();
        QorTexturePreviewWorker::SetRowHook(nullptr);
        QorCancel::Clear();
        QorEditPanelFactory::Install(nullptr);
        engine.GetShaderUndoAgent().JoinBus(nullptr);
        QorAnimationTime::Get().SetAutoKey(false);
    }

    // A new texture of the type (its registry name), filed in the scene.
    QorTexture* AddTexture(const std::string& name, const char* typeName) {
        auto* texture = new QorTexture();
        texture->SetName(QorString(name.c_str()));
        const QorTextureRegistry& registry = QorTextureRegistry::Get();
        // Looks the type up by its registry name. An unknown name gives the texture no definition
        // here, yet it is still filed.
        for (int i = 0; i < QorTextureRegistry::kBuiltInCount; ++i) {
            const QorTextureTypeDescriptor* type = QorTextureRegistry::GetBuiltInType(i);
            if (std::string(type->GetName().ToStdString()) == typeName)
                texture->SetDefinition(type->Create(texture));
        }
        (void)registry;
        global.GetResourceManager().Add(texture);
        return texture;
    }

    CQorEditTextureDialog* Open(QorTexture* texture) {
        host_.Show(texture);
        // Null if the panel is of another type or none was made; the wait is then skipped, but the
        // undo mark is still set.
        auto* dialog = dynamic_cast<CQorEditTextureDialog*>(host_.Dialog());
        if (dialog != nullptr)
            Await(*dialog);
        Mark();
        return dialog;
    }
    CQorEditTextureDialog* Dialog() const { return dynamic_cast<CQorEditTextureDialog*>(host_.Dialog()); }

    // Runs the event loop while waiting, so that queued work of the preview can arrive. False
    // means it was still running after 10000 ms.
    static bool Await(CQorEditTextureDialog& dialog) {
        return QTest::qWaitFor([&dialog] { return !dialog.IsPreviewRunning(); }, 10000);
    }

    void Mark() { undoMark_ = global.GetHistory().GetUndoCount(); }
    int Records() const { return global.GetHistory().GetUndoCount() - undoMark_; }
    std::string NewestRecordText() const {
        // Index 0 is taken as the latest step; an empty history gives an empty text.
        const QorHistoryRecord* record = global.GetHistory().GetUndoAt(0);
        return record != nullptr ? record->GetDescription().ToStdString() : "";
    }

    // Needs an open texture dialog: the result of Dialog() is dereferenced unchecked.
    template <typename Widget> Widget* On(int32_t id) const { return Control<Widget>(*Dialog(), id); }
    CQorParameterEdit* Edit(int32_t id) const { return On<CQorParameterEdit>(id); }
    CQorGliderControl* Glider(int32_t id) const { return On<CQorGliderControl>(id); }

    void TypeAndTab(int32_t id, const char* text) {
        CQorParameterEdit* edit = Edit(id);
        edit->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // Selecting the old text makes the typed text replace it; the Tab that follows moves the
        // focus away, as a user's would.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }

    // A press on the glider's upper half, a drag of dy pixels (up is negative) in steps, the release.
    void Drag(int32_t id, int dy, const std::function<void()>& during = {}) {
        CQorGliderControl* glider = Glider(id);
        const QPoint at(glider->width() / 2, 1);
        Send(*glider, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
        const QPoint out(at.x(), -1);
        Send(*glider, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, out);
        // The pointer first leaves the glider by its top edge, to y = -1, and moves from there.
        // With dy = -10 the integer steps are -3, -6 and -10, so it visits y = -4, -7 and -11; the
        // last step is the full dy whatever the rounding.
        for (int step = 1; step <= 3; ++step)
            Send(*glider, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, out + QPoint(0, dy * step / 3));
        // Runs with the button still down, after the last move, so a test can look at the state in
        // mid-drag.
        if (during)
            during();
        Send(*glider, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
        QApplication::processEvents();
    }
    // The held buttons are those after the event: the release passes none. The event goes straight
    // to the control, even for points outside it.
    static void Send(QWidget& control, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
        QMouseEvent event(type, at, control.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&control, &event);
    }

    // A click where a user would aim at a button: on its indicator and text, not past them.
    static void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }

    // The preview pixel, 0xAARRGGBB.
    uint32_t Pixel(int x, int y) const {
        // Reads four bytes a pixel without a bounds check: x and y must lie inside the buffer, and
        // a dialog must be open.
        const QImage& image = Dialog()->GetPreview()->GetBuffer();
        return reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x];
    }

    QorQtEditPanelFactory factory_;
    TextureDialogHost host_;
    // The base class has built global by now and destroys it after this member, so the listener
    // can sign off from a live bus.
    StatusListener status_{global};
    int undoMark_ = 0;
};

} // namespace dialogs_test
