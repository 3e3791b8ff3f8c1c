// The editor page's part in keeping projects: the board's session handed to the projects store,
// which saves it a short pause after each change; the top bar's badges for a failed save and a
// view-only project; and the question asked when someone else saved the project meanwhile.
import { useEffect } from 'react';

import type { BoardCore } from '../canvas/board_core';
import { useStore } from '../canvas/store';
import { t } from '../i18n/messages';
import { conflictQuestion, editorDocument, projectsStore } from '../service/projects_client';
import { Dialog } from '../shell/Dialog';
import './project_saving.css';

/** Hands the board's session to the projects store for as long as the board shows it. */
export function useProjectAutosave(board: BoardCore): void {
  useEffect(() => {
    const store = projectsStore();
    if (!store) return;
    const detach = editorDocument.attach(board.session, () => store.documentShown());
    const stop = board.sceneStore.subscribe(() => store.documentChanged());
    return () => {
      stop();
      // Whatever is pending leaves with the board: the save reads the document before it goes.
      void store.saveNow();
      detach();
    };
  }, [board]);
}

/** "Not saved" after a failed save (the reason as its tip; a click tries again or asks again), "View only". */
export function SaveBadges() {
  const store = projectsStore();
  if (!store) return null;
  return <Badges store={store} />;
}

function Badges({ store }: { store: NonNullable<ReturnType<typeof projectsStore>> }) {
  const state = useStore(store.state);
  return (
    <>
      {state.readOnly && !state.shared && (
        <span className="badge" data-testid="badge-viewer">
          {t('app.topBar.viewer')}
        </span>
      )}
      {state.status === 'error' && (
        <button
          type="button"
          className="badge badge-warn"
          data-testid="badge-not-saved"
          title={state.lastError ?? undefined}
          onClick={() => void (state.conflictPaused ? store.resolveConflict() : store.saveNow())}
        >
          {t('app.topBar.notSaved')}
        </button>
      )}
    </>
  );
}

/**
 * The project was saved elsewhere: overwrite with this work, or load theirs. Closing the dialog
 * any other way keeps this work in the editor and saving waits until a choice is made.
 */
export function ConflictDialog() {
  const answer = useStore(conflictQuestion);
  if (!answer) return null;
  return (
    <div className="conflict-question">
      <Dialog title={t('projects.store.conflict.title')} onClose={() => answer('dismissed')} testId="conflict-dialog">
        <p>{t('projects.store.conflict.message')}</p>
        <div className="dialog-actions">
          <button type="button" className="button" data-testid="conflict-theirs" onClick={() => answer('theirs')}>
            {t('projects.store.conflict.takeTheirs')}
          </button>
          <button type="button" className="button button-danger" data-testid="conflict-overwrite" onClick={() => answer('overwrite')}>
            {t('projects.store.conflict.overwrite')}
          </button>
        </div>
      </Dialog>
    </div>
  );
}
