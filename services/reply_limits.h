#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/net/url_session.h"

namespace services {

// The configuration server's and the analytics relay's answers are a few hundred bytes; a larger
// body is a failed request, and the session stops reading at this size.
inline constexpr std::size_t kMaximumReplyBytes = 1u << 20;
// A log line shows at most this much of a reply.
inline constexpr std::size_t kLoggedReplyBytes = 2u << 10;

// A session whose answers are capped at kMaximumReplyBytes.
net::URLSessionConfiguration replySessionConfiguration();

// `text` when it fits in kLoggedReplyBytes; otherwise its first kLoggedReplyBytes (never cutting
// a UTF-8 character) followed by "... (N bytes)".
std::string loggedReply(std::string_view text);

}  // namespace services
