#pragma once

// The state of one shading machine, as a render context holds it: one per ray nesting level,
// owned by the context and never on the stack. The shading language's virtual machine derives
// from it.
class QorShadingMachine {
public:
    virtual ~QorShadingMachine() = default;
};
