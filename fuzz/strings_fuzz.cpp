// The ".strings" reader of the translation tables: any text loads what it can without crashing.

#include <cstdlib>

#include "basics/strings_table.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::silenceLog();
  const Tavrillon_StringsTable table = parseStringsTable(fuzz_support::text(data, size), "fuzz");
  std::size_t total = 0;
  for (const auto& [key, value] : table) total += key.size() + value.size();
  // Every character of a key or a value comes from at least one byte of the text.
  if (total > size) std::abort();
  return 0;
}
