/*
 * Shows a running render and lets the user pause, stop, save or leave it. The constructor builds
 * the widgets, then the job, then the thread that works on that job, and starts the timer last.
 * From there the thread leaves lines, flags, counters and pixels in the job, and OnTimer picks
 * them up and passes them to the log, the labels and the preview. Commands go back through the
 * job, as a pause state or a posted stop. inProgress_ decides whether closing asks first, and
 * thread_ must be gone before job_ is.
 */
#include "dialogs/CQorEditRendering.h"

#include "render/QorRenderContext.h"
#include "render/QorRenderFrameLimits.h"
#include "render/QorRenderOutput.h"
#include "render/QorRenderProgressText.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderStatistics.h"
#include "ui/controls/CQorImagePreview.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The save filter, in the order the render has always offered it.
constexpr const char* kSaveFilter = "All Files (*.*);;BLP Files (*.blp);;BMP Files (*.bmp);;OpenEXR Files (*.exr);;"
                                    "GIF Files (*.gif);;HDR Files (*.hdr);;JPG Files (*.jpg);;JPEG Files (*.jpeg);;"
                                    "PNG Files (*.png);;TIF Files (*.tif);;TIFF Files (*.tiff);;TGA Files (*.tga)";
// Kept without the dot, which OnSaveImageAs puts in front.
constexpr const char* kDefaultExtension = "tga";

QLabel* NumberLabel(const QString& text = QString()) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(80);
    return label;
}

} // namespace

CQorEditRendering::CQorEditRendering(const QorRenderThread::Scene& scene, bool closeWhenDone, QWidget* parent,
                                     int threads)
    : QDialog(parent), closeWhenDone_(closeWhenDone) {
    setWindowTitle(kTitle);
    setModal(true);

    auto* previewBox = new QGroupBox(QString("Image preview at %1*%2").arg(kPreviewWidth).arg(kPreviewHeight));
    preview_ = new CQorImagePreview;
    preview_->setFixedSize(kPreviewWidth + 4, kPreviewHeight + 4);
    preview_->AllocateBuffer();
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->addWidget(preview_);

    auto* statusBox = new QGroupBox("Status");
    log_ = new QPlainTextEdit;
    log_->setReadOnly(true);
    // Lines are appended for as long as the render runs; without this the editor would keep an
    // undo history of them.
    log_->setUndoRedoEnabled(false);
    auto* statusLayout = new QVBoxLayout(statusBox);
    statusLayout->addWidget(log_);

    auto* statisticsBox = new QGroupBox("Statistics");
    auto* grid = new QGridLayout(statisticsBox);
    const char* headers[3] = {"Tests", "Hits", "Hit Ratio"};
    for (int c = 0; c < 3; ++c)
        grid->addWidget(new QLabel(headers[c]), 0, c + 1, Qt::AlignRight);
    // statistics_ has 13 rows, so kRows must not grow past that without it. Grid row 0 holds the
    // headers, which puts table row r into grid row r + 1.
    for (size_t r = 0; r < QorRenderStatistics::kRows.size(); ++r) {
        grid->addWidget(new QLabel(QorRenderStatistics::kRows[r].caption), static_cast<int>(r) + 1, 0);
        for (int c = 0; c < 3; ++c) {
            statistics_[r][static_cast<size_t>(c)] = NumberLabel();
            grid->addWidget(statistics_[r][static_cast<size_t>(c)], static_cast<int>(r) + 1, c + 1);
        }
    }

    auto* taskBox = new QGroupBox("Task Progress");
    progress_ = new QProgressBar;
    // OnTimer scales a progress of 0 to 1 onto this range, so the two must change together.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    caption_ = new QLabel;
    frameTime_ = new QLabel(QString::fromStdString(FormatTime(0)));
    totalTime_ = new QLabel(QString::fromStdString(FormatTime(0)));
    auto* taskLayout = new QGridLayout(taskBox);
    taskLayout->addWidget(progress_, 0, 0, 1, 4);
    taskLayout->addWidget(caption_, 1, 0, 1, 4);
    taskLayout->addWidget(new QLabel("Frame Time:"), 2, 0);
    taskLayout->addWidget(frameTime_, 2, 1);
    taskLayout->addWidget(new QLabel("Total Time:"), 2, 2);
    taskLayout->addWidget(totalTime_, 2, 3);

    pause_ = new QPushButton(kPause);
    stop_ = new QPushButton("Stop");
    save_ = new QPushButton("Save Image As...");
    close_ = new QPushButton("Close");
    save_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pause_);
    buttons->addWidget(stop_);
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(close_);
    connect(pause_, &QPushButton::clicked, this, [this] { OnPause(); });
    connect(stop_, &QPushButton::clicked, this, [this] { OnStop(); });
    connect(save_, &QPushButton::clicked, this, [this] { OnSaveImageAs(); });
    connect(close_, &QPushButton::clicked, this, [this] { accept(); });

    auto* left = new QVBoxLayout;
    left->addWidget(previewBox);
    left->addWidget(taskBox);
    auto* right = new QVBoxLayout;
    right->addWidget(statusBox, 1);
    right->addWidget(statisticsBox);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    // The widgets were made without a parent. Nesting their layouts into this one makes them
    // children of the dialog, which then deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // A scene without settings gets the default limits.
    const QorRenderFrameLimits limits =
        scene.settings != nullptr ? QorRenderFrameLimits::From(*scene.settings) : QorRenderFrameLimits();
    job_ = std::make_unique<QorRenderJob>(limits.width, limits.height, scene.host);
    job_->AddLine(QorString(kStartLine));
    // The timer does not run yet, so the first line and the still empty image are shown by hand.
    FlushLines();
    DrawPreview();
    // The thread keeps working on *job_, so the job is created first and has to outlive it.
    thread_ = std::make_unique<QorRenderThread>(*job_, scene, threads);
    if (!job_->IsValid() || !thread_->Start()) {
        job_->AddLine(QorString(QorRenderContext::kNoImagesMessage));
        // Nothing runs, so closing must not ask about cancelling. The message just added reaches
        // the log with the first timer tick.
        inProgress_ = false;
    }

    // Started last because OnTimer uses job_ and the widgets without checking them.
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    timer_->start(kTimerMs);
}

// The thread is deleted here explicitly, while the job it works on and the widgets still exist.
CQorEditRendering::~CQorEditRendering() {
    if (timer_ != nullptr)
        timer_->stop();
    // Quit continues a paused job first, so the thread can take the command.
    thread_.reset();
}

std::string CQorEditRendering::FormatTime(int64_t seconds) {
    return QorRenderProgressText::FormatTime(seconds);
}

std::string CQorEditRendering::FormatHitRatio(int64_t tests, int64_t hits) {
    return QorRenderProgressText::FormatHitRatio(tests, hits);
}

// Moves the waiting lines from the job into the log. The view jumps to the end only if something
// came, so between messages the user can scroll back undisturbed.
void CQorEditRendering::FlushLines() {
    const std::vector<QorString> lines = job_->TakeLines();
    for (const QorString& line : lines) {
        // A line of exactly this text is an order to empty the log and is not shown itself; lines
        // after it in the same batch start the new log.
        if (line == QorString("CLEAR")) {
            log_->clear();
            continue;
        }
        log_->appendPlainText(QString::fromUtf8(line.ToStdString().c_str()));
    }
    if (!lines.empty())
        log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

void CQorEditRendering::OnTimer() {
    // Taken before the lines: the thread writes its last lines before it says it has finished, so
    // a tick that sees the end also shows every line up to it.
    const bool finished = job_->finished.exchange(false, std::memory_order_acquire);
    FlushLines();
    // Each flag is cleared before its data is read. A change that arrives in between sets it again
    // and is picked up by the next tick instead of being lost.
    if (job_->progressChanged.exchange(false)) {
        // The clamp keeps the value within the bar's range, and the cast cuts off the fraction:
        // 0.4567 becomes 456.
        progress_->setValue(static_cast<int>(std::clamp(job_->GetProgress(), 0.0, 1.0) * 1000.0));
        caption_->setText(QString::fromUtf8(job_->GetCaption().ToStdString().c_str()));
    }
    if (job_->rowDone.exchange(false)) {
        UpdateStatistics();
        // The acquire load keeps the pixel reads in DrawPreviewRows from being moved ahead of
        // reading the watermark.
        DrawPreviewRows(job_->watermark.load(std::memory_order_acquire));
    }
    if (job_->imageChanged.exchange(false)) {
        UpdateStatistics();
        DrawPreview();
    }
    const int64_t f = job_->GetFrameSeconds();
    const int64_t t = job_->GetTotalSeconds();
    // The labels are rewritten only when a whole second has changed, not on each tick. The shown
    // values start at -1, so a first reading of 0 counts as a change too.
    if (f != shownFrameSeconds_ || t != shownTotalSeconds_) {
        shownFrameSeconds_ = f;
        shownTotalSeconds_ = t;
        frameTime_->setText(QString::fromStdString(FormatTime(f)));
        totalTime_->setText(QString::fromStdString(FormatTime(t)));
    }
    if (finished) {
        // Must be cleared before the reject() below, which would otherwise ask whether to cancel a
        // render that is already over.
        inProgress_ = false;
        StopClocks();
        UpdateStatistics();
        // Draws the whole image once more, so the final picture does not depend on which rows
        // earlier ticks had shown.
        DrawPreview();
        stop_->setEnabled(false);
        pause_->setEnabled(false);
        save_->setEnabled(true);
        if (closeWhenDone_)
            reject();
    }
}

void CQorEditRendering::UpdateStatistics() {
    const QorRenderStatistics::Counters counters = job_->GetStatistics();
    for (size_t r = 0; r < QorRenderStatistics::kRows.size(); ++r) {
        const QorRenderStatistics::Row& row = QorRenderStatistics::kRows[r];
        const int64_t tests = counters[static_cast<size_t>(row.tests)];
        statistics_[r][0]->setText(QString::number(tests));
        // A negative index marks a row without a hit counter; its hits and ratio cells stay blank.
        if (row.hits < 0)
            continue;
        const int64_t hits = counters[static_cast<size_t>(row.hits)];
        statistics_[r][1]->setText(QString::number(hits));
        statistics_[r][2]->setText(QString::fromStdString(FormatHitRatio(tests, hits)));
    }
}

// Redraws the whole image. One that fits the buffer is centred at its own size with a white frame;
// if either side is too large, it is scaled instead. A 320*240 image in a 480*360 buffer starts at
// 80, 60, with frame lines at x 80 and 400 and y 60 and 300.
void CQorEditRendering::DrawPreview() {
    const int32_t w = job_->GetWidth();
    const int32_t h = job_->GetHeight();
    if (w < 1 || h < 1)
        return;
    const float* colour = job_->GetImages().GetImage(0).data();
    const int cw = preview_->GetBufferWidth();
    const int ch = preview_->GetBufferHeight();
    if (cw >= w && ch >= h) {
        const int ox = (cw - w) / 2;
        const int oy = (ch - h) / 2;
        for (int32_t i = 0; i < h; ++i) {
            for (int32_t j = 0; j < w; ++j) {
                // Image rows are w + 1 points long, with four floats a point. For w = 320, row 2,
                // column 3 starts at float (2 * 321 + 3) * 4 = 2580. Leaving out the + 1 would
                // slant the picture.
                const float* p = colour + (static_cast<size_t>(i) * (w + 1) + j) * 4;
                preview_->SetPixel(ox + j, oy + i, QorColor(p[0], p[1], p[2], p[3]));
            }
        }
        const QorColor white(1.0f, 1.0f, 1.0f, 1.0f);
        // Lines end before their last point: each runs one past the corner it must reach.
        preview_->DrawLine(ox, oy, ox, oy + h + 1, white);
        preview_->DrawLine(ox + w, oy, ox + w, oy + h + 1, white);
        preview_->DrawLine(ox, oy, ox + w + 1, oy, white);
        preview_->DrawLine(ox, oy + h, ox + w + 1, oy + h, white);
    } else {
        preview_->CopyScaledFloat(colour, w + 1, h, w + 1);
    }
    preview_->update();
}

// Draws just the rows finished since the last call and remembers the last one in rowsShown_. After
// watermark 5, a call with 9 draws rows 6 to 9; a following call with 2 means a new pass and draws
// 0 to 2.
void CQorEditRendering::DrawPreviewRows(int32_t row) {
    const int32_t w = job_->GetWidth();
    const int32_t h = job_->GetHeight();
    // Rows are counted from 0, so h - 1 is the last one that may be read.
    row = std::min(row, h - 1);
    // A new pass starts its watermark over.
    if (row < rowsShown_)
        rowsShown_ = -1;
    const float* colour = job_->GetImages().GetImage(0).data();
    const int cw = preview_->GetBufferWidth();
    const int ch = preview_->GetBufferHeight();
    const bool fits = cw >= w && ch >= h;
    const int ox = (cw - w) / 2;
    const int oy = (ch - h) / 2;
    // Only rows at or above the watermark are complete; the rows below are still being written.
    for (int32_t i = std::max(rowsShown_ + 1, 0); i <= row; ++i) {
        for (int32_t j = 0; j <= w; ++j) {
            const float* p = colour + (static_cast<size_t>(i) * (w + 1) + j) * 4;
            if (fits) {
                // Row 0 and columns 0 and w lie under the white frame from DrawPreview, which
                // would be painted over without this test.
                if (i >= 1 && j >= 1 && j <= w - 1)
                    preview_->SetPixel(ox + j, oy + i, QorColor(p[0], p[1], p[2], p[3]));
            } else {
                preview_->CopyScaledPixel(colour, w + 1, h, j, i, w + 1);
            }
        }
    }
    rowsShown_ = std::max(rowsShown_, row);
    preview_->update();
}

// Flips between pause and continue. The button text names what the next click will do, and OnStop
// also uses this to end a pause.
void CQorEditRendering::OnPause() {
    paused_ = !paused_;
    pause_->setText(paused_ ? kContinue : kPause);
    job_->SetPaused(paused_);
}

// The question runs its own event loop, so timer ticks go on and the render may finish while it is
// open. Any answer but Yes keeps the render going.
bool CQorEditRendering::ConfirmCancel() {
    return QMessageBox::question(this, kTitle, kStopQuestion, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CQorEditRendering::StopClocks() {
    job_->StopClocks();
}

void CQorEditRendering::OnStop(bool ask) {
    if (ask && !ConfirmCancel())
        return;
    // A paused job is continued first so that the thread can take the stop command; going through
    // OnPause keeps paused_ and the button text in step with the job.
    if (paused_)
        OnPause();
    // From here on closing the dialog asks nothing, even if the thread has not yet reported its
    // end.
    inProgress_ = false;
    job_->PostCommand(QorRenderJob::kCommandStop);
    stop_->setEnabled(false);
    pause_->setEnabled(false);
    save_->setEnabled(true);
    job_->AddLine(QorString(kStopped));
    job_->SetCaption(QorString(kStopped));
    StopClocks();
}

bool CQorEditRendering::SaveImage(const std::string& name) {
    return QorRenderOutput::SaveImage(name, job_->GetImages(), nullptr);
}

void CQorEditRendering::OnSaveImageAs() {
    QString path = QFileDialog::getSaveFileName(this, "Save Image As", QString(), kSaveFilter);
    if (path.isEmpty())
        return;
    // Only a name without any suffix gets the default: "shot" becomes "shot.tga", while "shot.v2"
    // already has the suffix "v2" and stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QString(".") + kDefaultExtension;
    // The image writers report their own failures.
    SaveImage(path.toStdString());
}

// Reached from the Close button. Closing does not post a stop; a render still running is ended by
// the destructor.
void CQorEditRendering::accept() {
    if (inProgress_ && !ConfirmCancel())
        return;
    // No tick may come once the dialog is closing, so the lines still waiting are moved over by
    // hand.
    timer_->stop();
    FlushLines();
    QDialog::accept();
}

// Reached from Escape, from the window's own close button and from OnTimer when the dialog closes
// itself, so an automatic close also gives the result Rejected.
void CQorEditRendering::reject() {
    // Closing by itself after the last frame asks nothing.
    if (inProgress_ && !ConfirmCancel())
        return;
    timer_->stop();
    FlushLines();
    QDialog::reject();
}
