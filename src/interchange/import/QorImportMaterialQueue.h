#pragma once

#include "core/QorString.h"
#include "interchange/import/QorImportScene.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QorResourceManager;
class QorWorld;

// The material lines of an import that builds in a world of its own, held until what it built has
// been checked and then run in the scene, in their order. A reader that looks a material up by
// name while it builds gets the scene's answer at once when no line held so far makes that name
// (the scene does not change until the lines run); otherwise a token in place of the id, which
// stands for the answer the scene gives at that point among the lines and is swapped for it once
// they have run. Tokens look like ids (a reader keeps only ids of 0 and up), far above any a scene
// reaches. So a file that names many materials it does not make holds no token for them.
//
// One queue is in force at a time, for the world it was made for; the import scene steps of that
// world hold their lines here instead of running them. Main thread only.
class QorImportMaterialQueue {
public:
    static constexpr int32_t kFirstToken = 2000000000;

    // `scene` answers whether a name is taken, and the lookups of names no held line makes, while the
    // import builds; null for an import that goes into a new scene, which is not there yet.
    QorImportMaterialQueue(const QorWorld* staging, const QorResourceManager* scene);
    QorImportMaterialQueue(const QorImportMaterialQueue&) = delete;
    QorImportMaterialQueue& operator=(const QorImportMaterialQueue&) = delete;
    ~QorImportMaterialQueue();

    // The queue in force for the world, or null.
    static QorImportMaterialQueue* For(const QorWorld* world);

    void Add(const QorImportScene::MaterialLines& lines);
    // The material id for the name at this point among the lines: the scene's answer, or a token
    // (the same one for the same name until lines that make it are added); -1 once the tokens have
    // run out, as for a name no material has.
    int32_t Token(const QorString& name);
    // Whether a material the lines make, or a resource of the scene, has the name.
    bool IsNameTaken(const QorString& name) const;
    // The lines and tokens so far are dropped (a run that imports nothing).
    void Clear();
    // The closing messages a reader sent while it built, sent again once the import is in place.
    void AddClosingSender(const char* sender) { closingSenders_.push_back(sender); }
    const std::vector<const char*>& GetClosingSenders() const { return closingSenders_; }

    // Runs the lines through `scene` (the scene's import steps, with its command manager) in order,
    // each token answered as the scene answers its name where the token was given.
    void Run(QorImportScene& scene);
    // The id a token was answered with; any other id as it is.
    int32_t Resolve(int32_t id) const;
    bool IsToken(int32_t id) const {
        return id >= kFirstToken && static_cast<size_t>(id - kFirstToken) < lookups_.size();
    }

private:
    struct Lookup {
        // The key of the name's entry in tokens_, which stays where it is.
        const std::string* name;
        size_t linesBefore;
    };

    const QorWorld* staging_;
    const QorResourceManager* scene_;
    QorImportMaterialQueue* previous_;
    std::vector<QorImportScene::MaterialLines> lines_;
    std::unordered_set<std::string> names_;
    std::vector<Lookup> lookups_;
    // Each name's latest token.
    std::unordered_map<std::string, int32_t> tokens_;
    std::vector<int32_t> resolved_;
    std::vector<const char*> closingSenders_;
};
