#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"

#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

// FindById answers from the list's id index, LastIndexOfName from its name index; these hold both to
// the plain walk of the list in order (the first record with the id, the last with the name) through
// every change a list goes through.
namespace {

int32_t HighestId(const QorSurfaceInfoList& list) {
    int32_t highest = list.GetNextId();
    for (int i = 0; i < list.GetCount(); ++i)
        highest = std::max(highest, list.GetAt(i)->GetId());
    return highest;
}

// The names records are given: a few alike but for case, the empty one, the names records start with.
const char* const kNames[] = {"Added", "Start", "Replacing", "Side", "side", "Top", ""};

// Every name of kNames and every name a record has: the last index by the walk, the same name compared
// with operator== as the words did before the index.
void ExpectNameAnswersAsTheWalk(const QorSurfaceInfoList& list, const std::string& where) {
    std::vector<QorString> names(std::begin(kNames), std::end(kNames));
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetAt(i)->GetName());
    for (const QorString& name : names) {
        int32_t walked = -1;
        for (int i = 0; i < list.GetCount(); ++i) {
            if (list.GetAt(i)->GetName() == name)
                walked = i;
        }
        ASSERT_EQ(list.LastIndexOfName(name), walked) << where << ", last index of name \"" << name.ToStdString()
                                                      << "\"";
    }
}

// Every id the list holds or ever gave, a few beyond and -1. The walk's answers are gathered in one
// pass (the first record met with each id), which is the walk for each id at once.
// LastIndexOfId is held to the same walk's last index with each id.
void ExpectIndexAnswersAsTheWalk(const QorSurfaceInfoList& list, const std::string& where) {
    std::map<int32_t, QorSurfaceInfo*> walked;
    std::map<int32_t, int32_t> lastIndex;
    for (int i = 0; i < list.GetCount(); ++i) {
        walked.try_emplace(list.GetAt(i)->GetId(), list.GetAt(i));
        lastIndex[list.GetAt(i)->GetId()] = i;
    }
    for (int32_t id = -2; id <= HighestId(list) + 2; ++id) {
        const auto found = walked.find(id);
        ASSERT_EQ(list.FindById(id), found != walked.end() ? found->second : nullptr) << where << ", id " << id;
        const auto last = lastIndex.find(id);
        ASSERT_EQ(list.LastIndexOfId(id), last != lastIndex.end() ? last->second : -1)
            << where << ", last index of id " << id;
    }
    ExpectNameAnswersAsTheWalk(list, where);
}

enum Op {
    kAdd,
    kRemove,
    kRemoveByIds,
    kTakeAndPutBack,
    kCopyFrom,
    kReload,
    kReplaceInPlace,
    kRenumber,
    kRename,
    kRecordCopied,
    kRecordLoaded,
    kOpCount
};

const char* const kOpNames[kOpCount] = {"add",      "remove",           "remove by ids", "take and put back",
                                        "copy from", "reload",          "replace in place", "renumber",
                                        "rename",   "record copied over", "record loaded"};

struct Case {
    const char* name;
    uint32_t seed;
    // Relative weight of each Op.
    std::vector<int> weights;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// A record's id set directly, with the list's index left to notice: often one the list already
// holds, so that duplicates arise.
int32_t SomeId(std::mt19937& random, const QorSurfaceInfoList& list) {
    std::uniform_int_distribution<int32_t> pick(-1, HighestId(list) + 1);
    return pick(random);
}

QorString SomeName(std::mt19937& random) {
    return QorString(kNames[random() % std::size(kNames)]);
}

std::unordered_set<int32_t> SomeIds(std::mt19937& random, const QorSurfaceInfoList& list) {
    std::unordered_set<int32_t> ids;
    std::uniform_int_distribution<int> count(1, 4);
    for (int n = count(random); n > 0; --n)
        ids.insert(SomeId(random, list));
    return ids;
}

void Step(Op op, std::mt19937& random, QorSurfaceInfoList& list, QorSurfaceInfoList& other) {
    const auto index = [&](int count) { return std::uniform_int_distribution<int>(0, std::max(count - 1, 0))(random); };
    switch (op) {
    case kAdd:
        list.Add(new QorSurfaceInfo(nullptr, 1, "Added"));
        break;
    case kRemove:
        if (list.GetCount() > 0)
            list.Remove(list.GetAt(index(list.GetCount())));
        break;
    case kRemoveByIds:
        list.RemoveByIds(SomeIds(random, list));
        break;
    case kTakeAndPutBack: {
        auto taken = list.TakeByIds(SomeIds(random, list));
        ExpectIndexAnswersAsTheWalk(list, "taken out");
        // A record out of the list may change its id without the list minding.
        if (!taken.empty())
            taken.front().second->SetId(SomeId(random, list));
        ExpectIndexAnswersAsTheWalk(list, "taken out, one renumbered");
        list.InsertTaken(taken);
        break;
    }
    case kCopyFrom:
        // Either way round: the other list is a copy of this one, or this one of the other.
        if (random() % 2 == 0) {
            other.CopyFrom(nullptr, list);
            ExpectIndexAnswersAsTheWalk(other, "the copy");
        } else {
            list.CopyFrom(nullptr, other);
        }
        break;
    case kReload: {
        const std::vector<uint8_t> bytes = chunk_test::SaveBytes(list);
        ASSERT_GT(list.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), 0);
        break;
    }
    case kReplaceInPlace: {
        if (list.GetCount() == 0)
            break;
        auto* record = new QorSurfaceInfo(&list, 1, "Replacing");
        record->SetId(SomeId(random, list));
        QorSurfaceInfo* old = list.SetAt(index(list.GetCount()), record);
        ASSERT_NE(old, nullptr);
        // Out of the list, the old one's id is no longer the list's business.
        old->SetId(SomeId(random, list));
        ExpectIndexAnswersAsTheWalk(list, "replaced");
        delete old;
        break;
    }
    case kRenumber:
        if (list.GetCount() > 0)
            list.GetAt(index(list.GetCount()))->SetId(SomeId(random, list));
        break;
    case kRename:
        if (list.GetCount() > 0)
            list.GetAt(index(list.GetCount()))->SetName(SomeName(random));
        break;
    case kRecordCopied: {
        // Over a member, from another member or from a record out of the list (as an undo copies a
        // saved record back), then the id it had given back.
        if (list.GetCount() == 0)
            break;
        QorSurfaceInfo* target = list.GetAt(index(list.GetCount()));
        const int32_t id = target->GetId();
        QorSurfaceInfo outside(nullptr, 1, SomeName(random));
        target->CopyFrom(random() % 2 == 0 ? outside : *list.GetAt(index(list.GetCount())));
        target->SetId(id);
        break;
    }
    case kRecordLoaded: {
        if (list.GetCount() == 0)
            break;
        const QorSurfaceInfo saved(nullptr, 1, SomeName(random));
        const std::vector<uint8_t> bytes = chunk_test::SaveBytes(saved);
        ASSERT_GT(list.GetAt(index(list.GetCount()))->Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), 0);
        break;
    }
    default:
        break;
    }
}

class SurfaceInfoIndexAgainstTheWalk : public ::testing::TestWithParam<Case> {};

TEST_P(SurfaceInfoIndexAgainstTheWalk, AnswersAsTheWalkAfterEveryChange) {
    const Case& c = GetParam();
    std::mt19937 random(c.seed);
    std::discrete_distribution<int> pick(c.weights.begin(), c.weights.end());
    QorSurfaceInfoList list;
    QorSurfaceInfoList other;
    for (int i = 0; i < 20; ++i)
        list.Add(new QorSurfaceInfo(nullptr, 1, "Start"));
    for (int step = 0; step < 400; ++step) {
        const auto op = static_cast<Op>(pick(random));
        Step(op, random, list, other);
        ExpectIndexAnswersAsTheWalk(list, std::string("step ") + std::to_string(step) + ", " + kOpNames[op]);
        if (HasFatalFailure())
            return;
    }
    ExpectIndexAnswersAsTheWalk(other, "the other list at the end");
}

// Weights in the order add, remove, remove by ids, take and put back, copy from, reload, replace in
// place, renumber.
INSTANTIATE_TEST_SUITE_P(Changes, SurfaceInfoIndexAgainstTheWalk,
                         ::testing::Values(Case{"AddsAndRemoves", 1, {6, 4, 0, 0, 0, 0, 0, 0}},
                                           Case{"RemovalsByIds", 2, {5, 1, 3, 0, 0, 0, 0, 0}},
                                           Case{"TakenAndPutBack", 3, {5, 1, 0, 4, 0, 0, 0, 1}},
                                           Case{"CopiesBothWays", 4, {5, 1, 1, 0, 2, 0, 0, 1}},
                                           Case{"ReloadsWithDuplicates", 5, {5, 1, 1, 0, 0, 2, 0, 3}},
                                           Case{"ReplacedInPlace", 6, {5, 1, 0, 0, 0, 0, 3, 1}},
                                           Case{"RenumberedBehindTheList", 7, {4, 1, 0, 0, 0, 0, 0, 6}},
                                           Case{"EverythingMixed", 8, {6, 3, 1, 1, 1, 1, 1, 3}},
                                           // Weights go on with rename, record copied over, record loaded.
                                           Case{"Renames", 9, {4, 1, 0, 0, 0, 0, 0, 0, 8, 0, 0}},
                                           Case{"RenamesAndRemovals", 10, {4, 2, 1, 1, 0, 0, 1, 0, 6, 0, 0}},
                                           Case{"RecordsCopiedAndLoaded", 11, {4, 1, 0, 0, 0, 0, 0, 1, 2, 3, 3}},
                                           Case{"NamesThroughEveryChange", 12, {6, 3, 1, 1, 1, 1, 1, 2, 4, 2, 2}}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The changes the index must not miss, each where it would answer wrongly if it did.
TEST(QorSurfaceInfoList, RecordRenumberedDirectlyIsFoundUnderItsNewId) {
    QorSurfaceInfoList list;
    for (int i = 0; i < 4; ++i)
        list.Add(new QorSurfaceInfo(nullptr, 1, "R"));
    QorSurfaceInfo* first = list.GetAt(0);
    QorSurfaceInfo* third = list.GetAt(2);
    // The first record takes the third's id: it comes first in order, so it is the answer.
    first->SetId(3);
    EXPECT_EQ(list.FindById(3), first);
    EXPECT_EQ(list.FindById(1), nullptr);
    // Given back, the third is the first with id 3 again.
    first->SetId(1);
    EXPECT_EQ(list.FindById(3), third);
    EXPECT_EQ(list.FindById(1), first);
    // A record copied over another in place takes id -1, then the id it is given (as an undo does).
    QorSurfaceInfo saved(&list, 1, "Saved");
    saved.SetId(4);
    QorSurfaceInfo* fourth = list.GetAt(3);
    fourth->CopyFrom(saved);
    EXPECT_EQ(list.FindById(4), nullptr);
    EXPECT_EQ(list.FindById(-1), fourth);
    fourth->SetId(9);
    EXPECT_EQ(list.FindById(9), fourth);
    EXPECT_EQ(list.FindById(-1), nullptr);
}

TEST(QorSurfaceInfoList, RecordsOutsideTheListLeaveItsAnswersAlone) {
    QorSurfaceInfoList list;
    for (int i = 0; i < 3; ++i)
        list.Add(new QorSurfaceInfo(nullptr, 1, "R"));
    // A clone names the list but is not in it (the undo records keep such copies).
    std::unique_ptr<QorSurfaceInfo> clone(list.GetAt(1)->Clone(&list));
    clone->SetId(2);
    clone->SetId(1);
    EXPECT_EQ(list.FindById(1), list.GetAt(0));
    EXPECT_EQ(list.FindById(2), list.GetAt(1));
    // A record taken out keeps its id and list, and is no longer found.
    auto taken = list.TakeByIds({2});
    ASSERT_EQ(taken.size(), 1u);
    taken.front().second->SetId(3);
    EXPECT_EQ(list.FindById(3), list.GetAt(1));
    EXPECT_EQ(list.FindById(2), nullptr);
    taken.front().second->SetId(2);
    list.InsertTaken(taken);
    EXPECT_EQ(list.FindById(2), list.GetAt(1));
}

TEST(QorSurfaceInfoList, ForEachWalksInOrder) {
    QorSurfaceInfoList list;
    for (int i = 0; i < 5; ++i)
        list.Add(new QorSurfaceInfo(nullptr, 1, "R"));
    list.Remove(list.GetAt(2));
    std::vector<int32_t> ids;
    list.ForEach([&](const QorSurfaceInfo* record) { ids.push_back(record->GetId()); });
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 4, 5}));
}

} // namespace

// The last index with an id follows an append made while its places are read, and a later record
// taking the id.
TEST(QorSurfaceInfoList, LastIndexOfIdFollowsAppendsAndRenumbers) {
    QorSurfaceInfoList list;
    for (int i = 0; i < 3; ++i)
        list.Add(new QorSurfaceInfo(nullptr, 1, "R"));
    EXPECT_EQ(list.LastIndexOfId(2), 1);
    EXPECT_EQ(list.LastIndexOfId(4), -1);
    list.Add(new QorSurfaceInfo(nullptr, 1, "R"));
    EXPECT_EQ(list.LastIndexOfId(4), 3);
    list.GetAt(3)->SetId(2);
    EXPECT_EQ(list.LastIndexOfId(2), 3);
    EXPECT_EQ(list.LastIndexOfId(4), -1);
    list.Remove(list.GetAt(0));
    EXPECT_EQ(list.LastIndexOfId(2), 2);
    EXPECT_EQ(list.LastIndexOfId(1), -1);
}
