#include "app/CQorEditView.h"

#include "core/QorConfigColorScheme.h"
#include "engine/QorGlobal.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "scene/QorViewState.h"
#include "viewport/CQorGLView.h"
#include "viewport/QorDrawingSystem.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>
#include <QSurfaceFormat>
#include <QThread>
#include <QVBoxLayout>

namespace {

bool AtLeast33(const QSurfaceFormat& format) {
    return format.majorVersion() > 3 || (format.majorVersion() == 3 && format.minorVersion() >= 3);
}

// The software line-drawing pane: the background for now.
class SoftwarePane : public QWidget {
public:
    explicit SoftwarePane(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("SoftwarePane"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), CQorEditView::BackgroundColor());
    }
};

} // namespace

CQorGLViewDrawing::CQorGLViewDrawing() = default;

CQorGLViewDrawing::~CQorGLViewDrawing() {
    if (QorGlobal* global = QorGlobal::Get(); global != nullptr && global->GetDrawingSystem() == system_.get())
        global->SetDrawingSystem(nullptr);
}

bool CQorGLViewDrawing::Initialize() {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return false;
    QOpenGLContext context;
    context.setFormat(CQorGLView::ViewFormat());
    if (!context.create() || !AtLeast33(context.format()))
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    context.doneCurrent();
    system_ = std::make_unique<QorDrawingSystem>();
    if (QorGlobal* global = QorGlobal::Get())
        global->SetDrawingSystem(system_.get());
    return true;
}

QWidget* CQorGLViewDrawing::CreatePane(CQorEditView& view) {
    if (system_ == nullptr)
        return nullptr;
    return new CQorGLView(*system_, view.GetViewState(), &view);
}

CQorEditView::CQorEditView(QorMessageManager* bus, QWidget* parent) : QWidget(parent), bus_(bus) {
    setObjectName(QStringLiteral("CQorEditView"));
    setMinimumSize(16, 16);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SetDrawing(nullptr);
    if (bus_ != nullptr)
        bus_->AddClient(this);
}

CQorEditView::~CQorEditView() {
    if (bus_ != nullptr)
        bus_->RemoveClient(this);
    Bind(nullptr);
}

void CQorEditView::Bind(QorViewState* state) {
    if (state_ != nullptr && state_->view == this)
        state_->view = nullptr;
    state_ = state;
    if (state_ != nullptr)
        state_->view = this;
}

void CQorEditView::SetDrawing(CQorViewDrawing* drawing) {
    delete pane_;
    pane_ = drawing != nullptr ? drawing->CreatePane(*this) : nullptr;
    software_ = pane_ == nullptr;
    if (software_)
        pane_ = new SoftwarePane(this);
    layout()->addWidget(pane_);
}

std::pair<int, int> CQorEditView::GetGLVersion() const {
    const auto* gl = dynamic_cast<const QOpenGLWidget*>(pane_);
    if (gl == nullptr || gl->context() == nullptr)
        return {0, 0};
    return {gl->context()->format().majorVersion(), gl->context()->format().minorVersion()};
}

QColor CQorEditView::BackgroundColor() {
    const QorGlobal* global = QorGlobal::Get();
    if (global == nullptr || global->GetColorScheme() == nullptr)
        return QColor(26, 26, 26);
    const QorColor color = global->GetColorScheme()->GetColor(0);
    return QColor::fromRgbF(color.r, color.g, color.b);
}

int CQorEditView::OnMessage(int32_t id, int32_t param, intptr_t data) {
    if (id == QOR_MESSAGE_UI_REFRESH) {
        if (QThread::currentThread() == thread())
            pane_->update();
        else
            QMetaObject::invokeMethod(pane_, qOverload<>(&QWidget::update), Qt::QueuedConnection);
        return 1;
    }
    return 0;
}
