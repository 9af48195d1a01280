// The keychain file: any contents give its items or readFailed, and a file that does not read is
// never written over.

#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/keychain/keychain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view contents = fuzz_support::text(data, size);
  const auto file = fuzz_support::freshDataFile("keychain.json", contents, /*platform=*/true);
  keychain::Keychain chain(file);
  const keychain::CopyResult copied = chain.copyMatching(keychain::Query{"service", "account", {}});
  const keychain::Status removed = chain.remove(keychain::Query{});
  if (copied.status == keychain::Status::readFailed || removed == keychain::Status::readFailed) {
    std::ifstream in(file, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (after != contents) std::abort();
  }
  return 0;
}
