/*
 * Sends each message from a level function through a copy of its channel's record. `log` checks
 * the two settings, copies the record under the mutex (defining default channels first if none
 * exist), then runs the modifiers in order and the dispatchers in order, all outside the lock. Two
 * thread-local values record where the message was logged from, so that modifiers, which receive
 * only the channel and the text, can add a code location or a stack trace. `define_channels`
 * builds the default records and expects `_lock` to be held. `LogStdStreams` captures the standard
 * streams and logs their text on External when it ends.
 */
#include "qel/log/log.h"

#include "qel/error.h"

#include "qel/settings/settings.h"
#include "qel/utilities/file.h"
#include "qel/utilities/stack_trace.h"

#include <fmt/format.h>

#include <cstdint>
#include <exception>
#include <iostream>
#include <stdexcept>

namespace qel {

namespace {

using utilities::current_stack;
using utilities::source_line;
using utilities::StackFrame;

// The record of a defined channel; a number without one is the caller's error.
Log::ChannelObj& record(std::map<int, Log::ChannelObj>& channels, int channel) {
  auto found = channels.find(channel);
  if (found == channels.end()) throw Error(fmt::format("Log channel {} is not defined", channel));
  return found->second;
}

// A switch counts as on only when the setting compares equal to true.
bool setting_on(const char* key) { return Settings::Get(key) == true; }

// Frames of the logger itself: this file's functions, whatever the optimiser inlined. The
// file is told by its place in the library, so that no path of the build machine is kept.
bool is_logger_frame(const StackFrame& frame) {
  return frame.file.ends_with("qel/log/log.cpp") || frame.function.starts_with("qel::Log::");
}

// Frames that may stand between the logger's own ones: standard-library call wrappers
// (std::function) and code without debugging information.
bool is_plumbing_frame(const StackFrame& frame) {
  return frame.function.empty() || frame.function.starts_with("std::") || frame.file.starts_with("/usr/include/");
}

// The code that logged the message being modified on this thread, and the return address
// into it; modifiers receive only the channel and the message.
thread_local CodeLocation logged_from;
// Null on a thread until its first message passes an enabled channel.
thread_local const void* logged_from_address = nullptr;

// The stack from the outermost call to the code that called the level function: the
// frames above the one that the level function returns into. Where that address is not
// among the frames, the logger's frames are recognised by where they come from, since
// their number depends on what the compiler inlined.
std::vector<StackFrame> caller_stack() {
  // The frames come innermost first, which is why AppendStackTrace walks them in reverse.
  auto frames = current_stack();
  const auto call = reinterpret_cast<std::uintptr_t>(logged_from_address) - 1;
  for (size_t i = 0; i < frames.size(); ++i) {
    // A frame is taken as the caller's only when its address equals the return address less one;
    // erasing the frames before it leaves the caller first.
    if (frames[i].address != call) continue;
    frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(i));
    return frames;
  }
  // Fallback: `caller` ends one past the last logger frame seen before the first frame that is
  // neither logger nor plumbing. For [AppendStackTrace, std::function wrapper, log, Info, main] it
  // becomes 4, so main comes first.
  size_t caller = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (is_logger_frame(frames[i])) caller = i + 1;
    else if (!is_plumbing_frame(frames[i])) break;
  }
  frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(std::min(caller, frames.size())));
  return frames;
}

std::string code_location(const std::string& message, bool full_path) {
  std::string_view file = logged_from.file_name();
  // With no separator, find_last_of gives npos and npos + 1 wraps to 0, so the name stays whole;
  // "src/a.cpp" becomes "a.cpp".
  if (!full_path) file = file.substr(file.find_last_of("/\\") + 1);
  // For example "(a.cpp @ 12) main", a line end and a tab, then the message.
  return fmt::format("({} @ {}) {}\n\t{}", file, logged_from.line(), logged_from.function_name(), message);
}

std::tm local_now() {
  // A set Clock hook replaces the system time entirely.
  if (auto clock = Log::Clock.get()) return (*clock)();
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  // The reentrant forms fill a local struct rather than the shared buffer that std::localtime
  // returns.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}

std::string trimmed(const std::string& text) {
  auto first = text.find_first_not_of(" \t\r");
  // Only spaces, tabs and carriage returns are cut; an all-blank line becomes empty.
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string Log::Channel::GetName(int channel) {
  static const char* const names[] = {"Null",    "Raw",   "Fatal",   "Error",   "Warning",
                                      "Info",    "Trace", "Verbose", "Console", "External"};
  // The names are indexed by the enum values Null through External; UserPopup lies past External
  // and so gets "Unknown".
  return channel >= Null && channel <= External ? names[channel] : "Unknown";
}

Log::ChannelObj::ChannelObj(int channelEnum, std::optional<std::vector<Modifier>> msgModifiersList,
                            std::optional<std::vector<Dispatcher>> msgDispatcherList,
                            std::optional<std::vector<std::string>> outputFilesList)
    : channelEnum(channelEnum),
      msgModifiersList(std::move(msgModifiersList)),
      msgDispatcherList(std::move(msgDispatcherList)),
      outputFilesList(std::move(outputFilesList)) {}

Log& Log::Instance() { return Singleton<Log>::Instance(Private{}); }

std::map<int, Log::ChannelObj> Log::channels() const {
  std::lock_guard guard(_lock);
  return _channels;
}

void Log::SetChannel(ChannelObj channel) {
  std::lock_guard guard(_lock);
  // A record with the same number is replaced, not kept.
  _channels.insert_or_assign(channel.channelEnum, std::move(channel));
}

void Log::ClearChannels() {
  std::lock_guard guard(_lock);
  _channels.clear();
}

void Log::Init(const std::vector<std::string>& outputFileList, const std::string& logTitle) {
  {
    std::lock_guard guard(_lock);
    // With channels already defined, the banner is skipped too.
    if (!_channels.empty()) return;
    define_channels(outputFileList);
  }
  // The banner is logged after the lock is released: it goes through Raw and `log`, which locks
  // the same non-recursive mutex.
  EmitLogStart(logTitle);
}

void Log::defineChannels(const std::vector<std::string>& outputFileList) {
  // The public form takes the lock that define_channels expects its caller to hold.
  std::lock_guard guard(_lock);
  define_channels(outputFileList);
}

void Log::define_channels(const std::vector<std::string>& outputFileList) {
  // Modifiers run in list order, each on the previous result: "msg" becomes "[Info] msg", then
  // "(10:04:05) [Info] msg". Only Fatal adds a stack trace.
  const std::vector<Modifier> stamped = {PrependChannelName, PrependTimestamp};
  const std::vector<Modifier> traced = {PrependChannelName, PrependTimestamp, AppendStackTrace};
  const std::vector<Dispatcher> everywhere = {DispatachToStdOut, DispatchToFiles, DispatchToConsole};
  const std::vector<Dispatcher> console = {DispatachToStdOut, DispatchToConsoleInternal};

  // Clearing first matters because emplace would keep any existing record under the same number.
  _channels.clear();
  // Null has no modifiers or dispatchers, so its messages go nowhere.
  _channels.emplace(Channel::Null, ChannelObj(Channel::Null, std::nullopt, std::nullopt, std::nullopt));
  // Raw has no modifiers: text reaches the dispatchers unchanged.
  _channels.emplace(Channel::Raw, ChannelObj(Channel::Raw, std::nullopt, everywhere, outputFileList));
  _channels.emplace(Channel::Fatal, ChannelObj(Channel::Fatal, traced, everywhere, outputFileList));
  for (int channel : {Channel::Error, Channel::Warning, Channel::Info, Channel::Trace, Channel::Verbose,
                      Channel::External})
    _channels.emplace(channel, ChannelObj(channel, stamped, everywhere, outputFileList));
  // The internal console keeps the file list but has no file dispatcher: its lines never
  // reach the log files.
  _channels.emplace(Channel::Console, ChannelObj(Channel::Console, stamped, console, outputFileList));
}

[[gnu::noinline]] void Log::doLog(int channel, const std::string& message, CodeLocation where) {
  // Kept out of line so that the return address points into the code that called doLog.
  log(channel, message, where, __builtin_return_address(0));
}

void Log::log(int channel, const std::string& message, CodeLocation where, const void* caller) {
  // Both switches are read before the lock, for every message.
  if (setting_on("Log_Disable")) return;
  if (setting_on("Log_ShortToPrimitive")) {
    PrimitiveLog(message);
    return;
  }
  // A copy: other threads may change the records meanwhile, and a modifier or dispatcher
  // may log itself.
  std::optional<ChannelObj> copy;
  {
    std::lock_guard guard(_lock);
    // Logging before Init defines the channels lazily with no log files.
    if (_channels.empty()) {
      std::cout << "Log not init'd correctly?" << std::endl;
      define_channels({});
    }
    // The record is copied so modifiers and dispatchers run without the lock; a dispatcher that
    // logs would otherwise block on it. An unknown channel throws here and the guard releases the
    // lock.
    copy = record(_channels, channel);
  }
  const ChannelObj& target = *copy;
  // Disabling a channel silences it; its record stays, so it can be enabled again.
  if (!target.enabled) return;
  std::string text = message;
  logged_from = where;
  // Set just before the modifiers, which read them through code_location and caller_stack.
  logged_from_address = caller;
  if (target.msgModifiersList)
    for (const auto& modify : *target.msgModifiersList) text = modify(target, text);
  if (target.msgDispatcherList)
    for (const auto& dispatch : *target.msgDispatcherList) dispatch(target, text);
}

void Log::EmitLogStart(const std::string& titleStr) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm now = local_now();
  const std::string dashes(23, '-');
  // tm_year counts from 1900; the month index is kept in range even for a Clock that returns a bad
  // month.
  Raw(fmt::format("\n{} [{}] {} \n\tLog Started {:02} {} {:04} - {:02}:{:02}:{:02}\n", dashes, titleStr, dashes,
                  now.tm_mday, months[now.tm_mon % 12], now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec));
}

void Log::EnableChannel(int channel) {
  Log& logger = Instance();
  // Before any channel is defined the map is empty, so this throws Error.
  std::lock_guard guard(logger._lock);
  record(logger._channels, channel).enabled = true;
}

void Log::DisableChannel(int channel) {
  Log& logger = Instance();
  std::lock_guard guard(logger._lock);
  record(logger._channels, channel).enabled = false;
}

[[gnu::noinline]] void Log::Raw(const std::string& message, CodeLocation where) {
  // Each level function is kept out of line so its own return address, into its caller, is what
  // log receives.
  Instance().log(Channel::Raw, message, where, __builtin_return_address(0));
}
[[gnu::noinline]] void Log::Fatal(const std::string& message, CodeLocation where) {
  Instance().log(Channel::Fatal, message, where, __builtin_return_address(0));
}
[[gnu::noinline]] void Log::Error(const std::string& message, CodeLocation where) {
  Instance().log(Channel::Error, message, where, __builtin_return_address(0));
}
[[gnu::noinline]] void Log::Warning(const std::string& message, CodeLocation where) {
  Instance().log(Channel::Warning, message, where, __builtin_return_address(0));
}
[[gnu::noinline]] void Log::Info(const std::string& message, CodeLocation where) {
  Instance().log(Channel::Info, message, where, __builtin_return_address(0));
}
[[gnu::noinline]] void Log::Debug(const std::string& message, CodeLocation where) {
  // Debug shares the Trace channel.
  Instance().log(Channel::Trace, message, where, __builtin_return_address(0));
}
[[gnu::noinline]] void Log::Trace(const std::string& message, CodeLocation where) {
  Instance().log(Channel::Trace, message, where, __builtin_return_address(0));
}
[[gnu::noinline]] void Log::Verbose(const std::string& message, CodeLocation where) {
  Instance().log(Channel::Verbose, message, where, __builtin_return_address(0));
}
[[gnu::noinline]] void Log::ConsoleInternal(const std::string& message, CodeLocation where) {
  Instance().log(Channel::Console, message, where, __builtin_return_address(0));
}
[[gnu::noinline]] void Log::ExternalStream(const std::string& message, CodeLocation where) {
  Instance().log(Channel::External, message, where, __builtin_return_address(0));
}
// Takes no lock and ignores the channel records and switches.
void Log::PrimitiveLog(const std::string& message) { std::cout << message << std::endl; }

std::string Log::PrependTimestamp(const ChannelObj&, const std::string& message) {
  std::tm now = local_now();
  return fmt::format("({:02}:{:02}:{:02}) {}", now.tm_hour, now.tm_min, now.tm_sec, message);
}

std::string Log::PrependChannelName(const ChannelObj& channel, const std::string& message) {
  return "[" + Channel::GetName(channel.channelEnum) + "] " + message;
}

std::string Log::PrependCodeLocation(const ChannelObj&, const std::string& message) {
  return code_location(message, false);
}

std::string Log::PrependCodeLocationVerbose(const ChannelObj&, const std::string& message) {
  return code_location(message, true);
}

std::string Log::AppendStackTrace(const ChannelObj&, const std::string& message) {
  std::string text = message + "\n-- Stack Trace --\n";
  auto frames = caller_stack();
  for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
    // Frames with neither a function nor a file are left out.
    if (frame->function.empty() && frame->file.empty()) continue;
    text += fmt::format("  File \"{}\", line {}, in {}\n", frame->file, frame->line, frame->function);
    // A readable, non-blank source line follows its frame, indented.
    if (std::string source = trimmed(source_line(frame->file, frame->line)); !source.empty())
      text += "    " + source + "\n";
  }
  return text;
}

void Log::DispatachToStdOut(const ChannelObj&, const std::string& message) { std::cout << message << std::endl; }

void Log::DispatchToFiles(const ChannelObj& channel, const std::string& message) {
  // Console keeps its file list, but only this dispatcher would use it.
  if (!channel.outputFilesList) return;
  for (const auto& path : *channel.outputFilesList) utilities::File::AppendText(path, message + "\n");
}

void Log::DispatchToConsole(const ChannelObj& channel, const std::string& message) {
  // The hook is called through a copy taken under the hook's lock, outside that lock.
  if (auto hook = OnDispatchToVMDC.get()) (*hook)(channel.channelEnum, message);
}

void Log::DispatchToConsoleInternal(const ChannelObj&, const std::string& message) {
  if (auto hook = OnDispatchToVMDCInternal.get()) (*hook)(message);
}

// The count at entry lets the destructor tell whether it runs during unwinding.
Log::LogStdStreams::LogStdStreams() : exceptions_at_entry_(std::uncaught_exceptions()) {
  // What was written before the scope belongs to the real streams.
  std::cout.flush();
  std::cerr.flush();
  // rdbuf returns the previous buffer, which the destructor puts back.
  saved_output_ = std::cout.rdbuf(&output_);
  saved_error_ = std::cerr.rdbuf(&error_);
}

Log::LogStdStreams::~LogStdStreams() noexcept(false) {
  // Restored before logging, so DispatachToStdOut writes to the real stream rather than into the
  // buffer being emptied.
  std::cout.rdbuf(saved_output_);
  std::cerr.rdbuf(saved_error_);
  try {
    // Standard output is logged before standard error.
    if (std::string out = output_.str(); !out.empty()) ExternalStream("{STDOUT} " + out);
    if (std::string err = error_.str(); !err.empty()) ExternalStream("{STDERR} " + err);
  } catch (...) {
    // Two exceptions cannot leave a scope at once; the one that ended the scope wins.
    if (std::uncaught_exceptions() > exceptions_at_entry_) return;
    throw;
  }
}

}  // namespace qel
