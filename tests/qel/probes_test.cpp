/*
 * Tests the utility probes: command lookup on each platform, the choice among hardware addresses,
 * the online check and the ping command line and result. Lookup programs are replaced by scripts
 * put first on PATH through ScopedPath, so the tests decide their answers and can read back the
 * arguments they got. The online check runs against LocalHttpServer and against a port nothing
 * listens on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "local_http_server.h"
#include "qel/settings/settings.h"
#include "qel/shell/process.h"
#include "qel/utilities/command_exists.h"
#include "qel/utilities/http_get.h"
#include "qel/utilities/network_probes.h"
#include "scoped_process_state.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using qel::Platform;
using namespace qel::utilities;
using qel_test::read_text;
using qel_test::write_text;

class CommandLookup : public ::testing::Test {
 protected:
  qel_test::TempFolder root;
};

// On Linux, a name counts if something exists at that path, even a folder or a file that is not
// executable, or if the lookup program finds it. An option-like name and an empty one give false.
TEST_F(CommandLookup, AnExistingPathOrWhatWhichFinds) {
  write_text(root / "not-executable.txt", "x");
  struct Case {
    std::string command;
    bool exists;
  } cases[] = {
      {"bash", true},
      {"no-such-command-anywhere", false},
      {(root / "not-executable.txt").string(), true},  // something is there: enough
      {root.path().string(), true},
      {"-a", false},  // a name, not an option of the lookup program
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandExists(c.command, Platform::Linux), c.exists) << c.command;
}

TEST_F(CommandLookup, WindowsAsksWhereAndOtherSystemsAskNobody) {
  qel_test::write_script(root / "bin/where", "printf '%s\\n' \"$@\" > \"$0.args\"\nexit $(cat \"$0.status\")\n");
  qel_test::ScopedPath path(root / "bin");
  write_text(root / "bin/where.status", "0");
  EXPECT_TRUE(CommandExists("code", Platform::Windows));
  EXPECT_EQ(read_text(root / "bin/where.args"), "code\n");
  write_text(root / "bin/where.status", "1");
  EXPECT_FALSE(CommandExists("code", Platform::Windows));

  // On Platform::Other no program is asked, so only an existing path counts.
  EXPECT_FALSE(CommandExists("bash", Platform::Other));
  EXPECT_TRUE(CommandExists(root.path().string(), Platform::Other));
}

TEST_F(CommandLookup, NoLookupProgramMeansFalse) {
  // With only=true, PATH holds nothing but an empty folder, so no lookup program can be found.
  qel_test::ScopedPath path(root / "empty", /*only=*/true);
  EXPECT_FALSE(CommandExists("bash", Platform::Linux));
}

// Zero addresses and group addresses (low bit of the first octet set, as in 0x01) are skipped. A
// globally assigned address (bit 0x02 of the first octet clear) wins over locally administered
// ones regardless of order. Otherwise the first remaining one is taken, written as upper-case hex
// with colons.
TEST(MachineAddress, TheFirstRealAddressGloballyAssignedFirst) {
  HardwareAddress zero{}, group{0x01, 0, 0, 0, 0, 1}, local{0x02, 0x42, 0xac, 0x11, 0, 2}, global{0x00, 0x1b, 0x21, 0xab, 0xcd, 0xef},
      local2{0xfa, 0x7d, 0x2e, 0x02, 0xe4, 0x3e};
  struct Case {
    std::vector<HardwareAddress> candidates;
    std::optional<std::string> chosen;
  } cases[] = {
      {{}, std::nullopt},
      {{zero, group}, std::nullopt},
      {{zero, local, global}, "00:1B:21:AB:CD:EF"},
      {{local2, local}, "FA:7D:2E:02:E4:3E"},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_hardware_address(c.candidates), c.chosen);

  // The machine may have no usable address, so only the format of a found one is checked.
  if (auto mine = getMACAddress()) {
    EXPECT_TRUE(std::regex_match(*mine, std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}"))) << *mine;
  }
}

// A 200 reply counts as online, while a 500 reply, a 404 reply and a refused connection do not. An
// unsupported scheme throws HttpError instead of returning false.
TEST(OnlineProbe, AnyResponseIsOnlineAndNoUsableAnswerIsNot) {
  qel_test::LocalHttpServer server{{{"/", {200, "<html>"}}, {"/moved", {500, "error"}}}};
  EXPECT_TRUE(isOnline(server.url("/")));
  EXPECT_FALSE(isOnline(server.url("/moved")));
  EXPECT_FALSE(isOnline(server.url("/absent")));
  EXPECT_FALSE(isOnline(qel_test::LocalHttpServer::closed_url()));
  EXPECT_THROW(isOnline("ftp://127.0.0.1/"), HttpError);  // a fault of the request, not of the network
}

// While the setting is present, isOnline answers whether it equals JSON true, without contacting
// the closed port, so "yes" counts as false. The context is emptied afterwards because this test
// has no fixture to reset it.
TEST(OnlineProbe, ThePretendSwitchAnswersWithoutTraffic) {
  for (auto value : {nlohmann::json(false), nlohmann::json("yes"), nlohmann::json(true)}) {
    qel::Settings::Set("Client_PretendIsOnline", value);
    EXPECT_EQ(isOnline(qel_test::LocalHttpServer::closed_url()), value == true) << value;
  }
  qel::Settings::Context() = nlohmann::json::object();
}

// One echo request with a 15-second timeout (given in milliseconds on Windows) and a 64-byte
// payload; the host always comes last.
TEST(EchoProbe, CommandLineForEachSystem) {
  EXPECT_EQ(ping_command("h", Platform::Linux), (std::vector<std::string>{"ping", "-c", "1", "-W", "15", "-s", "64", "h"}));
  EXPECT_EQ(ping_command("h", Platform::MacOS), (std::vector<std::string>{"ping", "-c", "1", "-t", "15", "-s", "64", "h"}));
  EXPECT_EQ(ping_command("h", Platform::Windows),
            (std::vector<std::string>{"ping", "-n", "1", "-w", "15000", "-l", "64", "h"}));
}

// "-c" given as a host must fail rather than be taken as an option, and an empty host fails too.
TEST(EchoProbe, TheLoopbackAnswers) {
  if (!qel::find_program("ping")) GTEST_SKIP() << "no ping program here";
  EXPECT_TRUE(ping("127.0.0.1"));
  EXPECT_FALSE(ping("-c"));
  EXPECT_FALSE(ping(""));
}
