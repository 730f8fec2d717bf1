/*
 * Keeps the interface colours: for each element a current colour and one default per built-in
 * scheme, filled from a constant table. Applying a scheme copies its defaults over the current
 * colours, while setting a colour changes just the current one. Saving nests one chunk per element
 * inside the scheme's chunk, with the scheme number last. Loading works on copies and commits them
 * at the end, so a damaged chunk changes nothing.
 */
#include "core/QorConfigColorScheme.h"

#include "core/QorChunkValues.h"
#include "core/QorChunkTags.h"

namespace {

// The 8 header bytes, three colours of 16 bytes and two 32-bit numbers: 8 + 48 + 8 = 64. The two
// names are added by their own sizes.
constexpr int32_t kElementFixedSize = 64;
// The 8 header bytes, the element count and the scheme number: 8 + 4 + 4 = 16.
constexpr int32_t kSchemeFixedSize = 16;

// Has no alpha; Opaque supplies it when the constructor fills the elements.
struct Rgb {
    float r, g, b;
};

// A row's index is the element's number, used by GetColor and SetColor and stored in saved chunks,
// so inserting or reordering rows changes which element an existing number means. The category is
// an index into kCategoryNames.
struct ElementRow {
    int32_t category;
    const char* name; // null: the element has no name of its own
    Rgb standard;
    Rgb darkBlue;
};

// Category, name, Standard colour, Dark Blue colour; every alpha is 1.
constexpr ElementRow kElements[QorColorScheme::kElementCount] = {
    {0, "Background", {0.65f, 0.65f, 0.65f}, {0.1f, 0.1f, 0.1f}},
    {0, "Text", {0.15f, 0.15f, 0.3f}, {0.15f, 0.15f, 0.3f}},
    {0, "Rectangle Selection", {0.0f, 0.0f, 0.0f}, {0.95f, 0.9f, 0.5f}},
    {0, "Objects (Default Color)", {0.8f, 0.8f, 0.8f}, {0.7f, 0.7f, 0.7f}},
    {0, "Lights", {0.8f, 0.8f, 0.1f}, {0.8f, 0.65f, 0.2f}},
    {0, "Cameras", {0.2f, 0.6f, 0.8f}, {0.4f, 0.65f, 0.8f}},
    {0, "Normal Vectors", {0.0f, 0.6f, 0.8f}, {0.0f, 0.6f, 0.8f}},
    {0, nullptr, {0.2f, 0.2f, 0.8f}, {0.2f, 0.2f, 0.8f}},
    {0, "Pivot Point", {0.8f, 0.3f, 0.3f}, {0.9f, 0.5f, 0.5f}},
    {0, "Selected Item", {0.95f, 0.95f, 0.95f}, {0.95f, 0.95f, 0.95f}},
    {0, "Selected Object Edges", {0.5f, 0.8f, 1.0f}, {0.4f, 0.8f, 0.9f}},
    {0, "Selected Object Edges (Surface)", {1.0f, 0.6f, 0.1f}, {0.9f, 0.9f, 0.4f}},
    {0, "Object Modifiers", {0.9f, 0.9f, 0.9f}, {0.9f, 0.9f, 0.9f}},
    {0, "World Modifiers", {0.9f, 0.9f, 0.3f}, {0.9f, 0.9f, 0.3f}},
    {1, "Ready", {0.1f, 0.6f, 0.1f}, {0.1f, 0.6f, 0.1f}},
    {1, "Busy", {0.3f, 0.6f, 0.85f}, {0.3f, 0.6f, 0.85f}},
    {1, "Information", {0.15f, 0.85f, 0.65f}, {0.15f, 0.85f, 0.65f}},
    {1, "Warning", {0.85f, 0.5f, 0.1f}, {0.85f, 0.5f, 0.1f}},
    {1, "Error", {0.95f, 0.2f, 0.2f}, {0.95f, 0.2f, 0.2f}},
    {2, "Vertices", {0.5f, 0.7f, 1.0f}, {0.6f, 0.6f, 0.9f}},
    {2, "Welded Vertices", {0.95f, 0.1f, 0.1f}, {0.95f, 0.1f, 0.1f}},
    {2, "Edges", {0.5f, 0.7f, 1.0f}, {0.6f, 0.6f, 0.9f}},
    {2, "Triangles", {0.0f, 0.0f, 0.8f}, {0.4f, 0.4f, 0.95f}},
    {2, "Selected Vertices", {1.0f, 0.8f, 0.3f}, {0.95f, 0.7f, 0.2f}},
    {2, "Selected Welded Vertices", {0.6f, 0.0f, 0.0f}, {0.6f, 0.0f, 0.0f}},
    {2, "Selected Edges", {1.0f, 0.8f, 0.3f}, {0.95f, 0.7f, 0.2f}},
    {2, "Selected Triangles", {0.8f, 0.5f, 0.0f}, {0.95f, 0.45f, 0.2f}},
    {2, "Mirror Preview Edges", {0.3f, 0.5f, 0.5f}, {0.3f, 0.5f, 0.5f}},
    {2, "Mirror Preview Triangles", {0.25f, 0.8f, 0.8f}, {0.25f, 0.8f, 0.8f}},
    {2, "Subdivision Preview Edges", {0.3f, 0.5f, 0.3f}, {0.3f, 0.5f, 0.3f}},
    {2, "Subdivision Preview Triangles", {0.25f, 0.8f, 0.25f}, {0.25f, 0.8f, 0.25f}},
    {2, "Triangles' Normal Vectors", {0.35f, 0.85f, 0.7f}, {0.35f, 0.85f, 0.7f}},
    {2, "Triangles' Centers", {0.25f, 0.75f, 0.6f}, {0.1f, 0.9f, 0.1f}},
    {3, "Control Points", {0.9f, 0.1f, 0.1f}, {0.9f, 0.1f, 0.1f}},
    {3, "Selected Control Points", {0.95f, 0.7f, 0.2f}, {0.95f, 0.7f, 0.2f}},
    {3, "Control Net", {0.9f, 0.1f, 0.1f}, {0.9f, 0.1f, 0.1f}},
    {3, "Isoparms", {0.2f, 0.9f, 0.2f}, {0.2f, 0.9f, 0.2f}},
    {3, "Start Isoparm U", {0.8f, 0.9f, 0.2f}, {0.8f, 0.9f, 0.2f}},
    {3, "Start Isoparm V", {0.8f, 0.2f, 0.9f}, {0.8f, 0.2f, 0.9f}},
    {3, "Wireframe", {0.7f, 0.7f, 0.95f}, {0.7f, 0.7f, 0.95f}},
    {3, "Surface", {0.4f, 0.4f, 0.95f}, {0.4f, 0.4f, 0.95f}},
    {3, "Selected Surface", {0.95f, 0.45f, 0.2f}, {0.95f, 0.45f, 0.2f}},
    {4, "Control Points", {0.2f, 0.2f, 0.7f}, {0.6f, 0.6f, 0.9f}},
    {4, "Start Control Point", {0.1f, 1.0f, 0.1f}, {0.3f, 0.7f, 0.3f}},
    {4, "End Control Point", {1.0f, 0.1f, 0.1f}, {0.7f, 0.3f, 0.3f}},
    {4, "Knots", {0.7f, 0.2f, 0.7f}, {0.9f, 0.5f, 0.9f}},
    {4, "Spans", {0.2f, 0.2f, 0.7f}, {0.6f, 0.6f, 0.9f}},
    {4, "Curve", {0.2f, 0.9f, 0.2f}, {0.2f, 0.9f, 0.2f}},
    {4, "Selected Control Points", {0.95f, 0.7f, 0.2f}, {0.95f, 0.7f, 0.2f}},
    {4, "Selected Start Control Point", {0.1f, 1.0f, 1.0f}, {0.6f, 0.9f, 0.6f}},
    {4, "Selected End Control Point", {1.0f, 1.0f, 0.1f}, {0.9f, 0.6f, 0.6f}},
    {4, "Selected Knots", {0.95f, 0.85f, 0.95f}, {0.95f, 0.85f, 0.95f}},
    {4, "Selected Spans", {0.95f, 0.7f, 0.2f}, {0.95f, 0.7f, 0.2f}},
    {4, "Selected Curve", {0.85f, 0.95f, 0.8f}, {0.85f, 0.95f, 0.8f}},
    {4, "Tangent Vectors", {0.35f, 0.85f, 0.7f}, {0.35f, 0.85f, 0.7f}},
    {5, "Axis Lines", {0.0f, 0.0f, 0.0f}, {0.75f, 0.85f, 1.0f}},
    {5, "Primary Lines", {0.4f, 0.4f, 0.4f}, {0.45f, 0.45f, 0.75f}},
    {5, "Subdivision Lines", {0.55f, 0.55f, 0.55f}, {0.3f, 0.3f, 0.7f}},
    {6, "Background", {0.65f, 0.65f, 0.65f}, {0.1f, 0.1f, 0.1f}},
    {6, "Text", {0.15f, 0.15f, 0.3f}, {0.9f, 0.8f, 0.3f}},
    {6, "Primary Axes", {0.2f, 0.2f, 0.2f}, {0.75f, 0.85f, 1.0f}},
    {6, "Secondary Axes", {0.4f, 0.4f, 0.4f}, {0.45f, 0.45f, 0.75f}},
    {6, "Subdivision Axes", {0.5f, 0.5f, 0.5f}, {0.3f, 0.3f, 0.7f}},
    {6, "Time Bar", {0.1f, 0.25f, 0.6f}, {0.95f, 0.3f, 0.3f}},
    {6, "Selected Curves", {0.85f, 0.85f, 0.85f}, {0.85f, 0.85f, 0.85f}},
    {6, "Keys", {0.8f, 0.8f, 0.8f}, {0.2f, 0.8f, 0.6f}},
    {6, "Selected Keys", {0.95f, 0.95f, 0.95f}, {0.95f, 0.95f, 0.95f}},
    {6, "Tangents Lines", {0.0f, 0.6f, 0.8f}, {0.0f, 0.6f, 0.8f}},
    {6, "Tangents Ends", {0.0f, 0.6f, 0.8f}, {0.0f, 0.6f, 0.8f}},
    {6, "Selected Tangents Ends", {0.95f, 0.95f, 0.95f}, {0.95f, 0.95f, 0.95f}},
    {7, "Background", {0.65f, 0.65f, 0.65f}, {0.1f, 0.1f, 0.1f}},
    {7, "Text", {0.15f, 0.15f, 0.3f}, {0.9f, 0.8f, 0.3f}},
    {7, "Main Axis", {0.2f, 0.2f, 0.2f}, {0.75f, 0.85f, 1.0f}},
    {7, "Frames Marks", {0.4f, 0.4f, 0.4f}, {0.45f, 0.45f, 0.75f}},
    {7, "Selected Frames Marks", {0.9f, 0.9f, 0.9f}, {0.8f, 0.6f, 0.2f}},
    {7, "Keyed Frames Marks", {0.7f, 0.2f, 0.2f}, {0.95f, 0.35f, 0.2f}},
    {7, "Hidden Timebar", {0.2f, 0.2f, 0.2f}, {0.2f, 0.7f, 0.5f}},
    {7, "Hidden Playback Timebar", {0.2f, 0.6f, 0.2f}, {0.1f, 0.8f, 0.4f}},
    {7, "Visible Timebar", {0.8f, 0.7f, 0.2f}, {0.9f, 0.7f, 0.3f}},
    {7, "Visible Playback Timebar", {0.4f, 0.9f, 0.2f}, {0.95f, 0.4f, 0.2f}},
    {8, "Vertices", {0.6f, 0.6f, 0.9f}, {0.6f, 0.6f, 0.9f}},
    {8, "Selected Vertices", {0.95f, 0.7f, 0.2f}, {0.95f, 0.7f, 0.2f}},
    {8, "Edges", {0.6f, 0.6f, 0.9f}, {0.6f, 0.6f, 0.9f}},
    {8, "Selected Egdes", {0.95f, 0.7f, 0.2f}, {0.95f, 0.7f, 0.2f}},
    {8, "Faces/Triangles/Patches Centers", {0.1f, 0.8f, 0.1f}, {0.1f, 0.8f, 0.1f}},
    {8, "Selected Faces/Triangles/Patches Centers", {0.6f, 0.95f, 0.6f}, {0.6f, 0.95f, 0.6f}},
};

// Indexed by the category numbers of the table above, so the order must match them: 0 is "Main
// UI", 8 is "UV Edit".
const char* const kCategoryNames[] = {"Main UI",          "Status Box",        "Editors (Polygonal)",
                                      "Editors (NURBS)",  "Editors (Curves)",  "Grids",
                                      "Animation Editor", "Animation ToolBar", "UV Edit"};
// Counted from the array, so a name added there widens the range GetCategoryName accepts.
constexpr int32_t kCategoryCount = sizeof(kCategoryNames) / sizeof(kCategoryNames[0]);

// In the order of an element's defaults: index 0 is the standard column, index 1 the dark blue
// one.
const char* const kSchemeNames[QorColorScheme::kSchemeCount] = {"Standard", "Dark Blue"};

QorColor Opaque(const Rgb& c) {
    return QorColor(c.r, c.g, c.b, 1.0f);
}

} // namespace

// Must equal the bytes Save writes, because Save puts this figure in the header and a reader uses
// it to find the chunk's end. A field added to Save has to be added to kElementFixedSize as well.
int32_t QorColorScheme::Element::GetSaveSize(int flags) const {
    return kElementFixedSize + categoryName.GetSaveSize(flags) + elementName.GetSaveSize(flags);
}

// The field order here is the file format, and Load reads in the same order. Both scheme defaults
// are stored along with the current colour.
int QorColorScheme::Element::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_COLOR_SCHEME_ELEMENT, GetSaveSize(0));
    offset = QorChunk::WriteColor(buffer, offset, current);
    offset = QorChunk::WriteColor(buffer, offset, defaults[0]);
    offset = QorChunk::WriteColor(buffer, offset, defaults[1]);
    offset = QorChunk::WriteInt32(buffer, offset, category);
    offset = QorChunk::WriteInt32(buffer, offset, number);
    offset = categoryName.Save(buffer, offset);
    return elementName.Save(buffer, offset);
}

int QorColorScheme::Element::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    // For a chunk with another tag or version, next is that chunk's end, so the element stays as
    // it was and the caller carries on behind it. For a damaged header next is the failure value.
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_COLOR_SCHEME_ELEMENT, header, chunk, next))
        return next;
    // Filled first and copied over this element at the end, so a failure part way leaves the
    // element unchanged.
    Element read;
    next = QorChunk::ReadColor(chunk, next, read.current);
    next = QorChunk::ReadColor(chunk, next, read.defaults[0]);
    next = QorChunk::ReadColor(chunk, next, read.defaults[1]);
    next = QorChunk::ReadInt32(chunk, next, read.category);
    next = QorChunk::ReadInt32(chunk, next, read.number);
    next = read.categoryName.Load(chunk, next);
    next = read.elementName.Load(chunk, next);
    // One test covers the whole chain, since a failed read hands -1 to those after it. The number
    // must also be one that the table has a row for.
    if (next < 0 || read.number < 0 || read.number >= kElementCount)
        return QOR_LOAD_FAILED;
    *this = read;
    // The chunk's end rather than next, so bytes left over after the last name are skipped.
    return header.end;
}

// Fills defaults, numbers and names from the table; the current colours come last, from the
// standard scheme.
QorColorScheme::QorColorScheme() {
    for (int i = 0; i < kElementCount; ++i) {
        Element& e = elements_[i];
        e.defaults[0] = Opaque(kElements[i].standard);
        e.defaults[1] = Opaque(kElements[i].darkBlue);
        e.category = kElements[i].category;
        e.number = i;
        e.categoryName = GetCategoryName(e.category);
        // An element whose table name is null gets the text "Undefined Color Element" here.
        e.elementName = GetElementName(i);
    }
    // Has to follow the loop, because it copies the defaults set there into the current colours.
    ApplyScheme(0);
}

// An element out of range answers the default colour, black with alpha 0, which differs from an
// opaque black element.
QorColor QorColorScheme::GetColor(int element) const {
    if (element < 0 || element >= kElementCount)
        return QorColor();
    return elements_[element].current;
}

// Leaves the defaults and the scheme number alone, so a later ApplyScheme discards the colour set
// here. The components are stored as given, without clamping.
bool QorColorScheme::SetColor(int element, float r, float g, float b, float a) {
    if (element < 0 || element >= kElementCount)
        return false;
    elements_[element].current = QorColor(r, g, b, a);
    return true;
}

// Overwrites each element's current colour, including those changed through SetColor. An unknown
// scheme is refused before anything changes.
bool QorColorScheme::ApplyScheme(int32_t scheme) {
    if (scheme < 0 || scheme >= kSchemeCount)
        return false;
    scheme_ = scheme;
    for (Element& e : elements_)
        e.current = e.defaults[scheme];
    return true;
}

// Returns a copy, so changing the result does not change the scheme. An index out of range gives a
// blank element carrying the two "Undefined" names.
QorColorScheme::Element QorColorScheme::GetElement(int element) const {
    if (element < 0 || element >= kElementCount) {
        Element blank;
        // -1 is never a valid category, so this fetches the "Undefined Color Category" text.
        blank.categoryName = GetCategoryName(-1);
        blank.elementName = GetElementName(element);
        return blank;
    }
    return elements_[element];
}

QorString QorColorScheme::GetSchemeName(int32_t scheme) {
    if (scheme >= 0 && scheme < kSchemeCount)
        return QorString(kSchemeNames[scheme]);
    return QorString("Undefined Color Scheme");
}

QorString QorColorScheme::GetCategoryName(int32_t category) {
    if (category >= 0 && category < kCategoryCount)
        return QorString(kCategoryNames[category]);
    return QorString("Undefined Color Category");
}

QorString QorColorScheme::GetElementName(int32_t element) {
    // The range test must come first, as it guards the table access in the name test.
    if (element >= 0 && element < kElementCount && kElements[element].name != nullptr)
        return QorString(kElements[element].name);
    return QorString("Undefined Color Element");
}

// The fixed part plus the full size of each nested element chunk. It varies with the lengths of
// the names, so ask again if an element has changed.
int32_t QorColorScheme::GetSaveSize(int flags) const {
    int32_t size = kSchemeFixedSize;
    for (const Element& e : elements_)
        size += e.GetSaveSize(flags);
    return size;
}

// The caller must provide at least GetSaveSize(0) bytes from offset on; nothing here checks the
// room.
int QorColorScheme::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_COLOR_SCHEME, GetSaveSize(0));
    // Elements follow in table order, and Load fills its slots in that same order.
    offset = QorChunk::WriteInt32(buffer, offset, kElementCount);
    for (const Element& e : elements_)
        offset = e.Save(buffer, offset);
    return QorChunk::WriteInt32(buffer, offset, scheme_);
}

int QorColorScheme::Load(const QorLoadBuffer& buffer, int offset) {
    // Elements the chunk does not hold keep their values; the whole scheme changes only when the
    // chunk reads completely.
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_COLOR_SCHEME, header, chunk, next))
        return next;
    int32_t count = 0;
    // Each element is at least a chunk header, so a count of 100 needs 800 bytes left to be
    // accepted.
    next = QorChunk::ReadCount(chunk, next, count, QorChunk::kHeaderSize);
    // The upper limit keeps the loop below inside the fixed array. A smaller count is accepted,
    // and the remaining slots keep their values.
    if (next < 0 || count > kElementCount)
        return QOR_LOAD_FAILED;
    Element read[kElementCount];
    // Starting from the present elements is what lets a missing or skipped one keep its values
    // when the array is copied back.
    for (int i = 0; i < kElementCount; ++i)
        read[i] = elements_[i];
    for (int32_t i = 0; i < count; ++i) {
        // An element chunk of another tag or version still uses up its slot: next moves past it
        // and the next chunk goes to the next slot.
        next = read[i].Load(chunk, next);
        if (next < 0)
            return QOR_LOAD_FAILED;
    }
    int32_t scheme = 0;
    // The scheme number sits behind the elements, so it can be found only after walking over each
    // of them.
    next = QorChunk::ReadInt32(chunk, next, scheme);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // Nothing can fail from here on, so the elements and the scheme number change together.
    for (int i = 0; i < kElementCount; ++i)
        elements_[i] = read[i];
    // Set directly and not through ApplyScheme, which would replace the current colours just
    // loaded, custom ones included, with the scheme's defaults.
    scheme_ = scheme;
    return header.end;
}
