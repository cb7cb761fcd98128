/*
 * Checks a set of small utilities. Singleton gives one shared instance per class family, and the
 * first construction wins. lazyinit computes once per object and tries again after a throw. There
 * are stable sorts of mappings and file filters matched as regular expressions from the start of
 * the name. The tests also cover the text of the current exception and the log and isIterable
 * placeholders. Singleton instances are process-wide, so the order of calls inside each test
 * decides which object is built.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "qel/error.h"
#include "qel/utilities/exception_string.h"
#include "qel/utilities/file_filter.h"
#include "qel/utilities/is_iterable.h"
#include "qel/utilities/lazyinit.h"
#include "qel/utilities/log.h"
#include "qel/utilities/singleton.h"
#include "qel/utilities/sorted_mapping.h"

using namespace qel::utilities;

namespace {

// The virtual destructor makes Counter polymorphic, which the dynamic_cast in the test needs.
struct Counter : Singleton<Counter> {
  explicit Counter(int start = 0) : value(start) {}
  virtual ~Counter() = default;
  int value;
};
// Inherits the constructor so that Instance<SpecialCounter>(7) could build one, if the family had
// no instance yet.
struct SpecialCounter : Counter {
  using Counter::Counter;
};

struct Base : Singleton<Base> {
  virtual ~Base() = default;
  virtual std::string kind() const { return "base"; }
};
struct Derived : Base {
  explicit Derived(std::string tag) : tag(std::move(tag)) {}
  std::string kind() const override { return "derived " + tag; }
  std::string tag;
};

}  // namespace

TEST(SingletonClasses, TheFirstConstructionWinsForTheWholeFamily) {
  // The first call builds the instance with 5. The 9 passed next is ignored.
  Counter& first = Counter::Instance(5);
  Counter& second = Counter::Instance(9);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.value, 5);
  // The family already has an instance, so asking for the subclass returns the plain Counter. The
  // null dynamic_cast proves no SpecialCounter was built.
  EXPECT_EQ(&Counter::Instance<SpecialCounter>(7), &first);
  EXPECT_EQ(dynamic_cast<SpecialCounter*>(&first), nullptr);

  // A derived class asked for first is the instance its base gets too.
  EXPECT_EQ(Base::Instance<Derived>("one").kind(), "derived one");
  EXPECT_EQ(Base::Instance().kind(), "derived one");
}

TEST(LazyInit, ComputesOncePerObject) {
  struct Thing {
    int calls = 0;
    // get is called from a const member, so counting the calls needs const_cast. The reference
    // points at the stored value.
    const int& answer() const { return _lazy_answer.get([this] { return ++const_cast<Thing*>(this)->calls * 42; }); }
    lazyinit<int> _lazy_answer;
  };
  // Each object has its own lazyinit, so b computes once even though a already did.
  Thing a, b;
  EXPECT_EQ(a.answer(), 42);
  EXPECT_EQ(a.answer(), 42);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.answer(), 42);
  EXPECT_EQ(b.calls, 1);

  lazyinit<int> flaky;
  int attempts = 0;
  auto compute = [&] {
    if (++attempts == 1) throw std::runtime_error("first try fails");
    return 7;
  };
  // The throw leaves nothing stored, so the next get computes again. Three gets make two attempts.
  EXPECT_THROW(flaky.get(compute), std::runtime_error);
  EXPECT_EQ(flaky.get(compute), 7);
  EXPECT_EQ(flaky.get(compute), 7);
  EXPECT_EQ(attempts, 2);
}

TEST(SortedMappings, AscendingAndStableForEqualValues) {
  std::vector<std::pair<std::string, int>> items{{"b", 2}, {"a", 1}, {"c", 2}, {"d", 0}};
  // Sorting by value gives d(0), a(1), b(2), c(2). b stays before c as in the input, because the
  // sort is stable. by_key is built from a std::map, and at("c") shows the result can be searched
  // by key.
  auto by_value = SortDictByValues(items);
  auto by_key = SortDictByKeys(std::map<std::string, int>(items.begin(), items.end()));
  std::vector<std::string> value_order, key_order;
  for (const auto& [k, v] : by_value) value_order.push_back(k);
  for (const auto& [k, v] : by_key) key_order.push_back(k);
  EXPECT_EQ(value_order, (std::vector<std::string>{"d", "a", "b", "c"}));
  EXPECT_EQ(key_order, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(by_value.at("c"), 2);
}

TEST(FileFilters, AFilterMustMatchAtTheStartOfTheName) {
  struct Case {
    std::vector<std::string> filters;
    bool matches;
  } cases[] = {
      {{"build"}, true},
      {{"log"}, false},
      {{}, false},
      {{"x", "b.i"}, true},
      {{"build\\.log$"}, true},
      {{"log$"}, false},
      {{"BUILD"}, false},
  };
  // Any filter in the list is enough. "b.i" matches through its dot, and "log$" fails because
  // matching starts at the name's first character. Matching is case-sensitive, and an empty list
  // matches nothing.
  for (const auto& c : cases) EXPECT_EQ(FileFilter::match("build.log", c.filters), c.matches) << ::testing::PrintToString(c.filters);
  // An invalid pattern raises std::regex_error rather than counting as no match.
  EXPECT_THROW(FileFilter::match("x", {"("}), std::regex_error);
}

TEST(ExceptionString, ReportsStackKindAndMessageWithBlankLinesBetween) {
  // Outside a catch block there is no current exception, so the report is empty.
  EXPECT_EQ(getExceptionString(), "");
  try {
    throw std::runtime_error("boom");
  } catch (...) {
    auto report = getExceptionString();
    // The report starts with the frame header, ends with "type: message" after one blank line, and
    // contains no run of two blank lines.
    EXPECT_TRUE(report.starts_with("Exception handled at (outermost call first):\n\n  ")) << report;
    EXPECT_TRUE(report.ends_with("\n\nstd::runtime_error: boom")) << report;
    EXPECT_EQ(report.find("\n\n\n"), std::string::npos) << report;
  }
  try {
    throw 42;
  } catch (...) {
    // A thrown int has no message, so the report ends with "int: ".
    EXPECT_TRUE(getExceptionString().ends_with("\n\nint: "));
  }
}

TEST(Placeholders, LogAlwaysFailsAndIsIterableTellsRangesApart) {
  // log throws qel::Error. isIterable is true for containers and strings and false for a plain
  // int.
  EXPECT_THROW(qel::utilities::log(), qel::Error);
  EXPECT_TRUE(isIterable(std::vector<int>{}));
  EXPECT_TRUE(isIterable(std::string("abc")));
  EXPECT_TRUE(isIterable(std::map<int, int>{}));
  EXPECT_FALSE(isIterable(5));
}
