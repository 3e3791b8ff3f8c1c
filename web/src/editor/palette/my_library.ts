// My appliances and my blocks: the records of the organisation whose projects are open, kept on the
// service, or in this browser where the projects are kept in it (a visitor who is not signed in).
// A change of user or organisation loads the other organisation's records; an answer that arrives
// after such a change (or after a newer load) is dropped. What the records mean (which are usable,
// what they place) is the core's.
import { createStore, readPreference, type Store, writePreference } from '../../canvas/store';
import { projectsStore } from '../../service/projects_client';
import { applianceTemplates, blockTemplates, type LibraryRecord, session } from '../../service/endpoints';

/** Whose records are shown: an organisation of a signed-in user, or this browser's (org null). */
export interface LibraryOwner {
  user: string | null;
  org: string | null;
}

export interface LibraryState {
  /** "" before the first load; the user and organisation the records belong to after it. */
  owner: string;
  records: LibraryRecord[];
}

/** What a library needs from the service (the organisation's list, create, update, delete). */
export interface LibraryApi {
  list(org: string): Promise<LibraryRecord[]>;
  create(org: string, record: { name: string; spec: unknown; [field: string]: unknown }): Promise<LibraryRecord>;
  update(org: string, id: string | number, record: { name?: string; spec?: unknown; [field: string]: unknown }): Promise<LibraryRecord>;
  remove(org: string, id: string | number): Promise<unknown>;
}

export interface Library {
  store: Store<LibraryState>;
  /** Loads the owner's records unless they are the ones shown (`force` loads again anyway). */
  setOwner(owner: LibraryOwner, force?: boolean): Promise<void>;
  /** Creates a record and puts it first; rejects when the service refuses (the caller keeps its form). */
  create(record: { name: string; spec: unknown; [field: string]: unknown }): Promise<LibraryRecord>;
  update(id: string | number, changes: { name?: string; spec?: unknown; [field: string]: unknown }): Promise<LibraryRecord>;
  remove(id: string | number): Promise<void>;
}

const ownerKey = (o: LibraryOwner) => (o.org ? `${o.user ?? ''}@${o.org}` : 'local');

/** A browser-kept list: unreadable text or a value that is not a list reads as empty. */
export function parseLocalRecords(text: string | null): LibraryRecord[] {
  if (!text) return [];
  try {
    const value: unknown = JSON.parse(text);
    if (!Array.isArray(value)) return [];
    return value.filter((r): r is LibraryRecord => typeof r === 'object' && r !== null && 'id' in r);
  } catch {
    return [];
  }
}

export function createLibrary(api: LibraryApi, localKey: string): Library {
  const store = createStore<LibraryState>({ owner: '', records: [] });
  let owner: LibraryOwner = { user: null, org: null };
  let serial = 0;

  const readLocal = () => parseLocalRecords(readPreference(localKey));
  const writeLocal = (records: LibraryRecord[]) => writePreference(localKey, JSON.stringify(records));
  /** Runs a change unless the owner changed meanwhile. */
  const forOwner = (key: string, change: (records: LibraryRecord[]) => LibraryRecord[]) => {
    if (store.get().owner === key) store.set((s) => ({ ...s, records: change(s.records) }));
  };

  return {
    store,
    async setOwner(next, force = false) {
      const key = ownerKey(next);
      if (!force && key === store.get().owner) return;
      owner = next;
      const mine = ++serial;
      if (!next.org) {
        store.set({ owner: key, records: readLocal() });
        return;
      }
      let records: LibraryRecord[] = [];
      try {
        const answer = await api.list(next.org);
        records = Array.isArray(answer) ? answer : [];
      } catch {
        // A list that cannot be loaded shows empty, without a word.
      }
      if (mine === serial) store.set({ owner: key, records });
    },
    async create(record) {
      const key = ownerKey(owner);
      if (!owner.org) {
        const local = readLocal();
        const made: LibraryRecord = { ...record, id: `local-${Date.now().toString(36)}-${local.length}` };
        writeLocal([made, ...local]);
        forOwner(key, (list) => [made, ...list]);
        return made;
      }
      const made = await api.create(owner.org, record);
      forOwner(key, (list) => [made, ...list]);
      return made;
    },
    async update(id, changes) {
      const key = ownerKey(owner);
      const same = (r: LibraryRecord) => String(r.id) === String(id);
      if (!owner.org) {
        const local = readLocal();
        const found = local.find(same);
        if (!found) throw new Error('not found');
        const made = { ...found, ...changes } as LibraryRecord;
        writeLocal(local.map((r) => (same(r) ? made : r)));
        forOwner(key, (list) => list.map((r) => (same(r) ? made : r)));
        return made;
      }
      const made = await api.update(owner.org, id, changes);
      forOwner(key, (list) => list.map((r) => (same(r) ? made : r)));
      return made;
    },
    async remove(id) {
      const key = ownerKey(owner);
      const other = (r: LibraryRecord) => String(r.id) !== String(id);
      if (!owner.org) writeLocal(readLocal().filter(other));
      else await api.remove(owner.org, id);
      forOwner(key, (list) => list.filter(other));
    },
  };
}

/** Own appliances (`myAppliances`) and own blocks (`myBlocks`) of the page. */
export const myAppliances = createLibrary(applianceTemplates, 'tarvel:my-appliances');
export const myBlocks = createLibrary(blockTemplates, 'tarvel:my-blocks');

/**
 * Who is working: the organisation whose projects are open (and the signed-in user), or this
 * browser's when the projects are kept here. The service is asked only for a server organisation, so
 * a visitor who is not signed in never sends a request that must fail.
 */
export async function libraryOwner(): Promise<LibraryOwner> {
  const state = projectsStore()?.get();
  if (!state || state.kind !== 'server' || !state.scope || state.scope === 'local') return { user: null, org: null };
  try {
    const me = await session.me();
    return { user: me.email, org: state.scope };
  } catch {
    return { user: null, org: state.scope };
  }
}

/** Loads both libraries for whoever works now (again when the user or the organisation changed). */
export async function refreshLibraries(): Promise<void> {
  const owner = await libraryOwner();
  await Promise.all([myAppliances.setOwner(owner), myBlocks.setOwner(owner)]);
}
