#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

// One strings table: translations by their English key.
using Tavrillon_StringsTable = std::unordered_map<std::string, std::string>;

// Parses the phone's ".strings" text (UTF-8): entries `"key" = "value";` separated by white
// space, `/* ... */` and `// ...` comments, and in quoted texts the escapes \" \\ \n \t \r \a \b
// \f \v, octal \ooo and \Uxxxx (UTF-16 units; a surrogate pair makes one character). A later
// entry for a key replaces an earlier one.
//
// A malformed entry is reported through the log as "[Strings] <source>:<line>: <problem>" with
// the line it starts on, and skipped; parsing goes on with the next line, so the rest still
// loads.
Tavrillon_StringsTable parseStringsTable(std::string_view text, std::string_view sourceName);

// The table in `file`; null when the file is missing or cannot be read. A file is parsed once
// and kept until it changes on disk (its size or modification time).
std::shared_ptr<const Tavrillon_StringsTable> loadStringsTable(const std::filesystem::path& file);
