#pragma once

#include "core/QorList.h"
#include "core/QorString.h"
#include "scene/QorModifierDescriptor.h"

#include <cstdint>

// The engine's modifier and constructor descriptors in registration order, which is the order the
// panels list them in. It does not own them; registration happens once, at start-up.
class QorModifierRegistry {
public:
    QorModifierRegistry() = default;
    QorModifierRegistry(const QorModifierRegistry&) = delete;
    QorModifierRegistry& operator=(const QorModifierRegistry&) = delete;
    ~QorModifierRegistry();

    // Appends; null is ignored.
    void Register(const QorModifierDescriptor* descriptor);
    int32_t GetCount() const { return descriptors_.GetCount(); }
    // Null out of range.
    const QorModifierDescriptor* GetAt(int index) const;
    // The first registered with the class number, or null.
    const QorModifierDescriptor* FindByClassId(int32_t classId) const;
    // The first registered with exactly that name, or null.
    const QorModifierDescriptor* FindByName(const QorString& name) const;

private:
    QorList<const QorModifierDescriptor> descriptors_;
};
