#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>

class QorGlobal;

// Keeps the crash capture's ready copies of the scene and the histories current: a while after
// the scene or the histories changed, one copy at a time. The interface thread only starts a copy
// (a fork of the process); the rest is done away from it.
class QorCrashSnapshots : public QObject {
public:
    static constexpr int kPollMs = 1000;
    // The interface thread may spend this share of the time at most on starting copies
    // (1 / kTimeShare).
    static constexpr int kTimeShare = 20;

    explicit QorCrashSnapshots(QorGlobal& global);
    ~QorCrashSnapshots() override;

    // Starts a copy when anything changed since the last one (also the first time) and none is
    // being made; true when one was started.
    bool Update();
    // How long the interface thread spent starting the last copy.
    int64_t LastStartNs() const { return lastStartNs_; }

private:
    int64_t Stamp() const;

    QorGlobal& global_;
    QTimer timer_;
    QElapsedTimer sinceLast_;
    int64_t stamp_ = -1;
    int64_t spacingMs_ = 0;
    int64_t lastStartNs_ = 0;
};
