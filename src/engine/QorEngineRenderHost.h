#pragma once

#include "render/QorRenderHost.h"

class QorGlobal;

// The engine's side of a render: the global object's busy word, selection and current time.
class QorEngineRenderHost : public QorRenderHost {
public:
    explicit QorEngineRenderHost(QorGlobal& global) : global_(global) {}
    void WaitAndSetBusyState(int32_t state) override;
    void SetBusyState(int32_t state) override;
    bool IsSelected(int32_t nodeId) const override;
    double GetCurrentTime() const override;
    double GetFarDistance() const override;
    int32_t GetBusyState() const override;

private:
    QorGlobal& global_;
};
