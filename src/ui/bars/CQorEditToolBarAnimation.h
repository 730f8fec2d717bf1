#pragma once

#include "core/QorMessageClient.h"
#include "raster/QorTimeBar.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class CQorPushButton;
class QLineEdit;
class QorGlobal;
class QorStructAnimation;

// The bar at the bottom of the main frame that shows and sets the animation time: the time bar (a
// frame ruler with key marks over an overview of the whole range; a left press or drag sets the
// time, a right one zooms the ruler), the transport buttons, the auto-key switch and the start,
// end, playback and current time fields. It drives playback: while playing, each call of Step (the
// application's idle pass) moves the time one frame on.
//
// Every change of the current time goes out as QOR_MESSAGE_ANIMATION_SETTIME (255, 0); the scene
// is then re-evaluated and the views and panels told. The bar does not follow the time set by
// others as it is set: it redraws, and shows the record's values again in the fields the user is
// not typing in, on the interface refresh and the animation update. A field commits only when the
// user changed it, so passing through the fields never writes an old value back over the record.
class CQorEditToolBarAnimation : public QWidget, public QorMessageClient {
    Q_OBJECT
public:
    enum Button : int {
        kFirstFrame,
        kPreviousKey,
        kPreviousFrame,
        kPlay,
        kNextFrame,
        kNextKey,
        kLastFrame,
        kAutoKey,
        kButtonCount
    };
    enum TimeField : int { kStartField, kEndField, kPlaybackStartField, kPlaybackEndField, kCurrentField, kFieldCount };
    static constexpr int kTimeBarLeft = 4;
    static constexpr int kTimeBarTop = 2;
    static constexpr int kTimeBarHeight = 42;

    static const std::array<const char*, kButtonCount>& ButtonTips();
    static const std::array<const char*, kFieldCount>& FieldTips();

    // Not owned; outlives the bar. The record is the global object's animation record.
    explicit CQorEditToolBarAnimation(QorGlobal& global, QWidget* parent = nullptr);
    ~CQorEditToolBarAnimation() override;

    CQorPushButton* GetButton(int button) const;
    QLineEdit* GetField(int field) const;
    // The pictogram key the button shows ("play", "stop", "autoKeyOn", ...).
    QString GetButtonIconKey(int button) const;

    double GetFirstVisible() const { return state_.first; }
    double GetLastVisible() const { return state_.last; }
    void SetVisibleWindow(double first, double last);
    // The time bar's area in the bar's coordinates.
    QRect GetTimeBarRect() const;
    const QImage& GetTimeBarImage() const { return image_; }
    const QorTimeBar::Layout& GetTimeBarLayout() const { return layout_; }

    // One idle pass of playback: true when the time moved on.
    bool Step();
    void TogglePlay();
    // The fields the user changed into the record, checked and clamped, then everything told;
    // nothing when no field was changed.
    void CommitTimes();
    // The record into the fields, the time bar drawn, the bar repainted.
    void Refresh();
    // The node tree re-evaluated and the views, transform, modifier and constraint panels told.
    void RefreshScene();
    bool IsKeyTime(double time) const;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "CQorEditToolBarAnimation"; }

    QSize sizeHint() const override { return {800, kTimeBarTop + kTimeBarHeight + 4}; }

signals:
    // Playback switched on or off; the application runs its idle passes while it is on.
    void PlayingChanged(bool playing);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnButton(int button);
    // A new current time, announced.
    void SetCurrentTime(double time);
    void AfterTimeChange();
    void WriteFields();
    // The record's values into the fields that show another value and that the user is not typing
    // in; the ruler kept inside a range that changed.
    void FollowRecord();
    // Whether the user typed into the field since the bar last wrote it.
    bool FieldChanged(int field) const;
    // The changed fields into the record; whether any was read. A changed field without a number
    // stops the reading.
    bool ReadFields();
    void RenderTimeBar();
    void PlaceControls();
    void UpdateSwitchIcons();
    void Pointer(Qt::MouseButtons buttons, const QPointF& position);
    // Sends as the bar; what arrives meanwhile is the bar's own doing.
    void SendOwn(int32_t id, int32_t param);
    // The keyed frames of the visible window, collected again when the window moved or anything
    // but the bar's own messages went over the bus since.
    const std::vector<uint8_t>& KeyedFrames(int32_t first, int32_t last);

    QorGlobal& global_;
    QorStructAnimation* animation_ = nullptr;
    QorTimeBar::State state_;
    QorTimeBar::Layout layout_;
    QImage image_;
    QWidget* placeholder_ = nullptr;
    std::array<CQorPushButton*, kButtonCount> buttons_{};
    std::array<QString, kButtonCount> iconKeys_;
    std::array<QLineEdit*, kFieldCount> fields_{};
    // What the bar last wrote into each field.
    std::array<QString, kFieldCount> shown_;
    std::vector<uint8_t> keyed_;
    int32_t keyedFirst_ = 0;
    int32_t keyedLast_ = -1;
    std::atomic<bool> keyedValid_{false};
    int sending_ = 0;
};
