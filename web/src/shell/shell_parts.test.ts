// The shell's small rules: the newer-build check's answers, one reload per build after a failed
// chunk, and the dialog queue answering in order.
import { describe, expect, it } from 'vitest';

import { checkWebVersion, reloadForFailedChunk } from './build_info';
import { confirm, dialogQueue } from './dialogs';

describe('checkWebVersion', () => {
  const answering = (ok: boolean, body: () => unknown) => () => Promise.resolve({ ok, json: () => Promise.resolve(body()) });
  it.each([
    ['a build text', answering(true, () => ({ build: 'abc-202601010000' })), 'abc-202601010000'],
    ['a build that is no text', answering(true, () => ({ build: 7 })), null],
    ['a failed answer', answering(false, () => ({ build: 'abc' })), null],
    ['a body that is no JSON', answering(true, () => {
      throw new SyntaxError('bad');
    }), null],
    ['a network failure', () => Promise.reject(new TypeError('offline')), null],
  ])('%s → %s', async (_what, fetcher, build) => {
    expect(await checkWebVersion(fetcher as never)).toBe(build);
  });

  it('asks past the cache', async () => {
    let init: RequestInit | undefined;
    await checkWebVersion((_input, i) => {
      init = i;
      return Promise.resolve({ ok: true, json: () => Promise.resolve({}) } as never);
    });
    expect(init?.cache).toBe('no-store');
  });
});

describe('reloadForFailedChunk', () => {
  it('reloads once per build in a session', () => {
    const items = new Map<string, string>();
    const storage = { getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v) };
    let reloads = 0;
    const reload = () => reloads++;
    expect(reloadForFailedChunk(storage, reload, 'b1')).toBe(true);
    expect(reloadForFailedChunk(storage, reload, 'b1')).toBe(false);
    expect(reloadForFailedChunk(storage, reload, 'b2')).toBe(true);
    expect(reloads).toBe(2);
    expect(reloadForFailedChunk(null, reload, 'b3')).toBe(false);
  });
});

describe('dialog queue', () => {
  it('shows one dialog after the other; each answer goes to its own caller', async () => {
    const first = confirm({ title: 'First' });
    const second = confirm({ title: 'Second' });
    expect(dialogQueue.get().map((d) => d.title)).toEqual(['First', 'Second']);
    dialogQueue.get()[0].answer(false);
    expect(dialogQueue.get().map((d) => d.title)).toEqual(['Second']);
    dialogQueue.get()[0].answer(true);
    expect(await first).toBe(false);
    expect(await second).toBe(true);
    expect(dialogQueue.get()).toEqual([]);
  });
});
