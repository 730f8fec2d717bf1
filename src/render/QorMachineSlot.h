#pragma once

#include "render/QorRenderContext.h"
#include "shading/QorShaderVM.h"

// Takes the context's next shading machine for a material run and gives it back on every path.
// No machine (all in use, or none made): vm stays null and the index is untouched.
class QorMachineSlot {
public:
    explicit QorMachineSlot(QorRenderContext& context) : context_(context), index_(context.GetNextMachine()) {
        vm = dynamic_cast<QorShaderVM*>(context.GetMachine(index_));
        if (vm != nullptr)
            context_.SetNextMachine(index_ + 1);
    }
    QorMachineSlot(const QorMachineSlot&) = delete;
    QorMachineSlot& operator=(const QorMachineSlot&) = delete;
    ~QorMachineSlot() {
        if (vm != nullptr)
            context_.SetNextMachine(index_);
    }

    QorShaderVM* vm = nullptr;

private:
    QorRenderContext& context_;
    int32_t index_;
};
