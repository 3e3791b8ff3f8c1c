// The editor's document store as the projects store sees it. The editor page makes a core session
// for each document it is handed and attaches it here; until then the document handed over is the
// current one and has no version yet.
import type { Session, SessionStateJson } from 'tarvel-core';

import { createStore, type Store } from '../canvas/store';
import type { DocumentHost } from './projects';

export interface ShownDocument {
  /** The document to open, as the core read it. */
  document: unknown;
  /** Counted up on every hand-over: the page opens a new session for each. */
  serial: number;
}

export interface EditorDocument extends DocumentHost {
  readonly shown: Store<ShownDocument | null>;
  locked(): boolean;
  /** The page's session now holds the document shown last; the answer detaches it. */
  attach(session: Session, onShown: () => void): () => void;
}

export function createEditorDocument(): EditorDocument {
  const shown = createStore<ShownDocument | null>(null);
  let session: Session | null = null;
  // What a session held when the page let it go: the store may still save it.
  let left: { version: number; document: unknown } | null = null;
  let locked = false;
  return {
    shown,
    load(document) {
      session = null;
      left = null;
      shown.set((current) => ({ document, serial: (current?.serial ?? 0) + 1 }));
    },
    version() {
      // The session's version counter: compared, never the document's text.
      if (session) return (JSON.parse(session.state()) as SessionStateJson).version;
      return left?.version ?? null;
    },
    document() {
      if (session) return JSON.parse(session.document()) as unknown;
      return left ? left.document : (shown.get()?.document ?? null);
    },
    setLocked(next) {
      locked = next;
      session?.setLocked(next);
    },
    locked: () => locked,
    attach(next, onShown) {
      session = next;
      left = null;
      next.setLocked(locked);
      onShown();
      return () => {
        if (session !== next) return;
        // What the editor held stays the current document until the next one is handed over.
        const held = { version: (JSON.parse(next.state()) as SessionStateJson).version, document: JSON.parse(next.document()) as unknown };
        left = held;
        session = null;
        shown.set((current) => (current ? { ...current, document: held.document } : current));
      };
    },
  };
}
