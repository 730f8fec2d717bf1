/*
 * Keeps a list of descriptor pointers that is filled from the back and searched from the front, so
 * among equal class ids or names the earliest registration wins.
 */
#include "scene/QorModifierRegistry.h"

QorModifierRegistry::~QorModifierRegistry() {
    descriptors_.RemoveAll(false);
}

void QorModifierRegistry::Register(const QorModifierDescriptor* descriptor) {
    // Both searches call through each stored pointer without testing it, so a null must not get
    // into the list.
    if (descriptor != nullptr) {
        descriptors_.Append(descriptor);
    }
}

const QorModifierDescriptor* QorModifierRegistry::GetAt(int index) const {
    return descriptors_.GetAt(index);
}

const QorModifierDescriptor* QorModifierRegistry::FindByClassId(int32_t classId) const {
    for (int i = 0; i < descriptors_.GetCount(); ++i) {
        const QorModifierDescriptor* descriptor = descriptors_.GetAt(i);
        if (descriptor->GetClassId() == classId) {
            return descriptor;
        }
    }
    return nullptr;
}

const QorModifierDescriptor* QorModifierRegistry::FindByName(const QorString& name) const {
    for (int i = 0; i < descriptors_.GetCount(); ++i) {
        const QorModifierDescriptor* descriptor = descriptors_.GetAt(i);
        if (descriptor->GetName() == name) {
            return descriptor;
        }
    }
    return nullptr;
}
