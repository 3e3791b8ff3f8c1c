// Projects made without an account go to the account when someone who may edit signs in: every
// non-empty one into an empty personal organisation, else only the one being worked on. Moved ids
// are remembered so that nothing moves twice; batches run one after another.
import type { ProjectStorage } from './project_stores';

export const movedKey = 'tarvel:moved-to-server';
export const signingInKey = 'tarvel:guest-signing-in';

export interface MoveDependencies {
  local: Pick<ProjectStorage, 'list' | 'load'>;
  server: Pick<ProjectStorage, 'list' | 'create'>;
  /** A person put something on the board (the core decides). */
  hasContent(document: unknown): boolean;
  storage(): Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | undefined;
  /** The organisation is the personal one. */
  personal: boolean;
}

export interface MoveResult {
  /** Local id → the id on the service. */
  moved: Map<string, string>;
  /** The id on the service that should open: the worked-on project's, else the first moved. */
  current: string | null;
}

function readList(storage: MoveDependencies['storage'], key: string): string[] {
  try {
    const raw = storage()?.getItem(key);
    const parsed = raw ? (JSON.parse(raw) as unknown) : [];
    return Array.isArray(parsed) ? parsed.filter((x): x is string => typeof x === 'string') : [];
  } catch {
    return [];
  }
}

function readText(storage: MoveDependencies['storage'], key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Remembers the local project a guest works on as they go to sign in. */
export function rememberSigningIn(storage: Pick<Storage, 'setItem'> | undefined, localId: string): void {
  try {
    storage?.setItem(signingInKey, localId);
  } catch {
    // Not remembered: only an empty personal organisation takes the projects then.
  }
}

async function moveBatch(deps: MoveDependencies): Promise<MoveResult> {
  const result: MoveResult = { moved: new Map(), current: null };
  const already = new Set(readList(deps.storage, movedKey));
  const working = readText(deps.storage, signingInKey);
  const everything = deps.personal && (await deps.server.list()).length === 0;
  const listed = (await deps.local.list()).map((p) => p.id).filter((id) => !already.has(id));
  const wanted = everything ? listed : listed.filter((id) => id === working);
  // The project being worked on moves first.
  wanted.sort((a, b) => (a === working ? -1 : b === working ? 1 : 0));
  for (const id of wanted) {
    const project = await deps.local.load(id);
    if (!project || !deps.hasContent(project.document)) continue;
    const created = await deps.server.create(project.document);
    result.moved.set(id, created.id);
    already.add(id);
    try {
      deps.storage()?.setItem(movedKey, JSON.stringify([...already]));
    } catch {
      // Without the record the project could move again at the next sign-in; nothing is lost.
    }
  }
  try {
    deps.storage()?.removeItem(signingInKey);
  } catch {
    // The marker stays; it names a project already recorded as moved.
  }
  result.current = (working !== null ? result.moved.get(working) : undefined) ?? [...result.moved.values()][0] ?? null;
  return result;
}

let queue: Promise<unknown> = Promise.resolve();

/** Moves one batch after any batch still running. */
export function moveGuestProjects(deps: MoveDependencies): Promise<MoveResult> {
  const next = queue.catch(() => undefined).then(() => moveBatch(deps));
  queue = next;
  return next;
}
