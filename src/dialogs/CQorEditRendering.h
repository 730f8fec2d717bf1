#pragma once

#include "render/QorRenderJob.h"
#include "render/QorRenderThread.h"

#include <QDialog>

#include <array>
#include <memory>
#include <string>

class CQorImagePreview;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// The modal dialog that runs a render: it owns the job, its thread and the images, and every
// 50 ms moves the log lines in, shows the progress, the times and the statistics, and draws the
// finished rows into the preview. Pause and Stop act between pixels; the image can be saved under
// any name once the render is over.
class CQorEditRendering : public QDialog {
public:
    static constexpr const char* kTitle = "Rendering...";
    static constexpr const char* kStartLine = "Starting Renderer...";
    static constexpr const char* kStopQuestion = "Are you sure you want to cancel the render in progress? ";
    static constexpr const char* kStopped = "Stopped.";
    static constexpr const char* kPause = "Pause";
    static constexpr const char* kContinue = "Continue";
    static constexpr int kTimerMs = 50;
    static constexpr int kPreviewWidth = 480;
    static constexpr int kPreviewHeight = 360;

    // threads < 1: one worker per processor.
    CQorEditRendering(const QorRenderThread::Scene& scene, bool closeWhenDone, QWidget* parent = nullptr,
                      int threads = 0);
    // Continues a paused render, ends the thread and waits for it.
    ~CQorEditRendering() override;

    static std::string FormatTime(int64_t seconds);
    static std::string FormatHitRatio(int64_t tests, int64_t hits);

    // Writes the colour image under the name, the format from its extension.
    bool SaveImage(const std::string& name);

    bool IsInProgress() const { return inProgress_; }
    bool IsPaused() const { return paused_; }
    QorRenderJob* GetJob() { return job_.get(); }
    QPlainTextEdit* GetLog() const { return log_; }
    QProgressBar* GetProgressBar() const { return progress_; }
    QLabel* GetCaption() const { return caption_; }
    CQorImagePreview* GetPreview() const { return preview_; }
    QPushButton* GetPauseButton() const { return pause_; }
    QPushButton* GetStopButton() const { return stop_; }
    QPushButton* GetSaveButton() const { return save_; }
    QLabel* GetStatistic(int row, int column) const { return statistics_[static_cast<size_t>(row)][column]; }

    void OnTimer();
    void OnPause();
    // With ask false the question is taken as answered Yes (tests and shutdown).
    void OnStop(bool ask = true);
    void OnSaveImageAs();
    void FlushLines();
    void DrawPreview();
    void DrawPreviewRows(int32_t row);
    void UpdateStatistics();

    void accept() override;
    void reject() override;

private:
    bool ConfirmCancel();
    void StopClocks();

    std::unique_ptr<QorRenderJob> job_;
    std::unique_ptr<QorRenderThread> thread_;
    bool closeWhenDone_;
    bool inProgress_ = true;
    bool paused_ = false;
    int32_t rowsShown_ = -1;
    int64_t shownFrameSeconds_ = -1;
    int64_t shownTotalSeconds_ = -1;

    QTimer* timer_ = nullptr;
    CQorImagePreview* preview_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* frameTime_ = nullptr;
    QLabel* totalTime_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* close_ = nullptr;
    std::array<std::array<QLabel*, 3>, 13> statistics_{};
};
