#pragma once
// Cuts data into numbered pieces of a fixed size for sending over a network, and joins
// received pieces again.
// Thread safety: const use is safe while the data it views lives and does not change.

#include <cstddef>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qel::utilities {

class Chunker {
 public:
  // Keeps a view of `data`: the caller keeps it alive. `chunkSize` is cut to a whole
  // number, which must be at least 1 (else qel::Error).
  Chunker(std::string_view data, double chunkSize);
  Chunker(const char* data, double chunkSize) : Chunker(std::string_view(data), chunkSize) {}
  // A temporary would be gone before the first chunk is read.
  Chunker(std::string&& data, double chunkSize) = delete;

  // Chunk c, or nothing outside 0 .. numChunks-1. There is always one chunk more than
  // whole chunk sizes fit, so data of an exact multiple ends with an empty chunk.
  std::optional<std::string_view> operator[](long long c) const;

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    iterator(const Chunker* chunker, std::size_t c) : _chunker(chunker), _c(c) {}
    std::string_view operator*() const { return *(*_chunker)[static_cast<long long>(_c)]; }
    iterator& operator++() { ++_c; return *this; }
    iterator operator++(int) { auto was = *this; ++_c; return was; }
    bool operator==(const iterator& other) const { return _c == other._c; }

   private:
    const Chunker* _chunker;
    std::size_t _c;
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, numChunks}; }

  // The pieces joined in ascending order of their numbers.
  static std::string Dechunkify(const std::map<long long, std::string>& chunks = {});
  // Bytes a line of the given speed carries in the given time at the given share of it;
  // the defaults give 3932160 (3.75 MiB).
  static long long CalculateNetworkChunkSize(double estimatedNetworkSpeedInMegabits = 20.0,
                                               double averageTimeToSendChunkInSeconds = 3,
                                               double throttling = 0.5);

  std::string_view data;
  std::size_t dataSize;
  std::size_t chunkSize;
  std::size_t numChunks;
};

}  // namespace qel::utilities
