#include "textures/QorTextureDefinition.h"

#include "core/QorChunkTags.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorEditPanelFactory.h"
#include "textures/QorTextureCommon.h"
#include "textures/QorTextureRegistry.h"
#include "textures/QorTexture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Per thread: the render thread inside a derived texture must not switch off the filtering of a
// preview evaluated meanwhile on another thread, nor use up its levels.
thread_local int32_t t_nestingDepth = 0;
// Per thread: a check of a file on one thread must not keep a load on another from its pictures.
thread_local bool t_followFiles = true;

std::atomic<QorHistoryManager*> g_history{nullptr};
std::atomic<const QorImagePathList*> g_imagePaths{nullptr};

// Sample counts beyond this are taken as this, so that a count passed in by a caller cannot make
// one evaluation loop for minutes (256 positions per axis in 2D, 41 in 3D).
constexpr int32_t kMaxFilterSamples = 65536;

// Wraps or clamps one axis of a sample: the evaluation coordinate, and the coordinate its distance
// is measured from (a wrapped sample keeps its true distance, a clamped one is measured from the
// border).
void WrapAxis(double value, bool across, double& evaluation, double& distance) {
    evaluation = value;
    distance = value;
    if (evaluation < 0.0) {
        if (across) {
            evaluation = value + 1.0;
        } else {
            evaluation = 0.0;
            distance = 0.0;
        }
    }
    if (evaluation >= 1.0) {
        if (across) {
            evaluation -= 1.0;
        } else {
            evaluation = 1.0;
            distance = 1.0;
        }
    }
}

double FilterWeight(int32_t filterType, double r) {
    double weight;
    switch (filterType) {
    case 2:
        weight = 1.0 - r * r;
        break;
    case 3:
        weight = 1.0 - r * r * r * r;
        break;
    case 4:
        weight = std::exp(-r * r / 0.3);
        break;
    default:
        weight = 1.0;
        break;
    }
    // Negative weights count as 0, and so does the NaN of a window of size 0.
    return weight > 0.0 ? weight : 0.0;
}

int32_t LimitSamples(int32_t samples) {
    return std::clamp(samples, 1, kMaxFilterSamples);
}

// Colour sums in single precision, the weight in double, as the filters have always summed.
struct WeightedSum {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    double weight = 0.0;

    void Add(const QorColor& colour, double w) {
        red += static_cast<float>(w * colour.r);
        green += static_cast<float>(w * colour.g);
        blue += static_cast<float>(w * colour.b);
        weight += w;
    }
    QorColor Result() const {
        const double sum = weight < QorTextureCommon::kMinWeightSum ? QorTextureCommon::kMinWeightSum : weight;
        return QorColor(static_cast<float>(red / sum), static_cast<float>(green / sum), static_cast<float>(blue / sum),
                        1.0f);
    }
};

} // namespace

QorTextureDefinition::QorTextureDefinition(QorTexture* owner, int32_t typeId) : typeId_(typeId), owner_(owner) {}

QorTextureDefinition::~QorTextureDefinition() = default;

void QorTextureDefinition::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    if (&other != this) {
        table_.CopyFrom(other.table_);
        typeId_ = other.typeId_;
    }
    owner_ = owner;
}

QorTextureDefinition* QorTextureDefinition::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureDefinition(owner, typeId_);
    copy->CopyFrom(owner, *this);
    return copy;
}

QorTextureDefinition* QorTextureDefinition::Duplicate(QorTexture* owner) const {
    QorTextureDefinition* copy = Clone(owner);
    if (copy != nullptr)
        copy->undoArmed_ = undoArmed_;
    return copy;
}

void QorTextureDefinition::CopyBaseFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    undoArmed_ = other.undoArmed_;
}

int32_t QorTextureDefinition::GetSaveSize(int flags) const {
    return table_.GetSaveSize(flags) + 12;
}

int QorTextureDefinition::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE_DEFINITION, QorTextureDefinition::GetSaveSize(0));
    offset = table_.Save(buffer, offset);
    return QorChunk::WriteUInt32(buffer, offset, static_cast<uint32_t>(typeId_));
}

int QorTextureDefinition::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_TEXTURE_DEFINITION, header, chunk, next))
        return next;
    next = table_.Load(chunk, next);
    uint32_t storedTypeId = 0;
    next = QorChunk::ReadUInt32(chunk, next, storedTypeId);
    return next < 0 ? QOR_LOAD_FAILED : header.end;
}

int QorTextureDefinition::ScriptSet(QorScriptContext& context) {
    return 0;
}

void QorTextureDefinition::SuppressNextUndo() {
    undoArmed_ = 0;
}

void QorTextureDefinition::RecordUndo() {
    if (undoArmed_ == 0) {
        undoArmed_ = 1;
        return;
    }
    QorHistoryManager* history = GetHistoryManager();
    if (history == nullptr || owner_ == nullptr)
        return;
    auto* record =
        new QorHistoryRecord(kUndoDefinitionChange, QorString("Texture Defintion Change - ") + owner_->GetName());
    record->SetResource(0, owner_);
    record->SetDefinitionCopy(0, Clone(owner_));
    history->PushUndo(record);
}

int32_t QorTextureDefinition::GetDimension() const {
    return 0;
}

QorColor QorTextureDefinition::Evaluate(double u, double v) const {
    return QorColor(0.0f, 0.0f, 0.0f, 1.0f);
}

// Samples a square window of half width size around (u, v) on a grid of about sqrt(samples)
// positions per axis, placed by repeated addition so that rounding decides whether the far edge is
// reached. A definition evaluated inside another texture is not filtered, which keeps nested
// evaluation at one sample per level.
QorColor QorTextureDefinition::EvaluateFiltered(double u, double v, int32_t filterType, double size, int32_t samples,
                                                bool acrossU, bool acrossV) const {
    if (GetNestingDepth() >= 1)
        return Evaluate(u, v);
    const int32_t n = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(LimitSamples(samples)))));
    const double step = 2.0 * size / n;
    const double uEnd = u + size;
    const double vEnd = v + size;
    WeightedSum sum;
    // The counts only stop a step too small to advance the position.
    int32_t rows = 0;
    for (double sv = v - size; sv <= vEnd && rows <= n; sv += step, ++rows) {
        double ev = 0.0;
        double dv = 0.0;
        WrapAxis(sv, acrossV, ev, dv);
        int32_t columns = 0;
        for (double su = u - size; su <= uEnd && columns <= n; su += step, ++columns) {
            double eu = 0.0;
            double du = 0.0;
            WrapAxis(su, acrossU, eu, du);
            const QorColor colour = Evaluate(eu, ev);
            const double r = std::sqrt((du - u) * (du - u) + (dv - v) * (dv - v)) / size;
            sum.Add(colour, FilterWeight(filterType, r));
        }
    }
    return sum.Result();
}

QorColor QorTextureDefinition::Evaluate3D(double u, double v, double w) const {
    return Evaluate(u, v);
}

// As the 2D filter over a cube; the distance is measured from the wrapped or clamped coordinates.
QorColor QorTextureDefinition::EvaluateFiltered3D(double u, double v, double w, int32_t filterType, double size,
                                                  int32_t samples, bool acrossU, bool acrossV, bool acrossW) const {
    if (GetNestingDepth() >= 1)
        return Evaluate3D(u, v, w);
    const int32_t n =
        static_cast<int32_t>(std::ceil(std::pow(static_cast<double>(LimitSamples(samples)) + 1.0, 1.0 / 3.0)));
    const double step = 2.0 * size / n;
    const double uEnd = u + size;
    const double vEnd = v + size;
    const double wEnd = w + size;
    WeightedSum sum;
    int32_t layers = 0;
    for (double sw = w - size; sw <= wEnd && layers <= n; sw += step, ++layers) {
        double ew = 0.0;
        double unused = 0.0;
        WrapAxis(sw, acrossW, ew, unused);
        int32_t rows = 0;
        for (double sv = v - size; sv <= vEnd && rows <= n; sv += step, ++rows) {
            double ev = 0.0;
            WrapAxis(sv, acrossV, ev, unused);
            int32_t columns = 0;
            for (double su = u - size; su <= uEnd && columns <= n; su += step, ++columns) {
                double eu = 0.0;
                WrapAxis(su, acrossU, eu, unused);
                const QorColor colour = Evaluate3D(eu, ev, ew);
                const double r = std::sqrt((eu - u) * (eu - u) + (ev - v) * (ev - v) + (ew - w) * (ew - w)) / size;
                sum.Add(colour, FilterWeight(filterType, r));
            }
        }
    }
    return sum.Result();
}

bool QorTextureDefinition::HasKeyAt(double time) const {
    return table_.HasKeyAt(time);
}

void QorTextureDefinition::ApplyAtTime(double time) {
    table_.ApplyAtTime(time);
}

bool QorTextureDefinition::HasAnyKeys() const {
    for (int32_t i = 0; i < table_.GetCount(); ++i)
        if (table_.GetAt(i)->GetKeyCount() > 0)
            return true;
    return false;
}

std::vector<QorAnimatable*> QorTextureDefinition::GetTables() {
    return {&table_};
}

CQorEditDialog* QorTextureDefinition::CreateEditPanel(CQorEditDialog* parent) {
    QorEditPanelFactory* factory = QorEditPanelFactory::Get();
    const auto* type = dynamic_cast<const QorTextureTypeDescriptor*>(QorTextureRegistry::Get().FindByTypeId(typeId_));
    if (factory == nullptr || type == nullptr)
        return nullptr;
    return static_cast<CQorEditDialog*>(factory->CreateTexturePanel(QorString(type->GetClassName()), this, parent));
}

void QorTextureDefinition::SetKeysAtCurrentTime() {
    table_.SetKeysAtCurrentTime();
}

QorAnimatable& QorTextureDefinition::GetAnimatable() {
    return table_;
}

bool QorTextureDefinition::EnterNesting() {
    if (t_nestingDepth >= kMaxNestingDepth)
        return false;
    ++t_nestingDepth;
    return true;
}

void QorTextureDefinition::LeaveNesting() {
    if (t_nestingDepth > 0)
        --t_nestingDepth;
}

int32_t QorTextureDefinition::GetNestingDepth() {
    return t_nestingDepth;
}

void QorTextureDefinition::SetFollowFiles(bool follow) {
    t_followFiles = follow;
}

bool QorTextureDefinition::FollowsFiles() {
    return t_followFiles;
}

void QorTextureDefinition::SetHistoryManager(QorHistoryManager* history) {
    g_history.store(history);
}

QorHistoryManager* QorTextureDefinition::GetHistoryManager() {
    return g_history.load();
}

void QorTextureDefinition::SetImagePathList(const QorImagePathList* paths) {
    g_imagePaths.store(paths);
}

const QorImagePathList* QorTextureDefinition::GetImagePathList() {
    return g_imagePaths.load();
}
