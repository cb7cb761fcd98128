/*
 * Checks Chunker, which cuts a non-owning view of data into fixed-size chunks. The tests cover the
 * chunk count, iteration and indexed access, where an index outside the range gives std::nullopt.
 * They also cover joining numbered pieces back with Dechunkify and the network chunk size
 * calculation. The static_asserts pin the constructor set, so an owning temporary string cannot be
 * chunked.
 */
#include "qel/error.h"
#include "qel/utilities/chunker.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

using qel::utilities::Chunker;

// A chunker keeps a view of its data, so a temporary that would die before the chunks are
// read is refused when the program is compiled.
static_assert(!std::is_constructible_v<Chunker, std::string, double>);
// Lvalue strings, C strings and views are accepted, because each outlives the chunker in normal
// use.
static_assert(std::is_constructible_v<Chunker, std::string&, double>);
static_assert(std::is_constructible_v<Chunker, const std::string&, double>);
static_assert(std::is_constructible_v<Chunker, const char*, double>);
static_assert(std::is_constructible_v<Chunker, std::string_view, double>);

// The count is whole chunks plus one rest. Ten bytes at size 4 give 2 whole chunks plus "89", so
// 3. At size 5 they give 2 plus an empty rest. Size 4.9 behaves as 4. Size 11 gives 0 whole chunks
// plus the full rest, so 1. Empty data gives a single empty chunk.
TEST(ChunkerNumbers, ChunksAreWholeSizesPlusOneRest) {
  const std::string ten = "0123456789";
  struct Case {
    std::string data;
    double size;
    std::vector<std::string> chunks;
  } cases[] = {
      {ten, 4, {"0123", "4567", "89"}},
      {ten, 5, {"01234", "56789", ""}},  // an exact multiple ends with an empty chunk
      {ten, 4.9, {"0123", "4567", "89"}},
      {ten, 10, {"0123456789", ""}},
      {ten, 11, {"0123456789"}},
      {"", 3, {""}},
  };
  for (const auto& c : cases) {
    Chunker chunker(c.data, c.size);
    EXPECT_EQ(chunker.numChunks, c.chunks.size()) << c.size;
    std::vector<std::string> iterated(chunker.begin(), chunker.end());
    EXPECT_EQ(iterated, c.chunks) << c.size;
    for (std::size_t i = 0; i < c.chunks.size(); ++i) EXPECT_EQ(chunker[static_cast<long long>(i)], c.chunks[i]);
    // Indices just outside either end give std::nullopt rather than throwing.
    EXPECT_EQ(chunker[-1], std::nullopt);
    EXPECT_EQ(chunker[static_cast<long long>(c.chunks.size())], std::nullopt);
  }
  EXPECT_THROW(Chunker(ten, 0.5), qel::Error);
}

TEST(ChunkerNumbers, DechunkifyJoinsByNumber) {
  // Pieces are ordered by their number, not by the order they were passed.
  EXPECT_EQ(Chunker::Dechunkify({{2, "c"}, {0, "a"}, {1, "b"}}), "abc");
  EXPECT_EQ(Chunker::Dechunkify(), "");
}

TEST(ChunkerNumbers, NetworkChunkSize) {
  EXPECT_EQ(Chunker::CalculateNetworkChunkSize(), 3932160);
  EXPECT_EQ(Chunker::CalculateNetworkChunkSize(8, 1, 1), 1048576);
  EXPECT_EQ(Chunker::CalculateNetworkChunkSize(1, 1, 0.3), 39321);  // cut, not rounded
}
