/*
 * Implements a modal dialog that renders a range of texture frames, keeps them in memory,
 * optionally writes them out, and plays them back. Widgets live in a map keyed by control id, and
 * edits pass through ReadSettings, which clamps them into settings_ and writes the result back to
 * the widgets. Preview builds the list of frame numbers, then StartFrame, OnRenderTimer and
 * FinishFrame form a loop driven by a short timer until the list ends or the run is canceled.
 * EndRendering closes that loop. Playback uses a second timer over the stored frames, and the
 * rendering_ and playing_ flags decide which controls are enabled.
 */
#include "editors/texture/CQorEditShaderTexturesPreview.h"

#include "core/QorAnimationTime.h"
#include "core/QorCancel.h"
#include "core/QorMessageManager.h"
#include "dialogs/preferences/CQorEditSelectFolder.h"
#include "editors/texture/QorAnimatedTextureFrames.h"
#include "engine/QorGlobal.h"
#include "platform/QorPrompts.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"
#include "textures/QorTexturePreviewPixels.h"
#include "textures/QorVideoFile.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorImagePreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace {

// Interval at which the interface thread polls the worker for finished rows, so it also bounds how
// soon the next frame is started.
constexpr int kRenderTickMs = 5;

// Returns the fallback when the widget is not a line edit, or when its text is empty, not a number
// or too large for an int. Callers pass the current setting, so a bad entry leaves the old value
// in place.
int32_t ReadInt(QWidget* w, int32_t fallback) {
    auto* edit = dynamic_cast<QLineEdit*>(w);
    if (edit == nullptr)
        return fallback;
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

void WriteInt(QWidget* w, int32_t value) {
    if (auto* edit = dynamic_cast<QLineEdit*>(w))
        edit->setText(QString::number(value));
}

} // namespace

// Takes a reference on the texture that the destructor gives back. Build must run before
// ShowValues and EnableControls, because both look widgets up by id and use them without a null
// check. A null texture is accepted: EnableControls then keeps the Preview button disabled.
CQorEditShaderTexturesPreview::CQorEditShaderTexturesPreview(QorGlobal& global, QorTexture* texture, QWidget* parent)
    : QDialog(parent), global_(global), texture_(texture) {
    if (texture_ != nullptr)
        texture_->AddRef();
    setWindowTitle(QString::fromUtf8(kCaption));
    setModal(true);
    Build();
    renderTimer_ = new QTimer(this);
    renderTimer_->setInterval(kRenderTickMs);
    connect(renderTimer_, &QTimer::timeout, this, [this] { OnRenderTimer(); });
    playTimer_ = new QTimer(this);
    connect(playTimer_, &QTimer::timeout, this, [this] { Advance(); });
    ShowValues();
    EnableControls();
}

// The order matters. The timers stop first so no tick starts another frame, then the worker stops
// because its pixel function holds a raw pointer to the texture, and after that the texture is
// touched and released. If a run was still going, the texture gets the scene's time back first,
// since EndRendering never ran.
CQorEditShaderTexturesPreview::~CQorEditShaderTexturesPreview() {
    renderTimer_->stop();
    playTimer_->stop();
    worker_.Stop();
    if (movie_ != nullptr)
        movie_->Close();
    if (texture_ != nullptr) {
        if (rendering_)
            texture_->ApplyAtTime(QorAnimationTime::Get().GetCurrentTime());
        texture_->Release();
    }
}

// Uses find rather than the index operator, so asking for an unknown id does not insert a null
// entry. Code in this class casts the result directly, which relies on Build having registered
// that id with the matching widget type.
QWidget* CQorEditShaderTexturesPreview::GetControl(int32_t id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

// Creates and registers the widgets and wires their signals. The settings are hooked to clicked,
// activated and editingFinished, which follow user action, so ShowValues can write to the widgets
// without triggering ReadSettings again.
void CQorEditShaderTexturesPreview::Build() {
    const auto keep = [this](int32_t id, QWidget* w) {
        controls_[id] = w;
        w->setObjectName(QString::number(id));
        return w;
    };
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    layout->addLayout(left, 1);
    preview_ = new CQorImagePreview(this);
    keep(kPreview, preview_);
    preview_->setMinimumSize(260, 260);
    left->addWidget(preview_, 1);
    auto* playback = new QHBoxLayout();
    left->addLayout(playback);
    const struct {
        int32_t id;
        QStyle::StandardPixmap icon;
    } kPlayback[] = {{kFirst, QStyle::SP_MediaSkipBackward},
                     {kPrevious, QStyle::SP_MediaSeekBackward},
                     {kPlay, QStyle::SP_MediaPlay},
                     {kNext, QStyle::SP_MediaSeekForward},
                     {kLast, QStyle::SP_MediaSkipForward}};
    for (const auto& row : kPlayback) {
        auto* b = new QPushButton(this);
        b->setIcon(style()->standardIcon(row.icon));
        // In a QDialog, pressing Enter in a line edit clicks an auto-default button. Switching
        // that off here and on the other buttons lets Enter just commit the typed value.
        b->setAutoDefault(false);
        keep(row.id, b);
        playback->addWidget(b);
    }
    // The navigation buttons may ask for a frame that does not exist, and ShowFrame ignores such
    // requests. With no frames, Next computes min(0 + 1, 0) = 0, which is below the first valid
    // index of 1.
    connect(static_cast<QPushButton*>(GetControl(kFirst)), &QPushButton::clicked, this, [this] { ShowFrame(1); });
    connect(static_cast<QPushButton*>(GetControl(kPrevious)), &QPushButton::clicked, this,
            [this] { ShowFrame(std::max(current_ - 1, 1)); });
    connect(static_cast<QPushButton*>(GetControl(kNext)), &QPushButton::clicked, this,
            [this] { ShowFrame(std::min(current_ + 1, static_cast<int32_t>(frames_.size()))); });
    // The last frame is taken from the stored frames and not from total_, because during a run
    // fewer frames are stored than planned.
    connect(static_cast<QPushButton*>(GetControl(kLast)), &QPushButton::clicked, this,
            [this] { ShowFrame(static_cast<int32_t>(frames_.size())); });
    connect(static_cast<QPushButton*>(GetControl(kPlay)), &QPushButton::clicked, this,
            [this] { SetPlaying(!playing_); });
    auto* counters = new QHBoxLayout();
    left->addLayout(counters);
    // Makes a registered line edit. Read-only fields are for display: ReadSettings does not read
    // them back.
    const auto field = [&](int32_t id, bool readOnly, const QString& text = QString()) {
        auto* edit = new QLineEdit(text, this);
        edit->setReadOnly(readOnly);
        keep(id, edit);
        return edit;
    };
    counters->addWidget(new QLabel(QStringLiteral("Frame"), this));
    counters->addWidget(field(kCurrentFrame, true, QStringLiteral("0")));
    counters->addWidget(new QLabel(QStringLiteral("/"), this));
    counters->addWidget(field(kFrameTotal, true, QStringLiteral("0")));
    counters->addWidget(field(kShownRate, true, QStringLiteral("0")));
    counters->addWidget(new QLabel(QStringLiteral("FPS"), this));
    counters->addWidget(field(kTargetRate, false, QStringLiteral("30")));
    progress_ = new QProgressBar(this);
    // The range has to match the progress value that the worker reports, which OnRenderTimer
    // passes on unscaled.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    keep(kProgress, progress_);
    left->addWidget(progress_);

    auto* grid = new QGridLayout();
    layout->addLayout(grid);
    int row = 0;
    auto* tile = new QCheckBox(QStringLiteral("Tile Preview"), this);
    keep(kTilePreview, tile);
    grid->addWidget(tile, row++, 0, 1, 4);
    connect(tile, &QCheckBox::clicked, this, [this] { ReadSettings(); });
    // Adds one grid row with a label, an edit field and its minus and plus buttons, then moves on
    // to the next row. It captures row by reference, so the order of the calls sets the layout.
    const auto stepper = [&](const char* label, int32_t id, int32_t down, int32_t up) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        QLineEdit* edit = field(id, false);
        grid->addWidget(edit, row, 1);
        connect(edit, &QLineEdit::editingFinished, this, [this] { ReadSettings(); });
        for (const auto& [buttonId, text, delta] : {std::tuple{down, "-", -1}, std::tuple{up, "+", 1}}) {
            auto* b = new QPushButton(QString::fromUtf8(text), this);
            b->setAutoDefault(false);
            keep(buttonId, b);
            grid->addWidget(b, row, delta < 0 ? 2 : 3);
            // Copied to plain variables for the click handler, since before C++20 a lambda cannot
            // capture a structured binding.
            const int32_t nudge = delta;
            const int32_t target = id;
            connect(b, &QPushButton::clicked, this, [this, target, nudge] { Nudge(target, nudge); });
        }
        ++row;
    };
    stepper("Tile Ratio", kTileRatio, kTileDown, kTileUp);
    stepper("Start Frame", kStartFrame, kStartDown, kStartUp);
    stepper("End Frame", kEndFrame, kEndDown, kEndUp);
    stepper("By Frame", kStep, kStepDown, kStepUp);
    grid->addWidget(new QLabel(QStringLiteral("Resolution"), this), row, 0);
    // No signal is connected here, so a new resolution reaches settings_ at the next ReadSettings,
    // at the latest when Preview calls it.
    auto* resolution = new QComboBox(this);
    keep(kResolution, resolution);
    for (const char* r : kResolutions)
        resolution->addItem(QString::fromUtf8(r));
    resolution->setCurrentIndex(settings_.resolution);
    grid->addWidget(resolution, row++, 1, 1, 3);
    auto* generate = new QPushButton(QStringLiteral("Generate Files"), this);
    generate->setCheckable(true);
    generate->setAutoDefault(false);
    keep(kGenerateFiles, generate);
    grid->addWidget(generate, row++, 0, 1, 4);
    connect(generate, &QPushButton::clicked, this, [this] { ReadSettings(); });
    grid->addWidget(new QLabel(QStringLiteral("Output Directory"), this), row, 0);
    grid->addWidget(field(kOutputDirectory, true), row, 1, 1, 2);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setAutoDefault(false);
    keep(kBrowse, browse);
    grid->addWidget(browse, row++, 3);
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    grid->addWidget(new QLabel(QStringLiteral("File Name Prefix"), this), row, 0);
    QLineEdit* prefix = field(kPrefix, false);
    grid->addWidget(prefix, row++, 1, 1, 3);
    connect(prefix, &QLineEdit::editingFinished, this, [this] { ReadSettings(); });
    stepper("Index Digits", kDigits, kDigitsDown, kDigitsUp);
    grid->addWidget(new QLabel(QStringLiteral("File Name Preview"), this), row, 0);
    grid->addWidget(field(kFileNamePreview, true), row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("File Format"), this), row, 0);
    auto* format = new QComboBox(this);
    keep(kFileFormat, format);
    for (const char* f : kFormats)
        format->addItem(QString::fromUtf8(f));
    format->setCurrentIndex(settings_.format);
    grid->addWidget(format, row++, 1, 1, 3);
    connect(format, &QComboBox::activated, this, [this](int) { ReadSettings(); });
    connect(static_cast<QLineEdit*>(GetControl(kTargetRate)), &QLineEdit::editingFinished, this,
            [this] { ReadSettings(); });
    auto* previewButton = new QPushButton(QStringLiteral("Preview"), this);
    previewButton->setAutoDefault(false);
    keep(kPreviewButton, previewButton);
    grid->addWidget(previewButton, row, 0, 1, 2);
    connect(previewButton, &QPushButton::clicked, this, [this] { Preview(); });
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    keep(kCancel, cancel);
    grid->addWidget(cancel, row++, 2, 1, 2);
    // While frames are being drawn this only requests cancellation and the dialog stays open. The
    // run ends later, when OnRenderTimer sees the worker's state, and a further click then closes
    // the dialog.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (rendering_)
            QorCancel::Set();
        else
            reject();
    });
    grid->setRowStretch(row, 1);
}

// Shows the name that frame number 1 would get, without the folder. The format index is zero-based
// while format codes start at 1, so the default index 9 becomes code 10.
QString CQorEditShaderTexturesPreview::FileNamePreview() const {
    return QString::fromStdString(QorAnimatedTextureFrames::FileName(
        "", settings_.prefix, 1, settings_.digits, QorImageIO::GetFormatExtension(settings_.format + 1)));
}

// Copies settings_ and the counters into the widgets. Text typed but not yet read is overwritten,
// so callers that depend on it run ReadSettings first.
void CQorEditShaderTexturesPreview::ShowValues() {
    static_cast<QCheckBox*>(GetControl(kTilePreview))->setChecked(settings_.tilePreview);
    WriteInt(GetControl(kTileRatio), settings_.tileRatio);
    WriteInt(GetControl(kStartFrame), settings_.startFrame);
    WriteInt(GetControl(kEndFrame), settings_.endFrame);
    WriteInt(GetControl(kStep), settings_.step);
    WriteInt(GetControl(kDigits), settings_.digits);
    WriteInt(GetControl(kTargetRate), settings_.targetRate);
    static_cast<QPushButton*>(GetControl(kGenerateFiles))->setChecked(settings_.generateFiles);
    static_cast<QLineEdit*>(GetControl(kOutputDirectory))->setText(QString::fromStdString(settings_.outputDirectory));
    static_cast<QLineEdit*>(GetControl(kPrefix))->setText(QString::fromStdString(settings_.prefix));
    static_cast<QLineEdit*>(GetControl(kFileNamePreview))->setText(FileNamePreview());
    WriteInt(GetControl(kCurrentFrame), current_);
    WriteInt(GetControl(kFrameTotal), total_);
    WriteInt(GetControl(kShownRate), shownRate_);
}

// The clamps here are what later steps rely on: a step and a target rate of at least 1, and a
// start that is not after the end. The output folder is not read, as its field is read-only and
// Browse sets it directly.
void CQorEditShaderTexturesPreview::ReadSettings() {
    settings_.tilePreview = static_cast<QCheckBox*>(GetControl(kTilePreview))->isChecked();
    settings_.tileRatio = std::clamp(ReadInt(GetControl(kTileRatio), settings_.tileRatio), 1, 16);
    settings_.startFrame = ReadInt(GetControl(kStartFrame), settings_.startFrame);
    settings_.endFrame = ReadInt(GetControl(kEndFrame), settings_.endFrame);
    settings_.step = std::max(ReadInt(GetControl(kStep), settings_.step), 1);
    settings_.digits =
        std::clamp(ReadInt(GetControl(kDigits), settings_.digits), 0, QorAnimatedTextureFrames::kMaxDigits);
    settings_.targetRate = std::max(ReadInt(GetControl(kTargetRate), settings_.targetRate), 1);
    // A reversed range is resolved in favor of the end frame: start 50 with end 20 becomes 20 to
    // 20.
    if (settings_.endFrame < settings_.startFrame)
        settings_.startFrame = settings_.endFrame;
    settings_.resolution = static_cast<QComboBox*>(GetControl(kResolution))->currentIndex();
    settings_.generateFiles = static_cast<QPushButton*>(GetControl(kGenerateFiles))->isChecked();
    settings_.prefix = static_cast<QLineEdit*>(GetControl(kPrefix))->text().toStdString();
    // A combo box without a selection reports index -1, which is raised to 0 so that index + 1
    // remains a valid format code.
    settings_.format = std::max(static_cast<QComboBox*>(GetControl(kFileFormat))->currentIndex(), 0);
    if (playing_)
        playTimer_->setInterval(1000 / settings_.targetRate);
    ShowValues();
    EnableControls();
}

// Must run after each change to playing_, rendering_ or settings_. Settings are locked during
// rendering and playback, while Cancel and the playback buttons are left alone so they keep
// working in both.
void CQorEditShaderTexturesPreview::EnableControls() {
    const bool still = !playing_ && !rendering_;
    const bool files = settings_.generateFiles && still;
    for (int32_t id : {kTileRatio, kTileDown, kTileUp})
        GetControl(id)->setEnabled(settings_.tilePreview && still);
    for (int32_t id : {kStartFrame, kStartDown, kStartUp, kEndFrame, kEndDown, kEndUp, kStep, kStepDown, kStepUp,
                       kResolution, kTilePreview, kGenerateFiles, kTargetRate, kFileFormat})
        GetControl(id)->setEnabled(still);
    for (int32_t id : {kBrowse, kPrefix, kDigits, kDigitsDown, kDigitsUp})
        GetControl(id)->setEnabled(files);
    // Files with no folder would go to the working folder.
    GetControl(kPreviewButton)
        ->setEnabled(still && texture_ != nullptr && !(settings_.generateFiles && settings_.outputDirectory.empty()));
}

// Reads the fields first so that a typed value is the base for the change.
void CQorEditShaderTexturesPreview::Nudge(int32_t id, int32_t delta) {
    ReadSettings();
    Settings& s = settings_;
    switch (id) {
    case kTileRatio:
        s.tileRatio = std::clamp(s.tileRatio + delta, 1, 16);
        break;
    // The bound being moved wins and pushes the other one along: with start and end both at 100,
    // plus on the start gives 101 and 101, and minus on the end gives 99 and 99. Clamping through
    // ReadSettings would instead always pull the start down.
    case kStartFrame:
        s.startFrame += delta;
        if (s.endFrame < s.startFrame)
            s.endFrame = s.startFrame;
        break;
    case kEndFrame:
        s.endFrame += delta;
        if (s.startFrame > s.endFrame)
            s.startFrame = s.endFrame;
        break;
    case kStep:
        s.step = std::max(s.step + delta, 1);
        break;
    case kDigits:
        s.digits = std::clamp(s.digits + delta, 0, QorAnimatedTextureFrames::kMaxDigits);
        break;
    default:
        break;
    }
    ShowValues();
    EnableControls();
}

void CQorEditShaderTexturesPreview::Browse() {
    CQorEditSelectFolder picker(this, settings_.outputDirectory);
    if (QorModalRunner::Run(picker) != QDialog::Accepted || picker.GetFolder().empty())
        return;
    settings_.outputDirectory = picker.GetFolder();
    // File paths are built by plain concatenation of folder and prefix, so the folder must end in
    // a slash. Calling back() is valid because an empty folder has already returned above.
    if (settings_.outputDirectory.back() != '/')
        settings_.outputDirectory += '/';
    ShowValues();
    EnableControls();
}

// Validates, prepares the frame list and output, and starts the first frame. It returns at once,
// and the render timer does the rest. Stored frames of an earlier run are dropped before the
// checks, so their memory is free and a start that fails leaves no frames.
void CQorEditShaderTexturesPreview::Preview() {
    if (texture_ == nullptr || rendering_)
        return;
    ReadSettings();
    // ReadSettings has just refreshed the button, so its state serves as the single test for a
    // direct call too: not playing, and a folder chosen if files are to be written.
    if (!GetControl(kPreviewButton)->isEnabled())
        return;
    // Drops a cancel request left from earlier, so that it does not count against this run.
    QorCancel::Clear();
    frames_.clear();
    current_ = 0;
    // The index can be -1 when nothing is selected, and a side of 16 is used then. The default
    // index 2 gives 256.
    side_ = settings_.resolution >= 0 && settings_.resolution < 4 ? kSides[settings_.resolution] : 16;
    pending_ = QorAnimatedTextureFrames::FrameNumbers(settings_.startFrame, settings_.endFrame, settings_.step);
    if (!QorAnimatedTextureFrames::FitsInMemory(static_cast<int64_t>(pending_.size()), side_)) {
        pending_.clear();
        QorPrompt::MessageBox(kNoMemory, "", QorPromptButtons::kOk, QorPromptIcon::kError);
        return;
    }
    const int32_t format = settings_.format + 1;
    if (settings_.generateFiles && format == kFormatAvi) {
        movie_ = std::make_unique<QorVideoFile>();
        QorString error;
        // The movie runs at its own fixed rate, whatever the playback target.
        if (!movie_->Create(settings_.outputDirectory + settings_.prefix + ".avi", side_, side_, kMovieRate, error)) {
            // movie_ must not stay set after a failure, because FinishFrame takes a non-null
            // movie_ to mean that frames go into the movie.
            movie_.reset();
            pending_.clear();
            QorPrompt::MessageBox(error.ToStdString(), "", QorPromptButtons::kOk, QorPromptIcon::kError);
            return;
        }
    }
    total_ = static_cast<int32_t>(pending_.size());
    frames_.reserve(pending_.size());
    next_ = 0;
    // Set before EnableControls so the settings are locked before the first frame starts, and
    // before the timer, whose handler returns at once while this is false.
    rendering_ = true;
    EnableControls();
    StartFrame();
    renderTimer_->start();
}

// Starts drawing pending_[next_], so next_ must be within the list. The counter shows the position
// in the run, not the texture's frame number: the first frame shows 1 even if the range begins at
// 40.
void CQorEditShaderTexturesPreview::StartFrame() {
    const int32_t number = pending_[next_];
    WriteInt(GetControl(kCurrentFrame), static_cast<int32_t>(next_) + 1);
    WriteInt(GetControl(kFrameTotal), total_);
    // The time is set here, between two frames: only the interface thread changes the texture.
    texture_->ApplyAtTime(static_cast<double>(number));
    // Filled in advance because a canceled frame is kept as well, and rows the worker did not
    // deliver need a defined value.
    drawing_.assign(static_cast<size_t>(side_) * side_, 0xFF000000u);
    const QorTexture* source = texture_;
    const bool tile = settings_.tilePreview;
    const int32_t ratio = settings_.tileRatio;
    // The function runs off the interface thread, so it captures copies of the tile settings
    // rather than reading settings_. Untiled coordinates are the pixel position over the size, so
    // x = 128 of 256 gives 0.5. The cast comes before the division, which would otherwise truncate
    // to 0.
    worker_.Start(side_, side_, true, [source, tile, ratio](int32_t x, int32_t y, int32_t w, int32_t h) {
        const double u = tile ? QorTexturePreviewPixels::TileCoordinate(x, w, ratio) : static_cast<double>(x) / w;
        const double v = tile ? QorTexturePreviewPixels::TileCoordinate(y, h, ratio) : static_cast<double>(y) / h;
        return QorTexturePreviewPixels::Pack(source->Evaluate(u, v));
    });
}

// One polling step: collects rows into drawing_, updates the bar and finishes the frame once the
// worker has ended. Any state not tested here means the frame is still being drawn, and the next
// tick looks again.
void CQorEditShaderTexturesPreview::OnRenderTimer() {
    if (!rendering_)
        return;
    int32_t progress = 0;
    const QorTexturePreviewWorker::State state = worker_.TakeRows(drawing_.data(), progress);
    progress_->setValue(progress);
    if (state == QorTexturePreviewWorker::State::kDone)
        FinishFrame(false);
    else if (state == QorTexturePreviewWorker::State::kCanceled || state == QorTexturePreviewWorker::State::kIdle)
        FinishFrame(true);
}

// Writes the frame out, stores and shows it, then starts the next one or ends the run. Writing
// must come first, because drawing_ is moved into the stored frame afterwards. A canceled frame
// takes the same path, so it is written and kept with whatever rows had arrived.
void CQorEditShaderTexturesPreview::FinishFrame(bool canceled) {
    const int32_t number = pending_[next_];
    if (settings_.generateFiles) {
        if (movie_ != nullptr) {
            movie_->WriteFrame(drawing_.data(), side_, side_);
        } else {
            QorPicture picture;
            if (picture.Allocate(side_, side_)) {
                std::copy(drawing_.begin(), drawing_.end(), picture.pixels.begin());
                // The file name carries the texture's frame number from pending_, not the position
                // in the run.
                QorImageIO::SaveImage(QorAnimatedTextureFrames::FileName(
                                          settings_.outputDirectory, settings_.prefix, number, settings_.digits,
                                          QorImageIO::GetFormatExtension(settings_.format + 1)),
                                      picture);
            }
        }
    }
    Frame frame;
    frame.number = number;
    frame.size = side_;
    frame.pixels = std::move(drawing_);
    // A moved-from vector has an unspecified content, so it is emptied explicitly. StartFrame
    // gives it a new buffer for the next frame.
    drawing_.clear();
    frames_.push_back(std::move(frame));
    ShowFrame(static_cast<int32_t>(frames_.size()));
    ++next_;
    if (canceled) {
        global_.GetBus().PostStatusText(kCanceled, 2);
        EndRendering();
    } else if (next_ >= pending_.size()) {
        EndRendering();
    } else {
        StartFrame();
    }
}

// Common end of finished and canceled runs. The worker is stopped before the texture's time
// changes, since its pixel function evaluates that texture. The flag is cleared before
// EnableControls, which would otherwise leave the settings locked.
void CQorEditShaderTexturesPreview::EndRendering() {
    renderTimer_->stop();
    worker_.Stop();
    progress_->setValue(0);
    if (movie_ != nullptr) {
        movie_->Close();
        // Also reset so that a following run that writes images does not find an old movie and
        // send its frames there.
        movie_.reset();
    }
    pending_.clear();
    rendering_ = false;
    // Back to the scene's time.
    texture_->ApplyAtTime(QorAnimationTime::Get().GetCurrentTime());
    ShowValues();
    EnableControls();
}

// Blocks the calling thread and runs the polling step itself, because timer events are not
// delivered while this loop holds the thread. The short sleep leaves the processor to the worker
// between polls.
void CQorEditShaderTexturesPreview::WaitForFrames() {
    while (rendering_) {
        OnRenderTimer();
        if (rendering_)
            QThread::msleep(1);
    }
}

// Takes a 1-based index and ignores anything outside the stored frames, including any index when
// there are none. If the preview provides no buffer, the current index and the counter still
// change.
void CQorEditShaderTexturesPreview::ShowFrame(int32_t k) {
    if (k < 1 || k > static_cast<int32_t>(frames_.size()))
        return;
    current_ = k;
    Frame& frame = frames_[static_cast<size_t>(k - 1)];
    int32_t width = 0;
    int32_t height = 0;
    uint32_t* buffer = preview_->HasBuffer() ? preview_->GetBufferPixels() : preview_->AllocateBuffer(&width, &height);
    if (buffer != nullptr) {
        width = preview_->GetBufferWidth();
        height = preview_->GetBufferHeight();
        const size_t count = static_cast<size_t>(width) * height;
        // The scaled copy is cached per frame, which keeps playback cheap. On first display the
        // cache is empty, so the count differs and the frame is scaled. It is scaled again when
        // the preview's pixel count has changed, and otherwise the cached pixels are copied
        // straight in.
        if (frame.shown.size() != count) {
            preview_->CopyScaled(reinterpret_cast<const uint8_t*>(frame.pixels.data()), frame.size, frame.size);
            frame.shown.assign(preview_->GetBufferPixels(), preview_->GetBufferPixels() + count);
        } else {
            std::memcpy(preview_->GetBufferPixels(), frame.shown.data(), count * sizeof(uint32_t));
        }
        // Paints at once instead of queuing an update, so each frame appears even when the
        // interface thread goes straight on to other work.
        preview_->repaint();
    }
    WriteInt(GetControl(kCurrentFrame), current_);
}

// The stopwatch starts with the timer so that the first measured interval begins here and not at
// some earlier playback.
void CQorEditShaderTexturesPreview::SetPlaying(bool playing) {
    playing_ = playing;
    auto* play = static_cast<QPushButton*>(GetControl(kPlay));
    play->setIcon(style()->standardIcon(playing_ ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    if (playing_) {
        stopwatch_.start();
        // Whole milliseconds: a target of 30 gives 33 ms. Above 1000 the division yields 0, and a
        // QTimer with interval 0 fires each time the event loop has no other events waiting.
        playTimer_->start(1000 / std::max(settings_.targetRate, 1));
    } else {
        playTimer_->stop();
    }
    EnableControls();
}

// Shows the next frame, going back to 1 after the last stored one, then measures the time since
// the previous step. During a run the loop covers the frames finished so far.
void CQorEditShaderTexturesPreview::Advance() {
    if (!playing_ || frames_.empty())
        return;
    const int32_t count = static_cast<int32_t>(frames_.size());
    ShowFrame(current_ >= count ? 1 : current_ + 1);
    // The lower bound prevents a division by zero, and with it the rate is at most 1e9, which
    // still fits in 32 bits. A step of 40 ms gives 25.
    const double elapsed = std::max(static_cast<double>(stopwatch_.nsecsElapsed()) * 1e-9, 1e-9);
    stopwatch_.restart();
    shownRate_ = static_cast<int32_t>(std::min(std::trunc(1.0 / elapsed), 1e9));
    // Rounding the interval down can make the timer slightly faster than asked: a target of 60
    // runs every 16 ms, which measures as 62 and is shown as 60.
    if (shownRate_ > settings_.targetRate)
        shownRate_ = settings_.targetRate;
    WriteInt(GetControl(kShownRate), shownRate_);
}

// During a run Escape is consumed here as a cancel request. At other times QDialog handles it and
// closes the dialog through reject.
void CQorEditShaderTexturesPreview::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && rendering_) {
        QorCancel::Set();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog also calls this when the window is closed from its title bar. Returning without the base
// call keeps the dialog visible, so the run can end through the timer first.
void CQorEditShaderTexturesPreview::reject() {
    if (rendering_) {
        QorCancel::Set();
        return;
    }
    QDialog::reject();
}
