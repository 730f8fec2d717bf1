#pragma once

#include <cstdint>

// What a render context needs of the engine above it: the busy word that keeps a view's painting
// and the render's scene evaluation apart, the selection, and the interface's current time. The
// engine implements it; the base answers as an engine without an interface would.
class QorRenderHost {
public:
    static constexpr int32_t kBusyFree = 0;
    static constexpr int32_t kBusyRendering = 2;
    static constexpr int32_t kBusyCrashed = 3;

    virtual ~QorRenderHost() = default;
    // Waits until the word is free (or crashed) and takes it.
    virtual void WaitAndSetBusyState(int32_t state) {}
    virtual void SetBusyState(int32_t state) {}
    virtual bool IsSelected(int32_t nodeId) const { return false; }
    // The animation record's current time, which the frame end restores.
    virtual double GetCurrentTime() const { return 0.0; }
    // The preferences' far distance: the length of every ray and the distance that means no hit.
    virtual double GetFarDistance() const { return 10000.0; }
    // The busy word as it is: 3 once the program has crashed, which ends every render wait.
    virtual int32_t GetBusyState() const { return kBusyFree; }
};
