#pragma once
// HTTP(S) GET for the library's downloads and online probe.
// Thread safety: safe; each call has its own transfer.

#include "qel/error.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qel::utilities {

class HttpError : public Error {
 public:
  HttpError(const std::string& message, bool unreachable) : Error(message), _unreachable(unreachable) {}
  // The request got no usable answer: name resolution, connection, transfer, time-out or
  // an HTTP error status. False for faults of the request itself (a malformed URL).
  bool unreachable() const { return _unreachable; }

 private:
  bool _unreachable;
};

struct HttpRequest {
  std::string url;
  long timeout_seconds = 0;                // 0: no limit
  std::function<void(double)> onProgress;  // fractions of the body, up to 1, once its length is known
};

// Streams the body to `onData`, following redirects. Throws HttpError when the request
// fails; whatever `onData` throws ends the transfer and reaches the caller unchanged.
void http_get(const HttpRequest& request, const std::function<void(std::string_view)>& onData);

// Fetches the body into `path` as a whole: an earlier file there is only replaced once
// the transfer has succeeded.
void http_get_to_file(const HttpRequest& request, const std::string& path);

}  // namespace qel::utilities
