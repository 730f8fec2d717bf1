/*
 * Keeps the settings record that every kind of node builds on: it saves and loads the kind code,
 * looks after one properties window and makes records from chunk tags. Derived kinds call the base
 * Save and Load to embed its chunk in theirs. The table of record factories and the window factory
 * are shared by all records, and CreateForTag fills the table with the built-in kinds before its
 * first lookup.
 */
#include "scene/QorNodeProperties.h"

#include "core/QorChunkTags.h"
#include "scene/QorNodePropertiesCamera.h"
#include "scene/QorNodePropertiesCurves.h"
#include "scene/QorNodePropertiesLight.h"
#include "scene/QorNodePropertiesObject.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {

// The chunk header of 8 bytes and the kind code of 4.
constexpr int32_t kBaseSaveSize = 12;

// Indexed by the low byte of the tag.
std::array<QorNodePropertiesFactory, 256>& Factories() {
    // A local static is built on first use, so a kind that registers during static initialization
    // finds the table ready. Free slots are null.
    static std::array<QorNodePropertiesFactory, 256> factories{};
    return factories;
}

std::atomic<QorPropertiesWindowFactory> gWindowFactory{nullptr};

} // namespace

QorNodeProperties::QorNodeProperties(int32_t kindCode) : kindCode_(kindCode) {}

QorNodeProperties::~QorNodeProperties() {
    CloseDialog();
}

void QorNodeProperties::OpenDialog(QorWorldNode* node) {
    if (window_ != nullptr) {
        window_->Focus();
        return;
    }
    if (QorPropertiesWindowFactory factory = gWindowFactory.load())
        window_ = factory(GetDialogTemplate(), node, this);
}

void QorNodeProperties::CloseDialog() {
    QorPropertiesWindow* window = window_;
    // Cleared before the delete, so that a window whose destructor comes back to this record finds
    // no window to delete again.
    window_ = nullptr;
    delete window;
}

void QorNodeProperties::SetWindowFactory(QorPropertiesWindowFactory factory) {
    gWindowFactory.store(factory);
}

void QorNodeProperties::RegisterBuiltInKinds() {
    RegisterKind(kTagObject, []() -> QorNodeProperties* { return new QorNodePropertiesObject(); });
    RegisterKind(kTagLight, []() -> QorNodeProperties* { return new QorNodePropertiesLight(); });
    RegisterKind(kTagCamera, []() -> QorNodeProperties* { return new QorNodePropertiesCamera(); });
    RegisterKind(kTagCurves, []() -> QorNodeProperties* { return new QorNodePropertiesCurves(); });
}

void QorNodeProperties::CopyFrom(const QorNodeProperties& other) {}

QorNodeProperties* QorNodeProperties::Clone() const {
    auto* clone = new QorNodeProperties(kindCode_);
    clone->CopyFrom(*this);
    return clone;
}

int32_t QorNodeProperties::GetSaveSize(int flags) const {
    return kBaseSaveSize;
}

int QorNodeProperties::Save(uint8_t* buffer, int offset) const {
    // The qualified call keeps the size at 12. A virtual call from a camera record would write 20
    // into the embedded header.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_NODE_PROPERTIES_FIRST, QorNodeProperties::GetSaveSize(0));
    return QorChunk::WriteInt32(buffer, offset, kindCode_);
}

int QorNodeProperties::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_NODE_PROPERTIES_FIRST, header, chunk, next))
        return next;
    int32_t kindCode = 0;
    if (QorChunk::ReadInt32(chunk, next, kindCode) < 0)
        return QOR_LOAD_FAILED;
    kindCode_ = kindCode;
    // The chunk's own end, not the offset after the code, so further bytes in the chunk are passed
    // over.
    return header.end;
}

bool QorNodeProperties::RegisterKind(uint16_t tag, QorNodePropertiesFactory factory) {
    // The range gives each tag a slot of its own, 1 to 255: 0x8330 lands in slot 0x30. The base
    // tag is refused because CreateForTag answers it with a base record.
    if (tag <= QOR_CHUNK_NODE_PROPERTIES_FIRST || tag > QOR_CHUNK_NODE_PROPERTIES_FIRST + 0xFF)
        return false;
    Factories()[tag & 0xFF] = factory;
    return true;
}

QorNodeProperties* QorNodeProperties::CreateForTag(uint16_t tag) {
    static std::once_flag builtIn;
    // This first call writes the four built-in slots, so a factory registered earlier for one of
    // those tags is replaced.
    std::call_once(builtIn, &QorNodeProperties::RegisterBuiltInKinds);
    if (tag > QOR_CHUNK_NODE_PROPERTIES_FIRST && tag <= QOR_CHUNK_NODE_PROPERTIES_FIRST + 0xFF) {
        if (QorNodePropertiesFactory factory = Factories()[tag & 0xFF])
            return factory();
    }
    return new QorNodeProperties(kKindGeneric);
}
