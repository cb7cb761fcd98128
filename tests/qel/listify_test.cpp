/*
 * Checks listify, which turns any value into a list, and delistify, which unwraps a one-element
 * list. json inputs give json arrays, while C++ values give vectors of their own item type.
 */
#include "qel/utilities/listify.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

// One case: the name shown by the test runner, the input, and the list expected from it.
struct JsonCase {
  const char* name;
  json value;
  json list;
};

class ListifyJson : public ::testing::TestWithParam<JsonCase> {};

TEST_P(ListifyJson, GivesAList) { EXPECT_EQ(qel::listify(GetParam().value), GetParam().list); }

// A mapping gives its keys in sorted order and binary data gives its bytes. Every scalar, null
// included, becomes the sole element of a new list.
INSTANTIATE_TEST_SUITE_P(
    Values, ListifyJson,
    ::testing::Values(JsonCase{"list_as_it_is", json::array({1, "a"}), json::array({1, "a"})},
                      JsonCase{"empty_list", json::array(), json::array()},
                      JsonCase{"text", "abc", json::array({"abc"})},
                      JsonCase{"mapping_gives_its_keys", json{{"b", 1}, {"a", 2}}, json::array({"a", "b"})},
                      JsonCase{"bytes_give_their_values", json::binary({1, 2, 255}), json::array({1, 2, 255})},
                      JsonCase{"number", 5, json::array({5})},
                      JsonCase{"float", 2.5, json::array({2.5})},
                      JsonCase{"boolean", false, json::array({false})},
                      JsonCase{"null_gives_a_list_holding_null", nullptr, json::array({nullptr})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Listify, KeepsTheItemTypeOfCppValues) {
  EXPECT_EQ(qel::listify(std::string("abc")), Strings{"abc"});
  // A string literal stays one element instead of becoming a list of characters.
  EXPECT_EQ(qel::listify("a b"), Strings{"a b"});
  EXPECT_EQ(qel::listify(std::string_view("abc")), Strings{"abc"});
  EXPECT_EQ(qel::listify(Strings{"a", "b"}), (Strings{"a", "b"}));
  EXPECT_EQ(qel::listify(std::array<std::string, 2>{"make", "install"}), (Strings{"make", "install"}));
  // A set and a map give their elements or keys in their own sorted order. A scalar becomes a
  // one-element vector of the same type.
  EXPECT_EQ(qel::listify(std::set<int>{3, 1}), (std::vector<int>{1, 3}));
  EXPECT_EQ(qel::listify(std::map<std::string, int>{{"b", 1}, {"a", 2}}), (Strings{"a", "b"}));
  EXPECT_EQ(qel::listify(5), std::vector<int>{5});
  static_assert(std::is_same_v<decltype(qel::listify(5.0)), std::vector<double>>);
}

TEST(Listify, HandsAGivenVectorBackWithoutCopyingIt) {
  Strings fragments{"make", "install"};
  const auto* storage = fragments.data();
  // An rvalue vector is moved through, so the result still uses the same storage.
  EXPECT_EQ(qel::listify(std::move(fragments)).data(), storage);
}

struct DelistifyCase {
  const char* name;
  json value;
  json result;
};

class Delistify : public ::testing::TestWithParam<DelistifyCase> {};

TEST_P(Delistify, UnwrapsOnlyASingleElement) { EXPECT_EQ(qel::delistify(GetParam().value), GetParam().result); }

// Only a list of exactly one element is unwrapped, even when that element is itself a list. An
// empty list gives null, and anything else comes back unchanged; the last case shows a C++ vector
// converted to json first.
INSTANTIATE_TEST_SUITE_P(
    Values, Delistify,
    ::testing::Values(DelistifyCase{"one_element", json::array({"x"}), "x"},
                      DelistifyCase{"one_list_element", json::array({json::array({1, 2})}), json::array({1, 2})},
                      DelistifyCase{"empty_list_gives_nothing", json::array(), nullptr},
                      DelistifyCase{"longer_list_as_it_is", json::array({1, 2}), json::array({1, 2})},
                      DelistifyCase{"text_as_it_is", "abc", "abc"},
                      DelistifyCase{"mapping_as_it_is", json{{"a", 1}}, json{{"a", 1}}},
                      DelistifyCase{"cpp_vector", Strings{"only"}, "only"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
