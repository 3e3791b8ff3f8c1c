// The page's part of choosing the language: the `lang` parameter leaves the address without a
// reload and everything else in the address stays.
import { afterEach, describe, expect, it } from 'vitest';

import { installMessages, type PageAccess, takeLangParameter, t } from './messages';

function pageAt(href: string): { page: PageAccess; replaced: string[] } {
  const replaced: string[] = [];
  const page: PageAccess = {
    href: () => href,
    replaceHref: (h) => replaced.push(h),
    storage: () => null,
    browserLanguages: () => [],
    timeZone: () => '',
    setDocumentLanguage: () => {},
  };
  return { page, replaced };
}

describe('lang parameter', () => {
  afterEach(() => installMessages({ lookup: null }));

  it('is taken out of the address, keeping path, other parameters and fragment', () => {
    const cases: [string, string | undefined, string[]][] = [
      ['https://tarvel.example/app/7?lang=de&copy=1#top', 'de', ['/app/7?copy=1#top']],
      ['https://tarvel.example/en/projects?lang=pl', 'pl', ['/en/projects']],
      ['https://tarvel.example/app?copy=1', undefined, []],
      ['', undefined, []],
    ];
    for (const [href, lang, replaced] of cases) {
      const p = pageAt(href);
      installMessages({ lookup: null, page: p.page });
      expect(takeLangParameter(), href).toBe(lang);
      expect(p.replaced, href).toEqual(replaced);
    }
  });

  it('shows message keys until the core lookup is installed', () => {
    expect(t('app.toast.close')).toBe('app.toast.close');
  });
});
