#include "editors/animation/CQorEditAnimation.h"

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorMenuItem.h"
#include "command/QorScriptManager.h"
#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "core/QorController.h"
#include "core/QorMath.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorStructAnimation.h"
#include "editors/animation/CQorCurveViewWidget.h"
#include "engine/QorGlobal.h"
#include "ui/QorMenuBuilder.h"
#include "ui/QorQtKeyMap.h"
#include "ui/controls/CQorMultiTree.h"
#include "ui/controls/CQorPushButton.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

namespace {

struct ButtonRow {
    int32_t id;
    const char* label;
    const char* tip;
};

constexpr ButtonRow kSnapButtons[] = {
    {CQorEditAnimation::kTimeSnapNone, "-", "Do not use any snapping in time axis"},
    {CQorEditAnimation::kTimeSnapGrid, "G", "Use grid snapping in time axis"},
    {CQorEditAnimation::kTimeSnapSubGrid, "S", "Use sub-grid snapping in time axis"},
    {CQorEditAnimation::kValueSnapNone, "-", "Do not use any snapping in value axis"},
    {CQorEditAnimation::kValueSnapGrid, "G", "Use grid snapping in value axis"},
    {CQorEditAnimation::kValueSnapSubGrid, "S", "Use sub-grid snapping in value axis"},
};
constexpr ButtonRow kToolButtons[] = {
    {CQorEditAnimation::kAddButton, "Add", "Switch between Inserting or Adding keys"},
    {CQorEditAnimation::kJoinButton, "Join Tang", "Switch between Joined or Disjoined tangents"},
    {CQorEditAnimation::kSplineButton, "Spline", "Compute spline tangent(s)"},
    {CQorEditAnimation::kLineButton, "Line", "Compute line tangent(s)"},
    {CQorEditAnimation::kFlatButton, "Flat", "Compute flat tangent(s)"},
};
constexpr const char* kTimeTip = "Key time";
constexpr const char* kValueTip = "Key value";
constexpr int32_t kInfinityMenuId = 0x311B;
// Closing tells the views and panels to show the scene as it is now.
constexpr int32_t kClosingParam = 1;
constexpr int32_t kBroadcast = 255;
// Key times closer than this make two keys one, which a scene file refuses.
constexpr double kSameKeyTime = 1e-7;
// How near the pointer a mark of the view must be to be picked, in pixels.
constexpr double kPickRadius = 4.0;

double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// Whether single-precision key times keep every key apart.
bool TimesApart(std::vector<float> times) {
    std::sort(times.begin(), times.end());
    for (size_t i = 1; i < times.size(); ++i) {
        if (static_cast<double>(times[i]) - static_cast<double>(times[i - 1]) < kSameKeyTime)
            return false;
    }
    return true;
}

std::vector<float> KeyTimes(const QorController& channel) {
    std::vector<float> times;
    for (int i = 0; i < channel.GetKeyCount(); ++i)
        times.push_back(channel.GetKey(i)->GetTime());
    return times;
}

// The tree's 18 × 15 item images, drawn here: a tinted tab for headings, a dot for channels, whose
// text colour already tells them apart.
QIcon TreeImage(std::map<int32_t, QIcon>& cache, int32_t image) {
    const auto found = cache.find(image);
    if (found != cache.end())
        return found->second;
    QPixmap pixmap(18, 15);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool channel =
        image == QorChannelTreeItem::kImageChannelOther || image == QorChannelTreeItem::kImageChannelBool ||
        image == QorChannelTreeItem::kImageChannelInt || image == QorChannelTreeItem::kImageChannelReal;
    const QColor tint = QColor::fromHsv((image * 47) % 360, 120, 200);
    painter.setPen(tint.darker(160));
    painter.setBrush(tint);
    if (channel)
        painter.drawEllipse(QRectF(5.5, 3.5, 8, 8));
    else
        painter.drawRoundedRect(QRectF(2.5, 2.5, 13, 10), 2, 2);
    painter.end();
    return cache.emplace(image, QIcon(pixmap)).first->second;
}

QString FieldText(double value) {
    return QString::number(value, 'g', 10);
}

} // namespace

CQorEditAnimation::CQorEditAnimation(QorGlobal& global, const QorCommandTable& commands, QWidget* parent)
    : QWidget(parent, Qt::Window), global_(global), commands_(commands) {
    setWindowTitle(kCaption);
    setFocusPolicy(Qt::StrongFocus);
    BuildLayout();
    global_.GetBus().AddClient(this);
    RebuildChannelTree();
    SetTimeSnapping(1);
    SetValueSnapping(2);
    resize(900, 420);
}

CQorEditAnimation::~CQorEditAnimation() {
    global_.GetBus().RemoveClient(this);
    // Hiding the window on its way out takes the focus from an edit, which would commit into a view
    // that is gone: the controls go first, deaf to the editor.
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        child->disconnect(this);
        child->removeEventFilter(this);
    }
    tree_->viewport()->removeEventFilter(this);
    removeEventFilter(this);
    qDeleteAll(children);
}

void CQorEditAnimation::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (QorMenuItem* menu = global_.GetMenu(1)) {
        menuBar_ = QorMenuBuilder::BuildMenuBar(*menu, commands_);
        menuBar_->setParent(this);
        outer->setMenuBar(menuBar_);
        // The view starts without infinity, so its mark does too.
        for (QAction* action : menuBar_->findChildren<QAction*>()) {
            if (QorMenuBuilder::CommandIdOf(action) == kInfinityMenuId)
                action->setChecked(false);
        }
        connect(menuBar_, &QMenuBar::triggered, this, [this](QAction* action) {
            const int32_t id = QorMenuBuilder::CommandIdOf(action);
            if (id >= 0)
                RunCommand(id);
        });
    }

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(body);
    tree_ = new CQorMultiTree(this);
    tree_->setObjectName("channelTree");
    tree_->setFixedWidth(255);
    tree_->SetAlwaysShowSelection(true);
    body->addWidget(tree_);
    connect(tree_, &CQorMultiTree::Notify, this, [this](int code, QTreeWidgetItem*, bool, bool*) {
        if (code == CQorMultiTree::kClick)
            Redraw();
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { DoubleClicked(item); });

    auto* right = new QVBoxLayout;
    right->setContentsMargins(4, 2, 2, 2);
    body->addLayout(right, 1);
    auto* bar = new QHBoxLayout;
    right->addLayout(bar);
    auto* snaps = new QGridLayout;
    snaps->setSpacing(1);
    bar->addLayout(snaps);
    for (size_t i = 0; i < std::size(kSnapButtons); ++i) {
        const ButtonRow& row = kSnapButtons[i];
        auto* button = new CQorPushButton(row.label, this, row.id);
        button->setToolTip(row.tip);
        button->setFixedSize(22, 20);
        buttons_[row.id] = button;
        snaps->addWidget(button, static_cast<int>(i / 3), static_cast<int>(i % 3));
        connect(button, &QPushButton::clicked, this, [this, id = row.id] {
            switch (id) {
            case kTimeSnapNone:
                SetTimeSnapping(0);
                break;
            case kTimeSnapGrid:
                SetTimeSnapping(1);
                break;
            case kTimeSnapSubGrid:
                SetTimeSnapping(2);
                break;
            case kValueSnapNone:
                SetValueSnapping(0);
                break;
            case kValueSnapGrid:
                SetValueSnapping(1);
                break;
            default:
                SetValueSnapping(2);
                break;
            }
        });
    }
    auto* fields = new QGridLayout;
    bar->addLayout(fields);
    timeEdit_ = new QLineEdit(this);
    timeEdit_->setObjectName("timeEdit");
    timeEdit_->setToolTip(kTimeTip);
    valueEdit_ = new QLineEdit(this);
    valueEdit_->setObjectName("valueEdit");
    valueEdit_->setToolTip(kValueTip);
    for (QLineEdit* edit : {timeEdit_, valueEdit_})
        edit->setFixedWidth(90);
    fields->addWidget(new QLabel("Time", this), 0, 0);
    fields->addWidget(timeEdit_, 0, 1);
    fields->addWidget(new QLabel("Value", this), 1, 0);
    fields->addWidget(valueEdit_, 1, 1);
    connect(timeEdit_, &QLineEdit::editingFinished, this, &CQorEditAnimation::CommitTime);
    connect(valueEdit_, &QLineEdit::editingFinished, this, &CQorEditAnimation::CommitValue);

    for (const ButtonRow& row : kToolButtons) {
        auto* button = new CQorPushButton(row.label, this, row.id);
        button->setToolTip(row.tip);
        buttons_[row.id] = button;
        bar->addWidget(button);
    }
    bar->addStretch(1);
    connect(buttons_[kAddButton], &QPushButton::clicked, this, [this] { ToggleInsertMode(); });
    connect(buttons_[kJoinButton], &QPushButton::clicked, this, [this] { JoinOrBreak(); });
    connect(buttons_[kSplineButton], &QPushButton::clicked, this, [this] { RunLine("AniEditor.tangents -spline"); });
    connect(buttons_[kLineButton], &QPushButton::clicked, this, [this] { RunLine("AniEditor.tangents -linear"); });
    connect(buttons_[kFlatButton], &QPushButton::clicked, this, [this] { RunLine("AniEditor.tangents -flat"); });

    curve_ = new CQorCurveViewWidget(view_, this);
    curve_->setObjectName("curveView");
    right->addWidget(curve_, 1);
    connect(curve_, &CQorCurveViewWidget::RenderRequested, this, &CQorEditAnimation::Redraw);
    connect(curve_, &CQorCurveViewWidget::Picked, this, &CQorEditAnimation::Picked);

    // Keys pressed anywhere but in the two edits go to the editor's own keys first.
    for (QObject* watched : std::initializer_list<QObject*>{this, tree_, tree_->viewport(), curve_})
        watched->installEventFilter(this);
    for (const auto& [id, button] : buttons_)
        button->installEventFilter(this);
    if (menuBar_ != nullptr)
        menuBar_->installEventFilter(this);
}

CQorPushButton* CQorEditAnimation::GetButton(int32_t id) const {
    const auto found = buttons_.find(id);
    return found != buttons_.end() ? found->second : nullptr;
}

// --- Channel tree ---

void CQorEditAnimation::SetTreeOptions(const QorChannelTreeOptions& options) {
    options_ = options;
    RebuildChannelTree();
}

void CQorEditAnimation::AddItems(QTreeWidgetItem* parent, const QorChannelTreeItem& model) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, QString::fromStdString(model.text));
    item->setData(0, kImageRole, model.image);
    item->setIcon(0, TreeImage(images_, model.image));
    tree_->SetItemObject(item, model.isChannel ? static_cast<quintptr>(model.handle.track + 1) : 0,
                         static_cast<int64_t>(model.color), model.nodeId >= 0 ? model.sortRank : -1);
    if (model.isChannel)
        channels_.insert(item, model.handle);
    for (const QorChannelTreeItem& child : model.children)
        AddItems(item, child);
    if (model.expanded)
        item->setExpanded(true);
    if (model.selected) {
        tree_->SelectItem(item);
        tree_->FocusItem(item);
    }
}

void CQorEditAnimation::RebuildChannelTree() {
    channels_.clear();
    tree_->clear();
    tree_->RemoveAllObjectNames();
    AddItems(nullptr, BuildChannelTree(global_, options_));
    if (selection_.kind != QorCurveView::kSelectNone)
        tree_->SetItemBold(ItemOf(selection_.channel), true);
}

QorChannelHandle CQorEditAnimation::ChannelOf(const QTreeWidgetItem* item) const {
    return channels_.value(item, QorChannelHandle{});
}

QTreeWidgetItem* CQorEditAnimation::ItemOf(const QorChannelHandle& channel) const {
    for (auto it = channels_.cbegin(); it != channels_.cend(); ++it) {
        if (it.value() == channel)
            return const_cast<QTreeWidgetItem*>(it.key());
    }
    return nullptr;
}

QorController* CQorEditAnimation::Resolve(const QorChannelHandle& channel) const {
    return ResolveChannel(global_, channel);
}

// --- Drawing ---

void CQorEditAnimation::Redraw() {
    // A key that is gone (an undo of the channel, a deletion) is no longer active.
    if (selection_.kind >= QorCurveView::kSelectKey && selection_.kind <= QorCurveView::kSelectOutTangent &&
        ActiveKey() == nullptr)
        ClearSelection();
    std::vector<QorCurveView::Channel> channels;
    for (QTreeWidgetItem* item = tree_->GetFirstSelectedItem(); item != nullptr;
         item = tree_->GetNextSelectedItem(item)) {
        const auto found = channels_.constFind(item);
        if (found != channels_.constEnd())
            channels.push_back({found.value(), Resolve(found.value())});
    }
    const QorCurveView::Grid grid = global_.GetAnimationGrid() != nullptr
                                        ? QorCurveView::Grid::From(*global_.GetAnimationGrid())
                                        : QorCurveView::Grid();
    const QorCurveView::Colors colors = global_.GetColorScheme() != nullptr
                                            ? QorCurveView::Colors::From(*global_.GetColorScheme())
                                            : QorCurveView::Colors();
    const double time = global_.GetAnimation() != nullptr ? global_.GetAnimation()->GetCurrentTime() : 0.0;
    const QSize size = curve_->ImageSize();
    curve_->SetTextColor(colors.text);
    view_.Render(size.width(), size.height(), grid, display_, colors, selection_, channels, time);
    WriteFields();
    curve_->repaint();
}

void CQorEditAnimation::Picked(const QPoint& pixel) {
    const QorCurveView::HitRecord* best = nullptr;
    double bestDistance = kPickRadius;
    for (const QorCurveView::HitRecord& hit : view_.GetHits()) {
        const double dx = view_.ViewToColumn(hit.x) - pixel.x();
        const double dy = view_.ViewToRow(hit.y) - pixel.y();
        const double distance = std::hypot(dx, dy);
        // Keys and handles before the curve points they sit on.
        if (distance <= bestDistance && (best == nullptr || distance < bestDistance || hit.kind < best->kind)) {
            best = &hit;
            bestDistance = distance;
        }
    }
    if (best == nullptr)
        Select(QorCurveView::kSelectNone, {}, -1);
    else if (best->kind == QorCurveView::kHitCurve)
        Select(QorCurveView::kSelectChannel, best->channel, -1);
    else
        Select(best->kind, best->channel, best->key);
    Redraw();
}

// --- Selection ---

void CQorEditAnimation::ClearSelection() {
    selection_ = {};
}

QorControllerKey* CQorEditAnimation::ActiveKey() const {
    QorController* channel = Resolve(selection_.channel);
    return channel != nullptr ? channel->GetKey(selection_.key) : nullptr;
}

void CQorEditAnimation::Select(int32_t kind, const QorChannelHandle& channel, int32_t key) {
    if (selection_.kind != QorCurveView::kSelectNone)
        tree_->SetItemBold(ItemOf(selection_.channel), false);
    selection_ = {kind, channel, kind == QorCurveView::kSelectChannel ? -1 : key};
    if (kind == QorCurveView::kSelectNone)
        return;
    QorController* track = Resolve(channel);
    timeLow_ = -kTimeLimit;
    timeHigh_ = kTimeLimit;
    valueLow_ = track != nullptr ? track->GetMinimum() : 0.0;
    valueHigh_ = track != nullptr ? track->GetMaximum() : 0.0;
    if (track != nullptr && track->GetKeyCount() > 0) {
        if (kind == QorCurveView::kSelectChannel) {
            double tmin = track->GetKey(0)->GetTime();
            double tmax = tmin;
            double vmin = track->GetKey(0)->GetValue();
            double vmax = vmin;
            for (int i = 1; i < track->GetKeyCount(); ++i) {
                const QorControllerKey* k = track->GetKey(i);
                tmin = std::min<double>(tmin, k->GetTime());
                tmax = std::max<double>(tmax, k->GetTime());
                vmin = std::min(vmin, k->GetValue());
                vmax = std::max(vmax, k->GetValue());
            }
            const double t0 = track->GetKey(0)->GetTime();
            const double v0 = track->GetKey(0)->GetValue();
            timeLow_ = -kTimeLimit + (t0 - tmin);
            timeHigh_ = kTimeLimit - (tmax - t0);
            valueLow_ = track->GetMinimum() + (v0 - vmin);
            valueHigh_ = track->GetMaximum() - (vmax - v0);
            timeField_ = QorMath::RoundTo3Decimals(t0);
            valueField_ = QorMath::RoundTo3Decimals(v0);
        } else if (const QorControllerKey* active = track->GetKey(key)) {
            // A key stays a little inside its neighbours, so that two keys never become one.
            if (const QorControllerKey* before = track->GetKey(key - 1))
                timeLow_ = before->GetTime() + kNeighbourMargin;
            if (const QorControllerKey* after = track->GetKey(key + 1))
                timeHigh_ = after->GetTime() - kNeighbourMargin;
            timeField_ = QorMath::RoundTo3Decimals(active->GetTime());
            if (kind == QorCurveView::kSelectKey)
                valueField_ = QorMath::RoundTo3Decimals(active->GetValue());
            else if (kind == QorCurveView::kSelectInTangent)
                valueField_ = QorMath::RoundTo3Decimals(-Degrees(std::atan(active->GetInSlope())));
            else
                valueField_ = QorMath::RoundTo3Decimals(Degrees(std::atan(active->GetOutSlope())));
        }
    }
    WriteFields();
    tree_->SetItemBold(ItemOf(channel), true);
}

void CQorEditAnimation::DoubleClicked(QTreeWidgetItem* item) {
    if (item == nullptr)
        return;
    const auto found = channels_.constFind(item);
    if (found != channels_.constEnd())
        Select(QorCurveView::kSelectChannel, found.value(), -1);
    else
        Select(QorCurveView::kSelectNone, {}, -1);
    Redraw();
}

// --- Key fields ---

void CQorEditAnimation::ReadFields() {
    bool ok = false;
    double value = timeEdit_->text().trimmed().toDouble(&ok);
    if (ok && std::isfinite(value))
        timeField_ = value;
    value = valueEdit_->text().trimmed().toDouble(&ok);
    if (ok && std::isfinite(value))
        valueField_ = value;
}

void CQorEditAnimation::WriteFields() {
    timeEdit_->setText(FieldText(timeField_));
    valueEdit_->setText(FieldText(valueField_));
}

void CQorEditAnimation::RecordChange(QorController& channel) {
    channel.RecordChangeForUndo();
}

void CQorEditAnimation::AnimationChanged() {
    global_.GetBus().SendFromClient(this, QOR_MESSAGE_ANIMATION_UPDATE, kBroadcast, 0);
}

void CQorEditAnimation::CommitTime() {
    ReadFields();
    if (timeLow_ <= timeHigh_)
        timeField_ = std::clamp(timeField_, timeLow_, timeHigh_);
    QorController* channel = Resolve(selection_.channel);
    if (channel != nullptr && channel->GetKeyCount() > 0) {
        std::vector<float> times = KeyTimes(*channel);
        bool change = false;
        if (selection_.kind == QorCurveView::kSelectChannel) {
            const float shift = static_cast<float>(timeField_ - channel->GetKey(0)->GetTime());
            for (float& t : times)
                t += shift;
            change = shift != 0.0f;
        } else if (selection_.kind == QorCurveView::kSelectKey && ActiveKey() != nullptr) {
            times[static_cast<size_t>(selection_.key)] = static_cast<float>(timeField_);
            change = times[static_cast<size_t>(selection_.key)] != ActiveKey()->GetTime();
        }
        if (change && TimesApart(times)) {
            RecordChange(*channel);
            for (int i = 0; i < channel->GetKeyCount(); ++i)
                channel->GetKey(i)->SetTime(times[static_cast<size_t>(i)]);
            AnimationChanged();
        }
    }
    WriteFields();
    Redraw();
}

void CQorEditAnimation::CommitValue() {
    ReadFields();
    const int32_t kind = selection_.kind;
    if (kind == QorCurveView::kSelectKey || kind == QorCurveView::kSelectChannel) {
        if (valueLow_ <= valueHigh_)
            valueField_ = std::clamp(valueField_, valueLow_, valueHigh_);
    } else if (kind == QorCurveView::kSelectInTangent || kind == QorCurveView::kSelectOutTangent) {
        valueField_ = std::clamp(valueField_, -90.0, 90.0);
    }
    QorController* channel = Resolve(selection_.channel);
    QorControllerKey* key = ActiveKey();
    if (channel != nullptr && channel->GetKeyCount() > 0 && kind != QorCurveView::kSelectNone &&
        (kind == QorCurveView::kSelectChannel || key != nullptr)) {
        // The values the commit gives, so that a commit that changes nothing records nothing.
        std::vector<double> values;
        float slope = 0.0f;
        bool change = false;
        switch (kind) {
        case QorCurveView::kSelectChannel: {
            const double shift = valueField_ - channel->GetKey(0)->GetValue();
            for (int i = 0; i < channel->GetKeyCount(); ++i)
                values.push_back(channel->GetKey(i)->GetValue() + shift);
            change = shift != 0.0;
            break;
        }
        case QorCurveView::kSelectKey:
            change = key->GetValue() != valueField_;
            break;
        case QorCurveView::kSelectInTangent:
            slope = static_cast<float>(std::tan(Radians(-valueField_)));
            change = key->GetInSlope() != slope;
            break;
        default:
            slope = static_cast<float>(std::tan(Radians(valueField_)));
            change = key->GetOutSlope() != slope;
            break;
        }
        if (change) {
            RecordChange(*channel);
            if (kind == QorCurveView::kSelectChannel) {
                for (int i = 0; i < channel->GetKeyCount(); ++i)
                    channel->GetKey(i)->SetValue(values[static_cast<size_t>(i)]);
            } else if (kind == QorCurveView::kSelectKey) {
                key->SetValue(valueField_);
            } else if (kind == QorCurveView::kSelectInTangent) {
                key->SetInSlope(slope);
            } else {
                key->SetOutSlope(slope);
            }
            AnimationChanged();
        }
    }
    WriteFields();
    Redraw();
}

// --- Buttons ---

void CQorEditAnimation::SetTimeSnapping(int32_t mode) {
    timeSnapping_ = mode;
    buttons_[kTimeSnapNone]->SetPressedLook(mode == 0);
    buttons_[kTimeSnapGrid]->SetPressedLook(mode == 1);
    buttons_[kTimeSnapSubGrid]->SetPressedLook(mode == 2);
}

void CQorEditAnimation::SetValueSnapping(int32_t mode) {
    valueSnapping_ = mode;
    buttons_[kValueSnapNone]->SetPressedLook(mode == 0);
    buttons_[kValueSnapGrid]->SetPressedLook(mode == 1);
    buttons_[kValueSnapSubGrid]->SetPressedLook(mode == 2);
}

void CQorEditAnimation::ToggleInsertMode() {
    insertMode_ = !insertMode_;
    buttons_[kAddButton]->SetPressedLook(insertMode_);
    buttons_[kAddButton]->setText(insertMode_ ? "Insert" : "Add");
}

void CQorEditAnimation::JoinOrBreak() {
    QorController* channel = Resolve(selection_.channel);
    if (channel == nullptr || channel->GetKeyCount() == 0)
        return;
    const int32_t kind = selection_.kind;
    if (kind >= QorCurveView::kSelectKey && kind <= QorCurveView::kSelectOutTangent) {
        QorControllerKey* key = ActiveKey();
        if (key == nullptr)
            return;
        RecordChange(*channel);
        key->SetReserved(key->GetReserved() ^ kKeyJoined);
        buttons_[kJoinButton]->SetPressedLook((key->GetReserved() & kKeyJoined) == 0);
        AnimationChanged();
    } else if (kind == QorCurveView::kSelectChannel) {
        const bool joined = (channel->GetKey(0)->GetReserved() & kKeyJoined) != 0;
        RecordChange(*channel);
        for (int i = 0; i < channel->GetKeyCount(); ++i) {
            QorControllerKey* key = channel->GetKey(i);
            key->SetReserved(joined ? key->GetReserved() & ~kKeyJoined : key->GetReserved() | kKeyJoined);
        }
        buttons_[kJoinButton]->SetPressedLook(joined);
        AnimationChanged();
    }
    Redraw();
}

void CQorEditAnimation::RunLine(const char* line) {
    global_.GetScriptManager().Execute(QorString(line));
}

void CQorEditAnimation::RunCommand(int32_t commandId) {
    if (const QorCommand* command = commands_.FindById(commandId))
        global_.GetScriptManager().Execute(command->GetScript());
}

// --- Keys ---

bool CQorEditAnimation::RoutesKeys(QObject* watched) const {
    return watched != timeEdit_ && watched != valueEdit_;
}

bool CQorEditAnimation::HandleKey(QKeyEvent& event, bool run) {
    const int key = event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (run) {
            // A key field that had the focus commits as it loses it.
            setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (run)
            close();
        return true;
    }
    const QorQtKeyMap::KeyPress press = QorQtKeyMap::FromEvent(event);
    if (press.virtualKey < 0)
        return false;
    const QorCommand* command = commands_.FindByKey(kKeyScope, press.virtualKey, press.ctrl, press.alt, press.shift);
    if (command == nullptr)
        return false;
    if (run)
        global_.GetScriptManager().Execute(command->GetScript());
    return true;
}

bool CQorEditAnimation::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && RoutesKeys(watched)) {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (event->type() == QEvent::ShortcutOverride) {
            // Claimed here, the key never reaches the main window's shortcuts.
            if (HandleKey(key, false)) {
                event->accept();
                return true;
            }
            return false;
        }
        if (HandleKey(key, true))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- Bus and closing ---

int CQorEditAnimation::OnMessage(int32_t id, int32_t param, intptr_t data) {
    switch (id) {
    case QOR_MESSAGE_WORLD_NODE_ADDED:
    case QOR_MESSAGE_WORLD_NODE_DELETED:
    case QOR_MESSAGE_WORLD_NODE_CHANGED:
    case QOR_MESSAGE_MODIFIER_ADDED:
    case QOR_MESSAGE_MODIFIER_DELETED:
    case QOR_MESSAGE_MODIFIER_CHANGED:
    case QOR_MESSAGE_SURFACE_ADDED:
    case QOR_MESSAGE_SURFACE_DELETED:
    case QOR_MESSAGE_SURFACE_CHANGED:
        ClearSelection();
        RebuildChannelTree();
        Redraw();
        return 1;
    case QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE:
    case QOR_MESSAGE_UI_REFRESH:
    case QOR_MESSAGE_ANIMATION_SETTIME:
        Redraw();
        return 1;
    default:
        return 0;
    }
}

void CQorEditAnimation::closeEvent(QCloseEvent* event) {
    QorMessageManager& bus = global_.GetBus();
    bus.SendFromClient(this, QOR_MESSAGE_ANIMATION_SETTIME, kBroadcast, 0);
    for (int32_t id : {QOR_MESSAGE_UI_VIEW_UPDATE, QOR_MESSAGE_UI_XFORM_UPDATE, QOR_MESSAGE_UI_MODIFIER_UPDATE,
                       QOR_MESSAGE_UI_CONSTRAIN_UPDATE})
        bus.SendFromClient(this, id, kClosingParam, 0);
    // No redraw of a closing window from the bus.
    bus.RemoveClient(this);
    QWidget::closeEvent(event);
}
