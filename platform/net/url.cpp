#include "platform/net/url.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/net/curl_init.h"

namespace net {

namespace detail {

void ensureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace detail

namespace {

struct UrlHandleDeleter {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};

std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
  char* out = nullptr;
  if (curl_url_get(handle, which, &out, flags) != CURLUE_OK || out == nullptr) return std::nullopt;
  std::string text(out);
  curl_free(out);
  return text;
}

}  // namespace

std::optional<URL> URL::make(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7f) return std::nullopt;
  }
  detail::ensureCurlInitialised();
  std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
  if (!handle) return std::nullopt;
  const std::string copy(text);
  // No scheme guessing: a relative or scheme-less text is not a URL.
  if (curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  auto scheme = part(handle.get(), CURLUPART_SCHEME);
  if (!scheme || (*scheme != "http" && *scheme != "https")) return std::nullopt;
  auto host = part(handle.get(), CURLUPART_HOST);
  if (!host || host->empty()) return std::nullopt;
  auto port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  auto absolute = part(handle.get(), CURLUPART_URL);
  if (!port || !absolute) return std::nullopt;

  URL url;
  url.absolute_ = *absolute;
  url.scheme_ = *scheme;
  url.host_ = *host;
  try {
    url.port_ = std::stoi(*port);
  } catch (...) {
    return std::nullopt;
  }
  url.path_ = part(handle.get(), CURLUPART_PATH).value_or("/");
  return url;
}

}  // namespace net
