// Saving the selection as one of "My blocks", or renaming one: the block's thumbnail and summary as
// the core draws and words them, and its name. A service failure keeps the dialog and the name.
import { useMemo, useState } from 'react';
import type { SavedBlockJson } from 'tarvel-core';

import type { BoardCore } from '../../canvas/board_core';
import { t } from '../../i18n/messages';
import { Dialog } from '../../shell/Dialog';

interface Props {
  board: BoardCore;
  /** A new block: the selection as the core saved it. */
  saved?: SavedBlockJson;
  /** Renaming: the block's current name and its palette item (for the thumbnail and summary). */
  rename?: { name: string; slug: string; summary: string };
  onSave(name: string): Promise<void>;
  onClose(): void;
}

export const blockNameMax = 60;

export function SaveBlockDialog({ board, saved, rename, onSave, onClose }: Props) {
  const [name, setName] = useState(rename?.name ?? '');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const face = useMemo(() => {
    const text = saved?.block
      ? board.itemFace('block:', { thumbnail: true, block: saved.block })
      : rename
        ? board.itemFace(rename.slug, { thumbnail: true })
        : 'null';
    return JSON.parse(text) as { svg: string; width: number; height: number } | null;
  }, [board, saved, rename]);
  const trimmed = name.trim();

  const submit = async () => {
    if (!trimmed) return;
    setBusy(true);
    setError('');
    try {
      await onSave(trimmed.slice(0, blockNameMax));
      onClose();
    } catch {
      setError(t('catalog.myBlocks.errors.save'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog title={t(rename ? 'catalog.myBlocks.dialog.titleRename' : 'catalog.myBlocks.dialog.titleNew')} onClose={onClose} testId="block-dialog">
      <form
        className="library-form"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <div className="library-block">
          <span className="library-block-thumb">
            {face && (
              <svg
                viewBox={`0 0 ${face.width} ${face.height}`}
                preserveAspectRatio="xMidYMid meet"
                aria-hidden="true"
                dangerouslySetInnerHTML={{ __html: face.svg }}
              />
            )}
          </span>
          <span className="library-block-summary" data-testid="block-summary">
            {saved?.summary ?? rename?.summary}
          </span>
        </div>
        {!rename && <p className="library-hint">{t('catalog.myBlocks.dialog.lead')}</p>}
        <label className="library-field">
          <span>{t('catalog.myBlocks.dialog.name')}</span>
          <input data-testid="block-name" value={name} maxLength={blockNameMax} autoFocus onChange={(e) => setName(e.target.value)} />
        </label>
        {error && (
          <p className="dialog-error" role="alert">
            {error}
          </p>
        )}
        <div className="dialog-actions">
          <button type="button" className="library-button" onClick={onClose}>
            {t('catalog.myBlocks.dialog.cancel')}
          </button>
          <button type="submit" className="library-button primary" data-testid="block-save" disabled={busy || !trimmed}>
            {t('catalog.myBlocks.dialog.save')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
