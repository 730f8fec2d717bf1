/*
 * Holds the render and display switches of an object node, with their saved form, their script
 * keywords and their effect on the view. Load and Clone both go through CopyFrom, which makes it
 * the one place that moves the fields between records. ScriptSet only stores a value; ShowChange
 * later compares the record with its earlier state and evaluates the stack or marks surfaces as
 * needed. The NURBS step count is derived from the stored quality on request.
 */
#include "scene/QorNodePropertiesObject.h"

#include "command/QorScriptContext.h"
#include "core/QorColor.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorWorldNode.h"

#include <array>
#include <string>

namespace {

// The byte switches in the order they are saved, from the first at offset 20.
constexpr int kFirstSwitchBlock = 5;
constexpr int kSecondSwitchBlock = 4;
constexpr int kThirdSwitchBlock = 5;

std::string Lowered(const QorString& text) {
    std::string word = text.ToStdString();
    // Only A to Z are changed, whatever the locale, so CastShadows matches the keyword
    // castshadows.
    for (char& c : word)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return word;
}

// A symbol among the words, its index; -1 with the message set when missing or another word.
int ParseChoice(QorScriptContext& context, const char* const* words, int count, const char* message) {
    QorString value;
    if (!context.GetString(value, message)) {
        context.SetError(message);
        return -1;
    }
    const std::string word = Lowered(value);
    for (int i = 0; i < count; ++i) {
        if (word == words[i])
            return i;
    }
    context.SetError(message);
    return -1;
}

} // namespace

void QorNodePropertiesObject::CopyFrom(const QorNodeProperties& other) {
    const auto* same = dynamic_cast<const QorNodePropertiesObject*>(&other);
    if (same == nullptr || same == this)
        return;
    // A new field must be added here too. Load reads into a temporary record and Clone starts from
    // defaults, so a field left out would be lost in both.
    renderable = same->renderable;
    castsShadows = same->castsShadows;
    receivesShadows = same->receivesShadows;
    visibleInSecondaryRays = same->visibleInSecondaryRays;
    motionBlur = same->motionBlur;
    displayType = same->displayType;
    displayNodeColor = same->displayNodeColor;
    displayTriangles = same->displayTriangles;
    displayNormals = same->displayNormals;
    displayVertices = same->displayVertices;
    nurbsQuality = same->nurbsQuality;
    displayIsoparms = same->displayIsoparms;
    displayWireframe = same->displayWireframe;
    receivesCaustics = same->receivesCaustics;
    generatesCaustics = same->generatesCaustics;
    globalMapTarget = same->globalMapTarget;
}

QorNodeProperties* QorNodePropertiesObject::Clone() const {
    auto* clone = new QorNodePropertiesObject();
    clone->CopyFrom(*this);
    return clone;
}

int32_t QorNodePropertiesObject::GetSaveSize(int flags) const {
    // 8 + 12 + 5 + 4 + 4 + 4 + 5 = 42 bytes.
    return QorChunk::kHeaderSize + QorNodeProperties::GetSaveSize(flags) + kFirstSwitchBlock + 4 + kSecondSwitchBlock +
           4 + kThirdSwitchBlock;
}

int QorNodePropertiesObject::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kTagObject, QorNodePropertiesObject::GetSaveSize(0));
    offset = QorNodeProperties::Save(buffer, offset);
    // The order here is the file format, and Load's lists must follow it. These five switches take
    // offsets 20 to 24, the display type 25 to 28, the next four switches 29 to 32, the NURBS
    // quality 33 to 36 and the last five 37 to 41.
    for (uint8_t flag : {renderable, castsShadows, receivesShadows, visibleInSecondaryRays, motionBlur})
        offset = QorChunk::WriteUInt8(buffer, offset, flag);
    offset = QorChunk::WriteInt32(buffer, offset, displayType);
    for (uint8_t flag : {displayNodeColor, displayTriangles, displayNormals, displayVertices})
        offset = QorChunk::WriteUInt8(buffer, offset, flag);
    offset = QorChunk::WriteInt32(buffer, offset, nurbsQuality);
    for (uint8_t flag : {displayIsoparms, displayWireframe, receivesCaustics, generatesCaustics, globalMapTarget})
        offset = QorChunk::WriteUInt8(buffer, offset, flag);
    return offset;
}

int QorNodePropertiesObject::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, kTagObject, header, chunk, next))
        return next;
    // Read into a copy, so that a record cut short stays as it was.
    QorNodePropertiesObject read;
    // Qualified, because a virtual call would come back to this method and look for a second
    // object chunk inside the first.
    if ((next = read.QorNodeProperties::Load(chunk, next)) < 0)
        return QOR_LOAD_FAILED;
    // The array sizes are the constants that GetSaveSize adds up, so a list longer than its block
    // does not compile.
    std::array<uint8_t*, kFirstSwitchBlock> first = {&read.renderable, &read.castsShadows, &read.receivesShadows,
                                                     &read.visibleInSecondaryRays, &read.motionBlur};
    std::array<uint8_t*, kSecondSwitchBlock> second = {&read.displayNodeColor, &read.displayTriangles,
                                                       &read.displayNormals, &read.displayVertices};
    std::array<uint8_t*, kThirdSwitchBlock> third = {&read.displayIsoparms, &read.displayWireframe,
                                                     &read.receivesCaustics, &read.generatesCaustics,
                                                     &read.globalMapTarget};
    // The reads are not tested one by one. The single test after the last one relies on the
    // readers passing a negative offset on.
    for (uint8_t* flag : first)
        next = QorChunk::ReadUInt8(chunk, next, *flag);
    next = QorChunk::ReadInt32(chunk, next, read.displayType);
    for (uint8_t* flag : second)
        next = QorChunk::ReadUInt8(chunk, next, *flag);
    next = QorChunk::ReadInt32(chunk, next, read.nurbsQuality);
    for (uint8_t* flag : third)
        next = QorChunk::ReadUInt8(chunk, next, *flag);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // CopyFrom leaves the kind code alone, so this record keeps its own whatever code the embedded
    // chunk carried.
    CopyFrom(read);
    return header.end;
}

int QorNodePropertiesObject::ScriptSet(QorWorldNode* node, QorScriptContext& context) {
    if (!context.ParseSymbolOrString())
        return -1;
    const std::string word = Lowered(context.GetLastText());
    // In test mode the value is still read and a bad one still reported; only the storing is left
    // out.
    const bool store = !context.IsTestMode();

    // The colour belongs to the node and not to this record, so it is not among the saved bytes.
    // Without a node the word still counts as taken.
    if (word == "setcolor") {
        QorColor color;
        if (!context.GetColor(color, QorScriptContext::kColorExpected))
            return context.SetError(QorScriptContext::kColorExpected);
        if (store && node != nullptr)
            node->SetColor(color);
        return 1;
    }
    // Built on each call, since it holds the addresses of this record's own fields. A new switch
    // needs only a row here to become a keyword.
    const struct {
        const char* word;
        uint8_t* field;
    } switches[] = {
        {"renderable", &renderable},
        {"castshadows", &castsShadows},
        {"receiveshadows", &receivesShadows},
        {"visible", &visibleInSecondaryRays},
        {"motionblur", &motionBlur},
        {"receivecaustics", &receivesCaustics},
        {"generatecaustics", &generatesCaustics},
        {"globalmaptarget", &globalMapTarget},
        {"displaynodecolor", &displayNodeColor},
        {"displaytriangles", &displayTriangles},
        {"displaynormals", &displayNormals},
        {"displayvertices", &displayVertices},
        {"displayisoparms", &displayIsoparms},
        {"displaywireframe", &displayWireframe},
    };
    for (const auto& entry : switches) {
        if (word != entry.word)
            continue;
        bool value = false;
        if (!context.GetBool(value, QorScriptContext::kBoolExpected))
            return context.SetError(QorScriptContext::kBoolExpected);
        // Stored as exactly 0 or 1, so that equal settings also have equal bytes when saved
        // records are compared.
        if (store)
            *entry.field = value ? 1 : 0;
        return 1;
    }
    if (word == "displaytype") {
        // The index is the stored value, so the order of the words must not change: hide is stored
        // as 3.
        static const char* const kTypes[] = {"all", "surface", "object", "hide"};
        const int value = ParseChoice(context, kTypes, 4, "[all, surface, object, hide] value expected.");
        // ParseChoice has already set the message.
        if (value < 0)
            return -1;
        if (store)
            displayType = value;
        return 1;
    }
    if (word == "displaynurbs") {
        // Stored by index as well: high gives 2, which GetNURBSSteps later turns into a step
        // count.
        static const char* const kQualities[] = {"low", "normal", "high"};
        const int value = ParseChoice(context, kQualities, 3, "[low, normal, high] value expected.");
        if (value < 0)
            return -1;
        if (store)
            nurbsQuality = value;
        return 1;
    }
    // An unknown word sets no error, which lets the caller tell it from a bad value.
    return 0;
}

void QorNodePropertiesObject::ShowChange(QorWorldNode& node, const QorNodeProperties& before) {
    const auto* old = dynamic_cast<const QorNodePropertiesObject*>(&before);
    if (old == nullptr)
        return;
    // Only the switches that alter the view are compared. A change of renderable or of the shadow
    // and caustics switches marks nothing.
    const bool display = old->displayType != displayType || old->displayNodeColor != displayNodeColor ||
                         old->displayTriangles != displayTriangles || old->displayNormals != displayNormals ||
                         old->displayVertices != displayVertices || old->displayIsoparms != displayIsoparms ||
                         old->displayWireframe != displayWireframe;
    // Evaluated before the marking, so that the marks go to the surfaces of the result displayed
    // afterwards.
    if (old->nurbsQuality != nurbsQuality)
        node.GetStack().Evaluate();
    if (display)
        MarkDisplayedSurfaces(node);
}

void QorNodePropertiesObject::MarkDisplayedSurfaces(QorWorldNode& node) {
    const QorModifierStack& stack = node.GetStack();
    QorResourceManager* resources = stack.GetResourceManager();
    const int32_t id = stack.GetDisplayedResultId();
    // A negative id is not looked up; like a missing manager, it leaves nothing to mark.
    QorResource* shown = resources != nullptr && id >= 0 ? resources->Find(id, false) : nullptr;
    auto* object =
        shown != nullptr && shown->GetKind() == QorResource::kObject ? dynamic_cast<QorObject*>(shown) : nullptr;
    if (object == nullptr)
        return;
    for (int i = 0; i < object->GetSurfaceCount(); ++i) {
        // An empty surface slot is passed over.
        if (QorSurface* surface = object->GetSurface(i)) {
            surface->SetGeometryChanged(true);
            surface->SetSecondChanged(true);
        }
    }
}

int32_t QorNodePropertiesObject::GetNURBSSteps() const {
    switch (nurbsQuality) {
    case kQualityNormal:
        return 4;
    case kQualityHigh:
        return 8;
    // Low quality comes here, and so does a number outside the known ones that a file brought in,
    // so the count is never 0.
    default:
        return 1;
    }
}

int32_t QorNodePropertiesObject::GetNURBSStepsOf(const QorWorldNode* node) {
    const QorNodeProperties* record = node != nullptr ? node->GetProperties() : nullptr;
    // The code alone does not prove the class: a base record takes its code from the file and may
    // carry this one. The cast settles it.
    if (record != nullptr && record->GetKindCode() == kKindObject) {
        if (const auto* object = dynamic_cast<const QorNodePropertiesObject*>(record))
            return object->GetNURBSSteps();
    }
    // Nodes without an object record get the same count as normal quality.
    return 4;
}
