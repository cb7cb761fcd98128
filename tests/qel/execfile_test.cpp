/*
 * Checks qel::execfile, which runs a Python file in the embedded interpreter as the main program.
 * Names the script defines land in the given globals, or in a separate locals mapping. __file__
 * and __name__ are set for the run, and a coding declaration in the file is honoured. Python
 * errors reach the caller as error_already_set with a traceback naming the file. The ScriptFile
 * fixture makes sure the interpreter is running before each test and writes scripts into a
 * temporary folder.
 */
#include "qel/python/execfile.h"

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <system_error>

#include "qel/python/interpreter.h"
#include "temp_folder.h"

namespace py = pybind11;
using qel_test::read_text;
using qel_test::write_text;

namespace {

class ScriptFile : public ::testing::Test {
 protected:
  // Runs before any pybind11 object in the test body is made, since a py::dict needs a live
  // interpreter.
  void SetUp() override { qel::ensure_interpreter(); }
  // Returns the full path string, because tests compare __file__ and traceback file names with it.
  std::string Script(const std::string& name, const std::string& code) {
    write_text(root / name, code);
    return (root / name).string();
  }
  qel_test::TempFolder root;
};

}  // namespace

TEST_F(ScriptFile, DefinesNamesInTheCallersNamespaceAsTheMainProgram) {
  std::string path = Script("defines.py",
                            "import os\n"
                            "answer = 40 + 2\n"
                            "seen_file = __file__\n"
                            "if __name__ == '__main__':\n"
                            "    ran_as_main = True\n"
                            "def greet(name):\n"
                            "    return 'hello ' + name\n");
  py::dict globals;
  // execfile replaces the caller's "caller" with "__main__" for the run. Unrelated keys such as
  // kept survive.
  globals["__name__"] = "caller";
  globals["kept"] = 1;
  qel::execfile(path, globals);
  EXPECT_EQ(globals["answer"].cast<int>(), 42);
  EXPECT_EQ(globals["seen_file"].cast<std::string>(), path);
  EXPECT_EQ(globals["__file__"].cast<std::string>(), path);
  EXPECT_EQ(globals["__name__"].cast<std::string>(), "__main__");
  EXPECT_TRUE(globals["ran_as_main"].cast<bool>());
  EXPECT_EQ(globals["kept"].cast<int>(), 1);
  // The function the script defined stays callable after execfile returns, because it lives in the
  // caller's globals.
  EXPECT_EQ(globals["greet"]("world").cast<std::string>(), "hello world");
}

TEST_F(ScriptFile, ASeparateLocalNamespaceReceivesTheDefinitions) {
  std::string path = Script("locals.py", "value = base * 2\n");
  py::dict globals, locals;
  globals["base"] = 21;
  // With separate locals the assignment lands only there. __file__ is still set in the globals.
  qel::execfile(path, globals, locals);
  EXPECT_EQ(locals["value"].cast<int>(), 42);
  EXPECT_FALSE(globals.contains("value"));
  EXPECT_EQ(globals["__file__"].cast<std::string>(), path);
}

TEST_F(ScriptFile, RunsWithoutNamespacesAndHonoursACodingDeclaration) {
  std::string marker = (root / "marker.txt").string();
  // py::repr gives a Python string literal for the path, so any quotes in it stay correct. The
  // non-ASCII byte is read as the declared coding and written out as UTF-8.
  write_text(root / "latin.py", "# -*- coding: latin-1 -*-\nopen(" + py::repr(py::str(marker)).cast<std::string>() +
                                    ", 'w', encoding='utf-8').write('caf\xe9')\n");
  qel::execfile(root / "latin.py");
  EXPECT_EQ(read_text(marker), "caf\xc3\xa9");
}

TEST_F(ScriptFile, ErrorsReachTheCallerNamingTheFile) {
  std::string raises = Script("raises.py", "first = 1\nraise ValueError('bad input')\n");
  py::dict globals;
  try {
    qel::execfile(raises, globals);
    FAIL() << "the script's error should reach the caller";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_ValueError));
    EXPECT_EQ(py::str(e.value()).cast<std::string>(), "bad input");
    auto frames = py::module_::import("traceback").attr("extract_tb")(e.trace());
    EXPECT_EQ(frames[py::int_(-1)].attr("filename").cast<std::string>(), raises);
    EXPECT_EQ(frames[py::int_(-1)].attr("lineno").cast<int>(), 2);
  }
  EXPECT_EQ(globals["first"].cast<int>(), 1) << "what ran before the error stays";

  std::string broken = Script("broken.py", "def oops(:\n");
  try {
    qel::execfile(broken);
    FAIL() << "a syntax error should reach the caller";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_SyntaxError));
    // A syntax error is raised before any code runs, and it carries the script's path as its
    // filename attribute.
    EXPECT_EQ(e.value().attr("filename").cast<std::string>(), broken);
  }

  // A missing script is a std::system_error, not a Python error.
  EXPECT_THROW(qel::execfile(root / "missing.py"), std::system_error);
}
