#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace net {

// An absolute http or https address. Anything else (other schemes, relative references, no
// host, spaces or control characters) does not make a URL, so no other kind of address can reach
// the transfer layer.
class URL {
 public:
  static std::optional<URL> make(std::string_view text);

  const std::string& absoluteString() const { return absolute_; }
  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  // The explicit port, or the scheme's default.
  int port() const { return port_; }
  // "/" when the address has no path.
  const std::string& path() const { return path_; }

  friend bool operator==(const URL&, const URL&) = default;

 private:
  URL() = default;

  std::string absolute_;
  std::string scheme_;
  std::string host_;
  int port_ = 0;
  std::string path_;
};

}  // namespace net
