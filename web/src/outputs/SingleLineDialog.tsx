// The single-line diagram of the board, drawn by the core from the wiring in the current theme's
// colours; saved as SVG or printed (A4 landscape) from the core's export copy, black on white.
import { useMemo, useState } from 'react';
import type { SingleLineDiagramJson } from 'tarvel-core';

import type { BoardCore } from '../canvas/board_core';
import { useStore } from '../canvas/store';
import { t } from '../i18n/messages';
import { Dialog } from '../shell/Dialog';
import { printDocument } from '../shell/print';
import { saveFile } from '../shell/save_file';

interface Props {
  board: BoardCore;
  onClose(): void;
  /** A save or print that failed, for the editor's toast. */
  onFailure(message: string): void;
}

export function SingleLineDialog({ board, onClose, onFailure }: Props) {
  const version = useStore(board.sceneStore);
  const diagram = useMemo(
    () => JSON.parse(board.session.singleLineDiagram()) as SingleLineDiagramJson,
    [board, version],
  );
  const [noteOpen, setNoteOpen] = useState(false);
  const usable = diagram.ok && !diagram.empty;

  const download = () => {
    if (!diagram.ok) return;
    const bytes = board.session.singleLineExport('svg');
    saveFile(`${diagram.fileName}.svg`, bytes, 'image/svg+xml').catch((e: unknown) => onFailure(e instanceof Error ? e.message : String(e)));
  };
  const print = () => {
    if (!diagram.ok) return;
    const page = new TextDecoder().decode(board.session.singleLineExport('html'));
    void printDocument(diagram.fileName, page);
  };

  return (
    <Dialog title={t('panel.singleLine.title')} onClose={onClose} wide testId="single-line">
      <div className="outputs-bar">
        <button
          type="button"
          className="outputs-info"
          aria-expanded={noteOpen}
          title={t('panel.singleLine.note')}
          aria-label={t('panel.singleLine.note')}
          onClick={() => setNoteOpen(!noteOpen)}
        >
          i
        </button>
        <span className="spacer" />
        <button type="button" data-testid="single-line-svg" disabled={!usable} onClick={download}>
          {t('panel.singleLine.svg')}
        </button>
        <button type="button" data-testid="single-line-print" disabled={!usable} onClick={print}>
          {t('panel.singleLine.print')}
        </button>
      </div>
      {noteOpen && <p className="outputs-note">{t('panel.singleLine.note')}</p>}
      {!diagram.ok ? (
        <p className="dialog-error">{diagram.error}</p>
      ) : diagram.empty ? (
        <p className="outputs-empty" data-testid="single-line-empty">
          {t('panel.singleLine.empty')}
        </p>
      ) : (
        // The core writes the SVG and escapes every text of the document in it.
        <div className="single-line-body" data-testid="single-line-diagram" dangerouslySetInnerHTML={{ __html: diagram.svg }} />
      )}
    </Dialog>
  );
}
