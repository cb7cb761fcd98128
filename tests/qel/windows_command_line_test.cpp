/*
 * Tests the Windows command-line builders. `quote_windows_argument` is checked against a table of
 * argument and quoted-text pairs, and `windows_command_line` joins quoted arguments with spaces.
 * `batch_command_line` wraps a batch script call for cmd.exe, keeps each '%' from expanding and
 * refuses line breaks and NUL bytes. `is_batch_script` recognises scripts by their extension in
 * any letter case.
 */
#include "qel/error.h"
#include "qel/shell/windows_command_line.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using qel::batch_command_line;
using qel::quote_windows_argument;

// One table row: the raw argument and the exact text `quote_windows_argument` must return for it.
struct Quoting {
  std::string argument;
  std::string quoted;
};

TEST(WindowsCommandLine, QuotesEachArgumentByTheCRuntimeRules) {
  const std::vector<Quoting> cases = {
      {"plain", "plain"},
      {"", R"("")"},
      {"a b", R"("a b")"},
      {"tab\there", "\"tab\there\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"("q")", R"("\"q\"")"},
      // Backslashes are literal unless a quote follows them.
      {R"(C:\dir\)", R"(C:\dir\)"},
      {R"(C:\my dir\)", R"("C:\my dir\\")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {R"(a\\b c)", R"("a\\b c")"},
      {"%PATH%", "%PATH%"},
  };
  // Streaming `c.argument` names the failing row, since several rows differ only in backslashes
  // and quotes.
  for (const auto& c : cases) EXPECT_EQ(quote_windows_argument(c.argument), c.quoted) << c.argument;
  // Each argument is quoted on its own, and the results are joined by single spaces: the path and
  // "a b" gain quotes because of their spaces, while "c" stays bare.
  EXPECT_EQ(qel::windows_command_line({R"(C:\Program Files\x.exe)", "a b", "c"}), R"("C:\Program Files\x.exe" "a b" c)");
}

TEST(WindowsCommandLine, BatchArgumentsCannotChangeTheCommand) {
  const std::string line = batch_command_line(
      R"(C:\windows\system32\cmd.exe)",
      {R"(C:\p\.project\build.bat)", "a b", R"("q")", "%PATH%", "^&", "&calc", "plain", "", R"(x\)", "a|b", "!x!"});
  EXPECT_EQ(line, R"("C:\windows\system32\cmd.exe" /d /e:on /v:off /s /c ""C:\p\.project\build.bat" "a b" """q""" )"
                  R"("%%cd:~,%PATH%%cd:~,%" "^&" "&calc" plain "" "x\\" "a|b" "!x!"")");
  // A '%' in the script's own folder is kept from expanding too.
  EXPECT_EQ(batch_command_line("cmd.exe", {R"(C:\100%\x.bat)"}), R"("cmd.exe" /d /e:on /v:off /s /c ""C:\100%%cd:~,%\x.bat"")");
}

TEST(WindowsCommandLine, ALineBreakCannotReachABatchScript) {
  // The third string is built with an explicit length of 3, so the NUL byte in its middle is kept;
  // a plain literal would end at it.
  for (const std::string& bad : std::vector<std::string>{"a\nb", "a\rb", std::string("a\0b", 3)})
    EXPECT_THROW(batch_command_line("cmd.exe", {"x.bat", bad}), qel::Error);
}

TEST(WindowsCommandLine, BatchScriptsAreKnownByTheirExtensionInAnyCase) {
  for (const char* name : {"x.bat", "X.BAT", "run.Cmd", R"(C:\a b\x.bat)"}) EXPECT_TRUE(qel::is_batch_script(name)) << name;
  // "x.bat.exe" fails because only the last extension counts, and "bat" and "xbat" have no dot
  // before the letters.
  for (const char* name : {"x.sh", "bat", "x.bat.exe", "xbat"}) EXPECT_FALSE(qel::is_batch_script(name)) << name;
}
