#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// What the reader-style web view keeps of a page: its title and its text blocks in document
// order. A link block carries the absolute http or https address it leads to.
struct WebBlock {
  enum class Kind { heading, paragraph, listItem, link };
  Kind kind = Kind::paragraph;
  // 1 to 6 for headings, 0 otherwise.
  int level = 0;
  std::string text;
  std::string href;

  friend bool operator==(const WebBlock&, const WebBlock&) = default;
};

struct WebPage {
  std::string title;
  std::vector<WebBlock> blocks;

  bool empty() const { return title.empty() && blocks.empty(); }
};

// Parses HTML leniently (as browsers do: unclosed tags and stray markup are recovered) into a
// page. Scripts, styles and the document head other than its title are left out; white space is
// collapsed. Links are resolved against `baseURL`; a link that does not lead to an http or https
// address stays in the page as text only. `charset` is the encoding the server named, if any.
// `shown`, when given, tells whether the page could be read as a whole: false for a body that is
// not text and for markup nested deeper than the parser follows (it stops there).
WebPage parseHTML(std::string_view html, std::string_view baseURL,
                  std::optional<std::string> charset = std::nullopt, bool* shown = nullptr);

// `reference` resolved against the absolute address `base`; nullopt unless the result is an
// http or https address.
std::optional<std::string> resolveWebAddress(std::string_view base, std::string_view reference);

}  // namespace sys
