/*
 * Tests a surface's texture mapping, which holds four channels that turn U, V and W coordinates
 * into the ones used for lookup. A channel keeps plain settings (wrap, offset, scale, flip) and a
 * table of nine tracks bound to the offset, scale and flip fields; applying a time writes the
 * keyed tracks into those fields, and the transform reads the fields. The save, load and copy
 * tests therefore check two things: that values and keys arrive, and that the tracks on the
 * receiving side drive the receiver's own fields. The script tests set the same fields from text
 * lines. Two tests change process-wide state, the current animation time and the editor factory,
 * and put it back at their end.
 */
#include "scene/QorSurfaceMapping.h"

#include "command/QorScriptContext.h"
#include "command/ScriptTestSupport.h"
#include "core/QorAnimationTime.h"
#include "core/QorController.h"

#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Sizes the buffer from GetSaveSize and expects Save to report the same count, so a disagreement
// between the two shows up in each test that saves. EXPECT is used because gtest's ASSERT macros
// need a function returning void.
std::vector<uint8_t> SaveMapping(const QorSurfaceMapping& mapping) {
    std::vector<uint8_t> bytes(static_cast<size_t>(mapping.GetSaveSize(0)));
    EXPECT_EQ(mapping.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

// Gives Load the vector's real length as its limit. The result is the number of bytes taken, or
// QOR_LOAD_FAILED, so callers can compare it with bytes.size().
int LoadBytes(QorSurfaceMapping& mapping, const std::vector<uint8_t>& bytes) {
    return mapping.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
}

// --- The transform ---

struct TransformCase {
    const char* what;
    // 0 leaves the value alone, 1 clamps to [0, 1], 2 repeats and 3 mirrors. A plain integer lets
    // the table pass values outside the modes, 7 and -1, which act like 0.
    int32_t wrap;
    double scale;
    double offset;
    bool flip;
    double in;
    double out;
};

// Pins the order scale, offset, wrap, flip. With scale 2 and offset 0.25, 0.5 becomes 1.25, repeat
// makes it 0.25, and flip gives 1 - 0.25 = 0.75. Flip is 1 - x even without a wrap, so 3.0 becomes
// -2.0.
TEST(QorSurfaceMapping, TransformCases) {
    // Mirroring depends on whether the whole part, rounded down, is odd. 1.25 has whole part 1, so
    // the fraction is reversed to 0.75; 2.5 has 2 and stays 0.5; -0.25 has -1 with fraction 0.75,
    // giving 0.25. 4294967297.25 has an odd whole part too large for 32 bits and 1e300 one too
    // large for any built-in integer, so parity cannot be taken by converting to int.
    const TransformCase cases[] = {
        {"wrap above 1", 2, 1, 0, false, 1.25, 0.25},
        {"wrap negative", 2, 1, 0, false, -0.25, 0.75},
        {"wrap at 1", 2, 1, 0, false, 1.0, 0.0},
        {"wrap at 0", 2, 1, 0, false, 0.0, 0.0},
        {"wrap at -1", 2, 1, 0, false, -1.0, 0.0},
        {"mirror odd", 3, 1, 0, false, 1.25, 0.75},
        {"mirror even", 3, 1, 0, false, 2.5, 0.5},
        {"mirror negative odd", 3, 1, 0, false, -0.25, 0.25},
        {"mirror huge even", 3, 1, 0, false, 1e300, 0.0},
        {"mirror beyond int range", 3, 1, 0, false, 4294967297.25, 0.75},
        {"clamp below", 1, 1, 0, false, -0.1, 0.0},
        {"clamp above", 1, 1, 0, false, 1.1, 1.0},
        {"clamp inside", 1, 1, 0, false, 0.4, 0.4},
        {"scale then offset", 0, 2, 0.25, false, 0.5, 1.25},
        {"then wrap", 2, 2, 0.25, false, 0.5, 0.25},
        {"then flip", 2, 2, 0.25, true, 0.5, 0.75},
        {"none with flip", 0, 1, 0, true, 3.0, -2.0},
        {"unknown mode acts as none", 7, 1, 0, false, 3.5, 3.5},
        {"negative mode acts as none", -1, 1, 0, false, -3.5, -3.5},
    };
    for (const TransformCase& c : cases) {
        for (int axis = 0; axis < 3; ++axis) {
            QorSurfaceMapping mapping;
            QorMappingChannel* channel = mapping.GetChannel(2);
            channel->SetWrap(axis, c.wrap);
            channel->SetScale(axis, c.scale);
            channel->SetOffset(axis, c.offset);
            channel->SetFlip(axis, c.flip);
            // 0.5 passes through a default channel unchanged (scale 1, offset 0, repeat, no flip),
            // so a setting that lands on the wrong axis shows up there.
            double uvw[3] = {0.5, 0.5, 0.5};
            uvw[axis] = c.in;
            ASSERT_TRUE(mapping.TransformUVW(2, uvw[0], uvw[1], uvw[2]));
            EXPECT_DOUBLE_EQ(uvw[axis], c.out) << c.what << " axis " << axis;
            // The other axes keep the default channel's answer.
            EXPECT_DOUBLE_EQ(uvw[(axis + 1) % 3], 0.5) << c.what;
        }
    }
}

TEST(QorSurfaceMapping, TransformChecksTheChannelIndex) {
    QorSurfaceMapping mapping;
    for (int bad : {-1, 4, 1000}) {
        // A default channel would change all three of these (1.25 to 0.25, -3 and 7 to 0), so
        // finding them untouched proves that the index is checked before anything is written.
        double u = 1.25, v = -3.0, w = 7.0;
        EXPECT_FALSE(mapping.TransformUVW(bad, u, v, w));
        EXPECT_EQ(u, 1.25);
        EXPECT_EQ(v, -3.0);
        EXPECT_EQ(w, 7.0);
        EXPECT_FALSE(mapping.TransformUV(bad, u, v));
        EXPECT_EQ(u, 1.25);
    }
    EXPECT_EQ(mapping.GetChannel(4), nullptr);
}

TEST(QorSurfaceMapping, TransformUVLeavesWAlone) {
    QorSurfaceMapping mapping;
    // V becomes 0.5 * 3 = 1.5 and repeats to 0.5. U has only the default repeat, which takes 1.5
    // to 0.5.
    mapping.GetChannel(1)->SetScale(QorMappingChannel::kV, 3.0);
    double u = 1.5, v = 0.5;
    ASSERT_TRUE(mapping.TransformUV(1, u, v));
    EXPECT_DOUBLE_EQ(u, 0.5);
    EXPECT_DOUBLE_EQ(v, 0.5);
}

// --- Channel defaults and tracks ---

TEST(QorMappingChannel, DefaultsAndTrackTable) {
    // GetParameters works on a const channel too: the tracks are made on the first request for
    // them, even though the channel is const here.
    const QorMappingChannel channel;
    EXPECT_EQ(channel.GetName(), QorString(" * Undefined *"));
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(channel.GetWrap(axis), QorMappingChannel::kWrapRepeat);
        EXPECT_EQ(channel.GetOffset(axis), 0.0);
        EXPECT_EQ(channel.GetScale(axis), 1.0);
        EXPECT_FALSE(channel.GetFlip(axis));
    }
    struct Track {
        const char* name;
        // Offset and scale tracks have type 3, flip tracks type 1. The spinner number is compared
        // with the slider control id and is 0 for flips.
        int32_t type, edit, spinner;
        double minimum, maximum;
    };
    // The order matters as well as the content, because the loop below looks tracks up by index:
    // offsets, scales, then flips, each in the order U, V, W.
    const Track tracks[] = {
        {"Offset U", 3, 1170, 1786, 0.0, 1.0},      {"Offset V", 3, 1171, 1823, 0.0, 1.0},
        {"Offset W", 3, 2588, 1826, 0.0, 1.0},      {"Scale U", 3, 1172, 1824, 0.001, 10000.0},
        {"Scale V", 3, 1173, 1822, 0.001, 10000.0}, {"Scale W", 3, 2587, 1825, 0.001, 10000.0},
        {"Flip U", 1, 1174, 0, 0.0, 1.0},           {"Flip V", 1, 1175, 0, 0.0, 1.0},
        {"Flip W", 1, 2589, 0, 0.0, 1.0},
    };
    ASSERT_EQ(channel.GetParameters().GetCount(), 9);
    for (int i = 0; i < 9; ++i) {
        const QorController* c = channel.GetParameters().GetAt(i);
        EXPECT_EQ(c->GetName(), QorString(tracks[i].name));
        EXPECT_EQ(c->GetValueType(), tracks[i].type) << tracks[i].name;
        EXPECT_EQ(c->GetEditControlId(), tracks[i].edit) << tracks[i].name;
        EXPECT_EQ(c->GetSliderControlId(), tracks[i].spinner) << tracks[i].name;
        EXPECT_EQ(c->GetMinimum(), tracks[i].minimum) << tracks[i].name;
        EXPECT_EQ(c->GetMaximum(), tracks[i].maximum) << tracks[i].name;
        // The track must be bound to a variable, since that is where applying a time puts its
        // value.
        EXPECT_FALSE(c->GetVariable().IsNull()) << tracks[i].name;
    }
}

TEST(QorSurfaceMapping, AnimatedParametersFollowTime) {
    QorSurfaceMapping mapping;
    QorMappingChannel* channel = mapping.GetChannel(3);
    QorController* scaleV = channel->GetParameters().Find("Scale V");
    QorController* flipW = channel->GetParameters().Find("Flip W");
    scaleV->InsertKey(QorControllerKey(0.0f, 1.0));
    scaleV->InsertKey(QorControllerKey(10.0f, 3.0));
    flipW->InsertKey(QorControllerKey(0.0f, 0.0));
    flipW->InsertKey(QorControllerKey(10.0f, 1.0));

    // A time near a key counts as being on it: 10.2 finds the key at 10, while 5.0 lies between
    // the two keys and finds none.
    EXPECT_TRUE(mapping.HasKeyAt(10.2));
    EXPECT_FALSE(mapping.HasKeyAt(5.0));
    mapping.ApplyAtTime(10.0);
    EXPECT_DOUBLE_EQ(channel->GetScale(QorMappingChannel::kV), 3.0);
    EXPECT_TRUE(channel->GetFlip(QorMappingChannel::kW));
    // Going back in time must restore the earlier values, so applying a time depends on the keys
    // and not on the last time applied. A flip track's 0 and 1 become false and true.
    mapping.ApplyAtTime(0.0);
    EXPECT_DOUBLE_EQ(channel->GetScale(QorMappingChannel::kV), 1.0);
    EXPECT_FALSE(channel->GetFlip(QorMappingChannel::kW));
    mapping.ApplyAtTime(5.0);
    // Only the open range between the two key values is required, which leaves the shape of the
    // interpolation free.
    EXPECT_GT(channel->GetScale(QorMappingChannel::kV), 1.0);
    EXPECT_LT(channel->GetScale(QorMappingChannel::kV), 3.0);
    // Channels without keys keep their values.
    EXPECT_EQ(mapping.GetChannel(0)->GetScale(QorMappingChannel::kV), 1.0);
}

// --- Chunks ---

TEST(QorMappingChannel, ChunkLayout) {
    QorMappingChannel channel;
    channel.SetName("Top");
    channel.SetWrap(0, 0);
    channel.SetWrap(1, 3);
    channel.SetWrap(2, 1);
    channel.SetOffset(0, 0.125);
    channel.SetOffset(2, -4.0);
    channel.SetScale(1, 2.5);
    channel.SetFlip(1, true);
    const int32_t p = channel.GetParameters().GetSaveSize(0);
    const int32_t size = channel.GetSaveSize(0);
    // The 75 fixed bytes are the header (8), the name's length (4), three 32-bit wraps (12), three
    // offsets and three scales as doubles (24 + 24) and three flip bytes (3). The 3 is the text
    // "Top", stored without a terminator, and p is the track table's own chunk.
    EXPECT_EQ(size, p + 3 + 75);

    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    ASSERT_EQ(channel.Save(bytes.data(), 0), size);
    // The header is a 16-bit tag, a 16-bit zero and a 32-bit length that counts the header itself.
    // The track table follows at offset 8 with its own tag.
    EXPECT_EQ(chunk_test::At<uint16_t>(bytes, 0), 0x5410);
    EXPECT_EQ(chunk_test::At<uint16_t>(bytes, 2), 0);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, 4), size);
    EXPECT_EQ(chunk_test::At<uint16_t>(bytes, 8), 0x9000);
    // Everything after the name moves by its length, and everything after the track table by the
    // table's size. The first offset, for example, sits at 24 + p + 3. Changing any width or the
    // order here breaks mappings that are already saved.
    const size_t n = 3;
    const size_t base = static_cast<size_t>(p);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, 8 + base), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 12 + base, 3), "Top");
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, 12 + base + n), 0);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, 16 + base + n), 3);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, 20 + base + n), 1);
    EXPECT_EQ(chunk_test::At<double>(bytes, 24 + base + n), 0.125);
    EXPECT_EQ(chunk_test::At<double>(bytes, 32 + base + n), 0.0);
    EXPECT_EQ(chunk_test::At<double>(bytes, 40 + base + n), -4.0);
    EXPECT_EQ(chunk_test::At<double>(bytes, 48 + base + n), 1.0);
    EXPECT_EQ(chunk_test::At<double>(bytes, 56 + base + n), 2.5);
    EXPECT_EQ(chunk_test::At<double>(bytes, 64 + base + n), 1.0);
    EXPECT_EQ(bytes[72 + base + n], 0);
    EXPECT_EQ(bytes[73 + base + n], 1);
    EXPECT_EQ(bytes[74 + base + n], 0);
}

TEST(QorSurfaceMapping, ChunkHoldsOwnTableThenFourChannels) {
    const QorSurfaceMapping mapping;
    const std::vector<uint8_t> bytes = SaveMapping(mapping);
    EXPECT_EQ(chunk_test::At<uint16_t>(bytes, 0), 0x5400);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, 4), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(chunk_test::At<uint16_t>(bytes, 8), 0x9000);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, 16), 0); // the own table has no tracks
    // Starts after the 8-byte header and the mapping's own track table, then steps from channel to
    // channel by the length each one stores at its offset 4.
    size_t at = 8 + static_cast<size_t>(mapping.GetParameters().GetSaveSize(0));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chunk_test::At<uint16_t>(bytes, at), 0x5410);
        at += static_cast<size_t>(chunk_test::At<int32_t>(bytes, at + 4));
    }
    // Landing exactly on the end shows that nothing follows the fourth channel and that the stored
    // lengths add up.
    EXPECT_EQ(at, bytes.size());
}

// Gives the channels differing settings on shifting axes, so that swapped channels or axes cannot
// go unnoticed. Channel 1, for example, gets wrap 1 on V, offset 0.1 on W, scale 2 on U and a flip
// on V. Its U offset stays 0, which the last part of the test relies on.
TEST(QorSurfaceMapping, RoundTripKeepsSettingsNamesAndKeysAndRebindsTracks) {
    QorSurfaceMapping mapping;
    for (int i = 0; i < 4; ++i) {
        QorMappingChannel* channel = mapping.GetChannel(i);
        channel->SetName(QorString(("Channel " + std::to_string(i)).c_str()));
        channel->SetWrap(i % 3, i);
        channel->SetOffset((i + 1) % 3, 0.1 * i);
        channel->SetScale((i + 2) % 3, 1.0 + i);
        channel->SetFlip(i % 3, i % 2 == 1);
    }
    QorController* offsetU = mapping.GetChannel(1)->GetParameters().Find("Offset U");
    offsetU->InsertKey(QorControllerKey(0.0f, 0.0));
    offsetU->InsertKey(QorControllerKey(20.0f, 0.5));
    const std::vector<uint8_t> bytes = SaveMapping(mapping);

    QorSurfaceMapping loaded;
    ASSERT_EQ(LoadBytes(loaded, bytes), static_cast<int>(bytes.size()));
    // Saving the loaded mapping again must give identical bytes. This also covers the keys, which
    // the field-by-field loop below does not compare.
    EXPECT_EQ(SaveMapping(loaded), bytes);
    for (int i = 0; i < 4; ++i) {
        const QorMappingChannel* a = mapping.GetChannel(i);
        const QorMappingChannel* b = loaded.GetChannel(i);
        EXPECT_EQ(b->GetName(), a->GetName());
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(b->GetWrap(axis), a->GetWrap(axis));
            // Exact comparison is right here, because the values are stored as full doubles and
            // are not rounded on the way.
            EXPECT_EQ(b->GetOffset(axis), a->GetOffset(axis));
            EXPECT_EQ(b->GetScale(axis), a->GetScale(axis));
            EXPECT_EQ(b->GetFlip(axis), a->GetFlip(axis));
        }
    }
    // The loaded track drives the loaded channel's field, not the original's.
    loaded.ApplyAtTime(20.0);
    EXPECT_DOUBLE_EQ(loaded.GetChannel(1)->GetOffset(QorMappingChannel::kU), 0.5);
    EXPECT_DOUBLE_EQ(mapping.GetChannel(1)->GetOffset(QorMappingChannel::kU), 0.0);
    EXPECT_TRUE(loaded.HasKeyAt(20.0));
}

// Separates two outcomes. A chunk with a foreign tag is stepped over, reporting its full length so
// that a reader can go on after it; a damaged chunk fails. Neither may change the target, whose
// scale of 4.0 would become 9.0 if any of the source's settings got through.
TEST(QorSurfaceMapping, OtherTagIsSkippedAndDamageLeavesTheMappingAsItWas) {
    QorSurfaceMapping source;
    source.GetChannel(0)->SetScale(0, 9.0);
    std::vector<uint8_t> bytes = SaveMapping(source);

    QorSurfaceMapping target;
    target.GetChannel(0)->SetScale(0, 4.0);
    std::vector<uint8_t> other = bytes;
    // The tag is stored low byte first, so changing byte 0 turns 0x5400 into 0x5401.
    other[0] = 0x01; // tag 0x5401
    EXPECT_EQ(LoadBytes(target, other), static_cast<int>(bytes.size()));
    EXPECT_EQ(target.GetChannel(0)->GetScale(0), 4.0);

    std::vector<uint8_t> cut = bytes;
    // The length in the header now exceeds the bytes available by one.
    cut.resize(cut.size() - 1);
    EXPECT_EQ(LoadBytes(target, cut), QOR_LOAD_FAILED);
    std::vector<uint8_t> damaged = bytes;
    // The last channel's length reaching past the mapping chunk.
    size_t at = 8 + static_cast<size_t>(source.GetParameters().GetSaveSize(0));
    for (int i = 0; i < 3; ++i)
        at += static_cast<size_t>(chunk_test::At<int32_t>(bytes, at + 4));
    // Only the fourth channel is damaged; channel 0 in these bytes is intact and holds 9.0. The
    // check for 4.0 below therefore fails if Load stores channels as it reads them instead of
    // waiting until all have been read.
    damaged[at + 4] += 1;
    EXPECT_EQ(LoadBytes(target, damaged), QOR_LOAD_FAILED);
    EXPECT_EQ(target.GetChannel(0)->GetScale(0), 4.0);
}

TEST(QorSurfaceMapping, CopyFromTakesChannelsAndKeysButBindsOwnFields) {
    QorSurfaceMapping source;
    source.GetChannel(2)->SetWrap(1, 3);
    source.GetChannel(2)->SetName("Decal");
    source.GetChannel(2)->GetParameters().Find("Scale W")->InsertKey(QorControllerKey(1.0f, 6.0));
    QorSurfaceMapping copy;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetChannel(2)->GetWrap(1), 3);
    EXPECT_EQ(copy.GetChannel(2)->GetName(), QorString("Decal"));
    // Applying the time writes 6.0 into the copy only. If the copied track still pointed at the
    // source's field, the source's W scale would change from 1.0 and the copy's would not.
    copy.ApplyAtTime(1.0);
    EXPECT_EQ(copy.GetChannel(2)->GetScale(2), 6.0);
    EXPECT_EQ(source.GetChannel(2)->GetScale(2), 1.0);
}

// A fixed number of seeded mutations of a saved mapping: each load succeeds or fails cleanly.
// A channel makes its nine tracks when first asked for them. Until then it saves, copies and
// answers as one whose fresh tracks were made and never keyed.
std::vector<uint8_t> SaveChannel(const QorMappingChannel& channel) {
    std::vector<uint8_t> bytes(static_cast<size_t>(channel.GetSaveSize(0)));
    EXPECT_EQ(channel.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

TEST(QorMappingChannel, ChannelWithoutItsTracksActsAsOneWithFreshTracks) {
    QorMappingChannel untouched;
    QorMappingChannel made;
    // This call is what makes the tracks of this channel; the other one has not been asked for its
    // own.
    ASSERT_EQ(made.GetParameters().GetCount(), 9);
    EXPECT_EQ(SaveChannel(untouched), SaveChannel(made));
    EXPECT_FALSE(untouched.HasKeyAt(0.0));
    // Applying a time without any tracks must be harmless and leave the fields at their defaults.
    untouched.ApplyAtTime(0.0);
    EXPECT_EQ(untouched.GetScale(0), 1.0);

    // A keyed channel copied from an untouched one loses its keys, as from fresh tracks.
    QorMappingChannel keyed;
    keyed.GetParameters().Find("Offset V")->InsertKey(QorControllerKey(3.0f, 0.25));
    ASSERT_TRUE(keyed.HasKeyAt(3.0));
    // Taken before CopyFrom removes the key; further down it is the expected result for a copy of
    // an equally keyed channel.
    const std::vector<uint8_t> keyedBytes = SaveChannel(keyed);
    keyed.CopyFrom(untouched);
    EXPECT_FALSE(keyed.HasKeyAt(3.0));
    EXPECT_EQ(SaveChannel(keyed), SaveChannel(made));

    // An untouched channel copied from a keyed one takes its keys and drives its own field.
    QorMappingChannel source;
    source.GetParameters().Find("Offset V")->InsertKey(QorControllerKey(3.0f, 0.25));
    QorMappingChannel copy;
    copy.CopyFrom(source);
    EXPECT_EQ(SaveChannel(copy), keyedBytes);
    copy.ApplyAtTime(3.0);
    EXPECT_EQ(copy.GetOffset(QorMappingChannel::kV), 0.25);
    EXPECT_EQ(source.GetOffset(QorMappingChannel::kV), 0.0);

    // Loading the bytes of an untouched channel gives the same bytes back.
    QorMappingChannel loaded;
    const std::vector<uint8_t> bytes = SaveChannel(untouched);
    ASSERT_EQ(loaded.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0),
              static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveChannel(loaded), bytes);
}

// The bytes of untouched tracks read over a keyed channel leave it as an untouched one; keyed
// bytes read over an untouched channel give it tracks that drive its own fields; in between the
// settings stored beside the tracks are read either way.
TEST(QorMappingChannel, UntouchedAndKeyedTracksReadOverEachOther) {
    QorMappingChannel untouched;
    untouched.SetOffset(QorMappingChannel::kU, 0.5);
    untouched.SetWrap(QorMappingChannel::kW, QorMappingChannel::kWrapClamp);
    const std::vector<uint8_t> untouchedBytes = SaveChannel(untouched);
    QorMappingChannel keyed;
    keyed.GetParameters().Find("Scale U")->InsertKey(QorControllerKey(2.0f, 4.0));
    const std::vector<uint8_t> keyedBytes = SaveChannel(keyed);
    const auto load = [](QorMappingChannel& channel, const std::vector<uint8_t>& bytes) {
        return channel.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
    };

    QorMappingChannel target;
    ASSERT_EQ(load(target, keyedBytes), static_cast<int>(keyedBytes.size()));
    EXPECT_TRUE(target.HasKeyAt(2.0));
    target.ApplyAtTime(2.0);
    EXPECT_EQ(target.GetScale(QorMappingChannel::kU), 4.0);
    EXPECT_EQ(keyed.GetScale(QorMappingChannel::kU), 1.0);

    // The target now has tracks, a key at 2 and a U scale of 4.0 from the time applied above.
    // Loading must clear the keys and overwrite the fields, and the byte comparison below would
    // reveal any leftover, the scale included.
    ASSERT_EQ(load(target, untouchedBytes), static_cast<int>(untouchedBytes.size()));
    EXPECT_FALSE(target.HasKeyAt(2.0));
    EXPECT_EQ(target.GetOffset(QorMappingChannel::kU), 0.5);
    EXPECT_EQ(target.GetWrap(QorMappingChannel::kW), QorMappingChannel::kWrapClamp);
    EXPECT_EQ(SaveChannel(target), untouchedBytes);
    // Its tracks, made when asked for, drive its own fields.
    target.GetParameters().Find("Offset U")->InsertKey(QorControllerKey(1.0f, 0.75));
    target.ApplyAtTime(1.0);
    EXPECT_EQ(target.GetOffset(QorMappingChannel::kU), 0.75);

    // Damage after untouched tracks leaves the channel as it was.
    std::vector<uint8_t> cut = untouchedBytes;
    // The channel ends with its three flip bytes, so this removes two of them and leaves the
    // tracks and the other settings whole.
    cut.resize(cut.size() - 2);
    const int32_t length = static_cast<int32_t>(cut.size());
    // Writes the shortened size into the header's length field at offset 4. The length then agrees
    // with the buffer, so the failure has to come from running out of settings and not from the
    // length check.
    std::memcpy(cut.data() + 4, &length, sizeof(length));
    EXPECT_EQ(load(target, cut), QOR_LOAD_FAILED);
    // The key inserted at 1.0 must survive, so a failed load may not drop existing tracks even
    // after it has read an empty table.
    EXPECT_TRUE(target.HasKeyAt(1.0));
}

TEST(QorSurfaceMapping, FuzzLoad) {
    QorSurfaceMapping source;
    source.GetChannel(1)->GetParameters().Find("Offset V")->InsertKey(QorControllerKey(3.0f, 0.5));
    source.GetChannel(3)->SetName("Fuzz");
    const std::vector<uint8_t> seed = SaveMapping(source);
    // A fixed seed gives the same sequence of damage on each run, so a failing round can be
    // reproduced.
    std::mt19937 random(5400);
    int loaded = 0;
    for (int n = 0; n < 2000; ++n) {
        std::vector<uint8_t> bytes = seed;
        chunk_test::Damage(bytes, random);
        QorSurfaceMapping target;
        const int result = LoadBytes(target, bytes);
        // Load must either fail or report between 1 and the size of the damaged buffer. Zero would
        // leave a reader stuck in place, and more than the size would send it past the end.
        EXPECT_TRUE(result == QOR_LOAD_FAILED || (result > 0 && result <= static_cast<int>(bytes.size())));
        loaded += result > 0 ? 1 : 0;
    }
    // Some damaged inputs must still load, for example where only a stored value changed;
    // otherwise the loop would exercise nothing but rejection.
    EXPECT_GT(loaded, 0);
}

// --- Script words ---

struct ScriptCase {
    const char* line;
    // 1 means the word was handled, 0 that the mapping does not know the word, and -1 that the
    // word or its arguments are wrong, with a message in the context.
    int result;
    const char* error; // expected text after -1
};

TEST(QorSurfaceMapping, ScriptWords) {
    // Words and mode names ignore case, and a mode may be quoted. An unknown word is no error, but
    // an empty line is. A channel that is not a number gets a different message from one out of
    // range, and a missing mode a different one from an unknown mode.
    const ScriptCase cases[] = {
        {"wrapu 0 mirror", 1, ""},
        {"WrapV 1 Clamp", 1, ""},
        {"wrapw 3 \"NONE\"", 1, ""},
        {"flipu 2 true", 1, ""},
        {"offsetv 1 0.25", 1, ""},
        {"scalew 0 -2", 1, ""},
        {"key 2", 1, ""},
        {"rotate 0 1", 0, ""},
        {"wrapu 4 clamp", -1, "Invalid channel."},
        {"wrapu -1 clamp", -1, "Invalid channel."},
        {"wrapu x clamp", -1, "Channel index value expected."},
        {"wrapu 0 sideways", -1, "Invalid wrap mode."},
        {"wrapu 0", -1, "Mapping wrap mode expected."},
        {"flipv 0 5.5", -1, "Bool value expected."},
        {"scaleu 0 wide", -1, "Float value expected."},
        {"", -1, "Symbol or String parameter missing"},
    };
    for (const ScriptCase& c : cases) {
        script_test::TokenizedLine line(c.line);
        QorScriptContext context(&line.line, false, "None");
        QorSurfaceMapping mapping;
        EXPECT_EQ(mapping.SetParameterFromScript(context), c.result) << c.line;
        if (c.result == -1) {
            EXPECT_EQ(context.GetText(), QorString(c.error)) << c.line;
        }
    }
}

TEST(QorSurfaceMapping, ScriptSetsTheNamedField) {
    QorSurfaceMapping mapping;
    // Each call builds a fresh line and context but works on the same mapping, so the settings add
    // up and can be checked together afterwards. The line is declared first because the context is
    // given its address.
    auto run = [&mapping](const char* text, bool test = false) {
        script_test::TokenizedLine line(text);
        QorScriptContext context(&line.line, test, "None");
        return mapping.SetParameterFromScript(context);
    };
    ASSERT_EQ(run("wrapu 0 mirror"), 1);
    ASSERT_EQ(run("WRAPV 1 Clamp"), 1);
    ASSERT_EQ(run("flipw 3 true"), 1);
    ASSERT_EQ(run("offsetv 1 0.75"), 1);
    ASSERT_EQ(run("scaleu 2 0"), 1); // stored without a range check
    EXPECT_EQ(mapping.GetChannel(0)->GetWrap(0), QorMappingChannel::kWrapMirror);
    EXPECT_EQ(mapping.GetChannel(1)->GetWrap(1), QorMappingChannel::kWrapClamp);
    EXPECT_TRUE(mapping.GetChannel(3)->GetFlip(2));
    EXPECT_DOUBLE_EQ(mapping.GetChannel(1)->GetOffset(1), 0.75);
    EXPECT_EQ(mapping.GetChannel(2)->GetScale(0), 0.0);

    // Test mode parses and answers 1 but changes nothing.
    EXPECT_EQ(run("wrapu 0 none", true), 1);
    // Track 0 of channel 1 is checked for keys below, since a key added in test mode would not
    // show in any plain setting.
    EXPECT_EQ(run("key 1", true), 1);
    EXPECT_EQ(mapping.GetChannel(0)->GetWrap(0), QorMappingChannel::kWrapMirror);
    EXPECT_EQ(mapping.GetChannel(1)->GetParameters().GetAt(0)->GetKeyCount(), 0);
    // An invalid channel changes nothing either.
    EXPECT_EQ(run("scaleu 7 3"), -1);
}

TEST(QorSurfaceMapping, ScriptKeyKeysAllNineTracksOfTheChannel) {
    // The key word takes its time from this shared clock, not from the script line. It is set back
    // to 0 at the end so that later tests in the process do not inherit 12.
    QorAnimationTime::Get().SetCurrentTime(12.0);
    QorSurfaceMapping mapping;
    mapping.GetChannel(2)->SetScale(QorMappingChannel::kU, 5.0);
    script_test::TokenizedLine line("key 2");
    QorScriptContext context(&line.line, false, "None");
    ASSERT_EQ(mapping.SetParameterFromScript(context), 1);
    for (int i = 0; i < 9; ++i) {
        const QorController* track = mapping.GetChannel(2)->GetParameters().GetAt(i);
        ASSERT_EQ(track->GetKeyCount(), 1) << i;
        EXPECT_EQ(track->GetKey(0)->GetTime(), 12.0f);
    }
    // A key records the field's value at that moment: the U scale was set to 5.0 by hand, so its
    // track gets 5.0.
    EXPECT_EQ(mapping.GetChannel(2)->GetParameters().Find("Scale U")->GetKey(0)->GetValue(), 5.0);
    EXPECT_EQ(mapping.GetChannel(1)->GetParameters().GetAt(0)->GetKeyCount(), 0);
    EXPECT_TRUE(mapping.HasKeyAt(12.0));
    QorAnimationTime::Get().SetCurrentTime(0.0);
}

// --- The panel hook ---

struct FakeEditor : QorMappingEditor {
    // Counts the living panels. It is static because the mapping deletes its panel, and the test
    // cannot ask a deleted object whether it is gone.
    static int alive;
    int activations = 0;
    FakeEditor() { ++alive; }
    // Runs when the mapping deletes the panel through the base pointer, which works because the
    // base destructor is virtual.
    ~FakeEditor() override { --alive; }
    void Activate() override { ++activations; }
};
int FakeEditor::alive = 0;

TEST(QorSurfaceMapping, OpenEditorMakesOnePanelAndTheMappingDeletesIt) {
    // The factory is shared by all mappings, not held by one, so it has to be set before the first
    // OpenEditor.
    QorSurfaceMapping::SetEditorFactory(
        [](QorSurfaceInfo*, QorSurfaceMapping*, const QorString&) -> QorMappingEditor* { return new FakeEditor; });
    {
        QorSurfaceMapping mapping;
        mapping.OpenEditor(nullptr, "Box (Body)");
        mapping.OpenEditor(nullptr, "Box (Body)");
        EXPECT_EQ(FakeEditor::alive, 1);
        // One activation after two calls: the first call only creates the panel, and the second
        // brings the existing one forward instead of making another. The cast is valid because the
        // factory above makes nothing but FakeEditor.
        EXPECT_EQ(static_cast<FakeEditor*>(mapping.GetEditor())->activations, 1);
        mapping.CloseEditor();
        EXPECT_EQ(FakeEditor::alive, 0);
        EXPECT_EQ(mapping.GetEditor(), nullptr);
        // Closing must clear the pointer as well as delete the panel, or this call would activate
        // a deleted object. The new panel is left open so that the end of the scope tests the
        // mapping's destructor.
        mapping.OpenEditor(nullptr, "again");
        EXPECT_EQ(FakeEditor::alive, 1);
    }
    EXPECT_EQ(FakeEditor::alive, 0);
    // Removes the shared factory for later tests and sets up the last case: without a factory,
    // OpenEditor does nothing and GetEditor stays null.
    QorSurfaceMapping::SetEditorFactory(nullptr);
    QorSurfaceMapping without;
    without.OpenEditor(nullptr, "none");
    EXPECT_EQ(without.GetEditor(), nullptr);
}

} // namespace
