#include "qel/settings/yaml_documents.h"

#include <yaml-cpp/eventhandler.h>

#include <sstream>

namespace qel {
namespace {

// Counts the parser's events and stops it once they pass the budget. Every event of
// well-formed YAML takes at least one character ("[" opens, "]" or the end of the text
// closes, "," may stand for an empty value), so a few per character is plenty.
class EventBudget : public YAML::EventHandler {
 public:
  explicit EventBudget(std::size_t text_size) : left_(16 * text_size + 64) {}

  void OnDocumentStart(const YAML::Mark& mark) override { spend(mark); }
  void OnDocumentEnd() override { spend(YAML::Mark::null_mark()); }
  void OnNull(const YAML::Mark& mark, YAML::anchor_t) override { spend(mark); }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { spend(mark); }
  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t, const std::string&) override {
    spend(mark);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {
    spend(mark);
  }
  void OnSequenceEnd() override { spend(YAML::Mark::null_mark()); }
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
    spend(mark);
  }
  void OnMapEnd() override { spend(YAML::Mark::null_mark()); }

 private:
  void spend(const YAML::Mark& mark) {
    if (left_-- == 0) throw YAML::ParserException(mark, "the YAML parser did not come to an end");
  }

  std::size_t left_;
};

}  // namespace

std::vector<YAML::Node> load_yaml_documents(const std::string& text) {
  // A first pass that builds nothing proves the parse ends before the real one builds nodes.
  std::istringstream in(text);
  YAML::Parser parser(in);
  EventBudget budget(text.size());
  while (parser.HandleNextDocument(budget)) {
  }
  return YAML::LoadAll(text);
}

}  // namespace qel
