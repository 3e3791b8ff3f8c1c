// The start card of a new, empty project (three picks, the empty panel, all templates) and the top
// bar's button to the template gallery. Picking a template starts a new project from it; the empty
// panel, the close button, Escape or a press outside keep the empty project.
import { useCallback, useState } from 'react';

import type { Core } from '../core/core';
import { t } from '../i18n/messages';
import { NewProjectDialog, templateDrawing } from '../service/NewProjectDialog';
import { templateText } from '../service/templates';
import { BoardMiniature } from '../shell/board_miniature';
import { useDismiss } from '../shell/dismiss';

interface Props {
  core: Core;
  lang: string;
  /** A template's project text, to become a new project. */
  onPick(documentText: string): void;
}

const picks: [id: string, reason: string][] = [
  ['apartment', 'app.start.picks.apartment'],
  ['inverter-battery', 'app.start.picks.inverterBattery'],
  ['bench-grid', 'app.start.picks.benchGrid'],
];

export function StartCard({ core, lang, onPick, empty }: Props & { empty: boolean }) {
  const [open, setOpen] = useState(empty);
  const [gallery, setGallery] = useState(false);
  const close = useCallback(() => setOpen(false), []);
  useDismiss(open && !gallery, '.start-card', close);

  const pick = (id: string) => {
    const built = templateText(core, id);
    if (!built.ok) return;
    setOpen(false);
    onPick(built.text);
  };

  return (
    <>
      {open && !gallery && (
        <section className="start-card" data-testid="start-card" aria-label={t('app.start.title')}>
          <button type="button" className="start-card-close" aria-label={t('app.toast.close')} onClick={() => setOpen(false)}>
            ×
          </button>
          <h2>{t('app.start.title')}</h2>
          <p className="start-card-lead">{t('app.start.lead')}</p>
          <div className="start-card-picks">
            {picks.map(([id, reason]) => {
              const drawing = templateDrawing(core, id, lang);
              return (
                <button key={id} type="button" className="gallery-card" data-testid={`start-${id}`} onClick={() => pick(id)}>
                  {drawing ? <BoardMiniature className="gallery-thumb" drawing={drawing} /> : <div className="gallery-thumb" />}
                  <strong className="gallery-card-name">{t(`projects.templates.${camelCase(id)}.name`)}</strong>
                  <span className="gallery-card-text">{t(reason)}</span>
                </button>
              );
            })}
          </div>
          <div className="start-card-actions">
            <button type="button" className="button" data-testid="start-blank" onClick={() => setOpen(false)}>
              {t('app.start.blank')}
            </button>
            <button type="button" className="button" data-testid="start-all" onClick={() => setGallery(true)}>
              {t('app.start.all')}
            </button>
          </div>
        </section>
      )}
      {gallery && (
        <NewProjectDialog
          core={core}
          lang={lang}
          onClose={() => {
            setGallery(false);
            setOpen(false);
          }}
          onPick={onPick}
        />
      )}
    </>
  );
}

/** The top bar's way into the gallery. */
export function TemplatesButton({ core, lang, onPick }: Props) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" data-testid="from-template" title={t('app.topBar.fromTemplate')} aria-label={t('app.topBar.fromTemplate')} onClick={() => setOpen(true)}>
        ▦
      </button>
      {open && <NewProjectDialog core={core} lang={lang} onClose={() => setOpen(false)} onPick={onPick} />}
    </>
  );
}

// bench-grid → benchGrid, the key of a template's texts.
const camelCase = (id: string) => id.replace(/-([a-z0-9])/g, (_, c: string) => c.toUpperCase());
