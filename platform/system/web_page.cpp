#include "platform/system/web_page.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/net/url.h"

namespace sys {

namespace {

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Runs of white space become one space; none at either end.
std::string collapsed(std::string_view s) {
  std::string out;
  bool space = false;
  for (char c : s) {
    if (isSpace(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::string nameOf(const xmlNode* node) {
  return node->name ? lowered(reinterpret_cast<const char*>(node->name)) : std::string();
}

std::string attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return {};
  std::string out(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return out;
}

bool isSkipped(const std::string& name) {
  static const char* const kSkipped[] = {"script", "style",  "noscript", "template", "head",
                                         "svg",    "iframe", "object",   "select",   "button"};
  return std::any_of(std::begin(kSkipped), std::end(kSkipped),
                     [&](const char* s) { return name == s; });
}

int headingLevel(const std::string& name) {
  if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') return name[1] - '0';
  return 0;
}

bool isTextBlock(const std::string& name) {
  return headingLevel(name) > 0 || name == "p" || name == "li" || name == "dt" || name == "dd" ||
         name == "blockquote" || name == "pre" || name == "figcaption" || name == "caption";
}

bool isContainer(const std::string& name) {
  static const char* const kContainers[] = {
      "div",  "section",  "article", "main",  "header", "footer", "nav", "aside",   "ul",
      "ol",   "dl",       "table",   "tbody", "thead",  "tfoot",  "tr",  "td",      "th",
      "form", "fieldset", "figure",  "body",  "html",   "br",     "hr",  "address", "center"};
  return std::any_of(std::begin(kContainers), std::end(kContainers),
                     [&](const char* s) { return name == s; });
}

struct Link {
  std::string text;
  std::string href;
};

class Walker {
 public:
  explicit Walker(std::string_view base) : base_(base) {}

  void walk(const xmlNode* parent) {
    for (const xmlNode* n = parent->children; n; n = n->next) {
      if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        if (n->content) {
          std::string_view text = reinterpret_cast<const char*>(n->content);
          pending_ += text;
          if (!collapsed(text).empty()) pendingHasPlainText_ = true;
        }
        continue;
      }
      if (n->type != XML_ELEMENT_NODE) continue;
      const std::string name = nameOf(n);
      if (isSkipped(name)) continue;
      if (isTextBlock(name)) {
        flush();
        std::string text;
        std::vector<Link> links;
        bool plain = false;
        collect(n, text, links, plain);
        const int level = headingLevel(name);
        // A block made only of links is shown by the links themselves, as running text is.
        if (plain || links.empty()) {
          emit(level > 0      ? WebBlock::Kind::heading
               : name == "li" ? WebBlock::Kind::listItem
                              : WebBlock::Kind::paragraph,
               level, text);
        }
        for (auto& l : links) emitLink(l);
      } else if (name == "a") {
        std::string text;
        std::vector<Link> links;
        bool plain = false;
        collect(n, text, links, plain);
        pending_ += text;
        std::string linkText = collapsed(text);
        if (auto href = resolveWebAddress(base_, attribute(n, "href")); href && !linkText.empty()) {
          pendingLinks_.push_back({std::move(linkText), std::move(*href)});
        } else if (!linkText.empty()) {
          pendingHasPlainText_ = true;
        }
      } else if (isContainer(name)) {
        flush();
        walk(n);
        flush();
      } else {
        walk(n);  // inline markup: its text joins the running paragraph
      }
    }
  }

  void flush() {
    // Text made only of links is shown by the links themselves.
    if (pendingHasPlainText_) emit(WebBlock::Kind::paragraph, 0, pending_);
    pending_.clear();
    pendingHasPlainText_ = false;
    for (auto& l : pendingLinks_) emitLink(l);
    pendingLinks_.clear();
  }

  std::vector<WebBlock> blocks;

 private:
  // The text of a subtree and the links in it; `plain` is set when some of the text lies outside
  // every link (`inLink`: the subtree is inside one).
  void collect(const xmlNode* node, std::string& text, std::vector<Link>& links, bool& plain,
               bool inLink = false) {
    for (const xmlNode* n = node->children; n; n = n->next) {
      if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        if (n->content) {
          const char* content = reinterpret_cast<const char*>(n->content);
          text += content;
          if (!inLink && !collapsed(content).empty()) plain = true;
        }
      } else if (n->type == XML_ELEMENT_NODE) {
        const std::string name = nameOf(n);
        if (isSkipped(name)) continue;
        if (name == "br") text += ' ';
        const std::size_t before = text.size();
        // A link that leads nowhere the view can go is shown as the text it holds.
        std::optional<std::string> href;
        if (name == "a") href = resolveWebAddress(base_, attribute(n, "href"));
        collect(n, text, links, plain, inLink || href.has_value());
        if (href) {
          std::string linkText = collapsed(std::string_view(text).substr(before));
          if (!linkText.empty()) links.push_back({std::move(linkText), std::move(*href)});
        }
        if (isTextBlock(name) || isContainer(name)) text += ' ';
      }
    }
  }

  void emit(WebBlock::Kind kind, int level, std::string_view raw) {
    std::string text = collapsed(raw);
    if (text.empty()) return;
    blocks.push_back({kind, level, std::move(text), {}});
  }
  void emitLink(const Link& l) { blocks.push_back({WebBlock::Kind::link, 0, l.text, l.href}); }

  std::string base_;
  std::string pending_;
  std::vector<Link> pendingLinks_;
  bool pendingHasPlainText_ = false;
};

const xmlNode* findElement(const xmlNode* node, const char* name) {
  for (const xmlNode* n = node; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && nameOf(n) == name) return n;
    if (const xmlNode* found = findElement(n->children, name)) return found;
  }
  return nullptr;
}

std::string textOf(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  if (!content) return {};
  std::string out(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return collapsed(out);
}

// The scheme, host and port of an absolute address ("https://example.org:8443").
std::string originOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  const std::size_t end = url.find_first_of("/?#", scheme + 3);
  return std::string(url.substr(0, end));
}

}  // namespace

std::optional<std::string> resolveWebAddress(std::string_view base, std::string_view reference) {
  std::string ref = collapsed(reference);
  if (ref.empty() || ref.front() == '#') return std::nullopt;
  std::string resolved;
  const std::size_t colon = ref.find(':');
  const std::size_t firstSpecial = ref.find_first_of("/?#");
  if (colon != std::string::npos && (firstSpecial == std::string::npos || colon < firstSpecial)) {
    resolved = ref;  // has its own scheme
  } else if (ref.rfind("//", 0) == 0) {
    const std::size_t scheme = base.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    resolved = std::string(base.substr(0, scheme + 1)) + ref;
  } else if (ref.front() == '/') {
    resolved = originOf(base) + ref;
  } else {
    std::string_view path = base.substr(0, base.find_first_of("?#"));
    const std::string origin = originOf(base);
    if (origin.empty()) return std::nullopt;
    std::string dir;
    if (path.size() > origin.size()) {
      dir = std::string(path.substr(0, path.rfind('/') + 1));
      if (dir.size() < origin.size() + 1) dir = origin + "/";
    } else {
      dir = origin + "/";
    }
    if (ref.front() == '?') {
      resolved = std::string(path) + ref;
    } else {
      resolved = dir + ref;
    }
  }
  auto url = net::URL::make(resolved);
  if (!url) return std::nullopt;
  return url->absoluteString();
}

WebPage parseHTML(std::string_view html, std::string_view baseURL,
                  std::optional<std::string> charset, bool* shown) {
  WebPage page;
  if (shown) *shown = true;
  if (html.empty()) return page;
  // No text holds a zero byte; a picture or an archive nearly always does.
  if (html.find('\0') != std::string_view::npos) {
    if (shown) *shown = false;
    return page;
  }
  // Without a declared encoding the HTML parser would read bytes as Latin-1; pages today are UTF-8.
  const char* encoding = nullptr;
  if (charset && !charset->empty()) {
    encoding = charset->c_str();
  } else if (lowered(html.substr(0, std::min<std::size_t>(html.size(), 4096))).find("charset") ==
             std::string::npos) {
    encoding = "UTF-8";
  }
  const std::string base(baseURL);
  htmlParserCtxtPtr parser = htmlNewParserCtxt();
  if (!parser) {
    if (shown) *shown = false;
    return page;
  }
  htmlDocPtr doc = htmlCtxtReadMemory(
      parser, html.data(), static_cast<int>(std::min<std::size_t>(html.size(), INT32_MAX)),
      base.c_str(), encoding,
      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
          HTML_PARSE_NOBLANKS);
  // The parser stops at a fatal error (nesting past its depth limit) and keeps what it had.
  const bool stopped = parser->disableSAX != 0;
  htmlFreeParserCtxt(parser);
  if (shown && (!doc || stopped)) *shown = false;
  if (!doc) return page;
  const xmlNode* root = xmlDocGetRootElement(doc);
  if (root) {
    if (const xmlNode* title = findElement(root, "title")) page.title = textOf(title);
    Walker walker(baseURL);
    walker.walk(root);
    walker.flush();
    page.blocks = std::move(walker.blocks);
  }
  xmlFreeDoc(doc);
  return page;
}

}  // namespace sys
