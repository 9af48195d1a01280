#pragma once

#include <errno.h>
#include <sqlite3.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace healthstore::testing {

// While it lives, every write SQLite makes through its default file system fails as it does on a
// full disk (ENOSPC): a store cannot add a page, grow its write-ahead log or its shared-memory
// index. Reads still work. The file system's own calls are swapped through SQLite's hook for
// them, in this process only.
class FullDisk {
 public:
  FullDisk() : vfs_(sqlite3_vfs_find(nullptr)) {
    swap("write", reinterpret_cast<sqlite3_syscall_ptr>(&noRoomWrite));
    swap("pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&noRoomPwrite));
    swap("pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&noRoomPwrite64));
  }
  ~FullDisk() {
    for (const auto& [name, real] : saved_) vfs_->xSetSystemCall(vfs_, name.c_str(), real);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // Whether any write call was swapped (SQLite built without the hook swaps none).
  bool active() const { return !saved_.empty(); }

 private:
  static ssize_t noRoomWrite(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
  }
  static ssize_t noRoomPwrite(int, const void*, size_t, off_t) {
    errno = ENOSPC;
    return -1;
  }
  static ssize_t noRoomPwrite64(int, const void*, size_t, off64_t) {
    errno = ENOSPC;
    return -1;
  }

  void swap(const char* name, sqlite3_syscall_ptr replacement) {
    if (!vfs_ || vfs_->iVersion < 3 || !vfs_->xGetSystemCall) return;
    sqlite3_syscall_ptr real = vfs_->xGetSystemCall(vfs_, name);
    if (!real) return;
    if (vfs_->xSetSystemCall(vfs_, name, replacement) == SQLITE_OK) saved_.emplace_back(name, real);
  }

  sqlite3_vfs* vfs_;
  std::vector<std::pair<std::string, sqlite3_syscall_ptr>> saved_;
};

}  // namespace healthstore::testing
