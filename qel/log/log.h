#pragma once
// The process's one logger: numbered channels, each with its chain of message modifiers
// (channel name, time stamp, stack trace) and its dispatchers (standard output, log files,
// console hooks). Two grouped settings switch it: `Log_Disable` silences everything and
// `Log_ShortToPrimitive` prints bare messages; both are read for every message.
// Thread safety: safe; channels and hooks may be used from any thread (lines may interleave).

#include "qel/log/code_location.h"
#include "qel/log/hook.h"
#include "qel/utilities/singleton.h"

#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qel {

class Log : public utilities::Singleton<Log> {
  struct Private {
    explicit Private() = default;
  };

 public:
  struct Channel {
    enum : int { Null, Raw, Fatal, Error, Warning, Info, Trace, Verbose, Console, External, UserPopup };
    // The channel's name; "Unknown" for UserPopup and every number without a name.
    static std::string GetName(int channel);
  };

  struct ChannelObj;
  using Modifier = std::function<std::string(const ChannelObj&, const std::string&)>;
  using Dispatcher = std::function<void(const ChannelObj&, const std::string&)>;

  struct ChannelObj {
    ChannelObj(int channelEnum, std::optional<std::vector<Modifier>> msgModifiersList,
               std::optional<std::vector<Dispatcher>> msgDispatcherList,
               std::optional<std::vector<std::string>> outputFilesList);
    bool enabled = true;
    int channelEnum;
    std::optional<std::vector<Modifier>> msgModifiersList;
    std::optional<std::vector<Dispatcher>> msgDispatcherList;
    std::optional<std::vector<std::string>> outputFilesList;
  };

  // The one logger of the process.
  static Log& Instance();
  explicit Log(Private) {}

  // A copy of the channel records: empty until the channels are defined, which happens once.
  std::map<int, ChannelObj> channels() const;
  // Adds or replaces one record, for channels an application defines on its own.
  void SetChannel(ChannelObj channel);
  // Drops every record, so that the next Init or message defines the channels anew.
  void ClearChannels();

  // Console callbacks, looked up for every message; an error they raise reaches the code
  // that logged.
  static inline constinit Hook<void(int channel, const std::string& message)> OnDispatchToVMDC;
  static inline constinit Hook<void(const std::string& message)> OnDispatchToVMDCInternal;
  // The local time that time stamps and the start banner show, where set (for tests);
  // unset, the system's local time.
  static inline constinit Hook<std::tm()> Clock;

  // Defines the channels for these log files and logs the start banner, unless channels
  // exist already (then nothing at all happens).
  void Init(const std::vector<std::string>& outputFileList, const std::string& logTitle);
  void defineChannels(const std::vector<std::string>& outputFileList);
  // Sends the message through the channel's modifiers and dispatchers; a disabled channel
  // drops it. `where` is the code that logged, for the code-location modifiers, and the
  // stack trace ends there. Throws qel::Error for a channel without a record, and what a
  // log file or hook throws.
  void doLog(int channel, const std::string& message, CodeLocation where = CodeLocation::current());

  static void EmitLogStart(const std::string& titleStr);
  // Turn a channel's messages on or off. Throw qel::Error for a channel without a
  // record.
  static void EnableChannel(int channel);
  static void DisableChannel(int channel);

  // Level functions, each logging on its channel (Debug on Trace).
  static void Raw(const std::string& message, CodeLocation where = CodeLocation::current());
  // Logs with a stack trace that ends at the caller; does not stop the program.
  static void Fatal(const std::string& message, CodeLocation where = CodeLocation::current());
  static void Error(const std::string& message, CodeLocation where = CodeLocation::current());
  static void Warning(const std::string& message, CodeLocation where = CodeLocation::current());
  static void Info(const std::string& message, CodeLocation where = CodeLocation::current());
  static void Debug(const std::string& message, CodeLocation where = CodeLocation::current());
  static void Trace(const std::string& message, CodeLocation where = CodeLocation::current());
  static void Verbose(const std::string& message, CodeLocation where = CodeLocation::current());
  static void ConsoleInternal(const std::string& message, CodeLocation where = CodeLocation::current());
  static void ExternalStream(const std::string& message, CodeLocation where = CodeLocation::current());
  // The message unchanged on standard output, past channels and switches.
  static void PrimitiveLog(const std::string& message);

  // Modifiers. The code-location ones name the code that called the level function, as the
  // compiler saw it (so also in a build without debugging information):
  // "(<file> @ <line of the call>) <function>", a line end and a tab, then the message;
  // PrependCodeLocation gives the file's name, the Verbose form its path as compiled.
  static std::string PrependTimestamp(const ChannelObj& channel, const std::string& message);
  static std::string PrependChannelName(const ChannelObj& channel, const std::string& message);
  static std::string PrependCodeLocation(const ChannelObj& channel, const std::string& message);
  static std::string PrependCodeLocationVerbose(const ChannelObj& channel, const std::string& message);
  static std::string AppendStackTrace(const ChannelObj& channel, const std::string& message);

  // Dispatchers. DispatchToFiles appends to each file in turn, opening and closing it for
  // every message; the first file that fails stops the message with the system's error.
  static void DispatachToStdOut(const ChannelObj& channel, const std::string& message);
  static void DispatchToFiles(const ChannelObj& channel, const std::string& message);
  static void DispatchToConsole(const ChannelObj& channel, const std::string& message);
  static void DispatchToConsoleInternal(const ChannelObj& channel, const std::string& message);

  // While it lives, std::cout and std::cerr write into two buffers. When it ends, also by
  // an exception, the streams are put back first; then a non-empty output buffer is logged
  // as "{STDOUT} " and its text, and after it a non-empty error buffer as "{STDERR} " and
  // its text, each on the External channel. Output written below the stream objects (C
  // stdio, child processes) is not captured.
  class LogStdStreams {
   public:
    LogStdStreams();
    // May throw what logging throws, except while an exception already leaves the scope:
    // that exception goes on and a logging failure is dropped.
    ~LogStdStreams() noexcept(false);
    LogStdStreams(const LogStdStreams&) = delete;
    LogStdStreams& operator=(const LogStdStreams&) = delete;

    std::stringbuf& output() { return output_; }
    std::stringbuf& error() { return error_; }

   private:
    std::stringbuf output_, error_;
    std::streambuf* saved_output_;
    std::streambuf* saved_error_;
    int exceptions_at_entry_;
  };

 private:
  // `caller` is the return address into the code that logged.
  void log(int channel, const std::string& message, CodeLocation where, const void* caller);
  void define_channels(const std::vector<std::string>& outputFileList);  // with _lock held

  mutable std::mutex _lock;
  std::map<int, ChannelObj> _channels;
};

}  // namespace qel
