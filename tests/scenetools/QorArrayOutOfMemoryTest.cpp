// An array whose new copies cannot all get their memory keeps the copies it showed: none of the new
// ones is left in the scene, the old ones keep their ids, and the count placed last comes back.
// Staged in a copy of this test under an address limit, with a plane large enough that a few copies
// fill the room.

#include "scenetools/SceneToolsTestSupport.h"

#include "scenetools/QorToolArrayCircular.h"
#include "support/AddressLimit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr rlim_t kMB = rlim_t{1} << 20;
const rlim_t kRooms[] = {2 * kMB, 8 * kMB, 32 * kMB, 128 * kMB};

class QorArrayOutOfMemoryDeathTest : public scenetools_test::SceneToolsFixture, protected vantor_test::ChildChecks {
protected:
    std::vector<int32_t> CopyIds(QorToolArrayCircular& tool) {
        std::vector<int32_t> ids;
        for (int i = 0; i < tool.GetCopies().GetCount(); ++i)
            ids.push_back(tool.GetCopies().GetAt(i)->GetId());
        return ids;
    }
};

TEST_F(QorArrayOutOfMemoryDeathTest, ACountThatRunsOutKeepsTheCopiesShown) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [&] {
        stage_ = "the scene";
        for (const char* line : {"create polyplane \"Big\"", "trselectctr", "trsetvalue widthsegments 200",
                                 "trsetvalue depthsegments 200", "trcollapse", "select \"Big\""})
            Run(line);
        QorToolArrayCircular tool(Context());
        tool.count = 2;
        tool.Compute();
        Expect(tool.GetCopies().GetCount() == 1, "the first copy is made");
        int refusals = 0;
        for (const rlim_t room : kRooms) {
            stage_ = "eight copies with " + std::to_string(room / 1024) + " KiB of room";
            const std::vector<int32_t> shown = CopyIds(tool);
            const int32_t nodes = World().GetNodeCount(true);
            const int32_t nextId = World().GetNextId();
            tool.count = 8;
            bool refused = false;
            vantor_test::LimitAddressHeadroom(room);
            try {
                tool.Compute();
            } catch (const std::bad_alloc&) {
                refused = true;
            }
            vantor_test::LiftAddressLimit();
            if (!refused)
                break;
            ++refusals;
            Expect(CopyIds(tool) == shown, "the copies shown before are kept");
            Expect(World().GetNodeCount(true) == nodes, "no new copy is left in the scene");
            Expect(World().GetNextId() == nextId, "no node id is used");
            Expect(tool.count == 2, "the count placed last comes back");
        }
        Expect(refusals > 0, "eight copies are refused at some room");
        stage_ = "eight copies with memory";
        tool.count = 8;
        tool.Compute();
        Expect(tool.GetCopies().GetCount() == 7, "the copies are made with memory");
        return ok_ ? 0 : 1;
    };
    EXPECT_EXIT(std::_Exit(run()), testing::ExitedWithCode(0), "");
}

} // namespace
