#include "app/localization.h"

#include <algorithm>

#include "app/key.h"
#include "app/language_manager.h"
#include "platform/core/log.h"

namespace {

constexpr std::string_view kPlaceholder = "%@";

bool storedLanguageIsEmpty() {
  auto language = Tavrillon_Key_QX::currentLanguage();
  return language && language->empty();
}

Tavrillon_LocalizationBundle languageBundle() {
  return LanguageManager::bundle().value_or(Tavrillon_LocalizationBundle::main());
}

// The lookup while the stored language is the empty text: the main bundle's default table,
// with the key itself as the fallback.
std::string defaultTableLookup(std::string_view key) {
  return Tavrillon_LocalizationBundle::main().localizedString(key, "",
                                                              kTavrillonDefaultStringsTable);
}

std::string tableLookup(const Tavrillon_LocalizationBundle& bundle, std::string_view key) {
  return bundle.localizedString(key, key, kTavrillonStringsTable);
}

std::string translate(std::string_view self) {
  std::string result = tableLookup(languageBundle(), self);
  if (result == "?") core::log("[qxs_Language] string = " + result);
  return result;
}

// Replaces the first `limit` occurrences of `phrase`, searching on behind each replacement.
// An empty phrase is never searched for: it would match everywhere.
std::size_t replaceOccurrences(std::string& text, std::string_view phrase, std::size_t limit) {
  if (phrase.empty()) return 0;
  std::size_t replaced = 0, from = 0;
  while (replaced < limit) {
    const auto at = text.find(phrase, from);
    if (at == std::string::npos) break;
    text.replace(at, phrase.size(), kPlaceholder);
    from = at + kPlaceholder.size();
    ++replaced;
  }
  return replaced;
}

}  // namespace

std::string localized(std::string_view self) {
  if (storedLanguageIsEmpty()) return defaultTableLookup(self);
  return translate(self);
}

Tavrillon_AttributedText localizedAttributedFormat(
    std::string_view self, const std::vector<Tavrillon_AttributedText>& arguments) {
  if (storedLanguageIsEmpty()) return Tavrillon_AttributedText::plain(defaultTableLookup(self));
  const std::string templateText = translate(self);
  Tavrillon_AttributedText result;
  std::size_t index = 0, from = 0;
  for (;;) {
    const auto at = templateText.find(kPlaceholder, from);
    result.append(Tavrillon_AttributedText::plain(templateText.substr(from, at - from)));
    if (at == std::string::npos) break;
    if (index < arguments.size()) result.append(arguments[index]);
    ++index;
    from = at + kPlaceholder.size();
  }
  return result;
}

Tavrillon_AttributedText localizedHighlightTitle(
    std::string_view self, std::string_view phrase,
    const std::vector<Tavrillon_AttributedText>& arguments) {
  if (storedLanguageIsEmpty()) return Tavrillon_AttributedText::plain(defaultTableLookup(self));
  const auto bundle = languageBundle();
  std::string sentence = tableLookup(bundle, self);
  if (!phrase.empty()) {
    replaceOccurrences(sentence, tableLookup(bundle, phrase), arguments.size());
  }
  return localizedAttributedFormat(sentence, arguments);
}

Tavrillon_AttributedText localizedHighlightVariant(
    std::string_view self, const std::vector<std::string>& phrases,
    const std::vector<Tavrillon_AttributedText>& arguments) {
  if (storedLanguageIsEmpty()) return Tavrillon_AttributedText::plain(defaultTableLookup(self));
  std::string sentence = translate(self);
  const std::size_t count = std::min(phrases.size(), arguments.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!phrases[i].empty()) replaceOccurrences(sentence, translate(phrases[i]), 1);
  }
  return localizedAttributedFormat(sentence, arguments);
}

Tavrillon_AttributedText highlighted(std::string_view self,
                                     const std::optional<Tavrillon_TextAttributes>& baseAttributes,
                                     std::string_view target,
                                     const Tavrillon_TextAttributes& targetAttributes) {
  core::log("[Lang] self:" + std::string(self) + " target:" + std::string(target));
  Tavrillon_AttributedText result =
      baseAttributes ? Tavrillon_AttributedText::styled(std::string(self), *baseAttributes)
                     : Tavrillon_AttributedText::plain(std::string(self));
  if (target.empty()) return result;
  for (std::size_t from = 0;;) {
    const auto at = result.text.find(target, from);
    if (at == std::string::npos) break;
    result.addAttributes(targetAttributes, at, target.size());
    from = at + target.size();
  }
  return result;
}
