// Undo and redo of a constructor's change record put its source links back under the numbers they
// had: the links are saved with their numbers (in the constructor's records and in both nodes'
// dependency chunks, with each node's next number), so an edit then its undo saves the bytes of
// before the edit, and the redo the bytes of after it. The links an edit left alone keep theirs.
// These used to be taken down and made again under new numbers on every undo and redo.

#include "commands/BooleanOperandsTestSupport.h"
#include "commands/CurvesNodeTestSupport.h"
#include "constructors/QorModifierCtrBoolean.h"
#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrExtrudePoly.h"
#include "constructors/QorModifierCtrLathePoly.h"
#include "constructors/QorModifierCtrLoftPoly.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using commands_test::CurvesNodeFixture;

class QorSourceLinkUndoTest : public CurvesNodeFixture {
protected:
    int32_t Id(const char* name) const { return Node(name)->GetId(); }
    // A page's change of a field no word reaches: the record first, then the value, then the build.
    template <typename T> void Change(const char* name, const std::function<void(T&)>& set) {
        T* constructor = Constructor<T>(name);
        constructor->RecordUndo();
        set(*constructor);
        Node(name)->GetStack().Evaluate();
    }
};

struct Edit {
    const char* what;
    std::function<bool()> apply;
};

TEST_F(QorSourceLinkUndoTest, UndoAndRedoSaveTheBytesOfEachEarlierState) {
    using Boolean = QorModifierCtrBoolean;
    using Lathe = QorModifierCtrLathePoly;
    using Extrude = QorModifierCtrExtrudePoly;
    using Loft = QorModifierCtrLoftPoly;
    struct Row {
        const char* what;
        std::function<void()> make;
        std::vector<Edit> edits;
    };
    // Profiles "Profile", "Section" and "Other" are made first, then the cubes "C" and "D".
    const auto pickOperand = [this](int32_t mode, const char* picked) {
        return [this, mode, picked] { return Constructor<Boolean>("B")->PickSourceNode(mode, Id(picked)); };
    };
    const auto boolean = [this] {
        ASSERT_TRUE(Run("create polyplane \"P\"").done);
        ASSERT_TRUE(Run("create boolean \"B\"").done);
        commands_test::PickBooleanOperands(global);
    };
    const auto operation = [this](int32_t code) {
        return [this, code] {
            Change<Boolean>("B", [code](Boolean& b) { b.operation = code; });
            return true;
        };
    };
    const auto threshold = [this] {
        Change<Boolean>("B", [](Boolean& b) { b.optimizeThreshold = 0.5; });
        return true;
    };
    const auto loft = [this] {
        ASSERT_TRUE(Run("select Profile").done && Run("create polyloft \"L\"").done);
        Constructor<Loft>("L")->AddSource(Id("Section"));
        Node("L")->GetStack().Evaluate();
    };
    const Row rows[] = {
        {"boolean, second operand picked", boolean, {{"pick D", pickOperand(QorSourcePickModes::kBooleanSecond, "D")}}},
        {"boolean, first operand picked", boolean, {{"pick D", pickOperand(QorSourcePickModes::kBooleanFirst, "D")}}},
        {"boolean, operation changed", boolean, {{"operation", operation(3)}}},
        {"boolean, parameter changed", boolean, {{"threshold", threshold}}},
        // A pick disarms the constructor's next record (the one its page asks for as it hears of
        // the pick), so each row picks last.
        {"boolean, the operation changed, then an operand picked",
         boolean,
         {{"operation", operation(4)}, {"pick D second", pickOperand(QorSourcePickModes::kBooleanSecond, "D")}}},
        {"lathe, segments changed, then the profile picked",
         [this] { ASSERT_TRUE(Run("select Profile").done && Run("create polylathe \"L\"").done); },
         {{"segments",
           [this] {
               Change<Lathe>("L", [](Lathe& l) { l.sweepSegments = 9; });
               return true;
           }},
          {"pick Other",
           [this] { return Constructor<Lathe>("L")->PickSourceNode(QorSourcePickModes::kPolyLathe, Id("Other")); }}}},
        {"extrude, path picked",
         [this] {
             ASSERT_TRUE(Run("select Profile").done && Run("create polyextrude \"E\"").done);
             Constructor<Extrude>("E")->SetSourceNode(QorModifierCtrSourced::kSecond, Id("Section"));
         },
         {{"pick Other",
           [this] {
               return Constructor<Extrude>("E")->PickSourceNode(QorSourcePickModes::kPolyExtrudePath, Id("Other"));
           }}}},
        {"loft, section appended",
         loft,
         {{"append Other",
           [this] {
               return Constructor<Loft>("L")->PickSourceNode(QorSourcePickModes::kPolyLoftAppend, Id("Other"));
           }}}},
        {"loft, first section replaced",
         loft,
         {{"replace the first by Other",
           [this] {
               Constructor<Loft>("L")->selectedIndex = 0;
               return Constructor<Loft>("L")->PickSourceNode(QorSourcePickModes::kPolyLoftReplace, Id("Other"));
           }}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(Run("new").done);
        MakeProfile("Profile", 5, 0.0);
        MakeProfile("Section", 5, 0.5);
        MakeProfile("Other", 5, 1.0);
        ASSERT_TRUE(Run("create polycube \"C\"").done);
        ASSERT_TRUE(Run("create polycube \"D\"").done);
        row.make();
        global.GetHistory().Clear();
        std::vector<std::vector<uint8_t>> states{Scene()};
        for (const Edit& edit : row.edits) {
            ASSERT_TRUE(edit.apply()) << edit.what;
            states.push_back(Scene());
            ASSERT_NE(states.back(), states[states.size() - 2]) << edit.what << " changed nothing saved";
        }
        const int steps = static_cast<int>(row.edits.size());
        ASSERT_EQ(global.GetHistory().GetUndoCount(), steps);
        for (int k = steps; k > 0; --k) {
            global.GetHistory().Undo();
            EXPECT_EQ(engine_test::FirstDifference(Scene(), states[static_cast<size_t>(k - 1)]), -1)
                << "undo of " << row.edits[static_cast<size_t>(k - 1)].what;
        }
        for (int k = 1; k <= steps; ++k) {
            global.GetHistory().Redo();
            EXPECT_EQ(engine_test::FirstDifference(Scene(), states[static_cast<size_t>(k)]), -1)
                << "redo of " << row.edits[static_cast<size_t>(k - 1)].what;
        }
        // And back down again, through states the redo made.
        for (int k = steps; k > 0; --k) {
            global.GetHistory().Undo();
            EXPECT_EQ(engine_test::FirstDifference(Scene(), states[static_cast<size_t>(k - 1)]), -1)
                << "second undo of " << row.edits[static_cast<size_t>(k - 1)].what;
        }
    }
}

} // namespace
