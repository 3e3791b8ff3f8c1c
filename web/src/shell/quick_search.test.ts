// Matching of the quick search: normalisation, scores and how results are grouped and ordered.
import { describe, expect, it } from 'vitest';

import { isQuickSearchKey, matchScore, normalise, searchResults } from './quick_search';

describe('matchScore', () => {
  it.each([
    ['Garage panel', '', 1],
    ['Garage panel', 'gar', 4],
    ['Old garage', 'gar', 3],
    ['Box (garage)', 'gar', 3],
    ['Flat «Kyiv»', 'kyi', 3],
    ['Mega-garage', 'gar', 3],
    ['Cigarette', 'gar', 2],
    ['Panel in the garage', 'panel garage', 1],
    ['Panel', 'garage', 0],
    ['Пʼятий поверх', 'пят', 4],
    ['Ёлка', 'елк', 4],
    ['  Garage  ', '  GARAGE ', 4],
  ])('%s for %j scores %i', (text, query, score) => {
    expect(matchScore(text, query)).toBe(score);
  });

  it('a word start later in the text wins over an earlier plain occurrence', () => {
    expect(matchScore('cigar gar', 'gar')).toBe(3);
  });

  it('normalises quotes and ё', () => {
    expect(normalise(" O'Brien’s `ё` ")).toBe('obriens е');
  });
});

describe('searchResults', () => {
  const projects = [
    { id: 'a', name: 'Old garage', updatedAt: '2026-01-03' },
    { id: 'b', name: 'Cigar box', updatedAt: '2026-01-01' },
    { id: 'c', name: 'Garage', updatedAt: '2026-01-02' },
    { id: 'd', name: 'Another garage', updatedAt: null },
  ];
  const places = [{ id: 'projects', title: 'My projects', to: '/projects' }];

  it('ranks start, then word start, then contains; equal scores keep the list order', () => {
    const ids = searchResults('gar', projects, [], places).map((r) => (r.kind === 'project' ? r.project.id : r.kind));
    expect(ids).toEqual(['c', 'a', 'd', 'b']);
  });

  it('an empty query lists the six newest projects, then every place', () => {
    const many = Array.from({ length: 9 }, (_, i) => ({ id: `p${i}`, name: `P${i}`, updatedAt: `2026-01-0${i + 1}` }));
    const items = searchResults(' ', many, [], places);
    expect(items.filter((i) => i.group === 'recent').map((i) => (i.kind === 'project' ? i.project.id : ''))).toEqual(['p8', 'p7', 'p6', 'p5', 'p4', 'p3']);
    expect(items.at(-1)).toMatchObject({ kind: 'place', group: 'places' });
  });

  it('templates match by name and description, at most five', () => {
    const templates = Array.from({ length: 7 }, (_, i) => ({ id: `t${i}`, name: `T${i}`, description: 'a solar plant' }));
    const items = searchResults('solar', [], templates, places);
    expect(items).toHaveLength(5);
    expect(items.every((i) => i.group === 'templates')).toBe(true);
  });
});

describe('isQuickSearchKey', () => {
  it.each([
    [{ code: 'KeyK', ctrlKey: true, metaKey: false, altKey: false, shiftKey: false }, true],
    [{ code: 'KeyK', ctrlKey: false, metaKey: true, altKey: false, shiftKey: false }, true],
    [{ code: 'KeyK', ctrlKey: true, metaKey: false, altKey: false, shiftKey: true }, false],
    [{ code: 'KeyK', ctrlKey: true, metaKey: false, altKey: true, shiftKey: false }, false],
    [{ code: 'KeyL', ctrlKey: true, metaKey: false, altKey: false, shiftKey: false }, false],
  ])('%j → %s', (e, yes) => {
    expect(isQuickSearchKey(e)).toBe(yes);
  });
});
