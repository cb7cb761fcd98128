/*
 * Tests the process-wide logger. The areas covered are channel names, the line each level function
 * prints, and how Init and defineChannels set up channels and their files. They also cover the
 * hooks each channel dispatches to, the switches read from Settings, channel enabling, and
 * failures from files and hooks. Further tests cover stream capture by LogStdStreams, Fatal stack
 * traces, code-location prefixes and use from several threads. The Logging fixture resets the
 * singleton, hooks, clock and settings before and after each test, so expected lines can contain
 * the time literally. Results are checked on captured standard output and by reading log files
 * back.
 */
#include "qel/error.h"
#include "qel/log/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

#include "captured_stdout.h"
#include "qel/settings/settings.h"
#include "qel/utilities/stack_trace.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using nlohmann::json;
using qel::Log;
using qel::Settings;
using qel_test::read_text;
using qel_test::write_text;

namespace {

// tm_year counts years since 1900 and tm_mon counts months from zero, so 2 is the third month.
// This moment appears in kBanner and as "(14:03:07)" in every expected line.
std::tm fixed_time() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 14;
  t.tm_min = 3;
  t.tm_sec = 7;
  return t;
}

// What Init prints to standard output and writes to each of its files, built from the name passed
// to Init ("Demo") and the fixed clock.
const std::string kBanner =
    "\n----------------------- [Demo] ----------------------- \n\tLog Started 05 Mar 2024 - 14:03:07\n\n";

// The logger is one per process: every test starts it afresh, on a fixed clock, with its
// standard output captured.
class Logging : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  // Resetting again after the test matters because hooks capture the test's local vectors by
  // reference and must not be called once those are gone.
  void TearDown() override { Reset(); }
  static void Reset() {
    Log::Instance().ClearChannels();
    Log::OnDispatchToVMDC = nullptr;
    Log::OnDispatchToVMDCInternal = nullptr;
    // The fixed clock makes every timestamp the same, so lines can be compared as whole strings.
    Log::Clock = fixed_time;
    // Emptying the settings context clears any switch a test set, such as Log_Disable or
    // Log_ShortToPrimitive.
    Settings::Context() = json::object();
  }
  // What reached standard output since the last call.
  std::string Printed() { return stdout_.Take(); }

  qel_test::TempFolder root;
  // The "logs" subfolder does not exist beforehand, so a test that reads this file back shows that
  // the folder was created on the way.
  std::string first = (root / "logs/first.log").string();
  std::string second = (root / "second.log").string();

 private:
  qel_test::CapturedStdout stdout_;
};

}  // namespace

// Numbers 0 to 9 have names; anything else, including 10, 42 and -1, maps to "Unknown".
TEST(LogChannel, Names) {
  const std::pair<int, std::string> cases[] = {
      {0, "Null"},     {1, "Raw"},      {2, "Fatal"},     {3, "Error"},    {4, "Warning"}, {5, "Info"},
      {6, "Trace"},    {7, "Verbose"},  {8, "Console"},   {9, "External"}, {10, "Unknown"}, {42, "Unknown"},
      {-1, "Unknown"},
  };
  for (const auto& [number, name] : cases) EXPECT_EQ(Log::Channel::GetName(number), name) << number;
}

TEST(LogInstance, EveryLookupGivesTheOneLogger) { EXPECT_EQ(&Log::Instance(), &Log::Instance()); }

TEST_F(Logging, EachLevelFunctionFormatsForItsChannel) {
  Log::Instance().Init({}, "Demo");
  // Discards the banner so that each case sees only its own line.
  Printed();
  // Level functions take the caller's location as a defaulted argument, so each is called
  // here as a caller would.
  const std::pair<std::function<void(const std::string&)>, std::string> cases[] = {
      {[](const std::string& m) { Log::Raw(m); }, "ready\n"},
      {[](const std::string& m) { Log::Error(m); }, "(14:03:07) [Error] ready\n"},
      {[](const std::string& m) { Log::Warning(m); }, "(14:03:07) [Warning] ready\n"},
      {[](const std::string& m) { Log::Info(m); }, "(14:03:07) [Info] ready\n"},
      {[](const std::string& m) { Log::Debug(m); }, "(14:03:07) [Trace] ready\n"},
      {[](const std::string& m) { Log::Trace(m); }, "(14:03:07) [Trace] ready\n"},
      {[](const std::string& m) { Log::Verbose(m); }, "(14:03:07) [Verbose] ready\n"},
      {[](const std::string& m) { Log::ConsoleInternal(m); }, "(14:03:07) [Console] ready\n"},
      {[](const std::string& m) { Log::ExternalStream(m); }, "(14:03:07) [External] ready\n"},
      {[](const std::string& m) { Log::PrimitiveLog(m); }, "ready\n"},
  };
  // Output is drained after each call, so each level must print exactly its one line. Debug prints
  // under the Trace name, and Raw and PrimitiveLog print the bare message.
  for (const auto& [level, expected] : cases) {
    level("ready");
    EXPECT_EQ(Printed(), expected);
  }
}

// Only the first Init defines channels and writes the banner. The second call, with another file
// and name, changes nothing: other.log is never created, and messages keep going to first.
// UserPopup is not among the channels Init defines.
TEST_F(Logging, InitDefinesTheChannelsAndWritesTheBannerOnce) {
  Log::Instance().Init({first, second}, "Demo");
  EXPECT_EQ(Printed(), kBanner);
  EXPECT_EQ(read_text(first), kBanner);
  EXPECT_EQ(read_text(second), kBanner);
  EXPECT_FALSE(Log::Instance().channels().count(Log::Channel::UserPopup));

  std::string other = (root / "other.log").string();
  Log::Instance().Init({other}, "Again");
  Log::Info("ready");
  EXPECT_EQ(Printed(), "(14:03:07) [Info] ready\n");
  EXPECT_FALSE(fs::exists(other));
  EXPECT_EQ(read_text(first), kBanner + "(14:03:07) [Info] ready\n");
}

// Console messages go to standard output and the internal hook but not to files. External messages
// go to output, file and the console hook, which also receives the channel number. Raw messages go
// to all three as bare text. Hooks receive the line without its trailing newline.
TEST_F(Logging, EachChannelReachesItsOwnDispatchers) {
  std::vector<std::pair<int, std::string>> console;
  std::vector<std::string> internal;
  Log::OnDispatchToVMDC = [&](int channel, const std::string& message) { console.emplace_back(channel, message); };
  Log::OnDispatchToVMDCInternal = [&](const std::string& message) { internal.push_back(message); };
  Log::Instance().Init({first}, "Demo");
  // Drops whatever Init itself sent to the console hook, so only the three calls below are
  // compared.
  console.clear();
  Printed();

  Log::ConsoleInternal("typed");
  Log::ExternalStream("streamed");
  Log::Raw("plain");
  EXPECT_EQ(Printed(), "(14:03:07) [Console] typed\n(14:03:07) [External] streamed\nplain\n");
  EXPECT_EQ(read_text(first), kBanner + "(14:03:07) [External] streamed\nplain\n");
  EXPECT_EQ(internal, std::vector<std::string>{"(14:03:07) [Console] typed"});
  EXPECT_EQ(console, (std::vector<std::pair<int, std::string>>{{Log::Channel::External, "(14:03:07) [External] streamed"},
                                                                {Log::Channel::Raw, "plain"}}));
}

// A message before Init prints a warning line first and defines channels without files. The later
// Init finds channels already defined and leaves them as they are, so first is never created.
TEST_F(Logging, LoggingBeforeInitDefinesChannelsWithoutFiles) {
  Log::Info("early");
  EXPECT_EQ(Printed(), "Log not init'd correctly?\n(14:03:07) [Info] early\n");
  Log::Instance().Init({first}, "Demo");
  Log::Info("later");
  EXPECT_EQ(Printed(), "(14:03:07) [Info] later\n");
  EXPECT_FALSE(fs::exists(first));
}

// Both switches are looked up in Settings on each call. While Log_Disable is set, nothing is
// printed and a message defines no channels. Init called while disabled prints no banner, yet its
// file later receives messages without one. Log_ShortToPrimitive prints the bare message and skips
// the files.
TEST_F(Logging, TheSwitchesAreReadForEveryMessage) {
  Settings::Set("Log_Disable", true);
  Log::Info("silent");
  Log::Raw("silent");
  EXPECT_EQ(Printed(), "");
  EXPECT_TRUE(Log::Instance().channels().empty()) << "a disabled logger defines nothing either";

  Log::Instance().Init({first}, "Demo");
  EXPECT_EQ(Printed(), "");
  Settings::Set("Log_Disable", false);
  Settings::Set("Log_ShortToPrimitive", true);
  Log::Error("x");
  EXPECT_EQ(Printed(), "x\n");
  EXPECT_FALSE(fs::exists(first));

  Settings::Set("Log_ShortToPrimitive", false);
  Log::Error("x");
  EXPECT_EQ(Printed(), "(14:03:07) [Error] x\n");
  EXPECT_EQ(read_text(first), "(14:03:07) [Error] x\n");
}

// Switching a channel that is not defined throws qel::Error, and so does doLog with an undefined
// number. defineChannels({}) defines Info and Error but not UserPopup.
TEST_F(Logging, ChannelsCanBeSwitchedButOnlyWhenDefined) {
  EXPECT_THROW(Log::EnableChannel(Log::Channel::Info), qel::Error) << "nothing is defined yet";
  Log::Instance().defineChannels({});
  EXPECT_THROW(Log::DisableChannel(Log::Channel::UserPopup), qel::Error);
  EXPECT_THROW(Log::Instance().doLog(42, "x"), qel::Error);

  Printed();
  Log::DisableChannel(Log::Channel::Info);
  EXPECT_FALSE(Log::Instance().channels().at(Log::Channel::Info).enabled);
  Log::Info("dropped");
  Log::Error("kept");
  EXPECT_EQ(Printed(), "(14:03:07) [Error] kept\n");
  Log::EnableChannel(Log::Channel::Info);
  EXPECT_TRUE(Log::Instance().channels().at(Log::Channel::Info).enabled);
  Log::Info("back");
  EXPECT_EQ(Printed(), "(14:03:07) [Info] back\n");
}

// Dispatchers run in order, standard output first. The first file cannot be opened because its
// parent is a regular file, and the exception leaves Log::Info there. As a result the second file
// and the console hook are never reached.
TEST_F(Logging, AFileThatCannotBeWrittenStopsTheMessageAfterStandardOutput) {
  write_text(root / "blocker", "a file where a folder should be");
  bool hooked = false;
  Log::OnDispatchToVMDC = [&](int, const std::string&) { hooked = true; };
  Log::Instance().defineChannels({(root / "blocker/log.txt").string(), second});
  EXPECT_THROW(Log::Info("lost"), std::exception);
  EXPECT_EQ(Printed(), "(14:03:07) [Info] lost\n");
  EXPECT_FALSE(fs::exists(second));
  EXPECT_FALSE(hooked);
}

// An exception thrown by the console hook is not caught by the logger.
TEST_F(Logging, AConsoleHooksErrorReachesTheCaller) {
  Log::OnDispatchToVMDC = [](int, const std::string&) { throw std::runtime_error("console gone"); };
  Log::Instance().defineChannels({});
  EXPECT_THROW(Log::Warning("x"), std::runtime_error);
}

// While a LogStdStreams object lives, cout and cerr write into its buffers. On destruction each
// non-empty buffer is logged on the External channel with a {STDOUT} or {STDERR} tag. An empty
// capture logs nothing, as the last block shows.
TEST_F(Logging, CapturedStandardStreamsAreLoggedAfterTheScope) {
  Log::Instance().defineChannels({first});
  std::ostringstream during;
  {
    Log::LogStdStreams capture;
    std::cout << "a\n";
    std::cerr << "b";
    // Read inside the scope, this shows that nothing reached the real stream while the capture was
    // active.
    during << Printed();
    EXPECT_EQ(capture.output().str(), "a\n");
    EXPECT_EQ(capture.error().str(), "b");
  }
  EXPECT_EQ(during.str(), "") << "nothing reaches the real stream while captured";
  // The captured text keeps its own newline and the logger adds one, so "a\n" ends in two newlines
  // while "b" ends in one.
  const std::string logged = "(14:03:07) [External] {STDOUT} a\n\n(14:03:07) [External] {STDERR} b\n";
  EXPECT_EQ(Printed(), logged);
  EXPECT_EQ(read_text(first), logged);

  { Log::LogStdStreams quiet; }
  EXPECT_EQ(Printed(), "");
}

// When the scope is left by an exception, the destructor still restores the original stream
// buffers and logs what was captured before the exception reaches the catch.
TEST_F(Logging, AnErrorLeavesTheCaptureWithStreamsRestoredAndOutputLogged) {
  Log::Instance().defineChannels({});
  std::streambuf* const ours = std::cout.rdbuf();
  std::streambuf* const error_stream = std::cerr.rdbuf();
  try {
    Log::LogStdStreams capture;
    std::cerr << "failing\n";
    throw std::runtime_error("inside");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "inside");
  }
  EXPECT_EQ(std::cout.rdbuf(), ours);
  EXPECT_EQ(std::cerr.rdbuf(), error_stream);
  EXPECT_EQ(Printed(), "(14:03:07) [External] {STDERR} failing\n\n");
}

// When the capture is destroyed during unwinding, a failure to log is swallowed, so the original
// exception reaches the catch. In normal destruction the same failure escapes the destructor and
// reaches the caller.
TEST_F(Logging, ALoggingFailureDuringAnErrorDoesNotHideThatError) {
  write_text(root / "blocker", "x");
  Log::Instance().defineChannels({(root / "blocker/log.txt").string()});
  try {
    Log::LogStdStreams capture;
    std::cout << "partial";
    throw std::runtime_error("the real problem");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "the real problem");
  }
  EXPECT_THROW({ Log::LogStdStreams capture; std::cout << "x"; }, std::exception)
      << "without an error in flight the logging failure is reported";
}

namespace {

// Called by the tests below; kept out of line so that it is a frame of its own.
[[gnu::noinline]] void report_failure() {
  Log::Fatal("boom");
  std::cout.flush();  // keeps the call above from being the function's last act (a tail call)
}

// The same call from a lambda that a std::function runs: the library's frames and the
// standard library's wrappers around them stay out of the trace.
[[gnu::noinline]] void report_through_function() {
  // The lambda makes the innermost caller frame operator(), behind the std::function call
  // machinery.
  const std::function<void()> fatal = [] {
    Log::Fatal("boom");
    std::cout.flush();
  };
  fatal();
  std::cout.flush();
}

// __LINE__ + 2 is the line of the doLog call below, which the location prefix is expected to name.
constexpr int kLocatedCallLine = __LINE__ + 2;
void log_with_location(int channel) {
  Log::Instance().doLog(channel, "here");
  std::cout.flush();
}

}  // namespace

// Each caller must print the Fatal line and then "-- Stack Trace --". Lines starting "  File " are
// frame entries, and lines indented by four spaces are source text. The innermost entry must be in
// this file and name the caller, operator() for the lambda, and the last source line must be the
// Log::Fatal call. No entry may lie inside qel::Log.
TEST_F(Logging, AFatalStackTraceEndsAtTheCaller) {
  // Files and lines come from the program's debugging information; without it (a Release
  // build, or no libbacktrace) a trace names functions at best.
  bool located = false;
  // A build is treated as having debugging information if any frame of the current stack has a
  // file name.
  for (const auto& frame : qel::utilities::current_stack()) located = located || !frame.file.empty();
  if (!located) GTEST_SKIP() << "this build has no debugging information to name files and lines";
  Log::Instance().defineChannels({});
  const std::pair<void (*)(), const char*> callers[] = {{report_failure, "report_failure"},
                                                        {report_through_function, "operator()"}};
  for (const auto& [caller, innermost] : callers) {
    SCOPED_TRACE(innermost);
    caller();
    std::string printed = Printed();
    ASSERT_EQ(printed.rfind("(14:03:07) [Fatal] boom\n-- Stack Trace --\n", 0), 0u) << printed;

    std::istringstream lines(printed);
    std::vector<std::string> entries;
    std::string last_source;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  File ", 0) == 0) entries.push_back(line);
      else if (line.rfind("    ", 0) == 0) last_source = line;
    }
    ASSERT_FALSE(entries.empty()) << printed;
    EXPECT_NE(entries.back().find("log_test.cpp\", line "), std::string::npos) << entries.back();
    EXPECT_NE(entries.back().find(innermost), std::string::npos) << entries.back();
    EXPECT_EQ(last_source, "    Log::Fatal(\"boom\");");
    for (const auto& entry : entries) EXPECT_EQ(entry.find("qel::Log::"), std::string::npos) << entry;
    EXPECT_TRUE(printed.ends_with("\n"));
  }
}

TEST_F(Logging, CodeLocationNamesTheCallingFunctionAndTheLineOfTheCall) {
  Log::Instance().defineChannels({});
  constexpr int kLocated = 100, kLocatedVerbose = 101;
  const std::vector<Log::Dispatcher> out = {Log::DispatachToStdOut};
  // Channels 100 and 101 lie beyond the named ones; SetChannel adds them, each with one location
  // modifier and output to standard output only.
  Log::Instance().SetChannel(Log::ChannelObj(kLocated, std::vector<Log::Modifier>{Log::PrependCodeLocation}, out, {}));
  Log::Instance().SetChannel(
      Log::ChannelObj(kLocatedVerbose, std::vector<Log::Modifier>{Log::PrependCodeLocationVerbose}, out, {}));

  // PrependCodeLocation prints "(log_test.cpp @ line) " followed by the calling function's name,
  // then a newline and a tab before the message. The verbose form uses the full __FILE__ path
  // instead of the bare name.
  log_with_location(kLocated);
  std::string printed = Printed();
  std::string prefix = "(log_test.cpp @ " + std::to_string(kLocatedCallLine) + ") ";
  EXPECT_EQ(printed.rfind(prefix, 0), 0u) << printed;
  EXPECT_NE(printed.find("log_with_location"), std::string::npos) << printed;
  EXPECT_TRUE(printed.ends_with("\n\there\n")) << printed;

  log_with_location(kLocatedVerbose);
  // The path as the compiler was given it, as in the test's own location.
  EXPECT_EQ(Printed().rfind("(" + std::string(__FILE__) + " @ ", 0), 0u);
}

// Threads that log while others replace the console hook and switch a channel: every
// message arrives once, none is lost to a half-replaced hook or channel map.
TEST_F(Logging, ChannelsAndHooksAreSafeFromSeveralThreads) {
  Log::Instance().defineChannels({});
  // Files and the hook only: the captured standard output is one buffer without a lock.
  Log::Instance().SetChannel(Log::ChannelObj(Log::Channel::Info, std::nullopt,
                                             std::vector<Log::Dispatcher>{Log::DispatchToFiles, Log::DispatchToConsole},
                                             std::vector<std::string>{first}));
  std::atomic<int> hooked = 0;
  auto count = [&](int, const std::string&) { ++hooked; };
  Log::OnDispatchToVMDC = count;
  constexpr int kThreads = 4, kMessages = 200;
  std::atomic<bool> done = false;
  // Races the loggers: it keeps reassigning the hook, switching Warning off and on, and replacing
  // channel 100, all while Info is being dispatched.
  std::thread changer([&] {
    while (!done) {
      Log::OnDispatchToVMDC = count;
      Log::DisableChannel(Log::Channel::Warning);
      Log::EnableChannel(Log::Channel::Warning);
      Log::Instance().SetChannel(Log::ChannelObj(100, std::nullopt, std::nullopt, std::nullopt));
    }
  });
  std::vector<std::thread> loggers;
  for (int t = 0; t < kThreads; ++t)
    loggers.emplace_back([] {
      for (int i = 0; i < kMessages; ++i) Log::Info("m");
    });
  for (auto& logger : loggers) logger.join();
  done = true;
  changer.join();
  // Each of 4 × 200 = 800 Info calls must reach the hook exactly once and add exactly one line to
  // the file.
  EXPECT_EQ(hooked, kThreads * kMessages);
  const std::string written = read_text(first);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), kThreads * kMessages);
}
