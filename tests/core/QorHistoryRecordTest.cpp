/*
 * Checks how a history record stores values and objects in indexed slots and what it does with
 * held objects on overwriting, on null and at its end. Small probe classes write their label to a
 * shared journal when they are destroyed, so a test can read both the number and the order of
 * destructions. Tests that watch lifetimes put the record in an inner block and look at journal,
 * reference counts or counters after it closes. Resources and the target are held by reference
 * count, resource copies and animatables are deleted, and a controller is deleted only if marked.
 */
#include "core/QorHistoryRecord.h"

#include "core/QorAnimatable.h"
#include "core/QorController.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "core/QorResourceParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// A counted object that notes its destruction (the last release).
class Counted : public QorBaseClass {
public:
    Counted(const char* name, Journal* journal) : label_(name), journal_(journal) {}
    // Nothing is deleted here, so a Counted can live on the stack and its counter can still be
    // read after the last release. With a null journal only the counter changes.
    void Destroy() override {
        ++destroyed;
        if (journal_ != nullptr)
            journal_->push_back(label_);
    }
    int GetBaseKind() const override { return 0; }
    QorString GetBaseName() const override { return "QorProbe"; }
    int destroyed = 0;

private:
    std::string label_;
    Journal* journal_;
};

class LoggedResource : public QorResource {
public:
    LoggedResource(const char* name, Journal* journal)
        : QorResource(kTexture, name, nullptr, -1, nullptr), label_(name), journal_(journal) {}
    // The journal is used without a null check and has to outlive the resource, which is why the
    // tests declare it first.
    ~LoggedResource() override { journal_->push_back(label_); }

private:
    std::string label_;
    Journal* journal_;
};

class LoggedBlock : public QorResourceParameters {
public:
    LoggedBlock(const char* name, Journal* journal) : label_(name), journal_(journal) {}
    ~LoggedBlock() override { journal_->push_back(label_); }

private:
    std::string label_;
    Journal* journal_;
};

class LoggedTable : public QorAnimatable {
public:
    LoggedTable(const char* name, Journal* journal) : label_(name), journal_(journal) {}
    ~LoggedTable() override { journal_->push_back(label_); }

private:
    std::string label_;
    Journal* journal_;
};

// The caller owns the returned controller until it hands it to an owner or deletes it.
QorController* Track(const char* name) {
    return new QorController(name, QorController::kTypeDouble, 0, 0, nullptr, 0, 0, 0, 1, 0, 10, 0);
}

TEST(QorHistoryRecord, StartsEmpty) {
    QorHistoryRecord record(41, "Constrain Change - Pin");
    EXPECT_EQ(record.GetKind(), 41);
    EXPECT_EQ(record.GetDescription().ToStdString(), "Constrain Change - Pin");
    EXPECT_EQ(record.GetSequence(), 0);
    EXPECT_EQ(record.GetRedoFlag(), 0);
    EXPECT_EQ(record.GetTarget(), nullptr);
    EXPECT_EQ(record.GetNodeCount() + record.GetResourceCount() + record.GetControllerCount() + record.GetIntCount() +
                  record.GetStringCount(),
              0);
    // Reading a slot that was never filled, or a negative index, gives a default instead of
    // failing. For ids that default is -1, since 0 could be a real id.
    EXPECT_EQ(record.GetResource(0), nullptr);
    EXPECT_EQ(record.GetController(-1), nullptr);
    EXPECT_EQ(record.GetInt(3), 0);
    EXPECT_EQ(record.GetId(0), -1);
    EXPECT_EQ(record.GetFlag(0), 0);
    EXPECT_EQ(record.GetString(0).GetLength(), 0);
    EXPECT_EQ(record.GetDependencyLink(0).a, 0.0f);
}

TEST(QorHistoryRecord, SettersGrowToTheIndex) {
    QorHistoryRecord record(10, "XForm Box");
    // Index 3 in an empty list makes 3 + 1 = 4 slots, and the skipped slots 0 to 2 read as 0.
    // Writing to slot 1 later stays within those 4, so the count does not move.
    record.SetInt(3, 7);
    EXPECT_EQ(record.GetIntCount(), 4);
    EXPECT_EQ(record.GetInt(0), 0);
    EXPECT_EQ(record.GetInt(3), 7);
    record.SetInt(1, -2);
    EXPECT_EQ(record.GetIntCount(), 4);
    EXPECT_EQ(record.GetInt(1), -2);

    // Each kind of value grows separately: the flag at index 2 makes three flags, while the link
    // at index 1 makes two links.
    record.SetId(0, 12);
    record.SetFlag(2, 1);
    record.SetDependencyLink(1, QorColor(0.1f, 0.2f, 0.3f, 0.4f));
    record.SetFirstString("first");
    record.SetString(2, "third");
    EXPECT_EQ(record.GetId(0), 12);
    EXPECT_EQ(record.GetFlagCount(), 3);
    EXPECT_EQ(record.GetFlag(2), 1);
    EXPECT_EQ(record.GetDependencyLinkCount(), 2);
    EXPECT_EQ(record.GetDependencyLink(1).b, 0.3f);
    EXPECT_EQ(record.GetStringCount(), 3);
    EXPECT_EQ(record.GetString(0).ToStdString(), "first");
    EXPECT_EQ(record.GetString(1).GetLength(), 0);
    EXPECT_EQ(record.GetString(2).ToStdString(), "third");

    // A copy: changing it leaves the record's text alone.
    QorString copy = record.GetString(0);
    copy.Append("!");
    EXPECT_EQ(record.GetString(0).ToStdString(), "first");

    // A negative index is ignored on writing, so the counts stay at 4 and 3.
    record.SetInt(-1, 5);
    record.SetString(-3, "x");
    EXPECT_EQ(record.GetIntCount(), 4);
    EXPECT_EQ(record.GetStringCount(), 3);
}

// Storing over a held object used to leave its reference, or the copy, behind.
TEST(QorHistoryRecord, OverwritingReleasesOrDeletesWhatWasThere) {
    Journal journal;
    auto* first = new LoggedResource("first", &journal);
    auto* second = new LoggedResource("second", &journal);
    // This is the test's own reference. It keeps each resource alive after the record lets go, so
    // the counts can still be read: 1 for the test alone, 2 while the record holds it too.
    first->AddRef();
    second->AddRef();
    {
        QorHistoryRecord record(57, "Texture Change Properties");
        record.SetResource(0, first);
        EXPECT_EQ(first->GetRefCount(), 2);
        record.SetResource(0, second);
        EXPECT_EQ(first->GetRefCount(), 1);
        EXPECT_EQ(second->GetRefCount(), 2);
        // Storing the object already held must leave the count at 2: an extra reference would
        // never be given back, and a lost one would end the object too early.
        record.SetResource(0, second);
        EXPECT_EQ(second->GetRefCount(), 2);

        record.SetResourceCopy(0, new LoggedBlock("old copy", &journal));
        record.SetResourceCopy(0, new LoggedBlock("new copy", &journal));
        // Checked while the record still lives, so the old copy was deleted by the overwrite and
        // not by the record's end.
        EXPECT_EQ(journal, Journal{"old copy"});
    }
    EXPECT_EQ(journal, (Journal{"old copy", "new copy"}));
    EXPECT_EQ(second->GetRefCount(), 1);
    first->Release();
    second->Release();
}

// Null lets go of a slot: the agent that handed the held object over to the scene owns it now.
TEST(QorHistoryRecord, NullHandsTheHeldObjectOver) {
    Journal journal;
    auto* block = new LoggedBlock("block", &journal);
    auto* resource = new LoggedResource("resource", &journal);
    resource->AddRef();
    {
        QorHistoryRecord record(50, "Shader Change Inputs");
        record.SetResourceCopy(0, block);
        record.SetResourceCopy(0, nullptr);
        record.SetResource(0, resource);
        // Unlike storing another resource, storing null does not release. The count stays at 2,
        // and the record's reference passes to whoever took the object over.
        record.SetResource(0, nullptr);
        EXPECT_EQ(record.GetResourceCopy(0), nullptr);
        // The emptied slot still counts.
        EXPECT_EQ(record.GetResourceCount(), 1);
    }
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(resource->GetRefCount(), 2);
    delete block;
    // Two releases are needed: one for the test's AddRef, one for the reference the record left
    // behind.
    resource->Release();
    resource->Release();
    EXPECT_EQ(journal, (Journal{"block", "resource"}));
}

TEST(QorHistoryRecord, ObjectStoredTwiceIsDeletedOnce) {
    Journal journal;
    auto* table = new LoggedTable("table", &journal);
    {
        QorHistoryRecord record(10, "XForm");
        record.SetAnimatable(0, table);
        record.SetAnimatable(1, table);
        // Slot 1 still holds the table, so overwriting slot 0 must not delete it yet.
        record.SetAnimatable(0, new LoggedTable("other", &journal));
        EXPECT_TRUE(journal.empty());
    }
    // One entry for the table and one for the other object; a second delete of the table would be
    // an error.
    EXPECT_EQ(journal.size(), 2u);
}

TEST(QorHistoryRecord, TargetIsCounted) {
    Counted first("first", nullptr);
    Counted second("second", nullptr);
    // Only the first target gets a reference from the test, so it survives being replaced (2 to
    // 1). The second has the record's reference alone and is destroyed when the record ends.
    first.AddRef();
    {
        QorHistoryRecord record(18, "Properties Change of Box");
        record.SetTarget(&first);
        EXPECT_EQ(record.GetTarget(), &first);
        EXPECT_EQ(first.GetRefCount(), 2);
        record.SetTarget(&second);
        EXPECT_EQ(first.GetRefCount(), 1);
        EXPECT_EQ(second.GetRefCount(), 1);
    }
    EXPECT_EQ(second.destroyed, 1);
    EXPECT_EQ(first.destroyed, 0);
}

// Only a copy marked owned by the record is deleted with it; the live controller is the owner's.
TEST(QorHistoryRecord, ControllersAreDeletedOnlyWhenOwnedByTheRecord) {
    QorAnimatable owner;
    QorController* live = Track("Translate X");
    owner.Add(live);
    live->InsertKey(QorControllerKey(0.0f, 1.0));
    {
        QorHistoryRecord record(1, "Controller Change Translate X");
        record.SetController(0, live);
        QorController* copy = live->Clone();
        // Without this mark the record would leave the clone undeleted at its end.
        copy->SetOwnedByRecord(true);
        record.SetController(1, copy);
        EXPECT_TRUE(record.HoldsController(live));
        EXPECT_TRUE(record.HoldsController(copy));
        EXPECT_FALSE(record.HoldsController(nullptr));
        // Overwriting the live controller does not delete it.
        record.SetController(0, Track("Other"));
        EXPECT_EQ(owner.GetAt(0), live);
        // This controller is not marked, so the test has to delete it. The slot is then set to
        // null so that the record keeps no dangling pointer.
        delete record.GetController(0);
        record.SetController(0, nullptr);

        // A dying live controller is forgotten without being touched again.
        record.SetController(2, live);
        // Forgetting empties slot 2 without removing it, so the count stays 3 and the copy in slot
        // 1 keeps its place.
        record.ForgetController(live);
        EXPECT_EQ(record.GetController(2), nullptr);
        EXPECT_EQ(record.GetControllerCount(), 3);
        EXPECT_TRUE(record.HoldsController(copy));
    }
    // Reading the key after the record has ended shows that the live controller survived it.
    EXPECT_EQ(owner.GetAt(0)->GetKeyCount(), 1);
}

TEST(QorHistoryRecord, DestructionReleasesThenDeletesInOrder) {
    Journal journal;
    // No AddRef by the test here: the record's reference is the only one, so its release destroys
    // the resource and writes the journal entry.
    auto* resource = new LoggedResource("resource", &journal);
    Counted target("target", &journal);
    {
        QorHistoryRecord record(54, "Texture Key");
        // Filled in the opposite order of the destruction.
        record.SetAnimatable(0, new LoggedTable("animatable", &journal));
        record.SetResourceCopy(0, new LoggedBlock("resource copy", &journal));
        record.SetTarget(&target);
        record.SetResource(0, resource);
    }
    // Counted objects are let go first, the resource before the target; then the owned objects are
    // deleted, the resource copy before the animatable.
    EXPECT_EQ(journal, (Journal{"resource", "target", "resource copy", "animatable"}));
}

} // namespace
