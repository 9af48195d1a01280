// settings.json, which names the servers: any file gives settings or none, never a crash.

#include "fuzz/fuzz_support.h"
#include "platform/core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzz_support::freshDataFile("settings.json", fuzz_support::text(data, size));
  const core::Settings settings(file);
  for (const char* key : {"configServerBaseURL", "analyticsRelayBaseURL", "attributionAppToken"}) {
    (void)settings.stringForKey(key);
    if (auto value = settings.objectForKey(key)) (void)core::dumpJson(*value);
  }
  return 0;
}
