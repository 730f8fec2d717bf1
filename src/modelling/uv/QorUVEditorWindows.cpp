/*
 * Keeps at most one UV editor window behind the scene's host interface. RegisterUVEditor must run
 * before an Open so that the host is installed and the window gets its parent. The host is a
 * function-local static, so the pointer given to Install outlives the call.
 */
#include "modelling/uv/QorUVEditorWindows.h"

#include "engine/QorGlobal.h"
#include "modelling/uv/CQorEditUVEdit.h"
#include "scene/QorUVEditorHost.h"

#include <QPointer>

namespace {

class QtUVEditorHost : public QorUVEditorHost {
public:
    void Open(QorObject& object) override {
        if (window_ == nullptr) {
            QorGlobal* global = QorGlobal::Get();
            if (global == nullptr)
                return;
            window_ = new CQorEditUVEdit(*global, object, parent_);
            // Closing deletes the widget and the QPointer then reads null, so the next Open builds
            // a new window.
            window_->setAttribute(Qt::WA_DeleteOnClose);
            window_->setWindowFlag(Qt::Window);
            window_->show();
        }
        window_->raise();
        window_->activateWindow();
        window_->setFocus();
    }
    bool IsOpen() const override { return window_ != nullptr; }
    void Close() override {
        if (window_ != nullptr)
            window_->close();
    }

    QPointer<QWidget> parent_;
    QPointer<CQorEditUVEdit> window_;
};

QtUVEditorHost& Host() {
    static QtUVEditorHost host;
    return host;
}

} // namespace

void RegisterUVEditor(QWidget* mainWindow) {
    Host().parent_ = mainWindow;
    QorUVEditorHost::Install(&Host());
}

CQorEditUVEdit* GetOpenUVEditor() {
    return Host().window_;
}
