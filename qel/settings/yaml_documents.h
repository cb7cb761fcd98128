#pragma once
// Reading YAML text into documents with a bound on the parser's work: a settings file is
// outside input, and a few malformed bytes can send the YAML parser into a loop that builds
// nodes until memory runs out.
// Thread safety: safe; nothing is shared between calls.

#include <yaml-cpp/yaml.h>

#include <string>
#include <vector>

namespace qel {

// The documents of `text`, as YAML::LoadAll gives them. Throws YAML::ParserException for
// broken YAML, and also where parsing yields more events (nodes, ends of collections) than
// the text's size can hold, which only a parser stuck in a loop does.
std::vector<YAML::Node> load_yaml_documents(const std::string& text);

}  // namespace qel
