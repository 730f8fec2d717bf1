#pragma once

#include "core/QorList.h"
#include "core/QorString.h"

#include <cstdint>

class QorConstrain;
class QorConstrainManager;
class QorCurvesCtr;
class QorSurfaceInfoList;
class QorSurfaceTool;
class QorSurfaceSelection;

// The creatable classes of the scene model besides modifiers and textures: constraints, curve
// constructors and surface tools. Each class has one static, stateless descriptor; a Create that
// answers null means the class is not part of the program yet.
class QorConstrainDescriptor {
public:
    virtual ~QorConstrainDescriptor() = default;
    // A new constraint of the kind with its defaults for the manager; the caller owns it.
    virtual QorConstrain* Create(QorConstrainManager* owner) const = 0;
    virtual QorString GetName() const = 0;
    // The code that identifies the kind in the constraint manager's chunk.
    virtual int32_t GetTypeId() const = 0;
};

class QorCurveConstructorDescriptor {
public:
    virtual ~QorCurveConstructorDescriptor() = default;
    // A new constructor with default parameters; the caller owns it.
    virtual QorCurvesCtr* Create() const = 0;
    virtual QorString GetName() const = 0;
};

class QorSurfaceToolDescriptor {
public:
    virtual ~QorSurfaceToolDescriptor() = default;
    // A new tool over the node's surface records (the list's owner is the node) and the selection
    // made among them; the caller owns it.
    virtual QorSurfaceTool* Create(QorSurfaceInfoList* records, QorSurfaceSelection* selection) const = 0;
    // The page caption; two tools may share one, told apart by category and class.
    virtual QorString GetName() const = 0;
    // 1 to 4.
    virtual int32_t GetCategory() const = 0;
};

// A registry of static descriptors in registration order, which panels list them in. It does not
// own them; registration happens once, at start-up.
template <class Descriptor> class QorDescriptorList {
public:
    QorDescriptorList() = default;
    QorDescriptorList(const QorDescriptorList&) = delete;
    QorDescriptorList& operator=(const QorDescriptorList&) = delete;
    ~QorDescriptorList() { descriptors_.RemoveAll(false); }

    // Appends; null is ignored.
    void Register(const Descriptor* descriptor) {
        if (descriptor != nullptr) {
            descriptors_.Append(descriptor);
        }
    }
    int32_t GetCount() const { return descriptors_.GetCount(); }
    // Null out of range.
    const Descriptor* GetAt(int index) const { return descriptors_.GetAt(index); }
    // The first registered with exactly that name, or null.
    const Descriptor* FindByName(const QorString& name) const {
        for (int i = 0; i < descriptors_.GetCount(); ++i) {
            const Descriptor* descriptor = descriptors_.GetAt(i);
            if (descriptor->GetName() == name) {
                return descriptor;
            }
        }
        return nullptr;
    }

protected:
    QorList<const Descriptor> descriptors_;
};

class QorConstrainDescriptorList : public QorDescriptorList<QorConstrainDescriptor> {
public:
    // The first registered with the type code, or null (a foreign or damaged file).
    const QorConstrainDescriptor* FindByTypeId(int32_t typeId) const {
        for (int i = 0; i < descriptors_.GetCount(); ++i) {
            const QorConstrainDescriptor* descriptor = descriptors_.GetAt(i);
            if (descriptor->GetTypeId() == typeId) {
                return descriptor;
            }
        }
        return nullptr;
    }
};

using QorCurveConstructorDescriptorList = QorDescriptorList<QorCurveConstructorDescriptor>;
using QorSurfaceToolDescriptorList = QorDescriptorList<QorSurfaceToolDescriptor>;
