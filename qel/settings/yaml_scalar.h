#pragma once
// Turning YAML read by yaml-cpp into plain data, with the YAML 1.2 core-schema resolution of
// plain scalars that yaml-cpp leaves to its caller (it tags every plain scalar "?").
// Thread safety: safe; a YamlBudget belongs to one conversion.

#include "qel/error.h"

#include <nlohmann/json.hpp>
#include <yaml-cpp/node/node.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

enum class YamlScalarKind { Null, Bool, Int, Float, Text };

// What a plain (unquoted, untagged) scalar written as `text` reads as under the core schema:
// null (empty, ~, null), a boolean (true/false in three spellings), an integer (decimal,
// 0o octal, 0x hex), a float (decimal with fraction or exponent, .inf, .nan), else text.
// A writer that must keep a value as text quotes it whenever this is not Text.
YamlScalarKind plain_scalar_kind(std::string_view text);

// Aliases let a few bytes stand for a tree of any size: nine nested levels of nine
// aliases each are 9^9 values. Converting a document spends one unit per value it makes,
// and a document read from `source_size` bytes may make at most kYamlValuesPerByte values
// per byte. Without aliases a byte never holds more than a few values, so only an
// expansion runs out.
inline constexpr std::size_t kYamlValuesPerByte = 10;

class YamlBudgetExceeded : public Error {
 public:
  using Error::Error;
};

class YamlBudget {
 public:
  // One byte more than the source, so that an empty source still makes its null.
  explicit YamlBudget(std::size_t source_size) : _left((source_size + 1) * kYamlValuesPerByte), _limit(_left) {}
  // Throws YamlBudgetExceeded once the budget is spent.
  void spend();

 private:
  std::size_t _left;
  std::size_t _limit;
};

// How plain scalars come out: resolved by the core schema, or as the text written (null
// stays null), for values that their readers use as text whatever they look like.
enum class YamlScalars { resolved, as_written };

// The node as plain data, spending `budget` for every value made. Plain scalars resolve as
// above (or stay as written); quoted scalars and !!str are text; the core tags !!null, !!bool, !!int, !!float, !!seq and !!map are honoured. Mapping
// keys become their scalar text. Throws qel::Error for any other tag (tags that
// would build program objects are refused), a !!int/!!float/!!bool/!!null scalar that does
// not read as one, and a key that is a list or mapping; YamlBudgetExceeded (also a
// qel::Error) when the budget runs out. A key written twice in one mapping takes its last
// value; with `duplicate_keys`, each such key is added there once per repetition.
nlohmann::json yaml_to_json(const YAML::Node& node, YamlBudget& budget, YamlScalars scalars = YamlScalars::resolved,
                            std::vector<std::string>* duplicate_keys = nullptr);

}  // namespace qel
