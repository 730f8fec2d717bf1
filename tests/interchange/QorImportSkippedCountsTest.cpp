// The "Parsing Information" of an import dialog says how many lines, faces and indices the
// reader passed over as invalid.

#include "commands/QorImportCommands.h"
#include "commands/QorImportDialogModel.h"
#include "interchange/import/QorImportSettings.h"

#include "InterchangeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using interchange_test::ImportFixture;
using interchange_test::WriteText;

TEST_F(ImportFixture, ParsingInformationCountsWhatWasSkipped) {
    QorImportDialogModel model(global, QorImportCommands::kImportObj);
    model.Load(QorString(WriteText("skips.obj", "v 0 0 0\nv 3 0 0\nv 3 4 0\nf 1 2 3\nf 1 2\nf 1 2 9\nf 1/x 2 3\n"
                                                "f 7 8 3\n")
                             .c_str()));
    std::vector<std::string> lines;
    for (const QorString& line : model.TakeMessages())
        lines.push_back(line.ToStdString());
    EXPECT_EQ(lines, std::vector<std::string>{"Skipped as invalid: 1 lines, 2 faces, 3 indices."});

    // A clean file adds no such line; a file without geometry says so and nothing more.
    model.Load(QorString(WriteText("clean.obj", "v 0 0 0\nv 3 0 0\nv 3 4 0\nf 1 2 3\n").c_str()));
    EXPECT_TRUE(model.TakeMessages().empty());
    model.Load(QorString(WriteText("points.obj", "v 0 0 0\n").c_str()));
    const std::vector<QorString> none = model.TakeMessages();
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].ToStdString(), QorImportSettings::kNoGeometry);
}

} // namespace
