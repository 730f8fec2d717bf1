#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

// A frameless, stay-on-top picture with an optional line of text that fades in, stays for its
// time-out, fades out and deletes itself. The fades and the time-out run on a clock that can be
// replaced, so the whole course can be stepped without waiting.
class CQorSplashScreen : public QWidget {
    Q_OBJECT

public:
    enum Style : uint32_t {
        kFadeIn = 0x01,
        kFadeOut = 0x02,
        kDropShadow = 0x04,
        kCentreOnScreen = 0x08,
        kCentreOnParent = 0x10,
        kHideOnInput = 0x20,
    };
    enum class Phase { kCreated, kFadingIn, kShown, kFadingOut, kHidden };

    static constexpr int kFadeInMs = 500;
    static constexpr int kFadeOutMs = 200;
    static constexpr int kDefaultTimeoutMs = 2000;
    static constexpr int kDefaultTextFormat = 0x15;
    // Between steps while a fade or the time-out runs.
    static constexpr int kStepMs = 15;

    // Milliseconds from any fixed start.
    using Clock = std::function<int64_t()>;

    // The splash is deleted when it has hidden: create it with new and keep only a QPointer.
    CQorSplashScreen(QWidget* parent, const QString& text = QString(), int timeoutMs = kDefaultTimeoutMs,
                     uint32_t style = 0);

    // Tests set a clock and step by hand; the default is a steady clock with a timer stepping.
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // Where window opacity does nothing (offscreen, some compositors) fades are left out.
    void SetOpacitySupported(bool supported) { opacitySupported_ = supported; }
    bool IsOpacitySupported() const { return opacitySupported_; }
    static bool PlatformHasOpacity();

    // The picture; with a transparent colour its pixels of that colour are cut out of the window,
    // so they show nothing and let clicks through. Positions the window as the style asks.
    void SetPicture(const QPixmap& picture, const QColor& transparent = QColor());
    void SetText(const QString& text);
    void SetTextColor(const QColor& colour);
    void SetTextRect(const QRect& rect);
    void SetTextFormat(int flags) { textFormat_ = flags; }
    int GetTextFormat() const { return textFormat_; }
    // Size in tenths of a point; style bit 1 bold, 2 italic, 4 underlined.
    void SetTextFont(const QString& face, int tenthsOfPoint, int style);

    void Show();
    void Hide();
    // Moves the course on to the clock's present time.
    void Step();

    Phase GetPhase() const { return phase_; }
    uint32_t GetStyle() const { return style_; }
    int GetTimeout() const { return timeoutMs_; }
    const QPixmap& GetPicture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int64_t Now() const;
    void Finish();

    QPointer<QWidget> owner_;
    QString text_;
    QPixmap picture_;
    QFont font_;
    QColor textColor_ = Qt::black;
    QRect textRect_;
    int textFormat_ = kDefaultTextFormat;
    uint32_t style_;
    int timeoutMs_;
    bool opacitySupported_;
    Phase phase_ = Phase::kCreated;
    int64_t phaseStart_ = 0;
    Clock clock_;
    QTimer stepper_;
};
