// A project's run history as the window finds it on disk, whatever is in its files: the index
// gives at most the kept number of finished runs, each once, each naming an output file inside
// the history's folder; and a run's output loads into the console whole, every line after the
// header shown once, whatever the header says about them.

#include "gui/services/run_history.h"
#include "gui/services/terminal_controller.h"
#include "tests/fuzz/fuzz_support.h"

#include <QSet>

#include <algorithm>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The index, then the output of run 1, apart at the first NUL.
  const std::vector<std::string_view> parts = fuzz::pieces(fuzz::text_of(data, size), '\0', 2);
  const fs::path folder = fuzz::scratch() / "history";
  fs::remove_all(folder);
  fs::create_directories(folder);
  qel_test::write_text(folder / "runs.jsonl", std::string(parts[0]));
  if (parts.size() > 1) qel_test::write_text(folder / "1.out", std::string(parts[1]));

  const gui::RunHistory history(QString::fromStdString(folder.string()));
  fuzz::require(history.entries().size() <= gui::RunHistory::kMaxRuns, "more runs than are kept");
  QSet<QString> ids;
  for (const gui::RunEntry& entry : history.entries()) {
    fuzz::require(!entry.running(), "a run read from disk that still goes on");
    fuzz::require(!entry.id.isEmpty() && std::all_of(entry.id.begin(), entry.id.end(), [](QChar c) { return c.isDigit(); }),
                  "an id that could name a file elsewhere");
    fuzz::require(!ids.contains(entry.id), "one run listed twice");
    ids.insert(entry.id);
    if (entry.id != u"1" || parts.size() < 2) continue;
    gui::TerminalController console;
    history.load(entry.id, console);
    const std::string_view output = parts[1];
    const size_t header = output.find('\n');
    const std::string_view body = header == std::string_view::npos ? output : output.substr(header + 1);
    qsizetype lines = 0;
    for (const std::string_view line : fuzz::pieces(body, '\n', body.size() + 1)) lines += line.empty() ? 0 : 1;
    fuzz::require(console.lineCount() == lines + (entry.cut ? 1 : 0), "output lines lost or shown twice");
  }
  return 0;
}
