#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>

class QorGlobal;

// Keeps the crash capture's ready copies of the scene and the histories current: a while after
// the scene or the histories changed, and never so often that making the copies takes more than
// a small share of the time.
class QorCrashSnapshots : public QObject {
public:
    static constexpr int kPollMs = 5000;
    // Making a copy may take this share of the time at most (1 / kTimeShare).
    static constexpr int kTimeShare = 20;

    explicit QorCrashSnapshots(QorGlobal& global);

    // Copies now when anything changed since the last copy (also the first time); true when made.
    bool Update();

private:
    int64_t Stamp() const;

    QorGlobal& global_;
    QTimer timer_;
    QElapsedTimer sinceLast_;
    int64_t stamp_ = -1;
    int64_t spacingMs_ = 0;
};
