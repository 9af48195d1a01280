#include "services/reply_limits.h"

namespace services {

net::URLSessionConfiguration replySessionConfiguration() {
  net::URLSessionConfiguration configuration;
  configuration.maximumResponseBytes = kMaximumReplyBytes;
  return configuration;
}

std::string loggedReply(std::string_view text) {
  if (text.size() <= kLoggedReplyBytes) return std::string(text);
  std::size_t end = kLoggedReplyBytes;
  // Back to the first byte of the character the cut would split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace services
