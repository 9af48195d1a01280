// camera.json, the platform's record of the camera access answer: any file reads as an answer
// or as not asked (and is then set aside), never a crash.

#include "fuzz/fuzz_support.h"
#include "platform/camera/authorization.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::freshDataFile("camera.json", fuzz_support::text(data, size), /*platform=*/true);
  (void)camera::Authorization::authorizationStatus();
  return 0;
}
