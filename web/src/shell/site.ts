// Addresses of the product's public site in the current language.
import { currentLocale } from '../i18n/messages';

let localize: (path: string, locale: string) => string = (path) => path;
let siteBase = '';

/** The core's path localisation, and the site's base ('' in a browser page: the same origin). */
export function configureSite(options: { localizePath?: (path: string, locale: string) => string; base?: string }): void {
  if (options.localizePath) localize = options.localizePath;
  if (options.base !== undefined) siteBase = options.base.replace(/\/$/, '');
}

/** The site's page `path` in the current language. */
export function siteUrl(path: string): string {
  return `${siteBase}${localize(path, currentLocale())}`;
}
