// The palette's favourites: a JSON list of catalog slugs in local storage. Anything unreadable
// (missing, not JSON, not a list) reads as no favourites; entries that are not texts are dropped.
import { readPreference, writePreference } from '../../canvas/store';

export const favoritesKey = 'tarvel:favorites';

export function parseFavorites(text: string | null): string[] {
  if (!text) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const out: string[] = [];
  for (const v of value) if (typeof v === 'string' && v && !out.includes(v)) out.push(v);
  return out;
}

/** Stars or unstars a slug: a new favourite goes to the end of the list. */
export function toggleFavorite(list: readonly string[], slug: string): string[] {
  return list.includes(slug) ? list.filter((s) => s !== slug) : [...list, slug];
}

export function readFavorites(): string[] {
  return parseFavorites(readPreference(favoritesKey));
}

export function writeFavorites(list: readonly string[]): void {
  writePreference(favoritesKey, JSON.stringify(list));
}
