// Where Live starts from on a view-only project. Such a project cannot take the positions switched
// in Live as an edit, so this browser keeps them, per project (or per share link), and sets them on
// the document whenever it is opened or handed to the engine. Merging and setting are the core's.
import type { Session } from 'tarvel-core';

import { editorDocument, projectsStore } from '../service/projects_client';

const prefix = 'tarvel:live-start:';

/** The storage key of the open project: `p:` and the share slug for a link project, else its id. */
export function startPositionsKey(): string | null {
  const s = projectsStore()?.get();
  if (!s) return null;
  if (s.shared) return `${prefix}p:${s.shared.slug}`;
  return s.currentId !== null ? prefix + s.currentId : null;
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function kept(key: string): string {
  try {
    return storage()?.getItem(key) ?? '{}';
  } catch {
    return '{}';
  }
}

/**
 * On a view-only project: merges `added` ({devices?, appliances?, switches?}) into what this
 * browser keeps and sets the result on the document. False when the project may be edited (the
 * positions then go through the command) or has no key to keep them under.
 */
export function keepStartPositions(session: Session, added: Record<string, Record<string, string>> = {}): boolean {
  if (!editorDocument.locked()) return false;
  const key = startPositionsKey();
  if (key === null) return false;
  const merged = session.keepStartStates(kept(key), JSON.stringify(added));
  if (Object.keys(added).length > 0) {
    try {
      storage()?.setItem(key, merged);
    } catch {
      // Full or blocked storage: the positions hold for this visit only.
    }
  }
  return true;
}
