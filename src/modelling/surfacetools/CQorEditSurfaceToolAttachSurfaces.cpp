/*
 * Builds two option pages for attaching surfaces, one for NURBS and one for polygonal surfaces.
 * Each loads its tool's options into the controls in Fill, writes a user's change straight back
 * into the tool, and starts the work through the tool's Attach. On the NURBS page the number
 * travels through shownRadius_: the field edits that member, Store passes it on to the tool, and
 * Fill loads it back. Handlers test IsLocked first, which is how signals raised while the page
 * fills itself are told from the user's own.
 */
#include "modelling/surfacetools/CQorEditSurfaceToolAttachSurfaces.h"

#include "scenetools/QorSurfaceToolAttachSurfaces.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/QorControlNotification.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <limits>

namespace {

constexpr int32_t kAttachButton = 2427;

} // namespace

CQorEditSurfaceToolAttachSurfacesNURBS::CQorEditSurfaceToolAttachSurfacesNURBS(QorSurfaceToolAttachSurfacesNURBS& tool,
                                                                               CQorEditSurfaceTools* panel,
                                                                               QWidget* parent)
    : CQorEditSurfaceToolPage(tool, panel, parent) {
    setObjectName(QStringLiteral("CQorEditSurfaceToolAttachSurfacesNURBS"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* options = new QGroupBox(QStringLiteral("Control Points Options"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    join_ = new QCheckBox(QStringLiteral("Join Control Points"), options);
    join_->setProperty("controlId", 2525);
    optionsLayout->addWidget(join_);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Threshold Radius"), options));
    radius_ = new CQorNumericEdit(options, 1238);
    // The field is bound to the address of shownRadius_: a committed number lands there and
    // ShowValue draws from there. The variable must therefore be a member and not a local of this
    // constructor.
    radius_->SetValue(CQorNumericEdit::kDouble, &shownRadius_, 0.0, std::numeric_limits<double>::max());
    auto* down = new CQorPushButton(QStringLiteral("-"), options, 2072);
    auto* up = new CQorPushButton(QStringLiteral("+"), options, 2073);
    row->addWidget(radius_);
    row->addWidget(down);
    row->addWidget(up);
    optionsLayout->addLayout(row);
    outer->addWidget(options);
    auto* attach = new CQorPushButton(QStringLiteral("Attach Surfaces"), this, kAttachButton);
    outer->addWidget(attach);

    // toggled also fires when Fill calls setChecked, at a time when shownRadius_ still holds the
    // previous radius. The IsLocked test in Store keeps that stale radius out of the tool.
    connect(join_, &QCheckBox::toggled, this, [this] { Store(); });
    connect(radius_, &CQorNumericEdit::Notify, this, [this](int, int code) {
        // Other notifications of the field are ignored; only a written value means that
        // shownRadius_ has new content to store.
        if (code == QorControlNotification::kValueWritten)
            Store();
    });
    connect(down, &QPushButton::clicked, this, [this] { Scale(0.5); });
    connect(up, &QPushButton::clicked, this, [this] { Scale(2.0); });
    connect(attach, &QPushButton::clicked, this, [this] {
        if (!IsLocked())
            Tool().Attach();
    });
    FillLocked();
}

QorSurfaceToolAttachSurfacesNURBS& CQorEditSurfaceToolAttachSurfacesNURBS::Tool() const {
    return static_cast<QorSurfaceToolAttachSurfacesNURBS&>(GetTool());
}

// shownRadius_ has to be loaded before ShowValue, which takes the number from it.
void CQorEditSurfaceToolAttachSurfacesNURBS::Fill() {
    join_->setChecked(Tool().mergeControlPoints != 0);
    shownRadius_ = Tool().tolerance;
    radius_->ShowValue();
}

// The radius is an option of the tool, not a value of the selected surfaces, so the selection is
// not compared here.
void CQorEditSurfaceToolAttachSurfacesNURBS::CommitPending() {
    if (radius_->hasFocus() && radius_->IsEdited())
        radius_->Commit();
}

// Stores both options whichever control changed. A negative radius is stored as 0, so -2 becomes
// 0.0.
void CQorEditSurfaceToolAttachSurfacesNURBS::Store() {
    if (IsLocked())
        return;
    Tool().mergeControlPoints = join_->isChecked() ? 1 : 0;
    Tool().tolerance = shownRadius_ < 0.0 ? 0.0 : shownRadius_;
}

// A number still being typed is committed first, so that the factor applies to it: with 0.5 in the
// tool and 2 typed in the focused field, plus stores 2 and then 4. FillLocked then brings
// shownRadius_ and the field up to the new value. A radius of 0 stays 0 in both directions.
void CQorEditSurfaceToolAttachSurfacesNURBS::Scale(double factor) {
    if (IsLocked())
        return;
    CommitPending();
    Tool().tolerance *= factor;
    FillLocked();
    FocusView();
}

CQorEditSurfaceToolAttachSurfacesPoly::CQorEditSurfaceToolAttachSurfacesPoly(QorSurfaceToolAttachSurfacesPoly& tool,
                                                                             CQorEditSurfaceTools* panel,
                                                                             QWidget* parent)
    : CQorEditSurfaceToolPage(tool, panel, parent) {
    setObjectName(QStringLiteral("CQorEditSurfaceToolAttachSurfacesPoly"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* method = new QGroupBox(QStringLiteral("Method"), this);
    auto* methodLayout = new QVBoxLayout(method);
    const struct {
        int32_t id;
        const char* label;
    } rows[kMethodCount] = {{2424, "Leave Unchanged"}, {2425, "Weld Seams Vertices"}, {2426, "Combine Seams Vertices"}};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < kMethodCount; ++i) {
        methods_[i] = new QRadioButton(QString::fromLatin1(rows[i].label), method);
        methods_[i]->setProperty("controlId", rows[i].id);
        // Array index, group id and weldMode are the same number, so the order of rows decides
        // what is stored: the third button stores 2.
        group->addButton(methods_[i], i);
        methodLayout->addWidget(methods_[i]);
        // clicked follows a user's click and not setChecked, so Fill can check a button without
        // coming back here.
        connect(methods_[i], &QRadioButton::clicked, this, [this, i] {
            if (IsLocked())
                return;
            Tool().weldMode = i;
            FocusView();
        });
    }
    outer->addWidget(method);
    auto* attach = new CQorPushButton(QStringLiteral("Attach Surfaces"), this, kAttachButton);
    outer->addWidget(attach);
    connect(attach, &QPushButton::clicked, this, [this] {
        if (!IsLocked())
            Tool().Attach();
    });
    FillLocked();
}

QorSurfaceToolAttachSurfacesPoly& CQorEditSurfaceToolAttachSurfacesPoly::Tool() const {
    return static_cast<QorSurfaceToolAttachSurfacesPoly&>(GetTool());
}

// A mode outside 0 to 2 checks nothing and leaves the buttons as they were.
void CQorEditSurfaceToolAttachSurfacesPoly::Fill() {
    const int32_t mode = Tool().weldMode;
    if (mode >= 0 && mode < kMethodCount)
        methods_[mode]->setChecked(true);
}
