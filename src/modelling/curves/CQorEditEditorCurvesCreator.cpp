/*
 * Lists the curve constructors registered with QorGlobal, sorted by name, and keeps one live
 * constructor with the panel that edits it. The constructor fills the list and chooses the first
 * row; a later pick in the list runs Choose, which drops the old pair, creates the new one and
 * fits the page's height to it. Create hands the live constructor to the curves editor. Rows of
 * the list and entries of descriptors_ share one index, so the two must stay in the same order.
 */
#include "modelling/curves/CQorEditEditorCurvesCreator.h"

#include "engine/QorGlobal.h"
#include "modelling/curves/CQorEditEditorCurves.h"
#include "modelling/curves/QorCurvesPageControls.h"
#include "scene/QorClassDescriptors.h"
#include "scene/QorCurvesCtr.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/CQorEditDialogScrollable.h"
#include "ui/controls/CQorRollupControl.h"

#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CQorEditEditorCurvesCreator::CQorEditEditorCurvesCreator(CQorEditEditorCurves& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorCurvesCreator");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    list_ = new QComboBox(this);
    list_->setObjectName("Constructors");
    list_->setFocusPolicy(Qt::NoFocus);
    QPushButton* create = QorCurvesPageControls::Button(this, "Create", kCreate);
    frame_ = new QFrame(this);
    frame_->setObjectName("Constructor Panel");
    frame_->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(frame_);
    frameLayout->setContentsMargins(kPanelInset, kPanelInset, kPanelInset, kPanelInset);
    layout->addWidget(list_);
    layout->addWidget(create);
    layout->addWidget(frame_, 1);

    if (QorGlobal* global = QorGlobal::Get()) {
        const QorCurveConstructorDescriptorList& registered = global->GetCurveConstructorDescriptors();
        for (int32_t i = 0; i < registered.GetCount(); ++i)
            if (registered.GetAt(i) != nullptr)
                descriptors_.push_back(registered.GetAt(i));
    }
    // Sorted before the list is filled, because Choose uses the row number as an index into
    // descriptors_. Equal names keep their order of registration.
    std::stable_sort(descriptors_.begin(), descriptors_.end(),
                     [](const QorCurveConstructorDescriptor* a, const QorCurveConstructorDescriptor* b) {
                         return a->GetName().ToStdString() < b->GetName().ToStdString();
                     });
    for (const QorCurveConstructorDescriptor* descriptor : descriptors_)
        list_->addItem(ToQString(descriptor->GetName()));
    // The list, the frame and the frame's layout must exist by now, as Choose uses all three.
    if (!descriptors_.empty())
        Choose(0);
    // The activated signal comes from the user's pick only, so the setCurrentIndex call in Choose
    // does not lead back into Choose.
    connect(list_, &QComboBox::activated, this, [this](int row) { Choose(row); });
    connect(create, &QPushButton::clicked, this, &CQorEditEditorCurvesCreator::Create);
}

// Dropped here by hand: the members die before the base class deletes the child widgets, so the
// panel would otherwise outlive the constructor it edits.
CQorEditEditorCurvesCreator::~CQorEditEditorCurvesCreator() {
    DropConstructor();
}

void CQorEditEditorCurvesCreator::DropConstructor() {
    // The panel edits the constructor: it goes first.
    delete panel_;
    panel_ = nullptr;
    constructor_.reset();
}

// A row out of range keeps the present constructor. Picking the row already shown still replaces
// it with a newly created one.
void CQorEditEditorCurvesCreator::Choose(int32_t row) {
    if (row < 0 || row >= static_cast<int32_t>(descriptors_.size()))
        return;
    DropConstructor();
    if (list_->currentIndex() != row)
        list_->setCurrentIndex(row);
    // DropConstructor has left panel_ null, so if no constructor or no editor comes back, the
    // frame simply stays empty.
    constructor_.reset(descriptors_[static_cast<size_t>(row)]->Create());
    if (constructor_ != nullptr)
        panel_ = static_cast<QWidget*>(constructor_->CreateEditor(frame_));
    if (panel_ != nullptr) {
        // A panel that scrolls its content asks for no height of its own; without the height of its
        // controls the page would show none of them.
        if (auto* scrolling = qobject_cast<CQorEditDialogScrollable*>(panel_);
            scrolling != nullptr && scrolling->GetContent()->layout() != nullptr)
            panel_->setMinimumHeight(scrolling->GetContent()->layout()->sizeHint().height());
        frame_->layout()->addWidget(panel_);
        panel_->show();
    }
    // The roll-up keeps a page at the height it gave it: a taller constructor would lie under the
    // frame's edge, out of the user's reach, so the page takes the height it now asks for.
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget())
        if (auto* rollup = qobject_cast<CQorRollupControl*>(up)) {
            // WA_Resized is set once a size was given to the page explicitly; before that there is
            // no fixed height to correct. The width is kept, and the roll-up lays its pages out
            // again only if the height really changed.
            if (testAttribute(Qt::WA_Resized) && sizeHint().height() != height()) {
                resize(width(), sizeHint().height());
                rollup->RecalcLayout();
            }
            // Only the nearest enclosing roll-up holds this page, so the search ends there.
            break;
        }
    update();
}

void CQorEditEditorCurvesCreator::Create() {
    if (constructor_ != nullptr)
        editor_.CreateCurves(*constructor_);
}
