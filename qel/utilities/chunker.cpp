/*
 * Cuts a viewed string into numbered chunks of a whole-number size, joins a map of chunks back in
 * key order, and derives a chunk size from a line speed.
 */
#include "qel/utilities/chunker.h"

#include "qel/error.h"

#include <stdexcept>

namespace qel::utilities {

namespace {

std::size_t whole_chunk_size(double chunkSize) {
  // The negated test also refuses NaN, which fails every comparison; 2.9 is cut to 2.
  if (!(chunkSize >= 1)) throw Error("A chunk size must be at least 1");
  return static_cast<std::size_t>(chunkSize);
}

}  // namespace

Chunker::Chunker(std::string_view data, double chunkSize)
    : data(data), dataSize(data.size()), chunkSize(whole_chunk_size(chunkSize)), numChunks(dataSize / this->chunkSize + 1) {}

std::optional<std::string_view> Chunker::operator[](long long c) const {
  if (c < 0 || static_cast<std::size_t>(c) >= numChunks) return std::nullopt;
  auto start = static_cast<std::size_t>(c) * chunkSize;
  return start + chunkSize < dataSize ? data.substr(start, chunkSize) : data.substr(start);
}

std::string Chunker::Dechunkify(const std::map<long long, std::string>& chunks) {
  std::string joined;
  // std::map iterates its keys in ascending order, so the chunks join in number order, whatever
  // order they arrived in.
  for (const auto& [index, bytes] : chunks) joined += bytes;
  return joined;
}

long long Chunker::CalculateNetworkChunkSize(double estimatedNetworkSpeedInMegabits, double averageTimeToSendChunkInSeconds,
                                               double throttling) {
  // A megabit is taken as 1048576 bits here, and throttling scales the speed down to the share
  // that is used.
  double bytesPerSecond = estimatedNetworkSpeedInMegabits * 1024 * 1024 / 8 * throttling;
  return static_cast<long long>(bytesPerSecond * averageTimeToSendChunkInSeconds);
}

}  // namespace qel::utilities
