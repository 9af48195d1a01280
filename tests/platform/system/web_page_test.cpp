#include "platform/system/web_page.h"

#include <gtest/gtest.h>

namespace sys {
namespace {

using Kind = WebBlock::Kind;

TEST(WebPageTest, KeepsTitleHeadingsParagraphsListItemsAndLinksInDocumentOrder) {
  const char* html = R"(<!doctype html><html><head><title> Heart  &amp; health </title>
    <style>p { color: red }</style><script>var x = "<p>not text</p>";</script></head>
    <body><h1>Resting rate</h1><p>Most adults sit between <b>60</b> and 100.</p>
    <ul><li>Sleep well</li><li>Move daily</li></ul>
    <h3>Sources</h3><p>See <a href="/guide?x=1">the guide</a> for more.</p>
    <a href="https://other.example/page">Elsewhere</a></body></html>)";

  WebPage page = parseHTML(html, "http://127.0.0.1:8080/articles/rate.html");

  EXPECT_EQ(page.title, "Heart & health");
  std::vector<WebBlock> expected = {
      {Kind::heading, 1, "Resting rate", ""},
      {Kind::paragraph, 0, "Most adults sit between 60 and 100.", ""},
      {Kind::listItem, 0, "Sleep well", ""},
      {Kind::listItem, 0, "Move daily", ""},
      {Kind::heading, 3, "Sources", ""},
      {Kind::paragraph, 0, "See the guide for more.", ""},
      {Kind::link, 0, "the guide", "http://127.0.0.1:8080/guide?x=1"},
      {Kind::link, 0, "Elsewhere", "https://other.example/page"},
  };
  EXPECT_EQ(page.blocks, expected);
}

TEST(WebPageTest, RecoversFromBrokenMarkupAndReadsUtf8WithoutADeclaration) {
  WebPage page = parseHTML("<p>Caf\xC3\xA9 <i>open<p>second", "http://h.example/");
  ASSERT_EQ(page.blocks.size(), 2u);
  EXPECT_EQ(page.blocks[0].text, "Caf\xC3\xA9 open");
  EXPECT_EQ(page.blocks[1].text, "second");
}

TEST(WebPageTest, ABlockMadeOnlyOfLinksIsShownOnceAsItsLinks) {
  const char* html = R"(<body><p> <a href="/more">Read more</a> </p>
    <p><a href="/a">One</a> <b><a href="/b">Two</a></b></p>
    <li><a href="/c">Listed</a></li><h2><a href="/d">Linked heading</a></h2>
    <p><a href="mailto:a@b.c">Write to us</a></p><p>Then <a href="/e">this</a>.</p></body>)";

  WebPage page = parseHTML(html, "http://h.example/x");

  std::vector<WebBlock> expected = {
      {Kind::link, 0, "Read more", "http://h.example/more"},
      {Kind::link, 0, "One", "http://h.example/a"},
      {Kind::link, 0, "Two", "http://h.example/b"},
      {Kind::link, 0, "Listed", "http://h.example/c"},
      {Kind::link, 0, "Linked heading", "http://h.example/d"},
      // A link the view cannot follow is text.
      {Kind::paragraph, 0, "Write to us", ""},
      {Kind::paragraph, 0, "Then this.", ""},
      {Kind::link, 0, "this", "http://h.example/e"},
  };
  EXPECT_EQ(page.blocks, expected);
}

TEST(WebPageTest, LinksThatLeadOutsideTheWebStayPlainText) {
  WebPage page = parseHTML(
      R"html(<p><a href="javascript:alert(1)">run</a> <a href="mailto:a@b.c">mail</a>
         <a href="file:///etc/passwd">file</a> <a href="#top">top</a></p>)html",
      "https://h.example/a/b");
  ASSERT_EQ(page.blocks.size(), 1u);
  EXPECT_EQ(page.blocks[0].kind, Kind::paragraph);
  EXPECT_EQ(page.blocks[0].text, "run mail file top");
}

TEST(WebPageTest, ResolvesReferencesAgainstTheBase) {
  struct Case {
    const char* base;
    const char* ref;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"https://h.example/a/b.html", "c.html", "https://h.example/a/c.html"},
      {"https://h.example/a/b.html", "/root", "https://h.example/root"},
      {"https://h.example:8443/a/", "x", "https://h.example:8443/a/x"},
      {"https://h.example", "x", "https://h.example/x"},
      {"https://h.example/a/b?q=1", "?q=2", "https://h.example/a/b?q=2"},
      {"http://h.example/a", "//cdn.example/p", "http://cdn.example/p"},
      {"http://h.example/a", "ftp://h.example/f", std::nullopt},
      {"http://h.example/a", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolveWebAddress(c.base, c.ref), c.expected) << c.base << " + " << c.ref;
  }
}

TEST(WebPageTest, EmptyOrTextOnlyInput) {
  EXPECT_TRUE(parseHTML("", "http://h.example/").empty());
  WebPage page = parseHTML("just words", "http://h.example/");
  ASSERT_EQ(page.blocks.size(), 1u);
  EXPECT_EQ(page.blocks[0].text, "just words");
}

}  // namespace
}  // namespace sys
