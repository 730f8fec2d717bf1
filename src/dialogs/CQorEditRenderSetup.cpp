/*
 * Builds the render setup dialog around one model that its seven pages share by reference. An edit
 * on a page goes straight into the model's objects, so this class only handles what reaches beyond
 * one page: presets and configuration files. Both change the objects behind the pages' backs, and
 * RefreshPages must follow so that the controls show the new values.
 */
#include "dialogs/CQorEditRenderSetup.h"

#include "dialogs/CQorEditRenderSetupPages.h"
#include "dialogs/framework/QorDialogControls.h"
#include "platform/QorPrompts.h"
#include "render/QorRenderConfigFile.h"
#include "ui/controls/CQorScrolledBody.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <string>

namespace {

using Model = QorRenderSetupDialogModel;

// The pages scroll beyond this, so that the dialog fits a screen 800 pixels high.
constexpr int kLargestTabsHeight = 600;

// Save and load share this request, so both prompts offer the same extension and filter.
QorFileRequest ConfigurationRequest() {
    QorFileRequest request;
    request.defaultExtension = QorRenderConfigFile::kExtension;
    request.filter = QorRenderConfigFile::kFilter;
    return request;
}

} // namespace

CQorEditRenderSetup::CQorEditRenderSetup(QorGlobal& global, QWidget* parent) : QDialog(parent), model_(global) {
    setWindowTitle(QString::fromUtf8(Model::kTitle));
    setProperty("controlId", Model::kDialogId);
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    auto* presets = new QGroupBox(QStringLiteral("Render Presets"));
    auto* presetLayout = new QHBoxLayout(presets);
    presetLayout->addWidget(new QLabel(QStringLiteral("Set Predefined Configuration")));
    preset_ = dialog_controls::WithId(new QComboBox, Model::kPresetId);
    for (const char* name : Model::kPresetNames)
        preset_->addItem(QString::fromUtf8(name));
    preset_->setCurrentIndex(0);
    presetLayout->addWidget(preset_, 1);
    top->addWidget(presets, 1);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so building
    // the dialog applies no preset. It also comes when the current entry is picked again, which
    // applies that preset anew.
    connect(preset_, &QComboBox::activated, this, [this](int index) { OnPresetChanged(index); });

    auto* files = new QVBoxLayout;
    auto* load =
        dialog_controls::WithId(new QPushButton(QStringLiteral("Load Configuration...")), Model::kLoadConfigurationId);
    auto* save =
        dialog_controls::WithId(new QPushButton(QStringLiteral("Save Configuration...")), Model::kSaveConfigurationId);
    files->addWidget(load);
    files->addWidget(save);
    top->addLayout(files);
    connect(load, &QPushButton::clicked, this, [this] { OnLoadConfiguration(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSaveConfiguration(); });

    tabs_ = dialog_controls::WithId(new QTabWidget, Model::kTabsId);
    // Each page sits at the index of its Page value. The loop below adds the tabs in that order
    // and takes the captions by the same index, so a new page needs a slot here and a caption at
    // the same place.
    pages_[Model::kFileOutput] = new CQorEditRenderSetupFileOutput(model_);
    pages_[Model::kResolution] = new CQorEditRenderSetupResolution(model_);
    pages_[Model::kOptions] = new CQorEditRenderSetupOptions(model_);
    pages_[Model::kFinalGather] = new CQorEditRenderSetupFinalGather(model_);
    pages_[Model::kGlobalMap] = new CQorEditRenderSetupGlobalMap(model_);
    pages_[Model::kCausticsMap] = new CQorEditRenderSetupCausticsMap(model_);
    pages_[Model::kMediaMap] = new CQorEditRenderSetupMediaMap(model_);
    for (int page = 0; page < Model::kPageCount; ++page)
        tabs_->addTab(pages_[static_cast<size_t>(page)], QString::fromUtf8(Model::kPageCaptions[page]));
    tabs_->setCurrentIndex(0);
    layout->addWidget(new CQorScrolledBody(tabs_, kLargestTabsHeight), 1);
}

// The refresh is more than cosmetic. A page stores all its controls on the next edit, so stale
// texts left in them would overwrite the preset just applied.
void CQorEditRenderSetup::OnPresetChanged(int index) {
    Model::ApplyPreset(index, model_.GetSettings());
    RefreshPages();
}

void CQorEditRenderSetup::OnSaveConfiguration() {
    std::string path;
    if (!QorPrompt::SaveFile(ConfigurationRequest(), path))
        return;
    model_.SaveConfiguration(QorString(path));
}

// A cancelled prompt leaves everything as it was. After a chosen file the pages are refreshed
// whatever the load gave, so they show what the model now holds.
void CQorEditRenderSetup::OnLoadConfiguration() {
    std::string path;
    if (!QorPrompt::OpenFile(ConfigurationRequest(), path))
        return;
    model_.LoadConfiguration(QorString(path));
    RefreshPages();
}

void CQorEditRenderSetup::RefreshPages() {
    for (CQorEditRenderSetupPage* page : pages_)
        page->Refresh();
}
