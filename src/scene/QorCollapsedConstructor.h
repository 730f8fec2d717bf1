#pragma once

#include <cstdint>

class QorResource;
class QorString;

// What the stack asks of the constructor a collapse leaves at entry 0. That constructor lives with
// the other constructors; the stack makes it through the modifier registry by its class number.
class QorCollapsedConstructor {
public:
    static constexpr int32_t kCollapsedClassId = 0x1C0;

    virtual QorResource* SetResource(QorResource* resource) = 0;
    virtual void AddCollapsedName(const QorString& name) = 0;
    virtual int32_t GetCollapsedCount() const = 0;
    // Lets go of the held resource without removing it (a copy read from damaged data).
    virtual void ForgetResource() = 0;
    // Takes the held resource out of the scene now, as the evaluation result it was made as: a
    // collapse taken back goes with it, and the stage whose result it was files its result again
    // under its id.
    virtual void TakeOutResource() = 0;

protected:
    ~QorCollapsedConstructor() = default;
};
