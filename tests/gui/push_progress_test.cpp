// Reading a push as convoy reports it: the inventory of the real convoy's `hosts`, the
// machines a choice of machines and groups stands for, and each machine's state from its
// labelled lines and the summary that settles them.

#include "gui/services/process_service.h"
#include "gui/services/push_progress.h"
#include "gui_test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gui {
namespace {

using State = PushProgress::State;

// Flattens each machine to "name=state" in the order machines() gives them, so one EXPECT_EQ
// compares every state and a mismatch prints all of them.
QStringList states(const PushProgress& progress) {
  QStringList out;
  for (const auto& machine : progress.machines()) out.append(machine.name + "=" + PushProgress::stateName(machine.state));
  return out;
}

// The listing comes from running the real convoy binary's `hosts` against the YAML named by
// CONVOY_INVENTORY, so parse is checked against the output convoy actually prints.
TEST(ConvoyInventoryTest, ReadsTheRealConvoysListingOfMachinesAndGroups) {
  QTemporaryDir dir;
  test::writeFile(dir.path() + "/hosts.yml",
                  "all:\n  hosts:\n    web1:\n      project_dir: /srv/my app\n    web2:\n    db-1:\n"
                  "  children:\n    web:\n      hosts:\n        web1:\n        web2:\n    empty:\n      hosts: {}\n");
  test::ScopedEnv inventory("CONVOY_INVENTORY", (dir.path() + "/hosts.yml").toUtf8());
  const QString listing = test::await(ProcessService::runOutput(VELMORA_CONVOY " hosts")).result();
  const ConvoyInventory parsed = ConvoyInventory::parse(listing);
  // Machines come back in name order: db-1 is listed last in the YAML but comes first here.
  EXPECT_EQ(parsed.machines, (QStringList{"db-1", "web1", "web2"})) << listing.toStdString();
  // Groups are in name order too, and a group written as `hosts: {}` is kept with no members
  // rather than dropped.
  ASSERT_EQ(parsed.groups.size(), 2);
  EXPECT_EQ(parsed.groups[0].name, "empty");
  EXPECT_TRUE(parsed.groups[0].members.isEmpty());
  EXPECT_EQ(parsed.groups[1].name, "web");
  EXPECT_EQ(parsed.groups[1].members, (QStringList{"web1", "web2"}));

  // machinesOf expands each group into its members and merges them with any plain machine names,
  // each machine once and sorted. {"web", "db-1"} gives db-1, web1, web2, and {"web2", "web"}
  // gives web2 only once.
  EXPECT_EQ(parsed.machinesOf({"web", "db-1"}), (QStringList{"db-1", "web1", "web2"}));
  EXPECT_EQ(parsed.machinesOf({"web2", "web"}), (QStringList{"web1", "web2"}));
  EXPECT_EQ(parsed.machinesOf({"empty"}), QStringList());
  // An empty choice stands for every machine, while a chosen group with no members gives nothing.
  EXPECT_EQ(parsed.machinesOf({}), parsed.machines);
}

TEST(PushProgressTest, LabelledLinesAndTheSummarySettleEachMachine) {
  struct Case {
    const char* label;
    QStringList lines;
    bool ended;
    bool stopped;
    QStringList expected;
  };
  // "web" is a prefix of "web1", so a "web1: ..." line landing on web would show up as a wrong
  // state.
  const QStringList machines = {"web", "web1", "db"};
  const Case cases[] = {
      {"nothing printed yet", {}, false, false, {"web=running", "web1=running", "db=running"}},
      {"convoy's verdicts before the summary",
       {"web1: pulling", "web1: failed: exit status 1", "db: timed out after 5 s"},
       false,
       false,
       {"web=running", "web1=failed", "db=timed out"}},
      {"the summary settles all, also a machine that printed convoy's words itself",
       {"web: failed: this is my own output", "web1: failed: exit status 2", "db: timed out after 5 s",
        "3 machines: 1 ok, 2 failed (db timed out, web1)"},
       true,
       false,
       {"web=ok", "web1=failed", "db=timed out"}},
      {"stopped: convoy names the interrupted and the never started",
       {"web: x", "3 machines: 1 ok (web), 0 failed, 1 interrupted (web1), 1 not started (db)"},
       true,
       true,
       {"web=ok", "web1=stopped", "db=stopped"}},
      {"no summary after a stop", {"web: x"}, true, true, {"web=stopped", "web1=stopped", "db=stopped"}},
      {"no summary at all: convoy never got going", {"Error: no inventory"}, true, false,
       {"web=failed", "web1=failed", "db=failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PushProgress progress(machines);
    // Before start every machine is waiting, whatever the case.
    EXPECT_EQ(states(progress), (QStringList{"web=waiting", "web1=waiting", "db=waiting"}));
    progress.start();
    for (const QString& line : c.lines) progress.addLine(line);
    // The first two cases never call finish, so they show states while convoy is still running.
    if (c.ended) progress.finish(c.stopped);
    EXPECT_EQ(states(progress), c.expected);
  }
}

TEST(PushProgressTest, EachLineGoesToTheMachineOfItsLongestLabel) {
  // Two labels where one, with its ": ", begins the other: addLine returns the index of the
  // machine with the longest matching label, or nullopt when no label matches.
  PushProgress progress({"web", "web: 2"});
  EXPECT_EQ(progress.addLine("web: 2: hello"), 1);
  EXPECT_EQ(progress.addLine("web: hello"), 0);
  // "webby" does not begin with "web: ", so the line matches no machine, and neither does convoy's
  // summary.
  EXPECT_EQ(progress.addLine("webby: hello"), std::nullopt);
  EXPECT_EQ(progress.addLine("2 machines: 2 ok"), std::nullopt);
  // The label and its ": " are stripped, so each machine keeps just "hello". Unmatched lines go
  // whole to otherLines, in arrival order.
  EXPECT_EQ(progress.machines()[0].lines, QStringList{"hello"});
  EXPECT_EQ(progress.machines()[1].lines, QStringList{"hello"});
  EXPECT_EQ(progress.otherLines(), (QStringList{"webby: hello", "2 machines: 2 ok"}));
}

// start marks only the first kFanOut machines running. A machine past that stays waiting until a
// line labelled with its name arrives.
TEST(PushProgressTest, MachinesBeyondConvoysFanOutWaitUntilTheyPrint) {
  QStringList machines;
  for (int i = 0; i < PushProgress::kFanOut + 2; ++i) machines.append(QString("m%1").arg(i));
  PushProgress progress(machines);
  progress.start();
  EXPECT_EQ(progress.machines()[PushProgress::kFanOut - 1].state, State::running);
  EXPECT_EQ(progress.machines()[PushProgress::kFanOut].state, State::waiting);
  progress.addLine(machines.back() + ": up");
  EXPECT_EQ(progress.machines().back().state, State::running);
}

}  // namespace
}  // namespace gui
