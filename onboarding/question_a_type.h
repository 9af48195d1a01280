#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "basics/attributed_text.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/view_controller.h"

// The eleven pages of guide arm b, in page order; a page's index is its raw value minus 2.
enum class Tavrillon_Question_A_Type : int {
  guide2 = 2,
  guide3,
  guide4,
  guide5,
  guide6,
  guide7,
  guide8,
  guide9,
  guide10,
  guide11,
  guide12,
};

// The type of a raw value; none outside 2 to 12.
std::optional<Tavrillon_Question_A_Type> questionATypeFromRaw(int raw);
int pageIndex(Tavrillon_Question_A_Type type);
// The page after this one; none after the last.
std::optional<Tavrillon_Question_A_Type> nextType(Tavrillon_Question_A_Type type);
// Question pages ask with option buttons; the others are information pages.
bool isQuestionPage(Tavrillon_Question_A_Type type);

// A new page of the class that shows the type, its type not yet set.
std::shared_ptr<views::ViewController> nextViewController(Tavrillon_Question_A_Type type);
const char* backgroundImageName(Tavrillon_Question_A_Type type);
// The page's name in analytics.
const char* pageName(Tavrillon_Question_A_Type type);
// The title with its phrase in the accent colour.
Tavrillon_AttributedText attributedTitle(Tavrillon_Question_A_Type type);
// Localised; empty for all pages but the first.
std::string subtitle(Tavrillon_Question_A_Type type);
// The option texts in order, untranslated (what the events report); empty on information pages.
std::span<const char* const> options(Tavrillon_Question_A_Type type);

// The page's show event.
void trackShow(Tavrillon_Question_A_Type type);
// The page's answer or continue event: question pages send the parameters given (or none),
// information pages none whatever is given, the last page nothing at all.
void trackContinue(Tavrillon_Question_A_Type type,
                   const std::optional<std::map<std::string, std::string>>& parameters);

// How every page of the arm arrives: a half-second cross-fade of the navigation controller's
// view and a push without the slide. Nothing happens without a navigation controller.
void pushWithFade(const std::shared_ptr<views::ViewController>& page,
                  const std::shared_ptr<views::NavigationController>& navigation);
// A page made by nextViewController, given its type and pushed with the fade.
void pushNextPage(const std::shared_ptr<views::ViewController>& page,
                  Tavrillon_Question_A_Type type,
                  const std::shared_ptr<views::NavigationController>& navigation);
