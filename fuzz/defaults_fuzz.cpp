// defaults.json as the application finds it at start: the settings store's load, then every
// reader of what it holds that comes from outside (the record lists, the failed-request store,
// the cached server configuration).

#include "basics/key.h"
#include "fuzz/fuzz_support.h"
#include "platform/core/user_defaults.h"
#include "records/record_cache.h"
#include "services/failed_request_store.h"
#include "services/network.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::freshDataFile("defaults.json", fuzz_support::text(data, size));
  core::UserDefaults::resetStandard();
  for (const auto& list : {Tavrillon_Key_QX::heartCache(), Tavrillon_Key_QX::pressureCache(),
                           Tavrillon_Key_QX::sugarCache(), Tavrillon_Key_QX::bmiCache()}) {
    for (const auto& element : list) (void)core::dumpJson(element);
  }
  const auto cache = records::RecordCache::standard();
  (void)cache.heartRecords();
  (void)cache.pressureRecords();
  (void)cache.sugarRecords();
  (void)cache.bmiRecords();
  const FailedRequestStore store;
  for (std::size_t i = 0; i < store.size(); ++i) (void)store.entry(i);
  Tavrillon_Network_QX client;
  client.loadCachedConfig();
  core::UserDefaults::resetStandard();
  return 0;
}
