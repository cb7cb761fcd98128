#include "cli/recipes_windows.h"

#include <iostream>

#include "cli/recipe_files.h"
#include "qel/shell/shell.h"

namespace cli {

int _init_windows() {
  std::cout << "Windows: Please install the following manually:\n"
            << "  - Inno Setup 6: https://jrsoftware.org/isdl.php\n"
            << "  - Visual Studio Build Tools\n";
  return 0;
}

int _install_windows() {
  qel::shell(R"("dist\velmoraprojects-x64.exe" /VERYSILENT /SUPPRESSMSGBOXES /SP- /NORESTART)");
  return 0;
}

int _package_windows() {
  if (!_inputs_present({"build/inno/projects.iss"})) return 1;
  // Fragments, so that the blanks inside the compiler's quoted path stay as they are.
  qel::shell(std::vector<std::string>{R"("C:\Program Files (x86)\Inno Setup 6\iscc.exe")", R"(build\inno\projects.iss)"});
  return 0;
}

}  // namespace cli
