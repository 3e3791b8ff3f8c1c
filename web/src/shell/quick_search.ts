// The quick search's matching: text normalisation, the match score, and the result groups for a
// query over the projects, the templates and the pages. Pure, so that a keystroke over a thousand
// projects costs one pass.

export interface SearchProject {
  id: string;
  name: string;
  updatedAt: string | null;
}

export interface SearchTemplate {
  id: string;
  name: string;
  description: string;
}

export interface SearchPlace {
  id: string;
  title: string;
  /** Route path to go to. */
  to: string;
}

export type ResultItem =
  | { kind: 'project'; group: 'recent' | 'projects'; project: SearchProject }
  | { kind: 'template'; group: 'templates'; template: SearchTemplate }
  | { kind: 'place'; group: 'places'; place: SearchPlace };

/** Lower case, apostrophes and backticks removed, ё as е, surrounding spaces trimmed. */
export function normalise(text: string): string {
  return text.toLowerCase().replace(/[ʼ'’`]/g, '').replace(/ё/g, 'е').trim();
}

const wordStarts = new Set([' ', '«', '(', '-', '/']);

/** 4 starts with, 3 starts a word, 2 contains, 1 has every word (or an empty query), else 0. */
export function matchScore(text: string, query: string): number {
  const q = normalise(query);
  if (q === '') return 1;
  const s = normalise(text);
  if (s.startsWith(q)) return 4;
  let at = s.indexOf(q, 1);
  let contains = false;
  while (at > 0) {
    contains = true;
    if (wordStarts.has(s[at - 1])) return 3;
    at = s.indexOf(q, at + 1);
  }
  if (contains) return 2;
  const words = q.split(/\s+/).filter((w) => w !== '');
  return words.length > 1 && words.every((w) => s.includes(w)) ? 1 : 0;
}

// By score, then by the order searched; zero scores drop out.
function ranked<T>(list: readonly T[], text: (item: T) => string, query: string, limit: number): T[] {
  return list
    .map((item, index) => ({ item, index, score: matchScore(text(item), query) }))
    .filter((x) => x.score > 0)
    .sort((a, b) => b.score - a.score || a.index - b.index)
    .slice(0, limit)
    .map((x) => x.item);
}

function byUpdatedDesc(a: SearchProject, b: SearchProject): number {
  const x = a.updatedAt ?? '';
  const y = b.updatedAt ?? '';
  return x < y ? 1 : x > y ? -1 : 0;
}

/** The items for a query, in group order. */
export function searchResults(
  query: string,
  projects: readonly SearchProject[],
  templates: readonly SearchTemplate[],
  places: readonly SearchPlace[],
): ResultItem[] {
  if (query.trim() === '') {
    const recent = [...projects].sort(byUpdatedDesc).slice(0, 6);
    return [
      ...recent.map((project) => ({ kind: 'project', group: 'recent', project }) as const),
      ...places.map((place) => ({ kind: 'place', group: 'places', place }) as const),
    ];
  }
  return [
    ...ranked(projects, (p) => p.name, query, 8).map((project) => ({ kind: 'project', group: 'projects', project }) as const),
    ...ranked(templates, (t) => `${t.name} ${t.description}`, query, 5).map((template) => ({ kind: 'template', group: 'templates', template }) as const),
    ...ranked(places, (p) => p.title, query, 5).map((place) => ({ kind: 'place', group: 'places', place }) as const),
  ];
}

/** Ctrl+K or ⌘K by the key's position (the K key whatever it types), without Alt or Shift. */
export function isQuickSearchKey(e: Pick<KeyboardEvent, 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>): boolean {
  return e.code === 'KeyK' && (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey;
}

/** Routes on which the key opens the search. */
export function quickSearchRoute(name: string | null | undefined): boolean {
  return name !== null && name !== undefined && ['projects', 'editor', 'photo-import', 'settings'].some((p) => name.startsWith(p));
}
