/*
 * Holds an import's material lines and stands in for the ids they will produce. While the import
 * builds, Add collects lines and Token records which name was asked for after how many lines. Run
 * then replays lines and lookups interleaved, and Resolve reads the answers it stored. Nested
 * queues form a chain through one static pointer, so they must be destroyed in reverse order of
 * creation.
 */
#include "interchange/import/QorImportMaterialQueue.h"

#include "core/QorResource.h"
#include "core/QorResourceManager.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

QorImportMaterialQueue*& Current() {
    static QorImportMaterialQueue* current = nullptr;
    return current;
}

std::string Key(const QorString& name) {
    return std::string(name.GetBuffer(), static_cast<size_t>(name.GetLength()));
}

} // namespace

QorImportMaterialQueue::QorImportMaterialQueue(const QorWorld* staging, const QorResourceManager* scene)
    : staging_(staging), scene_(scene), previous_(Current()) {
    Current() = this;
}

QorImportMaterialQueue::~QorImportMaterialQueue() {
    Current() = previous_;
}

// Only the innermost queue is compared, so an outer queue's world gets null while a nested queue
// lives.
QorImportMaterialQueue* QorImportMaterialQueue::For(const QorWorld* world) {
    QorImportMaterialQueue* queue = Current();
    return queue != nullptr && world != nullptr && queue->staging_ == world ? queue : nullptr;
}

void QorImportMaterialQueue::Add(const QorImportScene::MaterialLines& lines) {
    lines_.push_back(lines);
    names_.insert(Key(QorImportScene::SanitiseName(lines.name)));
}

int32_t QorImportMaterialQueue::Token(const QorString& name) {
    std::string key = Key(name);
    const bool made = names_.count(key) != 0;
    if (!made && scene_ != nullptr) {
        const QorResource* found = scene_->FindByName(name, false);
        return found != nullptr && found->GetKind() == QorResource::kMaterial ? found->GetId() : -1;
    }
    // Until lines that make the name are held, its answer is the scene's before any line runs.
    const size_t linesBefore = made ? lines_.size() : 0;
    // A repeated name reuses its token only while the line count is unchanged: asked twice after
    // one line that makes it, a name gets 2000000000 both times; after another Add, whichever name
    // that makes, it gets 2000000001.
    const auto [at, fresh] = tokens_.try_emplace(std::move(key), -1);
    if (!fresh && IsToken(at->second) &&
        lookups_[static_cast<size_t>(at->second - kFirstToken)].linesBefore == linesBefore)
        return at->second;
    if (lookups_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max() - kFirstToken))
        return -1;
    const auto token = static_cast<int32_t>(kFirstToken + static_cast<int64_t>(lookups_.size()));
    // Keys of an unordered_map keep their address when it rehashes, so the pointer holds until
    // Clear empties both containers.
    lookups_.push_back({&at->first, linesBefore});
    at->second = token;
    return token;
}

bool QorImportMaterialQueue::IsNameTaken(const QorString& name) const {
    return names_.count(Key(name)) != 0 || (scene_ != nullptr && scene_->FindByName(name, false) != nullptr);
}

void QorImportMaterialQueue::Clear() {
    lines_.clear();
    names_.clear();
    lookups_.clear();
    tokens_.clear();
    resolved_.clear();
}

void QorImportMaterialQueue::Run(QorImportScene& scene) {
    resolved_.assign(lookups_.size(), -1);
    // Tokens in the order of the lines they were given after (stable: given order within).
    std::vector<size_t> order(lookups_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return lookups_[a].linesBefore < lookups_[b].linesBefore; });
    size_t next = 0;
    // The bound is inclusive because lookups made after the last line carry linesBefore ==
    // lines_.size(). With two lines, a lookup at 1 is answered between them and one at 2 after
    // both.
    for (size_t done = 0; done <= lines_.size(); ++done) {
        for (; next < order.size() && lookups_[order[next]].linesBefore == done; ++next)
            resolved_[order[next]] = scene.FindMaterialId(QorString(*lookups_[order[next]].name));
        if (done < lines_.size())
            scene.CreateMaterial(lines_[done]);
    }
}

int32_t QorImportMaterialQueue::Resolve(int32_t id) const {
    if (!IsToken(id))
        return id;
    const auto index = static_cast<size_t>(id - kFirstToken);
    // Before Run the table is empty, so a token resolves to -1.
    return index < resolved_.size() ? resolved_[index] : -1;
}
