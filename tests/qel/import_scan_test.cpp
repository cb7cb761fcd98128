/*
 * Checks the DevEnv helpers that walk source folders and collect the outside modules a project
 * imports. The fixture builds a project with top-level, package and hidden sources plus non-source
 * files, and a second folder holding one more source. The scan reads every .py file of all given
 * folders. It drops standard modules, the folders' own file and folder names and an ignore list,
 * and returns the names left.
 */
#include "qel/project/dev_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "temp_folder.h"

namespace fs = std::filesystem;
using qel::DevEnv;
using qel_test::write_text;
using Names = std::vector<std::string>;

namespace {

// Returns a sorted copy, so results can be compared whatever order the scan produces.
Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// A small project: sources at the top, in a package and in a hidden folder, plus files
// that are not sources.
class SourceTree : public ::testing::Test {
 protected:
  // Each line of app.py is one import form, or a near miss the expected result shows is not
  // counted. The near misses are a name starting with import, a commented line, an import after an
  // if and one inside a list.
  SourceTree() {
    write_text(project / "app.py",
               "import alpha as al\n"
               "from beta.sub import Gamma\n"
               "import gamma, delta\n"
               "x = import_thing()\n"
               "import canvas as cv\n"
               "# import foo\n"
               "  # import commented_indented\n"
               "import foo2  # note\n"
               "import os, sys, json.decoder\n"
               "from importlib import reload\n"
               "import helpers\n"
               "from tools import run\n"
               "from . import sibling\n"
               "from .sibling import thing\n"
               "import Requests\n"
               "if ready: import skipped_block\n"
               "values = [import_list]\n"
               "import ignored_one\n"
               "from canvas import thing as alias\n"
               "print('no imports here')\n");
    // helpers is a package, so both helpers and its module tools become the project's own names
    // and are never reported.
    write_text(project / "helpers/__init__.py", "import numpy\n");
    write_text(project / "helpers/tools.py", "   import   Yaml_Lib   \n");
    // With two dots in the name, this file's own name is lib.
    write_text(project / "helpers/lib.ext.py", "");
    write_text(project / ".hidden/secret.py", "import hiddenmod\n");
    write_text(project / "notes.txt", "import not_a_source\n");
    write_text(project / "helpers/form.ui", "<ui/>");
    write_text(other / "tool.py", "import zlib\nimport otherdep\n");
  }
  qel_test::TempFolder root;
  fs::path project = root / "project";
  fs::path other = root / "other";
};

}  // namespace

TEST_F(SourceTree, FilePathsComeFolderByFolderHiddenOnesIncluded) {
  // Files at a folder's top come before those in its subfolders, and folders starting with a dot
  // are walked too. A missing folder gives an empty list, not an error.
  EXPECT_EQ(DevEnv::GetAllFilePathsRecursive(project.string(), ".py"),
            (Names{(project / "app.py").string(), (project / ".hidden/secret.py").string(),
                   (project / "helpers/__init__.py").string(), (project / "helpers/lib.ext.py").string(),
                   (project / "helpers/tools.py").string()}));
  // The second argument is matched as a plain suffix of the file name, so a full name like form.ui
  // works, and case must match.
  EXPECT_EQ(DevEnv::GetAllFilePathsRecursive(project.string(), "form.ui"),
            (Names{(project / "helpers/form.ui").string()}));
  EXPECT_EQ(DevEnv::GetAllFilePathsRecursive(project.string(), ".PY"), Names{}) << "the suffix test is exact";
  EXPECT_EQ(DevEnv::GetAllFilePathsRecursive((root / "missing").string(), ".py"), Names{});
}

TEST_F(SourceTree, OwnNamesAreFoldersAndSourceNamesUpToTheFirstDot) {
  // Own names are folder names plus source file names cut at the first dot. notes.txt and form.ui
  // do not end with .py and add nothing.
  EXPECT_EQ(sorted(DevEnv::GetAllFilesAndDirsRecursive(project.string(), ".py")),
            (Names{".hidden", "__init__", "app", "helpers", "lib", "secret", "tools"}));
}

TEST_F(SourceTree, TheScanFindsTheOutsideModulesOfEveryImportForm) {
  // Names come out lower-cased (Requests, Yaml_Lib) and once each (canvas appears twice), taken
  // from the first dotted part (beta.sub). Standard modules (os, sys, json, importlib, zlib), own
  // names, relative imports and the ignore list are left out.
  EXPECT_EQ(sorted(DevEnv::ScanForImportsInDirs({project.string(), other.string()}, {"ignored_one"})),
            (Names{"alpha", "beta", "canvas", "delta", "foo2", "gamma", "hiddenmod", "numpy", "otherdep", "requests",
                   "yaml_lib"}));
}

TEST_F(SourceTree, NamesOfOneFolderAreTheProjectsOwnForTheOther) {
  // Own names are pooled over all folders, so a numpy package in the other folder removes the
  // numpy imported by the project. With an empty ignore list, ignored_one is reported once.
  write_text(other / "numpy/__init__.py", "");
  auto found = DevEnv::ScanForImportsInDirs({project.string(), other.string()}, {});
  EXPECT_EQ(std::count(found.begin(), found.end(), "numpy"), 0);
  EXPECT_EQ(std::count(found.begin(), found.end(), "ignored_one"), 1);
}

TEST_F(SourceTree, ASourceThatIsNotTextStopsTheScan) {
  // A byte that is not valid UTF-8 makes reading this source throw, which ends the whole scan.
  write_text(project / "latin1.py", "import caf\xe9\n");
  EXPECT_THROW(DevEnv::ScanForImportsInDirs({project.string()}, {}), std::runtime_error);
}

TEST(StandardModules, TheFixedListAndTheInterpretersOwnNames) {
  // The list holds old and new module names such as ConfigParser and configparser, private
  // modules, builtin functions, constants and exception names, but no third-party package.
  auto names = DevEnv::GetStandardLibAndBuiltinModules();
  for (const char* expected : {"ConfigParser", "configparser", "os", "cPickle", "sys", "_io", "print", "len",
                               "None", "ValueError", "__future__"})
    EXPECT_EQ(std::count(names.begin(), names.end(), expected), 1) << expected;
  EXPECT_EQ(std::count(names.begin(), names.end(), "numpy"), 0);
}
