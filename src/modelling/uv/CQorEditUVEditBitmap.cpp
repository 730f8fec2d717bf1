/*
 * Asks for a file name and an image size, then has the UV editor draw its layout at that size and
 * saves the pixels. The constructor ties the size combo to an index, from which the side in pixels
 * is worked out. Ask only runs the dialog; drawing and saving happen in Write, which reads the
 * name and index as the controls left them. Small images are drawn in place, larger ones on a
 * second thread while this one keeps painting.
 */
#include "modelling/uv/CQorEditUVEditBitmap.h"

#include "platform/QorPrompts.h"
#include "raster/QorUVEditor.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTextureBitmap.h"
#include "ui/QorModalRunner.h"
#include "ui/QorQtStrings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <future>

CQorEditUVEditBitmap::CQorEditUVEditBitmap(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CQorEditUVEditBitmap"));
    setWindowTitle(QStringLiteral("Create UV Bitmap"));
    auto* column = new QVBoxLayout(this);
    auto* file = new QGroupBox(QStringLiteral("Filename"), this);
    auto* fileRow = new QHBoxLayout(file);
    name_ = new QLineEdit(file);
    name_->setObjectName(QStringLiteral("1310"));
    auto* browse = new QPushButton(QStringLiteral("..."), file);
    browse->setObjectName(QStringLiteral("1002"));
    // Push buttons in a dialog are auto-default, so without this Enter in the name field could
    // open the file picker.
    browse->setAutoDefault(false);
    fileRow->addWidget(name_);
    fileRow->addWidget(browse);
    column->addWidget(file);
    auto* resolution = new QGroupBox(QStringLiteral("Resolution"), this);
    auto* resolutionRow = new QHBoxLayout(resolution);
    sizes_ = new QComboBox(resolution);
    sizes_->setObjectName(QStringLiteral("1018"));
    sizes_->setToolTip(QStringLiteral("Bitmap Resolution"));
    // Item i stands for 16 << i, the same formula as GetSide, so the list order must match: index
    // 0 is 16 and index 7 is 2048.
    for (int i = 0; i < 8; ++i)
        sizes_->addItem(QStringLiteral("%1 * %1").arg(16 << i));
    // The starting index 4 selects 256 * 256.
    sizes_->setCurrentIndex(resolution_);
    resolutionRow->addWidget(sizes_);
    column->addWidget(resolution);
    auto* buttons = new QDialogButtonBox(this);
    auto* create = buttons->addButton(QStringLiteral("Create Bitmap"), QDialogButtonBox::AcceptRole);
    create->setObjectName(QStringLiteral("1"));
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &CQorEditUVEditBitmap::Browse);
    // Qt reports -1 when nothing is selected; clamping to 0 keeps the shift in GetSide valid.
    connect(sizes_, &QComboBox::currentIndexChanged, this, [this](int index) { resolution_ = std::max(index, 0); });
}

QorString CQorEditUVEditBitmap::GetFileName() const {
    return ToQorString(name_->text());
}

void CQorEditUVEditBitmap::SetFileName(const QorString& name) {
    name_->setText(ToQString(name));
}

bool CQorEditUVEditBitmap::Ask() {
    return QorModalRunner::Run(*this) == QDialog::Accepted;
}

void CQorEditUVEditBitmap::Browse() {
    QorFileRequest request;
    request.folder = QorTextureBitmap::GetImageMapsFolder().ToStdString();
    request.defaultExtension = "tga";
    request.filter = kFilter;
    std::string path;
    // A cancelled picker leaves the typed name as it was.
    if (QorPrompt::SaveFile(request, path))
        name_->setText(QString::fromStdString(path));
}

bool CQorEditUVEditBitmap::Write(QorUVEditor& editor) {
    const std::string path = GetFileName().ToStdString();
    // Checked before drawing, so a short name costs no rendering; "a.b" is refused without a
    // message, "a.bl" goes on.
    if (path.size() <= 3)
        return false;
    const int32_t side = GetSide();
    QorPicture picture;
    picture.width = side;
    picture.height = side;
    // 512 is still drawn directly; 1024 and 2048 take the thread.
    if (side <= kThreadedSide) {
        picture.pixels = editor.RenderBitmap(side);
    } else {
        // The interface stays painted while the image is drawn; user input waits.
        std::future<std::vector<uint32_t>> image =
            std::async(std::launch::async, [&editor, side] { return editor.RenderBitmap(side); });
        // The range 0 to 0 gives a busy bar, as the drawing reports no progress.
        QProgressDialog progress(QStringLiteral("Creating UV bitmap..."), QString(), 0, 0, parentWidget());
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(0);
        progress.show();
        // Timers and repaints still run here, so their handlers must not use the editor, which the
        // thread holds by reference.
        while (image.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Also rethrows an exception raised while drawing.
        picture.pixels = image.get();
    }
    if (QorImageIO::SaveImage(path, picture))
        return true;
    QorPrompt::MessageBox(kSaveFailed, "", QorPromptButtons::kOk, QorPromptIcon::kError);
    return false;
}
