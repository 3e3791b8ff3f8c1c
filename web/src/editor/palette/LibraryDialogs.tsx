// My appliances and my blocks on the editor page: loads them for whoever works (again when the user
// or the organisation changes), hands them to the core (which places them and lists them in the
// palette), and holds the dialogs the palette, the inspector and the context menu open: a new or
// edited appliance, a block saved from the selection or renamed, and the confirmations of deletes.
import { useCallback, useEffect } from 'react';
import type { OwnApplianceFormJson, OwnApplianceRecordAnswerJson, SavedBlockJson } from 'tarvel-core';

import type { BoardCore } from '../../canvas/board_core';
import { modeStore, selectionStore } from '../../canvas/canvas_state';
import { createStore, useStore } from '../../canvas/store';
import type { Core } from '../../core/core';
import { t } from '../../i18n/messages';
import type { LibraryRecord } from '../../service/endpoints';
import { projectsStore } from '../../service/projects_client';
import { Dialog } from '../../shell/Dialog';
import { CustomApplianceDialog, formOfRecord } from './CustomApplianceDialog';
import { myAppliances, myBlocks, refreshLibraries } from './my_library';
import { SaveBlockDialog } from './SaveBlockDialog';

export type LibraryView =
  | { kind: 'newAppliance' }
  | { kind: 'editAppliance'; record: LibraryRecord }
  | { kind: 'removeAppliance'; record: LibraryRecord }
  | { kind: 'saveBlock'; saved: SavedBlockJson }
  | { kind: 'renameBlock'; record: LibraryRecord; slug: string; summary: string }
  | { kind: 'removeBlock'; record: LibraryRecord };

/** The library dialog that is open, if any. */
export const libraryViewStore = createStore<LibraryView | null>(null);

const synced = new WeakMap<BoardCore, { appliances?: unknown; blocks?: unknown }>();

/**
 * Hands the current records to the core (the session that places them and the page's catalog that
 * lists them); cheap when nothing changed since the last call.
 */
export function syncOwnLibraries(board: BoardCore): void {
  const seen = synced.get(board) ?? {};
  const appliances = myAppliances.store.get().records;
  const blocks = myBlocks.store.get().records;
  if (seen.appliances !== appliances) {
    const text = JSON.stringify(appliances);
    board.session.setOwnAppliances(text);
    board.core.catalogSetOwnAppliances(text);
  }
  if (seen.blocks !== blocks) board.session.setOwnBlocks(JSON.stringify(blocks));
  synced.set(board, { appliances, blocks });
}

/** Opens the save-as-block dialog for the selection, or says why the selection cannot be saved. */
export function openSaveBlock(board: BoardCore, onRefusal: (reason: string) => void): void {
  const saved = JSON.parse(board.session.saveBlock(JSON.stringify(selectionStore.get()))) as SavedBlockJson;
  if (!saved.ok) onRefusal(saved.reason ?? '');
  else libraryViewStore.set({ kind: 'saveBlock', saved });
}

/** Saves a placed appliance to "My appliances" as it is; false when the service refused. */
export async function saveApplianceToMine(board: BoardCore, applianceId: string): Promise<boolean> {
  const form = JSON.parse(board.session.ownApplianceForm(applianceId)) as OwnApplianceFormJson | null;
  if (!form) return false;
  const answer = JSON.parse(board.core.catalogOwnApplianceRecord(JSON.stringify(form))) as OwnApplianceRecordAnswerJson;
  if (!answer.ok || !answer.record) return false;
  try {
    await myAppliances.create(answer.record);
    return true;
  } catch {
    return false;
  }
}

interface Props {
  core: Core;
  board: BoardCore;
  onRefusal(reason: string): void;
}

export function LibraryDialogs({ core, board, onRefusal }: Props) {
  const view = useStore(libraryViewStore);
  const close = useCallback(() => libraryViewStore.set(null), []);

  // Loaded on opening, again when the project storage changes organisation, and when the person
  // comes back to the page (a sign-in or another organisation chosen meanwhile in another tab);
  // `?add=appliance` opens the new-appliance dialog once it is known who works.
  useEffect(() => {
    let gone = false;
    const sync = () => syncOwnLibraries(board);
    const offA = myAppliances.store.subscribe(sync);
    const offB = myBlocks.store.subscribe(sync);
    sync();
    void refreshLibraries().then(() => {
      const params = new URLSearchParams(window.location.search);
      if (!gone && params.get('add') === 'appliance' && modeStore.get().mode === 'edit') {
        libraryViewStore.set({ kind: 'newAppliance' });
        params.delete('add');
        const query = params.toString();
        window.history.replaceState(window.history.state, '', `${window.location.pathname}${query ? `?${query}` : ''}${window.location.hash}`);
      }
    });
    const onVisible = () => {
      if (document.visibilityState === 'visible') void refreshLibraries();
    };
    document.addEventListener('visibilitychange', onVisible);
    // Another organisation (or signing in or out) re-opens the project storage under another scope.
    const projects = projectsStore();
    let scope = projects?.get().scope;
    const offScope = projects?.state.subscribe(() => {
      if (projects.get().scope === scope) return;
      scope = projects.get().scope;
      void refreshLibraries();
    });
    return () => {
      gone = true;
      offA();
      offB();
      offScope?.();
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [core, board]);

  if (!view) return null;
  switch (view.kind) {
    case 'newAppliance':
      return (
        <CustomApplianceDialog
          core={core}
          onClose={close}
          onSave={async (record) => {
            const made = await myAppliances.create(record);
            // Added to the project as a double click adds it.
            syncOwnLibraries(board);
            const r = board.quickAdd(`custom.${made.id}`, selectionStore.get());
            if (!r.ok) onRefusal(r.reason ?? '');
          }}
        />
      );
    case 'editAppliance':
      return (
        <CustomApplianceDialog
          core={core}
          editing={view.record}
          initial={formOfRecord(view.record)}
          onClose={close}
          onSave={async (record) => {
            await myAppliances.update(view.record.id, record);
          }}
        />
      );
    case 'saveBlock':
      return (
        <SaveBlockDialog
          board={board}
          saved={view.saved}
          onClose={close}
          onSave={async (name) => {
            await myBlocks.create({ name, spec: view.saved.spec });
          }}
        />
      );
    case 'renameBlock':
      return (
        <SaveBlockDialog
          board={board}
          rename={{ name: view.record.name, slug: view.slug, summary: view.summary }}
          onClose={close}
          onSave={async (name) => {
            await myBlocks.update(view.record.id, { name });
          }}
        />
      );
    case 'removeAppliance':
    case 'removeBlock': {
      const appliance = view.kind === 'removeAppliance';
      const base = appliance ? 'catalog.mine' : 'catalog.myBlocks';
      return (
        <Dialog title={t(`${base}.removeTitle`, { name: view.record.name })} onClose={close} testId="library-remove">
          <p>{t(`${base}.removeText`)}</p>
          <div className="dialog-actions">
            <button type="button" className="library-button" onClick={close}>
              {t(`${base}.dialog.cancel`)}
            </button>
            <button
              type="button"
              className="library-button danger"
              data-testid="library-remove-confirm"
              onClick={() => {
                close();
                void (appliance ? myAppliances : myBlocks).remove(view.record.id).catch(() => onRefusal(t(`${base}.errors.save`)));
              }}
            >
              {t(`${base}.remove`)}
            </button>
          </div>
        </Dialog>
      );
    }
  }
}
