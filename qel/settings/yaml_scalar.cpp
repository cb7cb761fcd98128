/*
 * Converts yaml-cpp nodes into nlohmann::json by walking the tree recursively. Plain scalars,
 * which yaml-cpp tags "?", are classified by plain_scalar_kind and then turned into null, bool,
 * integer, float or text. Explicit core tags are checked against that same classification. Each
 * value made spends one unit of the caller's YamlBudget, and a depth bound stops the cycles that
 * self-referring aliases create. Any tag outside the core schema is refused with qel::Error.
 */
#include "qel/settings/yaml_scalar.h"

#include "qel/error.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace qel {

namespace {

// Constant, so that a program's static initialiser may already read YAML.
constexpr std::string_view kCoreTag = "tag:yaml.org,2002:";

// Builds the full core tag, e.g. "str" gives "tag:yaml.org,2002:str".
std::string core_tag(std::string_view name) { return std::string(kCoreTag).append(name); }

bool is_digits(std::string_view s, bool (*digit)(char)) { return !s.empty() && std::all_of(s.begin(), s.end(), digit); }
bool dec(char c) { return c >= '0' && c <= '9'; }
bool oct(char c) { return c >= '0' && c <= '7'; }
bool hex(char c) { return dec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view drop_sign(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  return s;
}

// The empty text counts as null, so a key with no value reads as null.
bool is_null(std::string_view s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }

bool is_bool(std::string_view s) {
  return s == "true" || s == "True" || s == "TRUE" || s == "false" || s == "False" || s == "FALSE";
}

bool is_int(std::string_view s) {
  // The 0o and 0x prefixes are lowercase only and take no sign; a sign is accepted only on decimal
  // digits, so "-0x1" is not an integer.
  if (s.starts_with("0o")) return is_digits(s.substr(2), oct);
  if (s.starts_with("0x")) return is_digits(s.substr(2), hex);
  return is_digits(drop_sign(s), dec);
}

bool is_special_float(std::string_view s) {
  std::string_view inf = drop_sign(s);
  // Only infinity may carry a sign: "-.inf" is special, "-.nan" is not.
  return inf == ".inf" || inf == ".Inf" || inf == ".INF" || s == ".nan" || s == ".NaN" || s == ".NAN";
}

// [-+]? ( \.[0-9]+ | [0-9]+ ( \.[0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool is_float(std::string_view s) {
  if (is_special_float(s)) return true;
  s = drop_sign(s);
  auto exponent = s.find_first_of("eE");
  std::string_view mantissa = s.substr(0, exponent);
  if (exponent != std::string_view::npos && !is_digits(drop_sign(s.substr(exponent + 1)), dec)) return false;
  auto point = mantissa.find('.');
  if (point == std::string_view::npos) return is_digits(mantissa, dec);
  std::string_view whole = mantissa.substr(0, point), fraction = mantissa.substr(point + 1);
  if (whole.empty()) return is_digits(fraction, dec);
  return is_digits(whole, dec) && (fraction.empty() || is_digits(fraction, dec));
}

// Only called for texts that is_bool accepts, so the first letter alone tells true from false.
nlohmann::json to_bool(std::string_view s) { return s[0] == 't' || s[0] == 'T'; }

nlohmann::json to_float(std::string_view s) {
  if (is_special_float(s)) {
    // The second character tells NaN apart: ".nan" has 'n', while ".inf" has 'i' and "-.inf" has
    // '.'.
    if (s[1] == 'n' || s[1] == 'N') return std::numeric_limits<double>::quiet_NaN();
    return s[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  // from_chars, unlike strtod, ignores the locale (the GUI runs under the user's locale).
  double value = 0;
  // std::from_chars does not accept a leading '+', so it is dropped first.
  std::string_view digits = s[0] == '+' ? s.substr(1) : s;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

nlohmann::json to_int(std::string_view s) {
  int base = 10;
  if (s.starts_with("0o") || s.starts_with("0x")) {
    base = s[1] == 'o' ? 8 : 16;
    s.remove_prefix(2);
  } else if (s[0] == '+') {
    s.remove_prefix(1);
  }
  const char* end = s.data() + s.size();
  // Signed parsing comes first; "18446744073709551615" overflows int64 and is then read as uint64,
  // and anything larger falls through to double.
  if (std::int64_t v; std::from_chars(s.data(), end, v, base).ec == std::errc()) return v;
  if (std::uint64_t v; std::from_chars(s.data(), end, v, base).ec == std::errc()) return v;
  // Beyond 64 bits the value is still a number, if an approximate one.
  double v = 0;
  if (base == 10) {
    std::from_chars(s.data(), end, v);
    return v;
  }
  // Builds the value digit by digit for octal or hex beyond 64 bits; OR-ing 0x20 lowercases a
  // letter, so 'F' and 'f' both give 15.
  for (char c : s) v = v * base + (dec(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  return v;
}

nlohmann::json resolve(const std::string& text, YamlScalarKind kind) {
  switch (kind) {
    case YamlScalarKind::Null: return nullptr;
    case YamlScalarKind::Bool: return to_bool(text);
    case YamlScalarKind::Int: return to_int(text);
    case YamlScalarKind::Float: return to_float(text);
    case YamlScalarKind::Text: break;
  }
  return text;
}

[[noreturn]] void refuse_tag(const YAML::Node& node) {
  throw Error("YAML tag not allowed here: " + node.Tag());
}

nlohmann::json tagged_scalar(const YAML::Node& node, YamlScalars scalars) {
  const std::string& tag = node.Tag();
  const std::string& text = node.Scalar();
  if (tag == "?") {
    const YamlScalarKind kind = plain_scalar_kind(text);
    // With as_written, a plain "0012" stays the text "0012" and only a null-looking scalar
    // resolves, to null.
    if (scalars == YamlScalars::as_written && kind != YamlScalarKind::Null) return text;
    return resolve(text, kind);
  }
  // "!" is the tag yaml-cpp gives quoted scalars, so quoting keeps any value as text.
  if (tag == "!" || tag == core_tag("str")) return text;
  if (!tag.starts_with(kCoreTag)) refuse_tag(node);
  std::string_view name = std::string_view(tag).substr(kCoreTag.size());
  YamlScalarKind kind = plain_scalar_kind(text);
  if (name == "null" && kind == YamlScalarKind::Null) return nullptr;
  if (name == "bool" && kind == YamlScalarKind::Bool) return to_bool(text);
  if (name == "int" && kind == YamlScalarKind::Int) return to_int(text);
  // An integer text under !!float is accepted, so "!!float 3" gives 3.0.
  if (name == "float" && (kind == YamlScalarKind::Float || kind == YamlScalarKind::Int)) return to_float(text);
  if (name == "null" || name == "bool" || name == "int" || name == "float")
    throw Error("YAML value '" + text + "' is not a valid !!" + std::string(name));
  refuse_tag(node);
}

void expect_collection_tag(const YAML::Node& node, const char* core_name) {
  const std::string& tag = node.Tag();
  // Untagged, plain, non-specific or the matching core tag are allowed; anything else is refused.
  if (tag != "?" && tag != "" && tag != "!" && tag != core_tag(core_name)) refuse_tag(node);
}

// yaml-cpp turns an alias inside its own anchor into a cycle; without a bound the
// conversion would recurse until the stack runs out.
constexpr int kMaxDepth = 1000;

struct Conversion {
  YamlBudget& budget;
  YamlScalars scalars;
  std::vector<std::string>* duplicate_keys;
};

nlohmann::json convert(const YAML::Node& node, int depth, const Conversion& how) {
  if (depth > kMaxDepth) throw Error("YAML nested too deeply (or an alias refers to itself)");
  // The budget is spent for every node, including each item reached through an alias, which is
  // what bounds alias expansion.
  how.budget.spend();
  switch (node.Type()) {
    case YAML::NodeType::Null:
      // An empty value with an explicit !!str is the empty text.
      if (node.Tag() == core_tag("str")) return "";
      if (!node.Tag().empty() && node.Tag() != "?" && node.Tag() != "!" && node.Tag() != core_tag("null")) refuse_tag(node);
      return nullptr;
    case YAML::NodeType::Scalar:
      return tagged_scalar(node, how.scalars);
    case YAML::NodeType::Sequence: {
      expect_collection_tag(node, "seq");
      auto list = nlohmann::json::array();
      for (const auto& item : node) list.push_back(convert(item, depth + 1, how));
      return list;
    }
    case YAML::NodeType::Map: {
      expect_collection_tag(node, "map");
      auto mapping = nlohmann::json::object();
      for (const auto& entry : node) {
        if (!entry.first.IsScalar() && !entry.first.IsNull()) throw Error("YAML mapping key is not a scalar");
        const std::string& key = entry.first.Scalar();
        // Recorded before the assignment overwrites the earlier value, so a key written three
        // times is reported twice.
        if (how.duplicate_keys && mapping.contains(key)) how.duplicate_keys->push_back(key);
        mapping[key] = convert(entry.second, depth + 1, how);
      }
      return mapping;
    }
    case YAML::NodeType::Undefined:
      break;
  }
  throw Error("YAML node is undefined");
}

}  // namespace

YamlScalarKind plain_scalar_kind(std::string_view text) {
  if (is_null(text)) return YamlScalarKind::Null;
  if (is_bool(text)) return YamlScalarKind::Bool;
  if (is_int(text)) return YamlScalarKind::Int;
  if (is_float(text)) return YamlScalarKind::Float;
  return YamlScalarKind::Text;
}

void YamlBudget::spend() {
  // Checked before decrementing, so exactly _limit values succeed: a 9-byte source allows (9 + 1)
  // * 10 = 100 values and the 101st throws.
  if (_left == 0)
    throw YamlBudgetExceeded("YAML aliases expand to more than " + std::to_string(_limit) + " values");
  --_left;
}

nlohmann::json yaml_to_json(const YAML::Node& node, YamlBudget& budget, YamlScalars scalars,
                            std::vector<std::string>* duplicate_keys) {
  return convert(node, 0, Conversion{budget, scalars, duplicate_keys});
}

}  // namespace qel
