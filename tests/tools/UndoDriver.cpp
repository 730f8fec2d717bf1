/*
 * Walks an engine scene through seeded random edits, undos, redos and depth changes, and checks
 * that each undo and redo brings back the scene saved for it. Beside the engine's history it keeps
 * a model, two lists of saved scenes that must stay as long as the engine's undo and redo lists.
 * An edit files the scene from before it as the undo target; Undo and Redo save the present scene
 * for the opposite list, let the engine step, and compare the outcome with the last scene of their
 * own list. Saved bytes are normalised first, because id counters grow and relinked sources get
 * new ids while the scene stays the same. The first mismatch stops the walk and becomes the
 * failure text of the result; a walk without one ends with a full undo and a full redo.
 */
#include "UndoDriver.h"
#include "UndoDriverLinks.h"

#include <cstdlib>
#include <fstream>

#include "command/QorScriptManager.h"
#include "commands/QorCommandHandlers.h"
#include "constructors/QorModifierCtrCube.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorEditableResource.h"
#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrLathePoly.h"
#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrPlane.h"
#include "core/QorBoundingBox.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "core/QorStructAnimation.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "modifiers/QorModifierBend.h"
#include "modifiers/QorModifierXForm.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorConstrainNodeOffset.h"
#include "scene/QorControlPoint.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorLight.h"
#include "scene/QorLightFXHistory.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeHierarchy.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorObject.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorSurfaceSelection.h"
#include "scene/QorTransformUndo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSceneTool.h"
#include "scenetools/QorToolAlign.h"
#include "scenetools/QorToolArrayCircular.h"
#include "scenetools/QorToolArrayCubic.h"
#include "scenetools/QorToolBoolean.h"
#include "scenetools/QorToolMerge.h"
#include "scenetools/QorToolSpacing.h"
#include "scenetools/QorSurfaceToolAttachSurfaces.h"
#include "scenetools/QorSurfaceToolDeleteSurfaces.h"
#include "scenetools/QorSurfaceToolDetachSurfaces.h"
#include "scenetools/QorSurfaceToolProperties.h"
#include "scenetools/QorSurfaceToolUVWMapping.h"
#include "scenetools/QorToolXForm.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace undo_driver {
namespace {

using Bytes = std::vector<uint8_t>;

// A small generator of our own, so that a seed gives the same walk everywhere.
class Random {
public:
    // The seed is mixed first: neighbouring seeds must not give shifted copies of one walk.
    explicit Random(uint32_t seed) : state_(Mix(seed + 0x632BE59BD9B4E019ull)) {}
    // The state moves on by a fixed odd step, so it passes through all 2^64 values before it
    // repeats, and the mixing turns neighbouring states into unrelated outputs. Each draw moves
    // the state by one step, which is why an added draw anywhere shifts the rest of a seed's walk.
    uint64_t Next() {
        state_ += 0x9E3779B97F4A7C15ull;
        return Mix(state_);
    }
    // 0 .. n - 1 (n > 0).
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // One of a few exact values, so that saved floats compare bit for bit.
    double Value(double low, double step, int count) { return low + step * Below(count); }

private:
    // Shifts with xor and multiplications by odd numbers can each be undone, so two different
    // inputs never give the same output and no state is lost by the mixing.
    static uint64_t Mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // The whole state of the walk's chance: two drivers with the same seed, options and order of
    // draws make the same choices.
    uint64_t state_;
};

// Copies four bytes in the machine's own order, so the offset needs no alignment. There is no
// range check here: the caller must have made sure that at + 4 lies within the bytes.
uint32_t U32At(const Bytes& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A range that would reach past the end is left alone as a whole, so a scene cut short or with an
// odd length word is compared as it is instead of being written past its end.
void Zero(Bytes& b, size_t at, size_t count) {
    if (at + count <= b.size())
        std::memset(b.data() + at, 0, count);
}

// The saved scene without the counters that only grow.
Bytes Normalised(Bytes bytes) {
    // The header words read below lie within the first 24 bytes. An empty scene, which Save makes
    // when the engine wrote another size than it announced, passes through here untouched.
    if (bytes.size() < 24)
        return bytes;
    // The first chunk starts at byte 8 with its tag, and its length, counted from that tag,
    // follows at byte 12. With a length of 500 the world chunk therefore starts at 508.
    const size_t resources = 8;
    const size_t world = resources + U32At(bytes, resources + 4);
    // Two counters outside the node chunks: the last word of the first chunk and the word 12 bytes
    // into the world chunk. They go on growing when an edit is undone, so left in they would make
    // each undo look like a difference.
    Zero(bytes, world - 4, 4);
    Zero(bytes, world + 12, 4);
    // Stack chunks: tag 0x6010, version 0; the next entry id ends them before two flags. Link
    // chunks: tag 0x4110; each node's next link id ends them.
    for (size_t at = world; at + 8 <= bytes.size(); ++at) {
        // The scan tries each byte offset instead of parsing the nesting, so chunks are found at
        // any depth and need no alignment. The loop's bound keeps both the tag and the length word
        // within the bytes.
        const uint32_t tag = U32At(bytes, at);
        if (tag != 0x6010u && tag != 0x4110u)
            continue;
        // The length counts from the tag itself. For a stack chunk at 100 with length 30, the next
        // entry id is at 124 to 127 and the two flags are at 128 and 129; for a link chunk of the
        // same place and length, the next link id is at 126 to 129.
        const uint32_t length = U32At(bytes, at + 4);
        if (tag == 0x6010u && length >= 22 && at + length <= bytes.size())
            Zero(bytes, at + length - 6, 4);
        if (tag == 0x4110u && length >= 20 && at + length <= bytes.size())
            Zero(bytes, at + length - 4, 4);
    }
    return bytes;
}

// The saved scene without any stack's current entry (it sits before the next entry id).
Bytes WithoutCurrentEntries(Bytes bytes) {
    // The same lower limit as in Normalised, since the length of the first chunk is read from byte
    // 12 below.
    if (bytes.size() < 24)
        return bytes;
    const size_t world = 8 + U32At(bytes, 12);
    for (size_t at = world; at + 8 <= bytes.size(); ++at) {
        if (U32At(bytes, at) != 0x6010u)
            continue;
        // The current entry lies four bytes before the next entry id, which Normalised has already
        // cleared: in a stack chunk at 100 with length 30 it is at 120 to 123. The minimum of 22
        // keeps the cleared word behind the chunk's tag and length.
        const uint32_t length = U32At(bytes, at + 4);
        if (length >= 22 && at + length <= bytes.size())
            Zero(bytes, at + length - 10, 4);
    }
    return bytes;
}

// The raw bits are kept, not a rounded text, so two results count as equal when their corners
// agree exactly; a box that drifts by the last bit in an undo shows up.
void AppendDouble(Bytes& bytes, double value) {
    uint8_t raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.insert(bytes.end(), raw, raw + sizeof value);
}

// The box of every displayed result in tree order: the results are not saved, and a dependent
// that missed a change of its source shows it here.
void AppendResults(const QorGlobal& global, const QorWorldNode* node, Bytes& bytes) {
    // The cast is there to call the getter on a const global; the manager is then held as const,
    // and nothing is changed through it.
    const QorResourceManager& resources = const_cast<QorGlobal&>(global).GetResourceManager();
    const QorResource* result = resources.Find(node->GetStack().GetDisplayedResultId(), false);
    const QorBoundingBox box = result != nullptr ? result->GetBoundingBox(MatrixIdentity()) : QorBoundingBox();
    // One byte tells the three cases apart: 0 for no result, 1 for a result without a valid box, 2
    // for a box, which is followed by six doubles (48 bytes), the minimum corner first. Without it
    // a node that lost its result and one with an empty result would save alike.
    bytes.push_back(result == nullptr ? 0 : box.IsValid() ? 2 : 1);
    if (box.IsValid()) {
        for (const QorVector& corner : {box.GetMinimum(), box.GetMaximum()}) {
            AppendDouble(bytes, corner.x);
            AppendDouble(bytes, corner.y);
            AppendDouble(bytes, corner.z);
        }
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        AppendResults(global, node->GetChild(i), bytes);
}

// Makes the comparable form of the scene, in a fixed order: the engine's own save, the counters
// cleared, the link ids renamed, and last the result boxes if wanted. The boxes come after the
// renaming, so that step sees nothing but the engine's own format.
Bytes Save(const QorGlobal& global, bool withResults) {
    Bytes bytes(static_cast<size_t>(global.GetSaveSize(0)));
    // A save whose written size differs from the announced one is dropped to an empty scene, so
    // that half-filled bytes never enter a comparison.
    if (global.Save(bytes.data(), 0) != static_cast<int>(bytes.size()))
        bytes.clear();
    bytes = Normalised(std::move(bytes));
    // Link ids by what they link: an undo that links a source again gives it the next id.
    if (bytes.size() >= 24 && !RenameLinks(bytes, 8 + U32At(bytes, 12), ReadLinks(*global.GetWorld()))) {
        // This is no failure of the walk but of the driver's reading of the format: with link ids
        // left as they were, later comparisons would tell nothing, so the process stops instead of
        // reporting a step.
        std::fprintf(stderr, "undo_driver: the saved node chunks do not read as the link renaming expects\n");
        std::abort();
    }
    if (withResults)
        AppendResults(global, global.GetWorld()->GetRoot(), bytes);
    return bytes;
}

// Gives -1 for equal bytes, else the first place where they differ. When one is the start of the
// other, that is the shorter length: three bytes against their first two give 2.
long FirstDifference(const Bytes& a, const Bytes& b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return static_cast<long>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<long>(common);
}

// Owns the engine, the model of its history and the walk over both. Between steps undoScenes_ and
// redoScenes_ must match the engine's lists record for record, with the scene the next undo or
// redo must produce at the back of its list.
class Driver {
public:
    // A limit on the nodes below the root, checked before an edit that adds nodes. Each step saves
    // the scene several times, so the cost of a walk grows with the scene.
    static constexpr size_t kMaxNodes = 24;

    // Everything made here is the ground the walk starts from. The model lists begin empty, so the
    // setup has to leave the history empty too, or the first count check fails.
    Driver(const Options& options) : options_(options), random_(options.seed) {
        global_.CreateDefaultScene();
        // A word's sorting of the tree is no part of its record.
        global_.GetEditingState()->treeSortFlags[QorStructGlobal::kSortAutomatic] = 0;
        if (options_.words)
            AddSources();
        if (options_.words && options_.sceneTools)
            AddEditableQuads();
        // The transforms are brought up to date before Run saves its first scene; Edit does the
        // same after each edit, so the saved scenes are all taken in the same settled state.
        global_.GetWorld()->GetRoot()->UpdateTransform();
        global_.GetHistory().SetDepth(options.depth);
        // The model keeps its own copy of the depth, to foretell how many records a full list will
        // hold and how many a lower depth will drop.
        depth_ = options.depth;
    }

    // Draws what each step does: out of 100 about 55 are edits, 23 undos, 19 redos and 3 depth
    // changes, the last left idle unless asked for. An undo or redo with an empty list, or an edit
    // that found nothing to work on, still takes its step but is not counted among the edits,
    // undos or redos.
    Result Run() {
        Result result;
        const auto start = std::chrono::steady_clock::now();
        // Kept through the walk, because the full undo at the end is measured against it.
        const Scene first = SaveScene();
        for (int64_t step = 0; step < options_.steps && failure_.empty(); ++step) {
            step_ = step;
            const int roll = random_.Below(100);
            if (roll < 55) {
                if (Edit())
                    ++result.edits;
            } else if (roll < 78) {
                if (Undo())
                    ++result.undos;
            } else if (roll < 97) {
                if (Redo())
                    ++result.redos;
            } else if (options_.changeDepth) {
                ChangeDepth();
                ++result.depthChanges;
            }
            // Done after idle and refused steps as well, so that an edit that pushed a record and
            // then reported failure is caught at its own step, before a later undo would compare
            // with the wrong scene.
            CheckCounts();
            result.steps = step + 1;
        }
        // The end of a walk that held: forward to the newest scene, back as far as the records go,
        // forward again. Each single step is compared on the way by Undo and Redo; the comparisons
        // here add the two far ends.
        if (failure_.empty()) {
            // The final scene is the one at the far end of the redo list.
            step_ = options_.steps;
            while (failure_.empty() && global_.GetHistory().GetRedoCount() > 0)
                Redo();
            // Taken after the redo list has run out, so it holds the newest state the history can
            // reach, not the point where the random steps happened to stop.
            const Scene last = SaveScene();
            while (failure_.empty() && global_.GetHistory().GetUndoCount() > 0)
                Undo();
            // Reported even when it is false, since dropped records can make the start unreachable
            // without anything being wrong. Whether that counts as a failure is decided below.
            if (failure_.empty())
                result.reachedStart = Differs(first) == -1;
            while (failure_.empty() && global_.GetHistory().GetRedoCount() > 0)
                Redo();
            if (failure_.empty() && Differs(last) != -1)
                Fail("full redo", "the scene differs from the final one");
            // With changeDepth off the start has to be reached, so a caller that turns it off must
            // give a depth that the walk's records do not outgrow; a list that dropped its oldest
            // record would end here.
            if (failure_.empty() && !options_.changeDepth && !result.reachedStart)
                Fail("full undo", "the depth kept every record but the starting scene was not reached");
        }
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.ok = failure_.empty();
        result.failure = failure_;
        return result;
    }

private:
    // --- The model of the two lists: the scene saved at each point ---

    Bytes Save() const { return undo_driver::Save(global_, options_.words); }

    // A scene of the model. A selection word changes the current transformation and records
    // nothing, so no undo gives back the current entries of the scenes saved before it: those are
    // compared without them.
    struct Scene {
        // The normalised save, with the result boxes at its end when the words are in the walk.
        Bytes bytes;
        // The value of choices_ that belongs to this scene. Equal numbers mean that no recorded
        // selection lies between two scenes, so their current entries can be compared too.
        int64_t choices = 0;
        // The links it held, by which its link ids are compared.
        LinkTable links;
    };

    // The bytes and the link table must describe the same moment, so both are read here together.
    Scene SaveScene() const { return Scene{Save(), choices_, ReadLinks(*global_.GetWorld())}; }

    // Gives -1 when the present scene matches, else a place of difference. If the selection count
    // was 2 when the scene was saved and is 3 now, both sides lose their current entries first;
    // with equal counts the entries have to match as well.
    long Differs(const Scene& scene) const {
        const LinkTable links = ReadLinks(*global_.GetWorld());
        if (scene.choices == choices_)
            return FirstDifferenceUpToLinks(Save(), links, scene.bytes, scene.links);
        return FirstDifferenceUpToLinks(WithoutCurrentEntries(Save()), links, WithoutCurrentEntries(scene.bytes),
                                        scene.links);
    }

    // The first failure is kept and later ones are ignored: once the scene and the model have
    // parted, what follows is a consequence. Run's loops stop as soon as this text is no longer
    // empty.
    void Fail(const std::string& action, const std::string& what) {
        if (failure_.empty())
            failure_ = "step " + std::to_string(step_) + " (" + action + "): " + what;
    }

    // Catches an edit that pushed no record or two, and a history that dropped other records than
    // the model did, even where the scene itself still looks right.
    void CheckCounts() {
        QorHistoryManager& history = global_.GetHistory();
        if (failure_.empty() && (history.GetUndoCount() != static_cast<int>(undoScenes_.size()) ||
                                 history.GetRedoCount() != static_cast<int>(redoScenes_.size())))
            Fail(last_, "the lists hold " + std::to_string(history.GetUndoCount()) + " and " +
                            std::to_string(history.GetRedoCount()) + " records, the model " +
                            std::to_string(undoScenes_.size()) + " and " + std::to_string(redoScenes_.size()));
    }

    // Compares after an undo or a redo, and reports the stretch that differs. The decision is made
    // with link ids and selections allowed for, but the dump and the byte range are taken from the
    // plain saves, so the range may take in words that the comparison accepts.
    void Expect(const Scene& scene, const char* which) {
        const long at = Differs(scene);
        if (at >= 0) {
            // Just the first failure is dumped; a later one would write over the files that show
            // the cause.
            if (failure_.empty())
                DumpWhenAsked(Save(), scene.bytes);
            Fail(last_, std::string("the scene differs from the one ") + which + " " + Where(Save(), scene.bytes));
        }
    }

    // UNDO_DRIVER_DUMP=<prefix> writes both scenes of the first difference, to compare them by hand.
    static void DumpWhenAsked(const Bytes& now, const Bytes& then) {
        // Without the variable nothing is written. With the prefix out/a the two files are
        // out/a.now and out/a.then, holding the normalised bytes, not a scene file as the engine
        // wrote it.
        const char* prefix = std::getenv("UNDO_DRIVER_DUMP");
        if (prefix == nullptr)
            return;
        for (const auto& [suffix, bytes] : {std::pair{".now", &now}, std::pair{".then", &then}}) {
            std::ofstream out(std::string(prefix) + suffix, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        }
    }

    // Where two saved scenes differ: past the file's length word, which any difference changes,
    // up to the end of the differing stretch counted from the back.
    static std::string Where(const Bytes& now, const Bytes& then) {
        // Compares from the front and then from the back. With 100 bytes now and 104 then, a first
        // difference at byte 40 and the last 30 bytes alike, the text says from byte 40 to byte 70
        // (of 100, then 104).
        const size_t common = now.size() < then.size() ? now.size() : then.size();
        size_t first = common;
        for (size_t i = 8; i < common; ++i) {
            if (now[i] != then[i]) {
                first = i;
                break;
            }
        }
        size_t suffix = 0;
        // Stops at the shorter length, so that neither index runs below zero when one scene is a
        // tail of the other.
        while (suffix < common && now[now.size() - 1 - suffix] == then[then.size() - 1 - suffix])
            ++suffix;
        return "from byte " + std::to_string(first) + " to byte " + std::to_string(now.size() - suffix) + " (of " +
               std::to_string(now.size()) + ", then " + std::to_string(then.size()) + ")";
    }

    // Steps the engine and the model back together. It goes by the model's list; CheckCounts has
    // made sure at the end of the step before that the engine's list is as long.
    bool Undo() {
        if (undoScenes_.empty())
            return false;
        // The description is read before the step, because afterwards the record is no longer the
        // newest one on the undo list.
        last_ = "undo " + global_.GetHistory().GetUndoAt(0)->GetDescription().ToStdString();
        Log();
        // The scene is saved before the engine undoes: it is what a later redo has to bring back.
        // Saved afterwards it would be the older scene, and each redo would be compared with the
        // wrong one.
        redoScenes_.push_back(SaveScene());
        global_.GetHistory().Undo();
        Expect(undoScenes_.back(), "before the edit");
        undoScenes_.pop_back();
        return true;
    }

    // The mirror of Undo: the scene before the redo goes to the undo list, and the last redo scene
    // is what the engine must now show.
    bool Redo() {
        if (redoScenes_.empty())
            return false;
        last_ = "redo " + global_.GetHistory().GetRedoAt(0)->GetDescription().ToStdString();
        Log();
        undoScenes_.push_back(SaveScene());
        global_.GetHistory().Redo();
        Expect(redoScenes_.back(), "the undo left");
        redoScenes_.pop_back();
        return true;
    }

    // A lower depth drops the oldest undo records beyond it and every redo record; a higher one
    // keeps everything.
    void ChangeDepth() {
        // The 8 stands twice, so it comes up in two of six draws. The small depths make the list
        // overflow soon, the large ones let it grow again.
        static constexpr int32_t kDepths[] = {2, 8, 8, 32, 64, 256};
        const int32_t depth = kDepths[random_.Below(6)];
        last_ = "depth " + std::to_string(depth);
        Log();
        global_.GetHistory().SetDepth(depth);
        // For a change from 32 to 8 with 20 undo scenes, the 12 oldest go and the 8 newest stay,
        // and the redo scenes go in any case. An equal or higher depth leaves both lists as they
        // are.
        if (depth < depth_) {
            if (undoScenes_.size() > static_cast<size_t>(depth))
                undoScenes_.erase(undoScenes_.begin(), undoScenes_.end() - depth);
            redoScenes_.clear();
        }
        depth_ = depth;
    }

    // --- Edits ---

    // Runs one edit, which must push exactly one record; the model takes the scene before it.
    bool Edit() {
        // Plain functions, not pointers to members, which the sanitizer build misreads.
        using Edits = std::vector<std::pair<const char*, bool (*)(Driver&)>>;
        // Each entry is equally likely, so one that stands twice has twice the weight. An edit
        // returns false when it finds nothing to work on, and must do so before it has pushed a
        // record: the model would not take that record in.
        static const Edits kEdits = {
            {"create", [](Driver& d) { return d.Create(); }},
            {"delete", [](Driver& d) { return d.Delete(); }},
            {"rename", [](Driver& d) { return d.Rename(); }},
            {"color", [](Driver& d) { return d.Colour(); }},
            {"parent", [](Driver& d) { return d.Parent(); }},
            {"key", [](Driver& d) { return d.Key(); }},
            {"key", [](Driver& d) { return d.Key(); }},
            {"trAdd", [](Driver& d) { return d.StackAdd(); }},
            {"trRemove", [](Driver& d) { return d.StackRemove(); }},
            {"trMove", [](Driver& d) { return d.StackMove(); }},
            {"trEnable", [](Driver& d) { return d.StackEnable(); }},
            {"parameter", [](Driver& d) { return d.Parameter(); }},
            {"parameter", [](Driver& d) { return d.Parameter(); }},
            {"lightfx", [](Driver& d) { return d.LightFX(); }},
        };
        // The words, as a menu or a script runs them, after the edits made as the commands make them.
        static const Edits kWithWords = [] {
            // Starts from a copy of the plain edits, so walks with words mix both ways of editing.
            // An entry whose option is off returns false before it draws anything, but keeps its
            // place in the table and so leaves the odds of the others unchanged.
            Edits edits = kEdits;
            edits.insert(
                edits.end(),
                {
                    {"copy", [](Driver& d) { return d.CopyWord(); }},
                    {"group", [](Driver& d) { return d.GroupWord(); }},
                    {"swap", [](Driver& d) { return d.SwapWord(); }},
                    {"collapse", [](Driver& d) { return d.CollapseWord(); }},
                    {"delete", [](Driver& d) { return d.DeleteWord(); }},
                    {"delete", [](Driver& d) { return d.DeleteWord(); }},
                    {"transform", [](Driver& d) { return d.TransformWord(); }},
                    {"transform", [](Driver& d) { return d.TransformWord(); }},
                    {"tr", [](Driver& d) { return d.StackWord(); }},
                    {"tr", [](Driver& d) { return d.StackWord(); }},
                    {"tr", [](Driver& d) { return d.StackWord(); }},
                    {"freezexform", [](Driver& d) { return d.FreezeWordWhenAsked(); }},
                    // The tools only with --tools, so that the walks of the other seeds stay as
                    // they were.
                    {"tool xform", [](Driver& d) { return d.options_.sceneTools && d.ToolXFormEdit(); }},
                    {"tool align", [](Driver& d) { return d.options_.sceneTools && d.ToolAlignEdit(); }},
                    {"tool array cubic", [](Driver& d) { return d.options_.sceneTools && d.ToolArrayCubicEdit(); }},
                    {"tool array circular",
                     [](Driver& d) { return d.options_.sceneTools && d.ToolArrayCircularEdit(); }},
                    {"tool spacing", [](Driver& d) { return d.options_.sceneTools && d.ToolSpacingEdit(); }},
                    {"tool merge", [](Driver& d) { return d.options_.sceneTools && d.ToolMergeEdit(); }},
                    {"tool boolean", [](Driver& d) { return d.options_.sceneTools && d.ToolBooleanEdit(); }},
                    {"surface properties",
                     [](Driver& d) { return d.options_.sceneTools && d.SurfacePropertiesEdit(); }},
                    {"surface attach", [](Driver& d) { return d.options_.sceneTools && d.SurfaceAttachEdit(); }},
                    {"surface delete", [](Driver& d) { return d.options_.sceneTools && d.SurfaceDeleteEdit(); }},
                    {"surface detach", [](Driver& d) { return d.options_.sceneTools && d.SurfaceDetachEdit(); }},
                    {"surface channel", [](Driver& d) { return d.options_.sceneTools && d.SurfaceChannelEdit(); }},
                });
            return edits;
        }();
        const Edits& table = options_.words ? kWithWords : kEdits;
        // Drawn apart from the table, so that the walks without them stay as they were.
        static const Edits::value_type kCurvesEdit{"curves edit", [](Driver& d) { return d.CurvesEdit(); }};
        // The order of the conditions matters: the extra number is drawn only when both options
        // are on, so other walks do not lose a draw here. With them on, one edit in six goes to
        // the curves.
        const bool curves = options_.words && options_.curvesEdits && random_.Below(6) == 0;
        const auto& edit =
            curves ? kCurvesEdit : table[static_cast<size_t>(random_.Below(static_cast<int>(table.size())))];
        // Saved before anything is touched, for two uses: it becomes the target of this edit's
        // undo, and through editBefore_ the words and tools use it to show that a refusal changed
        // nothing.
        Scene before = SaveScene();
        const int count = global_.GetHistory().GetUndoCount();
        // Points at the local scene for the length of the call, so that ChooseTransformation can
        // replace it with one taken after its selection. It is cleared right after, before the
        // scene can go out of scope.
        editBefore_ = &before;
        last_ = edit.first;
        // The edit may put its exact command line into last_, which then stands in the log and in
        // a failure text in place of the table's name.
        const bool edited = edit.second(*this);
        editBefore_ = nullptr;
        // Nothing was recorded, so the model stays as it is, with its redo scenes: a refused edit
        // must not cost the redo list.
        if (!edited)
            return false;
        Log();
        global_.GetWorld()->GetRoot()->UpdateTransform();
        // A full list drops its oldest record as the new one comes.
        const int expected = count + 1 < depth_ ? count + 1 : depth_;
        if (global_.GetHistory().GetUndoCount() != expected) {
            Fail(last_, "the edit left " + std::to_string(global_.GetHistory().GetUndoCount()) + " records, not " +
                            std::to_string(expected));
            return false;
        }
        // The same steps the history takes for a new record: the scene joins the undo list, the
        // oldest falls out beyond the depth, and the redo list ends, because its records start
        // from a scene that is no longer the present one.
        undoScenes_.push_back(before);
        if (static_cast<int32_t>(undoScenes_.size()) > depth_)
            undoScenes_.erase(undoScenes_.begin());
        redoScenes_.clear();
        return true;
    }

    void Log() const {
        if (options_.verbose)
            std::printf("%lld %s\n", static_cast<long long>(step_), last_.c_str());
    }

    // Lists a node before its children and siblings in their order, without the starting node
    // itself. That fixed order is what makes a random index mean the same node in each run of a
    // seed.
    void Collect(QorWorldNode* node, std::vector<QorWorldNode*>& nodes) const {
        for (int i = 0; i < node->GetChildCount(); ++i) {
            QorWorldNode* child = node->GetChild(i);
            nodes.push_back(child);
            Collect(child, nodes);
        }
    }

    // Every node of the tree below the root, filtered.
    QorWorldNode* Pick(const std::function<bool(QorWorldNode*)>& fits) {
        std::vector<QorWorldNode*> nodes;
        Collect(global_.GetWorld()->GetRoot(), nodes);
        std::vector<QorWorldNode*> fitting;
        for (QorWorldNode* node : nodes) {
            if (fits(node))
                fitting.push_back(node);
        }
        return fitting.empty() ? nullptr
                               : fitting[static_cast<size_t>(random_.Below(static_cast<int>(fitting.size())))];
    }

    // Leaves out a node that serves as the target of another one, and a node without a parent,
    // which could neither be moved nor given a place among siblings.
    static bool Movable(QorWorldNode* node) {
        return node->GetTargetMode() != QorWorldNode::kTargetTarget && node->GetParent() != nullptr;
    }

    // True if at least one transform track holds a key. Colour tracks are not looked at: they do
    // not move the node. An empty track place is passed over.
    static bool Keyed(QorWorldNode* node) {
        const QorAnimatable& tracks = node->GetTransform();
        for (int i = 0; i < tracks.GetCount(); ++i) {
            if (tracks.GetAt(i) != nullptr && tracks.GetAt(i)->GetKeyCount() > 0)
                return true;
        }
        return false;
    }

    // An Object node with at least one stack entry. The edits treat entry 0 as the constructor,
    // and so add, move and remove from index 1 on.
    static bool HasConstructedStack(QorWorldNode* node) {
        return node->GetKind() == QorWorldNode::kKindObject && node->GetStack().GetCount() > 0;
    }

    // The counter is shared by all bases and never goes back, neither for an undo nor for a
    // refused edit, so Group 7 and Box 8 may follow each other and no made name comes twice.
    QorString NewName(const char* base) { return QorString(base) + " " + QorString(std::to_string(++names_).c_str()); }

    // A group, an Object made by a cube or a plane constructor, or a light, under the root.
    bool Create() {
        QorWorld* world = global_.GetWorld();
        QorWorldNode* root = world->GetRoot();
        // A small scene keeps each step's saves cheap; the walk is about the edits, not the size.
        std::vector<QorWorldNode*> nodes;
        // A scene at the limit refuses before the kind is drawn; deletes and undos make room
        // again.
        Collect(root, nodes);
        if (nodes.size() >= kMaxNodes)
            return false;
        QorWorldNode* node = nullptr;
        // Two of the four draws make an Object, since the stack edits need one to work on; a group
        // and a light get one draw each.
        switch (random_.Below(4)) {
        case 0:
            node = new QorWorldNode(world, root, QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4,
                                    new QorNodeProperties());
            node->SetName(NewName("Group"));
            break;
        case 1:
        case 2: {
            node = new QorWorldNode(world, root, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                    QorNodeProperties::CreateForTag(QorNodeProperties::kTagObject));
            node->SetName(NewName("Box"));
            QorModifierStack& stack = node->GetStack();
            QorModifier* constructor =
                random_.Below(2) == 0 ? QorModifierCtrCube::Create(&stack, 0) : QorModifierCtrPlane::Create(&stack, 0);
            // The constructor is appended first and then evaluated, so that the node has its
            // result before the scene is saved again.
            stack.Append(constructor, constructor->GetDescriptor(), -1);
            stack.Evaluate();
            break;
        }
        default: {
            node = new QorWorldNode(world, root, QorWorldNode::kKindLight, QorWorldNode::kRoleLeaf, 2,
                                    QorNodeProperties::CreateForTag(QorNodeProperties::kTagLight));
            node->SetName(NewName("Light"));
            QorModifierStack& stack = node->GetStack();
            QorModifier* constructor = QorModifierCtrLight::Create(&stack, 0);
            stack.Append(constructor, constructor->GetDescriptor(), -1);
            stack.Evaluate();
            break;
        }
        }
        // Both directions are set, the parent's list of children and the node's own parent; the
        // tree walks use the first, Movable and the delete record the second.
        root->AddChild(node);
        node->SetParent(root);
        auto* record = new QorHistoryRecord(5, "Create " + node->GetName());
        record->SetNode(0, node);
        global_.GetHistory().PushUndo(record);
        return true;
    }

    // The place among the children of parent, or -1 if the node is not among them. Delete and
    // Parent store it in their records, so they have to ask before the node leaves its parent.
    static int IndexIn(const QorWorldNode* node, const QorWorldNode* parent) {
        for (int i = 0; i < parent->GetChildCount(); ++i) {
            if (parent->GetChild(i) == node)
                return i;
        }
        return -1;
    }

    // As the delete command: the record (with the node's place among its siblings) first, then the
    // node leaves the tree announced, hidden and with its links off.
    bool Delete() {
        QorWorldNode* node = Pick(Movable);
        if (node == nullptr)
            return false;
        // The name and the place are read while the node still hangs in the tree; after the delete
        // IndexIn could no longer find it.
        auto* record = new QorHistoryRecord(6, "Delete " + node->GetName());
        record->SetNode(0, node);
        record->SetInt(0, IndexIn(node, node->GetParent()));
        global_.GetHistory().PushUndo(record);
        QorNodeHierarchy::Delete(*node);
        return true;
    }

    bool Rename() {
        QorWorldNode* node = Pick([](QorWorldNode*) { return true; });
        if (node == nullptr)
            return false;
        const QorString name = NewName("Node");
        auto* record = new QorHistoryRecord(8, "Change Name to " + name);
        record->SetTarget(node);
        // The record takes the old name, so it must be filled before SetName; the new name goes
        // into the description alone.
        record->SetString(0, node->GetName());
        global_.GetHistory().PushUndo(record);
        node->SetName(name);
        return true;
    }

    // Only on a node whose colour is not keyed: a keyed colour follows its tracks.
    bool Colour() {
        QorWorldNode* node = Pick([](QorWorldNode* n) {
            const QorAnimatable& tracks = n->GetColorTracks();
            for (int i = 0; i < tracks.GetCount(); ++i) {
                if (tracks.GetAt(i)->GetKeyCount() > 0)
                    return false;
            }
            return true;
        });
        if (node == nullptr)
            return false;
        // The record carries the colour from before the change. The new one may by chance be the
        // same; the edit still counts, because it pushed its record.
        auto* record = new QorHistoryRecord(9, "Change Color of " + node->GetName());
        record->SetTarget(node);
        record->SetDependencyLink(0, node->GetColor());
        global_.GetHistory().PushUndo(record);
        // Each part is one of 0, 0.25, 0.5, 0.75 and 1, all exact as floats, so a restored colour
        // can be compared bit for bit.
        node->SetColor(QorColor(static_cast<float>(random_.Value(0.0, 0.25, 5)),
                                static_cast<float>(random_.Value(0.0, 0.25, 5)),
                                static_cast<float>(random_.Value(0.0, 0.25, 5)), 1.0f));
        return true;
    }

    // As the parent command: into a group or the root that is neither the node, below it, nor its
    // parent already; the record keeps where the node was.
    bool Parent() {
        QorWorldNode* node = Pick(Movable);
        if (node == nullptr)
            return false;
        QorWorldNode* root = global_.GetWorld()->GetRoot();
        std::vector<QorWorldNode*> parents;
        // The root is offered as a new parent unless the node lies there already; a move to the
        // same parent would be a record without a change.
        if (node->GetParent() != root)
            parents.push_back(root);
        std::vector<QorWorldNode*> nodes;
        Collect(root, nodes);
        // A node moved below itself would cut its whole subtree off from the root, so descendants
        // of the node are left out as well as the node itself.
        for (QorWorldNode* candidate : nodes) {
            if (candidate->GetRole() == QorWorldNode::kRoleGroup && candidate != node &&
                candidate != node->GetParent() && !candidate->IsDescendantOf(node))
                parents.push_back(candidate);
        }
        if (parents.empty())
            return false;
        QorWorldNode* to = parents[static_cast<size_t>(random_.Below(static_cast<int>(parents.size())))];
        // Kept in a variable, because after SetParent the node itself names the new parent, while
        // the old one still has to drop it from its list.
        QorWorldNode* from = node->GetParent();
        auto* record = new QorHistoryRecord(11, "Move " + node->GetName() + " to " + to->GetName());
        record->SetNode(0, node);
        record->SetNode(1, to);
        record->SetNode(2, from);
        // The index is taken before the move. With children A, G and B under the root, moving B
        // into G stores 2, the place an undo has to give back.
        record->SetInt(0, IndexIn(node, from));
        global_.GetHistory().PushUndo(record);
        to->AddChild(node);
        node->SetParent(to);
        from->RemoveChildById(node->GetId(), true);
        return true;
    }

    // A key set or removed on a colour or transform track, recorded by the controller itself; the
    // scene then shows the current time again. A track's first key keys the value shown, as the
    // key command does, so that every keyed value is its track's value at the current time.
    bool Key() {
        QorWorldNode* node = Pick([](QorWorldNode*) { return true; });
        if (node == nullptr)
            return false;
        // Chooses evenly between the two tables of the node, then a track within it. An empty
        // table or track place ends the edit before anything is recorded.
        QorAnimatable& table = random_.Below(2) == 0 ? static_cast<QorAnimatable&>(node->GetColorTracks())
                                                     : static_cast<QorAnimatable&>(node->GetTransform());
        if (table.GetCount() == 0)
            return false;
        QorController* track = table.GetAt(random_.Below(table.GetCount()));
        if (track == nullptr)
            return false;
        const int keys = track->GetKeyCount();
        // The record comes before the change and after the last refusal. From here on the edit has
        // to return true.
        track->RecordChangeForUndo();
        // A track without keys gets its first one from the shown value. Otherwise one draw in
        // three removes a key, and the rest insert one at a time of 0, 10 and so on up to 100 with
        // a value from 0 to 1 in eighths.
        if (keys == 0) {
            track->SetKeyAtCurrentTime();
        } else if (random_.Below(3) == 0) {
            track->RemoveKeyAt(random_.Below(keys));
        } else {
            const float time = static_cast<float>(random_.Value(0.0, 10.0, 11));
            track->InsertKey(QorControllerKey(time, random_.Value(0.0, 0.125, 9)));
        }
        // The time is set to what it already was, so that the changed tracks are applied to the
        // nodes. Without it the scene saved next would still show the values from before the key.
        const double now = global_.GetAnimation()->GetCurrentTime();
        global_.SetTime(now);
        global_.GetWorld()->ApplyAtTime(now);
        return true;
    }

    // Gives a stack entry other than the constructor and, through the reference, its node; null if
    // no Object has more than one entry, and then the node is null too.
    QorModifier* PickDeformer(QorWorldNode*& node) {
        node = Pick([](QorWorldNode* n) { return HasConstructedStack(n) && n->GetStack().GetCount() > 1; });
        if (node == nullptr)
            return nullptr;
        QorModifierStack& stack = node->GetStack();
        // With four entries the draw gives 1, 2 or 3, never 0.
        return stack.GetEntry(1 + random_.Below(stack.GetCount() - 1))->modifier;
    }

    // As trAdd: a Bend or an XForm inserted after the constructor at a random place.
    bool StackAdd() {
        QorWorldNode* node = Pick(HasConstructedStack);
        if (node == nullptr)
            return false;
        QorModifierStack& stack = node->GetStack();
        QorModifier* modifier =
            random_.Below(2) == 0 ? QorModifierBend::Create(&stack, 0) : QorModifierXForm::Create(&stack, 0);
        // With three entries the place is 1, 2 or 3, where 3 puts the modifier at the end. Place 0
        // is never drawn, since it belongs to the constructor.
        stack.Insert(modifier, modifier->GetDescriptor(), 1 + random_.Below(stack.GetCount()), -1);
        stack.Evaluate();
        auto* record = new QorHistoryRecord(20, "Transformation Add - " + modifier->GetName());
        record->SetTarget(node);
        record->SetId(0, modifier->GetId());
        global_.GetHistory().PushUndo(record);
        return true;
    }

    bool StackRemove() {
        QorWorldNode* node = nullptr;
        QorModifier* modifier = PickDeformer(node);
        if (modifier == nullptr)
            return false;
        QorModifierStack& stack = node->GetStack();
        // The record takes the modifier itself and its index, both while it is still in the stack;
        // an undo needs the index to put it back in the same place.
        auto* record = new QorHistoryRecord(21, "Transformation Remove - " + modifier->GetName());
        record->SetTarget(node);
        record->SetModifier(0, modifier);
        record->SetId(0, stack.IndexOf(modifier));
        global_.GetHistory().PushUndo(record);
        // The modifier lets go of its sources and is hidden before it leaves the stack, and the
        // stack is evaluated last, so the shown result no longer contains it.
        modifier->UnlinkSources();
        modifier->SetHidden(true);
        stack.Remove(modifier);
        stack.Evaluate();
        return true;
    }

    // Up or down among the deformers; the constructor stays first.
    bool StackMove() {
        QorWorldNode* node = nullptr;
        QorModifier* modifier = PickDeformer(node);
        if (modifier == nullptr)
            return false;
        QorModifierStack& stack = node->GetStack();
        const int index = stack.IndexOf(modifier);
        const bool up = random_.Below(2) == 0;
        // In a stack of three the modifier at 1 can only go down and the one at 2 only up: index 0
        // is the constructor's, and there is nothing below the last. The refusal comes before the
        // record.
        if ((up && index < 2) || (!up && index + 1 >= stack.GetCount()))
            return false;
        auto* record = new QorHistoryRecord(
            up ? 24 : 25,
            QorString(up ? "Transformation Move Up - " : "Transformation Move Down - ") + modifier->GetName());
        record->SetTarget(node);
        record->SetId(0, modifier->GetId());
        global_.GetHistory().PushUndo(record);
        if (up)
            stack.MoveUp(modifier);
        else
            stack.MoveDown(modifier);
        stack.Evaluate();
        return true;
    }

    bool StackEnable() {
        QorWorldNode* node = nullptr;
        QorModifier* modifier = PickDeformer(node);
        if (modifier == nullptr)
            return false;
        // The edit flips the present state, so it always changes something, and the record's kind
        // and text say which way it went.
        const bool enable = !modifier->IsEnabled();
        auto* record = new QorHistoryRecord(
            enable ? 28 : 29,
            QorString(enable ? "Transformation Enable - " : "Transformation Disable - ") + modifier->GetName());
        record->SetTarget(node);
        record->SetId(0, modifier->GetId());
        global_.GetHistory().PushUndo(record);
        modifier->SetEnabled(enable);
        node->GetStack().Evaluate();
        return true;
    }

    // A deformer's parameter, recorded by the modifier as its panel does.
    bool Parameter() {
        QorWorldNode* node = nullptr;
        QorModifier* modifier = PickDeformer(node);
        if (modifier == nullptr)
            return false;
        // The modifier records its state before the change, so this must stand ahead of the
        // setters. A modifier of neither class below is recorded and evaluated but keeps its
        // parameters, and still counts as an edit.
        modifier->RecordUndo();
        if (auto* bend = dynamic_cast<QorModifierBend*>(modifier)) {
            // One parameter at a time: an angle from -90 to 90 in steps of 15, a direction from 0
            // to 330 in steps of 30, or a radius from 0.5 to 4. The radius starts above zero.
            switch (random_.Below(3)) {
            case 0:
                bend->SetAngle(random_.Value(-90.0, 15.0, 13));
                break;
            case 1:
                bend->SetDirection(random_.Value(0.0, 30.0, 12));
                break;
            default:
                bend->SetRadius(random_.Value(0.5, 0.5, 8));
                break;
            }
        } else if (auto* xform = dynamic_cast<QorModifierXForm*>(modifier)) {
            const QorVector v(random_.Value(-2.0, 0.5, 9), random_.Value(-2.0, 0.5, 9), random_.Value(-2.0, 0.5, 9),
                              0.0);
            if (random_.Below(2) == 0)
                xform->SetTranslate(v);
            else
                xform->SetRotate(v);
        }
        node->GetStack().Evaluate();
        return true;
    }

    // A light's effect settings, recorded as the light-effect window records them.
    bool LightFX() {
        QorWorldNode* node = Pick(
            [](QorWorldNode* n) { return n->GetKind() == QorWorldNode::kKindLight && n->GetStack().GetCount() > 0; });
        if (node == nullptr)
            return false;
        // Entry 0 is taken for the light's constructor; the cast and the check of the light itself
        // refuse the edit before a record is made.
        auto* constructor = dynamic_cast<QorModifierCtrLight*>(node->GetStack().GetEntry(0)->modifier);
        if (constructor == nullptr || constructor->GetLight() == nullptr)
            return false;
        QorLight& light = *constructor->GetLight();
        // The record is made from the light as it is now, so it has to be pushed before SetFields
        // below.
        global_.GetHistory().PushUndo(QorLightFXHistory::MakeRecord(node, constructor->GetId(), light));
        // A set of fields is read, one of them changed and the whole set written back, so the
        // others keep their values.
        QorLightFX::Fields f = light.GetEffects().GetFields();
        switch (random_.Below(3)) {
        case 0:
            f.glowType = random_.Below(QorLightFX::kEffectTypeCount);
            break;
        case 1:
            f.glowIntensity = random_.Value(0.0, 0.5, 8);
            break;
        default:
            f.haloSize = random_.Value(0.05, 0.05, 8);
            break;
        }
        light.GetEffects().SetFields(f);
        node->GetStack().Evaluate();
        return true;
    }

    // --- Words, carried out through the command manager as a menu or a script runs them ---

    void SelectOnly(const QorWorldNode* node) { global_.GetSelection().SelectOnly(node->GetId()); }

    // True when the word was done and pushed its record. A word refused, or done with nothing to
    // record, must leave the scene as it was.
    bool RunWord(const std::string& line) {
        // From here the failure text and the log name the full command line, with its arguments.
        last_ = line;
        // A full list keeps its length: the newest record tells.
        const QorHistoryRecord* newest = global_.GetHistory().GetUndoAt(0);
        QorString answer;
        // A word can be carried out and still record nothing, so both its answer and a new newest
        // record are asked for before the edit counts.
        const bool done = global_.GetScriptManager().ExecuteWithResult(QorString(line.c_str()), answer);
        if (done && global_.GetHistory().GetUndoAt(0) != newest)
            return true;
        // The saves are compared as they are, without allowing for links or selections: a refused
        // word has no reason to touch either. Outside Edit there is no earlier scene, and the
        // check is left out.
        if (editBefore_ != nullptr && FirstDifference(Save(), editBefore_->bytes) != -1)
            Fail(line, "the word changed the scene without a record (" + answer.ToStdString() + ")");
        return false;
    }

    // Counts the nodes below the root afresh at each call, the same set that Pick chooses from, so
    // the limit holds for undone and redone nodes too.
    size_t NodeCount() {
        std::vector<QorWorldNode*> nodes;
        Collect(global_.GetWorld()->GetRoot(), nodes);
        return nodes.size();
    }

    bool CopyWord() {
        QorWorldNode* node = Pick(Movable);
        // Reckons with the node and its direct children. With 20 nodes, copying one that has 3
        // children comes to 24 and is allowed; with 4 children it is refused.
        if (node == nullptr || NodeCount() + 1 + static_cast<size_t>(node->GetChildCount()) > kMaxNodes)
            return false;
        SelectOnly(node);
        return RunWord("copy");
    }

    bool GroupWord() {
        QorWorldNode* node = Pick([](QorWorldNode* n) {
            return Movable(n) &&
                   (n->GetKind() == QorWorldNode::kKindObject || n->GetKind() == QorWorldNode::kKindGroup);
        });
        // The new group takes one place, so the scene has to be below the limit.
        if (node == nullptr || NodeCount() >= kMaxNodes)
            return false;
        SelectOnly(node);
        // The made name contains a space, as in Group 12, so it is put in quotes to reach the word
        // as one argument.
        return RunWord("group \"" + NewName("Group").ToStdString() + "\"");
    }

    // Needs a node with a sibling after it; the last child of a parent is not picked.
    bool SwapWord() {
        QorWorldNode* node = Pick([](QorWorldNode* n) { return Movable(n) && n->GetNextSibling() != nullptr; });
        if (node == nullptr)
            return false;
        SelectOnly(node);
        return RunWord("swap");
    }

    // Picks groups with exactly one child, the case the word is tried on here.
    bool CollapseWord() {
        QorWorldNode* node = Pick([](QorWorldNode* n) {
            return Movable(n) && n->GetRole() == QorWorldNode::kRoleGroup && n->GetChildCount() == 1;
        });
        if (node == nullptr)
            return false;
        SelectOnly(node);
        if (options_.verbose)
            std::printf("  collapse %s of %s (child %s)\n", node->GetName().ToStdString().c_str(),
                        node->GetParent()->GetName().ToStdString().c_str(),
                        node->GetChild(0)->GetName().ToStdString().c_str());
        return RunWord("collapse");
    }

    // Any node but the root, sources and dependents among them.
    bool DeleteWord() {
        QorWorldNode* node = Pick(Movable);
        if (node == nullptr)
            return false;
        SelectOnly(node);
        return RunWord("delete");
    }

    // A drag in a view: its record first, as the view pushes it, then the node moved, turned or
    // scaled by the word (which records nothing of its own); or the transform words that record.
    bool TransformWord() {
        // Not yet lights and cameras, whose targets do not follow the drag's undo, nor keyed nodes
        // or groups (whose subtree may hold keyed nodes), which the next time applied moves back.
        QorWorldNode* node = Pick([](QorWorldNode* n) {
            return Movable(n) && n->GetKind() != QorWorldNode::kKindLight &&
                   n->GetKind() != QorWorldNode::kKindCamera && n->GetKind() != QorWorldNode::kKindGroup && !Keyed(n);
        });
        if (node == nullptr)
            return false;
        SelectOnly(node);
        // Three of the five draws are drags, one is resetxform and one does nothing.
        const int choice = random_.Below(5);
        if (choice < 3 && options_.dragWords == false)
            return false;
        if (choice == 3)
            return RunWord("resetxform");
        if (choice == 4)
            return false;
        // The words stand in the order of the choice, which is also used below to set the range of
        // the numbers.
        static const char* const kWords[] = {"move", "rotate", "scale"};
        static const char* const kModes[] = {"", " world", " local"};
        // Moves take values from -2 to 1.5 in halves, turns from -2 to 103 in steps of 15, and
        // scales from 0.5 to 4, so that no scale is zero or negative.
        const double low = choice == 2 ? 0.5 : -2.0;
        const double step = choice == 1 ? 15.0 : 0.5;
        char line[160];
        std::snprintf(line, sizeof line, "%s <%g, %g, %g>%s", kWords[choice], random_.Value(low, step, 8),
                      random_.Value(low, step, 8), random_.Value(low, step, 8), kModes[random_.Below(3)]);
        // The record has to hold the transform from before the word runs. It is already pushed
        // when the word is tried, so a refused word cannot be passed over as in RunWord and is a
        // failure of the walk.
        global_.GetHistory().PushUndo(QorTransformUndo::MakeRecord("XForm Rotate " + node->GetName(), {node}));
        last_ = line;
        QorString answer;
        if (!global_.GetScriptManager().ExecuteWithResult(QorString(line), answer))
            Fail(line, "the word was refused: " + answer.ToStdString());
        return true;
    }

    // Not lights and cameras, whose targets do not follow the undo of a transform, nor keyed nodes
    // or groups (whose subtree may hold keyed nodes), which the next time applied moves back.
    static bool Placeable(QorWorldNode* n) {
        return Movable(n) && n->GetKind() != QorWorldNode::kKindLight && n->GetKind() != QorWorldNode::kKindCamera &&
               n->GetKind() != QorWorldNode::kKindGroup && !Keyed(n);
    }

    // Only with --freeze, so that the walks of the other seeds stay as they were.
    bool FreezeWordWhenAsked() { return options_.freezeWord && FreezeWord(); }

    // Works on nodes that stay where a transform puts them. RunWord judges the outcome, so a word
    // with nothing to freeze is a refused edit.
    bool FreezeWord() {
        QorWorldNode* node = Pick(Placeable);
        if (node == nullptr)
            return false;
        SelectOnly(node);
        return RunWord("freezexform");
    }

    // --- The scene tools, as their dialogs run them: made on the selection, set, computed, and
    // deleted, which keeps the result as one undo step ---

    QorSceneToolContext ToolContext() {
        // The tool works on the current selection, so each edit below selects its node before it
        // builds a tool.
        return {global_.GetWorld(), &global_.GetSelection(), &global_.GetHistory(), nullptr};
    }

    // A tool that kept nothing must have left the scene as it was.
    bool Recorded(const QorHistoryRecord* newest) {
        // Has to be asked after the tool is gone where the tool keeps its result on deletion; the
        // inner blocks in the edits below end the tool's life for that. The pointer of the newest
        // record is compared, as in RunWord, because a full list does not get longer.
        if (global_.GetHistory().GetUndoAt(0) != newest)
            return true;
        if (editBefore_ != nullptr && FirstDifference(Save(), editBefore_->bytes) != -1)
            Fail(last_, "the tool changed the scene without a record");
        return false;
    }

    static bool ObjectSource(QorWorldNode* n) {
        return Movable(n) && n->GetRole() == QorWorldNode::kRoleLeaf && n->GetKind() == QorWorldNode::kKindObject;
    }

    // The copying tools place each copy by its transform: a keyed copy would go back to its
    // tracks at the next time applied.
    static bool UnkeyedObjectSource(QorWorldNode* n) { return ObjectSource(n) && !Keyed(n); }

    bool ToolXFormEdit() {
        QorWorldNode* node = Pick(Placeable);
        if (node == nullptr)
            return false;
        SelectOnly(node);
        // Read after the selection and before the tool exists, so that a record from either the
        // computing or the deletion counts as this edit's.
        const QorHistoryRecord* newest = global_.GetHistory().GetUndoAt(0);
        {
            QorToolXForm tool(ToolContext());
            tool.space = random_.Below(2);
            tool.translationX = random_.Value(-2.0, 0.5, 9);
            tool.translationY = random_.Value(-2.0, 0.5, 9);
            tool.rotationZ = random_.Value(-90.0, 15.0, 13);
            // One factor for the three axes, between 50 and 150 in steps of 25.
            tool.scaleX = tool.scaleY = tool.scaleZ = random_.Value(50.0, 25.0, 5);
            tool.Compute();
        }
        return Recorded(newest);
    }

    bool ToolAlignEdit() {
        QorWorldNode* node = Pick(Placeable);
        QorWorldNode* target = Pick(Movable);
        // The two picks are independent and may meet on one node. The edit is then refused, not
        // drawn again, which keeps the number of draws small and the loop out of it.
        if (node == nullptr || target == nullptr || target == node)
            return false;
        SelectOnly(node);
        const QorHistoryRecord* newest = global_.GetHistory().GetUndoAt(0);
        {
            QorToolAlign tool(ToolContext());
            tool.targetId = target->GetId();
            tool.space = random_.Below(2);
            tool.alignX = static_cast<uint8_t>(random_.Below(2));
            tool.alignY = static_cast<uint8_t>(random_.Below(2));
            // The third axis is always on, so the tool has at least one axis to align even when
            // the two draws give 0.
            tool.alignZ = 1;
            tool.targetPoint = random_.Below(4);
            tool.sourcePoint = random_.Below(4);
            tool.orientZ = static_cast<uint8_t>(random_.Below(2));
            tool.Compute();
        }
        return Recorded(newest);
    }

    bool ToolArrayCubicEdit() {
        QorWorldNode* node = Pick(UnkeyedObjectSource);
        const int32_t across = 2 + random_.Below(2);
        const int32_t up = 1 + random_.Below(2);
        // Counts a place for each cell and one for a group, whether or not a group is drawn later:
        // 18 nodes and an array of 3 by 2 come to 25, more than 24, and are refused.
        if (node == nullptr || NodeCount() + static_cast<size_t>(across * up) + 1 > kMaxNodes)
            return false;
        SelectOnly(node);
        const QorHistoryRecord* newest = global_.GetHistory().GetUndoAt(0);
        {
            QorToolArrayCubic tool(ToolContext());
            tool.count = {across, up, 1};
            // A turn of 0, 15, 30 or 45 for each step, on one axis.
            tool.rotationStep[0] = {0.0, 0.0, random_.Value(0.0, 15.0, 4)};
            tool.createGroup = static_cast<uint8_t>(random_.Below(2));
            tool.groupName = NewName("Array");
            tool.Compute();
        }
        return Recorded(newest);
    }

    bool ToolArrayCircularEdit() {
        QorWorldNode* node = Pick(UnkeyedObjectSource);
        const int32_t count = 2 + random_.Below(3);
        // The same reckoning as for the cubic array: 2 to 4 copies and one possible group must fit
        // below the limit.
        if (node == nullptr || NodeCount() + static_cast<size_t>(count) + 1 > kMaxNodes)
            return false;
        SelectOnly(node);
        const QorHistoryRecord* newest = global_.GetHistory().GetUndoAt(0);
        {
            QorToolArrayCircular tool(ToolContext());
            tool.count = count;
            tool.radius = random_.Value(1.0, 0.5, 5);
            tool.axis = random_.Below(3);
            tool.createGroup = static_cast<uint8_t>(random_.Below(2));
            tool.groupName = NewName("Ring");
            tool.Compute();
        }
        return Recorded(newest);
    }

    // With align, the source itself moves onto the curve's start, within the same step.
    bool ToolSpacingEdit() {
        QorWorldNode* node = Pick(UnkeyedObjectSource);
        // The curve is looked for by the tool's own test, so whatever the tool could follow may be
        // picked. Without one the edit is refused.
        QorWorldNode* curve = Pick([](QorWorldNode* n) { return QorToolSpacing::FindCurve(n) != nullptr; });
        const int32_t count = 1 + random_.Below(3);
        if (node == nullptr || curve == nullptr || NodeCount() + static_cast<size_t>(count) + 1 > kMaxNodes)
            return false;
        SelectOnly(node);
        const QorHistoryRecord* newest = global_.GetHistory().GetUndoAt(0);
        {
            QorToolSpacing tool(ToolContext());
            tool.curveNodeId = curve->GetId();
            tool.count = count;
            tool.align = static_cast<uint8_t>(random_.Below(2));
            tool.followRotation = static_cast<uint8_t>(random_.Below(2));
            tool.createGroup = static_cast<uint8_t>(random_.Below(2));
            tool.groupName = NewName("Spacing");
            tool.Compute();
            // Printed within the block, because the tool's align setting is read and the tool is
            // deleted at the block's end.
            if (options_.verbose)
                std::printf("  spacing %s along %s, align %d, %d copies\n", node->GetName().ToStdString().c_str(),
                            curve->GetName().ToStdString().c_str(), tool.align, count);
        }
        return Recorded(newest);
    }

    // Two Object nodes made into a new one; both stay.
    bool PickTwoObjects(QorWorldNode*& a, QorWorldNode*& b) {
        // Picking the same node twice refuses the edit, as does a full scene, since the result
        // needs a place of its own.
        a = Pick(ObjectSource);
        b = Pick(ObjectSource);
        return a != nullptr && b != nullptr && a != b && NodeCount() < kMaxNodes;
    }

    bool ToolMergeEdit() {
        QorWorldNode* a = nullptr;
        QorWorldNode* b = nullptr;
        if (!PickTwoObjects(a, b))
            return false;
        SelectOnly(a);
        const QorHistoryRecord* newest = global_.GetHistory().GetUndoAt(0);
        // No inner block here: Recorded runs while the tool is still alive, so the record has to
        // come from Execute itself.
        QorToolMerge tool(ToolContext());
        tool.AddSource(b);
        tool.transformSources = static_cast<uint8_t>(random_.Below(2));
        tool.name = NewName("Merged");
        tool.Execute();
        return Recorded(newest);
    }

    bool ToolBooleanEdit() {
        QorWorldNode* a = nullptr;
        QorWorldNode* b = nullptr;
        if (!PickTwoObjects(a, b))
            return false;
        SelectOnly(a);
        const QorHistoryRecord* newest = global_.GetHistory().GetUndoAt(0);
        {
            QorToolBoolean tool(ToolContext());
            tool.SetOperandB(b->GetId());
            tool.operation = random_.Below(3);
            tool.name = NewName("Boolean");
            tool.Compute();
        }
        return Recorded(newest);
    }

    // --- The surface tools, on the records of an editable node as its Surfaces page selects them ---

    class PickedSurfaces : public QorSurfaceSelection {
    public:
        int32_t GetSelectedCount() const override { return static_cast<int32_t>(records.size()); }
        // An index outside the list gives null, so a tool that counts too far gets no stray
        // pointer.
        QorSurfaceInfo* GetSelected(int index) const override {
            return index >= 0 && index < GetSelectedCount() ? records[static_cast<size_t>(index)] : nullptr;
        }
        // Empties the list instead of filling it again: a tool that asks for a rebuild after
        // changing the records is left without pointers to records that may be gone.
        void Rebuild() override { records.clear(); }
        void UpdateSurfaceList() override {}
        // Pointers into the node's own list, not owned here. The object lives within one edit, so
        // they need not outlast a later change.
        std::vector<QorSurfaceInfo*> records;
    };

    // The count is asked for as well, because PickSurfaces draws at least one record and could not
    // do so from an empty list.
    static bool HasEditableSurfaces(QorWorldNode* n) {
        return Movable(n) && QorSurfaceTool::GetEditableObject(*n) != nullptr && n->GetSurfaceInfos().GetCount() > 0;
    }

    // An editable node and up to most of its records, distinct, in a random order.
    QorWorldNode* PickSurfaces(PickedSurfaces& picked, int most) {
        QorWorldNode* node = Pick(HasEditableSurfaces);
        if (node == nullptr)
            return nullptr;
        QorSurfaceInfoList& records = node->GetSurfaceInfos();
        std::vector<QorSurfaceInfo*> all;
        for (int i = 0; i < records.GetCount(); ++i)
            all.push_back(records.GetAt(i));
        // With most at 3 and four records, 1 to 3 are taken; with two records, 1 or 2. The smaller
        // of the two numbers keeps the loop below from running out of records.
        const int count = 1 + random_.Below(most < static_cast<int>(all.size()) ? most : static_cast<int>(all.size()));
        for (int i = 0; i < count; ++i) {
            const size_t at = static_cast<size_t>(random_.Below(static_cast<int>(all.size())));
            picked.records.push_back(all[at]);
            // A drawn record leaves the list of candidates, which is what keeps the picks
            // distinct.
            all.erase(all.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return node;
    }

    bool SurfacePropertiesEdit() {
        PickedSurfaces picked;
        QorWorldNode* node = PickSurfaces(picked, 3);
        if (node == nullptr)
            return false;
        const QorHistoryRecord* newest = global_.GetHistory().GetUndoAt(0);
        QorSurfaceToolProperties tool(&node->GetSurfaceInfos(), &picked, nullptr);
        // Drawn for each case, even those that do not use it. A switch that already stands at this
        // value may leave nothing to record; Recorded then checks that nothing changed.
        const int32_t on = random_.Below(2);
        switch (random_.Below(6)) {
        case 0:
            tool.SetName(NewName("Surface"));
            break;
        case 1:
            // One of -1, -2 and -3.
            tool.SetMaterial(-1 - random_.Below(3));
            break;
        case 2:
            tool.SetSmoothShading(on);
            break;
        case 3:
            tool.SetFlipNormals(on);
            break;
        case 4:
            tool.SetDoubleSided(on);
            break;
        default:
            tool.SetShowAsBox(on);
            break;
        }
        return Recorded(newest);
    }

    bool SurfaceAttachEdit() {
        PickedSurfaces picked;
        QorWorldNode* node = PickSurfaces(picked, 3);
        if (node == nullptr)
            return false;
        const QorHistoryRecord* newest = global_.GetHistory().GetUndoAt(0);
        QorSurfaceToolAttachSurfacesPoly tool(&node->GetSurfaceInfos(), &picked, nullptr);
        // One of the modes 0, 1 and 2. Neighbouring quads of the starting node share the positions
        // along their common edge, so there are points that can meet.
        tool.weldMode = random_.Below(3);
        tool.Attach();
        return Recorded(newest);
    }

    bool SurfaceDeleteEdit() {
        PickedSurfaces picked;
        QorWorldNode* node = PickSurfaces(picked, 2);
        if (node == nullptr)
            return false;
        const QorHistoryRecord* newest = global_.GetHistory().GetUndoAt(0);
        // As with the other surface tools, the check runs while the tool still lives, so the
        // record has to come from the call and not from the tool's end.
        QorSurfaceToolDeleteSurfaces tool(&node->GetSurfaceInfos(), &picked, nullptr);
        tool.Delete();
        return Recorded(newest);
    }

    bool SurfaceDetachEdit() {
        PickedSurfaces picked;
        // The limit is tested first, since the detached surfaces get a node of their own; a full
        // scene makes no draw here.
        QorWorldNode* node = NodeCount() < kMaxNodes ? PickSurfaces(picked, 2) : nullptr;
        if (node == nullptr)
            return false;
        const QorHistoryRecord* newest = global_.GetHistory().GetUndoAt(0);
        QorSurfaceToolDetachSurfaces tool(&node->GetSurfaceInfos(), &picked, nullptr);
        tool.newNodeName = NewName("Detached");
        tool.Detach();
        return Recorded(newest);
    }

    bool SurfaceChannelEdit() {
        PickedSurfaces picked;
        QorWorldNode* node = PickSurfaces(picked, 1);
        if (node == nullptr)
            return false;
        const QorHistoryRecord* newest = global_.GetHistory().GetUndoAt(0);
        QorSurfaceToolUVWMapping tool(&node->GetSurfaceInfos(), &picked, nullptr);
        const int32_t from = random_.Below(4);
        // The added 1 to 3 never comes round to the start, so source and target differ: from
        // channel 3 the targets are 0, 1 and 2.
        tool.CopyChannel(from, (from + 1 + random_.Below(3)) % 4);
        return Recorded(newest);
    }

    // The "tr" words that push a record, on the current transformation of the node's stack.
    bool StackWord() {
        QorWorldNode* node = Pick(HasConstructedStack);
        if (node == nullptr)
            return false;
        static const char* const kLines[] = {"trAdd Bend", "trAdd Twist", "trRemove",   "trEnable -toggle",
                                             "trMoveUp",   "trMoveDown",  "trCollapse", "trCollapseAll"};
        SelectOnly(node);
        // A selection word followed by no record must not stay: no undo would give back the
        // current transformation it chose.
        const int32_t current = node->GetStack().GetCurrentEntryId();
        if (random_.Below(2) == 0)
            ChooseTransformation(node);
        const int32_t chosen = node->GetStack().GetCurrentEntryId();
        // Nine choices for eight lines: 8 is the rename, which needs a fresh name and so cannot
        // stand in the table.
        const int choice = random_.Below(9);
        if (options_.verbose)
            std::printf("  on %s%s\n", node->GetName().ToStdString().c_str(),
                        node->GetDependencies().GetOutgoingCount() > 0 ? ", which depends on other nodes" : "");
        bool done = false;
        if (choice == 8)
            done = RunWord("trRename \"" + NewName("Stage").ToStdString() + "\"");
        else
            done = RunWord(kLines[choice]);
        // By now RunWord has compared the refused word with the scene taken after the selection;
        // putting the entry back earlier would make that comparison fail.
        if (!done) {
            node->GetStack().SetCurrentEntryId(current);
        } else if (chosen != current) {
            // The selection stays, under a record whose undo returns to the chosen entry. The new
            // number goes to the scene before the edit too: from 2 to 3, older scenes keep 2 and
            // are compared without current entries, while this one is compared in full.
            ++choices_;
            if (editBefore_ != nullptr)
                editBefore_->choices = choices_;
        }
        return done;
    }

    // The selection words change the current transformation and record nothing: the undo of the
    // edit that follows gives back the one chosen. The scene before the edit is taken after them.
    void ChooseTransformation(QorWorldNode* node) {
        const QorHistoryRecord* newest = global_.GetHistory().GetUndoAt(0);
        const int choice = random_.Below(3);
        // The index is drawn within the stack, so it may also name the entry that is current
        // already; StackWord then sees no change.
        std::string line = choice == 0 ? "trSelectNext"
                           : choice == 1
                               ? "trSelectPrev"
                               : "trSelectIndex " + std::to_string(random_.Below(node->GetStack().GetCount()));
        QorString answer;
        // Whether the word was done is not asked, for example when there is no next entry.
        // StackWord compares the entry ids before and after instead.
        global_.GetScriptManager().ExecuteWithResult(QorString(line.c_str()), answer);
        if (global_.GetHistory().GetUndoAt(0) != newest)
            Fail(line, "a selection word pushed a record");
        // The earlier save still has the old current entry. Without a fresh one, a refused stack
        // word would seem to have changed the scene, and an undo would be compared with a
        // selection it cannot give back.
        if (editBefore_ != nullptr)
            *editBefore_ = SaveScene();
    }

    // --- The curves editor's edits, on the Curves node as the editor makes them: the record of
    // the whole Curves (kind 66) first, then the change, the derived data and the node's stack ---

    bool CurvesEdit() {
        // Found by name, so the edit is refused while the node is deleted or carries another name.
        QorWorldNode* node = global_.GetWorld()->FindNodeByName("Profile", false);
        QorCurves* curves = node != nullptr ? QorEditableResource::FindCurves(*node) : nullptr;
        if (curves == nullptr || curves->GetCurveCount() == 0)
            return false;
        QorCurve& curve = *curves->GetCurve(random_.Below(curves->GetCurveCount()));
        const int32_t count = curve.GetControlPointCount();
        if (count == 0)
            return false;
        static constexpr const char* kActions[] = {"Move", "Add Point", "Select", "Insert Knot"};
        const int action = random_.Below(4);
        // Pushed after the last refusal and before the change; the four names match the cases of
        // the switch below by their index.
        curves->RecordUndo(kActions[action]);
        switch (action) {
        case 0: {
            QorControlPoint* point = curve.GetControlPointPtr(random_.Below(count));
            point->x += random_.Value(-2.0, 0.5, 9);
            point->y += random_.Value(-2.0, 0.5, 9);
            break;
        }
        case 1: {
            QorControlPoint point;
            point.SetPosition(QorVector(random_.Value(-3.0, 0.5, 13), random_.Value(-3.0, 0.5, 13), 0.0, 1.0));
            curve.AddControlPoint(point);
            // A new control point changes the number of knots a curve needs, so the knots are made
            // anew first and the spans after them.
            curve.RebuildKnots();
            curve.RebuildSpans();
            break;
        }
        case 2:
            curve.SetFlags(curve.GetFlags() ^ QorControlPoint::kFlagSelected);
            // The same flag bit is flipped on the curve and on one of its points, so drawing the
            // same point again takes the flag off.
            curve.GetControlPointPtr(random_.Below(count))->flags ^= QorControlPoint::kFlagSelected;
            break;
        default: {
            const int32_t knots = curve.GetKnotCount();
            // The knot goes in at 0.37 of the last knot's value, so for a last knot of 2 at 0.74.
            // If the curve takes no knot it stays as it is; the record is pushed already and the
            // edit still counts.
            if (knots > 0 && curve.InsertKnot(curve.KnotValueAt(knots - 1) * 0.37, 1)) {
                curve.RebuildKnots();
                curve.RebuildSpans();
            }
            break;
        }
        }
        // Marked as changed before the stack is evaluated, in the order the editor uses, so that
        // the evaluation meets the new curve.
        curves->SetChanged(true);
        node->GetStack().Evaluate();
        return true;
    }

    // A lathe on a Curves node and a node that follows the Curves node by a constraint: deleting
    // the source must carry its dependents along, and undoing the delete bring them back.
    void AddSources() {
        QorWorld* world = global_.GetWorld();
        QorWorldNode* root = world->GetRoot();
        auto* profile = new QorWorldNode(world, root, QorWorldNode::kKindCurves, QorWorldNode::kRoleLeaf, 18,
                                         QorNodeProperties::CreateForTag(QorNodeProperties::kTagCurves));
        profile->SetName("Profile");
        root->AddChild(profile);
        auto* curvesCtr = static_cast<QorModifierCtrCurves*>(QorModifierCtrCurves::Create(&profile->GetStack(), 0));
        profile->GetStack().Append(curvesCtr, curvesCtr->GetDescriptor(), -1);
        // The constructor is in the stack before the curves are made, and the curves are in the
        // manager before the constructor gets them as its resource.
        QorCurves* curves = QorModifierCtrCurves::CreateCurves(profile);
        global_.GetResourceManager().Add(curves);
        curvesCtr->SetResource(curves);
        auto* curve = new QorCurve();
        curve->SetDegree(1);
        curve->SetKnotType(QorCurve::kClampedKnots);
        for (const QorVector& p :
             {QorVector(1.0, 0.0, 0.0, 1.0), QorVector(2.0, 1.0, 0.0, 1.0), QorVector(1.0, 2.0, 0.0, 1.0)}) {
            QorControlPoint point;
            point.SetPosition(p);
            curve->AddControlPoint(point);
        }
        curve->RebuildKnots();
        curves->AddCurve(curve);
        profile->GetStack().Evaluate();

        auto* lathe = new QorWorldNode(world, root, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                       QorNodeProperties::CreateForTag(QorNodeProperties::kTagObject));
        lathe->SetName("Lathe");
        root->AddChild(lathe);
        auto* latheCtr = static_cast<QorModifierCtrLathePoly*>(QorModifierCtrLathePoly::Create(&lathe->GetStack(), 0));
        lathe->GetStack().Append(latheCtr, latheCtr->GetDescriptor(), -1);
        // The source is named by its id after the lathe's constructor is in the stack, and the
        // profile has been evaluated by then, so the lathe's first evaluation has a curve to turn.
        latheCtr->SetSourceNode(QorModifierCtrLathePoly::kFirst, profile->GetId());
        lathe->GetStack().Evaluate();

        auto* follower = new QorWorldNode(world, root, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                          QorNodeProperties::CreateForTag(QorNodeProperties::kTagObject));
        follower->SetName("Follower");
        root->AddChild(follower);
        QorModifier* cube = QorModifierCtrCube::Create(&follower->GetStack(), 0);
        follower->GetStack().Append(cube, cube->GetDescriptor(), -1);
        follower->GetStack().Evaluate();
        auto* offset =
            static_cast<QorConstrainNodeOffset*>(QorConstrainNodeOffset::Create(&follower->GetConstraints()));
        follower->GetConstraints().Append(offset);
        // The follower is tied to the profile by id and kept 3 away along the second axis, which
        // gives the profile a second kind of dependent beside the lathe.
        offset->SetTarget(profile->GetId());
        offset->SetOffset(0.0, 3.0, 0.0);
        // A record dropped by the depth would otherwise destroy a deleted source, and with it the
        // links of its dependents: a change of the scene that no edit or undo makes.
        for (QorWorldNode* node : {profile, lathe, follower}) {
            // One extra reference for each, given back by the destructor of Held.
            node->AddRef();
            held_.nodes.push_back(node);
        }
    }

    // An editable node of four unit quads in a row, each its own surface; the channels differ so
    // that a channel copy changes the scene.
    void AddEditableQuads() {
        QorWorld* world = global_.GetWorld();
        QorWorldNode* root = world->GetRoot();
        auto* node = new QorWorldNode(world, root, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                      QorNodeProperties::CreateForTag(QorNodeProperties::kTagObject));
        node->SetName("Editable");
        root->AddChild(node);
        auto* constructor =
            static_cast<QorModifierCtrCollapsed*>(QorModifierCtrCollapsed::Create(&node->GetStack(), 0));
        node->GetStack().Append(constructor, constructor->GetDescriptor(), -1);
        auto* object = new QorObject(world, node->GetId());
        QorSurfaceInfoList& records = node->GetSurfaceInfos();
        for (int q = 0; q < 4; ++q) {
            auto* mesh = new QorSurfacePolygonal(&records);
            const std::string name = "Quad " + std::to_string(q);
            // The list gives the id for the new record and the mesh takes it, which ties each
            // surface to its own record.
            mesh->SetSurfaceInfoId(records.Add(new QorSurfaceInfo(&records, QorSurface::kPolygonal, name.c_str())));
            // Room for what is filled in below: four vertices, two triangles and one face.
            mesh->AllocateMesh(4, 2, 1, 0, 0);
            for (int i = 0; i < 4; ++i) {
                // Vertices 0 to 3 go round the quad: for q = 2 they are at (2, 0), (3, 0), (3, 1)
                // and (2, 1) in x and z. The next quad starts at x = 3 with vertices of its own.
                const double x = q + (i == 1 || i == 2 ? 1.0 : 0.0);
                const double z = i >= 2 ? 1.0 : 0.0;
                QorPolyVertex& vertex = mesh->GetVertices()[static_cast<size_t>(i)];
                vertex.Set(QorVector(x, 0.0, z, 1.0), QorVector(0, 1, 0, 0), static_cast<float>(x),
                           static_cast<float>(z), 0.0f);
                // Starts at 1 and leaves channel 0 alone; each further channel gets its own number
                // as u, so no two of them hold the same values.
                for (int c = 1; c < QorPolyVertex::kChannelCount; ++c)
                    vertex.uvw[c].u = static_cast<float>(c);
            }
            // Both triangles run so that their cross product points along positive y, the same way
            // as the normal given to the vertices.
            mesh->GetTriangles()[0].Set(0, 2, 1);
            mesh->GetTriangles()[1].Set(0, 3, 2);
            mesh->GetFaces()[0].SetQuad(0, 1, 2, 3, 0, 1);
            mesh->UpdateMesh(0);
            mesh->ComputeVertexNormals();
            object->AddSurface(mesh);
        }
        // The object is handed over once its four surfaces are in it; linking them to the node and
        // setting the resource come before the evaluation that shows them.
        global_.GetResourceManager().Add(object);
        object->LinkSurfacesToNode();
        constructor->SetResource(object);
        node->GetStack().Evaluate();
    }

    Options options_;
    Random random_;
    // Declared ahead of the members that refer to it, since members are built in this order and
    // destroyed in the reverse one.
    QorEngine engine_;
    QorGlobal& global_ = engine_.GetGlobal();
    // Built on the global before the constructor's body runs, so the command handlers are there by
    // the time a word is executed.
    QorCommandHandlers handlers_{global_};
    // Released before the engine goes.
    struct Held {
        // Must hold just nodes for which AddRef was called, one entry for each call, as the
        // destructor releases each entry once.
        std::vector<QorWorldNode*> nodes;
        ~Held() {
            for (QorWorldNode* node : nodes)
                node->Release();
        }
    } held_;
    // The scene before the running edit, or null outside one; it belongs to Edit's stack frame.
    Scene* editBefore_ = nullptr;
    // Oldest scene first. The last one is what the next undo must give, and the front is what goes
    // when the depth is exceeded.
    std::vector<Scene> undoScenes_;
    std::vector<Scene> redoScenes_;
    // How many selection words changed a current transformation so far.
    int64_t choices_ = 0;
    // The depth last given to the history; ChangeDepth compares with it to tell a lower depth from
    // a higher one.
    int32_t depth_ = 0;
    int64_t step_ = 0;
    int names_ = 0;
    // What the driver did last, for the log and for failure texts written after the action is
    // over.
    std::string last_;
    // Empty while the walk holds; its being empty is also what Run reports as success.
    std::string failure_;
};

} // namespace

// Each call builds an engine and a model of its own, so runs share no scene or history, and the
// result is complete before the driver is destroyed.
Result Run(const Options& options) {
    Driver driver(options);
    return driver.Run();
}

} // namespace undo_driver
