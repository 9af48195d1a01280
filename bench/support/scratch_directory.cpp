#include "bench/support/scratch_directory.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace bench {

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tav-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    // A benchmark without its directory would measure failing writes.
    std::perror("bench: scratch directory");
    std::abort();
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace bench
