#pragma once

namespace net::detail {

// libcurl's global set-up, done once per process before the first handle is made.
void ensureCurlInitialised();

}  // namespace net::detail
