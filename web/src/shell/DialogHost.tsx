// Shows the head of the dialog queue as a modal alert dialog over a dimmed overlay. Escape (caught
// before anything else on the page) and a press on the overlay answer false; the confirm button
// takes the focus, which goes back where it was when the queue empties.
import { useEffect, useRef } from 'react';

import { useStore } from '../canvas/store';
import { t } from '../i18n/messages';
import { dialogQueue } from './dialogs';

export function DialogHost() {
  const queue = useStore(dialogQueue);
  const head = queue[0];
  const confirmButton = useRef<HTMLButtonElement>(null);
  const before = useRef<HTMLElement | null>(null);
  const open = head !== undefined;

  useEffect(() => {
    if (!open) return;
    before.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    return () => before.current?.focus();
  }, [open]);

  // Registered once, when the shell mounts, ahead of every page's own listeners: Escape answers
  // the queue's dialog and nothing under it sees the key.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const current = dialogQueue.get()[0];
      if (e.key !== 'Escape' || !current) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      current.answer(false);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  useEffect(() => {
    if (head) confirmButton.current?.focus();
  }, [head]);

  if (!head) return null;
  const confirmLabel = head.confirmLabel ?? t(head.kind === 'confirm' ? 'app.dialog.confirm' : 'app.dialog.ok');
  return (
    <div className="dialog-backdrop shell-dialog" onPointerDown={(e) => e.target === e.currentTarget && head.answer(false)}>
      <div className="dialog" role="alertdialog" aria-modal="true" aria-labelledby="shell-dialog-title" data-testid="shell-dialog">
        <header className="dialog-head">
          <h2 id="shell-dialog-title">{head.title}</h2>
        </header>
        <div className="dialog-body">
          {head.message && <p>{head.message}</p>}
          <div className="dialog-actions">
            {head.kind === 'confirm' && (
              <button type="button" className="button button-quiet" data-testid="shell-dialog-cancel" onClick={() => head.answer(false)}>
                {head.cancelLabel ?? t('app.dialog.cancel')}
              </button>
            )}
            <button
              ref={confirmButton}
              type="button"
              className={`button ${head.danger ? 'button-danger' : 'button-primary'}`}
              data-testid="shell-dialog-confirm"
              onClick={() => head.answer(true)}
            >
              {confirmLabel}
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}
