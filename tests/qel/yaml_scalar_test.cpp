/*
 * Tests the YAML scalar layer. `plain_scalar_kind` classifies unquoted text by the core schema.
 * `yaml_to_json` turns a parsed yaml-cpp node into JSON under a `YamlBudget` sized from the input.
 * By default it resolves plain scalars to numbers, booleans and null; with `as_written` it keeps
 * every plain scalar as text except null. Explicit core tags are honoured, while foreign or
 * mismatched tags, collection keys and cycles raise `qel::Error`, and alias expansion beyond the
 * budget raises `YamlBudgetExceeded`.
 */
#include "qel/error.h"
#include "qel/settings/yaml_scalar.h"

#include "tests/support/alias_bomb.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <string>

namespace {

using nlohmann::json;
using Kind = qel::YamlScalarKind;

// One kind and every text that must be classified as it.
struct KindCase {
  Kind kind;
  std::vector<std::string> texts;
};

// The near misses in the Text row show the limits: "0o8" has a non-octal digit, "-0x1" puts a sign
// on hex, "-.nan" signs a NaN, "1_000" uses a separator, and " 1" starts with a space.
TEST(PlainScalarKind, FollowsTheCoreSchema) {
  const std::vector<KindCase> cases{
      {Kind::Null, {"", "~", "null", "Null", "NULL"}},
      {Kind::Bool, {"true", "True", "TRUE", "false", "False", "FALSE"}},
      {Kind::Int, {"0", "12", "007", "-12", "+7", "0o17", "0x1F", "0xff"}},
      {Kind::Float,
       {"1.5", "-.5", ".5", "5.", "1e3", "1E-3", "+1.0e+3", "2024.01", ".inf", "-.Inf", "+.INF", ".nan", ".NaN", ".NAN"}},
      // YAML 1.1 words, other spellings and near misses stay text.
      {Kind::Text, {"nULL", "tRUE", "yes", "no", "on", "off", "y", "0o8", "0x", "0b1", "-0x1", "1_000", "12:30", "1.2.3",
                    ".", "e3", "1e", "-.nan", "inf", "nan", "0.5x", " 1", "abc", "-", "- x", "~/code"}},
  };
  // Each text is printed between quotes on failure, so the empty and space-led ones stay visible.
  for (const auto& c : cases)
    for (const auto& text : c.texts) EXPECT_EQ(qel::plain_scalar_kind(text), c.kind) << "'" << text << "'";
}

// Reads with resolved scalars unless a test asks for `as_written`.
json read(const std::string& yaml, qel::YamlScalars scalars = qel::YamlScalars::resolved) {
  // The budget is sized by the input's byte count, so a longer document may expand to more values;
  // `read("")` below must still pass with a budget built from zero bytes.
  qel::YamlBudget budget(yaml.size());
  return qel::yaml_to_json(YAML::Load(yaml), budget, scalars);
}

// One YAML text and the JSON it must read as.
struct ReadCase {
  std::string yaml;
  json value;
};

// Quoting or !!str keeps digits as text, even on an empty value, and !!int turns a quoted "12"
// back into a number. 18446744073709551615 still fits an unsigned 64-bit integer, while
// 99999999999999999999 does not and becomes the double 1e20. The key 12 comes back as "12" because
// JSON keys are strings.
TEST(YamlToJson, ResolvesPlainScalarsAndKeepsQuotedOnesAsText) {
  const std::vector<ReadCase> cases{
      {"a: 12", {{"a", 12}}},
      {"a: '12'", {{"a", "12"}}},
      {"a: \"true\"", {{"a", "true"}}},
      {"a: !!str 12", {{"a", "12"}}},
      {"a: !!str", {{"a", ""}}},
      {"a: !!int '12'", {{"a", 12}}},
      {"a: !!float 1", {{"a", 1.0}}},
      {"a: 0x1F", {{"a", 31}}},
      {"a: 0o17", {{"a", 15}}},
      {"a: -1.5e2", {{"a", -150.0}}},
      {"a: 18446744073709551615", {{"a", 18446744073709551615ull}}},
      {"a: 99999999999999999999", {{"a", 1e20}}},
      {"a: True", {{"a", true}}},
      {"a: yes", {{"a", "yes"}}},
      {"a: ~", {{"a", nullptr}}},
      {"a:", {{"a", nullptr}}},
      {"a: C:\\Repos", {{"a", "C:\\Repos"}}},
      {"a: [1, x, null, {b: 2}]", {{"a", json::array({1, "x", nullptr, {{"b", 2}}})}}},
      {"12: x", {{"12", "x"}}},
      {"- 1\n- two", json::array({1, "two"})},
      {"hello", "hello"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.yaml), c.value) << c.yaml;

  // NaN never equals itself, so the special floats are checked by their class rather than in the
  // table.
  EXPECT_TRUE(std::isinf(read(".inf").get<double>()));
  EXPECT_TRUE(std::isnan(read(".nan").get<double>()));
}

// The cases cover: !!int, !!bool and !!null are refused when the text does not fit the tag, "?
// [1]" and "? {a: 1}" use a collection as a key, and "&loop [1, *loop]" contains itself.
TEST(YamlToJson, RefusesForeignTagsMismatchedCoreTagsCollectionKeysAndCycles) {
  for (const std::string yaml : {"a: !foo x", "a: !!python/object:os.system x", "a: !!binary aGk=", "a: !!int x",
                                 "a: !!bool 1", "a: !!null x", "a: !foo [1]", "? [1]\n: z", "? {a: 1}\n: z",
                                 "a: &loop [1, *loop]"})
    EXPECT_THROW(read(yaml), qel::Error) << yaml;
}

// An explicit tag still wins, so !!int 7 gives a number, and quoting makes no difference here, so
// 1 and '2' both read as text.
TEST(YamlToJson, AsWrittenKeepsEveryPlainScalarsTextButNull) {
  const std::vector<ReadCase> cases{
      {"a: 007", {{"a", "007"}}},
      {"a: 0x1F", {{"a", "0x1F"}}},
      {"a: 1e3", {{"a", "1e3"}}},
      {"a: 0012345678901234567890123", {{"a", "0012345678901234567890123"}}},
      {"a: True", {{"a", "True"}}},
      {"a: .inf", {{"a", ".inf"}}},
      {"a: ~", {{"a", nullptr}}},
      {"a:", {{"a", nullptr}}},
      {"a: !!int 7", {{"a", 7}}},
      {"a: [1, '2']", {{"a", json::array({"1", "2"})}}},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.yaml, qel::YamlScalars::as_written), c.value) << c.yaml;
}

// The bomb must trip the budget, while each plain document below, however dense, stays within it.
TEST(YamlToJson, AliasesHaveABudgetThatPlainDocumentsNeverReach) {
  EXPECT_THROW(read(test_support::alias_bomb()), qel::YamlBudgetExceeded);
  // Two levels expand to 81 values from about 60 bytes: within ten per byte.
  EXPECT_EQ(read("a: &a [x,x,x,x,x,x,x,x,x]\nb: [*a,*a,*a,*a,*a,*a,*a,*a,*a]\n")["b"].size(), 9u);
  // The densest plain documents: empty values, one-character items, deep nesting.
  std::string dense = "[";
  // The comma goes before every item but the first, giving 5000 one-character items in about 10000
  // bytes.
  for (int i = 0; i < 5000; ++i) dense += i ? ",x" : "x";
  EXPECT_EQ(read(dense + "]").size(), 5000u);
  std::string empty_values;
  // Each line "kN:" is a key with an empty, null value, so the document holds 2000 keys of a few
  // bytes each.
  for (int i = 0; i < 2000; ++i) empty_values += "k" + std::to_string(i) + ":\n";
  EXPECT_EQ(read(empty_values).size(), 2000u);
  // 200 nested empty sequences test depth rather than width.
  EXPECT_NO_THROW(read(std::string(200, '[') + std::string(200, ']')));
  EXPECT_NO_THROW(read(""));
}

}  // namespace
