// Catalogue loading and message lookup (see messages.h).
#include "i18n/messages.h"

#include "i18n/locale.h"
#include "i18n/message_format.h"
#include "i18n/plural.h"

namespace tarvel::i18n {
namespace {

// Catalogues are a few levels deep; anything far deeper is not a catalogue.
constexpr std::size_t kMaxCatalogueDepth = 32;

// Collects the string leaves of a catalogue tree under their dotted keys; the first non-string
// leaf (or a key that cannot be part of a dotted path) makes the catalogue malformed.
bool flatten(const Json& node, const std::string& prefix, std::unordered_map<std::string, std::string>& flat,
             std::vector<std::string>& order, std::string& error) {
  // flat and order are filled together, so every key in order has a text in flat.
  for (const auto& [k, v] : node.items()) {
    // A dot inside a key, or an empty key, would make dotted paths ambiguous: {"a.b": "x"} and
    // {"a": {"b": "y"}} would both flatten to "a.b".
    if (k.empty() || k.find('.') != std::string::npos) {
      error = "key \"" + k + "\" under \"" + prefix + "\" is empty or contains a dot";
      return false;
    }
    const std::string key = prefix.empty() ? k : prefix + "." + k;
    if (v.is_string()) {
      flat.emplace(key, v.get<std::string>());
      order.push_back(key);
    } else if (v.is_object()) {
      // An object with no members would add no key, and it makes the whole catalogue malformed
      // instead of being skipped.
      if (v.empty()) {
        error = key + ": empty group";
        return false;
      }
      if (!flatten(v, key, flat, order, error)) return false;
    } else {
      error = key + ": a message must be a string";
      return false;
    }
  }
  return true;
}

}  // namespace

// Every check and the flattening work on local values, and catalogues_ is written only at the end,
// so any refusal leaves the locale's catalogue as it was.
CatalogueLoad Messages::install(std::string_view locale, std::string_view jsonText, bool mergeNamespaces) {
  CatalogueLoad result;
  if (!isLocale(locale)) {
    result.error = "unknown locale \"" + std::string(locale) + "\"";
    return result;
  }
  JsonParseResult parsed = parseJson(decodeUtf8Text(jsonText), kMaxCatalogueDepth);
  if (!parsed.ok) {
    result.error = "not JSON: " + parsed.error;
    return result;
  }
  if (!parsed.value.is_object()) {
    result.error = "a catalogue must be a JSON object";
    return result;
  }
  Json tree;
  if (mergeNamespaces) {
    // Merging copies the installed tree and replaces its top-level members whole: an installed
    // {"app":{"a":…},"editor":{…}} merged with {"app":{"b":…}} keeps editor, but its app then
    // holds only b.
    const Catalogue* existing = catalogue(locale);
    tree = existing != nullptr ? existing->tree : Json::object();
    for (auto& [k, v] : parsed.value.items()) tree[k] = std::move(v);
  } else {
    tree = std::move(parsed.value);
  }
  // The catalogue is rebuilt from the whole tree, so keys of a replaced namespace do not linger in
  // flat or order.
  Catalogue next;
  std::string error;
  if (!flatten(tree, "", next.flat, next.order, error)) {
    result.error = error;
    return result;
  }
  next.tree = std::move(tree);
  // Replacing the entry destroys the previous strings, so views that raw or find returned for this
  // locale no longer point to valid text.
  catalogues_[std::string(locale)] = std::move(next);
  result.ok = true;
  return result;
}

CatalogueLoad Messages::load(std::string_view locale, std::string_view jsonText) {
  return install(locale, jsonText, false);
}

CatalogueLoad Messages::merge(std::string_view locale, std::string_view jsonText) {
  return install(locale, jsonText, true);
}

bool Messages::hasCatalogue(std::string_view locale) const { return catalogue(locale) != nullptr; }

const Messages::Catalogue* Messages::catalogue(std::string_view locale) const {
  const auto it = catalogues_.find(locale);
  return it == catalogues_.end() ? nullptr : &it->second;
}

bool Messages::setLocale(std::string_view locale) {
  if (!isLocale(locale)) return false;
  current_ = std::string(locale);
  return true;
}

std::string Messages::intlLocale() const {
  const LocaleInfo* info = findLocale(current_);
  return info != nullptr ? std::string(info->intl) : std::string("uk-UA");
}

std::optional<std::string_view> Messages::raw(std::string_view locale, std::string_view key) const {
  const Catalogue* c = catalogue(locale);
  if (c == nullptr) return std::nullopt;
  const auto it = c->flat.find(std::string(key));
  if (it == c->flat.end()) return std::nullopt;
  return std::string_view(it->second);
}

std::optional<FoundMessage> Messages::find(std::string_view key) const {
  // The returned locale is a view of current_ and stays valid only until the next setLocale.
  if (auto text = raw(current_, key)) return FoundMessage{*text, current_};
  if (current_ != kBaseLocale) {
    // A message found only in the base catalogue carries the base locale, so its plural form is
    // chosen by that locale's rules even when another locale is current.
    if (auto text = raw(kBaseLocale, key)) return FoundMessage{*text, kBaseLocale};
  }
  return std::nullopt;
}

std::string Messages::t(std::string_view key, const Json& params) const {
  const auto found = find(key);
  if (!found) return std::string(key);
  const auto forms = splitPluralForms(found->text);
  if (forms.size() == 1) return formatMessage(found->text, params);
  // A plural message asked for without a count: the count of `n` (or `count`) when given, else the
  // first form, so that the raw " | " never reaches the screen.
  for (const char* name : {"n", "count"}) {
    if (params.is_object()) {
      const auto it = params.find(name);
      if (it != params.end() && it->is_number()) return t(key, it->get<double>(), params);
    }
  }
  return formatMessage(forms.front(), params);
}

std::string Messages::t(std::string_view key, double n, const Json& params) const {
  const auto found = find(key);
  if (!found) return std::string(key);
  const auto forms = splitPluralForms(found->text);
  // pluralFormIndex stays below forms.size(), so the index is in range; for "uk" with three forms
  // and n = 22 the last two digits give few, index 1.
  const std::string_view form = forms[pluralFormIndex(found->locale, forms.size(), n)];
  // Params that are not an object are replaced by an empty one before n and count are added, and a
  // caller's own n or count wins.
  Json filled = params.is_object() ? params : Json::object();
  if (!filled.contains("n")) filled["n"] = n;
  if (!filled.contains("count")) filled["count"] = n;
  return formatMessage(form, filled);
}

std::vector<std::pair<std::string, std::string>> Messages::strings(std::string_view locale,
                                                                   std::string_view prefix) const {
  std::vector<std::pair<std::string, std::string>> out;
  const Catalogue* c = catalogue(locale);
  if (c == nullptr) return out;
  // The trailing dot keeps prefix "editor" from matching "editorial.x". An empty prefix matches
  // nothing, since no flattened key starts with a dot.
  const std::string head = std::string(prefix) + ".";
  for (const auto& key : c->order) {
    if (key.compare(0, head.size(), head) == 0) out.emplace_back(key.substr(head.size()), c->flat.at(key));
  }
  return out;
}

std::vector<std::string> Messages::keys(std::string_view locale) const {
  const Catalogue* c = catalogue(locale);
  return c != nullptr ? c->order : std::vector<std::string>{};
}

std::string ScopedMessages::fullKey(std::string_view key) const { return scope_ + "." + std::string(key); }

std::string ScopedMessages::t(std::string_view key, const Json& params) const {
  const std::string full = fullKey(key);
  // A missing message shows the key the caller used, as an unscoped lookup would.
  return messages_->find(full) ? messages_->t(full, params) : std::string(key);
}

std::string ScopedMessages::t(std::string_view key, double n, const Json& params) const {
  const std::string full = fullKey(key);
  // Without the find check, Messages::t would return the scoped key "editor.x" instead of the
  // caller's "x" when the message is missing.
  return messages_->find(full) ? messages_->t(full, n, params) : std::string(key);
}

}  // namespace tarvel::i18n
