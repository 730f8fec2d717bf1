/*
 * Lets the user pick a colour scheme and recolour single interface elements, writing straight into
 * the global scheme through scheme_. Selecting a tree item runs OnItem, which keeps the element's
 * index in selected_ and its colour in swatchColor_; the handlers for the scheme list and the
 * colour buttons work on these two and end in ShowSwatch. A selected_ of -1 means that no element
 * is chosen, and the colour buttons then do nothing. Apply Changes and End call SaveAndRefresh.
 */
#include "dialogs/preferences/CQorEditPreferencesColors.h"

#include "core/QorConfigColorScheme.h"
#include "engine/QorGlobal.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorPushButton.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// FillTree makes a branch for categories 0 to 8; an element with a category outside that range
// would get no tree item and could not be selected.
constexpr int kCategoryCount = 9;

} // namespace

CQorEditPreferencesColors::CQorEditPreferencesColors(const QorPreferencesContext& context, QWidget* parent)
    : CQorEditPreferencesPage(context, parent), scheme_(*context.global.GetColorScheme()) {
    auto* outer = new QVBoxLayout(this);
    auto* all = new QGroupBox(QStringLiteral("UI Color Preferences"));
    outer->addWidget(all);
    auto* allLayout = new QVBoxLayout(all);

    auto* schemeFrame = new QGroupBox(QStringLiteral("Color Scheme"));
    auto* schemeLayout = new QVBoxLayout(schemeFrame);
    schemes_ = new QComboBox;
    // Sorted, as the list always was: "Dark Blue" comes first.
    for (int32_t scheme : {0, 1})
        schemes_->addItem(Text(QorColorScheme::GetSchemeName(scheme)), scheme);
    schemes_->model()->sort(0);
    // Sorting moves the rows, so a row is not the scheme number. The number travels as item data
    // and findData turns it back into a row: scheme 1 may sit in row 0.
    schemes_->setCurrentIndex(schemes_->findData(scheme_.GetScheme()));
    schemeLayout->addWidget(schemes_);
    allLayout->addWidget(schemeFrame);

    auto* lower = new QHBoxLayout;
    auto* treeFrame = new QGroupBox(QStringLiteral("UI Colors"));
    auto* treeLayout = new QVBoxLayout(treeFrame);
    tree_ = new QTreeWidget;
    tree_->setHeaderHidden(true);
    treeLayout->addWidget(tree_);
    lower->addWidget(treeFrame, 2);

    auto* properties = new QGroupBox(QStringLiteral("Properties"));
    auto* propertiesLayout = new QVBoxLayout(properties);
    swatch_ = new CQorImagePreview;
    swatch_->setMinimumSize(64, 32);
    propertiesLayout->addWidget(swatch_);
    auto* texts = new QFormLayout;
    category_ = new QLineEdit;
    category_->setReadOnly(true);
    element_ = new QLineEdit;
    element_->setReadOnly(true);
    texts->addRow(QStringLiteral("Category"), category_);
    texts->addRow(QStringLiteral("Element"), element_);
    propertiesLayout->addLayout(texts);
    change_ = new CQorPushButton(QStringLiteral("Change Color..."));
    useDefault_ = new CQorPushButton(QStringLiteral("Use Default"));
    apply_ = new CQorPushButton(QStringLiteral("Apply Changes"));
    for (CQorPushButton* button : {change_, useDefault_, apply_}) {
        // In a QDialog, Enter can press an auto-default button; with this off, Enter is left to
        // the dialog.
        button->setAutoDefault(false);
        propertiesLayout->addWidget(button);
    }
    propertiesLayout->addStretch(1);
    lower->addWidget(properties, 1);
    allLayout->addLayout(lower);

    FillTree();
    // The tree is filled before these connections, so building it does not run OnItem. itemClicked
    // also fires for the item that is already current, and its colour is then read again.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnItem(item); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { OnItem(item); });
    connect(schemes_, &QComboBox::activated, this, [this](int index) { OnScheme(index); });
    connect(change_, &QPushButton::clicked, this, [this] { OnChange(); });
    connect(useDefault_, &QPushButton::clicked, this, [this] { OnUseDefault(); });
    connect(apply_, &QPushButton::clicked, this, [this] { SaveAndRefresh(kSenderName); });
    ShowSwatch();
}

void CQorEditPreferencesColors::End() {
    SaveAndRefresh(kSenderName);
}

void CQorEditPreferencesColors::FillTree() {
    tree_->setUpdatesEnabled(false);
    tree_->clear();
    auto* root = new QTreeWidgetItem(tree_, {QStringLiteral("UI Colors")});
    // The root and the categories carry -1, which OnItem takes as no element chosen.
    root->setData(0, Qt::UserRole, -1);
    for (int32_t category = 0; category < kCategoryCount; ++category) {
        auto* categoryItem = new QTreeWidgetItem(root, {Text(QorColorScheme::GetCategoryName(category))});
        categoryItem->setData(0, Qt::UserRole, -1);
        SetBold(categoryItem);
        for (int32_t element = 0; element < QorColorScheme::kElementCount; ++element) {
            if (scheme_.GetElement(element).category != category)
                continue;
            auto* item = new QTreeWidgetItem(categoryItem, {Text(QorColorScheme::GetElementName(element))});
            item->setData(0, Qt::UserRole, element);
        }
    }
    root->setExpanded(true);
    tree_->setUpdatesEnabled(true);
}

QTreeWidgetItem* CQorEditPreferencesColors::FindElementItem(int32_t element) const {
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
        // A category without elements is childless too, so childCount alone does not prove an
        // element. Its -1 would match a search for -1, hence the test on element itself.
        if ((*it)->childCount() == 0 && (*it)->data(0, Qt::UserRole).toInt() == element && element >= 0)
            return *it;
    }
    return nullptr;
}

void CQorEditPreferencesColors::OnItem(QTreeWidgetItem* item) {
    // currentItemChanged passes null when the tree is left without a current item.
    selected_ = item != nullptr ? item->data(0, Qt::UserRole).toInt() : -1;
    if (selected_ < 0) {
        swatchColor_ = QorColor(0.0f, 0.0f, 0.0f, 1.0f);
        category_->clear();
        element_->clear();
    } else {
        const QorColorScheme::Element element = scheme_.GetElement(selected_);
        swatchColor_ = element.current;
        category_->setText(Text(element.categoryName));
        element_->setText(Text(element.elementName));
    }
    ShowSwatch();
}

void CQorEditPreferencesColors::OnScheme(int index) {
    // The scheme number is taken from the item data, not from the row. ApplyScheme has to run
    // before the swatch colour is read, or the swatch would keep the old scheme's colour.
    scheme_.ApplyScheme(schemes_->itemData(index).toInt());
    swatchColor_ = selected_ >= 0 ? scheme_.GetColor(selected_) : QorColor(0.0f, 0.0f, 0.0f, 1.0f);
    ShowSwatch();
}

void CQorEditPreferencesColors::OnChange() {
    if (selected_ < 0)
        return;
    // The picker works on a copy, so a cancelled choice leaves swatchColor_ and the scheme as they
    // were.
    QorColor color = swatchColor_;
    if (CQorEditColorPicker::Choose(window(), color)) {
        swatchColor_ = color;
        scheme_.SetColor(selected_, color.r, color.g, color.b, color.a);
    }
    ShowSwatch();
}

void CQorEditPreferencesColors::OnUseDefault() {
    if (selected_ < 0)
        return;
    // The default depends on the scheme in use: with scheme 1 active, defaults[1] is written back,
    // not the colour the element had before its last edit.
    const QorColor color = scheme_.GetElement(selected_).defaults[scheme_.GetScheme()];
    scheme_.SetColor(selected_, color.r, color.g, color.b, color.a);
    swatchColor_ = color;
    ShowSwatch();
}

void CQorEditPreferencesColors::ShowSwatch() {
    swatch_->ShowColor(swatchColor_);
    update();
}
