/*
 * Adds up travelling waves into a grey level. A wave turns a point and a time into a signed
 * height, and the texture sums these heights around mid grey, using its own time parameter as the
 * clock. Each wave is animatable in itself and keeps its own track table, so the texture passes
 * key operations on to its waves after handling its own table. The texture owns its waves, while
 * raw pointers carry them in and out through the add, get and remove calls. A wave's list position
 * is its script index and also its place in the stored chunk.
 */
#include "textures/QorTextureWaves.h"

#include "command/QorScriptContext.h"
#include "textures/QorTextureMath.h"
#include "textures/QorTextureScript.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The words stand in the order of the Type, Form and Inverter enumerations, because ScriptSet
// stores the value found for a word straight into the member. Reordering either side would change
// what scripts select.
constexpr const char* kWavesTypeNames[] = {"parallel", "concentric", "ripple"};
constexpr const char* kFormNames[] = {"sine", "square", "saw", "triangle"};
constexpr const char* kInverterNames[] = {"none", "cut", "invert"};

constexpr const char* kWaveIndexExpected = "Wave index expected.";
constexpr const char* kWaveNotFound = "Wave with that index not found.";

// A parallel wave whose origin is nearer the centre than this has no direction.
constexpr double kMinDirection = 1e-7;
// The smallest stored wave: a chunk header.
constexpr int kMinWaveChunk = 8;

} // namespace

QorTextureWave::QorTextureWave() {
    QorTextureTracks::Add(*this, Tracks());
}

QorTextureWave::~QorTextureWave() = default;

// Type, form and inverter have no row here, so they are set by script, copy or load but not by
// keys.
QorTextureTrackList QorTextureWave::Tracks() {
    return {
        // With the panel's edit and glider ids.
        {"Amplitude", QorController::kTypeDouble, &amplitude, 0.0, 10.0, 0.5, 1006, 1767},
        {"Frequency", QorController::kTypeDouble, &frequency, 0.0, 100.0, 1.0, 1166, 1760},
        {"Decay Ratio", QorController::kTypeDouble, &decayRatio, 0.0, 10.0, 0.25, 1007, 1761},
        {"Time Offset", QorController::kTypeDouble, &timeOffset, -10000.0, 10000.0, 0.0, 1322, 1763},
        {"Origin/Dir X", QorController::kTypeDouble, &originX, 0.0, 1.0, 0.5, 1005, 1764},
        {"Origin/Dir Y", QorController::kTypeDouble, &originY, 0.0, 1.0, 0.5, 1323, 1766},
        {"Enabled", QorController::kTypeBool, &enabled, 0.0, 1.0, 1.0, 1316},
    };
}

void QorTextureWave::CopyFrom(const QorTextureWave& other) {
    if (&other == this)
        return;
    QorAnimatable::CopyFrom(other);
    // The base copy deals with the other wave's table; binding afterwards makes the tracks drive
    // this wave's members.
    QorTextureTracks::Bind(*this, Tracks());
    type = other.type;
    form = other.form;
    inverter = other.inverter;
    amplitude = other.amplitude;
    frequency = other.frequency;
    decayRatio = other.decayRatio;
    timeOffset = other.timeOffset;
    originX = other.originX;
    originY = other.originY;
    enabled = other.enabled;
}

QorTextureWave* QorTextureWave::Clone() const {
    auto* copy = new QorTextureWave();
    copy->CopyFrom(*this);
    return copy;
}

// The 69 bytes are header 8, three integers 12, six doubles 48 and the enabled flag 1.
int32_t QorTextureWave::GetSaveSize(int flags) const {
    return QorAnimatable::GetSaveSize(flags) + 69;
}

// The order of the writes is the chunk's layout and must stay the same as the order of the reads
// in Load.
int QorTextureWave::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE_WAVE, QorTextureWave::GetSaveSize(0));
    offset = QorAnimatable::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, type);
    offset = QorChunk::WriteInt32(buffer, offset, form);
    offset = QorChunk::WriteInt32(buffer, offset, inverter);
    for (double value : {amplitude, frequency, decayRatio, timeOffset, originX, originY})
        offset = QorChunk::WriteDouble(buffer, offset, value);
    return QorChunk::WriteUInt8(buffer, offset, enabled);
}

int QorTextureWave::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_TEXTURE_WAVE))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    next = QorAnimatable::Load(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, type);
    next = QorChunk::ReadInt32(chunk, next, form);
    next = QorChunk::ReadInt32(chunk, next, inverter);
    for (double* value : {&amplitude, &frequency, &decayRatio, &timeOffset, &originX, &originY})
        next = QorChunk::ReadDouble(chunk, next, *value);
    next = QorChunk::ReadUInt8(chunk, next, enabled);
    // Done before the result is tested, so the tracks point at this wave's members after a failed
    // read too.
    QorTextureTracks::Bind(*this, Tracks());
    return next < 0 ? QOR_LOAD_FAILED : header.end;
}

// Works in steps: distance from the origin, phase, form, fading, then inverter. With the default
// members at (0.75, 0.5) and time 0, the distance is 0.25, the sine is 1 and the result is 0.5 *
// exp(-0.0625), about 0.47.
double QorTextureWave::Evaluate(double u, double v, double time) const {
    if (enabled == 0)
        return 0.0;
    // A positive time offset delays the wave: it reaches a given state that much later.
    const double dt = time - timeOffset;
    double d = 0.0;
    if (type == kConcentric || type == kRipple) {
        // A ripple does not exist before its start, so the distance need not be worked out.
        if (type == kRipple && dt < 0.0)
            return 0.0;
        d = std::sqrt((u - originX) * (u - originX) + (v - originY) * (v - originY));
        // The ripple's front moves one unit of distance per unit of time.
        if (type == kRipple && d > dt)
            return 0.0;
    } else {
        // The direction runs from the centre (0.5, 0.5) to the origin. A type value outside the
        // enumeration also ends up in this branch.
        const double gx = originX - 0.5;
        const double gy = originY - 0.5;
        const double length = std::sqrt(gx * gx + gy * gy);
        if (length < kMinDirection) {
            // Avoids dividing by a length near zero. The distance is then practically the same at
            // all points, so the whole surface rises and falls together.
            d = length;
        } else {
            const double nx = gx / length;
            const double ny = gy / length;
            // The signed distance from the line through the origin, across the direction. With the
            // origin at (1, 0.5) the direction is (1, 0), so u = 0.25 gives -0.75.
            d = (nx * u + ny * v) - (nx * originX + ny * originY);
        }
    }
    // Frequency scales both distance and time, so it changes the wavelength but not the speed,
    // which stays one unit of distance per unit of time. With frequency 2, distance 0.75 and
    // elapsed time 0.5 the phase is 1.5 - 1.0 = 0.5.
    const double x = QorTextureMath::Fraction(d * frequency - dt * frequency);
    double w = 0.0;
    // The four forms swing between -1 and 1 over one phase. The saw falls steadily from 1 towards
    // -1.
    switch (form) {
    case kSine:
        w = std::sin(2.0 * std::numbers::pi * x);
        break;
    case kSquare:
        w = x < 0.5 ? 1.0 : -1.0;
        break;
    case kSaw:
        w = 1.0 - 2.0 * x;
        break;
    case kTriangle:
        // Rises from -1 at phase 0 to 1 at 0.5 and falls back; both halves give 1 at 0.5, so there
        // is no jump.
        w = x < 0.5 ? 4.0 * x - 1.0 : 1.0 - 4.0 * (x - 0.5);
        break;
    default:
        return 0.0;
    }
    if (type == kRipple)
        w *= std::exp(-dt);
    // The absolute distance makes parallel waves, whose distance is signed, fade alike on both
    // sides of the origin line. A decay ratio of 0 keeps the full amplitude everywhere.
    w *= amplitude * std::exp(-std::fabs(d) * decayRatio);
    // Runs after the amplitude is applied, so it judges the sign of the final height. Without an
    // inverter, negative heights stay and darken the texture below mid grey.
    if (w < 0.0) {
        if (inverter == kCut)
            w = 0.0;
        else if (inverter == kInvert)
            w = -w;
    }
    return w;
}

QorTextureWaves::QorTextureWaves(QorTexture* owner) : QorTextureDefinition(owner, kTypeId) {
    QorTextureTracks::Add(GetAnimatable(), Tracks());
}

QorTextureWaves::~QorTextureWaves() = default;

// Lists the texture's own two parameters; the waves' tracks stay in their own tables and are
// reached through GetTables.
QorTextureTrackList QorTextureWaves::Tracks() {
    return {
        {"Smoothness", QorController::kTypeDouble, &smoothness, 0.0, 10.0, 0.0, 1326, 1762},
        {"Time", QorController::kTypeDouble, &time, -10000.0, 10000.0, 0.0, 1233, 1765},
    };
}

// The waves are replaced rather than appended to, so that a copy shows what its original shows.
void QorTextureWaves::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    const auto* waves = dynamic_cast<const QorTextureWaves*>(&other);
    // The self test must come before the list is cleared, or copying a texture onto itself would
    // destroy the waves it is about to read.
    if (waves == nullptr || waves == this)
        return;
    smoothness = waves->smoothness;
    time = waves->time;
    waves_.clear();
    for (const std::unique_ptr<QorTextureWave>& wave : waves->waves_)
        waves_.emplace_back(wave->Clone());
}

QorTextureDefinition* QorTextureWaves::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureWaves(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

// The 28 bytes are header 8, smoothness 8, time 8 and wave count 4, which is also all that is
// added when there are no waves.
int32_t QorTextureWaves::GetSaveSize(int flags) const {
    int32_t size = QorTextureDefinition::GetSaveSize(flags) + 28;
    for (const std::unique_ptr<QorTextureWave>& wave : waves_)
        size += wave->GetSaveSize(flags);
    return size;
}

int QorTextureWaves::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE_WAVES, QorTextureWaves::GetSaveSize(0));
    offset = QorTextureDefinition::Save(buffer, offset);
    offset = QorChunk::WriteDouble(buffer, offset, smoothness);
    offset = QorChunk::WriteDouble(buffer, offset, time);
    offset = QorChunk::WriteUInt32(buffer, offset, static_cast<uint32_t>(waves_.size()));
    for (const std::unique_ptr<QorTextureWave>& wave : waves_)
        offset = wave->Save(buffer, offset);
    return offset;
}

int QorTextureWaves::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_TEXTURE_WAVES))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    next = QorTextureDefinition::Load(chunk, next);
    next = QorChunk::ReadDouble(chunk, next, smoothness);
    next = QorChunk::ReadDouble(chunk, next, time);
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    int32_t count = 0;
    // The least size of a wave bounds the count before memory is reserved: 80 remaining bytes can
    // hold at most 10 waves.
    next = QorChunk::ReadCount(chunk, next, count, kMinWaveChunk);
    if (next < 0)
        return QOR_LOAD_FAILED;
    std::vector<std::unique_ptr<QorTextureWave>> loaded;
    loaded.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto wave = std::make_unique<QorTextureWave>();
        // A chunk with another tag leaves the new wave at its defaults and returns the chunk's
        // end. It still takes its place in the list, so later waves keep their indices.
        next = wave->Load(chunk, next);
        if (next < 0)
            return QOR_LOAD_FAILED;
        loaded.push_back(std::move(wave));
    }
    // Reached when all waves were read. On an earlier return the new list is dropped and the
    // present waves stay.
    waves_ = std::move(loaded);
    return header.end;
}

int QorTextureWaves::ScriptSet(QorScriptContext& context) {
    using namespace QorTextureScript;
    if (context.MatchOption("smoothness"))
        return SetFloat(context, smoothness);
    if (context.MatchOption("time"))
        return SetFloat(context, time);
    // The new wave goes to the end of the list, so its index is the wave count before the call.
    if (context.MatchOption("addwave")) {
        if (context.ShouldExecute())
            AddWave(new QorTextureWave());
        return 1;
    }
    // Reads a wave index and checks it against the current count. The code below uses the index on
    // the list at once, so a true result must mean that it is in range.
    const auto wave = [&](int32_t& index) {
        return GetIndex(context, GetWaveCount(), kWaveIndexExpected, kWaveNotFound, index);
    };
    struct NamedWord {
        const char* word;
        const char* const* names;
        int32_t count;
        const char* expected;
        const char* unknown;
        int32_t QorTextureWave::*member;
    };
    // A row ties a script word to its value names, its messages and the member it sets. Member
    // pointers let one static table serve all waves.
    static const NamedWord kNamed[] = {
        {"type", kWavesTypeNames, 3, "Type expected.", "Unknown type.", &QorTextureWave::type},
        {"form", kFormNames, 4, "Form expected.", "Unknown form.", &QorTextureWave::form},
        {"inverter", kInverterNames, 3, "Inverter type expected.", "Unknown inverter type.", &QorTextureWave::inverter},
    };
    int32_t index = 0;
    for (const NamedWord& n : kNamed) {
        if (!context.MatchOption(n.word))
            continue;
        int32_t value = 0;
        // The index comes before the name in the script, and the short circuit keeps that reading
        // order.
        if (!wave(index) || !GetNamed(context, n.names, n.count, n.expected, n.unknown, value))
            return -1;
        if (context.ShouldExecute())
            waves_[static_cast<size_t>(index)].get()->*n.member = value;
        return 1;
    }
    if (context.MatchOption("enable")) {
        if (!wave(index))
            return -1;
        return SetBool(context, waves_[static_cast<size_t>(index)]->enabled);
    }
    if (context.MatchOption("key")) {
        if (!wave(index))
            return -1;
        // Sets keys for this one wave, whereas the texture's own SetKeysAtCurrentTime covers its
        // table and all its waves.
        if (context.ShouldExecute())
            waves_[static_cast<size_t>(index)]->SetKeysAtCurrentTime();
        return 1;
    }
    struct FloatWord {
        const char* word;
        double QorTextureWave::*member;
    };
    static const FloatWord kFloats[] = {
        {"amplitude", &QorTextureWave::amplitude}, {"frequency", &QorTextureWave::frequency},
        {"decay", &QorTextureWave::decayRatio},    {"timeoffset", &QorTextureWave::timeOffset},
        {"valuex", &QorTextureWave::originX},      {"valuey", &QorTextureWave::originY},
    };
    for (const FloatWord& f : kFloats) {
        if (!context.MatchOption(f.word))
            continue;
        if (!wave(index))
            return -1;
        return SetFloat(context, waves_[static_cast<size_t>(index)].get()->*f.member);
    }
    return 0;
}

// The sum starts at mid grey, which is also the flat result without waves. With smoothness 1, a
// wave height of 0.47 adds 0.235 and gives 0.735.
QorColor QorTextureWaves::Evaluate(double u, double v) const {
    if (waves_.empty())
        return QorColor(0.5f, 0.5f, 0.5f, 1.0f);
    double c = 0.5;
    for (const std::unique_ptr<QorTextureWave>& wave : waves_)
        c += wave->Evaluate(u, v, time) / (smoothness + 1.0);
    // Overlapping waves can leave the range: two heights of 0.4 at smoothness 0 make 1.3, which is
    // cut to 0.99.
    c = std::clamp(c, 0.0, kMaxGrey);
    const auto grey = static_cast<float>(c);
    return QorColor(grey, grey, grey, 1.0f);
}

bool QorTextureWaves::HasKeyAt(double t) const {
    if (QorTextureDefinition::HasKeyAt(t))
        return true;
    return std::any_of(waves_.begin(), waves_.end(), [t](const auto& wave) { return wave->HasKeyAt(t); });
}

// The argument is the animation time at which the tracks are read. The waves' clock is the
// separate time member, which may have keys of its own.
void QorTextureWaves::ApplyAtTime(double t) {
    QorTextureDefinition::ApplyAtTime(t);
    for (const std::unique_ptr<QorTextureWave>& wave : waves_)
        wave->ApplyAtTime(t);
}

bool QorTextureWaves::HasAnyKeys() const {
    if (QorTextureDefinition::HasAnyKeys())
        return true;
    for (const std::unique_ptr<QorTextureWave>& wave : waves_)
        for (int32_t i = 0; i < wave->GetCount(); ++i)
            if (wave->GetAt(i)->GetKeyCount() > 0)
                return true;
    return false;
}

// The texture still owns the waves behind these pointers. Copying, loading or removing a wave can
// end their validity, so they should not be kept across such calls.
std::vector<QorAnimatable*> QorTextureWaves::GetTables() {
    std::vector<QorAnimatable*> tables = QorTextureDefinition::GetTables();
    for (const std::unique_ptr<QorTextureWave>& wave : waves_)
        tables.push_back(wave.get());
    return tables;
}

void QorTextureWaves::SetKeysAtCurrentTime() {
    QorTextureDefinition::SetKeysAtCurrentTime();
    for (const std::unique_ptr<QorTextureWave>& wave : waves_)
        wave->SetKeysAtCurrentTime();
}

// The wave must come from new and have no other owner, because the list deletes it in the end.
void QorTextureWaves::AddWave(QorTextureWave* wave) {
    if (wave != nullptr)
        waves_.emplace_back(wave);
}

QorTextureWave* QorTextureWaves::GetWave(int32_t index) const {
    if (index < 0 || index >= GetWaveCount())
        return nullptr;
    return waves_[static_cast<size_t>(index)].get();
}

// Looks for the very same object, not for equal settings. Waves behind the removed one move down
// by one index.
bool QorTextureWaves::RemoveWave(QorTextureWave* wave) {
    const auto found =
        std::find_if(waves_.begin(), waves_.end(), [wave](const auto& held) { return held.get() == wave; });
    if (found == waves_.end())
        return false;
    // Ownership must be let go before the erase, which would otherwise delete the wave the caller
    // is about to take over.
    found->release();
    waves_.erase(found);
    return true;
}
