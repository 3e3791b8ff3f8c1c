// What the projects page shows of each stored project: the search over names, when it was last
// changed in words, and the board thumbnails, fetched a few at a time and kept for a while.
import type { ProjectListEntry } from './project_stores';

/** Projects whose name holds the query, whatever the case. */
export function filterProjects(list: ProjectListEntry[], query: string): ProjectListEntry[] {
  const q = query.trim().toLocaleLowerCase();
  if (q === '') return list;
  return list.filter((p) => p.name.toLocaleLowerCase().includes(q));
}

export type WhenLabel =
  | { key: 'projects.page.when.justNow' }
  | { key: 'projects.page.when.minutesAgo'; n: number }
  | { key: 'projects.page.when.today'; time: string }
  | { key: 'projects.page.when.longAgo' }
  | { date: string };

/** The last change: just now, minutes ago, today at a time, a date, or long ago when unknown. */
export function whenLabel(updatedAt: string | null, now: Date, locale: string): WhenLabel {
  const at = updatedAt === null ? Number.NaN : Date.parse(updatedAt);
  if (Number.isNaN(at)) return { key: 'projects.page.when.longAgo' };
  const ms = now.getTime() - at;
  if (ms < 60_000) return { key: 'projects.page.when.justNow' };
  if (ms < 3_600_000) return { key: 'projects.page.when.minutesAgo', n: Math.floor(ms / 60_000) };
  const then = new Date(at);
  if (then.toDateString() === now.toDateString()) {
    return { key: 'projects.page.when.today', time: then.toLocaleTimeString(locale, { hour: '2-digit', minute: '2-digit' }) };
  }
  return { date: then.toLocaleDateString(locale, { day: 'numeric', month: 'short', year: 'numeric' }) };
}

export type Thumbnail = { state: 'loading' } | { state: 'ready'; document: unknown } | { state: 'missing' };

const thumbnailCacheSize = 120;
const thumbnailsAtOnce = 4;

/**
 * Thumbnails of a list's projects. Documents come from `peek`, at most four at a time and the
 * current project first; fetched ones are kept (120 at most, the oldest out) by id and last change,
 * except the current project's, which changes while it is open. A new list abandons the fetches of
 * the one before.
 */
export class ThumbnailLoader {
  private readonly cache = new Map<string, unknown>();
  private shown = new Map<string, Thumbnail>();
  private round = 0;

  constructor(
    private readonly peek: (id: string) => Promise<unknown>,
    private readonly onChange: (thumbnails: ReadonlyMap<string, Thumbnail>) => void,
  ) {}

  show(list: ProjectListEntry[], currentId: string | null): void {
    const round = ++this.round;
    this.shown = new Map();
    const queue: ProjectListEntry[] = [];
    for (const p of list) {
      const cached = p.id === currentId ? undefined : this.cache.get(cacheKey(p));
      if (cached !== undefined) {
        this.shown.set(p.id, { state: 'ready', document: cached });
      } else {
        this.shown.set(p.id, { state: 'loading' });
        if (p.id === currentId) queue.unshift(p);
        else queue.push(p);
      }
    }
    this.onChange(this.shown);
    const next = async (): Promise<void> => {
      for (let p = queue.shift(); p && round === this.round; p = queue.shift()) {
        let document: unknown = null;
        try {
          document = await this.peek(p.id);
        } catch {
          document = null;
        }
        // A newer list took over: what this one fetched is of no use.
        if (round !== this.round) return;
        if (document === null || document === undefined) {
          this.shown.set(p.id, { state: 'missing' });
        } else {
          this.shown.set(p.id, { state: 'ready', document });
          if (p.id !== currentId) this.remember(cacheKey(p), document);
        }
        this.shown = new Map(this.shown);
        this.onChange(this.shown);
      }
    };
    for (let i = 0; i < thumbnailsAtOnce; i++) void next();
  }

  private remember(key: string, document: unknown): void {
    this.cache.delete(key);
    this.cache.set(key, document);
    while (this.cache.size > thumbnailCacheSize) {
      const oldest = this.cache.keys().next().value;
      if (oldest === undefined) break;
      this.cache.delete(oldest);
    }
  }
}

const cacheKey = (p: ProjectListEntry) => `${p.id}\n${p.updatedAt ?? ''}`;
