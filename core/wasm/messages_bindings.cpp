// Bindings of the message lookup: catalogues handed in by the page, t() for every text, the start
// locale and the relabelling of default names.
#include <algorithm>
#include <memory>
#include <string>

#include <emscripten/bind.h>

#include "document/read_document.h"
#include "document/write_document.h"
#include "i18n/collation.h"
#include "i18n/default_names.h"
#include "i18n/locale.h"
#include "i18n/message_format.h"
#include "i18n/money_format.h"
#include "json/json.h"
#include "views/localise_default_names.h"
#include "wasm/page_messages.h"

namespace tarvel::wasm {

i18n::Messages& pageMessages() {
  static i18n::Messages messages;
  return messages;
}

MessageSource readerMessages(const std::string& lang) {
  MessageSource source;
  source.lang = lang;
  if (pageMessages().hasCatalogue(lang)) {
    // The reader's messages have no plural forms: the raw text with its placeholders filled.
    source.lookup = [lang](std::string_view key, const Json& params) -> std::optional<std::string> {
      const auto raw = pageMessages().raw(lang, key);
      if (!raw) return std::nullopt;
      return i18n::formatMessage(*raw, params);
    };
  }
  return source;
}

namespace {

Json paramsOf(const std::string& paramsJson) {
  if (paramsJson.empty()) return Json::object();
  auto parsed = parseJson(paramsJson);
  return parsed.ok && parsed.value.is_object() ? std::move(parsed.value) : Json::object();
}

std::string locales() {
  Json out = Json::array();
  for (const auto& l : i18n::locales()) {
    out.push_back({{"code", l.code}, {"name", l.name}, {"hreflang", l.hreflang}, {"og", l.og}, {"intl", l.intl}});
  }
  return writeJson(out);
}

// The relabeller depends on every loaded catalogue and the current locale: rebuilt when either
// changed since it was last asked for.
std::unique_ptr<i18n::DefaultNameRelabeller> relabeller;
std::string relabellerKey;

std::string catalogueState() {
  std::string key = pageMessages().locale();
  for (const auto& l : i18n::locales()) {
    key += pageMessages().hasCatalogue(l.code) ? '+' : '-';
  }
  return key;
}

std::string messagesLoad(const std::string& locale, const std::string& text) {
  const auto r = pageMessages().load(locale, text);
  relabeller.reset();
  Json out = {{"ok", r.ok}};
  if (!r.ok) out["error"] = r.error;
  return writeJson(out);
}

bool messagesHas(const std::string& locale) { return pageMessages().hasCatalogue(locale); }

bool messagesSetLocale(const std::string& locale) { return pageMessages().setLocale(locale); }

std::string translate(const std::string& key, const std::string& paramsJson) {
  return pageMessages().t(key, paramsOf(paramsJson));
}

std::string translateCount(const std::string& key, double n, const std::string& paramsJson) {
  return pageMessages().t(key, n, paramsOf(paramsJson));
}

std::string startLocale(const std::string& inputJson) {
  const Json in = paramsOf(inputJson);
  i18n::StartLocaleInput input;
  if (auto it = in.find("queryLang"); it != in.end() && it->is_string()) input.queryLang = it->get<std::string>();
  if (auto it = in.find("stored"); it != in.end() && it->is_string()) input.stored = it->get<std::string>();
  if (auto it = in.find("browserLanguages"); it != in.end() && it->is_array()) {
    for (const auto& tag : *it)
      if (tag.is_string()) input.browserLanguages.push_back(tag.get<std::string>());
  }
  if (auto it = in.find("timeZone"); it != in.end() && it->is_string()) input.timeZone = it->get<std::string>();
  const auto chosen = i18n::chooseStartLocale(input);
  return writeJson(Json{{"locale", chosen.locale}, {"remember", chosen.remember}});
}

// {changed, document}: the document (JSON) with other languages' default names in the current
// language. Without the other catalogues nothing can be recognised and nothing changes.
std::string localiseNames(const std::string& documentJson) {
  ReadResult read = readDocument(std::string_view(documentJson));
  if (!read.ok) return writeJson(Json{{"changed", false}});
  const std::string key = catalogueState();
  if (!relabeller || relabellerKey != key) {
    relabeller = std::make_unique<i18n::DefaultNameRelabeller>(pageMessages(), pageMessages().locale());
    relabellerKey = key;
  }
  bool changed = false;
  Document document = localiseDefaultNames(std::move(read.document), *relabeller, &changed);
  Json out = {{"changed", changed}};
  if (changed) out["document"] = documentToJson(document);
  return writeJson(out);
}

// Texts (JSON list) in the order the locale sorts them, numbers by value: what the core's lists use.
std::string sortTexts(const std::string& locale, const std::string& textsJson) {
  JsonParseResult parsed = parseJson(textsJson);
  if (!parsed.ok || !parsed.value.is_array()) return "[]";
  std::vector<std::string> texts;
  for (const Json& t : parsed.value) {
    if (t.is_string()) texts.push_back(t.get<std::string>());
  }
  std::stable_sort(texts.begin(), texts.end(),
                   [&](const std::string& a, const std::string& b) { return i18n::collate(locale, a, b) < 0; });
  return writeJson(Json(texts));
}

std::string moneyText(const std::string& locale, double amount) { return i18n::formatMoney(locale, amount); }

std::string dateText(const std::string& locale, const std::string& isoDate) {
  return i18n::formatShortDate(locale, isoDate);
}

// A path of the public site in a language: the language's prefix, none for Ukrainian.
std::string sitePath(const std::string& path, const std::string& locale) { return i18n::localizePath(path, locale); }

}  // namespace
}  // namespace tarvel::wasm

EMSCRIPTEN_BINDINGS(tarvel_messages) {
  using namespace tarvel::wasm;
  emscripten::function("messagesLocales", &locales);
  emscripten::function("messagesLoad", &messagesLoad);
  emscripten::function("messagesHas", &messagesHas);
  emscripten::function("messagesSetLocale", &messagesSetLocale);
  emscripten::function("t", &translate);
  emscripten::function("tn", &translateCount);
  emscripten::function("chooseStartLocale", &startLocale);
  emscripten::function("localiseDefaultNames", &localiseNames);
  emscripten::function("sortTexts", &sortTexts);
  emscripten::function("moneyText", &moneyText);
  emscripten::function("dateText", &dateText);
  emscripten::function("localizePath", &sitePath);
}
