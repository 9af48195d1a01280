#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/color.h"
#include "platform/views/button.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/scroll_view.h"
#include "platform/views/view.h"
#include "ui/rules_dialstrip.h"
#include "ui/rules_dialstrip_ft.h"

// What guide arm c's two form pages (sex and age; height and weight) share: the scrolling form
// under "Your Personalized Health Profile" with its header picture and explanation card, the
// section headings, the rulers and the values shown above them, and the main button.
namespace guide_form {

// The grey of a value the user has not chosen yet.
gfx::Color unchosenGrey();

// The scroll view below the band of the hidden navigation bar, down to the main button (see
// addMainButton).
std::shared_ptr<views::ScrollView> addScrollView(views::View& page);
// The title, centred at the top of the form.
std::shared_ptr<views::Label> addTitle(views::ScrollView& form);
// The header picture under the title, as wide as the page.
std::shared_ptr<views::ImageView> addHeader(views::ScrollView& form, views::View& title,
                                            const char* image, double pageWidth);
// The grey card under the header: the question icon, the localised question and its answer.
std::shared_ptr<views::View> addInfoCard(views::ScrollView& form, views::View& header,
                                         const char* question, const char* answer);
// A section heading ("Gender", "Age", "Height", "Weight"), localised, at the form's left.
std::shared_ptr<views::Label> addSectionLabel(views::ScrollView& form, const char* text);

// A ruler's configuration: everything but the range, the labelled ticks and their height is
// the same on every ruler of these pages.
Tavrillon_RulesDialstrip::Configuration rulerConfiguration(std::int64_t minimum,
                                                           std::int64_t maximum,
                                                           std::int64_t majorMultiple,
                                                           double majorTickHeight);
Tavrillon_RulesDialstrip_FT::Configuration feetRulerConfiguration(std::int64_t minimumInches,
                                                                  std::int64_t maximumInches);
// A ruler of the form: 34 below its heading, 80 high, as wide as the form and shifted 20 to the
// right, found by `identifier`; its centre mark stays invisible until the user moves it.
void addRuler(views::ScrollView& form, const std::shared_ptr<views::View>& ruler,
              views::View& indicator, views::View& heading, const char* identifier);
// The value over a ruler, centred on it, in grey until chosen.
std::shared_ptr<views::Label> addValueLabel(views::ScrollView& form, views::View& ruler);
// A value as these labels show it: each number large, the units beside it at the label's size.
struct ValuePiece {
  std::string text;
  bool number;
};
gfx::AttributedString valueText(std::initializer_list<ValuePiece> pieces);

// Moves a ruler to the page's preset, which is no answer: the ruler's report of it finds the
// first-callback flag set and only clears it. A ruler already at the value reports nothing, and
// then the flag is cleared here, so that the user's next move counts.
template <class Ruler>
void presetRuler(Ruler& ruler, bool& firstCallback, std::int64_t value) {
  firstCallback = true;
  ruler.setValue(value, false);
  firstCallback = false;
}

// The main button (Continue, Save) across the bottom of the page, disabled until the page has its
// answers; the form ends 12 above it, so nothing of the form lies under the button.
std::shared_ptr<views::Button> addMainButton(views::View& page, views::ScrollView& form,
                                             const char* title, std::function<void()> action);
// The form scrolls to 20 below its last view.
void fitContent(views::ScrollView& form, views::View& last);

}  // namespace guide_form
