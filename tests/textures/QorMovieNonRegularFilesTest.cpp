// A movie texture's file that is no file: the movie reader refuses it at once instead of waiting
// in the library's own open of the path.

#include "support/CallWatchdog.h"
#include "support/NonRegularFiles.h"
#include "support/TestFiles.h"
#include "textures/QorVideoFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

TEST(QorMovieNonRegularFilesTest, NonRegularFilesAreNoMovies) {
    const std::string folder = vantor_test::MakeTempDir("movie-special");
    vantor_test::NonRegularFiles specials;
    for (const vantor_test::SpecialKind kind : vantor_test::kSpecialKinds) {
        SCOPED_TRACE(vantor_test::SpecialKindName(kind));
        const std::string path = folder + "/movie.avi";
        ASSERT_TRUE(specials.Make(kind, path));
        vantor_test::CallWatchdog watchdog(std::string("opening a movie at a ") + vantor_test::SpecialKindName(kind));
        const auto start = std::chrono::steady_clock::now();
        QorVideoFile reader;
        QorMovieInfo info;
        EXPECT_FALSE(reader.OpenMovie(path, info));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        QorPicture frame;
        EXPECT_FALSE(reader.GetFrame(info, 0, frame));
    }
}

} // namespace
