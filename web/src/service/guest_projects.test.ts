// Which guest projects move to the account on sign-in, in what order, and that none moves twice.
import { describe, expect, it } from 'vitest';

import { moveGuestProjects, movedKey, signingInKey } from './guest_projects';
import type { StoredProject } from './project_stores';

class MemoryStorage {
  items = new Map<string, string>();
  getItem(k: string) {
    return this.items.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    this.items.set(k, v);
  }
  removeItem(k: string) {
    this.items.delete(k);
  }
}

const project = (id: string, content: boolean): StoredProject => ({ id, name: id, revision: 0, document: { meta: { name: id }, content }, updatedAt: undefined });

function setup(local: StoredProject[], serverCount: number) {
  const storage = new MemoryStorage();
  const created: string[] = [];
  const deps = {
    local: {
      list: () => Promise.resolve(local.map((p) => ({ id: p.id, name: p.name, updatedAt: null }))),
      load: (id: string) => Promise.resolve(local.find((p) => p.id === id) ?? null),
    },
    server: {
      list: () => Promise.resolve(Array.from({ length: serverCount }, (_, i) => ({ id: `s${i}`, name: '', updatedAt: null }))),
      create: (document: unknown) => {
        const name = (document as { meta: { name: string } }).meta.name;
        created.push(name);
        return Promise.resolve({ id: `server-${name}`, name, revision: 1, document });
      },
    },
    hasContent: (document: unknown) => (document as { content: boolean }).content,
    storage: () => storage,
    personal: true,
  };
  return { storage, created, deps };
}

describe('moveGuestProjects', () => {
  it('an empty personal organisation takes every non-empty project, the worked-on one first', async () => {
    const { storage, created, deps } = setup([project('a', true), project('empty', false), project('b', true)], 0);
    storage.setItem(signingInKey, 'b');
    const result = await moveGuestProjects(deps);
    expect(created).toEqual(['b', 'a']);
    expect(result.current).toBe('server-b');
    expect(storage.getItem(signingInKey)).toBeNull();
    expect(JSON.parse(storage.getItem(movedKey) ?? '[]')).toEqual(['b', 'a']);
  });

  it.each([
    ['a personal organisation with projects', true, 2],
    ['a team organisation', false, 0],
  ])('%s takes only the worked-on project', async (_what, personal, serverCount) => {
    const { storage, created, deps } = setup([project('a', true), project('b', true)], serverCount);
    storage.setItem(signingInKey, 'a');
    const result = await moveGuestProjects({ ...deps, personal });
    expect(created).toEqual(['a']);
    expect(result.current).toBe('server-a');
  });

  it('nothing moves twice, also when batches overlap', async () => {
    const { created, deps } = setup([project('a', true)], 0);
    await Promise.all([moveGuestProjects(deps), moveGuestProjects(deps)]);
    expect(created).toEqual(['a']);
    const again = await moveGuestProjects(deps);
    expect(again.moved.size).toBe(0);
    expect(again.current).toBeNull();
  });
});
