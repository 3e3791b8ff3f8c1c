// The page's side of the interface language: which locale is current, loading its catalogue and
// handing it to the core's message lookup, the page language attribute and the remembered choice.
// Every rule (lookup, fallback, plural forms, negotiation) lives in the core behind MessageLookup.

/** Locale record as the core's locale table gives it. */
export interface LocaleInfo {
  code: string;
  name: string;
  hreflang: string;
  og: string;
  intl: string;
}

export interface StartLocaleInput {
  queryLang?: string;
  stored?: string;
  browserLanguages: string[];
  timeZone: string;
}

/** The core's message lookup (core/i18n: Messages, chooseStartLocale), as the page sees it. */
export interface MessageLookup {
  locales(): LocaleInfo[];
  /** Loads a catalogue (JSON text); a malformed one is refused and the current one stays. */
  load(locale: string, catalogueJson: string): { ok: boolean; error?: string };
  hasCatalogue(locale: string): boolean;
  setLocale(locale: string): boolean;
  t(key: string, params?: Record<string, unknown>): string;
  /** A plural message: the form for the count `n`. */
  tn(key: string, n: number, params?: Record<string, unknown>): string;
  chooseStartLocale(input: StartLocaleInput): { locale: string; remember: boolean };
}

/** Fetches a locale's catalogue as JSON text. */
export type CatalogueSource = (locale: string) => Promise<string>;

/** What the page offers: its address, history, storage, languages and time zone. */
export interface PageAccess {
  href(): string;
  replaceHref(href: string): void;
  storage(): Storage | null;
  browserLanguages(): string[];
  timeZone(): string;
  setDocumentLanguage(tag: string): void;
}

export const localePreferenceKey = 'tarvel:locale';

function defaultPage(): PageAccess {
  const g = globalThis as { location?: Location; history?: History; document?: Document; navigator?: Navigator };
  return {
    href: () => g.location?.href ?? '',
    replaceHref: (href) => g.history?.replaceState(g.history.state, '', href),
    storage: () => {
      try {
        return (globalThis as { localStorage?: Storage }).localStorage ?? null;
      } catch {
        return null;
      }
    },
    browserLanguages: () => {
      const n = g.navigator;
      if (!n) return [];
      return n.languages && n.languages.length > 0 ? [...n.languages] : n.language ? [n.language] : [];
    },
    timeZone: () => {
      try {
        return Intl.DateTimeFormat().resolvedOptions().timeZone ?? '';
      } catch {
        return '';
      }
    },
    setDocumentLanguage: (tag) => {
      if (g.document) g.document.documentElement.lang = tag;
    },
  };
}

function defaultSource(): CatalogueSource {
  return async (locale) => {
    const res = await fetch(`/locales/${encodeURIComponent(locale)}.json`);
    if (!res.ok) throw new Error(`catalogue ${locale}: HTTP ${res.status}`);
    return res.text();
  };
}

let lookup: MessageLookup | null = null;
let source: CatalogueSource = defaultSource();
let page: PageAccess = defaultPage();
let current = 'uk';

/**
 * Installs the core's lookup (the WebAssembly build), the catalogue source and the page access;
 * null removes the lookup (keys show as they are).
 */
export function installMessages(options: { lookup: MessageLookup | null; source?: CatalogueSource; page?: PageAccess }): void {
  lookup = options.lookup;
  if (options.source) source = options.source;
  if (options.page) page = options.page;
}

/** The message for `key` with its placeholders filled; the key itself until a lookup is installed. */
export function t(key: string, params?: Record<string, unknown> | number): string {
  if (!lookup) return key;
  return typeof params === 'number' ? lookup.tn(key, params) : lookup.t(key, params);
}

export function currentLocale(): string {
  return current;
}

/** The locales the interface speaks, in the core's order (the language picker lists them). */
export function availableLocales(): LocaleInfo[] {
  return lookup?.locales() ?? [];
}

function infoOf(code: string): LocaleInfo | undefined {
  return lookup?.locales().find((l) => l.code === code);
}

/** The tag handed to number, date and plural formatting for the current locale. */
export function intlLocale(): string {
  return infoOf(current)?.intl ?? 'uk-UA';
}

function readPreference(): string | undefined {
  try {
    return page.storage()?.getItem(localePreferenceKey) ?? undefined;
  } catch {
    return undefined;
  }
}

function writePreference(locale: string): void {
  try {
    page.storage()?.setItem(localePreferenceKey, locale);
  } catch {
    // Private modes and full quotas: the choice simply is not remembered.
  }
}

/**
 * Makes `locale` current: loads its catalogue when not yet loaded, sets the page language and,
 * when `remember` is set, stores the choice. A catalogue that fails to load leaves the current
 * locale in force and answers false.
 */
export async function setLocale(locale: string, remember = true): Promise<boolean> {
  if (!lookup) return false;
  const info = infoOf(locale);
  if (!info) return false;
  if (!lookup.hasCatalogue(locale)) {
    try {
      const loaded = lookup.load(locale, await source(locale));
      if (!loaded.ok) {
        console.warn('[i18n] catalogue refused:', locale, loaded.error);
        return false;
      }
    } catch (err) {
      console.warn('[i18n] catalogue not loaded:', locale, err);
      return false;
    }
  }
  if (!lookup.setLocale(locale)) return false;
  current = locale;
  page.setDocumentLanguage(info.hreflang);
  if (remember) writePreference(locale);
  return true;
}

/**
 * Loads every locale's catalogue that is not loaded yet (the relabelling of default names compares
 * all of them). Answers false when any could not be loaded; the ones that did stay loaded.
 */
export async function loadAllCatalogues(): Promise<boolean> {
  if (!lookup) return false;
  let all = true;
  for (const { code } of lookup.locales()) {
    if (lookup.hasCatalogue(code)) continue;
    try {
      if (!lookup.load(code, await source(code)).ok) all = false;
    } catch (err) {
      console.warn('[i18n] catalogue not loaded:', code, err);
      all = false;
    }
  }
  return all;
}

/**
 * The `lang` query parameter of the page address, removed from the address without a reload
 * (history replace). Undefined when the address has none.
 */
export function takeLangParameter(): string | undefined {
  const href = page.href();
  if (href === '') return undefined;
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return undefined;
  }
  const lang = url.searchParams.get('lang');
  if (lang === null) return undefined;
  url.searchParams.delete('lang');
  page.replaceHref(url.pathname + url.search + url.hash);
  return lang;
}

/** Chooses and sets the locale the page starts in (query, remembered choice, browser, time zone). */
export async function startLocale(): Promise<string> {
  if (!lookup) return current;
  const queryLang = takeLangParameter();
  const chosen = lookup.chooseStartLocale({
    queryLang,
    stored: readPreference(),
    browserLanguages: page.browserLanguages(),
    timeZone: page.timeZone(),
  });
  await setLocale(chosen.locale, chosen.remember);
  return current;
}
