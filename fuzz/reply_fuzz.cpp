// A server's reply body as the configuration client and the upload client classify it: never a
// crash, never a value deeper than the limit kept.

#include "fuzz/fuzz_support.h"
#include "platform/core/user_defaults.h"
#include "services/network.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::freshDataFile("settings.json", R"({"configServerBaseURL":"http://127.0.0.1:9"})");
  core::UserDefaults::resetStandard();
  net::URLResult result;
  result.data = std::string(fuzz_support::text(data, size));
  result.response = net::HTTPURLResponse{200, "http://127.0.0.1:9/dwx/conf", {}};
  auto client = std::make_shared<Tavrillon_Network_QX>();
  // The configuration answer is the one reply that is kept (in defaults.json); the relay's is
  // read by code alone. A stored call's resend is not wanted here: retryCount 1 ends each call.
  for (auto target :
       {Tavrillon_NetworkTarget_QX::qxs_api_url_all(core::Value::object()),
        Tavrillon_NetworkTarget_QX::qxs_api_url_upload_shushu_event(core::Value::object())}) {
    client->handleResponse(result, target, 1, nullptr, nullptr);
  }
  core::UserDefaults::resetStandard();
  return 0;
}
