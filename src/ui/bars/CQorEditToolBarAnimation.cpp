/*
 * Runs the animation transport: buttons, time fields and a ruler drawn into an image, all working
 * on the one animation record taken from the global. A button, a field or the pointer changes that
 * record first; the fields and the ruler are then filled from it again and messages go out on the
 * bus. Changes made elsewhere arrive through OnMessage, which updates the fields without
 * disturbing one being typed in. During playback each call of Step moves the time on by one frame.
 * state_ holds the ruler's copy of the record's times together with the visible window.
 */
#include "ui/bars/CQorEditToolBarAnimation.h"

#include "commands/QorTimeBarKeys.h"
#include "core/QorConfigColorScheme.h"
#include "core/QorMatrix.h"
#include "core/QorMessageIds.h"
#include "core/QorStructAnimation.h"
#include "engine/QorGlobal.h"
#include "scene/QorWorld.h"
#include "ui/bars/QorToolBarIcons.h"
#include "ui/controls/CQorPushButton.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <cmath>

namespace {

constexpr QSize kButtonSize{28, 21};
constexpr int kFieldWidth = 56;
constexpr int kFieldHeight = 21;
// CommitTimes cuts a later end time down to this.
constexpr double kTimeLimit = 36000.0;

// The transport buttons' places on the top row, after the current time field.
constexpr int kTopRowOffset[CQorEditToolBarAnimation::kAutoKey] = {60, 90, 120, 150, 180, 210, 240};

// Gives up to 15 significant digits without trailing zeros, so 100 shows as 100 and 12.5 as 12.5.
// The C locale must match the one ReadFields parses with, or a decimal comma written here would
// not read back.
QString FormatTime(double value) {
    return QLocale::c().toString(value, 'g', 15);
}

} // namespace

// Indexed by button number. The constructor uses each text both as tooltip and as object name, so
// rewording one also changes the name the button is found by.
const std::array<const char*, CQorEditToolBarAnimation::kButtonCount>& CQorEditToolBarAnimation::ButtonTips() {
    static const std::array<const char*, kButtonCount> tips = {
        "Go back to the first playback frame",
        "Go back to the previous keyed frame",
        "Go back a single frame",
        "Play/Stop",
        "Go forward a single frame",
        "Go forward to the next keyed frame",
        "Go forward to the last playback frame",
        "Enable/Disable auto-keying",
    };
    return tips;
}

const std::array<const char*, CQorEditToolBarAnimation::kFieldCount>& CQorEditToolBarAnimation::FieldTips() {
    static const std::array<const char*, kFieldCount> tips = {"Start time", "End time", "Playback start time",
                                                              "Playback end time", "Current time"};
    return tips;
}

CQorEditToolBarAnimation::CQorEditToolBarAnimation(QorGlobal& global, QWidget* parent)
    : QWidget(parent), global_(global), animation_(global.GetAnimation()) {
    setObjectName(QStringLiteral("CQorEditToolBarAnimation"));
    setFocusPolicy(Qt::ClickFocus);
    setMinimumHeight(kTimeBarTop + kTimeBarHeight + 4);
    placeholder_ = new QWidget(this);
    placeholder_->setObjectName(QStringLiteral("TimeBar"));
    placeholder_->setGeometry(kTimeBarLeft, kTimeBarTop, 1, kTimeBarHeight);
    // The placeholder stays hidden and serves as a rectangle: paintEvent draws the ruler at its
    // position and Pointer measures the mouse against it.
    placeholder_->hide();

    static constexpr const char* kIcons[kButtonCount] = {"first",     "previousKey", "previousFrame", "play",
                                                         "nextFrame", "nextKey",     "last",          "autoKeyOff"};
    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new CQorPushButton(QString(), this);
        const QString tip = QString::fromLatin1(ButtonTips()[static_cast<size_t>(i)]);
        button->setObjectName(tip);
        button->setToolTip(tip);
        button->setFixedSize(kButtonSize);
        button->setIconSize(QSize(16, 16));
        iconKeys_[static_cast<size_t>(i)] = QString::fromLatin1(kIcons[i]);
        button->setIcon(QorToolBarIcons::GlyphIcon(iconKeys_[static_cast<size_t>(i)]));
        connect(button, &CQorPushButton::clicked, this, [this, i] { OnButton(i); });
        buttons_[static_cast<size_t>(i)] = button;
    }
    for (int i = 0; i < kFieldCount; ++i) {
        auto* field = new QLineEdit(this);
        const QString tip = QString::fromLatin1(FieldTips()[static_cast<size_t>(i)]);
        field->setObjectName(tip);
        field->setToolTip(tip);
        field->setFixedSize(kFieldWidth, kFieldHeight);
        // Enter and leaving a field both end here (once each edit).
        connect(field, &QLineEdit::editingFinished, this, &CQorEditToolBarAnimation::CommitTimes);
        fields_[static_cast<size_t>(i)] = field;
    }
    UpdateSwitchIcons();
    WriteFields();
    PlaceControls();
    // The bar joins the bus last, because OnMessage uses the fields and the placeholder, which
    // must exist by then.
    global_.GetBus().AddClient(this);
}

CQorEditToolBarAnimation::~CQorEditToolBarAnimation() {
    global_.GetBus().RemoveClient(this);
    // A field losing the focus while it is destroyed must not commit into a half-gone bar.
    for (QLineEdit* field : fields_)
        disconnect(field, nullptr, this, nullptr);
}

CQorPushButton* CQorEditToolBarAnimation::GetButton(int button) const {
    return button >= 0 && button < kButtonCount ? buttons_[static_cast<size_t>(button)] : nullptr;
}

QLineEdit* CQorEditToolBarAnimation::GetField(int field) const {
    return field >= 0 && field < kFieldCount ? fields_[static_cast<size_t>(field)] : nullptr;
}

QString CQorEditToolBarAnimation::GetButtonIconKey(int button) const {
    return button >= 0 && button < kButtonCount ? iconKeys_[static_cast<size_t>(button)] : QString();
}

// Takes the window as given; CommitTimes and FollowRecord are what later bring it inside the
// animation's range. The ruler is rendered at once and painted when Qt next gets to it.
void CQorEditToolBarAnimation::SetVisibleWindow(double first, double last) {
    keyedValid_ = false;
    state_.first = first;
    state_.last = last;
    RenderTimeBar();
    update();
}

QRect CQorEditToolBarAnimation::GetTimeBarRect() const {
    return placeholder_->geometry();
}

bool CQorEditToolBarAnimation::IsKeyTime(double time) const {
    return QorTimeBarKeys::IsKeyTime(global_, time);
}

// Without an animation both switches show as off. The key is stored along with the icon so that
// GetButtonIconKey reports what is on the button.
void CQorEditToolBarAnimation::UpdateSwitchIcons() {
    const bool playing = animation_ != nullptr && animation_->IsPlaying();
    const bool autoKey = animation_ != nullptr && animation_->IsAutoKey();
    iconKeys_[kPlay] = playing ? QStringLiteral("stop") : QStringLiteral("play");
    iconKeys_[kAutoKey] = autoKey ? QStringLiteral("autoKeyOn") : QStringLiteral("autoKeyOff");
    buttons_[kPlay]->setIcon(QorToolBarIcons::GlyphIcon(iconKeys_[kPlay]));
    buttons_[kAutoKey]->setIcon(QorToolBarIcons::GlyphIcon(iconKeys_[kAutoKey]));
}

void CQorEditToolBarAnimation::TogglePlay() {
    if (animation_ == nullptr)
        return;
    animation_->SetPlaying(!animation_->IsPlaying());
    UpdateSwitchIcons();
    emit PlayingChanged(animation_->IsPlaying());
}

// Returns whether playback goes on. At or past the playback end it stops through TogglePlay, so
// the icon and the PlayingChanged listeners follow. A time before the playback start is first
// raised to it and then advanced: with a start of 10 and a current time of 3, the step lands on
// 11.
bool CQorEditToolBarAnimation::Step() {
    if (animation_ == nullptr || !animation_->IsPlaying())
        return false;
    if (animation_->GetCurrentTime() >= animation_->GetPlaybackEnd()) {
        TogglePlay();
        return false;
    }
    if (animation_->GetCurrentTime() < animation_->GetPlaybackStart())
        animation_->SetCurrentTime(animation_->GetPlaybackStart());
    SetCurrentTime(animation_->GetCurrentTime() + 1);
    Refresh();
    RefreshScene();
    return true;
}

// Needs an animation; Step and Pointer check for one before they call. It leaves the fields and
// the ruler as they are, so both callers follow it with Refresh and RefreshScene.
void CQorEditToolBarAnimation::SetCurrentTime(double time) {
    animation_->SetCurrentTime(time);
    SendOwn(QOR_MESSAGE_ANIMATION_SETTIME, QorGlobal::kBroadcastParam);
}

// For a time already stored in the record: announces it on the bus, then brings the bar and the
// scene up to date.
void CQorEditToolBarAnimation::AfterTimeChange() {
    SendOwn(QOR_MESSAGE_ANIMATION_SETTIME, QorGlobal::kBroadcastParam);
    Refresh();
    RefreshScene();
}

void CQorEditToolBarAnimation::OnButton(int button) {
    if (animation_ == nullptr)
        return;
    QorStructAnimation& a = *animation_;
    const double current = a.GetCurrentTime();
    switch (button) {
    case kFirstFrame:
        a.SetCurrentTime(a.GetPlaybackStart());
        break;
    case kLastFrame:
        a.SetCurrentTime(a.GetPlaybackEnd());
        break;
    case kPreviousFrame:
        a.SetCurrentTime(a.GetPlaybackStart() + 1 < current ? current - 1 : a.GetPlaybackEnd());
        break;
    case kNextFrame:
        a.SetCurrentTime(current < a.GetPlaybackEnd() - 1 ? current + 1 : a.GetPlaybackStart());
        break;
    case kPreviousKey:
    case kNextKey: {
        // The searches walk whole frames and ask this for each candidate. The playback start
        // bounds the backward search and the playback end the forward one, so a key outside the
        // playback range is not a target.
        const auto isKey = [this](int32_t frame) { return IsKeyTime(frame); };
        int32_t frame = 0;
        const bool found = button == kPreviousKey
                               ? QorTimeBarKeys::FindPreviousKey(current, a.GetPlaybackStart(), isKey, frame)
                               : QorTimeBarKeys::FindNextKey(current, a.GetPlaybackEnd(), isKey, frame);
        // A search that finds nothing says nothing.
        if (!found)
            return;
        a.SetCurrentTime(frame);
        break;
    }
    // The two switches return early because they leave the current time alone, and AfterTimeChange
    // would announce a time that did not change.
    case kPlay:
        TogglePlay();
        return;
    case kAutoKey:
        a.SetAutoKey(!a.IsAutoKey());
        UpdateSwitchIcons();
        return;
    default:
        return;
    }
    AfterTimeChange();
}

namespace {

// The order is that of the field numbers and must match FieldTips and the cases in ReadFields;
// otherwise a value would be shown in one field and stored from another.
std::array<double, CQorEditToolBarAnimation::kFieldCount> RecordValues(const QorStructAnimation& a) {
    return {a.GetStart(), a.GetEnd(), a.GetPlaybackStart(), a.GetPlaybackEnd(), a.GetCurrentTime()};
}

} // namespace

// Overwrites every field, including one being typed in. The signals are blocked while the text is
// set, and setText clears the modified flag, so with shown_ updated as well FieldChanged is false
// for each field afterwards.
void CQorEditToolBarAnimation::WriteFields() {
    if (animation_ == nullptr)
        return;
    const auto values = RecordValues(*animation_);
    for (size_t i = 0; i < values.size(); ++i) {
        QLineEdit* field = fields_[i];
        const QSignalBlocker quiet(field);
        shown_[i] = FormatTime(values[i]);
        field->setText(shown_[i]);
    }
}

// The careful counterpart of WriteFields for changes made elsewhere. If a field shows 10, the user
// has typed 12 and the record moves to 20, the 12 stays. The range test compares against state_,
// which still holds the range last rendered, so this must run before RenderTimeBar copies the new
// one.
void CQorEditToolBarAnimation::FollowRecord() {
    if (animation_ == nullptr)
        return;
    const QorStructAnimation& a = *animation_;
    // A range set elsewhere takes the ruler inside it, as a typed one does.
    if ((a.GetStart() != state_.start || a.GetEnd() != state_.end) && a.GetStart() < a.GetEnd())
        QorTimeBar::KeepWindowInside(a.GetStart(), a.GetEnd(), state_.first, state_.last);
    const auto values = RecordValues(a);
    for (size_t i = 0; i < values.size(); ++i) {
        const QString text = FormatTime(values[i]);
        // What the user is typing stays; it commits when the field is left.
        if (text == shown_[i] || FieldChanged(static_cast<int>(i)))
            continue;
        QLineEdit* field = fields_[i];
        const QSignalBlocker quiet(field);
        shown_[i] = text;
        field->setText(text);
    }
}

// The modified flag tells of typing, even when the text ends up as it was. The comparison catches
// a text set by code, since setText leaves that flag cleared.
bool CQorEditToolBarAnimation::FieldChanged(int field) const {
    const QLineEdit* edit = fields_[static_cast<size_t>(field)];
    return edit->isModified() || edit->text() != shown_[static_cast<size_t>(field)];
}

// Returns whether at least one value was stored. Reading goes in field order, and values stored
// before a bad field stay: a start of 5 followed by an end of abc stores the 5, skips the later
// fields and returns true. Nothing is limited here; CommitTimes does that afterwards.
bool CQorEditToolBarAnimation::ReadFields() {
    if (animation_ == nullptr)
        return false;
    // Plain calls: a table of member pointers reads as misaligned to the sanitizer.
    const auto set = [this](int field, double value) {
        switch (field) {
        case 0: animation_->SetStart(value); break;
        case 1: animation_->SetEnd(value); break;
        case 2: animation_->SetPlaybackStart(value); break;
        case 3: animation_->SetPlaybackEnd(value); break;
        default: animation_->SetCurrentTime(value); break;
        }
    };
    bool read = false;
    for (int i = 0; i < kFieldCount; ++i) {
        // A field the user did not change may show a value the record no longer holds.
        if (!FieldChanged(i))
            continue;
        bool ok = false;
        const double value = QLocale::c().toDouble(fields_[static_cast<size_t>(i)]->text().trimmed(), &ok);
        // A field without a number stops the reading; Refresh shows the record's value in it again.
        if (!ok || !std::isfinite(value))
            return read;
        set(i, value);
        read = true;
    }
    return read;
}

void CQorEditToolBarAnimation::CommitTimes() {
    if (animation_ == nullptr)
        return;
    QorStructAnimation& a = *animation_;
    // Kept before ReadFields writes into the record, since the range may have to be put back.
    const double oldStart = a.GetStart();
    const double oldEnd = a.GetEnd();
    if (!ReadFields()) {
        // Leaving a field untouched changes nothing; one without a number shows the record again.
        Refresh();
        return;
    }
    if (a.GetStart() < 0)
        a.SetStart(0);
    if (a.GetEnd() > kTimeLimit)
        a.SetEnd(kTimeLimit);
    // An empty or reversed range is refused as a whole. With 0 to 100 before, a typed start of 200
    // brings back 0 and 100, while times typed in the other fields remain and go through the
    // limits below.
    if (a.GetStart() >= a.GetEnd()) {
        a.SetStart(oldStart);
        a.SetEnd(oldEnd);
    }
    // These limits rest on the range, so they come after it is settled. With a range of 10 to 50,
    // a current time of 5 becomes 10 and a playback end of 80 becomes 50.
    if (a.GetCurrentTime() < a.GetStart())
        a.SetCurrentTime(a.GetStart());
    if (a.GetPlaybackStart() < a.GetStart())
        a.SetPlaybackStart(a.GetStart());
    if (a.GetCurrentTime() > a.GetEnd())
        a.SetCurrentTime(a.GetEnd());
    if (a.GetPlaybackEnd() > a.GetEnd())
        a.SetPlaybackEnd(a.GetEnd());
    QorTimeBar::KeepWindowInside(a.GetStart(), a.GetEnd(), state_.first, state_.last);
    // Rewrites the fields from the limited values, so a typed end of 50000 shows as 36000, and a
    // field that stopped the reading shows the record again.
    Refresh();
    SendOwn(QOR_MESSAGE_ANIMATION_SETTIME, QorGlobal::kBroadcastParam);
    RefreshScene();
}

void CQorEditToolBarAnimation::Refresh() {
    WriteFields();
    RenderTimeBar();
    update();
}

// Resets the world's root matrix, if there is a world, before the update messages go out, so
// whoever answers them finds it already set.
void CQorEditToolBarAnimation::RefreshScene() {
    if (QorWorld* world = global_.GetWorld())
        world->SetRootMatrix(MatrixIdentity());
    for (int32_t id : {QOR_MESSAGE_UI_VIEW_UPDATE, QOR_MESSAGE_UI_XFORM_UPDATE, QOR_MESSAGE_UI_MODIFIER_UPDATE,
                       QOR_MESSAGE_UI_CONSTRAIN_UPDATE})
        SendOwn(id, 1);
}

// While the send lasts sending_ is above zero, which lets OnMessage tell the bar's own messages
// from others and keep the keyed frames. It is a counter and not a flag so that a send nested
// inside another does not end the outer one's mark.
void CQorEditToolBarAnimation::SendOwn(int32_t id, int32_t param) {
    ++sending_;
    global_.GetBus().SendFromClient(this, id, param, 0);
    --sending_;
}

// The cache answers only for the exact range it was collected for, and only until keyedValid_ is
// cleared. The reference points into keyed_, so its contents change with the next collection.
const std::vector<uint8_t>& CQorEditToolBarAnimation::KeyedFrames(int32_t first, int32_t last) {
    // Playback and scrubbing redraw the ruler every frame while no key changes: one walk of the
    // scene serves them all.
    if (!keyedValid_ || first != keyedFirst_ || last != keyedLast_) {
        keyed_ = QorTimeBarKeys::CollectKeyFrames(global_, first, last);
        keyedFirst_ = first;
        keyedLast_ = last;
        keyedValid_ = true;
    }
    return keyed_;
}

// Copies the record's times into state_, then lays out and draws the ruler into image_. Without an
// area or a colour scheme the layout and the image are emptied, and paintEvent then draws nothing.
void CQorEditToolBarAnimation::RenderTimeBar() {
    const int width = placeholder_->width();
    const int height = placeholder_->height();
    if (animation_ != nullptr) {
        state_.start = animation_->GetStart();
        state_.end = animation_->GetEnd();
        state_.playbackStart = animation_->GetPlaybackStart();
        state_.playbackEnd = animation_->GetPlaybackEnd();
        state_.current = animation_->GetCurrentTime();
    }
    const QorColorScheme* scheme = global_.GetColorScheme();
    if (width < 1 || height < 1 || scheme == nullptr) {
        layout_ = QorTimeBar::Layout();
        image_ = QImage();
        return;
    }
    // Only the window's frames are asked for keys, in one pass over the scene.
    const double first = std::trunc(state_.first);
    const double last = std::trunc(state_.last);
    // A static empty list lets the choice below yield a reference on both sides, so choosing makes
    // no copy of the cached frames.
    static const std::vector<uint8_t> kNone;
    // Infinite and undefined bounds are ruled out before the conversion to integers. A window from
    // 0 to 100000 is still searched for keys; one from 0 to 100001 is drawn without them, which
    // bounds the cost of a redraw.
    const bool collect = std::isfinite(first) && std::isfinite(last) && last >= first && last - first <= 100000;
    layout_ = QorTimeBar::LayOut(
        state_, width, height, collect ? KeyedFrames(static_cast<int32_t>(first), static_cast<int32_t>(last)) : kNone);
    if (image_.width() != width || image_.height() != height)
        image_ = QImage(width, height, QImage::Format_RGB32);
    // The 32-bit format gives one uint32_t per pixel with no padding between the rows, so the
    // renderer can treat the image as one array.
    QorTimeBar::Render(layout_, *scheme, reinterpret_cast<uint32_t*>(image_.bits()));
}

// The controls keep a block of 270 pixels at the right edge and the ruler gets what is left of it.
// At a width of 400, x0 is 130, the last top row button starts at 340 and the ruler is 124 wide.
void CQorEditToolBarAnimation::PlaceControls() {
    const int x0 = std::max(0, width() - 270);
    fields_[kCurrentField]->move(x0, 2);
    for (int i = 0; i < kAutoKey; ++i)
        buttons_[static_cast<size_t>(i)]->move(x0 + kTopRowOffset[i], 2);
    fields_[kStartField]->move(x0, 25);
    fields_[kPlaybackStartField]->move(x0 + 60, 25);
    buttons_[kAutoKey]->move(x0 + 120, 25);
    fields_[kPlaybackEndField]->move(x0 + 150, 25);
    fields_[kEndField]->move(x0 + 210, 25);
    // In a narrow bar, 276 pixels or less, no width remains here and RenderTimeBar drops the
    // image.
    placeholder_->resize(x0 - 6, kTimeBarHeight);
    RenderTimeBar();
}

void CQorEditToolBarAnimation::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceControls();
}

void CQorEditToolBarAnimation::paintEvent(QPaintEvent*) {
    if (image_.isNull())
        return;
    // The labels are drawn into a copy, because image_ is kept between paints and a later paint
    // would otherwise start from one with text already on it.
    QImage shown = image_.copy();
    QPainter painter(&shown);
    const QorColorScheme* scheme = global_.GetColorScheme();
    const QorColor text = scheme != nullptr ? scheme->GetColor(QorTimeBar::kText) : QorColor(0, 0, 0, 1);
    painter.setPen(
        QColor(static_cast<int>(text.r * 254), static_cast<int>(text.g * 254), static_cast<int>(text.b * 254)));
    const QFontMetrics metrics(painter.font());
    for (const QorTimeBar::Label& label : layout_.labels) {
        const QString value = QString::fromStdString(label.text);
        painter.drawText(label.column - metrics.horizontalAdvance(value) / 2, 2 + metrics.ascent(), value);
    }
    // Painting on the copy must be finished before the copy is itself drawn onto the widget.
    painter.end();
    QPainter(this).drawImage(placeholder_->pos(), shown);
}

// Turns a pointer position into a zoom, a time change or both. A position that PointerToU refuses
// changes nothing, and neither does a call without the left or right button. The right edge is
// left plus width, since QRect::right() would fall one pixel short of it.
void CQorEditToolBarAnimation::Pointer(Qt::MouseButtons buttons, const QPointF& position) {
    if (animation_ == nullptr)
        return;
    const QRect area = placeholder_->geometry();
    double u = 0;
    if (!QorTimeBar::PointerToU(position.x(), area.left(), area.left() + area.width(), u))
        return;
    bool counted = false;
    if (buttons & Qt::RightButton) {
        QorTimeBar::ZoomAtU(u, animation_->GetStart(), animation_->GetEnd(), state_.first, state_.last);
        counted = true;
    }
    // With both buttons held the zoom has already been applied, so the time is read from the new
    // window.
    if (buttons & Qt::LeftButton) {
        SetCurrentTime(QorTimeBar::TimeAtU(u, state_.first, state_.last));
        counted = true;
    }
    if (!counted)
        return;
    Refresh();
    RefreshScene();
}

void CQorEditToolBarAnimation::mousePressEvent(QMouseEvent* event) {
    // Qt holds the pointer for the widget from press to release, as the capture did.
    Pointer(event->button() & (Qt::LeftButton | Qt::RightButton), event->position());
}

// A move event names no single button, so the held ones are used here, where the press handler
// takes just the button that went down.
void CQorEditToolBarAnimation::mouseMoveEvent(QMouseEvent* event) {
    Pointer(event->buttons() & (Qt::LeftButton | Qt::RightButton), event->position());
}

void CQorEditToolBarAnimation::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void CQorEditToolBarAnimation::keyPressEvent(QKeyEvent* event) {
    // Enter only takes the focus to the bar, so a field being typed in commits.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget::keyPressEvent(event);
}

// The keyed frames are dropped before the id is looked at, so even a message the bar otherwise
// ignores leads to a new collection at the next render. Only a message arriving on the bar's own
// thread during its own send keeps them. The result is 1 for the two ids handled here and 0 for
// others.
int CQorEditToolBarAnimation::OnMessage(int32_t id, int32_t, intptr_t) {
    // Anybody else's message may come with changed keys.
    if (QThread::currentThread() != thread() || sending_ == 0)
        keyedValid_ = false;
    if (id != QOR_MESSAGE_UI_REFRESH && id != QOR_MESSAGE_ANIMATION_UPDATE)
        return 0;
    // Goes first because it needs the old range in state_, which the rendering below overwrites.
    FollowRecord();
    RenderTimeBar();
    update();
    return 1;
}
