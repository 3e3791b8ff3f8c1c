// A modal dialog: a title, a close button, the page behind it inert to the pointer. Escape or a
// press on the backdrop closes it; focus moves in on opening and back where it was on closing.
import { type ReactNode, useEffect, useRef } from 'react';

import { t } from '../i18n/messages';

interface Props {
  title: string;
  onClose(): void;
  children: ReactNode;
  /** Wide dialogs hold tables and charts. */
  wide?: boolean;
  testId?: string;
  /** The close button's text, when the dialog names it its own way. */
  closeLabel?: string;
}

export function Dialog({ title, onClose, children, wide, testId, closeLabel }: Props) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    // A field that took the focus as the dialog opened keeps it.
    if (!box.current?.contains(document.activeElement)) box.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.stopPropagation();
      onClose();
    };
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      before?.focus();
    };
  }, [onClose]);
  return (
    <div className="dialog-backdrop" onPointerDown={(e) => e.target === e.currentTarget && onClose()}>
      <div
        ref={box}
        className={`dialog${wide ? ' dialog-wide' : ''}`}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        tabIndex={-1}
        data-testid={testId}
      >
        <header className="dialog-head">
          <h2>{title}</h2>
          <button type="button" className="dialog-close" aria-label={closeLabel ?? t('app.toast.close')} title={closeLabel ?? t('app.toast.close')} onClick={onClose}>
            ×
          </button>
        </header>
        <div className="dialog-body">{children}</div>
      </div>
    </div>
  );
}
