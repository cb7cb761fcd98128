// convoy itself, black-box: the built program against the real Ansible and, for the runs,
// a real sshd on 127.0.0.1 that stands in for every machine of the inventory.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qel/shell/process.h"
#include "tests/convoy/local_sshd.h"
#include "tests/qel/local_http_server.h"
#include "tests/support/cli_fixture.h"

namespace fs = std::filesystem;
using cli_test::Fixture;
using convoy_test::LocalSshd;
using Args = std::vector<std::string>;

namespace {

// Each line of `text` as convoy shows a machine's output.
std::string labelled(const std::string& machine, const std::string& text) {
  std::string out;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    out += machine + ": " + text.substr(start, end - start) + "\n";
  return out;
}

// convoy with an inventory of the given machines (YAML under `hosts:`) and groups (under
// `children:`).
class Convoy : public testing::Test {
 protected:
  Convoy() { f.tool(CONVOY_PROGRAM).env("CONVOY_INVENTORY", (f.root() / "hosts.yml").string()); }

  void inventory(const std::string& hosts, const std::string& groups = "", const std::string& vars = "") {
    cli_test::write_file(f.root() / "hosts.yml", "all:\n" + (vars.empty() ? "" : "  vars:\n" + vars) + "  hosts:\n" +
                                                     hosts + (groups.empty() ? "" : "  children:\n" + groups));
  }

  std::string folder(const std::string& name) {
    fs::create_directories(f.root() / name);
    return (f.root() / name).string();
  }

  Fixture f;
};

// ... whose machines all reach the test's own sshd.
class ConvoyOverSsh : public Convoy {
 protected:
  ConvoyOverSsh() : sshd(f.root() / "sshd", f.home(), "/usr/bin:/bin") {
    f.env("ANSIBLE_SSH_CONTROL_PATH_DIR", sshd.control_dir().string());
  }

  void machines(const std::string& hosts, const std::string& groups = "") {
    inventory(hosts, groups, sshd.inventory_vars(4));
  }

  LocalSshd sshd;
};

// Quotes, `$`, `;`, `&&`, a redirection, text beyond ASCII and Ansible's own template markers
// all reach the machine's shell untouched: each machine prints what /bin/sh prints here for
// the same line in the same folder.
TEST_F(ConvoyOverSsh, RunsTheCommandAsGivenInProjectDirOrTheLoginFolder) {
  machines("    m1: {project_dir: " + folder("p1") + "}\n    m2: {}\n");
  const std::string command =
      R"(printf '<%s>' "a  b" '$HOME' 'é ✓ 🙂' "$HOME" {{ x }} '{% raw %}' \"; echo; pwd && echo "ok;" ; echo err >&2)";
  auto here = [&](const fs::path& cwd) {
    qel::Environment env{{"PATH", "/usr/bin:/bin"}, {"HOME", f.home().string()}};
    return qel::run_process({.argv = {"/bin/sh", "-c", command}, .cwd = cwd, .env = env, .capture_stdout = true}).out;
  };

  auto r = f.args({"exec", command}).run();

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, labelled("m1", here(f.root() / "p1")) + labelled("m2", here(convoy_test::login_folder())) +
                       "2 machines: 2 ok, 0 failed\n");
  EXPECT_NE(r.err.find("m1: err\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("m2: err\n"), std::string::npos) << r.err;
}

// A failing command, a missing folder and a machine that cannot be reached are each named,
// and the machines after them still run.
TEST_F(ConvoyOverSsh, FailedAndUnreachableMachinesNeverStopTheOthers) {
  cli_test::write_file(folder("p1") + "/code", "0");
  cli_test::write_file(folder("p2") + "/code", "3");
  machines("    m1: {project_dir: " + folder("p1") + "}\n" +
            "    m2: {project_dir: " + folder("p2") + "}\n" +
            "    m3: {project_dir: " + (f.root() / "gone").string() + "}\n" +
            "    m4: {ansible_port: " + std::to_string(qel_test::LocalHttpServer::closed_port()) + "}\n" +
            "    m5: {project_dir: " + folder("p1") + "}\n");

  auto r = f.args({"exec", "-f", "2", "echo ran; exit $(cat code)"}).run();

  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find("m3: ")), "m1: ran\nm2: ran\nm2: failed: exit status 3\n");
  EXPECT_NE(r.out.find("\nm3: failed: Unable to change directory"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nm4: unreachable: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nm5: ran\n5 machines: 2 ok, 3 failed (m2, m3, m4)\n"), std::string::npos) << r.out;
}

TEST_F(ConvoyOverSsh, MachineNamesAreHostsOrGroups) {
  machines("    m1: {}\n    m2: {}\n    m10: {}\n",
            "    web:\n      hosts:\n        m2: {}\n        m3: {}\n"
            "    all_web:\n      children:\n        web: {}\n");

  auto r = f.args({"exec", "all_web", "m10", "--", "echo hi"}).run();

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "m2: hi\nm3: hi\nm10: hi\n3 machines: 3 ok, 0 failed\n");
}

TEST_F(Convoy, HostsListsTheMachinesWithTheirProjectDir) {
  inventory("    m1: {project_dir: /srv/app}\n    m10: {}\n",
            "    web:\n      vars: {project_dir: ~/app}\n      hosts:\n        m2: {}\n");
  auto r = f.args({"hosts"}).run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "m1   /srv/app\nm2   ~/app\nm10  (login folder)\n");
}

struct UsageCase {
  const char* name;
  Args args;
  const char* error;  // the first line on stderr

  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class ConvoyUsage : public Convoy, public testing::WithParamInterface<UsageCase> {};

// Nothing runs anywhere, and stdout stays empty.
TEST_P(ConvoyUsage, EndsWithStatus2) {
  inventory("    m1: {project_dir: " + folder("p1") + "}\n");
  auto r = f.args(GetParam().args).run();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), GetParam().error);
  EXPECT_FALSE(fs::exists(f.root() / "p1/ran"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvoyUsage,
    testing::Values(UsageCase{"NoCommand", {}, "convoy: missing command"},
                    UsageCase{"UnknownCommand", {"run", "true"}, "convoy: unknown command 'run'"},
                    UsageCase{"ExecWithoutCommand", {"exec"}, "convoy: missing COMMAND"},
                    UsageCase{"MachinesWithoutSeparator", {"exec", "m1", "true"},
                              "convoy: COMMAND must be one argument: quote it, and put -- after the machines"},
                    UsageCase{"CommandInManyWords", {"exec", "m1", "--", "echo", "hi"},
                              "convoy: COMMAND must be one argument: quote it, and put -- after the machines"},
                    UsageCase{"ZeroForks", {"exec", "-f", "0", "true"},
                              "convoy: forks must be a whole number of at least 1, not '0'"},
                    UsageCase{"ForksNotANumber", {"exec", "--forks=many", "true"},
                              "convoy: forks must be a whole number of at least 1, not 'many'"},
                    UsageCase{"UnknownOption", {"exec", "-x", "true"}, "convoy: unknown option '-x'"},
                    UsageCase{"UnknownMachine", {"exec", "m1", "m9", "--", "touch ran"},
                              "convoy: no machine or group named 'm9' in the inventory (see 'convoy hosts')"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

TEST_F(Convoy, WithoutAnsibleSaysHowToInstallIt) {
  inventory("    m1: {}\n");
  // Python stays reachable; Ansible, installed beside it in /usr/bin, does not.
  fs::create_symlink(convoy_test::kPython, f.bin() / "python3");
  auto r = f.env("PATH", f.bin().string()).args({"exec", "true"}).run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: 'ansible' not found; install Ansible with: sudo apt-get install ansible-core\n");
}

// Ansible explains what it could not parse; convoy adds which file and stops.
TEST_F(Convoy, BrokenInventory) {
  cli_test::write_file(f.root() / "hosts.yml", "all:\n  hosts:\n    m1: [\n");
  auto r = f.args({"exec", "true"}).run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.ends_with("\nError: cannot read the inventory " + (f.root() / "hosts.yml").string() + "\n")) << r.err;
}

TEST_F(Convoy, WithoutInventory) {
  fs::path missing = f.root() / "none.yml";
  auto r = f.env("CONVOY_INVENTORY", missing.string()).args({"hosts"}).run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: no inventory at " + missing.string() +
                       " (CONVOY_INVENTORY names this file; see the README for an example)\n");
}

}  // namespace
