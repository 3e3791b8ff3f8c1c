// The client-wide projects store of the page: the editor's document, the core as reader and
// checker, the conflict question, and which storage a visit starts with.
import { createStore } from '../canvas/store';
import type { Core } from '../core/core';
import { currentLocale, t } from '../i18n/messages';
import { ApiError } from './api';
import { createEditorDocument } from './editor_document';
import { type Organization, session } from './endpoints';
import { type DocumentReader, LocalProjectStore, type ProjectStorage, ServerProjectStore } from './project_stores';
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

const orgKey = 'tarvel:org';

/**
 * The storage a visit starts with: the selected organisation's on the service for a signed-in
 * person (view only for a viewer), else this browser's. The session store that follows sign-in
 * and organisation changes takes this over.
 */
export async function startingStorage(core: Core): Promise<{ storage: ProjectStorage; scope: string; readOnly: boolean }> {
  const reader = coreReader(core);
  const local = () => ({ storage: localStore(core), scope: 'local', readOnly: false });
  let orgs: Organization[];
  try {
    orgs = (await session.me()).organizations ?? [];
  } catch (error) {
    if (!(error instanceof ApiError) && !(error instanceof TypeError)) console.warn('session:', error);
    return local();
  }
  let remembered: string | null = null;
  try {
    remembered = globalThis.localStorage?.getItem(orgKey) ?? null;
  } catch {
    remembered = null;
  }
  const org = orgs.find((o) => o.slug === remembered) ?? orgs[0];
  if (!org) return local();
  storageRole.set(org.role);
  return { storage: new ServerProjectStore(org.slug, reader), scope: org.slug, readOnly: org.role === 'viewer' };
}
