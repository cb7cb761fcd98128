#pragma once
// Turning YAML read by yaml-cpp into plain data, with the YAML 1.2 core-schema resolution of
// plain scalars that yaml-cpp leaves to its caller (it tags every plain scalar "?").

#include <nlohmann/json.hpp>
#include <yaml-cpp/node/node.h>

#include <string_view>

namespace qel {

enum class YamlScalarKind { Null, Bool, Int, Float, Text };

// What a plain (unquoted, untagged) scalar written as `text` reads as under the core schema:
// null (empty, ~, null), a boolean (true/false in three spellings), an integer (decimal,
// 0o octal, 0x hex), a float (decimal with fraction or exponent, .inf, .nan), else text.
// A writer that must keep a value as text quotes it whenever this is not Text.
YamlScalarKind plain_scalar_kind(std::string_view text);

// The node as plain data. Plain scalars resolve as above; quoted scalars and !!str are
// text; the core tags !!null, !!bool, !!int, !!float, !!seq and !!map are honoured. Mapping
// keys become their scalar text. Throws std::invalid_argument for any other tag (tags that
// would build program objects are refused), a !!int/!!float/!!bool/!!null scalar that does
// not read as one, and a key that is a list or mapping.
nlohmann::json yaml_to_json(const YAML::Node& node);

}  // namespace qel
