#pragma once

#include "engine/QorEngine.h"
#include "core/QorMessageClient.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class CCorvaneDoc;
class CMainFrame;
class CQorViewDrawing;
class QKeyEvent;
class CQorSplashScreen;
class QWidget;
class QorPrompts;
class QorCommandHandlers;
class QorCommandWindow;
class QorEditPanelFactory;
class QorInterchangeDialogs;
class QorRenderSetupDialog;

// The application: starts the engine's window (the main frame with its views and bars), hands
// every key to the keyboard manager before Qt routes it, drives playback from a zero-interval timer
// that runs only while playback runs, answers the quit message and ends the run in order. The
// engine start-up (QorEngine) builds it before the global engine object; it joins the bus in
// InitInstance and leaves it in ExitInstance, before that object and its bus are destroyed.
class CCorvaneApp : public QObject, public QorMessageClient, public QorEngineApplication {
    Q_OBJECT
public:
    static constexpr int kRecentFileCount = 5;
    static constexpr int kWatchdogStopMs = 2000;

    struct Options {
        // The drawing system for the views; none given: OpenGL.
        std::function<std::unique_ptr<CQorViewDrawing>()> makeDrawing;
        bool showSplash = true;
        // The maximised main window; tests may keep it hidden.
        bool showWindow = true;
    };

    CCorvaneApp();
    ~CCorvaneApp() override;

    // Start-up; needs a QApplication. arguments excludes the program name; its first entry, when
    // there is one, names a scene file to open. False when the main frame cannot be made.
    bool InitInstance(QorEngine& engine, const QStringList& arguments, const Options& options);
    bool InitInstance(QorEngine& engine, const QStringList& arguments) {
        return InitInstance(engine, arguments, Options());
    }
    // Stops the watchdog, writes the recent-file list, destroys the frame and leaves the bus.
    int ExitInstance();

    // One idle pass of playback; false when it stops.
    bool OnIdle();
    // Starts the playback timer when the animation record is playing.
    void UpdatePlayback();
    bool IsPlaybackTimerActive() const { return playback_.isActive(); }

    // A key event as the application sees it before Qt routes it; true when consumed.
    bool PreTranslateKey(QWidget* receiver, const QKeyEvent& event);
    // Removes the key events waiting to be delivered; an Escape key-down among them raises the
    // cancel flag. Qt cannot take events out of its queue, so they are delivered and swallowed.
    void DrainKeyboardMessages();

    // The hang watchdog of the crash capture plugs in here: start runs once the window is up, stop
    // at exit with the longest time it may wait. Without them nothing runs.
    void SetHangWatchdog(std::function<void()> start, std::function<void(int waitMs)> stop);
    void StartHangWatchdog();
    void StopHangWatchdog();

    void Quit();

    // Reads a scene file into the engine and names the scene after it; false (the scene unchanged)
    // when it cannot.
    bool OpenSceneFile(const QString& path);
    QStringList GetRecentFiles() const { return recentFiles_; }
    void AddRecentFile(const QString& path);

    CMainFrame* GetMainFrame() const { return frame_.get(); }
    CCorvaneDoc* GetDocument() const { return document_.get(); }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "CCorvaneApp"; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class KeyInput;

    // The data folder's default folders ("Scenes", "Models", ...) that are missing.
    void CreateDefaultFolders() const;
    void LoadRecentFiles();
    void SaveRecentFiles() const;

    QorEngine* engine_ = nullptr;
    bool joined_ = false;
    std::unique_ptr<CCorvaneDoc> document_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<KeyInput> keyInput_;
    std::unique_ptr<QorPrompts> prompts_;
    std::unique_ptr<QorCommandWindow> commandWindow_;
    std::unique_ptr<QorCommandHandlers> commands_;
    std::unique_ptr<QorInterchangeDialogs> interchangeDialogs_;
    std::unique_ptr<QorRenderSetupDialog> renderSetupDialog_;
    std::unique_ptr<QorEditPanelFactory> editPanels_;
    QPointer<CQorSplashScreen> splash_;
    QTimer playback_;
    QStringList recentFiles_;
    std::function<void()> watchdogStart_;
    std::function<void(int)> watchdogStop_;
    bool watchdogRunning_ = false;
    bool draining_ = false;
    // The event and first widget of the key being routed: Qt hands an unused key to each parent
    // in turn, and the keyboard manager sees it only once.
    const QEvent* routedEvent_ = nullptr;
    int routedType_ = 0;
    int routedKey_ = 0;
    quint64 routedTime_ = 0;
    QPointer<QWidget> routedWidget_;
};
