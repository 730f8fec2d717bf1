// The environment's undo record: a copy of values and keys taken before an edit, given back by
// performing it, with the opposite record holding the edited state.

#include "scene/QorEnviormentHistory.h"

#include "core/GlobalBusGuard.h"
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorStructEnviorment.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every kind of value the environment keeps, changed from its reset state.
void EditEnviorment(QorStructEnviorment& environment) {
    environment.SetFogColor(0.1f, 0.2f, 0.3f, 0.4f);
    environment.SetBackgroundColor(0.9f, 0.8f, 0.7f, 0.6f);
    environment.SetFogHalfDistance(3.5);
    environment.SetFogTranslucency(0.25);
    environment.SetFogFilter(0.75);
    environment.SetFogGroundAxis(2);
    environment.SetFogAxisFadeThreshold(1.5);
    environment.SetFogAxisFadeRatio(0.5);
    environment.SetMediaMaterialId(7);
    environment.SetMediaIor(1.333);
    environment.SetBackgroundTextureId(4);
    // The key gives the edit something beyond plain values: the filter track holds 0 keys after
    // the undo and 1 after the redo.
    environment.Find(QorString("Fog Filter"))->SetKeyAtCurrentTime();
}

TEST(QorEnviormentHistory, TheKindIsNamed) {
    EXPECT_TRUE(QorEnviormentHistory::Handles(76));
    EXPECT_FALSE(QorEnviormentHistory::Handles(75));
    // The number after 76 has no name of its own and reads as "Undefined".
    EXPECT_EQ(QorHistoryManager::GetKindName(76).ToStdString(), "Enviorment Change");
    EXPECT_EQ(QorHistoryManager::GetKindName(77).ToStdString(), "Undefined");
}

TEST(QorEnviormentHistory, PerformingGivesBackTheCopyAndTheOppositeHoldsTheEdit) {
    vantor_test::GlobalBusGuard bus;
    QorStructEnviorment live;
    QorStructEnviorment reset;
    // The record has to be made before the edit, because it copies the environment as it stands.
    // Made later, it would hold the edited values and performing it would undo nothing.
    std::unique_ptr<QorHistoryRecord> record(QorEnviormentHistory::MakeRecord(live));
    ASSERT_EQ(record->GetKind(), 76);
    EXPECT_EQ(record->GetDescription().ToStdString(), "Enviorment Change");
    EditEnviorment(live);
    // The edited state is kept in a second environment, since performing the record overwrites the
    // live one. The two checks below prove that the copy matches and that the edit really differs
    // from a reset environment.
    QorStructEnviorment edited;
    QorEnviormentHistory::CopyValues(live, edited);
    ASSERT_TRUE(QorEnviormentHistory::SameValues(live, edited));
    ASSERT_FALSE(QorEnviormentHistory::SameValues(live, reset));
    QorController* const filter = live.Find(QorString("Fog Filter"));

    std::unique_ptr<QorHistoryRecord> opposite(QorEnviormentHistory::Perform(*record, live));
    ASSERT_NE(opposite, nullptr);
    EXPECT_TRUE(QorEnviormentHistory::SameValues(live, reset));
    // The live tracks stay the same objects: bound controls keep them.
    EXPECT_EQ(live.Find(QorString("Fog Filter")), filter);
    EXPECT_EQ(filter->GetKeyCount(), 0);

    // The record handed back by the first call is performed in turn, which redoes the edit, and it
    // yields a further record for the next undo.
    std::unique_ptr<QorHistoryRecord> again(QorEnviormentHistory::Perform(*opposite, live));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(QorEnviormentHistory::SameValues(live, edited));
    EXPECT_EQ(filter->GetKeyCount(), 1);
}

TEST(QorEnviormentHistory, ARecordWithoutACopyChangesNothing) {
    QorStructEnviorment live;
    EditEnviorment(live);
    QorStructEnviorment before;
    QorEnviormentHistory::CopyValues(live, before);
    // This record has the right kind and text but was not built by MakeRecord, so it carries no
    // values. Perform answers with null and leaves the environment as it was.
    QorHistoryRecord empty(76, QorString("Enviorment Change"));
    EXPECT_EQ(QorEnviormentHistory::Perform(empty, live), nullptr);
    EXPECT_TRUE(QorEnviormentHistory::SameValues(live, before));
}

} // namespace
