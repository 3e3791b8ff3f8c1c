// The core's message lookup as the page's i18n module expects it (MessageLookup).
import type { TarvelCoreModule } from 'tarvel-core';

import type { LocaleInfo, MessageLookup, StartLocaleInput } from '../i18n/messages';

export function coreMessageLookup(m: TarvelCoreModule): MessageLookup {
  let locales: LocaleInfo[] | null = null;
  return {
    locales: () => (locales ??= JSON.parse(m.messagesLocales()) as LocaleInfo[]),
    load: (locale, text) => JSON.parse(m.messagesLoad(locale, text)) as { ok: boolean; error?: string },
    hasCatalogue: (locale) => m.messagesHas(locale),
    setLocale: (locale) => m.messagesSetLocale(locale),
    t: (key, params) => m.t(key, params ? JSON.stringify(params) : ''),
    tn: (key, n, params) => m.tn(key, n, params ? JSON.stringify(params) : ''),
    chooseStartLocale: (input: StartLocaleInput) =>
      JSON.parse(m.chooseStartLocale(JSON.stringify(input))) as { locale: string; remember: boolean },
  };
}
