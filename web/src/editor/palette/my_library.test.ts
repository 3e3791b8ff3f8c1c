import { beforeEach, describe, expect, it } from 'vitest';

import type { LibraryRecord } from '../../service/endpoints';
import { createLibrary, type LibraryApi, parseLocalRecords } from './my_library';

/** A service whose answers the test releases one by one, in any order. */
function deferredApi() {
  const pending = new Map<string, { resolve(v: LibraryRecord[]): void; reject(e: unknown): void }>();
  const api: LibraryApi = {
    list: (org) => new Promise((resolve, reject) => pending.set(org, { resolve, reject })),
    create: async (org, record) => ({ ...record, id: `${org}-new` }) as LibraryRecord,
    update: async (_org, id, changes) => ({ id, name: 'x', spec: {}, ...changes }) as LibraryRecord,
    remove: async () => null,
  };
  return { api, pending };
}

const rec = (id: string, name = id): LibraryRecord => ({ id, name, spec: {} });

// The test runner has no browser storage: a map stands in for it.
const kept = new Map<string, string>();
Object.defineProperty(globalThis, 'localStorage', {
  configurable: true,
  value: {
    getItem: (k: string) => kept.get(k) ?? null,
    setItem: (k: string, v: string) => void kept.set(k, v),
    removeItem: (k: string) => void kept.delete(k),
  },
});

describe('own libraries per organisation', () => {
  beforeEach(() => kept.clear());

  it('drops the answer of an organisation left before it came', async () => {
    const { api, pending } = deferredApi();
    const lib = createLibrary(api, 'test:lib');
    const first = lib.setOwner({ user: 'a@x', org: 'one' });
    const second = lib.setOwner({ user: 'a@x', org: 'two' });
    pending.get('two')!.resolve([rec('t1')]);
    await second;
    pending.get('one')!.resolve([rec('o1'), rec('o2')]);
    await first;
    expect(lib.store.get().records.map((r) => r.id)).toEqual(['t1']);
    expect(lib.store.get().owner).toBe('a@x@two');
  });

  it('reloads when the user changes in the same organisation, not for the same owner', async () => {
    const { api, pending } = deferredApi();
    const lib = createLibrary(api, 'test:lib');
    const a = lib.setOwner({ user: 'a@x', org: 'one' });
    pending.get('one')!.resolve([rec('o1')]);
    await a;
    pending.clear();
    await lib.setOwner({ user: 'a@x', org: 'one' });
    expect(pending.size).toBe(0);
    const b = lib.setOwner({ user: 'b@x', org: 'one' });
    expect(pending.has('one')).toBe(true);
    pending.get('one')!.resolve([rec('o9')]);
    await b;
    expect(lib.store.get().records.map((r) => r.id)).toEqual(['o9']);
  });

  it('a failed load shows an empty list', async () => {
    const { api, pending } = deferredApi();
    const lib = createLibrary(api, 'test:lib');
    const a = lib.setOwner({ user: 'a@x', org: 'one' });
    pending.get('one')!.reject(new Error('offline'));
    await a;
    expect(lib.store.get()).toEqual({ owner: 'a@x@one', records: [] });
  });

  it('a record made for an organisation left meanwhile does not join the new one', async () => {
    const { api, pending } = deferredApi();
    let release: (r: LibraryRecord) => void = () => {};
    api.create = () => new Promise((resolve) => (release = resolve));
    const lib = createLibrary(api, 'test:lib');
    const a = lib.setOwner({ user: 'a@x', org: 'one' });
    pending.get('one')!.resolve([]);
    await a;
    const made = lib.create({ name: 'Pump', spec: {} });
    const b = lib.setOwner({ user: 'a@x', org: 'two' });
    pending.get('two')!.resolve([rec('t1')]);
    await b;
    release(rec('late'));
    await made;
    expect(lib.store.get().records.map((r) => r.id)).toEqual(['t1']);
  });

  it('a guest keeps the records in this browser: new first, renamed, deleted', async () => {
    const { api } = deferredApi();
    const lib = createLibrary(api, 'test:lib');
    await lib.setOwner({ user: null, org: null });
    const one = await lib.create({ name: 'One', spec: { parts: [] } });
    await lib.create({ name: 'Two', spec: {} });
    await lib.update(one.id, { name: 'First' });
    expect(lib.store.get().records.map((r) => r.name)).toEqual(['Two', 'First']);
    const again = createLibrary(api, 'test:lib');
    await again.setOwner({ user: null, org: null });
    expect(again.store.get().records.map((r) => r.name)).toEqual(['Two', 'First']);
    await again.remove(one.id);
    expect(parseLocalRecords(localStorage.getItem('test:lib')).map((r) => r.name)).toEqual(['Two']);
  });

  it.each([[null], ['not json'], ['{"id": 1}'], ['[1, null, {"name": "no id"}]']])('reads %j kept in the browser as nothing', (text) => {
    expect(parseLocalRecords(text)).toEqual([]);
  });
});
