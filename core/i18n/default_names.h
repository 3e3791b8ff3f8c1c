// Default names written in another interface language ("Rail 3", "New panel", "Panel") turned into
// the current language's, so that a project made in English reads German in a German interface.
// Names the user typed are left alone.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/messages.h"

namespace tarvel::i18n {

class DefaultNameRelabeller {
 public:
  // Built from the catalogues `messages` holds (normally all four) for the locale `current`.
  DefaultNameRelabeller(const Messages& messages, std::string_view current);

  // The relabelled name, or nothing when the name is not another language's default.
  std::optional<std::string> projectName(std::string_view name) const;
  std::optional<std::string> railName(std::string_view name) const;
  std::optional<std::string> lineName(std::string_view name) const;
  std::optional<std::string> roomName(std::string_view name) const;
  std::optional<std::string> storeyName(std::string_view name) const;
  std::optional<std::string> boardName(std::string_view name) const;

  // True when nothing could ever be relabelled (one language only, or identical catalogues).
  bool empty() const;

 private:
  // A numbered default name such as "Rail {n}": the text around the number.
  struct Pattern {
    std::string prefix;
    std::string suffix;
  };
  struct NumberedKind {
    std::optional<Pattern> current;
    std::vector<Pattern> others;
  };
  std::optional<std::string> word(std::string_view name) const;
  static std::optional<std::string> numbered(const NumberedKind& kind, std::string_view name);
  static std::optional<Pattern> patternOf(std::string_view text);
  NumberedKind buildKind(const Messages& messages, std::string_view current, std::string_view key) const;

  std::map<std::string, std::string, std::less<>> words_;
  std::map<std::string, std::string, std::less<>> boards_;
  NumberedKind rail_, line_, room_, storey_;
};

}  // namespace tarvel::i18n
