#pragma once

#include <cstdint>

// Worker threads that read the resources (the material preview, the texture thumbnails) while the
// interface runs hold no lock: every writer stops them first through this one switch. A registered
// reader is asked to stop reading and waits until it has; the caller's own reader thread is left
// alone (it never reads and writes at once), and so is a pause asked for on a reader thread. The readers resume when
// their owners next look.
class QorReaderPause {
public:
    class Reader {
    public:
        virtual ~Reader() = default;
        // Stops reading before it returns; cheap when not reading.
        virtual void PauseReading() = 0;
    };

    // Marks the calling thread as a reader's: a write made on it (its own scene's evaluation
    // results) pauses nobody, and never waits for the lock a pausing writer holds.
    static void MarkReaderThread();

    static void Register(Reader* reader);
    static void Unregister(Reader* reader);
    // Stops every registered reader (but the caller's own).
    static void PauseAll();
    // How many pauses were asked for since the start, for the tests and the figures.
    static int64_t GetPauseCount();
};
