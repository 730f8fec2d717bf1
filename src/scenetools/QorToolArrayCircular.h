#pragma once

#include "core/QorString.h"
#include "scenetools/QorSceneTool.h"
#include "scenetools/QorToolCopySet.h"

#include <cstdint>

// Copies of one node around a circle about a world axis through the source, each turned with its
// place on the circle, optionally lifted along the axis by a sine wave. The source is the first
// element and is never moved.
class QorToolArrayCircular : public QorSceneTool {
public:
    explicit QorToolArrayCircular(const QorSceneToolContext& context);
    // Keeps the copies as one undo step, grouped when asked.
    ~QorToolArrayCircular() override;

    bool CanRun() override;
    // A placement that is not finite for any copy (a source near the range of a double) is refused:
    // the values placed last come back with their copies (the values the tool began with and no copies
    // before the first placement). So is one that runs out of memory, which then throws
    // std::bad_alloc.
    void Compute() override;
    void Revert() override;
    void Reset() override;
    const char* GetSenderName() const override { return "QorToolArrayCircular"; }

    QorWorldNode* GetSource() const { return source_; }
    QorToolCopySet& GetCopies() { return copies_; }

    int32_t count = 8;
    double radius = 1.0;
    double amplitude = 0.0;
    double frequency = 0.0;
    int32_t axis = 1;
    uint8_t createGroup = 1;
    QorString groupName{"Array Group"};

private:
    struct Values {
        int32_t count;
        double radius, amplitude, frequency;
        int32_t axis;
    };
    void Place();
    // The values placed last and their copies back.
    void PlaceAgain();

    QorWorldNode* source_;
    // The values of the last placement taken, and whether it made copies (none before the first).
    Values placed_{};
    bool placedCopies_ = false;
    QorToolCopySet copies_;
};
