/*
 * Runs a GET through libcurl's easy interface, with Transfer as the state shared with the C
 * callbacks on_body and on_progress through their user pointers. Exceptions cannot cross libcurl,
 * so the callbacks store them in Transfer::error and abort the transfer, and http_get rethrows
 * after curl_easy_perform returns. http_get_to_file routes the body into an AtomicFile and commits
 * only when http_get returns normally.
 */
#include "qel/utilities/http_get.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>

#include "qel/utilities/atomic_file.h"

namespace qel::utilities {

namespace {

struct Transfer {
  // These references point at the caller's objects and are valid only while http_get runs.
  const HttpRequest& request;
  const std::function<void(std::string_view)>& onData;
  std::exception_ptr error;
  // -1 never equals a real fraction, so the first report always goes out; a repeat of the last
  // fraction is dropped.
  double reported = -1;

  void progress(double fraction) {
    if (!request.onProgress || fraction == reported) return;
    reported = fraction;
    request.onProgress(fraction);
  }
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  try {
    t->onData(std::string_view(data, size * count));
    return size * count;
  } catch (...) {
    t->error = std::current_exception();
    return 0;  // anything short of the full amount aborts the transfer
  }
}

int on_progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // A total of 0 means the length is not known yet, so nothing is reported.
  if (total <= 0) return 0;
  try {
    t->progress(static_cast<double>(now) / static_cast<double>(total));
    return 0;
  } catch (...) {
    t->error = std::current_exception();
    // A non-zero return makes libcurl abort; the stored exception is then rethrown in place of the
    // abort code.
    return 1;
  }
}

// These codes make unreachable() true; any other code, such as a malformed URL, gives false.
bool is_unreachable(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SSL_CONNECT_ERROR:
      return true;
    default:
      return false;
  }
}

}  // namespace

void http_get(const HttpRequest& request, const std::function<void(std::string_view)>& onData) {
  static std::once_flag global_init;
  // curl_global_init must run before any handle is made and is not thread-safe, so call_once runs
  // it a single time across threads.
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw HttpError("Cannot start an HTTP request", false);
  Transfer transfer{request, onData};
  // The empty start lets the throw below fall back to curl_easy_strerror when libcurl leaves no
  // message.
  char detail[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // Only web addresses: a file:// or other scheme must not turn a download into a local read.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // HTTP statuses of 400 and above become CURLE_HTTP_RETURNED_ERROR, so an error page never
  // reaches onData.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // Keeps libcurl from using signals for its time-outs, which matters when several threads run
  // transfers.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "velmora-projects");
  curl_easy_setopt(c, CURLOPT_TIMEOUT, request.timeout_seconds);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  // libcurl calls the progress function only while NOPROGRESS is off.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  CURLcode code = curl_easy_perform(c);
  // The callback's own exception takes precedence over the abort code it caused.
  if (transfer.error) std::rethrow_exception(transfer.error);
  if (code != CURLE_OK) {
    throw HttpError(request.url + ": " + (detail[0] ? detail : curl_easy_strerror(code)), is_unreachable(code));
  }
  // Sends a final 1.0 unless that was already the last fraction reported.
  transfer.progress(1.0);
}

void http_get_to_file(const HttpRequest& request, const std::string& path) {
  AtomicFile file(path);
  http_get(request, [&](std::string_view data) { file.write(data); });
  // When http_get throws, commit is never reached.
  file.commit();
}

}  // namespace qel::utilities
