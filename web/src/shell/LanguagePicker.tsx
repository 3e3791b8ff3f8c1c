// The language picker of a guest: the interface's locales by their own names. Choosing one
// remembers it and reloads the page; the open project is stored first, so it comes back.
import { availableLocales, currentLocale, setLocale, t } from '../i18n/messages';

/** `short`: a narrow window lists the languages by their codes (UK, EN, DE, PL). */
export function LanguagePicker({ beforeReload, short }: { beforeReload?(): void; short?: boolean }) {
  const locales = availableLocales();
  if (locales.length < 2) return null;
  return (
    <select
      className="language-picker"
      value={currentLocale()}
      aria-label={t('account.menu.language')}
      title={t('account.menu.language')}
      data-testid="language-picker"
      onChange={(e) => {
        const code = e.currentTarget.value;
        void setLocale(code).then((ok) => {
          if (!ok) return;
          beforeReload?.();
          window.location.reload();
        });
      }}
    >
      {locales.map((l) => (
        <option key={l.code} value={l.code} title={l.name}>
          {short ? l.code.toUpperCase() : l.name}
        </option>
      ))}
    </select>
  );
}
