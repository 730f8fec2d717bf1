#pragma once

#include "textures/QorTextureDefinition.h"

// A derived texture's entry through the nesting guard, left again on every path out of the scope
// when it was granted.
class QorTextureNestingScope {
public:
    QorTextureNestingScope() : entered_(QorTextureDefinition::EnterNesting()) {}
    ~QorTextureNestingScope() {
        if (entered_)
            QorTextureDefinition::LeaveNesting();
    }
    QorTextureNestingScope(const QorTextureNestingScope&) = delete;
    QorTextureNestingScope& operator=(const QorTextureNestingScope&) = delete;

    // False when the guard refused: the texture then answers opaque black (dimension 0).
    bool IsEntered() const { return entered_; }

private:
    bool entered_;
};
