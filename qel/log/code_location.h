#pragma once
// Where a call was written, as the compiler saw it, taken as a defaulted argument. The
// compiler built-ins behind it exist in g++ and clang alike, while std::source_location
// needs one that clang gained only in version 15; one type for both also keeps the
// library's functions the same whichever of them compiles a program that uses it.
// Thread safety: a plain value.

namespace qel {

class CodeLocation {
 public:
  static constexpr CodeLocation current(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                                        const char* function = __builtin_FUNCTION()) noexcept {
    CodeLocation where;
    where._file = file;
    where._line = line;
    where._function = function;
    return where;
  }

  constexpr const char* file_name() const noexcept { return _file; }
  constexpr int line() const noexcept { return _line; }
  // The function's plain name, without its parameters.
  constexpr const char* function_name() const noexcept { return _function; }

 private:
  const char* _file = "";
  int _line = 0;
  const char* _function = "";
};

}  // namespace qel
