#include "platform/healthstore/sqlite.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/core/file_io.h"

namespace healthstore::sql {

Statement::Statement(sqlite3* db, std::string_view text) {
  if (!db) return;
  if (sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &stmt_, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::int64_t value) {
  if (stmt_) sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::bind(int index, double value) {
  if (stmt_) sqlite3_bind_double(stmt_, index, value);
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  if (stmt_) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bindNull(index);
}

Statement& Statement::bind(int index, const std::optional<double>& value) {
  return value ? bind(index, *value) : bindNull(index);
}

Statement& Statement::bind(int index, const core::Data& bytes) {
  // A zero-length blob, not NULL, for empty bytes.
  if (stmt_) {
    sqlite3_bind_blob(stmt_, index, bytes.empty() ? "" : static_cast<const void*>(bytes.data()),
                      static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }
  return *this;
}

Statement& Statement::bindNull(int index) {
  if (stmt_) sqlite3_bind_null(stmt_, index);
  return *this;
}

bool Statement::step() {
  if (!stmt_) {
    failed_ = true;
    return false;
  }
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) failed_ = true;
  return false;
}

bool Statement::run() {
  step();
  return !failed_;
}

void Statement::reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  failed_ = false;
}

std::int64_t Statement::vmSteps() const {
  return stmt_ ? sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_VM_STEP, 0) : 0;
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
  return sqlite3_column_double(stmt_, column);
}

std::string Statement::text(int column) const {
  const auto* p = sqlite3_column_text(stmt_, column);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optionalText(int column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}

// Texts are read from the column's value object (see cell()): what sqlite3_column_text() and
// sqlite3_column_bytes() do, without their second look-up of the column and its error check.
std::string_view Statement::textView(int column) const {
  sqlite3_value* v = sqlite3_column_value(stmt_, column);
  const auto* p = sqlite3_value_text(v);
  if (!p) return {};
  return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_value_bytes(v))};
}

std::optional<std::string_view> Statement::optionalTextView(int column) const {
  sqlite3_value* v = sqlite3_column_value(stmt_, column);
  if (sqlite3_value_type(v) == SQLITE_NULL) return std::nullopt;
  const auto* p = sqlite3_value_text(v);
  if (!p) return std::string_view();
  return std::string_view(reinterpret_cast<const char*>(p),
                          static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

std::optional<double> Statement::optionalReal(int column) const {
  if (isNull(column)) return std::nullopt;
  return real(column);
}

core::Data Statement::blob(int column) const {
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  if (!p || size <= 0) return {};
  return core::Data(p, p + size);
}

int Statement::columnType(int column) const {
  return sqlite3_column_type(stmt_, column);
}

Statement::Cell Statement::cell(int column) const {
  // The connections are opened without SQLite's own mutex and each is used by one thread at a
  // time, so the column's value object may be read directly.
  sqlite3_value* v = sqlite3_column_value(stmt_, column);
  Cell c;
  c.type = sqlite3_value_type(v);
  switch (c.type) {
    case SQLITE_INTEGER:
      c.integer = sqlite3_value_int64(v);
      c.real = sqlite3_value_double(v);
      break;
    case SQLITE_FLOAT:
      c.real = sqlite3_value_double(v);
      break;
    // A text is viewed as the bytes it is stored as, like a blob: asked for as text, each would be
    // copied into memory of its own to end it with a nul, which a view does not need.
    case SQLITE_TEXT:
    case SQLITE_BLOB:
      if (const void* p = sqlite3_value_blob(v)) {
        c.bytes = {static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_value_bytes(v))};
      }
      break;
    default:
      break;
  }
  return c;
}

int openPrivate(const std::filesystem::path& file, sqlite3** db, int busyTimeoutMs) {
  // Created with mode 0600 from the start: the umask is narrowed while SQLite makes the file.
  const mode_t old = ::umask(0077);
  const int rc = sqlite3_open_v2(
      file.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  ::umask(old);
  if (rc != SQLITE_OK) return rc;
  sqlite3_busy_timeout(*db, busyTimeoutMs);
  // Sorts stay in memory: a read of months of samples in another order than its index gives
  // would otherwise write a temporary file of megabytes at every sync.
  sqlite3_exec(*db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
  // A sync reads the last six months of one kind after another, each walk touching most pages of
  // those months: in SQLite's default cache of 2 MB every walk read them from the file again. The
  // cache grows only as far as pages are read (a year of a watch and a phone is about 45 MB, its
  // last six months about 25).
  sqlite3_exec(*db, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
  // Reads map the file rather than copy its pages into that cache: a window's walk, or a chart's
  // read of every sample of a kind, touches tens of megabytes, and each page copied costs a read
  // and fresh memory besides.
  sqlite3_exec(*db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) {
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, ec);
  }
  return rc;
}

void setAsideLoopingSideFiles(const std::filesystem::path& file, std::string_view tag,
                              const std::function<void(const std::string&)>& say) {
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::filesystem::path side = file.string() + suffix;
    if (!core::isLinkLoop(side)) continue;
    const auto aside = core::moveAside(side, tag);
    say(side.string() + " is a symbolic link that leads to no file; " +
        (aside.empty() ? "it cannot be set aside (" + std::string(std::strerror(errno)) + ")"
                       : "set aside as " + aside.filename().string()));
  }
}

bool exec(sqlite3* db, const char* text) {
  return db && sqlite3_exec(db, text, nullptr, nullptr, nullptr) == SQLITE_OK;
}

namespace {

std::int64_t pragmaValue(sqlite3* db, const char* pragma) {
  Statement s(db, std::string("PRAGMA ") + pragma);
  return s.step() ? s.integer(0) : 0;
}

void setPragma(sqlite3* db, const char* pragma, std::int64_t value) {
  exec(db, ("PRAGMA " + std::string(pragma) + " = " + std::to_string(value)).c_str());
}

}  // namespace

void releaseMappedPages(sqlite3* db) {
  if (!db) return;
  // A smaller limit unmaps the file; the limit as it was maps it again, no page touched yet.
  const std::int64_t mapped = pragmaValue(db, "mmap_size");
  if (mapped <= 0) return;
  setPragma(db, "mmap_size", 0);
  setPragma(db, "mmap_size", mapped);
}

UnmappedReads::UnmappedReads(sqlite3* db, int cacheKilobytes)
    : db_(db), mapped_(pragmaValue(db, "mmap_size")), cached_(pragmaValue(db, "cache_size")) {
  setPragma(db_, "mmap_size", 0);
  setPragma(db_, "cache_size", -std::int64_t{cacheKilobytes});
}

UnmappedReads::~UnmappedReads() {
  setPragma(db_, "cache_size", cached_);
  setPragma(db_, "mmap_size", mapped_);
}

}  // namespace healthstore::sql
