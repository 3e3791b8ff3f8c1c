// The interface language of the page: `?lang=` when it names a supported language, else Ukrainian.
export const languages = ['uk', 'en', 'de', 'pl'] as const;
export type Language = (typeof languages)[number];

export function pageLanguage(search: string = globalThis.location?.search ?? ''): Language {
  const asked = new URLSearchParams(search).get('lang');
  return (languages as readonly string[]).includes(asked ?? '') ? (asked as Language) : 'uk';
}
