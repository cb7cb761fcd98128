// Process start on Windows: CreateProcessW with a command line quoted for the C runtime,
// batch scripts through cmd.exe, threads that feed and drain the captured streams, and a
// job object that holds the child and everything it starts while we wait.
#include "qel/error.h"
#include "qel/shell/process.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <thread>

#include "qel/shell/utf16.h"
#include "qel/shell/windows_command_line.h"

namespace qel {

namespace {

class Handle {
 public:
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  HANDLE* out() { return &h_; }
  HANDLE get() const { return h_; }
  void close() {
    if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// The errno that tells our callers what went wrong: not found (127) or found but not
// startable (126).
int errno_for(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return ENOEXEC;
    default:
      return EACCES;
  }
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<std::string> own_variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (!value) return std::nullopt;
  return narrow(value);
}

bool is_file(const std::filesystem::path& candidate) {
  DWORD attributes = GetFileAttributesW(candidate.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file itself where it has an extension, else the first of the executable extensions
// (PATHEXT) that names a file, as cmd.exe looks programs up.
std::optional<std::filesystem::path> with_executable_extension(const std::filesystem::path& base) {
  if (base.has_extension() && is_file(base)) return base;
  std::string extensions = own_variable(L"PATHEXT").value_or(".COM;.EXE;.BAT;.CMD");
  std::string_view rest = extensions;
  while (!rest.empty()) {
    auto semicolon = rest.find(';');
    std::string_view extension = rest.substr(0, semicolon);
    if (!extension.empty()) {
      std::filesystem::path candidate = base;
      candidate += widen(extension);
      if (is_file(candidate)) return candidate;
    }
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return std::nullopt;
}

std::wstring system_cmd() {
  wchar_t folder[MAX_PATH];
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, n > 0 && n < MAX_PATH ? n : 0) + L"\\cmd.exe";
}

// The child's copy of one of our standard handles; nothing where we have none.
void inheritable_copy(DWORD which, Handle& copy) {
  HANDLE own = GetStdHandle(which);
  if (!own || own == INVALID_HANDLE_VALUE) return;
  DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), copy.out(), 0, TRUE, DUPLICATE_SAME_ACCESS);
}

void inheritable_pipe(Handle& read, Handle& write, bool child_reads) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(read.out(), write.out(), &inherit, 0))
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreatePipe");
  // Only the child's end may reach the child.
  SetHandleInformation(child_reads ? write.get() : read.get(), HANDLE_FLAG_INHERIT, 0);
}

void drain(HANDLE from, std::string* text) {
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0) text->append(buffer, n);
}

// The child and all it starts, in one job object. While we wait, the job ends with our last
// handle to it, so that a program ended from outside (Task Manager, a parent's stop) takes
// the whole tree with it. Once the child has ended, whatever it left running is released
// and goes on, as a background program would on other systems. Where the system refuses
// (an older Windows inside a job of its own) the child simply runs without one.
class Job {
 public:
  Job() : handle_(CreateJobObjectW(nullptr, nullptr)) { limit(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE); }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  ~Job() {
    if (handle_) CloseHandle(handle_);
  }
  void adopt(HANDLE process) {
    if (handle_ && !AssignProcessToJobObject(handle_, process)) {
      CloseHandle(handle_);
      handle_ = nullptr;
    }
  }
  void release() { limit(0); }

 private:
  void limit(DWORD flags) {
    if (!handle_) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = flags;
    SetInformationJobObject(handle_, JobObjectExtendedLimitInformation, &info, sizeof info);
  }
  HANDLE handle_;
};

// Ctrl+C and Ctrl+Break reach every program attached to the console, the child included; it
// decides what they mean, and we stay to report how it ended.
BOOL WINAPI leave_to_child(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

class ConsoleEventsToChild {
 public:
  explicit ConsoleEventsToChild(bool on) : on_(on && SetConsoleCtrlHandler(leave_to_child, TRUE)) {}
  ConsoleEventsToChild(const ConsoleEventsToChild&) = delete;
  ConsoleEventsToChild& operator=(const ConsoleEventsToChild&) = delete;
  ~ConsoleEventsToChild() {
    if (on_) SetConsoleCtrlHandler(leave_to_child, FALSE);
  }

 private:
  bool on_;
};

}  // namespace

int status_from_wait(int wait_status) { return wait_status; }

int exit_status_for(int child_status) { return child_status; }

Environment current_environment() {
  Environment env;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; entry && *entry; entry += std::wcslen(entry) + 1) {
    std::wstring_view text(entry);
    // Entries such as "=C:=C:\work" (the folder of each drive) begin with their '='.
    auto eq = text.find(L'=', 1);
    if (eq == std::wstring_view::npos) continue;
    env.emplace(narrow(text.substr(0, eq)), narrow(text.substr(eq + 1)));
  }
  if (block) FreeEnvironmentStringsW(block);
  return env;
}

std::optional<std::filesystem::path> find_program(const std::string& name, const char* search_path) {
  if (name.empty()) return std::nullopt;
  // A name with a folder part is the program itself; the current folder is not searched
  // for a bare name, so a file dropped into a project cannot stand in for a system tool.
  if (name.find_first_of("/\\:") != std::string::npos) return with_executable_extension(widen(name));
  std::string path = search_path ? std::string(search_path) : own_variable(L"PATH").value_or("");
  std::string_view rest = path;
  while (!rest.empty()) {
    auto semicolon = rest.find(';');
    std::string_view folder = rest.substr(0, semicolon);
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') folder = folder.substr(1, folder.size() - 2);
    if (!folder.empty())
      if (auto found = with_executable_extension(std::filesystem::path(widen(folder)) / widen(name))) return found;
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return std::nullopt;
}

ProcessResult run_process(const ProcessSpec& request) {
  if (request.argv.empty()) throw Error("empty argument vector");
  const std::string& name = request.argv.front();

  // The search path is the one the child will have; variable names ignore case here.
  std::optional<std::string> child_path;
  if (request.env) {
    child_path = "";
    for (const auto& [key, value] : *request.env)
      if (same_ignoring_case(key, "PATH")) child_path = value;
  }
  auto program = find_program(name, child_path ? child_path->c_str() : nullptr);
  if (!program) throw SpawnError(name, ENOENT);

  std::wstring application;
  std::wstring line;
  if (is_batch_script(narrow(program->native()))) {
    application = system_cmd();
    std::vector<std::string> argv = request.argv;
    argv.front() = narrow(program->native());
    try {
      line = widen(batch_command_line(narrow(application), argv));
    } catch (const std::invalid_argument&) {
      throw SpawnError(name, EINVAL);
    }
  } else {
    application = program->native();
    line = widen(windows_command_line(request.argv));
  }

  std::wstring environment;
  if (request.env) {
    for (const auto& [key, value] : *request.env) environment += widen(key + "=" + value) + L'\0';
    environment += L'\0';
    if (request.env->empty()) environment += L'\0';
  }

  Handle in_read, in_write, out_read, out_write, err_read, err_write;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  if (request.stdin_data) inheritable_pipe(in_read, in_write, true);
  else inheritable_copy(STD_INPUT_HANDLE, in_read);
  if (request.capture_stdout) inheritable_pipe(out_read, out_write, false);
  else inheritable_copy(STD_OUTPUT_HANDLE, out_write);
  if (request.capture_stderr) inheritable_pipe(err_read, err_write, false);
  else inheritable_copy(STD_ERROR_HANDLE, err_write);
  startup.hStdInput = in_read.get();
  startup.hStdOutput = out_write.get();
  startup.hStdError = err_write.get();

  std::wstring folder = request.cwd ? request.cwd->native() : std::wstring();
  ConsoleEventsToChild events(request.forward_signals);
  Job job;
  PROCESS_INFORMATION info{};
  // Suspended until it is in the job, so that nothing it starts can escape it.
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, request.env ? environment.data() : nullptr,
                      request.cwd ? folder.c_str() : nullptr, &startup, &info))
    throw SpawnError(name, errno_for(GetLastError()));
  Handle process;
  *process.out() = info.hProcess;
  job.adopt(info.hProcess);
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  in_read.close();
  out_write.close();
  err_write.close();

  ProcessResult result;
  std::thread feeder, error_reader;
  if (request.stdin_data) {
    feeder = std::thread([&] {
      const std::string& input = *request.stdin_data;
      size_t written = 0;
      DWORD n = 0;
      while (written < input.size() &&
             WriteFile(in_write.get(), input.data() + written,
                       static_cast<DWORD>(std::min<size_t>(input.size() - written, 65536)), &n, nullptr))
        written += n;
      in_write.close();
    });
  }
  if (request.capture_stderr) error_reader = std::thread(drain, err_read.get(), &result.err);
  if (request.capture_stdout) drain(out_read.get(), &result.out);
  if (error_reader.joinable()) error_reader.join();
  if (feeder.joinable()) feeder.join();

  WaitForSingleObject(process.get(), INFINITE);
  job.release();
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  result.status = static_cast<int>(code);
  return result;
}

}  // namespace qel
