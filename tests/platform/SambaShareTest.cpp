// Attributes on a disk that a real Samba server shares: what the program
// writes is what SMB clients see, and the other way round; files that Samba
// manages stay changeable by clients.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "PosixFileHelpers.h"
#include "SambaRecordSamples.h"
#include "platform/AttributeBits.h"
#include "platform/DosAttributeRecord.h"
#include "platform/FileSystemService.h"
#include "support/AttributeCombinations.h"
#include "support/CaseName.h"
#include "support/SambaServer.h"

namespace nerika {
namespace {

namespace Bits = AttributeBits;
using test::SambaServer;

using test::attributeCombination;

// What a client sees for a file with these bits: "normal" (0x80) for none.
std::int64_t clientWordFor(std::uint32_t bits)
{
    // Attributes() gives 0 for the same file, so a test has to convert the expected word for the
    // client's side and leave it unconverted for the program's side.
    return bits == 0 ? 0x80 : bits;
}

// smbclient's setmode letters: "+rs" to set, "-ha" to clear.
std::string setmodeCommand(const std::string& name, std::uint32_t bits)
{
    // Every one of the four letters lands in exactly one of the two strings, so the command fixes
    // all four bits whatever the file had before. Hidden and archive for "x" give: setmode "x"
    // -rs;setmode "x" +ha;
    std::string set;
    std::string clear;
    const std::pair<std::uint32_t, char> letters[] = {
        {Bits::ReadOnly, 'r'}, {Bits::Hidden, 'h'}, {Bits::System, 's'}, {Bits::Archive, 'a'}};
    for (const auto& [bit, letter] : letters)
        ((bits & bit) ? set : clear).push_back(letter);
    // An empty part is left out: no bits gives the clearing command alone, all four bits the
    // setting command alone. Each part ends in a semicolon, so the commands for many files can be
    // joined into one client run.
    std::string command;
    // Clearing first: a read-only file takes no other change.
    if (!clear.empty())
        command += "setmode \"" + name + "\" -" + clear + ";";
    if (!set.empty())
        command += "setmode \"" + name + "\" +" + set + ";";
    return command;
}

// Either sign is enough. The status text is searched for as well, so that an error printed by one
// of several joined commands counts even when the run ends with exit code 0.
bool clientFailed(const test::CommandResult& result)
{
    return result.exitCode != 0 || result.output.find("NT_STATUS_") != std::string::npos;
}

// The server is started once per test suite and shared by its tests, which therefore use file
// names of their own. The parameterized fixtures derived from this one are suites too, and each
// starts and ends a server in its turn.
class SambaShare : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Without Samba the pointer stays null, and SetUp skips each test before anything
        // dereferences it.
        if (SambaServer::unavailableReason().empty())
            s_server = std::make_unique<SambaServer>();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        const std::string reason = SambaServer::unavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        // A skip or a fatal failure in SetUp keeps the test body from running, which is what lets
        // server() dereference the pointer unchecked.
        ASSERT_TRUE(s_server && s_server->running());
    }

    SambaServer& server() { return *s_server; }

    // A file created through SMB, as a Windows client would.
    std::string addSmbFile(const std::string& name)
    {
        // The local folder must outlive the put command below, which reads the content file from
        // it.
        test::TempTree source;
        const std::string content = source.addFile("content", "from a client");
        const test::CommandResult put = server().client("put \"" + content + "\" \"" + name + "\"");
        // A fatal assertion cannot be used in a function that returns a value, so a failed upload
        // is recorded and the caller still gets the path.
        EXPECT_FALSE(clientFailed(put)) << put.output;
        return server().path(name);
    }

    static std::unique_ptr<SambaServer> s_server;
};

std::unique_ptr<SambaServer> SambaShare::s_server;

struct DirectionCase {
    // Also the prefix of the file names, which keeps the cases apart on the shared server.
    const char* name;
    // The file is made through SMB (else by a Linux program).
    bool madeThroughSmb;
    // The program sets the bits and the client reads them (else the other way).
    bool programWrites;
};

class SambaShareDirections : public SambaShare, public testing::WithParamInterface<DirectionCase> {};

// Sixteen files are made, one per combination, and changed by one side. Then both sides read all
// of them, so the writer's own view is checked as well as the other's.
TEST_P(SambaShareDirections, SixteenCombinationsReadTheSameOnBothSides)
{
    const DirectionCase& c = GetParam();
    const FileSystemService fileSystem;
    std::vector<std::string> names;
    std::string commands;
    for (int i = 0; i < 16; ++i) {
        const std::string name = std::string(c.name) + "-" + std::to_string(i) + ".txt";
        names.push_back(name);
        const std::string path = c.madeThroughSmb ? addSmbFile(name) : server().addLinuxFile(name);
        // The program changes each file at once, while the client's commands are only collected
        // here and sent in a single run after the loop.
        if (c.programWrites)
            fileSystem.getfile(path).setAttributes(attributeCombination(i));
        else
            commands += setmodeCommand(name, attributeCombination(i));
    }
    if (!c.programWrites) {
        const test::CommandResult result = server().client(commands);
        ASSERT_FALSE(clientFailed(result)) << result.output;
    }

    // One client run reads all the files. The words are matched to the names by index, so both
    // lists must keep the same order.
    const std::vector<std::int64_t> seen = server().attributesSeenByClient(names);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(names[static_cast<std::size_t>(i)]);
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], clientWordFor(attributeCombination(i)));
        // The mask leaves out whatever else the program reports beyond Bits::All. Combination
        // without bits is expected as 0 here, though as 0x80 from the client.
        EXPECT_EQ(fileSystem.getfile(server().path(names[static_cast<std::size_t>(i)])).Attributes() & Bits::All,
                  attributeCombination(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, SambaShareDirections,
                         testing::Values(DirectionCase{"LinuxFileSetByProgram", false, true},
                                         DirectionCase{"LinuxFileSetByClient", false, false},
                                         DirectionCase{"SmbFileSetByProgram", true, true},
                                         DirectionCase{"SmbFileSetByClient", true, false}),
                         test::CaseName());

TEST_F(SambaShare, ClientClearsReadOnlyThatTheProgramSet)
{
    const std::string path = addSmbFile("program-readonly.txt");
    // Taken before the change, so the check below holds whatever mode the server gives new files.
    const mode_t mode = test::modeOf(path);
    const File file = FileSystemService().getfile(path);
    // The old word is kept in the request because setAttributes takes the whole word: read-only
    // alone would clear the archive bit that the client is expected to see below.
    file.setAttributes(file.Attributes() | Bits::ReadOnly);
    // Samba keeps read-only in its record alone: the permission stays.
    EXPECT_EQ(test::modeOf(path), mode);
    EXPECT_EQ(server().attributesSeenByClient({"program-readonly.txt"})[0], Bits::ReadOnly | Bits::Archive);

    const test::CommandResult cleared = server().client("setmode program-readonly.txt -r");
    EXPECT_FALSE(clientFailed(cleared)) << cleared.output;
    EXPECT_EQ(server().attributesSeenByClient({"program-readonly.txt"})[0], Bits::Archive);
    // The File object was made before the client's change and must still report the new word.
    EXPECT_EQ(file.Attributes() & Bits::All, Bits::Archive);
}

TEST_F(SambaShare, HiddenOnAFileTheClientMadeReadOnlyLeavesTheClientAbleToChangeIt)
{
    const std::string path = addSmbFile("client-readonly.txt");
    const test::CommandResult set = server().client("setmode client-readonly.txt +r");
    ASSERT_FALSE(clientFailed(set)) << set.output;
    // The mode is read after the client set read-only, so the later comparison concerns the
    // program's change alone.
    const mode_t mode = test::modeOf(path);
    const File file = FileSystemService().getfile(path);
    ASSERT_EQ(file.Attributes() & Bits::All, Bits::ReadOnly | Bits::Archive);

    // Read-only is in the requested word but does not change. Taking it as a reason to remove the
    // write permission would break the mode check below.
    file.setAttributes(file.Attributes() | Bits::Hidden);
    EXPECT_EQ(test::modeOf(path), mode);
    // Read-only has to go first, as the file takes no other change while it is set. In the final
    // word hidden comes from the program and system from the client, so neither writer may drop
    // the other's bit.
    const test::CommandResult changed = server().client("setmode client-readonly.txt -r; setmode client-readonly.txt +s");
    EXPECT_FALSE(clientFailed(changed)) << changed.output;
    EXPECT_EQ(server().attributesSeenByClient({"client-readonly.txt"})[0], Bits::Hidden | Bits::System | Bits::Archive);
}

TEST_F(SambaShare, ClearingReadOnlyOfASambaFileWithoutWritePermissionMakesItWritable)
{
    const std::string path = server().addLinuxFile("locked.txt");
    // The record goes in before the mode changes: Linux asks for write permission on the file to
    // set a user attribute, which 0444 denies to anyone but root.
    test::setRecord(path, test::SambaV5ReadOnlyArchive);
    test::setMode(path, 0444);
    // Read-only is held twice here, in the record and by the missing write permission, and this
    // one request has to clear both.
    FileSystemService().getfile(path).setAttributes(Bits::Archive);
    EXPECT_EQ(test::modeOf(path), 0644u);
    const test::CommandResult changed = server().client("setmode locked.txt +h");
    EXPECT_FALSE(clientFailed(changed)) << changed.output;
    EXPECT_EQ(server().attributesSeenByClient({"locked.txt"})[0], Bits::Hidden | Bits::Archive);
}

struct PackedCase {
    const char* name;
    std::string record;
};

class SambaSharePackedRecords : public SambaShare, public testing::WithParamInterface<PackedCase> {};

TEST_P(SambaSharePackedRecords, ReadAndRewrittenAsSambaReadsThem)
{
    const std::string name = std::string(GetParam().name) + ".txt";
    const std::string path = server().addLinuxFile(name);
    test::setRecord(path, GetParam().record);
    const File file = FileSystemService().getfile(path);
    // Confirms first that the real server reads the sample as hidden and archive. If it did not,
    // the checks after it would prove nothing.
    ASSERT_EQ(server().attributesSeenByClient({name})[0], Bits::Hidden | Bits::Archive);
    EXPECT_EQ(file.Attributes(), Bits::Hidden | Bits::Archive);

    // The new word, 0x25, turns over read-only, hidden and system and keeps archive, so both
    // setting and clearing are exercised.
    file.setAttributes(Bits::ReadOnly | Bits::System | Bits::Archive);
    EXPECT_EQ(server().attributesSeenByClient({name})[0], Bits::ReadOnly | Bits::System | Bits::Archive);
    EXPECT_EQ(file.Attributes(), Bits::ReadOnly | Bits::System | Bits::Archive);
    EXPECT_EQ(test::modeOf(path), 0644u);
    // Still the version it was, now with the bits in its text too.
    const std::optional<std::string> stored = test::recordOf(path);
    ASSERT_TRUE(stored);
    const std::optional<DosAttributeRecord> record = DosAttributeRecord::parse(*stored);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->version(), DosAttributeRecord::parse(GetParam().record)->version());
    // The length is given so that the terminating zero byte is compared too. Built from the
    // literal alone, the string would end before it.
    EXPECT_EQ(stored->substr(0, 5), std::string("0x25\0", 5));
}

INSTANTIATE_TEST_SUITE_P(Versions, SambaSharePackedRecords,
                         testing::Values(PackedCase{"Version1", test::SambaV1HiddenArchive},
                                         PackedCase{"Version2", test::SambaV2HiddenArchive},
                                         PackedCase{"Version3", test::SambaV3HiddenArchive},
                                         PackedCase{"Version4", test::SambaV4HiddenArchive},
                                         PackedCase{"Version5", test::SambaV5HiddenArchive}),
                         test::CaseName());

} // namespace
} // namespace nerika
