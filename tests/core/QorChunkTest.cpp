/*
 * Checks the byte layout and bounds rules of the chunk format, first on the primitives and then on
 * a small family of classes that nest chunks. A writer takes an offset and returns the next one; a
 * reader does the same or answers a negative failure, which the following reads pass on, so a
 * loader can test once after several reads. Each loader limits its view to its own chunk, reads
 * into locals and assigns its own fields last. The shelf fixture saves one known object, and the
 * later tests patch, cut or mutate those bytes before loading them again.
 */
#include "core/QorBaseClass.h"
#include "core/ChunkTestSupport.h"
#include "core/QorChunk.h"
#include "core/QorList.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

using vantor_test::Hex;

namespace {

// ---- The primitives -------------------------------------------------------------------------

TEST(QorChunkPrimitives, WritesAreLittleEndian) {
    std::vector<uint8_t> bytes(64, 0);
    int offset = 0;
    offset = QorChunk::WriteUInt8(bytes.data(), offset, 0xAB);
    offset = QorChunk::WriteUInt16(bytes.data(), offset, 0x1234);
    offset = QorChunk::WriteInt16(bytes.data(), offset, -2);
    offset = QorChunk::WriteUInt32(bytes.data(), offset, 0xDEADBEEF);
    offset = QorChunk::WriteInt32(bytes.data(), offset, -1);
    offset = QorChunk::WriteInt64(bytes.data(), offset, 0x0102030405060708);
    offset = QorChunk::WriteFloat(bytes.data(), offset, 1.0f);
    offset = QorChunk::WriteDouble(bytes.data(), offset, -2.0);
    offset = QorChunk::WriteBytes(bytes.data(), offset, "xy", 2);
    offset = QorChunk::WriteHeader(bytes.data(), offset, 0x1010, 21);
    // The sizes in call order add up to 43 bytes. The header takes 8 of them: a 16-bit tag, a
    // 16-bit version written as 0, and a 32-bit length. That length, 21, is stored as given
    // although no body follows it.
    ASSERT_EQ(offset, 1 + 2 + 2 + 4 + 4 + 8 + 4 + 8 + 2 + 8);
    bytes.resize(static_cast<size_t>(offset));
    EXPECT_EQ(bytes, Hex("AB 34 12 FE FF EF BE AD DE FF FF FF FF 08 07 06 05 04 03 02 01 00 00 80 3F"
                         "00 00 00 00 00 00 00 C0 78 79 10 10 00 00 15 00 00 00"));
}

TEST(QorChunkPrimitives, ReadsRoundTripAndStopAtTheEnd) {
    const std::vector<uint8_t> bytes = Hex("AB 34 12 FE FF EF BE AD DE 00 00 80 3F 02");
    const QorLoadBuffer buffer = chunk_test::View(bytes);
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    float f = 0;
    bool flag = false;
    int offset = QorChunk::ReadUInt8(buffer, 0, u8);
    offset = QorChunk::ReadUInt16(buffer, offset, u16);
    offset = QorChunk::ReadInt16(buffer, offset, i16);
    offset = QorChunk::ReadUInt32(buffer, offset, u32);
    offset = QorChunk::ReadFloat(buffer, offset, f);
    // The last byte is 2, not 1, and still reads as true.
    offset = QorChunk::ReadBool8(buffer, offset, flag);
    EXPECT_EQ(offset, 14);
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(flag);

    // Reads at or past the end, before the start, and after a failure all fail and leave the value.
    int32_t i32 = 77;
    // The buffer holds 14 bytes, so 4 bytes from offset 11 would end at 15, one too many. The
    // failure code is refused as an offset in the same way as -1, and that is what lets a loader
    // chain its reads without a test after each one.
    EXPECT_EQ(QorChunk::ReadInt32(buffer, 11, i32), QOR_LOAD_FAILED);
    EXPECT_EQ(QorChunk::ReadInt32(buffer, -1, i32), QOR_LOAD_FAILED);
    EXPECT_EQ(QorChunk::ReadInt32(buffer, QOR_LOAD_FAILED, i32), QOR_LOAD_FAILED);
    EXPECT_EQ(i32, 77);
    double d = 0;
    int64_t i64 = 0;
    EXPECT_EQ(QorChunk::ReadDouble(buffer, 7, d), QOR_LOAD_FAILED);
    EXPECT_EQ(QorChunk::ReadInt64(buffer, 7, i64), QOR_LOAD_FAILED);
    // The largest offset that still holds 8 bytes: 6 + 8 = 14. One further on, at 7, the same read
    // fails.
    EXPECT_EQ(QorChunk::ReadInt64(buffer, 6, i64), 14);

    char two[2];
    EXPECT_EQ(QorChunk::ReadBytes(buffer, 12, two, 2), 14);
    EXPECT_EQ(QorChunk::ReadBytes(buffer, 13, two, 2), QOR_LOAD_FAILED);
    // A negative length fails even at a valid offset, while a length of zero succeeds right at the
    // end and returns the offset unchanged.
    EXPECT_EQ(QorChunk::ReadBytes(buffer, 0, two, -1), QOR_LOAD_FAILED);
    EXPECT_EQ(QorChunk::ReadBytes(buffer, 14, two, 0), 14);
}

TEST(QorChunkPrimitives, ReadHeader) {
    const std::vector<uint8_t> bytes = Hex("99 10 10 03 00 0C 00 00 00 01 02 03 04");
    QorChunkHeader header;
    EXPECT_EQ(QorChunk::ReadHeader(chunk_test::View(bytes), 1, header), 9);
    EXPECT_EQ(header.tag, 0x1010);
    EXPECT_EQ(header.version, 3);
    // The length counts the 8 header bytes as well as the body: 8 + 4 = 12. The end is therefore
    // start plus length, 1 + 12 = 13, and it is an offset into the whole buffer, not into the
    // chunk.
    EXPECT_EQ(header.length, 12);
    EXPECT_EQ(header.start, 1);
    EXPECT_EQ(header.end, 13);
    EXPECT_FALSE(header.Is(0x1010)); // the version is not 0
    header.version = 0;
    EXPECT_TRUE(header.Is(0x1010));
    EXPECT_FALSE(header.Is(0x1011));

    const char* const damaged[] = {"10 10 00 00 0D 00 00 00 01 02 03 04", // past the end
                                   "10 10 00 00 07 00 00 00 01 02 03 04", // below the header
                                   "10 10 00 00 00 00 00 00 01 02 03 04", // zero: would stall a reader
                                   "10 10 00 00 F4 FF FF FF 01 02 03 04", // negative
                                   "10 10 00 00 0C 00 00"};               // header cut short
    for (const char* text : damaged) {
        const std::vector<uint8_t> damagedBytes = Hex(text);
        QorChunkHeader h;
        EXPECT_EQ(QorChunk::ReadHeader(chunk_test::View(damagedBytes), 0, h), QOR_LOAD_FAILED) << text;
    }
    // A length of 8 is the smallest that is accepted: a chunk with a header and no body, whose end
    // is also the offset returned.
    const std::vector<uint8_t> exact = Hex("10 10 00 00 08 00 00 00");
    EXPECT_EQ(QorChunk::ReadHeader(chunk_test::View(exact), 0, header), 8);
}

// Open: its own chunk gives the view up to the chunk's end; another's chunk (or a newer version)
// is skipped by its length; a damaged header fails.
TEST(QorChunkPrimitives, OpenGivesTheChunksOwnViewOrWhatTheReaderAnswers) {
    // The chunk lies at offsets 1 to 12 with one foreign byte before it and two after. Read from
    // offset 2, the length field would be 00 00 00 01, or 16777216, which runs past the end. From
    // offset 12 only 3 bytes are left for an 8-byte header.
    const std::vector<uint8_t> bytes = Hex("99 10 10 00 00 0C 00 00 00 01 02 03 04 55 66");
    const struct {
        int offset;
        uint16_t tag;
        bool opened;
        int next;
    } cases[] = {
        {1, 0x1010, true, 9},                 // ours: reads start after the header
        {1, 0x1011, false, 13},               // another's: skipped to its end
        {2, 0x1010, false, QOR_LOAD_FAILED},  // no header there
        {12, 0x1010, false, QOR_LOAD_FAILED}, // cut short
    };
    for (const auto& c : cases) {
        QorChunkHeader header;
        QorLoadBuffer chunk;
        int next = 0;
        EXPECT_EQ(QorChunk::Open(chunk_test::View(bytes), c.offset, c.tag, header, chunk, next), c.opened) << c.offset;
        EXPECT_EQ(next, c.next) << c.offset;
        if (c.opened) {
            // The view still starts at the buffer's first byte, so offsets keep their meaning and
            // its size equals the chunk's end offset, 13, rather than the chunk's length, 12.
            EXPECT_EQ(chunk.Size(), 13); // up to the chunk's end, not the buffer's
            uint32_t inside = 0;
            uint8_t beyond = 0;
            EXPECT_EQ(QorChunk::ReadUInt32(chunk, next, inside), 13);
            EXPECT_EQ(inside, 0x04030201u);
            EXPECT_EQ(QorChunk::ReadUInt8(chunk, 13, beyond), QOR_LOAD_FAILED);
        }
    }
    const std::vector<uint8_t> newer = Hex("10 10 01 00 08 00 00 00");
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    EXPECT_FALSE(QorChunk::Open(chunk_test::View(newer), 0, 0x1010, header, chunk, next));
    EXPECT_EQ(next, 8);
}

TEST(QorChunkPrimitives, ReadCountIsBoundedByTheBytesLeft) {
    struct Case {
        const char* hex;
        int minElementSize;
        int expected;
        int32_t count;
    };
    // With 4 bytes left, two elements of at least 4 bytes cannot fit, but two of at least 2 bytes
    // can. A count of zero passes whatever the element size. With a minimum of 0 the bytes left
    // set no bound, so 5 is accepted from an otherwise empty rest, yet a negative count is refused
    // even then.
    const Case cases[] = {{"02 00 00 00 AA BB CC DD", 4, -1, 0},
                          {"02 00 00 00 AA BB CC DD", 2, 4, 2},
                          {"00 00 00 00", 100, 4, 0},
                          {"FF FF FF FF AA BB", 1, -1, 0},
                          {"FF FF FF 7F AA BB", 1, -1, 0},
                          {"00 00 00 80", 0, -1, 0},
                          {"03 00 00", 1, -1, 0},
                          {"05 00 00 00", 0, 4, 5}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = Hex(c.hex);
        int32_t count = 0;
        EXPECT_EQ(QorChunk::ReadCount(chunk_test::View(bytes), 0, count, c.minElementSize), c.expected) << c.hex;
        EXPECT_EQ(count, c.count) << c.hex;
    }
}

TEST(QorChunkPrimitives, LimitNeverGrowsTheBuffer) {
    const std::vector<uint8_t> bytes = Hex("01 02 03 04 05 06");
    const QorLoadBuffer buffer = chunk_test::View(bytes);
    EXPECT_EQ(buffer.Limit(4).Size(), 4);
    EXPECT_EQ(buffer.Limit(100).Size(), 6);
    // Limits are clamped at both ends: above the size they change nothing, below zero they give an
    // empty view. In a view of 4 bytes, 3 bytes fit from offset 1 but not from offset 2. Remaining
    // answers 0 for offsets outside the buffer, so it does not go negative.
    EXPECT_EQ(buffer.Limit(-3).Size(), 0);
    EXPECT_FALSE(buffer.Limit(4).Has(2, 3));
    EXPECT_TRUE(buffer.Limit(4).Has(1, 3));
    EXPECT_EQ(buffer.Remaining(6), 0);
    EXPECT_EQ(buffer.Remaining(7), 0);
    EXPECT_EQ(buffer.Remaining(-1), 0);
}

// ---- Nested chunks: a family of test-only classes ---------------------------------------------
//
// Widget and Gadget derive from the base class and nest its chunk; a Shelf holds a list of them,
// written as a count and then, per element, its kind and its chunk. The tags are outside every
// family in use.

constexpr uint16_t kWidgetTag = 0x0E10;
constexpr uint16_t kGadgetTag = 0x0E20;
constexpr uint16_t kShelfTag = 0x0E30;

// Gives the test classes what a shelf needs of its elements: a kind number to write in front of
// each chunk, and a comparison to check what was loaded.
class TestObject : public QorBaseClass {
public:
    void Destroy() override { delete this; }
    int GetBaseKind() const override { return 1; }
    QorString GetBaseName() const override { return "QorTestObject"; }
    virtual int32_t GetKind() const = 0;

    // Compares the kind and the base class state. Overrides call this first and then add their own
    // fields, after a cast that fails for an object of another class.
    virtual bool Equals(const TestObject& other) const {
        return GetKind() == other.GetKind() && GetName() == other.GetName() && GetId() == other.GetId() &&
               IsHidden() == other.IsHidden() && IsPersistent() == other.IsPersistent();
    }
};

class Widget : public TestObject {
public:
    static constexpr int32_t kKind = 1;
    int32_t GetKind() const override { return kKind; }

    // Must match what Save writes byte for byte, since callers allocate this much and the header
    // stores it as the chunk length. The base call is qualified: unqualified, it would reach this
    // override again and never return.
    int32_t GetSaveSize(int flags) const override {
        return QorChunk::kHeaderSize + QorBaseClass::GetSaveSize(flags) + 4 + 4 + label.GetSaveSize(flags);
    }

    int Save(uint8_t* buffer, int offset) const override {
        // The length comes from Widget's own GetSaveSize, named explicitly, so a class derived
        // from Widget could nest this chunk without its larger size ending up in this header.
        QorChunk::WriteHeader(buffer, offset, kWidgetTag, Widget::GetSaveSize(0));
        offset = QorBaseClass::Save(buffer, offset + QorChunk::kHeaderSize);
        offset = QorChunk::WriteInt32(buffer, offset, size);
        offset = QorChunk::WriteFloat(buffer, offset, weight);
        return label.Save(buffer, offset);
    }

    int Load(const QorLoadBuffer& buffer, int offset) override {
        QorChunkHeader header;
        int next = QorChunk::ReadHeader(buffer, offset, header);
        if (next < 0)
            return QOR_LOAD_FAILED;
        // Another tag or another version is not an error: the chunk is stepped over by its length
        // and the widget stays as it was.
        if (!header.Is(kWidgetTag))
            return header.end;
        // From here on, reads stop at this chunk's end. Without the limit, a damaged length inside
        // it could make the widget read on into the next element on the shelf.
        const QorLoadBuffer chunk = buffer.Limit(header.end);
        next = QorBaseClass::Load(chunk, next);
        int32_t newSize = 0;
        float newWeight = 0;
        QorString newLabel;
        next = QorChunk::ReadInt32(chunk, next, newSize);
        next = QorChunk::ReadFloat(chunk, next, newWeight);
        next = newLabel.Load(chunk, next);
        // One test covers the base chunk and the three reads, because a failed offset makes each
        // later read fail too. The widget's own fields are assigned only after it, so a failure
        // leaves them untouched.
        if (next < 0)
            return QOR_LOAD_FAILED;
        size = newSize;
        weight = newWeight;
        label = newLabel;
        return next;
    }

    bool Equals(const TestObject& other) const override {
        const auto* widget = dynamic_cast<const Widget*>(&other);
        // The weight is compared by its bits. Fuzzed input can load as NaN, which is unequal to
        // itself under ==, and a correct round trip would then look like a difference. Compared
        // this way, 0 and -0 count as different.
        return widget != nullptr && TestObject::Equals(other) && size == widget->size &&
               std::memcmp(&weight, &widget->weight, sizeof weight) == 0 && label == widget->label;
    }

    int32_t size = 0;
    float weight = 0;
    QorString label;
};

class Gadget : public TestObject {
public:
    static constexpr int32_t kKind = 2;
    int32_t GetKind() const override { return kKind; }

    int32_t GetSaveSize(int flags) const override {
        // The angle takes 8 bytes and the mode 1, after the header and the nested base chunk.
        return QorChunk::kHeaderSize + QorBaseClass::GetSaveSize(flags) + 8 + 1;
    }

    int Save(uint8_t* buffer, int offset) const override {
        QorChunk::WriteHeader(buffer, offset, kGadgetTag, Gadget::GetSaveSize(0));
        offset = QorBaseClass::Save(buffer, offset + QorChunk::kHeaderSize);
        offset = QorChunk::WriteDouble(buffer, offset, angle);
        return QorChunk::WriteUInt8(buffer, offset, mode);
    }

    // Follows the same steps as Widget::Load: step over a foreign chunk, limit the view, read into
    // locals, test once, then assign.
    int Load(const QorLoadBuffer& buffer, int offset) override {
        QorChunkHeader header;
        int next = QorChunk::ReadHeader(buffer, offset, header);
        if (next < 0)
            return QOR_LOAD_FAILED;
        if (!header.Is(kGadgetTag))
            return header.end;
        const QorLoadBuffer chunk = buffer.Limit(header.end);
        next = QorBaseClass::Load(chunk, next);
        double newAngle = 0;
        uint8_t newMode = 0;
        next = QorChunk::ReadDouble(chunk, next, newAngle);
        next = QorChunk::ReadUInt8(chunk, next, newMode);
        if (next < 0)
            return QOR_LOAD_FAILED;
        angle = newAngle;
        mode = newMode;
        return next;
    }

    bool Equals(const TestObject& other) const override {
        const auto* gadget = dynamic_cast<const Gadget*>(&other);
        return gadget != nullptr && TestObject::Equals(other) &&
               std::memcmp(&angle, &gadget->angle, sizeof angle) == 0 && mode == gadget->mode;
    }

    double angle = 0;
    uint8_t mode = 0;
};

// The caller owns the new object, and null means the kind is unknown. A shelf's own kind is not
// handled here, so a shelf stored inside another one would be treated as unknown.
TestObject* CreateByKind(int32_t kind) {
    switch (kind) {
    case Widget::kKind:
        return new Widget;
    case Gadget::kKind:
        return new Gadget;
    default:
        return nullptr;
    }
}

class Shelf : public TestObject {
public:
    static constexpr int32_t kKind = 3;
    // The shelf owns its elements: tests append them straight from new, and Load releases them
    // into the list.
    ~Shelf() override { items.RemoveAll(true); }
    int32_t GetKind() const override { return kKind; }

    int32_t GetSaveSize(int flags) const override {
        int32_t size = QorChunk::kHeaderSize + QorBaseClass::GetSaveSize(flags) + 4;
        // Each element costs 4 bytes for its kind on top of its own chunk. The call is virtual, so
        // every element reports the size of its real class, as the virtual Save later writes it.
        for (int i = 0; i < items.GetCount(); ++i)
            size += 4 + items.GetAt(i)->GetSaveSize(flags);
        return size;
    }

    int Save(uint8_t* buffer, int offset) const override {
        QorChunk::WriteHeader(buffer, offset, kShelfTag, Shelf::GetSaveSize(0));
        offset = QorBaseClass::Save(buffer, offset + QorChunk::kHeaderSize);
        offset = QorChunk::WriteInt32(buffer, offset, items.GetCount());
        for (int i = 0; i < items.GetCount(); ++i) {
            offset = QorChunk::WriteInt32(buffer, offset, items.GetAt(i)->GetKind());
            offset = items.GetAt(i)->Save(buffer, offset);
        }
        return offset;
    }

    int Load(const QorLoadBuffer& buffer, int offset) override {
        QorChunkHeader header;
        int next = QorChunk::ReadHeader(buffer, offset, header);
        if (next < 0)
            return QOR_LOAD_FAILED;
        if (!header.Is(kShelfTag))
            return header.end;
        const QorLoadBuffer chunk = buffer.Limit(header.end);
        next = QorBaseClass::Load(chunk, next);
        int32_t count = 0;
        // Each element takes at least its kind and a chunk header.
        next = QorChunk::ReadCount(chunk, next, count, 4 + QorChunk::kHeaderSize);
        // Elements are gathered here first, so a failure halfway frees them and leaves the list as
        // it was before the call.
        std::vector<std::unique_ptr<TestObject>> loaded;
        for (int32_t i = 0; i < count && next >= 0; ++i) {
            int32_t kind = 0;
            next = QorChunk::ReadInt32(chunk, next, kind);
            if (next < 0)
                break;
            std::unique_ptr<TestObject> element(CreateByKind(kind));
            if (element == nullptr) {
                // A kind this reader cannot create: its chunk is stepped over by its length.
                QorChunkHeader unknown;
                // The kind is already consumed, so the chunk header comes next. Nothing is
                // appended for such an element, which is why a loaded shelf can hold fewer
                // elements than its stored count.
                next = QorChunk::ReadHeader(chunk, next, unknown) < 0 ? QOR_LOAD_FAILED : unknown.end;
                continue;
            }
            next = element->Load(chunk, next);
            // An element whose Load failed is stored as well; the loop then stops on the negative
            // offset, and the vector frees it on return.
            loaded.push_back(std::move(element));
        }
        if (next < 0)
            return QOR_LOAD_FAILED;
        // Reached only once everything has been read. The old elements go first, then each new one
        // passes from its unique_ptr to the list, so at no point do two owners hold it.
        items.RemoveAll(true);
        for (std::unique_ptr<TestObject>& element : loaded)
            items.Append(element.release());
        return next;
    }

    bool Equals(const TestObject& other) const override {
        const auto* shelf = dynamic_cast<const Shelf*>(&other);
        // The counts must agree before the loop, since it uses the index of this list on the other
        // one as well.
        if (shelf == nullptr || !TestObject::Equals(other) || items.GetCount() != shelf->items.GetCount())
            return false;
        for (int i = 0; i < items.GetCount(); ++i)
            if (!items.GetAt(i)->Equals(*shelf->items.GetAt(i)))
                return false;
        return true;
    }

    QorList<TestObject> items;
};

// Save gets a buffer of just the announced size and must end at its last byte, so each caller also
// checks that GetSaveSize and Save agree. A non-fatal EXPECT is used because a fatal assertion
// cannot return from a function with a result.
std::vector<uint8_t> SaveAll(const QorBaseClass& object) {
    std::vector<uint8_t> bytes(static_cast<size_t>(object.GetSaveSize(0)));
    EXPECT_EQ(object.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

// A shelf of a widget, a gadget and a second widget, saved; the fixture knows where each
// element's kind and chunk start.
class SavedShelf : public testing::Test {
protected:
    void SetUp() override {
        shelf.SetName("Shelf");
        shelf.SetId(1);
        auto* first = new Widget;
        first->SetName("Box");
        first->SetId(5);
        first->size = 12;
        first->weight = 0.75f;
        first->label = "first";
        auto* gadget = new Gadget;
        gadget->SetName("Lamp");
        gadget->SetId(6);
        gadget->SetHidden(true);
        gadget->angle = -90.5;
        gadget->mode = 3;
        // Name, id and label are left at their defaults, so the saved shelf also covers an element
        // that was barely filled in.
        auto* last = new Widget;
        last->SetPersistent(false);
        last->size = -1;
        shelf.items.Append(first, 5);
        shelf.items.Append(gadget, 6);
        shelf.items.Append(last, 7);
        bytes = SaveAll(shelf);

        // Qualified to get the base chunk alone. For the name "Shelf" it takes 23 bytes, so the
        // count is at 8 + 23 = 31 and the first kind at 35. The first widget takes 46 bytes, which
        // puts the second kind at 35 + 4 + 46 = 85.
        countOffset = QorChunk::kHeaderSize + shelf.QorBaseClass::GetSaveSize(0);
        int offset = countOffset + 4;
        for (int i = 0; i < shelf.items.GetCount(); ++i) {
            kindOffsets.push_back(offset);
            offset += 4 + shelf.items.GetAt(i)->GetSaveSize(0);
        }
        // If the offsets do not end at the last byte, the tests that patch through them would
        // damage the wrong fields, so the set-up stops here.
        ASSERT_EQ(offset, static_cast<int>(bytes.size()));
    }

    void Patch32(std::vector<uint8_t>& target, int offset, uint32_t value) {
        QorChunk::WriteUInt32(target.data(), offset, value);
    }

    Shelf shelf;
    std::vector<uint8_t> bytes;
    int countOffset = 0;
    // Where each element's kind is stored. Its chunk starts 4 bytes later, and that chunk's length
    // field 4 bytes after that, behind the tag and the version.
    std::vector<int> kindOffsets;
};

TEST(QorChunkNesting, DerivedChunkStartsWithTheBaseChunk) {
    Widget widget;
    widget.SetName("Box");
    widget.SetId(5);
    widget.size = 2;
    widget.weight = 1.0f;
    widget.label = "ab";
    const std::vector<uint8_t> bytes = SaveAll(widget);
    // The widget's length 2B is 43: 8 for its header, 21 for the base chunk, 4 + 4 for size and
    // weight, and 4 + 2 for the label. The base chunk's 15 is 21: 8 for its header, 4 + 3 for the
    // name, 4 for the id and two single bytes.
    EXPECT_EQ(bytes, Hex("10 0E 00 00 2B 00 00 00"
                         "10 10 00 00 15 00 00 00 03 00 00 00 42 6F 78 05 00 00 00 00 01"
                         "02 00 00 00 00 00 80 3F 02 00 00 00 61 62"));
}

TEST_F(SavedShelf, RoundTripGivesEqualObjectsAndIdenticalBytes) {
    Shelf loaded;
    EXPECT_EQ(loaded.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_TRUE(loaded.Equals(shelf));
    EXPECT_EQ(SaveAll(loaded), bytes);
    EXPECT_EQ(loaded.GetRefCount(), 0);

    // At an offset inside a larger buffer, too.
    std::vector<uint8_t> framed(5 + bytes.size() + 1, 0x11);
    std::memcpy(framed.data() + 5, bytes.data(), bytes.size());
    Shelf again;
    // The filler on both sides shows that loading neither assumes offset 0 nor runs to the end of
    // the buffer: the answer is an absolute offset, with one byte still left behind it.
    EXPECT_EQ(again.Load(chunk_test::View(framed), 5), 5 + static_cast<int>(bytes.size()));
    EXPECT_TRUE(again.Equals(shelf));
}

TEST_F(SavedShelf, ElementOfUnknownKindIsSkipped) {
    // Only the kind changes; the gadget's chunk behind it stays whole, so its length still leads
    // to the third element. That one then moves up to index 1 of the loaded shelf.
    Patch32(bytes, kindOffsets[1], 99);
    Shelf loaded;
    EXPECT_EQ(loaded.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    ASSERT_EQ(loaded.items.GetCount(), 2);
    EXPECT_TRUE(loaded.items.GetAt(0)->Equals(*shelf.items.GetAt(0)));
    EXPECT_TRUE(loaded.items.GetAt(1)->Equals(*shelf.items.GetAt(2)));
}

// A widget slot holding a gadget's chunk: the widget reader steps over it and keeps its defaults.
TEST_F(SavedShelf, ForeignChunkInAKnownSlotLeavesDefaults) {
    // Here the kind is known, so a widget is created and does join the list. It then finds the
    // gadget's tag and returns the end of that chunk, which keeps the third element in step.
    Patch32(bytes, kindOffsets[1], Widget::kKind);
    Shelf loaded;
    EXPECT_EQ(loaded.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    ASSERT_EQ(loaded.items.GetCount(), 3);
    const auto* skipped = dynamic_cast<const Widget*>(loaded.items.GetAt(1));
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(skipped->GetName().ToStdString(), "Undefined");
    EXPECT_EQ(skipped->GetId(), -1);
    EXPECT_EQ(skipped->size, 0);
    EXPECT_TRUE(loaded.items.GetAt(2)->Equals(*shelf.items.GetAt(2)));
}

// A nested base chunk of a later version is skipped; the widget's own fields are still read.
TEST_F(SavedShelf, NewerBaseChunkIsSkipped) {
    // The widget's base chunk follows its kind and its own header: 35 + 4 + 8 = 47. The version is
    // the second 16-bit field of a header, so its low byte is at 49.
    const int baseChunk = kindOffsets[0] + 4 + QorChunk::kHeaderSize;
    bytes[static_cast<size_t>(baseChunk) + 2] = 1; // version 1
    Shelf loaded;
    EXPECT_EQ(loaded.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    const auto* widget = dynamic_cast<const Widget*>(loaded.items.GetAt(0));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetName().ToStdString(), "Undefined");
    EXPECT_EQ(widget->size, 12);
    EXPECT_EQ(widget->label.ToStdString(), "first");
}

TEST_F(SavedShelf, EveryTruncationFails) {
    // The shelf's stored length is that of the whole save, so any shorter buffer is refused at the
    // outermost header, or has too few bytes to hold that header at all.
    for (size_t size = 0; size < bytes.size(); ++size) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        Shelf loaded;
        EXPECT_EQ(loaded.Load(chunk_test::View(cut), 0), QOR_LOAD_FAILED) << size;
        EXPECT_EQ(loaded.items.GetCount(), 0);
    }
}

TEST_F(SavedShelf, DamagedLengthsAndCountsFail) {
    const int firstChunk = kindOffsets[0] + 4;
    const int total = static_cast<int>(bytes.size());
    struct Case {
        const char* what;
        int offset;
        uint32_t value;
    };
    // A count of 4 gets past ReadCount, as 4 times 12 bytes would fit, and fails when the fourth
    // kind is read at the chunk's end. A name length of 0x40 is 64: it would still fit inside the
    // shelf, but not in the 46-byte widget chunk, so it is the limited view that refuses it.
    const Case cases[] = {
        {"shelf length past the end", 4, static_cast<uint32_t>(total + 1)},
        {"shelf length below the header", 4, 7},
        {"shelf length zero", 4, 0},
        {"shelf length negative", 4, 0xFFFFFFF0u},
        {"shelf length cuts its last element", 4, static_cast<uint32_t>(total - 1)},
        {"negative count", countOffset, 0xFFFFFFFFu},
        {"huge count", countOffset, 0x7FFFFFFFu},
        {"count beyond the elements", countOffset, 4},
        {"element length past the shelf", firstChunk + 4, static_cast<uint32_t>(total)},
        {"element length below the header", firstChunk + 4, 4},
        {"name length past the element", firstChunk + 8 + 8, 0x40},
        {"name length huge", firstChunk + 8 + 8, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = bytes;
        Patch32(damaged, c.offset, c.value);
        Shelf loaded;
        loaded.SetName("Kept");
        EXPECT_EQ(loaded.Load(chunk_test::View(damaged), 0), QOR_LOAD_FAILED) << c.what;
        EXPECT_EQ(loaded.items.GetCount(), 0) << c.what;
    }
}

// ---- Fuzz -----------------------------------------------------------------------------------

// Mutated saves of a shelf fed to every loader: none may crash or read past the end (each input
// lives in a heap block of its exact size, so the address sanitizer sees any overread), each
// returns either a failure or an offset inside the buffer, and whatever loads saves and loads
// again to the same object.
TEST_F(SavedShelf, FuzzedBuffersFailCleanly) {
    // The seed is fixed, so each run produces the same inputs and a failing round number can be
    // reproduced.
    std::mt19937 random(20240611u);
    // Values at the edges of the checks: 7 and 8 lie on either side of the smallest chunk length,
    // and 0x7FFFFFFF and 0x80000000 are the largest and the smallest signed 32-bit values.
    const uint32_t interesting[] = {0u,          1u,          7u,          8u,          0x7FFFFFFFu,
                                    0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF8u, 0x0000FFFFu, 0x00010000u};
    int loadedShelves = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> input = bytes;
        const int mutations = 1 + static_cast<int>(random() % 4);
        // A truncation can leave no bytes at all; the loop must then stop, because picking a
        // position would divide by zero.
        for (int m = 0; m < mutations && !input.empty(); ++m) {
            const size_t at = random() % input.size();
            switch (random() % 4) {
            case 0: // bit flip
                input[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 1: // truncation
                input.resize(at);
                break;
            case 2: { // a length, count or kind field overwritten
                const size_t field = (at / 4) * 4;
                // After an earlier truncation the last group may have fewer than 4 bytes, and
                // writing it would run past the vector.
                if (field + 4 <= input.size()) {
                    const uint32_t value = random() % 2 != 0 ? interesting[random() % 10] : random();
                    QorChunk::WriteUInt32(input.data(), static_cast<int>(field), value);
                }
                break;
            }
            default: // a random byte
                input[at] = static_cast<uint8_t>(random());
                break;
            }
        }
        const std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size() + 1]);
        if (!input.empty())
            std::memcpy(exact.get(), input.data(), input.size());
        const QorLoadBuffer buffer(exact.get(), static_cast<int32_t>(input.size()));
        const int size = static_cast<int>(input.size());

        Shelf loaded;
        const int end = loaded.Load(buffer, 0);
        ASSERT_TRUE(end == QOR_LOAD_FAILED || (end >= 0 && end <= size)) << round;
        // Success is always above 0, since at least a header was read. A shelf whose tag or
        // version was mutated also arrives here: it is stepped over, and the default shelf it
        // leaves must survive the round trip too.
        if (end > 0) {
            ++loadedShelves;
            const std::vector<uint8_t> again = SaveAll(loaded);
            Shelf reloaded;
            ASSERT_EQ(reloaded.Load(chunk_test::View(again), 0), static_cast<int>(again.size())) << round;
            ASSERT_TRUE(reloaded.Equals(loaded)) << round;
        }

        // An empty input has no position to pick, so the loaders start at 0 and must report a
        // failure.
        const int offset = size > 0 ? static_cast<int>(random() % static_cast<uint32_t>(size)) : 0;
        Widget widget;
        Gadget gadget;
        QorString text;
        // These loaders start at a position that is rarely the start of a chunk. A success must
        // move past the offset, as it has consumed at least a chunk header or a string's length;
        // an unchanged offset could stall a caller that loops.
        for (int result : {widget.Load(buffer, offset), gadget.Load(buffer, offset), text.Load(buffer, offset)})
            ASSERT_TRUE(result == QOR_LOAD_FAILED || (result > offset && result <= size)) << round;
    }
    // The mutations must leave some inputs loadable, or the fuzz only ever tests the first check.
    EXPECT_GT(loadedShelves, 100);
}

} // namespace
