// --json: every command that reports writes JSON Lines, each object with a
// "type" ("file", "target", "result", "copy", "summary"), as the README's
// schema says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "CliRunner.h"
#include "platform/JsonValue.h"
#include "platform/AttributeBits.h"
#include "platform/FileSystemService.h"
#include "support/TempTree.h"

namespace nerika::test {
namespace {

using nerika::JsonValue;

// One row of the table at the end. Exit code, types and summary describe the last of `runs` only;
// results of earlier runs are overwritten unchecked, so those merely prepare the tree.
struct JsonCase {
    const char* name;
    // Runs one after another in the tree (folder/a.txt, folder/b.txt hidden;
    // "@" is the folder, "A" its a.txt, "J" the journal); the last one's output is read.
    std::vector<std::vector<std::string>> runs;
    int exitCode;
    // The types of the objects, in order, and the summary's members with their numbers.
    std::vector<std::string> types;
    // Members not named here go unchecked; an empty list skips the lookup altogether, as for list
    // and show.
    std::vector<std::pair<std::string, double>> summary;

    friend void PrintTo(const JsonCase& c, std::ostream* out) { *out << c.name; }
};

class CliJsonTest : public testing::TestWithParam<JsonCase> {};

TEST_P(CliJsonTest, EveryObjectSaysItsType)
{
    const JsonCase& c = GetParam();
    TempTree tree;
    const std::string folder = tree.addFolder("folder");
    tree.addFile("folder/a.txt", "x");
    // With b.txt hidden beforehand, setting H finds one file to change (a.txt) and one already as
    // asked, so a single command exercises both counters.
    FileSystemService().getfile(tree.addFile("folder/b.txt", "x")).setAttributes(AttributeBits::Hidden);
    const ScopedLocale english(EnglishLocale);

    CliResult result;
    for (const std::vector<std::string>& run : c.runs) {
        std::vector<std::string> arguments;
        // A placeholder counts only as the whole argument; an argument that merely contains "A" or
        // "J" passes through unchanged.
        for (const std::string& argument : run)
            arguments.push_back(argument == "@"   ? folder
                                    : argument == "A" ? folder + "/a.txt"
                                    : argument == "J" ? tree.path("j.jsonl")
                                                      : argument);
        result = runProgram(NERIKA_CLI_PATH, arguments);
    }

    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    std::vector<std::string> types;
    std::optional<JsonValue> last;
    for (const std::string& line : linesOf(result.out)) {
        std::optional<JsonValue> object = JsonValue::parse(line);
        // A failed ASSERT leaves the test at once, so the lines below may dereference `object` and
        // its "type" without checking again.
        ASSERT_TRUE(object && object->member("type") && object->member("type")->isString()) << line;
        types.push_back(object->member("type")->text());
        if (types.back() != "summary")
            EXPECT_TRUE(object->member("path") && object->member("path")->isString()) << line;
        // After the loop this holds the final line's object, or nothing if the run printed no
        // line.
        last = std::move(object);
    }
    EXPECT_EQ(types, c.types) << result.out;
    for (const auto& [name, number] : c.summary) {
        // The comparison of types above does not stop the test, so `last` may still be empty or
        // lack the member here.
        ASSERT_TRUE(last && last->member(name)) << name << " in " << result.out;
        EXPECT_EQ(last->member(name)->number(), number) << name;
    }
}

// In Undo the first run hides a.txt alone, b.txt being hidden already; the second is therefore
// expected to report one "result" and restored 1, not 2.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliJsonTest,
    testing::Values(
        JsonCase{"List", {{"list", "--json", "@"}}, 0, {"file", "file"}, {}},
        JsonCase{"Show", {{"show", "--json", "A"}}, 0, {"file"}, {}},
        JsonCase{"DryRun",
                 {{"change", "-n", "--json", "--set", "H", "@"}},
                 0,
                 {"target", "target", "summary"},
                 {{"would_change", 1}, {"already_as_asked", 1}}},
        JsonCase{"Change",
                 {{"change", "-y", "--json", "--set", "H", "@"}},
                 0,
                 {"result", "result", "summary"},
                 {{"written", 1}, {"already_as_asked", 1}, {"failed", 0}}},
        JsonCase{"Undo",
                 {{"change", "-y", "-q", "--set", "H", "--journal", "J", "@"}, {"undo", "--json", "J"}},
                 0,
                 {"result", "summary"},
                 {{"restored", 1}, {"already_back", 0}, {"not_restored", 0}}}),
    [](const testing::TestParamInfo<JsonCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace nerika::test
