/*
 * Finds a ruler among the visible windows by its identifier and moves it by imitating a finger.
 * The script line is split and its number parsed before the search, and both ruler classes end in
 * one shared routine that takes their configuration as plain numbers. That routine refuses bad
 * values before its first delegate call, then brackets the scrolling between the begin and end
 * drag calls. Failures come back as text, and an empty optional means success.
 */
#include "application/ruler_script_line.h"

#include <charconv>
#include <functional>
#include <memory>
#include <vector>

#include "platform/views/application.h"
#include "platform/views/window.h"
#include "ui/rules_dialstrip_scale.h"

namespace {

struct RulerRange {
  std::int64_t minimum;
  std::int64_t maximum;
  std::int64_t step;
  double tickSpacing;
};

std::optional<std::string> drag(Tavrillon_RulerStrip& ruler, const RulerRange& range,
                                std::int64_t current, std::int64_t value) {
  const auto scale = Tavrillon_RulerScale::make(range.minimum, range.maximum, range.step);
  if (value < scale.lo || value > scale.hi)
    return std::to_string(value) + " is outside the ruler's " + std::to_string(scale.lo) + "..." +
           std::to_string(scale.hi);
  // A value that snapping would move is not on a tick, so the stepping below could never land on
  // it.
  if (scale.snappedValue(value) != value)
    return std::to_string(value) + " lies between the ruler's ticks";
  ruler.layoutIfNeeded();
  const double width = ruler.bounds().width();
  // Written as a negation so that a NaN width is refused too.
  if (!(width > 0) || !ruler.scrollView) return std::string("the ruler is not laid out");
  // Already there counts as success, and the delegate hears no drag at all.
  if (value == current) return std::nullopt;

  views::ScrollView& scroll = *ruler.scrollView;
  const auto delegate = scroll.delegate();
  if (delegate) delegate->scrollViewWillBeginDragging(scroll);
  // One tick at a time, so that no value on the way is skipped.
  const std::int64_t direction = value > current ? scale.s : -scale.s;
  // Stops only on equality, so `current` must itself lie on a tick. With a step of 5, going from
  // 60 to 75 sets the offsets for 65, 70 and 75; going down, the step is negative.
  for (std::int64_t v = current + direction;; v += direction) {
    scroll.setContentOffset(
        {scale.offsetForValue(v, range.tickSpacing, scroll.contentSize().width, width), 0});
    if (v == value) break;
  }
  // Held still before lifting: released without speed, so nothing glides.
  views::Point target = scroll.contentOffset();
  if (delegate) {
    delegate->scrollViewWillEndDragging(scroll, {0, 0}, target);
    delegate->scrollViewDidEndDragging(scroll, false);
  }
  return std::nullopt;
}

// Checks the view and its ancestors one by one without multiplying their alphas: 0.05 inside a
// parent of 0.1 still counts as shown, though the product is 0.005.
bool shown(const views::View& view) {
  for (const views::View* v = &view; v != nullptr; v = v->superview().get())
    if (v->isHidden() || v->alpha() < 0.01) return false;
  return true;
}

// Depth first, parent before children, so the first match in subview order wins when an identifier
// is repeated. A hidden view ends the search of its whole subtree.
std::shared_ptr<views::View> findShown(const std::shared_ptr<views::View>& view,
                                       std::string_view identifier) {
  if (view->isHidden() || view->alpha() < 0.01) return nullptr;
  if (view->accessibilityIdentifier() == identifier && shown(*view)) return view;
  for (const auto& sub : view->subviews())
    if (auto found = findShown(sub, identifier)) return found;
  return nullptr;
}

// Cuts the next word off the front of `text`, so successive calls walk the line: "a 72" gives "a"
// and leaves " 72". Returns an empty view once only blanks remain.
std::string_view word(std::string_view& text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  std::size_t end = 0;
  while (end < text.size() && !blank(text[end])) ++end;
  std::string_view out = text.substr(0, end);
  text.remove_prefix(end);
  return out;
}

}  // namespace

std::optional<std::string> dragRulerTo(Tavrillon_RulesDialstrip& ruler, std::int64_t value) {
  const auto c = ruler.configuration();
  return drag(ruler, {c.minimumValue, c.maximumValue, c.step, c.tickSpacing}, ruler.currentValue(),
              value);
}

std::optional<std::string> dragRulerTo(Tavrillon_RulesDialstrip_FT& ruler, std::int64_t value) {
  const auto c = ruler.configuration();
  return drag(ruler, {c.minimumInches, c.maximumInches, c.step, c.tickSpacing},
              ruler.currentTotalInches(), value);
}

std::optional<std::string> runRulerScriptLine(std::string_view arguments) {
  const std::string_view identifier = word(arguments);
  const std::string_view number = word(arguments);
  if (identifier.empty() || number.empty() || !word(arguments).empty()) return "wants ID VALUE";
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The end check refuses trailing characters: "72kg" parses as 72 but stops at the "k". A number
  // too large for 64 bits fails through `ec`.
  if (ec != std::errc() || end != number.data() + number.size())
    // Appended rather than a literal + std::string, on which GCC 12 warns wrongly (-Wrestrict).
    return std::string("'").append(number) + "' is not a whole number";

  std::shared_ptr<views::View> view;
  const auto windows = views::Application::shared().visibleWindows();
  // Windows later in the list are searched first, each laid out beforehand so that the ruler has
  // its size.
  for (auto it = windows.rbegin(); it != windows.rend() && !view; ++it) {
    (*it)->layoutIfNeeded();
    view = findShown(*it, identifier);
  }
  // Appended rather than a literal + std::string, on which GCC 12 warns wrongly (-Wrestrict).
  const std::string quoted = std::string("\"").append(identifier) + "\"";
  if (!view) return "nothing on screen has the identifier " + quoted;
  if (auto ruler = std::dynamic_pointer_cast<Tavrillon_RulesDialstrip>(view))
    return dragRulerTo(*ruler, value);
  if (auto ruler = std::dynamic_pointer_cast<Tavrillon_RulesDialstrip_FT>(view))
    return dragRulerTo(*ruler, value);
  return quoted + " is not a ruler";
}
