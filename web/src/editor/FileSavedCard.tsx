// After a project file is saved, a guest working on a project kept in this browser is offered an
// account once per browser session: the file lives on this device only.
import { t } from '../i18n/messages';
import { useDismiss } from '../shell/dismiss';
import { accountOffered, saveToAccount } from './account_offer';

const shownKey = 'tarvel:file-saved-account-call';

/** True when the card should show now; marks it shown for this browser session. */
export function offerAccountAfterFileSave(): boolean {
  if (!accountOffered()) return false;
  try {
    if (sessionStorage.getItem(shownKey)) return false;
    sessionStorage.setItem(shownKey, '1');
  } catch {
    // Without session storage the card would come after every save: better not at all.
    return false;
  }
  return true;
}

export function FileSavedCard({ onClose }: { onClose(): void }) {
  useDismiss(true, '.file-saved-card', onClose);

  return (
    <div className="file-saved-card" role="dialog" aria-labelledby="file-saved-title" data-testid="file-saved-card">
      <h2 id="file-saved-title">{t('app.topBar.fileSaved.title')}</h2>
      <p>{t('app.topBar.fileSaved.text')}</p>
      <div className="file-saved-actions">
        <button type="button" className="primary" onClick={saveToAccount}>
          {t('account.menu.saveToAccount')}
        </button>
        <button type="button" onClick={onClose}>
          {t('app.topBar.fileSaved.later')}
        </button>
      </div>
    </div>
  );
}
