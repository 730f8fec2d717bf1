// At start the engine compiles the shipped shader sources of its data folder: a source that does not
// compile, newer than its file, is logged by name and skipped, and the start goes on.

#include "engine/QorEngine.h"
#include "core/QorEventManager.h"
#include "engine/QorGlobal.h"
#include "engine/QorShippedShaders.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The data folder of the engines a test starts, the process's own given back at the end.
class DataFolder {
public:
    explicit DataFolder(const std::string& path) {
        const char* previous = std::getenv("VANTOR_HOME");
        had_ = previous != nullptr;
        kept_ = had_ ? previous : "";
        setenv("VANTOR_HOME", path.c_str(), 1);
    }
    ~DataFolder() {
        if (had_)
            setenv("VANTOR_HOME", kept_.c_str(), 1);
        else
            unsetenv("VANTOR_HOME");
    }

private:
    bool had_ = false;
    std::string kept_;
};

std::vector<uint8_t> RunawaySource() {
    const std::string here = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/'));
    return vantor_test::ReadBytes(here + "/../shading/fixtures/shader-compile-runaway.txt");
}

TEST(QorShippedShadersAtStart, ASourceThatDoesNotCompileIsLoggedAndSkipped) {
    namespace fs = std::filesystem;
    const std::string folder = vantor_test::MakeTempDir("shipped-shaders");
    DataFolder home(folder);
    { QorEngine first; }
    const std::string source = folder + "/Shaders/PreviewBackground.txt";
    const std::string shader = folder + "/Shaders/PreviewBackground.yvs";
    const std::vector<uint8_t> compiled = vantor_test::ReadBytes(shader);
    ASSERT_FALSE(compiled.empty());
    const std::vector<uint8_t> runaway = RunawaySource();
    ASSERT_FALSE(runaway.empty());
    ASSERT_TRUE(vantor_test::WriteBytes(source, runaway));
    fs::last_write_time(source, fs::last_write_time(shader) + std::chrono::seconds(10));
    fs::remove(folder + "/Shaders/SurfaceGI_DirectXSimple.yvs");

    QorEngine engine;
    QorEventManager& log = engine.GetGlobal().GetEventLog();
    std::vector<std::string> reports;
    for (int i = 0; i < log.GetCount(); ++i)
        if (log.GetEvent(i).GetSource() == QorString("QorShippedShaders"))
            reports.push_back(log.GetEvent(i).GetDescription().ToStdString());
    EXPECT_EQ(reports, std::vector<std::string>{"The shader \"Preview Background\" did not compile from " + source});
    // The file of the last good compile stays; the other shaders are compiled as ever.
    EXPECT_EQ(vantor_test::ReadBytes(shader), compiled);
    EXPECT_TRUE(fs::exists(folder + "/Shaders/SurfaceGI_DirectXSimple.yvs"));
}

} // namespace
