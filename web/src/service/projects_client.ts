// The client-wide projects store of the page: the editor's document, the core as reader and
// checker, the conflict question, and which storage a visit starts with.
import { createStore } from '../canvas/store';
import type { Core } from '../core/core';
import { currentLocale, t } from '../i18n/messages';
import { createEditorDocument } from './editor_document';
import type { Organization } from './endpoints';
import { type DocumentReader, LocalProjectStore } from './project_stores';
import { type ConflictAnswer, ProjectsStore } from './projects';

/** The document the editor page shows; the projects store hands documents over through it. */
export const editorDocument = createEditorDocument();

/** The open conflict question, answered by the conflict dialog. */
export const conflictQuestion = createStore<((answer: ConflictAnswer) => void) | null>(null);

/** The role in the organisation whose projects are open; `local` for this browser's. */
export const storageRole = createStore<Organization['role'] | 'local'>('local');

/** Local storage could not be read: the projects list shows none, and the page says why. */
export const localStorageUnreadable = createStore(false);

let instance: ProjectsStore | null = null;

/** The store, once the page has started it. */
export function projectsStore(): ProjectsStore | null {
  return instance;
}

export function coreReader(core: Core): DocumentReader {
  const lang = () => currentLocale();
  return {
    readLocal: (document) => {
      const answer = core.readText(JSON.stringify(document) ?? 'null', lang());
      return answer.ok ? { ok: true, document: answer.document } : { ok: false, error: answer.error };
    },
    readServer: (document) => {
      const answer = core.readServerDocument(document, lang());
      return answer.ok ? { ok: true, document: answer.document } : { ok: false, error: answer.error };
    },
  };
}

export function startProjects(core: Core): ProjectsStore {
  if (instance) return instance;
  instance = new ProjectsStore({
    host: editorDocument,
    newDocument: () => core.newDocument(t('projects.names.project'), t('projects.names.rail')),
    draftReport: (document) => {
      const answer = core.draftCheckReport(document);
      return answer.ok ? answer.report : null;
    },
    askConflict: () =>
      new Promise<ConflictAnswer>((resolve) => {
        conflictQuestion.set(() => (answer: ConflictAnswer) => {
          conflictQuestion.set(null);
          resolve(answer);
        });
      }),
    storage: () => globalThis.localStorage,
    events: globalThis.window,
  });
  return instance;
}

/** This browser's projects, read by the core. */
export function localStore(core: Core): LocalProjectStore {
  return new LocalProjectStore({ reader: coreReader(core), onUnreadable: () => localStorageUnreadable.set(true) });
}
