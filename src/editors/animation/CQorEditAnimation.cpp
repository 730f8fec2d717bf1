/*
 * Runs the animation editor window: a channel tree, a curve view, two key fields and buttons, all
 * acting on one selection. Mouse gestures, committed fields and script words change the resolved
 * QorController after RecordChange has stored its former state; Redraw then renders and
 * AnimationChanged tells the bus. Menu commands, keys and the tangent buttons run script lines,
 * whose "anieditor" words come back to ExecuteCommand. The selection holds a channel handle and a
 * key number, not pointers, so it is resolved again before keys are touched. Bus messages relist
 * the tree or drop the selection when the scene changes.
 */
#include "editors/animation/CQorEditAnimation.h"

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorMenuItem.h"
#include "command/QorScriptContext.h"
#include "command/QorScriptManager.h"
#include "command/QorScriptProcessor.h"
#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "core/QorController.h"
#include "core/QorMath.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorStructAnimation.h"
#include "editors/animation/CQorCurveViewWidget.h"
#include "editors/animation/QorChannelTreeModel.h"
#include "engine/QorGlobal.h"
#include "ui/QorMenuBuilder.h"
#include "ui/QorQtKeyMap.h"
#include "ui/bars/QorToolBarIcons.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorMultiTreeView.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorPushButton.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// One row of the button tables. The id is the button's place in buttons_ and, for the snap
// buttons, also picks the case run on a click.
struct AnimationButton {
    int32_t id;
    // The pictogram (QorToolBarIcons::GlyphIcon).
    const char* icon;
    const char* tip;
};

// BuildLayout places these by position, row i / 3 and column i % 3: index 5 lands in row 1, column
// 2. The three time modes must stay first to fill the upper row.
constexpr AnimationButton kSnapButtons[] = {
    {CQorEditAnimation::kTimeSnapNone, "timeSnapNone", "Do not use any snapping in time axis"},
    {CQorEditAnimation::kTimeSnapGrid, "timeSnapGrid", "Use grid snapping in time axis"},
    {CQorEditAnimation::kTimeSnapSubGrid, "timeSnapSubGrid", "Use sub-grid snapping in time axis"},
    {CQorEditAnimation::kValueSnapNone, "valueSnapNone", "Do not use any snapping in value axis"},
    {CQorEditAnimation::kValueSnapGrid, "valueSnapGrid", "Use grid snapping in value axis"},
    {CQorEditAnimation::kValueSnapSubGrid, "valueSnapSubGrid", "Use sub-grid snapping in value axis"},
};
// Added to the bar in this order. Their clicks are connected by id after the loop in BuildLayout,
// so a new row here needs its own connect there.
constexpr AnimationButton kToolButtons[] = {
    {CQorEditAnimation::kAddButton, "keyAdd", "Switch between Inserting or Adding keys"},
    {CQorEditAnimation::kJoinButton, "tangentsBroken", "Switch between Joined or Disjoined tangents"},
    {CQorEditAnimation::kSplineButton, "tangentSpline", "Compute spline tangent(s)"},
    {CQorEditAnimation::kLineButton, "tangentLine", "Compute line tangent(s)"},
    {CQorEditAnimation::kFlatButton, "tangentFlat", "Compute flat tangent(s)"},
};
constexpr const char* kTimeTip = "Key time";
constexpr const char* kValueTip = "Key value";
// The same menu item as kMarkInfinity further down; BuildLayout needs it before that constant is
// declared.
constexpr int32_t kInfinityMenuId = 0x311B;
// The menu's radio sets: keys, tangents, before and after the keys, quality.
const std::vector<int32_t> kRadioSets[] = {
    {0x3114, 0x3115, 0x3116}, {0x3117, 0x3118, 0x3119}, {0x3130, 0x3131}, {0x3132, 0x3133}, {0x3134, 0x3135, 0x3136}};
// Closing tells the views and panels to show the scene as it is now.
constexpr int32_t kClosingParam = 1;

// Keys store slopes while the value field shows degrees: a slope of 1 reads 45, since atan(1) is a
// quarter of pi.
double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// A copy that CommitTime edits and tests with TimesApart before it touches a key, so that a
// refused move leaves the channel as it was.
std::vector<float> KeyTimes(const QorController& channel) {
    std::vector<float> times;
    for (int i = 0; i < channel.GetKeyCount(); ++i)
        times.push_back(channel.GetKey(i)->GetTime());
    return times;
}

// The tree's 18 × 15 item images, drawn here: a tinted tab for headings, a dot for channels, whose
// text colour already tells them apart.
QIcon TreeImage(std::map<int32_t, QIcon>& cache, int32_t image) {
    // An image is drawn on its first request only; later requests get the icon kept in the cache.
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
    // The hue follows from the image number in steps of 47 degrees: image 1 gives 47, image 8
    // gives 376 % 360 = 16.
    const QColor tint = QColor::fromHsv((image * 47) % 360, 120, 200);
    painter.setPen(tint.darker(160));
    painter.setBrush(tint);
    if (channel)
        painter.drawEllipse(QRectF(5.5, 3.5, 8, 8));
    else
        painter.drawRoundedRect(QRectF(2.5, 2.5, 13, 10), 2, 2);
    // Painting ends here so that the icon is made from a finished pixmap.
    painter.end();
    return cache.emplace(image, QIcon(pixmap)).first->second;
}

QString FieldText(double value) {
    return QString::number(value, 'g', 10);
}

// The editor behind the "anieditor" class word.
class EditorWords : public QorScriptClassObject {
public:
    explicit EditorWords(CQorEditAnimation& editor) : editor_(editor) {}
    int ScriptCommand(QorScriptContext& context) override { return editor_.ExecuteCommand(context); }

private:
    // A plain reference, so the script processor must drop this object before the editor is gone;
    // LetGo sees to that.
    CQorEditAnimation& editor_;
};

} // namespace

// The order of the steps matters: BuildLayout makes the model, the tree and the buttons that
// RebuildChannelTree and the two snapping setters then use. Qt::Window makes this a window of its
// own even when it has a parent.
CQorEditAnimation::CQorEditAnimation(QorGlobal& global, const QorCommandTable& commands, QWidget* parent)
    : QWidget(parent, Qt::Window), global_(global), commands_(commands) {
    // A window that runs out of memory part-way is not made: what it took so far (its place on the
    // bus, the class words it answers) goes as its destructor lets it go.
    try {
        setWindowTitle(kCaption);
        setFocusPolicy(Qt::StrongFocus);
        BuildLayout();
        words_ = std::make_unique<EditorWords>(*this);
        global_.GetScriptManager().GetProcessor().SetClassObject(ClassAniEditor, words_.get());
        global_.GetBus().AddClient(this);
        RebuildChannelTree();
        SetTimeSnapping(1);
        SetValueSnapping(2);
        resize(900, 420);
    } catch (...) {
        // C++ does not run the destructor of an object whose constructor threw, so the same
        // clean-up is called here by hand.
        LetGo();
        throw;
    }
}

CQorEditAnimation::~CQorEditAnimation() {
    LetGo();
}

// Shared by the destructor and the failed constructor, so it has to cope with a window built only
// in part, which is why tree_ is tested for null.
void CQorEditAnimation::LetGo() {
    QorScriptProcessor& processor = global_.GetScriptManager().GetProcessor();
    // The class words are cleared only while they still lead to this window's object; if another
    // object has taken them over, it keeps them.
    if (processor.GetClassObject(ClassAniEditor) == words_.get())
        processor.SetClassObject(ClassAniEditor, nullptr);
    global_.GetBus().RemoveClient(this);
    // Hiding the window on its way out takes the focus from an edit, which would commit into a view
    // that is gone: the controls go first, deaf to the editor.
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        child->disconnect(this);
        child->removeEventFilter(this);
    }
    // The viewport is a child of the tree and not of the window, so the loop over the direct
    // children did not reach it.
    if (tree_ != nullptr)
        tree_->viewport()->removeEventFilter(this);
    removeEventFilter(this);
    // The widgets are deleted while the editor's members still exist, not later in QWidget's
    // destructor. The model is no widget and stays behind for QObject to delete, so the tree goes
    // before the model it shows.
    qDeleteAll(children);
    tree_ = nullptr;
}

// Called once, by the constructor. The event filters are installed at the end, when the widgets
// they watch have been made.
void CQorEditAnimation::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // There may be no such menu; code that uses menuBar_ later therefore tests it for null first.
    if (QorMenuItem* menu = global_.GetMenu(1)) {
        menuBar_ = QorMenuBuilder::BuildMenuBar(*menu, commands_);
        menuBar_->setParent(this);
        outer->setMenuBar(menuBar_);
        // The view starts without infinity, so its mark does too.
        for (QAction* action : menuBar_->findChildren<QAction*>()) {
            if (QorMenuBuilder::CommandIdOf(action) == kInfinityMenuId)
                action->setChecked(false);
        }
        // Each radio set of the menu shows its one choice, as radio items.
        for (const std::vector<int32_t>& set : kRadioSets) {
            // An exclusive group takes the mark off the other items when one is checked. The click
            // does this before its command runs, so RunCommand has ShowMarks correct it if the
            // command fails.
            auto* group = new QActionGroup(menuBar_);
            group->setExclusive(true);
            for (QAction* action : menuBar_->findChildren<QAction*>())
                if (std::find(set.begin(), set.end(), QorMenuBuilder::CommandIdOf(action)) != set.end()) {
                    action->setCheckable(true);
                    group->addAction(action);
                }
        }
        // One connection serves the whole bar, submenus included; an action with a negative id
        // runs nothing.
        connect(menuBar_, &QMenuBar::triggered, this, [this](QAction* action) {
            const int32_t id = QorMenuBuilder::CommandIdOf(action);
            if (id >= 0)
                RunCommand(id);
        });
    }

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(body);
    model_ = new QorChannelTreeModel([this](int32_t image) { return TreeImage(images_, image); }, this);
    tree_ = new CQorMultiTreeView(this);
    tree_->setObjectName("channelTree");
    tree_->setFixedWidth(255);
    tree_->SetAlwaysShowSelection(true);
    tree_->setModel(model_);
    body->addWidget(tree_);
    // A click can change which rows are selected, and so which curves are drawn. It leaves the
    // active item alone; a double click sets that.
    connect(tree_, &CQorMultiTreeView::Notify, this, [this](int code, const QModelIndex&) {
        if (code == CQorMultiTreeView::kClick)
            Redraw();
    });
    connect(tree_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { DoubleClicked(index); });

    auto* right = new QVBoxLayout;
    right->setContentsMargins(4, 2, 2, 2);
    body->addLayout(right, 1);
    auto* bar = new QHBoxLayout;
    right->addLayout(bar);
    auto* snaps = new QGridLayout;
    snaps->setSpacing(1);
    bar->addLayout(snaps);
    for (size_t i = 0; i < std::size(kSnapButtons); ++i) {
        const AnimationButton& row = kSnapButtons[i];
        auto* button = new CQorPushButton(QString(), this, row.id);
        button->setIcon(QorToolBarIcons::GlyphIcon(row.icon));
        button->setToolTip(row.tip);
        button->setFixedSize(22, 20);
        buttons_[row.id] = button;
        snaps->addWidget(button, static_cast<int>(i / 3), static_cast<int>(i % 3));
        // The clicks go through the setters and never write the mode directly, because the setters
        // also give the chosen button its pressed look and release the other two.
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
            // Of the six ids in the table only kValueSnapSubGrid is left for this case.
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
    // Qt sends editingFinished on Return and on loss of focus, so HandleKey can commit a field
    // just by moving the focus away.
    connect(timeEdit_, &QLineEdit::editingFinished, this, &CQorEditAnimation::CommitTime);
    connect(valueEdit_, &QLineEdit::editingFinished, this, &CQorEditAnimation::CommitValue);

    for (const AnimationButton& row : kToolButtons) {
        auto* button = new CQorPushButton(QString(), this, row.id);
        button->setIcon(QorToolBarIcons::GlyphIcon(row.icon));
        button->setIconSize(QSize(20, 20));
        button->setFixedSize(26, 24);
        button->setToolTip(row.tip);
        buttons_[row.id] = button;
        bar->addWidget(button);
    }
    bar->addStretch(1);
    // The first two act directly on the editor. The tangent buttons run script lines, so they take
    // the same path as the words in a script.
    connect(buttons_[kAddButton], &QPushButton::clicked, this, [this] { ToggleInsertMode(); });
    connect(buttons_[kJoinButton], &QPushButton::clicked, this, [this] { JoinOrBreak(); });
    connect(buttons_[kSplineButton], &QPushButton::clicked, this, [this] { RunLine("AniEditor.tangents -spline"); });
    connect(buttons_[kLineButton], &QPushButton::clicked, this, [this] { RunLine("AniEditor.tangents -linear"); });
    connect(buttons_[kFlatButton], &QPushButton::clicked, this, [this] { RunLine("AniEditor.tangents -flat"); });

    curve_ = new CQorCurveViewWidget(view_, this);
    curve_->setObjectName("curveView");
    right->addWidget(curve_, 1);
    connect(curve_, &CQorCurveViewWidget::RenderRequested, this, &CQorEditAnimation::Redraw);
    // Without tracking, Qt sends moves only while a button is held, and the pointer could not show
    // what lies under it.
    curve_->setMouseTracking(true);

    // Keys pressed anywhere but in the two edits go to the editor's own keys first.
    for (QObject* watched : std::initializer_list<QObject*>{this, tree_, tree_->viewport(), curve_})
        watched->installEventFilter(this);
    for (const auto& [id, button] : buttons_)
        button->installEventFilter(this);
    if (menuBar_ != nullptr)
        menuBar_->installEventFilter(this);
}

// Uses find and not the index operator, which would add a null entry to the map for an unknown id.
CQorPushButton* CQorEditAnimation::GetButton(int32_t id) const {
    const auto found = buttons_.find(id);
    return found != buttons_.end() ? found->second : nullptr;
}

// --- Channel tree ---

void CQorEditAnimation::SetTreeOptions(const QorChannelTreeOptions& options) {
    options_ = options;
    RebuildChannelTree();
}

// Lists the scene anew with the current options. It replaces the rows, so model indexes taken
// before are void, and it does not draw the curves: callers that need this call Redraw afterwards.
void CQorEditAnimation::RebuildChannelTree() {
    FillChannelTree(BuildChannelTree(global_, options_));
}

namespace {

// The rows the listing opens and selects, children before their parent: the last selected row
// met is the caret.
void CollectOpenAndSelected(const QAbstractItemModel& model, const QorChannelTreeItem& item, const QModelIndex& at,
                            std::vector<QModelIndex>& expanded, std::vector<QModelIndex>& selected) {
    for (size_t i = 0; i < item.children.size(); ++i)
        CollectOpenAndSelected(model, item.children[i], model.index(static_cast<int>(i), 0, at), expanded, selected);
    if (item.expanded)
        expanded.push_back(at);
    if (item.selected)
        selected.push_back(at);
}

} // namespace

// Opening and selecting come after Reset because they need indexes of the new rows. The indexes
// are gathered in one walk first and applied afterwards.
void CQorEditAnimation::FillChannelTree(QorChannelTreeItem listing) {
    model_->Reset(std::move(listing));
    std::vector<QModelIndex> expanded;
    std::vector<QModelIndex> selected;
    const QModelIndex top = model_->index(0, 0);
    if (const QorChannelTreeItem* root = model_->ItemAt(top))
        CollectOpenAndSelected(*model_, *root, top, expanded, selected);
    for (const QModelIndex& index : expanded)
        tree_->expand(index);
    tree_->SetItemsSelected(selected, true);
    // A parent is collected after its children, so the last entry is the outermost: a selected
    // root gets the focus before any selected row beneath it.
    if (!selected.empty())
        tree_->FocusItem(selected.back());
    // The rows are new, so the bold mark of the active channel has to be set on them again.
    if (selection_.kind != QorCurveView::kSelectNone)
        model_->SetBoldChannel(selection_.channel);
}

namespace {

// Walks depth first and keeps only the rows marked as channels; headings are passed through for
// the channels beneath them.
void CollectListedChannels(const QorChannelTreeItem& item, std::vector<QorChannelHandle>& handles) {
    if (item.isChannel)
        handles.push_back(item.handle);
    for (const QorChannelTreeItem& child : item.children)
        CollectListedChannels(child, handles);
}

} // namespace

// Keys set elsewhere may add or remove channels. The scene is listed again, but the tree is
// refilled only if the channels differ, so an ordinary key change keeps the opened rows and the
// selection.
void CQorEditAnimation::FollowChannels() {
    QorChannelTreeItem model = BuildChannelTree(global_, options_);
    std::vector<QorChannelHandle> listed;
    CollectListedChannels(model, listed);
    // Equal counts and a place in the old model for each new handle mean the same channels. Three
    // against three with one replaced passes the count but fails in the loop.
    bool same = listed.size() == static_cast<size_t>(model_->GetChannelCount());
    for (size_t i = 0; same && i < listed.size(); ++i)
        same = model_->IndexOf(listed[i]).isValid();
    if (same)
        return;
    // The active channel may be among those that went. It is dropped before the refill, which
    // would otherwise try to make its row bold.
    if (selection_.kind != QorCurveView::kSelectNone &&
        std::find(listed.begin(), listed.end(), selection_.channel) == listed.end())
        ClearSelection();
    FillChannelTree(std::move(model));
    Redraw();
}

// An undo or redo may have removed the channel or shifted its keys. If the item still exists,
// selecting it again refreshes its bounds and fields; if not, the selection is dropped.
void CQorEditAnimation::ReadSelection() {
    const QorCurveView::Selection kept = selection_;
    if (kept.kind == QorCurveView::kSelectNone)
        return;
    const QorController* channel = Resolve(kept.channel);
    // A selected channel needs no key, while for a key or a tangent the stored number must still
    // name one.
    if (channel == nullptr || (kept.kind != QorCurveView::kSelectChannel && channel->GetKey(kept.key) == nullptr)) {
        model_->SetBoldChannel({});
        ClearSelection();
        return;
    }
    Select(kept.kind, kept.channel, kept.key);
}

QorChannelHandle CQorEditAnimation::ChannelOf(const QModelIndex& index) const {
    return model_->ChannelOf(index);
}

QModelIndex CQorEditAnimation::IndexOf(const QorChannelHandle& channel) const {
    return model_->IndexOf(channel);
}

// Headings may be selected too and are skipped. The result decides which curves Redraw draws and
// which ones "frame -all" fits.
std::vector<QorChannelHandle> CQorEditAnimation::SelectedChannels() const {
    std::vector<QorChannelHandle> channels;
    for (const QModelIndex& index : tree_->GetSelectedList()) {
        const QorChannelTreeItem* item = model_->ItemAt(index);
        if (item != nullptr && item->isChannel)
            channels.push_back(item->handle);
    }
    return channels;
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
    // The curves come from the selected rows of the tree; the active item is handed to Render
    // separately.
    std::vector<QorCurveView::Channel> channels;
    for (const QorChannelHandle& handle : SelectedChannels())
        channels.push_back({handle, Resolve(handle)});
    // Grid, colours and time each fall back to defaults, so the view can be drawn while the global
    // has none to offer.
    const QorCurveView::Grid grid = global_.GetAnimationGrid() != nullptr
                                        ? QorCurveView::Grid::From(*global_.GetAnimationGrid())
                                        : QorCurveView::Grid();
    const QorCurveView::Colors colors = global_.GetColorScheme() != nullptr
                                            ? QorCurveView::Colors::From(*global_.GetColorScheme())
                                            : QorCurveView::Colors();
    const double time = global_.GetAnimation() != nullptr ? global_.GetAnimation()->GetCurrentTime() : 0.0;
    const QSize size = curve_->ImageSize();
    curve_->SetTextColor(colors.text);
    // The pixels, labels and hits made here serve the paint event and the mouse code until the
    // next rendering, so any change to keys, scale or origin has to be followed by a Redraw.
    view_.Render(size.width(), size.height(), grid, display_, colors, selection_, channels, time);
    WriteFields();
    // repaint paints before it returns, unlike update, so every step of a drag is seen.
    curve_->repaint();
}

// --- Selection ---

void CQorEditAnimation::ClearSelection() {
    // Leaves the bold row, the fields and the bounds as they are; Select with kSelectNone also
    // takes the bold mark off.
    selection_ = {};
}

// Null when the channel is gone or the number names no key. GetKey is relied on to return null
// outside its range, here as for the neighbours in Select.
QorControllerKey* CQorEditAnimation::ActiveKey() const {
    QorController* channel = Resolve(selection_.channel);
    return channel != nullptr ? channel->GetKey(selection_.key) : nullptr;
}

// Makes an item active and works out what the fields show and how far they may go; CommitTime and
// CommitValue clamp to these bounds. Selecting the same item again is the way to refresh both
// after its keys have changed.
void CQorEditAnimation::Select(int32_t kind, const QorChannelHandle& channel, int32_t key) {
    if (selection_.kind != QorCurveView::kSelectNone)
        model_->SetBoldChannel({});
    // A channel is selected without a key, so -1 is stored whatever number was passed.
    selection_ = {kind, channel, kind == QorCurveView::kSelectChannel ? -1 : key};
    if (kind == QorCurveView::kSelectNone)
        return;
    QorController* track = Resolve(channel);
    // These widest bounds stay in force for a channel without keys; without a track both value
    // bounds are 0.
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
            // The field holds the first key's time, but the whole channel moves with it. With keys
            // at 10, 20 and 50 the upper bound is kTimeLimit - 40, so that the last key stops at
            // the limit.
            timeLow_ = -kTimeLimit + (t0 - tmin);
            timeHigh_ = kTimeLimit - (tmax - t0);
            // The same for values: in a range of 0 to 100, keys of 30, 10 and 60 let the first one
            // go from 0 + 20 to 100 - 30, that is from 20 to 70.
            valueLow_ = track->GetMinimum() + (v0 - vmin);
            valueHigh_ = track->GetMaximum() - (vmax - v0);
            timeField_ = QorMath::RoundTo3Decimals(t0);
            valueField_ = QorMath::RoundTo3Decimals(v0);
        } else if (const QorControllerKey* active = track->GetKey(key)) {
            // A key stays a little inside its neighbours, so that two keys never become one.
            if (const QorControllerKey* before = track->GetKey(key - 1))
                timeLow_ = before->GetTime() + kNeighbourMargin;
            // The first and the last key have a neighbour on one side only; the other side keeps
            // the limit set above.
            if (const QorControllerKey* after = track->GetKey(key + 1))
                timeHigh_ = after->GetTime() - kNeighbourMargin;
            timeField_ = QorMath::RoundTo3Decimals(active->GetTime());
            // Tangents show an angle in degrees. An in tangent has its sign turned, so an in slope
            // of 1 reads -45, and CommitValue turns it back.
            if (kind == QorCurveView::kSelectKey)
                valueField_ = QorMath::RoundTo3Decimals(active->GetValue());
            else if (kind == QorCurveView::kSelectInTangent)
                valueField_ = QorMath::RoundTo3Decimals(-Degrees(std::atan(active->GetInSlope())));
            else
                valueField_ = QorMath::RoundTo3Decimals(Degrees(std::atan(active->GetOutSlope())));
        }
    }
    WriteFields();
    model_->SetBoldChannel(channel);
}

// A heading has no channel, so a double click on one drops the active item; an index without an
// item changes nothing.
void CQorEditAnimation::DoubleClicked(const QModelIndex& index) {
    const QorChannelTreeItem* item = model_->ItemAt(index);
    if (item == nullptr)
        return;
    if (item->isChannel)
        Select(QorCurveView::kSelectChannel, item->handle, -1);
    else
        Select(QorCurveView::kSelectNone, {}, -1);
    Redraw();
}

// --- Key fields ---

void CQorEditAnimation::ReadFields() {
    // Text that is no finite number leaves the stored value alone: after "abc" or "inf" the field
    // goes back to the number it had.
    bool ok = false;
    double value = timeEdit_->text().trimmed().toDouble(&ok);
    if (ok && std::isfinite(value))
        timeField_ = value;
    value = valueEdit_->text().trimmed().toDouble(&ok);
    if (ok && std::isfinite(value))
        valueField_ = value;
}

// Both edits are rewritten from the stored values, so text that ReadFields has not taken is lost
// here.
void CQorEditAnimation::WriteFields() {
    timeEdit_->setText(FieldText(timeField_));
    valueEdit_->setText(FieldText(valueField_));
}

// Must come before the first change, since undo returns to the state recorded here. One call
// covers all changes of a single user step.
void CQorEditAnimation::RecordChange(QorController& channel) {
    channel.RecordChangeForUndo();
}

// Sent once the keys are in their new state, because a client may read them while the message is
// being delivered.
void CQorEditAnimation::AnimationChanged() {
    global_.GetBus().SendFromClient(this, QOR_MESSAGE_ANIMATION_UPDATE, QorGlobal::kBroadcastParam, 0);
}

// Works out the new times in a copy. The channel is recorded and written only if a time really
// changes and the keys stay far enough apart; otherwise it keeps its keys and no message goes out.
void CQorEditAnimation::CommitTime() {
    ReadFields();
    // Neighbours closer together than twice the margin make the bounds cross, and std::clamp needs
    // them in order. The typed time is then left to the TimesApart test below.
    if (timeLow_ <= timeHigh_)
        timeField_ = std::clamp(timeField_, timeLow_, timeHigh_);
    QorController* channel = Resolve(selection_.channel);
    if (channel != nullptr && channel->GetKeyCount() > 0) {
        std::vector<float> times = KeyTimes(*channel);
        bool change = false;
        // A selected tangent matches neither branch, so a committed time does not move its key.
        if (selection_.kind == QorCurveView::kSelectChannel) {
            // Typing a time for a channel puts its first key there and moves the rest along: keys
            // at 10, 20 and 30 with 15 typed go to 15, 25 and 35.
            const float shift = static_cast<float>(timeField_ - channel->GetKey(0)->GetTime());
            for (float& t : times)
                t += shift;
            change = shift != 0.0f;
        } else if (selection_.kind == QorCurveView::kSelectKey && ActiveKey() != nullptr) {
            times[static_cast<size_t>(selection_.key)] = static_cast<float>(timeField_);
            // Compared after the conversion to float, as the key will hold it: a double of 0.1
            // would differ from a stored float 0.1 and look like a change.
            change = times[static_cast<size_t>(selection_.key)] != ActiveKey()->GetTime();
        }
        if (change && QorAnimationKeyEdit::TimesApart(times)) {
            // Recorded only after the test has passed, so that a refused time leaves no undo step.
            RecordChange(*channel);
            for (int i = 0; i < channel->GetKeyCount(); ++i)
                channel->GetKey(i)->SetTime(times[static_cast<size_t>(i)]);
            AnimationChanged();
        }
    }
    WriteFields();
    Redraw();
}

// The field means something else for each kind: the first key's value for a channel, a key's own
// value, or an angle in degrees for a tangent. So each kind has its own limits, its own test for a
// change and its own write.
void CQorEditAnimation::CommitValue() {
    ReadFields();
    const int32_t kind = selection_.kind;
    if (kind == QorCurveView::kSelectKey || kind == QorCurveView::kSelectChannel) {
        if (valueLow_ <= valueHigh_)
            valueField_ = std::clamp(valueField_, valueLow_, valueHigh_);
    } else if (kind == QorCurveView::kSelectInTangent || kind == QorCurveView::kSelectOutTangent) {
        // The tangent function repeats every 180 degrees, so an angle past the vertical would turn
        // the handle round: 100 would give the slope of -80.
        valueField_ = std::clamp(valueField_, -90.0, 90.0);
    }
    QorController* channel = Resolve(selection_.channel);
    QorControllerKey* key = ActiveKey();
    // A selected channel has no key number, so a missing key is accepted for that kind alone.
    if (channel != nullptr && channel->GetKeyCount() > 0 && kind != QorCurveView::kSelectNone &&
        (kind == QorCurveView::kSelectChannel || key != nullptr)) {
        // The values the commit gives, so that a commit that changes nothing records nothing.
        std::vector<double> values;
        float slope = 0.0f;
        bool change = false;
        switch (kind) {
        case QorCurveView::kSelectChannel: {
            // The first key takes the typed value and the others keep their distance to it: values
            // of 30, 10 and 60 with 40 typed become 40, 20 and 70.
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
            // Takes back the sign that Select turned: -45 in the field gives tan(45°), a slope of
            // 1.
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
    // Mode 0 is no snapping, 1 the grid and 2 the sub-grid. TimeStep turns it into a step at each
    // move, so a new mode counts from the next move on and shifts no existing key.
    timeSnapping_ = mode;
    buttons_[kTimeSnapNone]->SetPressedLook(mode == 0);
    buttons_[kTimeSnapGrid]->SetPressedLook(mode == 1);
    buttons_[kTimeSnapSubGrid]->SetPressedLook(mode == 2);
}

void CQorEditAnimation::SetValueSnapping(int32_t mode) {
    // The same three modes as for time, stored apart so that the two axes can snap differently.
    valueSnapping_ = mode;
    buttons_[kValueSnapNone]->SetPressedLook(mode == 0);
    buttons_[kValueSnapGrid]->SetPressedLook(mode == 1);
    buttons_[kValueSnapSubGrid]->SetPressedLook(mode == 2);
}

// Changes no key by itself; AddKeyAt passes the mode on when the next key is made.
void CQorEditAnimation::ToggleInsertMode() {
    insertMode_ = !insertMode_;
    buttons_[kAddButton]->SetPressedLook(insertMode_);
    buttons_[kAddButton]->setIcon(QorToolBarIcons::GlyphIcon(insertMode_ ? "keyInsert" : "keyAdd"));
}

// Switches the joined bit of the active key, or brings all keys of the active channel to one
// state. Without keys there is nothing to switch, and no record is made.
void CQorEditAnimation::JoinOrBreak() {
    QorController* channel = Resolve(selection_.channel);
    if (channel == nullptr || channel->GetKeyCount() == 0)
        return;
    const int32_t kind = selection_.kind;
    // The tangents belong to a key, so picking either one switches that key. The range test relies
    // on the key and tangent kinds being numbered in a row.
    if (kind >= QorCurveView::kSelectKey && kind <= QorCurveView::kSelectOutTangent) {
        QorControllerKey* key = ActiveKey();
        if (key == nullptr)
            return;
        RecordChange(*channel);
        // The exclusive or flips the joined bit alone; other bits of the reserved value stay.
        key->SetReserved(key->GetReserved() ^ kKeyJoined);
        SetJoinIcon((key->GetReserved() & kKeyJoined) != 0);
        AnimationChanged();
    } else if (kind == QorCurveView::kSelectChannel) {
        // The first key decides for all: if it is joined every key is broken, otherwise every key
        // is joined. Keys in mixed states therefore end up alike.
        const bool joined = (channel->GetKey(0)->GetReserved() & kKeyJoined) != 0;
        RecordChange(*channel);
        for (int i = 0; i < channel->GetKeyCount(); ++i) {
            QorControllerKey* key = channel->GetKey(i);
            key->SetReserved(joined ? key->GetReserved() & ~kKeyJoined : key->GetReserved() | kKeyJoined);
        }
        SetJoinIcon(!joined);
        AnimationChanged();
    }
    Redraw();
}

// The line comes back through EditorWords to ExecuteCommand, so a button does just what the
// written word does.
void CQorEditAnimation::RunLine(const char* line) {
    global_.GetScriptManager().Execute(QorString(line));
}

// Qt has already changed the check mark of a clicked item when this runs. If the script fails,
// ShowMarks sets the marks back to the editor's real state.
void CQorEditAnimation::RunCommand(int32_t commandId) {
    try {
        const QorCommand* command = commands_.FindById(commandId);
        if (command != nullptr && !global_.GetScriptManager().Execute(command->GetScript()))
            ShowMarks();
    } catch (const std::bad_alloc&) {
        // The same for a gesture refused around its word.
        ShowMarks();
        throw;
    }
}

// --- Keys ---

bool CQorEditAnimation::RoutesKeys(QObject* watched) const {
    return watched != timeEdit_ && watched != valueEdit_;
}

// Tells whether the editor wants the key and acts on it only when run is set. The answer must be
// the same either way, or a key claimed in the first pass would do nothing in the second.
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
    // Without a key number there is no command to look up, so the key is left to the widget that
    // had it.
    if (press.virtualKey < 0)
        return false;
    const QorCommand* command = commands_.FindByKey(kKeyScope, press.virtualKey, press.ctrl, press.alt, press.shift);
    if (command == nullptr)
        return false;
    if (run)
        global_.GetScriptManager().Execute(command->GetScript());
    return true;
}

// Mouse events of the curve view are taken first. A key press arrives twice, as a ShortcutOverride
// that only asks who wants it and then as the KeyPress that runs it.
bool CQorEditAnimation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == curve_ && CurveMouseEvent(*event))
        return true;
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && RoutesKeys(watched)) {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (event->type() == QEvent::ShortcutOverride) {
            // Claimed here, the key never reaches the main window's shortcuts.
            if (HandleKey(key, false)) {
                // Qt sends a key whose override was accepted as an ordinary KeyPress instead of
                // triggering a shortcut, so the same key comes back here to be run.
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
    // Handled ahead of the sceneGoing_ test below, because the reset message that ends the
    // teardown is the one that clears the flag again.
    if (id == QOR_MESSAGE_RESET) {
        // The channels point into the scene being freed; its teardown's node messages are not
        // followed, and the empty scene that replaces it is shown when it is in place.
        sceneGoing_ = data == QorGlobal::kResetStarting;
        ClearSelection();
        if (sceneGoing_)
            FillChannelTree(QorChannelTreeItem());
        else
            RebuildChannelTree();
        Redraw();
        return 0;
    }
    if (sceneGoing_)
        return 0;
    switch (id) {
    case QOR_MESSAGE_WORLD_NODE_ADDED:
        RebuildLater();
        return 1;
    case QOR_MESSAGE_UNDOREDO: {
        // An undone or redone step may give nodes back to the tree without announcing them; the
        // key steps change no row.
        const auto* record = reinterpret_cast<const QorHistoryRecord*>(data);
        if (record != nullptr && record->GetKind() != QorHistoryKind::kControllerChange &&
            record->GetKind() != QorHistoryKind::kNodeChangeXForm)
            RebuildLater();
        return 0;
    }
    // A controller of the changed object may be gone, so the active item is dropped and the tree
    // relisted at once, not queued as for added nodes.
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
    // This step changes keys and no rows, so the tree stays and the active item is kept as long as
    // it still exists.
    case QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE:
        ReadSelection();
        Redraw();
        return 1;
    case QOR_MESSAGE_UI_REFRESH:
    case QOR_MESSAGE_ANIMATION_SETTIME:
        Redraw();
        return 1;
    // Keys set from the parameter panels (auto-key) and from the Nodes page's key button.
    case QOR_MESSAGE_ANIMATION_UPDATE:
    case QOR_MESSAGE_UI_SIDE_BAR_UPDATE:
        FollowChannels();
        return 1;
    default:
        return 0;
    }
}

// Adding many nodes asks for many rebuilds. The first request queues one, and the rest are covered
// by it, because the scene is read when the queued call runs.
void CQorEditAnimation::RebuildLater() {
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    // With the window as its context, Qt drops the queued call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so that a request made during the rebuild queues another
            // one.
            rebuildPending_ = false;
            // A reset may have begun since the request; its closing message rebuilds the tree
            // then.
            if (sceneGoing_)
                return;
            ClearSelection();
            RebuildChannelTree();
            Redraw();
        },
        Qt::QueuedConnection);
}

// The messages go out in this client's name, so they come before it leaves the bus. LetGo removes
// it as well, for a window destroyed without being closed.
void CQorEditAnimation::closeEvent(QCloseEvent* event) {
    QorMessageManager& bus = global_.GetBus();
    bus.SendFromClient(this, QOR_MESSAGE_ANIMATION_SETTIME, QorGlobal::kBroadcastParam, 0);
    for (int32_t id : {QOR_MESSAGE_UI_VIEW_UPDATE, QOR_MESSAGE_UI_XFORM_UPDATE, QOR_MESSAGE_UI_MODIFIER_UPDATE,
                       QOR_MESSAGE_UI_CONSTRAIN_UPDATE})
        bus.SendFromClient(this, id, kClosingParam, 0);
    // No redraw of a closing window from the bus.
    bus.RemoveClient(this);
    QWidget::closeEvent(event);
}

// --- Mouse ---

namespace {

// The change of scale per pixel: a single move of 100 pixels gives a factor of 1.3 one way and 1 /
// 1.3, about 0.77, the other.
constexpr double kZoomRate = 0.003;
// A lower limit for one move: the factor 1 / (1 + 0.003 * d) would fall below 0.1 beyond d = 3000,
// so a wild jump shrinks the scale at most tenfold.
constexpr double kSmallestZoomFactor = 0.1;

// The zoom factor of a pointer move: moving towards negative d shows more, towards positive less.
double ZoomFactor(int d) {
    double factor = 1.0;
    if (d < 0)
        factor = 1.0 + kZoomRate * -d;
    else if (d > 0)
        factor = 1.0 / (1.0 + kZoomRate * d);
    return std::max(factor, kSmallestZoomFactor);
}

// The pointer pictures: a cross with a sign of what lies under it or what the drag does.
QCursor CursorPicture(int32_t index) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The wide white strokes leave a pale rim around the black ones, which keeps the pointer
    // visible on a dark view.
    painter.setPen(QPen(Qt::white, 3));
    painter.drawLine(1, 1, 1, 9);
    painter.drawLine(1, 1, 9, 1);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(1, 1, 1, 9);
    painter.drawLine(1, 1, 9, 1);
    painter.drawLine(1, 1, 10, 10);
    painter.setBrush(Qt::black);
    const QRectF sign(12, 12, 9, 9);
    switch (index) {
    case CQorEditAnimation::kCursorCurve:
        painter.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, so 180 * 16 is half a circle.
        painter.drawArc(sign, 0, 180 * 16);
        break;
    case CQorEditAnimation::kCursorKey:
    case CQorEditAnimation::kCursorDragKeys:
        painter.drawRect(sign.adjusted(2, 2, -2, -2));
        break;
    case CQorEditAnimation::kCursorHandle:
    case CQorEditAnimation::kCursorDragHandle:
        painter.drawEllipse(sign.adjusted(2, 2, -2, -2));
        break;
    case CQorEditAnimation::kCursorPan:
        painter.drawLine(QPointF(12, 16.5), QPointF(21, 16.5));
        painter.drawLine(QPointF(16.5, 12), QPointF(16.5, 21));
        break;
    case CQorEditAnimation::kCursorZoom:
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(sign.adjusted(0, 0, -3, -3));
        painter.drawLine(QPointF(19, 19), QPointF(22, 22));
        break;
    default:
        break;
    }
    // The two drag pictures share their sign with the hover pictures; the cross through it tells
    // them apart.
    if (index == CQorEditAnimation::kCursorDragKeys || index == CQorEditAnimation::kCursorDragHandle) {
        painter.drawLine(QPointF(10, 16.5), QPointF(23, 16.5));
        painter.drawLine(QPointF(16.5, 10), QPointF(16.5, 23));
    }
    painter.end();
    // The hot spot at 1, 1 is the corner where the lines meet, so that is the pixel the mouse code
    // receives.
    return QCursor(pixmap, 1, 1);
}

} // namespace

// The pointer's picture is also the state of the mouse. These four are the shapes hovering gives;
// the pan, zoom and drag shapes mean that a gesture is under way.
bool CQorEditAnimation::IsIdle() const {
    return cursorIndex_ == kCursorIdle || cursorIndex_ == kCursorCurve || cursorIndex_ == kCursorKey ||
           cursorIndex_ == kCursorHandle;
}

// Changes the mouse state along with the picture, so a gesture starts and ends through this call.
// A picture is drawn when first needed and kept for later.
void CQorEditAnimation::SetCursorIndex(int32_t index) {
    if (index == cursorIndex_)
        return;
    cursorIndex_ = index;
    auto found = cursors_.find(index);
    if (found == cursors_.end())
        found = cursors_.emplace(index, CursorPicture(index)).first;
    curve_->setCursor(found->second);
}

// Being active is not enough: only channels selected in the tree are drawn, and a key should not
// be added to or dragged on a curve that is not shown.
bool CQorEditAnimation::ActiveItemSelected() const {
    return selection_.kind != QorCurveView::kSelectNone && tree_->IsItemSelected(model_->IndexOf(selection_.channel));
}

// Read from the grid at each use, so that a new grid or snapping mode counts from the next move
// on, even in the middle of a drag.
double CQorEditAnimation::TimeStep() const {
    const QorCurveView::Grid grid = global_.GetAnimationGrid() != nullptr
                                        ? QorCurveView::Grid::From(*global_.GetAnimationGrid())
                                        : QorCurveView::Grid();
    return QorAnimationKeyEdit::SnapStep(timeSnapping_, grid.timeStep, grid.timeSubdivisions);
}

double CQorEditAnimation::ValueStep() const {
    const QorCurveView::Grid grid = global_.GetAnimationGrid() != nullptr
                                        ? QorCurveView::Grid::From(*global_.GetAnimationGrid())
                                        : QorCurveView::Grid();
    return QorAnimationKeyEdit::SnapStep(valueSnapping_, grid.valueStep, grid.valueSubdivisions);
}

// True means the editor has dealt with the event and the widget does not see it. Other events,
// such as painting and resizing, go on to the widget.
bool CQorEditAnimation::CurveMouseEvent(QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress: {
        auto& mouse = static_cast<QMouseEvent&>(event);
        MousePress(mouse.button(), (mouse.modifiers() & Qt::AltModifier) != 0,
                   curve_->ToImage(mouse.position().toPoint()));
        return true;
    }
    case QEvent::MouseMove:
        MouseMove(curve_->ToImage(static_cast<QMouseEvent&>(event).position().toPoint()));
        return true;
    // The button is not looked at: the release of any button ends the gesture.
    case QEvent::MouseButtonRelease:
        MouseRelease();
        return true;
    case QEvent::MouseButtonDblClick:
        // A double click is only the second click's press.
        return true;
    default:
        return false;
    }
}

// Starts a gesture: left picks, or pans with Alt; middle drags the active item; right adds a key,
// or zooms with Alt. Pan, zoom and drag then live in cursorIndex_ until MouseRelease.
void CQorEditAnimation::MousePress(Qt::MouseButton button, bool alt, const QPoint& pixel) {
    const QRect image(0, 0, view_.GetWidth(), view_.GetHeight());
    // A second button pressed during a gesture is ignored, as is a press outside the last rendered
    // image, such as one on the frame.
    if (!image.contains(pixel) || !IsIdle())
        return;
    last_ = pixel;
    if (button == Qt::LeftButton) {
        if (alt)
            SetCursorIndex(kCursorPan);
        else
            Pick(pixel);
    } else if (button == Qt::MiddleButton) {
        if (alt || selection_.kind == QorCurveView::kSelectNone)
            return;
        QorController* channel = Resolve(selection_.channel);
        if (channel == nullptr)
            return;
        // One record for the whole drag, whatever it then changes.
        RecordChange(*channel);
        const bool handle =
            selection_.kind == QorCurveView::kSelectInTangent || selection_.kind == QorCurveView::kSelectOutTangent;
        SetCursorIndex(handle ? kCursorDragHandle : kCursorDragKeys);
        // Each drag starts with an empty pending_, which Drag then hands to the move functions
        // from one event to the next.
        pending_ = {};
        dragChanged_ = false;
    } else if (button == Qt::RightButton) {
        if (alt)
            SetCursorIndex(kCursorZoom);
        else if (ActiveItemSelected())
            AddKeyAt(pixel);
    }
}

// Does what the state set by MousePress asks for, or with no gesture shows what lies under the
// pointer. Movement is measured from last_, so each event adds only what is new since the one
// before.
void CQorEditAnimation::MouseMove(const QPoint& pixel) {
    const int dx = pixel.x() - last_.x();
    const int dy = pixel.y() - last_.y();
    switch (cursorIndex_) {
    case kCursorPan:
        // The content follows the pointer.
        view_.originTime -= dx * view_.scaleTime;
        // Pixel rows count downwards and values upwards, hence the opposite sign: at a scale of
        // 0.5, ten pixels to the right lower originTime by 5, and ten pixels down raise
        // originValue by 5.
        view_.originValue += dy * view_.scaleValue;
        Redraw();
        break;
    case kCursorZoom:
        // The axes zoom independently: moving right or up shows less of the time or value axis,
        // moving left or down shows more. The clamp keeps the scale from reaching zero.
        view_.scaleTime = std::clamp(view_.scaleTime * ZoomFactor(dx), CQorCurveViewWidget::kMinScale,
                                     CQorCurveViewWidget::kMaxScale);
        view_.scaleValue = std::clamp(view_.scaleValue * ZoomFactor(-dy), CQorCurveViewWidget::kMinScale,
                                      CQorCurveViewWidget::kMaxScale);
        Redraw();
        break;
    case kCursorDragKeys:
    case kCursorDragHandle:
        // A drag whose channel left the tree's selection waits where it is.
        if (!ActiveItemSelected())
            return;
        Drag(pixel, dx, dy);
        break;
    default: {
        double time = 0.0;
        double value = 0.0;
        double x = 0.0;
        double y = 0.0;
        // HitTest takes view coordinates, so the pixel goes to time and value first and from there
        // to the view.
        view_.ClientToWorld(pixel.x(), pixel.y(), time, value);
        view_.WorldToView(time, value, x, y);
        const int32_t hit = view_.HitTest(x, y);
        int32_t shape = kCursorIdle;
        if (hit >= 0) {
            // A hit that is neither a key nor a curve is shown as a tangent handle.
            const int32_t kind = view_.GetHits()[static_cast<size_t>(hit)].kind;
            shape = kind == QorCurveView::kHitKey     ? kCursorKey
                    : kind == QorCurveView::kHitCurve ? kCursorCurve
                                                      : kCursorHandle;
        }
        SetCursorIndex(shape);
        break;
    }
    }
    last_ = pixel;
}

// One step of a middle-button drag. A channel or key is moved by the distance since the last
// event, subject to the snapping steps; a tangent is aimed at the pointer's position itself.
void CQorEditAnimation::Drag(const QPoint& pixel, int dx, int dy) {
    QorController* channel = Resolve(selection_.channel);
    if (channel == nullptr)
        return;
    double dt = 0.0;
    double dv = 0.0;
    // The vertical distance is turned round because pixel rows count downwards: ten pixels up
    // arrive as dy = -10 and are passed on as 10.
    view_.PixelDeltaToWorld(dx, -dy, dt, dv);
    bool moved = false;
    bool crossed = false;
    switch (selection_.kind) {
    case QorCurveView::kSelectChannel:
        crossed = QorAnimationKeyEdit::MoveChannel(*channel, dt, dv, TimeStep(), ValueStep(), pending_, moved);
        break;
    case QorCurveView::kSelectKey:
        crossed =
            QorAnimationKeyEdit::MoveKey(*channel, selection_.key, dt, dv, TimeStep(), ValueStep(), pending_, moved);
        break;
    default: {
        double time = 0.0;
        double value = 0.0;
        view_.ClientToWorld(pixel.x(), pixel.y(), time, value);
        moved = QorAnimationKeyEdit::AimTangent(*channel, selection_.key,
                                                selection_.kind == QorCurveView::kSelectInTangent, time, value);
        break;
    }
    }
    // Gathered over the whole drag, so that MouseRelease still sends its message when the last
    // event moved nothing.
    dragChanged_ = dragChanged_ || moved;
    // The fields and bounds follow the keys.
    Select(selection_.kind, selection_.channel, selection_.key);
    Redraw();
    // A step reported as crossed is announced at once; for the others the message waits until the
    // release.
    if (crossed)
        AnimationChanged();
}

void CQorEditAnimation::MouseRelease() {
    // Other panels follow a drag once it ends, whatever it moved.
    if ((cursorIndex_ == kCursorDragKeys || cursorIndex_ == kCursorDragHandle) && dragChanged_)
        AnimationChanged();
    dragChanged_ = false;
    // Makes the editor ready for the next press; the next move shows the shape for whatever is
    // then under the pointer.
    SetCursorIndex(kCursorIdle);
}

// Makes whatever lies under the pixel active: a curve stands for its whole channel, a key or
// tangent for itself, and empty space drops the selection.
void CQorEditAnimation::Pick(const QPoint& pixel) {
    double time = 0.0;
    double value = 0.0;
    double x = 0.0;
    double y = 0.0;
    view_.ClientToWorld(pixel.x(), pixel.y(), time, value);
    view_.WorldToView(time, value, x, y);
    const int32_t hit = view_.HitTest(x, y);
    if (hit < 0) {
        Select(QorCurveView::kSelectNone, {}, -1);
    } else {
        // For keys and tangents the hit's kind is passed to Select as it is, so hit kinds and
        // selection kinds must have the same numbers there. A curve is translated.
        const QorCurveView::HitRecord record = view_.GetHits()[static_cast<size_t>(hit)];
        if (record.kind == QorCurveView::kHitCurve)
            Select(QorCurveView::kSelectChannel, record.channel, -1);
        else
            Select(record.kind, record.channel, record.key);
        if (const QorController* channel = Resolve(record.channel)) {
            SetJoinIcon(QorAnimationKeyEdit::IsJoined(*channel, selection_.kind, record.key));
            ShowInfinityMarks(*channel);
        }
    }
    WriteFields();
    Redraw();
}

// Adds a key at the pointer's time and value; AddKey gets the snapping steps and the insert mode.
// A negative result leaves the selection as it was.
void CQorEditAnimation::AddKeyAt(const QPoint& pixel) {
    QorController* channel = Resolve(selection_.channel);
    if (channel == nullptr)
        return;
    double time = 0.0;
    double value = 0.0;
    view_.ClientToWorld(pixel.x(), pixel.y(), time, value);
    RecordChange(*channel);
    const int32_t index = QorAnimationKeyEdit::AddKey(*channel, time, value, insertMode_, TimeStep(), ValueStep());
    if (index >= 0) {
        const int32_t kind = selection_.kind;
        Select(kind, selection_.channel, index);
        // Select stores -1 for a channel. The number is written again here so that selection_.key
        // names the new key in that case too.
        selection_.key = index;
    }
    Redraw();
    AnimationChanged();
}

// --- Words ---

namespace {

// ExecuteCommand uses the position of the matching text in kWords as a Word, so the two lists must
// keep the same order and be extended together.
enum Word : int32_t {
    kWordDelete,
    kWordCut,
    kWordCopy,
    kWordPaste,
    kWordFrame,
    kWordShowSelectedItems,
    kWordShowInactiveMembers,
    kWordShowKeys,
    kWordShowTangents,
    kWordShowInfinity,
    kWordShowGrid,
    kWordShowCoordinates,
    kWordRefreshView,
    kWordSetupGrid,
    kWordPreInfinity,
    kWordPostInfinity,
    kWordQuality,
    kWordTangents,
};
constexpr const char* kWords[] = {"delete",
                                  "cut",
                                  "copy",
                                  "paste",
                                  "frame",
                                  "showselecteditems",
                                  "showinactivemembers",
                                  "showkeys",
                                  "showtangents",
                                  "showinfinity",
                                  "showgrid",
                                  "showcoordinates",
                                  "refreshview",
                                  "setupgrid",
                                  "preinfinity",
                                  "postinfinity",
                                  "quality",
                                  "tangents"};

// The wording depends on the word that reports it: paste and frame use the first text,
// postinfinity the capitalised one, and the other words with options the second.
constexpr const char* kUnknownOption = "Unknown command";
constexpr const char* kUnknownOptionPoint = "Unknown command.";
constexpr const char* kUnknownOptionCapital = "Unknown Command.";
constexpr const char* kBothEnds = "Both front and back flags can't be used at the same time.";

// Menu items the words mark.
constexpr int32_t kMarkSelectedItems = 0x3110;
constexpr int32_t kMarkInactiveMembers = 0x3111;
// The first of three consecutive items; the choice number is added to it, so choice 2 marks
// 0x3116.
constexpr int32_t kMarkKeysFirst = 0x3114;
constexpr int32_t kMarkTangentsFirst = 0x3117;
constexpr int32_t kMarkInfinity = 0x311B;
constexpr int32_t kMarkGrid = 0x312A;
constexpr int32_t kMarkCoordinates = 0x312B;
constexpr int32_t kMarkPreConstant = 0x3130;
constexpr int32_t kMarkPreLinear = 0x3131;
constexpr int32_t kMarkPostConstant = 0x3132;
constexpr int32_t kMarkPostLinear = 0x3133;
constexpr int32_t kMarkQualityFirst = 0x3134;

// Indexed by the choice number of the quality word. ShowMarks compares with == and gets an exact
// match, because the word copies its value from this table.
constexpr double kQualities[] = {QorCurveView::kQualityLow, QorCurveView::kQualityMedium, QorCurveView::kQualityHigh};

// Reads "-on", "-off" and "-toggle" until the tokens end; each sets the flag and its mark when run.
bool ReadSwitch(QorScriptContext& context, bool run, bool& flag, const std::function<void(bool)>& mark) {
    // Options apply in turn, so "-on -toggle" ends switched off. No option at all succeeds and
    // changes nothing.
    while (!context.IsAtEnd()) {
        bool value = false;
        if (context.MatchSymbol("-on"))
            value = true;
        else if (context.MatchSymbol("-off"))
            value = false;
        else if (context.MatchSymbol("-toggle"))
            value = !flag;
        else {
            context.SetError(QorString(kUnknownOptionPoint));
            return false;
        }
        if (run) {
            flag = value;
            mark(value);
        }
    }
    return true;
}

// Reads options of the list until the tokens end; each is handed to choose when run.
bool ReadChoice(QorScriptContext& context, bool run, std::initializer_list<const char*> options, const char* error,
                const std::function<void(int32_t)>& choose) {
    // With several options the last one wins, since choose is called for each in turn. An empty
    // list succeeds without calling it.
    while (!context.IsAtEnd()) {
        int32_t chosen = -1;
        int32_t i = 0;
        for (const char* option : options) {
            // After a match the rest are not tried: the matched token has been read, and the next
            // test would already look at the token after it. The count goes on regardless.
            if (chosen < 0 && context.MatchSymbol(option))
                chosen = i;
            ++i;
        }
        if (chosen < 0) {
            context.SetError(QorString(error));
            return false;
        }
        if (run)
            choose(chosen);
    }
    return true;
}

} // namespace

// Answers from the first action with this id; an id the menu does not have counts as not marked.
bool CQorEditAnimation::IsMarked(int32_t commandId) const {
    if (menuBar_ == nullptr)
        return false;
    for (const QAction* action : menuBar_->findChildren<QAction*>()) {
        if (QorMenuBuilder::CommandIdOf(action) == commandId)
            return action->isChecked();
    }
    return false;
}

// Marks every action with this id and makes it checkable first, because Qt shows no check mark on
// an item that is not.
void CQorEditAnimation::SetMark(int32_t commandId, bool marked) {
    if (menuBar_ == nullptr)
        return;
    for (QAction* action : menuBar_->findChildren<QAction*>()) {
        if (QorMenuBuilder::CommandIdOf(action) == commandId) {
            action->setCheckable(true);
            action->setChecked(marked);
        }
    }
}

// Works out the marks from the editor's state, not from the menu. Needed after a failed command,
// whose click has already changed a mark, and after PutBack.
void CQorEditAnimation::ShowMarks() {
    if (menuBar_ == nullptr)
        return;
    std::map<int32_t, bool> marks = {{kMarkSelectedItems, options_.selectedItemsOnly},
                                     {kMarkInactiveMembers, options_.showInactiveMembers},
                                     {kMarkInfinity, display_.showInfinity},
                                     {kMarkGrid, display_.showGrid},
                                     {kMarkCoordinates, display_.showCoordinates}};
    // display_.keys is the choice number: a value of 1 marks 0x3115 and clears 0x3114 and 0x3116.
    for (int32_t i = 0; i < 3; ++i)
        marks[kMarkKeysFirst + i] = display_.keys == i;
    for (int32_t i = 0; i < 4; ++i)
        marks[kMarkTangentsFirst + i] = display_.tangents == i;
    for (int32_t i = 0; i < 3; ++i)
        marks[kMarkQualityFirst + i] = display_.quality == kQualities[i];
    // Without an active channel the infinity items are not put in the map and keep the marks they
    // have.
    if (const QorController* channel =
            selection_.kind != QorCurveView::kSelectNone ? Resolve(selection_.channel) : nullptr) {
        const bool before = (channel->GetFlags() & QorController::kFlagLinearBefore) != 0;
        const bool after = (channel->GetFlags() & QorController::kFlagLinearAfter) != 0;
        marks[kMarkPreLinear] = before;
        marks[kMarkPreConstant] = !before;
        marks[kMarkPostLinear] = after;
        marks[kMarkPostConstant] = !after;
    }
    for (QAction* action : menuBar_->findChildren<QAction*>()) {
        const auto mark = marks.find(QorMenuBuilder::CommandIdOf(action));
        // Unlike SetMark, this leaves items that are not checkable as they are.
        if (mark != marks.end() && action->isCheckable())
            action->setChecked(mark->second);
    }
}

// The state is kept in joinIcon_ too, so that AddWordTakeBack can store it and PutBack can show it
// again. The button looks pressed while the tangents are broken.
void CQorEditAnimation::SetJoinIcon(bool joined) {
    joinIcon_ = joined ? kIconJoined : kIconBroken;
    buttons_[kJoinButton]->setIcon(QorToolBarIcons::GlyphIcon(joined ? "tangentsJoined" : "tangentsBroken"));
    buttons_[kJoinButton]->SetPressedLook(!joined);
}

// Each end has two items, and one of them is marked: a set flag means linear, a clear one
// constant.
void CQorEditAnimation::ShowInfinityMarks(const QorController& channel) {
    const bool before = (channel.GetFlags() & QorController::kFlagLinearBefore) != 0;
    const bool after = (channel.GetFlags() & QorController::kFlagLinearAfter) != 0;
    SetMark(kMarkPreLinear, before);
    SetMark(kMarkPreConstant, !before);
    SetMark(kMarkPostLinear, after);
    SetMark(kMarkPostConstant, !after);
}

// After all keys of a channel are deleted its row goes too, unless inactive members are shown, in
// which case it stays listed.
void CQorEditAnimation::DropChannelItem(const QorChannelHandle& channel) {
    if (options_.showInactiveMembers)
        return;
    model_->RemoveChannel(channel);
}

// The editor's own state before a word ran: display, options, view, selection, clipboard and grid.
// The keys are not in it; they have their own undo records.
struct CQorEditAnimation::WordState {
    QorCurveView::Display display;
    QorChannelTreeOptions options;
    double originTime = 0.0;
    double scaleTime = 0.0;
    double originValue = 0.0;
    double scaleValue = 0.0;
    QorCurveView::Selection selection;
    // Sharing the pointer is enough, because cut and copy put a new controller in clipboard_ and
    // do not write into the old one.
    std::shared_ptr<QorController> clipboard;
    int32_t joinIcon = kIconBroken;
    // Stays false when the global had no grid, and PutBack then writes none.
    bool hasGrid = false;
    QorStructGrid grid;
    // Whether the picked track had its row, and the selected rows, each by its row numbers from the top.
    bool listed = false;
    std::vector<std::vector<int>> selectedRows;
};

// Runs before the word changes anything. The state is held by a shared pointer inside the
// callback, because the script manager may call it after this function has returned.
void CQorEditAnimation::AddWordTakeBack() {
    auto kept = std::make_shared<WordState>();
    kept->display = display_;
    kept->options = options_;
    kept->originTime = view_.originTime;
    kept->scaleTime = view_.scaleTime;
    kept->originValue = view_.originValue;
    kept->scaleValue = view_.scaleValue;
    kept->selection = selection_;
    kept->clipboard = clipboard_;
    kept->joinIcon = joinIcon_;
    if (const QorStructGrid* grid = global_.GetAnimationGrid()) {
        kept->hasGrid = true;
        kept->grid = *grid;
    }
    kept->listed = IndexOf(selection_.channel).isValid();
    kept->selectedRows = SelectedRows();
    // QPointer becomes null when the window is destroyed, so a take-back that comes later does
    // nothing.
    global_.GetScriptManager().AddTakeBack([editor = QPointer<CQorEditAnimation>(this), kept] {
        if (editor != nullptr)
            editor->PutBack(*kept);
    });
}

// Model indexes do not survive a rebuild, so a row is kept as its path from the top: the third
// child of the root's second child is 0, 1, 2.
std::vector<std::vector<int>> CQorEditAnimation::SelectedRows() const {
    std::vector<std::vector<int>> selected;
    for (const QModelIndex& index : tree_->selectionModel()->selectedRows()) {
        std::vector<int> rows;
        for (QModelIndex at = index; at.isValid(); at = at.parent())
            rows.insert(rows.begin(), at.row());
        selected.push_back(std::move(rows));
    }
    return selected;
}

// The order matters: options first, since the tree is listed by them, then the tree, then its
// selected rows, and last Select, which marks a row that must be listed again by then.
void CQorEditAnimation::PutBack(const WordState& kept) {
    display_ = kept.display;
    view_.originTime = kept.originTime;
    view_.scaleTime = kept.scaleTime;
    view_.originValue = kept.originValue;
    view_.scaleValue = kept.scaleValue;
    clipboard_ = kept.clipboard;
    if (QorStructGrid* grid = global_.GetAnimationGrid(); grid != nullptr && kept.hasGrid)
        *grid = kept.grid;
    const bool optionsChanged = options_.selectedItemsOnly != kept.options.selectedItemsOnly ||
                                options_.showInactiveMembers != kept.options.showInactiveMembers;
    options_ = kept.options;
    // A row taken out, or a listing of other options, is listed again; an undo that gave a channel back
    // may have listed the tree again already. The rows selected are selected as they were.
    if (optionsChanged || (kept.listed && !IndexOf(kept.selection.channel).isValid()))
        RebuildChannelTree();
    // Nothing is touched if the paths already agree, so an unchanged tree keeps its selection
    // without a flicker of deselecting and selecting.
    if (SelectedRows() != kept.selectedRows) {
        std::vector<QModelIndex> selected;
        for (const std::vector<int>& rows : kept.selectedRows) {
            QModelIndex at;
            for (const int row : rows) {
                // Asked for its count first: the model makes a row's children as they are seen.
                if (row >= model_->rowCount(at)) {
                    // A path that no longer leads to a row is left out; the other rows are still
                    // selected.
                    at = {};
                    break;
                }
                at = model_->index(row, 0, at);
            }
            if (at.isValid())
                selected.push_back(at);
        }
        // What is selected now is deselected first, so that rows the word selected do not remain
        // beside the old ones.
        const QModelIndexList now = tree_->selectionModel()->selectedRows();
        tree_->SetItemsSelected(std::vector<QModelIndex>(now.begin(), now.end()), false);
        tree_->SetItemsSelected(selected, true);
    }
    Select(kept.selection.kind, kept.selection.channel, kept.selection.key);
    SetJoinIcon(kept.joinIcon == kIconJoined);
    ShowMarks();
    Redraw();
}

// Runs one word. It returns 1 when the word was dealt with, 0 for an unknown word or a frame with
// nothing to fit, and reports a wrong option through SetError or with -1.
int CQorEditAnimation::ExecuteCommand(QorScriptContext& context) {
    int32_t word = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kWords)) && word < 0; ++i) {
        if (context.MatchOption(kWords[i]))
            word = i;
    }
    if (word < 0)
        return 0;
    // A tested script reads and checks its options but changes nothing.
    const bool run = !context.IsTestMode();
    if (run)
        AddWordTakeBack();
    const int32_t kind = selection_.kind;
    // Null when nothing is active and also when the channel no longer exists; the words below test
    // it before they touch keys.
    QorController* channel = kind != QorCurveView::kSelectNone ? Resolve(selection_.channel) : nullptr;

    switch (word) {
    case kWordDelete:
    case kWordCut: {
        if (channel == nullptr)
            return 1;
        if (word == kWordCut && run)
            clipboard_ = QorAnimationKeyEdit::CopyKeys(*channel);
        // Cut takes every key of the channel whatever is selected in it, in step with the copy
        // made above. Delete follows the kind of the selection.
        const int32_t removing = word == kWordCut ? QorCurveView::kSelectChannel : kind;
        if (!run)
            return 1;
        // Select below clears selection_, while DropChannelItem still has to know the channel.
        const QorChannelHandle handle = selection_.channel;
        // A channel without keys gets no record, as there would be nothing to bring back.
        if (channel->GetKeyCount() > 0)
            RecordChange(*channel);
        QorAnimationKeyEdit::DeleteSelection(*channel, removing, selection_.key);
        Select(QorCurveView::kSelectNone, {}, -1);
        if (removing == QorCurveView::kSelectChannel)
            DropChannelItem(handle);
        Redraw();
        AnimationChanged();
        return 1;
    }
    case kWordCopy:
        if (channel != nullptr && run)
            clipboard_ = QorAnimationKeyEdit::CopyKeys(*channel);
        return 1;
    case kWordPaste: {
        bool front = false;
        bool back = false;
        while (!context.IsAtEnd()) {
            if (context.MatchSymbol("-front"))
                front = true;
            else if (context.MatchSymbol("-back"))
                back = true;
            else
                return context.SetError(QorString(kUnknownOption));
        }
        if (front && back)
            return context.SetError(QorString(kBothEnds));
        const int32_t mode = front  ? QorAnimationKeyEdit::kPasteFront
                             : back ? QorAnimationKeyEdit::kPasteBack
                                    : QorAnimationKeyEdit::kPastePlain;
        // The clipboard may still be empty. CanPaste gets the bare pointer and is relied on to
        // refuse null, because *clipboard_ is used right after.
        if (channel == nullptr || !run || !QorAnimationKeyEdit::CanPaste(*channel, clipboard_.get(), mode))
            return 1;
        // A paste that the key spacing refuses makes no record.
        const std::unique_ptr<QorController> probe(channel->Clone());
        if (!QorAnimationKeyEdit::PasteKeys(*probe, *clipboard_, mode))
            return 1;
        RecordChange(*channel);
        QorAnimationKeyEdit::PasteKeys(*channel, *clipboard_, mode);
        Redraw();
        AnimationChanged();
        return 1;
    }
    case kWordFrame:
        while (!context.IsAtEnd()) {
            std::vector<const QorController*> framed;
            if (context.MatchSymbol("-all")) {
                if (!tree_->GetFirstSelectedItem().isValid())
                    return 0;
                for (const QorChannelHandle& handle : SelectedChannels())
                    framed.push_back(Resolve(handle));
            } else if (context.MatchSymbol("-selection")) {
                if (channel == nullptr)
                    return 0;
                framed.push_back(channel);
            } else {
                return context.SetError(QorString(kUnknownOption));
            }
            // FrameKeys works on this copy, so a failure or a tested script leaves the view's
            // origin and scale alone.
            QorAnimationKeyEdit::Framing framing{view_.originTime, view_.scaleTime, view_.originValue,
                                                 view_.scaleValue};
            if (!QorAnimationKeyEdit::FrameKeys(framed, view_.GetWidth(), view_.GetHeight(), framing))
                return 0;
            if (run) {
                view_.originTime = framing.originTime;
                view_.scaleTime = framing.scaleTime;
                view_.originValue = framing.originValue;
                view_.scaleValue = framing.scaleValue;
                Redraw();
            }
        }
        return 1;
    case kWordShowSelectedItems:
    case kWordShowInactiveMembers: {
        const bool selected = word == kWordShowSelectedItems;
        // A reference, so ReadSwitch writes straight into options_ and the rebuild below already
        // lists by the new setting.
        bool& flag = selected ? options_.selectedItemsOnly : options_.showInactiveMembers;
        const int32_t mark = selected ? kMarkSelectedItems : kMarkInactiveMembers;
        if (!ReadSwitch(context, run, flag, [&](bool on) { SetMark(mark, on); }))
            return -1;
        if (run)
            RebuildChannelTree();
        Redraw();
        return 1;
    }
    // These three affect only the drawing, so a Redraw is enough and the tree is not rebuilt.
    case kWordShowInfinity:
    case kWordShowGrid:
    case kWordShowCoordinates: {
        bool& flag = word == kWordShowInfinity ? display_.showInfinity
                     : word == kWordShowGrid   ? display_.showGrid
                                               : display_.showCoordinates;
        const int32_t mark = word == kWordShowInfinity ? kMarkInfinity
                             : word == kWordShowGrid   ? kMarkGrid
                                                       : kMarkCoordinates;
        if (!ReadSwitch(context, run, flag, [&](bool on) { SetMark(mark, on); }))
            return -1;
        Redraw();
        return 1;
    }
    // The choice number is stored as it is, so the options must stand in the order of the values
    // of display_.keys and of the menu items from kMarkKeysFirst on.
    case kWordShowKeys:
        if (!ReadChoice(context, run, {"-always", "-never", "-active"}, kUnknownOptionPoint, [&](int32_t chosen) {
                display_.keys = chosen;
                for (int32_t i = 0; i < 3; ++i)
                    SetMark(kMarkKeysFirst + i, i == chosen);
            }))
            return -1;
        Redraw();
        return 1;
    case kWordShowTangents:
        if (!ReadChoice(context, run, {"-always", "-never", "-activekeys", "-activecurve"}, kUnknownOptionPoint,
                        [&](int32_t chosen) {
                            display_.tangents = chosen;
                            for (int32_t i = 0; i < 4; ++i)
                                SetMark(kMarkTangentsFirst + i, i == chosen);
                        }))
            return -1;
        Redraw();
        return 1;
    case kWordQuality:
        if (!ReadChoice(context, run, {"-low", "-medium", "-high"}, kUnknownOptionPoint, [&](int32_t chosen) {
                // Unlike the keys and tangents settings, this holds the value from the table and
                // not the choice number.
                display_.quality = kQualities[chosen];
                for (int32_t i = 0; i < 3; ++i)
                    SetMark(kMarkQualityFirst + i, i == chosen);
            }))
            return -1;
        Redraw();
        return 1;
    case kWordRefreshView:
        Redraw();
        return 1;
    case kWordSetupGrid: {
        // May be null; the options are then still read and checked, but no value is stored.
        QorStructGrid* grid = global_.GetAnimationGrid();
        while (!context.IsAtEnd()) {
            // "-horz" sets the primary fields, which belong to time, and "-vert" the secondary
            // ones for values: "-horz 10 5" gives a time step of 10 with 5 subdivisions.
            const bool horizontal = context.MatchSymbol("-horz");
            if (horizontal || context.MatchSymbol("-vert")) {
                double step = 0.0;
                int32_t count = 0;
                if (!context.GetFloat(step, QorString(QorScriptContext::kFloatExpected)) ||
                    !context.GetInt(count, QorString(QorScriptContext::kIntExpected)))
                    return -1;
                // A zero step would walk the grid for ever; the drawing divides by the count.
                step = std::max(step, QorAnimationKeyEdit::kFineStep);
                count = std::max(count, QorStructGrid::kSubdivisionsMin);
                if (run && grid != nullptr) {
                    (horizontal ? grid->primaryDensity : grid->secondaryDensity) = step;
                    (horizontal ? grid->primarySubdivisions : grid->secondarySubdivisions) = count;
                }
            } else if (context.MatchSymbol("-dialog")) {
                if (run)
                    RunGridDialog();
            } else {
                return context.SetError(QorString(kUnknownOptionPoint));
            }
        }
        Redraw();
        return 1;
    }
    case kWordPreInfinity:
    case kWordPostInfinity: {
        // Without an active channel the word ends here, before its options are read.
        if (channel == nullptr)
            return 1;
        const bool pre = word == kWordPreInfinity;
        const uint32_t flag = pre ? QorController::kFlagLinearBefore : QorController::kFlagLinearAfter;
        bool changed = false;
        while (!context.IsAtEnd()) {
            bool linear = false;
            if (context.MatchSymbol("-const"))
                linear = false;
            else if (context.MatchSymbol("-linear"))
                linear = true;
            else
                return context.SetError(QorString(pre ? kUnknownOptionPoint : kUnknownOptionCapital));
            if (!run)
                continue;
            // Changes the bit for this end only; the other end and the remaining flags are kept.
            const uint32_t flags = linear ? channel->GetFlags() | flag : channel->GetFlags() & ~flag;
            if (flags != channel->GetFlags()) {
                // Only the first real change makes a record, so "-linear -const" on a constant end
                // is one undo step, not two.
                if (!changed)
                    RecordChange(*channel);
                changed = true;
                channel->SetFlags(flags);
            }
            // Marked even if the flag already had this value, because the click that ran the word
            // may have changed the mark.
            SetMark(pre ? kMarkPreLinear : kMarkPostLinear, linear);
            SetMark(pre ? kMarkPreConstant : kMarkPostConstant, !linear);
        }
        Redraw();
        if (changed)
            AnimationChanged();
        return 1;
    }
    case kWordTangents: {
        bool changed = false;
        const bool ok =
            ReadChoice(context, run, {"-break", "-unify", "-spline", "-linear", "-flat"}, kUnknownOptionPoint,
                       [&](int32_t tangents) {
                           if (channel == nullptr)
                               return;
                           // The position of the option in the list above is compared with the
                           // QorAnimationKeyEdit constants, so the list must keep their order.
                           if ((tangents == QorAnimationKeyEdit::kBreak || tangents == QorAnimationKeyEdit::kUnify) &&
                               (kind != QorCurveView::kSelectChannel || channel->GetKeyCount() > 0))
                               SetJoinIcon(tangents == QorAnimationKeyEdit::kUnify);
                           // The record holds the keys as they were before the word's first change.
                           const std::unique_ptr<QorController> probe(channel->Clone());
                           // Tried on the clone first: an option that has no effect there returns
                           // before a record is made.
                           if (!QorAnimationKeyEdit::ApplyTangents(*probe, kind, selection_.key, tangents))
                               return;
                           if (!changed)
                               RecordChange(*channel);
                           changed = true;
                           QorAnimationKeyEdit::ApplyTangents(*channel, kind, selection_.key, tangents);
                       });
        // Comes before the error return, because options ahead of a wrong one may already have
        // changed keys, and other panels must hear of it.
        if (changed)
            AnimationChanged();
        if (!ok)
            return -1;
        Redraw();
        return 1;
    }
    default:
        return 0;
    }
}

// The fields edit local copies, so Cancel leaves the grid as it was. Returns 1 only when new
// values have been stored.
int CQorEditAnimation::RunGridDialog() {
    QorStructGrid* grid = global_.GetAnimationGrid();
    if (grid == nullptr)
        return 0;
    double timeStep = grid->primaryDensity;
    double valueStep = grid->secondaryDensity;
    int32_t timeCount = grid->primarySubdivisions;
    int32_t valueCount = grid->secondarySubdivisions;
    struct Row {
        const char* label;
        int32_t type;
        // Leads to one of the locals above, of the type the row's type field names: a kInt row
        // needs an int32_t, a kDouble row a double.
        void* value;
        double minimum;
        double maximum;
    };
    const Row rows[] = {
        {"Time step", CQorNumericEdit::kDouble, &timeStep, QorAnimationKeyEdit::kFineStep, kTimeLimit},
        {"Time subdivisions", CQorNumericEdit::kInt, &timeCount, QorStructGrid::kSubdivisionsMin,
         QorStructGrid::kSubdivisionsMax},
        {"Value step", CQorNumericEdit::kDouble, &valueStep, QorAnimationKeyEdit::kFineStep, kTimeLimit},
        {"Value subdivisions", CQorNumericEdit::kInt, &valueCount, QorStructGrid::kSubdivisionsMin,
         QorStructGrid::kSubdivisionsMax},
    };
    // The edits are its children and keep pointers to the locals. The dialog is declared after
    // those, so it is destroyed before them.
    QDialog dialog(this);
    dialog.setWindowTitle("Setup Grid");
    auto* form = new QFormLayout(&dialog);
    std::vector<CQorNumericEdit*> edits;
    for (const Row& row : rows) {
        auto* edit = new CQorNumericEdit(&dialog);
        edit->SetValue(row.type, row.value, row.minimum, row.maximum);
        form->addRow(row.label, edit);
        edits.push_back(edit);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (QorModalRunner::Run(dialog) != QDialog::Accepted)
        return 0;
    // A field still holding the focus has not stored its text yet.
    for (CQorNumericEdit* edit : edits)
        edit->Commit();
    grid->primaryDensity = timeStep;
    grid->primarySubdivisions = timeCount;
    grid->secondaryDensity = valueStep;
    grid->secondarySubdivisions = valueCount;
    return 1;
}
