// The three stores against stand-ins of their ground: a page storage for this browser's projects,
// and the service's answers for an organisation's projects and a project opened by link.
import { afterEach, describe, expect, it } from 'vitest';

import { configureClient, resetClient, type TransportResponse } from './api';
import {
  BrokenDocument,
  type DocumentReader,
  LocalProjectStore,
  LocalStorageFull,
  RevisionConflict,
  ServerProjectStore,
  SharedProjectStore,
} from './project_stores';

const doc = (name: string, extra: Record<string, unknown> = {}) => ({ schemaVersion: 1, meta: { name, ...extra } });

// The core's reader stands in as: a document needs a `meta` object; the server's refusals are worded.
const reader: DocumentReader = {
  readLocal: (d) => (typeof d === 'object' && d !== null && 'meta' in d ? { ok: true, document: d } : { ok: false, error: 'meta expected' }),
  readServer: (d) =>
    typeof d === 'object' && d !== null && 'meta' in d ? { ok: true, document: d } : { ok: false, error: 'The project document on the server is damaged: meta expected' },
};

function pageStorage(entries: Record<string, string> = {}) {
  const m = new Map(Object.entries(entries));
  const storage = {
    failWrites: null as Error | null,
    get length() {
      return m.size;
    },
    key: (i: number) => [...m.keys()][i] ?? null,
    getItem: (k: string) => m.get(k) ?? null,
    setItem(k: string, v: string) {
      if (storage.failWrites) throw storage.failWrites;
      m.set(k, v);
    },
    removeItem: (k: string) => void m.delete(k),
    clear: () => m.clear(),
    raw: m,
  };
  return storage;
}

describe('LocalProjectStore', () => {
  const entry = (id: string, name: string, updatedAt: string | undefined, document: unknown = doc(name)) =>
    JSON.stringify({ id, name, revision: 0, document, ...(updatedAt ? { updatedAt } : {}) });

  it('lists entries with documents, newest first and those without a time last; damaged ones are skipped and kept', async () => {
    const storage = pageStorage({
      'tarvel:project:old': entry('old', 'Old', '2026-01-01T10:00:00.000Z'),
      'tarvel:project:none': entry('none', 'Undated', undefined),
      'tarvel:project:new': entry('new', 'stored name', '2026-03-01T10:00:00.000Z', doc('New', { projectType: 'house' })),
      'tarvel:project:bad': '{not json',
      'tarvel:project:empty': JSON.stringify({ id: 'empty', name: 'No document' }),
      'tarvel:theme': 'dark',
    });
    const store = new LocalProjectStore({ reader, storage: () => storage as unknown as Storage });
    expect(await store.list()).toEqual([
      { id: 'new', name: 'New', updatedAt: '2026-03-01T10:00:00.000Z', projectType: 'house' },
      { id: 'old', name: 'Old', updatedAt: '2026-01-01T10:00:00.000Z' },
      { id: 'none', name: 'Undated', updatedAt: null },
    ]);
    expect(await store.load('bad')).toBeNull();
    expect(storage.raw.get('tarvel:project:bad')).toBe('{not json');
  });

  it('creates with a new id and revision 0, saves with the time, and loads what the reader accepts', async () => {
    const storage = pageStorage({ 'tarvel:project:unreadable': entry('unreadable', 'U', undefined, { schemaVersion: 1 }) });
    const store = new LocalProjectStore({ reader, storage: () => storage as unknown as Storage, newId: () => 'n1', now: () => new Date('2026-05-05T05:05:05.000Z') });
    const created = await store.create(doc('Flat'));
    expect(created).toEqual({ id: 'n1', name: 'Flat', revision: 0, document: doc('Flat'), updatedAt: '2026-05-05T05:05:05.000Z' });
    expect(await store.load('n1')).toEqual(created);
    expect(await store.load('missing')).toBeNull();
    expect(await store.load('unreadable')).toBeNull();
    await store.remove('n1');
    expect(await store.load('n1')).toBeNull();
  });

  it('a full storage is told apart, and unreadable storage lists nothing and says so', async () => {
    const storage = pageStorage();
    storage.failWrites = new DOMException('full', 'QuotaExceededError');
    const store = new LocalProjectStore({ reader, storage: () => storage as unknown as Storage });
    await expect(store.save({ id: 'a', name: 'A', revision: 0, document: doc('A') })).rejects.toBeInstanceOf(LocalStorageFull);

    let told = 0;
    const blocked = new LocalProjectStore({
      reader,
      storage: () => {
        throw new DOMException('denied', 'SecurityError');
      },
      onUnreadable: () => told++,
    });
    expect(await blocked.list()).toEqual([]);
    expect(await blocked.load('a')).toBeNull();
    expect(told).toBe(1);
  });
});

interface Seen {
  method: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
}

function service(answer: (method: string, path: string) => { status: number; body?: unknown }) {
  const seen: Seen[] = [];
  configureClient({
    baseUrl: () => '',
    readCookie: () => 'token',
    pageLanguage: () => 'en',
    fetch: async (input, init) => {
      const body = typeof init.body === 'string' ? (JSON.parse(init.body) as unknown) : init.body;
      seen.push({ method: String(init.method), path: input, headers: init.headers as Record<string, string>, body });
      const a = answer(String(init.method), input);
      const response: TransportResponse = {
        status: a.status,
        headers: new Headers(),
        text: async () => (a.body === undefined ? '' : JSON.stringify(a.body)),
      };
      return response;
    },
  });
  return seen;
}

afterEach(() => resetClient());

describe('ServerProjectStore', () => {
  it('saves on the revision it knows and turns a 409 naming the current one into a conflict', async () => {
    let conflict = false;
    const seen = service(() => (conflict ? { status: 409, body: { message: 'changed', revision: 7 } } : { status: 200, body: { data: { id: 'p1', revision: 5, updated_at: 'T' } } }));
    const store = new ServerProjectStore('acme', reader);
    expect(await store.save({ id: 'p1', name: 'Flat', revision: 4, document: doc('Flat') })).toEqual({ revision: 5, updatedAt: 'T' });
    expect(seen[0]).toMatchObject({ method: 'PUT', path: '/api/orgs/acme/projects/p1', body: { document: doc('Flat'), schema_version: 1 } });
    expect(seen[0].headers['if-match']).toBe('"4"');
    conflict = true;
    const refused = await store.save({ id: 'p1', name: 'Flat', revision: 5, document: doc('Flat') }).catch((e: unknown) => e);
    expect(refused).toBeInstanceOf(RevisionConflict);
    expect((refused as RevisionConflict).currentRevision).toBe(7);
  });

  it.each([
    { what: 'a project', status: 200, body: { data: { id: 'p1', name: 'Flat', revision: 3, document: doc('Flat'), updated_at: 'T', mcp_draft: true } }, want: { id: 'p1', name: 'Flat', revision: 3, document: doc('Flat'), updatedAt: 'T', mcpDraft: true } },
    { what: 'a missing one', status: 404, body: { message: 'Not found.' }, want: null },
  ])('loads $what', async ({ status, body, want }) => {
    service(() => ({ status, body }));
    expect(await new ServerProjectStore('acme', reader).load('p1')).toEqual(want);
  });

  it('a damaged document fails the load with the reader’s words; a removal already done counts as done', async () => {
    service((method) => (method === 'DELETE' ? { status: 404, body: { message: 'Not found.' } } : { status: 200, body: { data: { id: 'p1', document: { rails: [] } } } }));
    const store = new ServerProjectStore('acme', reader);
    await expect(store.load('p1')).rejects.toThrow(new BrokenDocument('The project document on the server is damaged: meta expected'));
    await expect(store.remove('p1')).resolves.toBeUndefined();
  });

  it('lists versions with how many are hidden and how long history is kept', async () => {
    service(() => ({
      status: 200,
      body: { data: [{ id: 11, revision: 4, name: 'Flat', saved_at: 'T4', saved_by: 'Olena' }, { id: 10, revision: 3, name: 'Flat', saved_at: 'T3', saved_by: null }], meta: { hidden: 2, history_days: 30 } },
    }));
    expect(await new ServerProjectStore('acme', reader).versions('p1')).toEqual({
      versions: [
        { id: 11, revision: 4, name: 'Flat', savedAt: 'T4', savedBy: 'Olena' },
        { id: 10, revision: 3, name: 'Flat', savedAt: 'T3', savedBy: null },
      ],
      hidden: 2,
      days: 30,
    });
  });
});

describe('SharedProjectStore', () => {
  it('reads the link project and saves it on its revision', async () => {
    const seen = service((method) =>
      method === 'GET'
        ? { status: 200, body: { data: { slug: 's1', name: 'Shared', author: 'Ivan', updated_at: 'T', can_edit: true, revision: 2, document: doc('Shared') } } }
        : { status: 200, body: { data: { revision: 3 } } },
    );
    const store = new SharedProjectStore('s1', reader);
    expect(await store.load()).toEqual({ slug: 's1', name: 'Shared', author: 'Ivan', updatedAt: 'T', canEdit: true, revision: 2, document: doc('Shared') });
    expect(await store.save({ id: 's1', name: 'Shared', revision: 2, document: doc('Shared') })).toEqual({ revision: 3 });
    expect(seen[1]).toMatchObject({ method: 'PUT', path: '/api/p/s1' });
    expect(seen[1].headers['if-match']).toBe('"2"');
  });
});
