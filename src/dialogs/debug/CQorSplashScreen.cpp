/*
 * Runs a splash window through phases that only move forward: created, fading in, shown, fading
 * out, hidden, with the fades left out where the style or platform lacks them. Show starts the
 * course, the timer calls Step, and Step compares the clock with phaseStart_ to set the opacity or
 * change phase. Hide can cut the course short from outside, and Finish ends it by closing the
 * window. A replacement clock must be set before Show, which takes the first start time from it.
 */
#include "dialogs/debug/CQorSplashScreen.h"

#include <QApplication>
#include <QBitmap>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include <algorithm>

namespace {

// Draw-text flags as the text format stores them: horizontal centre 0x01, vertical centre 0x04,
// single line 0x20, right 0x02, bottom 0x08.
int QtAlignment(int format) {
    int flags = 0;
    // The lower bit wins when both of a pair are set, and other bits are ignored. The default 0x15
    // has 0x01 and 0x04 set, so the text is centred both ways, and lacks 0x20, so it may span
    // several lines.
    flags |= (format & 0x01) != 0 ? Qt::AlignHCenter : (format & 0x02) != 0 ? Qt::AlignRight : Qt::AlignLeft;
    flags |= (format & 0x04) != 0 ? Qt::AlignVCenter : (format & 0x08) != 0 ? Qt::AlignBottom : Qt::AlignTop;
    if ((format & 0x20) != 0)
        flags |= Qt::TextSingleLine;
    return flags;
}

} // namespace

// The parent is not handed to QWidget, so it does not own the splash. It serves only for centring,
// through a QPointer that turns null if that widget is deleted first.
CQorSplashScreen::CQorSplashScreen(QWidget* parent, const QString& text, int timeoutMs, uint32_t style)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           ((style & kDropShadow) != 0 ? Qt::WindowFlags() : Qt::NoDropShadowWindowHint)),
      owner_(parent), text_(text), font_(QApplication::font()), style_(style), timeoutMs_(timeoutMs),
      opacitySupported_(PlatformHasOpacity()) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    stepper_.setInterval(kStepMs);
    connect(&stepper_, &QTimer::timeout, this, &CQorSplashScreen::Step);
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    // The lambda shares ownership of the timer, keeping it alive for as long as the clock is in
    // use.
    clock_ = [steady] { return steady->elapsed(); };
}

bool CQorSplashScreen::PlatformHasOpacity() {
    const QString platform = QGuiApplication::platformName();
    // Wayland compositors may ignore it; the offscreen and minimal platforms draw nothing.
    return platform == QLatin1String("xcb") || platform == QLatin1String("windows") ||
           platform == QLatin1String("cocoa");
}

void CQorSplashScreen::SetPicture(const QPixmap& picture, const QColor& transparent) {
    picture_ = picture;
    resize(picture.size());
    if (transparent.isValid()) {
        // Every pixel of the colour drops out of the window's shape.
        const QBitmap mask = picture.createMaskFromColor(transparent, Qt::MaskInColor);
        setMask(mask);
    } else {
        clearMask();
    }
    QRect area;
    // Centring on the screen goes before centring on the parent. If neither applies, the area
    // stays invalid and the window is not moved. A 400 by 300 picture in a 1920 by 1040 area at
    // the origin has its corner at 759, 369.
    if ((style_ & kCentreOnScreen) != 0 && screen() != nullptr)
        area = screen()->availableGeometry();
    else if ((style_ & kCentreOnParent) != 0 && owner_ != nullptr)
        area = owner_->frameGeometry();
    if (area.isValid())
        move(area.center() - QPoint(picture.width() / 2, picture.height() / 2));
}

void CQorSplashScreen::SetText(const QString& text) {
    text_ = text;
    update();
}

void CQorSplashScreen::SetTextColor(const QColor& colour) {
    textColor_ = colour;
    update();
}

void CQorSplashScreen::SetTextRect(const QRect& rect) {
    textRect_ = rect;
    update();
}

void CQorSplashScreen::SetTextFont(const QString& face, int tenthsOfPoint, int style) {
    font_ = QFont(face);
    font_.setPointSizeF(tenthsOfPoint / 10.0);
    font_.setBold((style & 1) != 0);
    font_.setItalic((style & 2) != 0);
    font_.setUnderline((style & 4) != 0);
    update();
}

int64_t CQorSplashScreen::Now() const {
    return clock_();
}

void CQorSplashScreen::Show() {
    if (phase_ != Phase::kCreated)
        return;
    // The filter sits on the application, so a press in any of its windows counts, not just one on
    // the splash.
    if ((style_ & kHideOnInput) != 0)
        qApp->installEventFilter(this);
    phaseStart_ = Now();
    if ((style_ & kFadeIn) != 0 && opacitySupported_) {
        // Set before show(), or the window could appear opaque for a moment before fading in.
        setWindowOpacity(0.0);
        phase_ = Phase::kFadingIn;
    } else {
        setWindowOpacity(1.0);
        phase_ = Phase::kShown;
    }
    show();
    // Without a fade-in or a time-out there is nothing to step, and the splash stays until Hide is
    // called.
    if (phase_ != Phase::kShown || timeoutMs_ != 0)
        stepper_.start();
}

void CQorSplashScreen::Hide() {
    // A second Hide must not restart the fade-out or close the window twice.
    if (phase_ == Phase::kFadingOut || phase_ == Phase::kHidden)
        return;
    if ((style_ & kFadeOut) != 0 && opacitySupported_ && isVisible()) {
        phase_ = Phase::kFadingOut;
        phaseStart_ = Now();
        stepper_.start();
        return;
    }
    Finish();
}

void CQorSplashScreen::Finish() {
    // Set first, so that a Hide or Step arriving during the calls below does nothing.
    phase_ = Phase::kHidden;
    stepper_.stop();
    qApp->removeEventFilter(this);
    hide();
    // Deleted on close; a splash never shown is closed all the same.
    close();
}

void CQorSplashScreen::Step() {
    const int64_t elapsed = Now() - phaseStart_;
    switch (phase_) {
    case Phase::kFadingIn:
        if (elapsed >= kFadeInMs) {
            setWindowOpacity(1.0);
            phase_ = Phase::kShown;
            // The time-out counts from the end of the fade-in.
            phaseStart_ += kFadeInMs;
            if (timeoutMs_ == 0)
                stepper_.stop();
            // Handles the rest of a late step at once. If the clock already stands at 2600 with a
            // 2000 time-out, the shown phase began at 500, 2100 have passed, and Hide follows in
            // the same call.
            Step();
        } else {
            // Opacity grows linearly: 125 of 500 milliseconds gives 0.25.
            setWindowOpacity(static_cast<double>(elapsed) / kFadeInMs);
        }
        break;
    case Phase::kShown:
        if (timeoutMs_ != 0 && elapsed >= timeoutMs_)
            Hide();
        break;
    case Phase::kFadingOut:
        if (elapsed >= kFadeOutMs)
            Finish();
        else
            setWindowOpacity(1.0 - static_cast<double>(elapsed) / kFadeOutMs);
        break;
    case Phase::kCreated:
    case Phase::kHidden:
        break;
    }
}

void CQorSplashScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
    if (text_.isEmpty())
        return;
    painter.setFont(font_);
    painter.setPen(textColor_);
    // Without a valid text rectangle the text is laid out over the whole window.
    painter.drawText(textRect_.isValid() ? textRect_ : rect(), QtAlignment(textFormat_), text_);
}

bool CQorSplashScreen::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        // A press during the fade-in or the shown phase is swallowed, so it dismisses the splash
        // without also acting on the widget beneath. Once the fade-out has begun, presses pass
        // through as usual.
        if (phase_ != Phase::kHidden && phase_ != Phase::kFadingOut && phase_ != Phase::kCreated) {
            Hide();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
