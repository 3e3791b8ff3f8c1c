// The projects store's rules with a stand-in editor and storage, on fake timers: when saves run,
// how failures and conflicts are handled, blank projects, opening and removing, and leaving the page.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ApiError } from './api';
import {
  BrokenDocument,
  type DraftReport,
  LocalProjectStore,
  type ProjectSave,
  type ProjectStorage,
  RevisionConflict,
  type StoredProject,
} from './project_stores';
import { type ConflictAnswer, type DocumentHost, ProjectsStore } from './projects';

const doc = (name: string, extra: Record<string, unknown> = {}) => ({ schemaVersion: 1, meta: { name }, ...extra });

/** The editor: a document with a version counter, edited by the test. */
class FakeEditor implements DocumentHost {
  current: unknown = null;
  count = 0;
  locked = false;
  store: ProjectsStore | null = null;
  load(document: unknown) {
    this.current = structuredClone(document);
    this.count++;
  }
  version() {
    return this.count;
  }
  document() {
    return structuredClone(this.current);
  }
  setLocked(locked: boolean) {
    this.locked = locked;
  }
  rename(name: string) {
    this.current = { ...(this.current as object), meta: { name } };
    this.count++;
    this.store?.documentChanged();
  }
}

type SaveOutcome = Error | { hold: Promise<void> } | undefined;

/** An in-memory storage that records every save and fails or holds the ones it is told to. */
class FakeStorage implements ProjectStorage {
  readonly kind: 'local' | 'server' = 'server';
  projects = new Map<string, StoredProject>();
  saves: (ProjectSave & { at: number })[] = [];
  outcomes: SaveOutcome[] = [];
  broken = new Set<string>();
  reports: { id: string; revision: number; report: DraftReport }[] = [];
  nextId = 1;
  restore?: ProjectStorage['restore'];
  constructor(initial: StoredProject[] = []) {
    for (const p of initial) this.projects.set(p.id, p);
  }
  async create(document: unknown) {
    const p: StoredProject = { id: `p${this.nextId++}`, name: (document as { meta: { name: string } }).meta.name, revision: 1, document };
    this.projects.set(p.id, p);
    return structuredClone(p);
  }
  async load(id: string) {
    if (this.broken.has(id)) throw new BrokenDocument('damaged');
    const p = this.projects.get(id);
    return p ? structuredClone(p) : null;
  }
  async save(project: ProjectSave) {
    this.saves.push({ ...structuredClone(project), at: Date.now() });
    const outcome = this.outcomes.shift();
    if (outcome instanceof Error) throw outcome;
    if (outcome) await outcome.hold;
    // The service answers the revision after the one the save was based on.
    const revision = project.revision + 1;
    this.projects.set(project.id, { ...project, revision });
    return { revision };
  }
  async list() {
    return [...this.projects.values()].map((p) => ({ id: p.id, name: p.name, updatedAt: p.updatedAt ?? null }));
  }
  async remove(id: string) {
    this.projects.delete(id);
  }
  async reportCheck(id: string, revision: number, report: DraftReport) {
    this.reports.push({ id, revision, report });
  }
}

function memoryStorage(): Storage {
  const m = new Map<string, string>();
  return {
    get length() {
      return m.size;
    },
    key: (i: number) => [...m.keys()][i] ?? null,
    getItem: (k: string) => m.get(k) ?? null,
    setItem: (k: string, v: string) => void m.set(k, String(v)),
    removeItem: (k: string) => void m.delete(k),
    clear: () => m.clear(),
  };
}

interface Setup {
  editor: FakeEditor;
  store: ProjectsStore;
  storage: FakeStorage;
  answers: ConflictAnswer[];
  asked: number;
  prefs: Storage;
  events: EventTarget;
}

async function setup(initial: StoredProject[] = [{ id: 'a', name: 'Flat', revision: 3, document: doc('Flat') }], readOnly = false): Promise<Setup> {
  const editor = new FakeEditor();
  const storage = new FakeStorage(initial);
  const prefs = memoryStorage();
  const events = new EventTarget();
  const s = { editor, storage, answers: [] as ConflictAnswer[], asked: 0, prefs, events } as Setup;
  s.store = new ProjectsStore({
    host: editor,
    newDocument: () => doc('New panel'),
    draftReport: () => ({ diagnostics: [], dead_lines: [{ id: 'l1', name: 'Hall' }] }),
    askConflict: async () => {
      s.asked++;
      return s.answers.shift() ?? 'dismissed';
    },
    storage: () => prefs,
    events,
  });
  editor.store = s.store;
  await s.store.init(storage, { scope: 'acme', readOnly });
  return s;
}

const savedNames = (s: Setup) => s.storage.saves.map((x) => (x.document as { meta: { name: string } }).meta.name);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});
afterEach(() => {
  vi.useRealTimers();
});

describe('saving after a pause', () => {
  it.each([
    { edits: [0, 300], saves: [800] },
    { edits: [0, 600], saves: [500, 1100] },
    { edits: [0, 100, 200, 300, 400], saves: [900] },
  ])('edits at $edits ms are saved at $saves ms', async ({ edits, saves }) => {
    const s = await setup();
    let t = 0;
    for (const [i, at] of edits.entries()) {
      await vi.advanceTimersByTimeAsync(at - t);
      t = at;
      s.editor.rename(`Flat ${i}`);
    }
    await vi.advanceTimersByTimeAsync(5000);
    expect(s.storage.saves.map((x) => x.at)).toEqual(saves);
    expect(savedNames(s).at(-1)).toBe(`Flat ${edits.length - 1}`);
    expect(s.store.get()).toMatchObject({ status: 'idle', unsaved: false, revision: 3 + saves.length });
  });

  it('an edit during a save causes exactly one more save, with the revision the first one got', async () => {
    const s = await setup();
    let release!: () => void;
    s.storage.outcomes.push({ hold: new Promise<void>((r) => (release = r)) });
    s.editor.rename('one');
    await vi.advanceTimersByTimeAsync(500);
    expect(s.store.get().status).toBe('saving');
    s.editor.rename('two');
    s.editor.rename('three');
    await vi.advanceTimersByTimeAsync(500);
    const flushed = s.store.saveNow();
    release();
    await flushed;
    await vi.advanceTimersByTimeAsync(5000);
    expect(savedNames(s)).toEqual(['one', 'three']);
    expect(s.storage.saves.map((x) => x.revision)).toEqual([3, 4]);
    expect(s.store.unsaved()).toBe(false);
  });

  it('nothing is saved for a read-only role, and creating is refused', async () => {
    const s = await setup(undefined, true);
    expect(s.editor.locked).toBe(true);
    s.editor.rename('changed');
    await vi.advanceTimersByTimeAsync(5000);
    expect(s.storage.saves).toEqual([]);
    await expect(s.store.create(doc('x'))).rejects.toThrow('projects.store.readOnlyCreate');
  });
});

describe('failed saves', () => {
  it.each([
    { what: 'Retry-After 120', error: () => new ApiError(429, null, new Headers({ 'Retry-After': '120' })), retryAt: 60_500 },
    { what: 'no Retry-After', error: () => new ApiError(429, null), retryAt: 5_500 },
    { what: 'Retry-After 2', error: () => new ApiError(429, null, new Headers({ 'Retry-After': '2' })), retryAt: 2_500 },
  ])('a 429 with $what is tried again after the wait', async ({ error, retryAt }) => {
    const s = await setup();
    s.storage.outcomes.push(error());
    s.editor.rename('busy');
    await vi.advanceTimersByTimeAsync(70_000);
    expect(s.storage.saves.map((x) => x.at)).toEqual([500, retryAt]);
    expect(s.store.get()).toMatchObject({ status: 'idle', lastError: null, unsaved: false });
  });

  it('server and network failures are tried again after 5 s, doubling, until one lands', async () => {
    const s = await setup();
    s.storage.outcomes.push(new ApiError(500, { message: 'Server Error' }), new TypeError('Failed to fetch'), new ApiError(503, null));
    s.editor.rename('kept');
    await vi.advanceTimersByTimeAsync(600);
    expect(s.store.get()).toMatchObject({ status: 'error', lastError: 'Server Error', unsaved: true });
    expect(s.editor.document()).toEqual(doc('kept'));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(s.storage.saves.map((x) => x.at)).toEqual([500, 5_500, 15_500, 35_500]);
    expect(s.store.get()).toMatchObject({ status: 'idle', lastError: null, unsaved: false });
  });

  it('a refusal stays shown and is not repeated; the next change or going online tries again', async () => {
    const s = await setup();
    s.storage.outcomes.push(new ApiError(422, { message: 'Bad', errors: { document: ['rails[0]: an object expected'] } }));
    s.editor.rename('refused');
    await vi.advanceTimersByTimeAsync(120_000);
    expect(s.storage.saves).toHaveLength(1);
    expect(s.store.get()).toMatchObject({ status: 'error', lastError: 'rails[0]: an object expected' });
    s.storage.outcomes.push(new TypeError('Failed to fetch'));
    s.editor.rename('again');
    await vi.advanceTimersByTimeAsync(600);
    expect(s.storage.saves).toHaveLength(2);
    s.events.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(0);
    expect(s.storage.saves).toHaveLength(3);
    expect(s.store.get().status).toBe('idle');
  });
});

describe('conflicts', () => {
  it('"Overwrite with mine" saves again on the revision the service named', async () => {
    const s = await setup();
    s.storage.outcomes.push(new RevisionConflict(7));
    s.answers.push('overwrite');
    s.editor.rename('mine');
    await vi.advanceTimersByTimeAsync(600);
    expect(s.asked).toBe(1);
    expect(s.storage.saves.map((x) => x.revision)).toEqual([3, 7]);
    expect(s.store.get()).toMatchObject({ status: 'idle', revision: 8, unsaved: false });
  });

  it('"Load theirs" reopens the stored project without saving', async () => {
    const s = await setup();
    s.storage.projects.set('a', { id: 'a', name: 'Theirs', revision: 9, document: doc('Theirs') });
    s.storage.outcomes.push(new RevisionConflict(9));
    s.answers.push('theirs');
    s.editor.rename('mine');
    await vi.advanceTimersByTimeAsync(5000);
    expect(s.storage.saves).toHaveLength(1);
    expect(s.editor.document()).toEqual(doc('Theirs'));
    expect(s.store.get()).toMatchObject({ revision: 9, unsaved: false });
  });

  it('dismissing keeps the work, pauses saving, and asks again at the next change and from the badge', async () => {
    const s = await setup();
    s.storage.outcomes.push(new RevisionConflict(7));
    s.editor.rename('mine');
    await vi.advanceTimersByTimeAsync(120_000);
    expect(s.asked).toBe(1);
    expect(s.storage.saves).toHaveLength(1);
    expect(s.editor.document()).toEqual(doc('mine'));
    expect(s.store.get()).toMatchObject({ conflictPaused: true, status: 'error', unsaved: true });

    s.editor.rename('mine 2');
    await vi.advanceTimersByTimeAsync(0);
    expect(s.asked).toBe(2);
    expect(s.storage.saves).toHaveLength(1);

    s.answers.push('overwrite');
    await s.store.resolveConflict();
    expect(s.storage.saves.map((x) => [x.revision, (x.document as { meta: { name: string } }).meta.name])).toEqual([
      [3, 'mine'],
      [7, 'mine 2'],
    ]);
    expect(s.store.get()).toMatchObject({ conflictPaused: false, status: 'idle', unsaved: false });
  });
});

describe('opening, blank projects and removing', () => {
  it('opens the remembered project, else the first one that reads; a damaged one is skipped', async () => {
    const projects = [
      { id: 'a', name: 'A', revision: 1, document: doc('A') },
      { id: 'b', name: 'B', revision: 1, document: doc('B') },
      { id: 'c', name: 'C', revision: 1, document: doc('C') },
    ];
    const s = await setup(projects);
    expect(s.store.get().currentId).toBe('a');
    expect(s.prefs.getItem('tarvel:current-project:acme')).toBe('a');

    s.prefs.setItem('tarvel:current-project:acme', 'c');
    await s.store.init(s.storage, { scope: 'acme' });
    expect(s.store.get().currentId).toBe('c');

    s.prefs.setItem('tarvel:current-project:acme', 'b');
    s.storage.broken.add('b');
    await s.store.init(s.storage, { scope: 'acme' });
    expect(s.store.get().currentId).toBe('a');
    expect(s.editor.document()).toEqual(doc('A'));
  });

  it('an empty storage starts a blank project in memory, stored at its first change', async () => {
    const s = await setup([]);
    expect(s.store.get()).toMatchObject({ currentId: null, fresh: 'unsaved' });
    expect(s.editor.document()).toEqual(doc('New panel'));
    await vi.advanceTimersByTimeAsync(5000);
    expect(s.storage.projects.size).toBe(0);

    s.editor.rename('My flat');
    await vi.advanceTimersByTimeAsync(0);
    expect([...s.storage.projects.values()].map((p) => p.name)).toEqual(['My flat']);
    expect(s.store.get()).toMatchObject({ currentId: 'p1', fresh: 'p1', unsaved: false });
    expect(s.store.get().projects.map((p) => p.id)).toEqual(['p1']);

    s.editor.rename('My flat 2');
    await vi.advanceTimersByTimeAsync(500);
    expect(savedNames(s)).toEqual(['My flat 2']);
  });

  it('removing the current project opens the next one; removing the last starts a blank one', async () => {
    const s = await setup([
      { id: 'a', name: 'A', revision: 1, document: doc('A') },
      { id: 'b', name: 'B', revision: 1, document: doc('B') },
    ]);
    await s.store.remove('a');
    expect(s.store.get().currentId).toBe('b');
    expect(s.editor.document()).toEqual(doc('B'));
    await s.store.remove('b');
    expect(s.store.get()).toMatchObject({ currentId: null, projects: [] });
    expect(s.editor.document()).toEqual(doc('New panel'));
  });

  it('a newer init drops what an older save answers', async () => {
    const s = await setup();
    let release!: () => void;
    s.storage.outcomes.push({ hold: new Promise<void>((r) => (release = r)) });
    s.editor.rename('old');
    await vi.advanceTimersByTimeAsync(500);
    const other = new FakeStorage([{ id: 'z', name: 'Z', revision: 1, document: doc('Z') }]);
    const init = s.store.init(other, { scope: 'other' });
    release();
    await init;
    expect(s.store.get()).toMatchObject({ currentId: 'z', revision: 1, status: 'idle' });
  });

  it("an assistant's draft gets its check report after opening and after each save", async () => {
    const s = await setup([{ id: 'd', name: 'Draft', revision: 2, document: doc('Draft'), mcpDraft: true }]);
    expect(s.storage.reports.map((r) => [r.id, r.revision])).toEqual([['d', 2]]);
    s.editor.rename('Draft 2');
    await vi.advanceTimersByTimeAsync(500);
    expect(s.storage.reports.map((r) => [r.id, r.revision])).toEqual([
      ['d', 2],
      ['d', 3],
    ]);
    expect(s.storage.reports[1].report.dead_lines).toEqual([{ id: 'l1', name: 'Hall' }]);
  });
});

describe('versions and projects opened by link', () => {
  it('restoring opens the restored version; a conflict or a failure is worded for the person', async () => {
    const s = await setup();
    const restores: unknown[] = [];
    let outcome: Error | null = null;
    s.storage.restore = async (id: string, v: string | number, revision: number) => {
      restores.push([id, v, revision]);
      if (outcome) throw outcome;
      return { id, name: 'Old', revision: revision + 1, document: doc('Old') };
    };
    s.editor.rename('pending');
    expect(await s.store.restoreVersion(11)).toBe(true);
    expect(savedNames(s)).toEqual(['pending']);
    expect(restores).toEqual([['a', 11, 4]]);
    expect(s.editor.document()).toEqual(doc('Old'));
    expect(s.store.get()).toMatchObject({ revision: 5, unsaved: false });

    outcome = new RevisionConflict(9);
    expect(await s.store.restoreVersion(10)).toBe(false);
    expect(s.store.get().lastError).toBe('projects.store.restoreConflict');
    outcome = new Error('boom');
    await s.store.restoreVersion(10);
    expect(s.store.get().lastError).toBe('projects.store.restoreFailed');
  });

  it.each([
    { canEdit: false, locked: true, saves: [] as string[] },
    { canEdit: true, locked: false, saves: ['link:Shared edited'] },
  ])('a link project that may be edited: $canEdit', async ({ canEdit, locked, saves }) => {
    const s = await setup();
    const linkSaves: string[] = [];
    const link = {
      slug: 's1',
      load: async () => ({ slug: 's1', name: 'Shared', author: null, updatedAt: null, canEdit, revision: 2, document: doc('Shared') }),
      save: async (p: ProjectSave) => {
        linkSaves.push(`link:${(p.document as { meta: { name: string } }).meta.name}`);
        return { revision: p.revision + 1 };
      },
    };
    await s.store.viewShared(await link.load(), link as never);
    expect(s.editor.locked).toBe(locked);
    expect(s.editor.document()).toEqual(doc('Shared'));
    s.editor.rename('Shared edited');
    await vi.advanceTimersByTimeAsync(1000);
    expect(linkSaves).toEqual(saves);
    expect(s.storage.saves).toEqual([]);
    await s.store.leaveShared();
    expect(s.editor.locked).toBe(false);
    expect(s.store.get()).toMatchObject({ shared: null, currentId: 'a' });
    expect(s.editor.document()).toEqual(doc('Flat'));
  });
});

describe('leaving the page', () => {
  it('a local project is written the moment the page goes, inside the pause', async () => {
    const editor = new FakeEditor();
    const pageStorage = memoryStorage();
    const events = new EventTarget();
    const local = new LocalProjectStore({ reader: { readLocal: (d) => ({ ok: true, document: d }), readServer: (d) => ({ ok: true, document: d }) }, storage: () => pageStorage, newId: () => 'id1' });
    const store = new ProjectsStore({ host: editor, newDocument: () => doc('New panel'), askConflict: async () => 'dismissed', storage: () => pageStorage, events });
    editor.store = store;
    await store.init(local);
    editor.rename('first');
    await vi.advanceTimersByTimeAsync(0);
    editor.rename('last edit');
    await vi.advanceTimersByTimeAsync(100);
    events.dispatchEvent(new Event('pagehide'));
    expect(JSON.parse(pageStorage.getItem('tarvel:project:id1') ?? '{}').document).toEqual(doc('last edit'));
  });

  it('a server project with unsaved changes asks the browser to confirm leaving', async () => {
    const s = await setup();
    const leave = () => {
      const event = new Event('beforeunload', { cancelable: true });
      s.events.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(leave()).toBe(false);
    s.editor.rename('pending');
    expect(leave()).toBe(true);
    await vi.advanceTimersByTimeAsync(500);
    expect(leave()).toBe(false);
  });
});
