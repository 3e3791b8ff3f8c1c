// The projects page's rules: search, the last change in words, and thumbnails fetched four at a
// time with the current project first, cached except the current one, abandoned by a new list.
import { describe, expect, it } from 'vitest';

import { filterProjects, type Thumbnail, ThumbnailLoader, whenLabel } from './project_cards';
import type { ProjectListEntry } from './project_stores';

const entry = (id: string, name = id, updatedAt: string | null = '2026-01-01T00:00:00.000Z'): ProjectListEntry => ({ id, name, updatedAt });

describe('search and dates', () => {
  it('finds names holding the query whatever the case', () => {
    const list = [entry('1', 'Flat on Shevchenka'), entry('2', 'GARAGE'), entry('3', 'Dacha')];
    expect(filterProjects(list, '  garage ').map((p) => p.id)).toEqual(['2']);
    expect(filterProjects(list, 'a').map((p) => p.id)).toEqual(['1', '2', '3']);
    expect(filterProjects(list, '').map((p) => p.id)).toEqual(['1', '2', '3']);
  });

  it.each([
    { at: '2026-06-10T11:59:30.000Z', want: { key: 'projects.page.when.justNow' } },
    { at: '2026-06-10T11:15:00.000Z', want: { key: 'projects.page.when.minutesAgo', n: 45 } },
    { at: '2026-06-10T08:05:00.000Z', want: { key: 'projects.page.when.today', time: '08:05' } },
    { at: '2026-03-02T08:05:00.000Z', want: { date: '2 Mar 2026' } },
    { at: null, want: { key: 'projects.page.when.longAgo' } },
    { at: 'not a time', want: { key: 'projects.page.when.longAgo' } },
  ])('changed at $at', ({ at, want }) => {
    process.env.TZ = 'UTC';
    expect(whenLabel(at, new Date('2026-06-10T12:00:00.000Z'), 'en-GB')).toEqual(want);
  });
});

describe('thumbnails', () => {
  function loader() {
    const asked: string[] = [];
    const pending = new Map<string, (document: unknown) => void>();
    let seen: ReadonlyMap<string, Thumbnail> = new Map();
    const l = new ThumbnailLoader(
      (id) =>
        new Promise((resolve) => {
          asked.push(id);
          pending.set(id, resolve);
        }),
      (t) => (seen = t),
    );
    const answer = async (id: string, document: unknown = { id }) => {
      pending.get(id)?.(document);
      pending.delete(id);
      for (let i = 0; i < 5; i++) await Promise.resolve();
    };
    return { l, asked, pending, answer, seen: () => seen };
  }

  it('fetches four at a time, the current project first, and shows loading until each arrives', async () => {
    const t = loader();
    const list = ['a', 'b', 'c', 'd', 'e', 'f'].map((id) => entry(id));
    t.l.show(list, 'e');
    expect(t.asked).toEqual(['e', 'a', 'b', 'c']);
    expect(t.seen().get('f')).toEqual({ state: 'loading' });
    await t.answer('a');
    expect(t.asked).toEqual(['e', 'a', 'b', 'c', 'd']);
    expect(t.seen().get('a')).toEqual({ state: 'ready', document: { id: 'a' } });
    await t.answer('b', null);
    expect(t.seen().get('b')).toEqual({ state: 'missing' });
    expect(t.asked).toHaveLength(6);
  });

  it('keeps fetched documents by id and last change, never the current one, and drops a stale list’s answers', async () => {
    const t = loader();
    t.l.show([entry('a'), entry('cur')], 'cur');
    await t.answer('cur');
    await t.answer('a');
    t.asked.length = 0;
    t.l.show([entry('a'), entry('cur'), entry('b', 'b', '2026-02-02T00:00:00.000Z')], 'cur');
    expect(t.asked).toEqual(['cur', 'b']);
    expect(t.seen().get('a')).toEqual({ state: 'ready', document: { id: 'a' } });

    // A change of the project means another key; a new list abandons what the old one fetches.
    t.asked.length = 0;
    t.l.show([entry('a', 'a', '2026-05-05T00:00:00.000Z')], null);
    expect(t.asked).toEqual(['a']);
    await t.answer('b');
    expect(t.seen().has('b')).toBe(false);
  });
});
