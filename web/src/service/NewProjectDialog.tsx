// The new-project dialog: the built-in templates as a gallery (type row, search, cards with a
// drawing of each board), from the core's view model. Picking one closes the dialog and starts a
// new project from it; the project open now stays stored.
import { useEffect, useMemo, useRef, useState } from 'react';

import type { Core } from '../core/core';
import { BoardMiniature, type BoardDrawing, boardSvg } from '../shell/board_miniature';
import { Dialog } from '../shell/Dialog';
import { templateGallery, templateText } from './templates';
import './new_project_dialog.css';

interface Props {
  core: Core;
  lang: string;
  onClose(): void;
  /** A template's project text, to become a new project. */
  onPick(documentText: string): void;
}

// Drawings of the built templates, kept for the page's life like the templates themselves.
const drawings = new Map<string, BoardDrawing | null>();

export function templateDrawing(core: Core, id: string, lang: string): BoardDrawing | null {
  if (!drawings.has(id)) {
    const built = templateText(core, id);
    drawings.set(id, built.ok ? boardSvg(core, JSON.parse(built.text), lang) : null);
  }
  return drawings.get(id) ?? null;
}

export function NewProjectDialog({ core, lang, onClose, onPick }: Props) {
  const [query, setQuery] = useState('');
  const [type, setType] = useState('');
  const [defect, setDefect] = useState<string | null>(null);
  const search = useRef<HTMLInputElement>(null);
  const model = useMemo(() => templateGallery(core, query, type), [core, query, type]);
  // Each drawing needs its template built and laid out: the dialog is painted first and the
  // drawings follow one per task, kept for the page's life.
  const [, setDrawn] = useState(0);
  useEffect(() => {
    let timer = 0;
    const next = () => {
      const missing = model.cards.find((c) => !drawings.has(c.id));
      if (!missing) return;
      templateDrawing(core, missing.id, lang);
      setDrawn((n) => n + 1);
      timer = window.setTimeout(next, 0);
    };
    timer = window.setTimeout(next, 16);
    return () => clearTimeout(timer);
  }, [core, lang, model]);

  const pick = (id: string) => {
    const built = templateText(core, id);
    if (!built.ok) {
      setDefect(built.error);
      return;
    }
    onClose();
    onPick(built.text);
  };

  return (
    <Dialog title={model.title} onClose={onClose} wide testId="new-project-dialog" closeLabel={model.close}>
      <div className="gallery-head">
        <input
          ref={search}
          type="search"
          className="gallery-search"
          value={query}
          placeholder={model.search}
          aria-label={model.search}
          autoFocus
          data-testid="gallery-search"
          onChange={(e) => setQuery(e.target.value)}
        />
      </div>
      <nav className="gallery-types" aria-label={model.typeNav}>
        {model.types.map((b) => (
          <button
            key={b.type || 'all'}
            type="button"
            className="gallery-type"
            aria-pressed={b.active}
            data-testid={`gallery-type-${b.type || 'all'}`}
            onClick={() => {
              setType(b.type);
              setQuery('');
            }}
          >
            {b.label} <span className="gallery-count">{b.count}</span>
          </button>
        ))}
      </nav>
      {defect && (
        <p role="alert" className="gallery-defect">
          {defect}
        </p>
      )}
      {model.nothing !== null ? (
        <p className="gallery-nothing" data-testid="gallery-nothing">
          {model.nothing}
        </p>
      ) : (
        <ul className="gallery-cards">
          {model.cards.map((c) => {
            const drawing = drawings.get(c.id);
            return (
              <li key={c.id}>
                <button type="button" className="gallery-card" data-testid={`template-${c.id}`} onClick={() => pick(c.id)}>
                  {drawing ? <BoardMiniature className="gallery-thumb" drawing={drawing} /> : <div className="gallery-thumb" />}
                  <span className="gallery-card-type">{c.typeLabel}</span>
                  <strong className="gallery-card-name">{c.name}</strong>
                  <span className="gallery-card-scheme">{c.scheme}</span>
                  <span className="gallery-card-text">{c.description}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
      <p className="gallery-note">{model.note}</p>
    </Dialog>
  );
}
