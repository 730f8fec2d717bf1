#pragma once

#include "core/QorList.h"
#include "core/QorString.h"
#include "textures/QorTextureDescriptor.h"

#include <atomic>
#include <cstdint>

// A texture type as one row of data: the descriptor of each of the seventeen types.
class QorTextureTypeDescriptor final : public QorTextureDescriptor {
public:
    using Factory = QorTextureDefinition* (*)(QorTexture* owner);

    constexpr QorTextureTypeDescriptor(const char* name, int32_t typeId, uint16_t chunkTag, int32_t dimension,
                                       const char* className, const char* scriptWord, Factory create)
        : name_(name), typeId_(typeId), chunkTag_(chunkTag), dimension_(dimension), className_(className),
          scriptWord_(scriptWord), create_(create) {}

    // Null while the type's class is not part of the program.
    QorTextureDefinition* Create(QorTexture* owner) const override;
    QorString GetName() const override { return name_; }
    int32_t GetTypeId() const override { return typeId_; }
    int32_t GetDimension() const override { return dimension_; }

    // The tag of the type's own chunk.
    uint16_t GetChunkTag() const { return chunkTag_; }
    const char* GetClassName() const { return className_; }
    // The word by which the scene's texture commands choose the type; "" when it has none.
    const char* GetScriptWord() const { return scriptWord_; }
    bool IsBuilt() const { return create_ != nullptr; }

private:
    const char* name_;
    int32_t typeId_;
    uint16_t chunkTag_;
    int32_t dimension_;
    const char* className_;
    const char* scriptWord_;
    Factory create_;
};

// The engine's list of texture descriptors, in registration order, which is the order of the
// editor's type list. It does not own the descriptors. Registration happens at start-up, before
// any other thread reads the list.
class QorTextureRegistry {
public:
    static constexpr int32_t kBuiltInCount = 17;

    QorTextureRegistry() = default;
    QorTextureRegistry(const QorTextureRegistry&) = delete;
    QorTextureRegistry& operator=(const QorTextureRegistry&) = delete;

    // Appends; null is ignored.
    void Register(const QorTextureDescriptor* descriptor);
    int32_t GetCount() const { return descriptors_.GetCount(); }
    // Null out of range.
    const QorTextureDescriptor* GetAt(int index) const;
    // The first registered descriptor with the id, or null.
    const QorTextureDescriptor* FindByTypeId(int32_t typeId) const;

    // Registers the seventeen types in their order: "2D Bitmap" first, "3D Granite" last.
    void RegisterBuiltInTypes();
    // The static descriptor of the index-th of the seventeen types; null out of range.
    static const QorTextureTypeDescriptor* GetBuiltInType(int index);

    // The registry texture loading looks types up in: the installed one (the global engine object
    // installs its own), else a built-in registry holding the seventeen types.
    static QorTextureRegistry& Get();
    // Null goes back to the built-in registry; the caller keeps ownership.
    static void Install(QorTextureRegistry* registry);

private:
    QorList<const QorTextureDescriptor> descriptors_;

    static std::atomic<QorTextureRegistry*> installed_;
};
