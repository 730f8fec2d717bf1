// An undo step gives back only what its edit changed: a value a word set after the edit stays
// through Undo and Redo, for the transformation change records and the environment's record.

#include "engine/DeleteTestSupport.h"

#include "constructors/QorModifierCtrLight.h"
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorEnviormentHistory.h"
#include "scene/QorNodePropertiesHistory.h"
#include "scene/QorLight.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorTransformUndo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class UndoKeepsLaterValues : public delete_test::EngineWords {
protected:
    QorModifier* Current(const char* node) { return Find(node)->GetStack().GetCurrent(); }
    QorController* Track(const char* node, const char* name) {
        return Current(node)->GetAnimatable().Find(QorString(name));
    }
    static double Value(const QorController* track) {
        double value = 0.0;
        track->ReadVariable(value);
        return value;
    }
    // As a parameter page commits a field: the modifier's record, then the value written.
    void PageEdit(const char* node, const char* name, double value) {
        QorModifier* modifier = Current(node);
        modifier->RecordUndo();
        Track(node, name)->WriteVariable(value);
        modifier->GetStack()->Update();
    }
    QorStructEnviorment& Environment() { return *global.GetEnvironment(); }
    QorNodePropertiesObject& Properties(const char* node) {
        return *dynamic_cast<QorNodePropertiesObject*>(Find(node)->GetProperties());
    }
    // As a node's properties window changes its record.
    void PropertiesWindowEdit(const char* node, const std::function<void(QorNodePropertiesObject&)>& edit) {
        QorWorldNode& changed = *Find(node);
        QorNodePropertiesHistory::BeginWindowChange(global.GetHistory(), changed);
        edit(Properties(node));
        QorNodePropertiesHistory::EndWindowChange(global.GetHistory(), changed);
    }
    // As the Enviorment Setup window commits a field.
    void WindowEdit(const std::function<void(QorStructEnviorment&)>& edit) {
        QorHistoryRecord* record = QorEnviormentHistory::MakeRecord(Environment());
        edit(Environment());
        ASSERT_TRUE(QorEnviormentHistory::Close(*record, Environment()));
        global.GetHistory().PushUndo(record);
    }
};

struct TrackCase {
    std::string what;
    std::vector<std::string> setup;
    const char* node;
    const char* edited;
    double value;
    // The word run after the edit, and the track it sets with the value it gives.
    std::string word;
    const char* other;
    double otherValue;
};

TEST_F(UndoKeepsLaterValues, AWordsValueAfterAPageEditOfATransformation) {
    const std::vector<TrackCase> cases = {
        {"spot light",
         {"create lightSpot \"Lamp\"", "select \"Lamp\"", "trselectindex 0"},
         "Lamp",
         "Max Range",
         50.0,
         "trsetvalue intensity 80",
         "Intensity",
         80.0},
        {"bend",
         {"create polyCube \"Bent\"", "select \"Bent\"", "tradd bend"},
         "Bent",
         "Angle",
         45.0,
         "trsetvalue direction 30",
         "Direction",
         30.0},
    };
    for (const TrackCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& line : c.setup)
            Run(line);
        const double before = Value(Track(c.node, c.edited));
        const double otherBefore = Value(Track(c.node, c.other));
        ASSERT_NE(before, c.value);
        ASSERT_NE(otherBefore, c.otherValue);
        const int32_t steps = global.GetHistory().GetUndoCount();
        PageEdit(c.node, c.edited, c.value);
        Run(c.word);
        EXPECT_EQ(global.GetHistory().GetUndoCount(), steps + 1) << "the word records no step";
        Run("undo");
        EXPECT_EQ(Value(Track(c.node, c.edited)), before);
        EXPECT_EQ(Value(Track(c.node, c.other)), c.otherValue);
        Run("redo");
        EXPECT_EQ(Value(Track(c.node, c.edited)), c.value);
        EXPECT_EQ(Value(Track(c.node, c.other)), c.otherValue);
        // A value set between Undo and Redo stays through the Redo too.
        Run("undo");
        Run("trsetvalue " + std::string(c.other == std::string("Intensity") ? "intensity" : "direction") + " 20");
        Run("redo");
        EXPECT_EQ(Value(Track(c.node, c.edited)), c.value);
        EXPECT_EQ(Value(Track(c.node, c.other)), 20.0);
    }
}

// A key set by the page's key button goes with its Undo; a value set since by a word stays.
TEST_F(UndoKeepsLaterValues, AKeyEditsUndoLeavesAValueSetSince) {
    Run("create lightSpot \"Lamp\"");
    Run("select \"Lamp\"");
    Run("trselectindex 0");
    QorModifier* constructor = Current("Lamp");
    constructor->RecordUndo();
    constructor->SetKey();
    ASSERT_EQ(Track("Lamp", "Max Range")->GetKeyCount(), 1);
    Run("trsetvalue intensity 80");
    Run("undo");
    EXPECT_EQ(Track("Lamp", "Max Range")->GetKeyCount(), 0);
    EXPECT_EQ(Track("Lamp", "Intensity")->GetKeyCount(), 0);
    EXPECT_EQ(Value(Track("Lamp", "Intensity")), 80.0);
    Run("redo");
    EXPECT_EQ(Track("Lamp", "Intensity")->GetKeyCount(), 1);
    EXPECT_EQ(Value(Track("Lamp", "Intensity")), 80.0);
}

TEST_F(UndoKeepsLaterValues, AnEditOutsideTheTracksGoesBackWithTheTracksSetSinceKept) {
    Run("create lightSpot \"Lamp\"");
    Run("select \"Lamp\"");
    Run("trselectindex 0");
    auto* constructor = dynamic_cast<QorModifierCtrLight*>(Current("Lamp"));
    ASSERT_NE(constructor, nullptr);
    constructor->RecordUndo();
    constructor->ChangeType(QorModifierCtrLight::kPoint, nullptr);
    Run("trsetvalue intensity 80");
    Run("undo");
    EXPECT_EQ(constructor->GetLight()->GetType(), QorModifierCtrLight::kSpot);
    EXPECT_EQ(Value(Track("Lamp", "Intensity")), 80.0);
    Run("redo");
    EXPECT_EQ(constructor->GetLight()->GetType(), QorModifierCtrLight::kPoint);
    EXPECT_EQ(Value(Track("Lamp", "Intensity")), 80.0);
}

// Two copies of one transformation hold the same settings whatever their own ids; a setting outside
// the tracks tells them apart.
TEST_F(UndoKeepsLaterValues, CopiesOfATransformationCompareByTheirSettings) {
    Run("create lightSpot \"Lamp\"");
    Run("select \"Lamp\"");
    Run("trselectindex 0");
    Run("create polyCube \"Bent\"");
    Run("select \"Bent\"");
    Run("tradd bend");
    for (const char* name : {"Lamp", "Bent"}) {
        SCOPED_TRACE(name);
        QorModifier* live = Current(name);
        QorModifier* a = live->Clone(live->GetStack(), 1);
        QorModifier* b = live->Clone(live->GetStack(), 1);
        a->AddRef();
        b->AddRef();
        EXPECT_TRUE(a->SameSettingsAs(*b));
        b->SetName(QorString("Other"));
        EXPECT_FALSE(a->SameSettingsAs(*b));
        a->Release();
        b->Release();
    }
    auto* light = dynamic_cast<QorModifierCtrLight*>(Current("Lamp"));
    QorModifier* a = light->Clone(light->GetStack(), 1);
    auto* b = dynamic_cast<QorModifierCtrLight*>(light->Clone(light->GetStack(), 1));
    a->AddRef();
    b->AddRef();
    b->GetLight()->SetType(QorModifierCtrLight::kPoint);
    EXPECT_FALSE(a->SameSettingsAs(*b));
    a->Release();
    b->Release();
}

TEST_F(UndoKeepsLaterValues, ARecordWhoseEditChangedNothingChangesNothing) {
    Run("create polyCube \"Bent\"");
    Run("select \"Bent\"");
    Run("tradd bend");
    Current("Bent")->RecordUndo();
    ASSERT_TRUE(global.GetHistory().GetUndoAt(0)->IsOpen());
    // A word finds the record still as held: it stays open, and its Undo leaves the word's value.
    Run("trsetvalue angle 10");
    EXPECT_TRUE(global.GetHistory().GetUndoAt(0)->IsOpen());
    Run("undo");
    EXPECT_EQ(Value(Track("Bent", "Angle")), 0.0);
}

// The Nodes page's record of one field, then the colour and another field set from outside as a
// word sets them (the command line first closes the step): Undo and Redo move the page's field alone.
TEST_F(UndoKeepsLaterValues, ANodeFieldsUndoKeepsTheTransformAndColourSetSince) {
    Run("create polyCube \"Box\"");
    QorWorldNode* box = Find("Box");
    ASSERT_NE(box, nullptr);
    QorNodeXForm& transform = box->GetTransform();
    const QorColor colour = box->GetColor();
    global.GetHistory().PushUndo(QorTransformUndo::MakeRecord(QorString("XForm Box"), {box}));
    transform.SetTranslate(3.0, 0.0, 0.0, 0.0);
    global.GetHistory().SealNewest();
    transform.SetTranslate(3.0, 5.0, 0.0, 0.0);
    box->SetColor(QorColor(0.25f, colour.g, colour.b, colour.a));
    Run("undo");
    EXPECT_EQ(transform.GetTranslate().x, 0.0);
    EXPECT_EQ(transform.GetTranslate().y, 5.0);
    EXPECT_EQ(box->GetColor().r, 0.25f);
    Run("redo");
    EXPECT_EQ(transform.GetTranslate().x, 3.0);
    EXPECT_EQ(transform.GetTranslate().y, 5.0);
    EXPECT_EQ(box->GetColor().r, 0.25f);
}

// A turn about the pivot gives the position the pivot's w, which no track drives: the turn's Undo
// puts it back and Redo gives it again, whether the view's step was closed after the turn or held
// only the state before it.
TEST_F(UndoKeepsLaterValues, ATurnsStepGivesBackThePositionsW) {
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "closed after the turn" : "the state before only");
        global.GetHistory().Clear();
        Run("create polyCube \"Turned\"");
        QorWorldNode* box = Find("Turned");
        ASSERT_NE(box, nullptr);
        Run("select \"Turned\"");
        const QorNodeXForm& transform = box->GetTransform();
        ASSERT_EQ(transform.GetTranslate().w, 0.0);
        QorHistoryRecord* record = QorTransformUndo::MakeRecord(QorString("XForm Rotate Turned"), {box});
        record->SetOpen(open);
        global.GetHistory().PushUndo(record);
        Run("rotate <45, 30, 15> local");
        ASSERT_EQ(transform.GetTranslate().w, 1.0);
        Run("undo");
        EXPECT_EQ(transform.GetTranslate().w, 0.0);
        EXPECT_EQ(transform.GetRotate().x, 0.0);
        Run("redo");
        EXPECT_EQ(transform.GetTranslate().w, 1.0);
        EXPECT_NE(transform.GetRotate().x, 0.0);
        Run("delete");
    }
}

// The properties window's step covers its edits: a display type set by its word after an edit in the
// window stays through the step's Undo and Redo.
TEST_F(UndoKeepsLaterValues, APropertiesStepKeepsADisplayTypeSetByItsWordSince) {
    Run("create polyCube \"Box\"");
    Run("select \"Box\"");
    Run("parameters");
    ASSERT_EQ(Properties("Box").renderable, 1);
    PropertiesWindowEdit("Box", [](QorNodePropertiesObject& p) { p.renderable = 0; });
    Run("properties.displaytype hide");
    const auto now = [this] { return dynamic_cast<QorNodePropertiesObject*>(Find("Box")->GetProperties()); };
    ASSERT_EQ(now()->displayType, QorNodePropertiesObject::kDisplayHide);
    Run("undo");
    EXPECT_EQ(now()->renderable, 1);
    EXPECT_EQ(now()->displayType, QorNodePropertiesObject::kDisplayHide);
    Run("redo");
    EXPECT_EQ(now()->renderable, 0);
    EXPECT_EQ(now()->displayType, QorNodePropertiesObject::kDisplayHide);
}

TEST_F(UndoKeepsLaterValues, TheEnviormentKeepsAWordsHalfDistanceThroughUndoAndRedo) {
    ASSERT_EQ(Environment().GetFogTranslucency(), 0.0);
    ASSERT_EQ(Environment().GetFogHalfDistance(), 10.0);
    WindowEdit([](QorStructEnviorment& e) { e.SetFogTranslucency(0.4); });
    const int32_t steps = global.GetHistory().GetUndoCount();
    Run("enviorment.foghalf 7");
    EXPECT_EQ(global.GetHistory().GetUndoCount(), steps);
    ASSERT_EQ(global.GetHistory().GetUndoAt(0)->GetDescription().ToStdString(), "Enviorment Change");
    Run("undo");
    EXPECT_EQ(Environment().GetFogTranslucency(), 0.0);
    EXPECT_EQ(Environment().GetFogHalfDistance(), 7.0);
    Run("redo");
    EXPECT_EQ(Environment().GetFogTranslucency(), 0.4);
    EXPECT_EQ(Environment().GetFogHalfDistance(), 7.0);
}

TEST_F(UndoKeepsLaterValues, TheEnviormentKeepsKeysAndColoursSetSince) {
    WindowEdit([](QorStructEnviorment& e) { e.SetFogColor(0.25f, 0.5f, 0.5f, 1.0f); });
    Run("enviorment.foghalf 7");
    Run("enviorment.fogkey");
    QorController* half = Environment().Find(QorString("Fog Half Distance"));
    ASSERT_NE(half, nullptr);
    ASSERT_EQ(half->GetKeyCount(), 1);
    Run("undo");
    EXPECT_EQ(Environment().GetFogColor().r, 0.5f);
    EXPECT_EQ(half->GetKeyCount(), 1);
    EXPECT_EQ(Environment().GetFogHalfDistance(), 7.0);
}

// The properties window's step holds the window's own changes only: taken at its first change, joined
// by the changes that follow until a word, Undo, Redo or another step seals it, dropped when the
// changes leave the record as it was.
TEST_F(UndoKeepsLaterValues, ThePropertiesWindowsStepHoldsOnlyItsOwnChanges) {
    using Object = QorNodePropertiesObject;
    Run("create polyCube \"Box\"");
    Run("select \"Box\"");
    QorHistoryManager& history = global.GetHistory();
    const int32_t opened = history.GetUndoCount();
    Run("parameters");
    EXPECT_EQ(history.GetUndoCount(), opened) << "opening takes no step";

    // Set back, or set to what it held: no step, and the redo list kept.
    Run("create polyCube \"Spare\"");
    Run("undo");
    Run("select \"Box\"");
    const int32_t steps = history.GetUndoCount();
    ASSERT_EQ(history.GetRedoCount(), 1);
    ASSERT_EQ(Properties("Box").displayType, Object::kDisplayAll);
    PropertiesWindowEdit("Box", [](Object& p) { p.displayType = Object::kDisplayAll; });
    PropertiesWindowEdit("Box", [](Object& p) { p.castsShadows = 0; });
    PropertiesWindowEdit("Box", [](Object& p) { p.castsShadows = 1; });
    EXPECT_EQ(history.GetUndoCount(), steps);
    EXPECT_EQ(history.GetRedoCount(), 1);

    // A word before the first change stays; two changes in a row are one step.
    Run("properties.displaytype hide");
    PropertiesWindowEdit("Box", [](Object& p) { p.renderable = 0; });
    PropertiesWindowEdit("Box", [](Object& p) { p.motionBlur = 0; });
    ASSERT_EQ(history.GetUndoCount(), steps + 1);
    EXPECT_EQ(history.GetUndoAt(0)->GetDescription().ToStdString(), "Properties Change of Box");
    // A word between changes seals the step: the change after it is a step of its own.
    Run("properties.receiveshadows false");
    PropertiesWindowEdit("Box", [](Object& p) { p.displayNormals = 1; });
    ASSERT_EQ(history.GetUndoCount(), steps + 2);

    Run("undo");
    const Object& box = Properties("Box");
    EXPECT_EQ(box.displayNormals, 0);
    EXPECT_EQ(box.renderable, 0);
    EXPECT_EQ(box.receivesShadows, 0);
    Run("undo");
    EXPECT_EQ(box.renderable, 1);
    EXPECT_EQ(box.motionBlur, 1);
    EXPECT_EQ(box.displayType, Object::kDisplayHide) << "the word's value stays";
    EXPECT_EQ(box.receivesShadows, 0) << "the word's value stays";
    Run("redo");
    Run("redo");
    EXPECT_EQ(box.renderable, 0);
    EXPECT_EQ(box.motionBlur, 0);
    EXPECT_EQ(box.displayNormals, 1);
    EXPECT_EQ(box.displayType, Object::kDisplayHide);
}

} // namespace
