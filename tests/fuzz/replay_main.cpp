// Runs a fuzz target over every file of the folders (or the files) it is given, so that the
// corpus, each crash fuzzing ever found included, is checked by the ordinary test suite.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + file.string());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    std::set<std::filesystem::path> files;  // a fixed order, so that a failure repeats
    if (std::filesystem::is_directory(argv[i])) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
        if (entry.is_regular_file()) files.insert(entry.path());
    } else {
      files.insert(argv[i]);
    }
    for (const auto& file : files) {
      std::cerr << "replaying " << file.string() << '\n';
      replay(file);
      ++count;
    }
  }
  if (count == 0) {
    std::cerr << "no inputs to replay\n";
    return 1;
  }
  std::cout << count << " inputs replayed\n";
  return 0;
}
