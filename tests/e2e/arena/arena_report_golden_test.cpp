// glimmo arena report against expected output kept in tests/arena/golden: the
// table, csv and json of directories with every way a game ends, a tie in
// rank, quoted fields, CR line ends and a torn last line; the shards of one
// arena merged; and each refusal with its message. See cases.txt there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/arena/arena_process.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(GLIMMO_SOURCE_DIR) / "tests/arena/golden";

struct ReportCase {
    std::string name;
    std::vector<std::string> arguments;
};

std::vector<ReportCase> reportCases() {
    std::ifstream in(kGolden / "cases.txt");
    std::vector<ReportCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        ReportCase reportCase;
        if (!(words >> reportCase.name) || reportCase.name.front() == '#') {
            continue;
        }
        for (std::string word; words >> word;) {
            reportCase.arguments.push_back(word);
        }
        cases.push_back(std::move(reportCase));
    }
    return cases;
}

using ArenaReportGoldenTest = ScratchDirectoryTest;

TEST_F(ArenaReportGoldenTest, EveryCasePrintsWhatIsExpected) {
    fs::copy(kGolden / "inputs", directory(), fs::copy_options::recursive);
    const auto cases = reportCases();
    ASSERT_GE(cases.size(), 20u);
    for (const auto& reportCase : cases) {
        std::vector<std::string> command = emulated(GLIMMO_PATH);
        command.insert(command.end(), {"arena", "report"});
        command.insert(command.end(), reportCase.arguments.begin(), reportCase.arguments.end());
        const ProgramResult run = runToEnd(command, directory().string());
        const fs::path expected = kGolden / "expected" / reportCase.name;
        EXPECT_EQ(run.out, test_support::readFile(expected.string() + ".out")) << reportCase.name;
        EXPECT_EQ(run.err, test_support::readFile(expected.string() + ".err")) << reportCase.name;
        EXPECT_EQ(std::to_string(run.exitStatus) + "\n",
                  test_support::readFile(expected.string() + ".status"))
            << reportCase.name;
    }
}

}  // namespace
}  // namespace glimmo::e2e
