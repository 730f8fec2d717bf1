#pragma once

#include "scene/QorModifierDescriptor.h"
#include "scene/QorClassDescriptors.h"

#include <cstdint>

class QorModifierRegistry;
class QorTextureRegistry;

// The descriptors of the creatable classes, each one row of data. A row's factory is filled in
// when its class is built; until then Create answers null.
class QorModifierClassRow final : public QorModifierDescriptor {
public:
    using Factory = QorModifier* (*)(QorModifierStack* owner, int32_t flag);
    constexpr QorModifierClassRow(const char* name, int32_t classId, Factory create)
        : name_(name), classId_(classId), create_(create) {}
    QorModifier* Create(QorModifierStack* owner, int32_t flag) const override;
    QorString GetName() const override { return name_; }
    int32_t GetClassId() const override { return classId_; }

private:
    const char* name_;
    int32_t classId_;
    Factory create_;
};

class QorConstrainClassRow final : public QorConstrainDescriptor {
public:
    using Factory = QorConstrain* (*)(QorConstrainManager* owner);
    constexpr QorConstrainClassRow(const char* name, int32_t typeId, Factory create)
        : name_(name), typeId_(typeId), create_(create) {}
    QorConstrain* Create(QorConstrainManager* owner) const override;
    QorString GetName() const override { return name_; }
    int32_t GetTypeId() const override { return typeId_; }

private:
    const char* name_;
    int32_t typeId_;
    Factory create_;
};

class QorCurveConstructorClassRow final : public QorCurveConstructorDescriptor {
public:
    using Factory = QorCurvesCtr* (*)();
    constexpr QorCurveConstructorClassRow(const char* name, Factory create) : name_(name), create_(create) {}
    QorCurvesCtr* Create() const override;
    QorString GetName() const override { return name_; }

private:
    const char* name_;
    Factory create_;
};

class QorSurfaceToolClassRow final : public QorSurfaceToolDescriptor {
public:
    using Factory = QorSurfaceTool* (*)(QorSurfaceInfoList* records, QorSurfaceSelection* selection,
                                        const QorSurfaceToolDescriptor* descriptor);
    constexpr QorSurfaceToolClassRow(const char* name, int32_t category, const char* className, Factory create)
        : name_(name), category_(category), className_(className), create_(create) {}
    QorSurfaceTool* Create(QorSurfaceInfoList* records, QorSurfaceSelection* selection) const override;
    QorString GetName() const override { return name_; }
    int32_t GetCategory() const override { return category_; }
    // Tells apart the tools that share a caption.
    const char* GetClassName() const { return className_; }

private:
    const char* name_;
    int32_t category_;
    const char* className_;
    Factory create_;
};

namespace QorClassTable {
constexpr int32_t kConstrainCount = 6;
constexpr int32_t kModifierCount = 52;
constexpr int32_t kCurveConstructorCount = 5;
constexpr int32_t kSurfaceToolCount = 8;

// The 52 modifier descriptors alone, in their fixed order.
void RegisterModifiers(QorModifierRegistry& modifiers);
// Installs registries of the built-in modifier and constraint classes as the ones transformation
// stacks and constraint lists fall back on when the global engine object has installed none
// (programs and tests that build them alone).
// Once per process is enough; later calls change nothing.
void InstallBuiltInRegistry();
// Registers every descriptor, kind by kind in the order constraints, modifiers, textures, curve
// constructors, surface tools, each kind in its fixed order.
void RegisterAll(QorConstrainDescriptorList& constraints, QorModifierRegistry& modifiers, QorTextureRegistry& textures,
                 QorCurveConstructorDescriptorList& curveConstructors, QorSurfaceToolDescriptorList& surfaceTools);
} // namespace QorClassTable
