// Where projects live: this browser's local storage, an organisation on the online service, or one
// project opened by link. Every document that comes in passes the core's reader before anyone
// uses it; what the reader refuses never reaches the editor.
import { t } from '../i18n/messages';
import { ApiError } from './api';
import { projects as projectsApi, shared as sharedApi } from './endpoints';

export interface StoredProject {
  id: string;
  name: string;
  /** 0 for a new local project. */
  revision: number;
  document: unknown;
  updatedAt?: string;
  /** The service marks the project as a draft an assistant made. */
  mcpDraft?: boolean;
}

export interface ProjectListEntry {
  id: string;
  name: string;
  updatedAt: string | null;
  /** Local storage only: the document's `meta.projectType`. */
  projectType?: string;
}

export interface ProjectVersionEntry {
  id: string | number;
  revision: number;
  name: string;
  savedAt: string;
  savedBy: string | null;
}

export interface ProjectVersions {
  versions: ProjectVersionEntry[];
  /** Older versions the service does not show. */
  hidden: number;
  /** How many days of history the service keeps, when it says. */
  days: number | null;
}

export interface SharedProjectInfo {
  slug: string;
  name: string;
  author: string | null;
  updatedAt: string | null;
  canEdit: boolean;
  features?: Record<string, unknown>;
  revision: number;
  document: unknown;
}

export interface DraftReport {
  diagnostics: { code: string; level: string; message: string }[];
  dead_lines: { id: string; name: string }[];
}

/** A save refused because someone saved a newer revision first. */
export class RevisionConflict extends Error {
  readonly currentRevision: number;
  constructor(currentRevision: number) {
    super(t('projects.store.revisionConflict', { n: currentRevision }));
    this.name = 'RevisionConflict';
    this.currentRevision = currentRevision;
  }
}

/** The core's reader as the stores use it: the document as the core read it, or its refusal. */
export interface DocumentReader {
  /** A document kept on this machine. */
  readLocal(document: unknown): { ok: true; document: unknown } | { ok: false; error: string };
  /** A document the service sent: refusals read "The project document on the server is damaged: …". */
  readServer(document: unknown): { ok: true; document: unknown } | { ok: false; error: string };
}

/** The service's document could not be read: the load fails with the reader's words. */
export class BrokenDocument extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'BrokenDocument';
  }
}

export interface ProjectSave {
  id: string;
  name: string;
  revision: number;
  document: unknown;
}

export interface ProjectStorage {
  readonly kind: 'local' | 'server';
  create(document: unknown): Promise<StoredProject>;
  load(id: string): Promise<StoredProject | null>;
  save(project: ProjectSave): Promise<{ revision: number; updatedAt?: string }>;
  list(): Promise<ProjectListEntry[]>;
  remove(id: string): Promise<void>;
  versions?(id: string): Promise<ProjectVersions>;
  version?(id: string, v: string | number): Promise<unknown>;
  restore?(id: string, v: string | number, revision: number): Promise<StoredProject>;
  reportCheck?(id: string, revision: number, report: DraftReport): Promise<void>;
}

type Rec = Record<string, unknown>;
const isRecord = (v: unknown): v is Rec => typeof v === 'object' && v !== null && !Array.isArray(v);
const metaOf = (document: unknown): Rec => (isRecord(document) && isRecord(document.meta) ? document.meta : {});
const metaName = (document: unknown): string | undefined => {
  const name = metaOf(document).name;
  return typeof name === 'string' && name !== '' ? name : undefined;
};

/** A 409 whose body names the current revision is a conflict; anything else stays as it was. */
function conflictOf(error: unknown): unknown {
  if (error instanceof ApiError && error.status === 409 && isRecord(error.body) && typeof error.body.revision === 'number') {
    return new RevisionConflict(error.body.revision);
  }
  return error;
}

// ---- this browser ----

export const localKeyPrefix = 'tarvel:project:';

/** Storage failures of the browser: a full quota is told apart from the rest. */
export class LocalStorageFull extends Error {
  constructor() {
    super(t('projects.store.storageFull'));
    this.name = 'LocalStorageFull';
  }
}

function isQuotaError(error: unknown): boolean {
  if (!(error instanceof Error) && !(typeof DOMException !== 'undefined' && error instanceof DOMException)) return false;
  const e = error as { name?: string; code?: number };
  return e.name === 'QuotaExceededError' || e.name === 'NS_ERROR_DOM_QUOTA_REACHED' || e.code === 22 || e.code === 1014;
}

export interface LocalStoreOptions {
  reader: DocumentReader;
  /** The page's local storage (a stand-in in tests). */
  storage?: () => Storage | undefined;
  now?: () => Date;
  newId?: () => string;
  /** Told when the storage cannot be read at all, so the page can say so. */
  onUnreadable?: (error: unknown) => void;
}

/** Projects in this browser's local storage, one entry per project. */
export class LocalProjectStore implements ProjectStorage {
  readonly kind = 'local' as const;
  private readonly storage: () => Storage | undefined;
  private readonly now: () => Date;
  private readonly newId: () => string;

  constructor(private readonly options: LocalStoreOptions) {
    this.storage = options.storage ?? (() => globalThis.localStorage);
    this.now = options.now ?? (() => new Date());
    this.newId = options.newId ?? (() => globalThis.crypto.randomUUID());
  }

  async create(document: unknown): Promise<StoredProject> {
    const project: StoredProject = { id: this.newId(), name: metaName(document) ?? '', revision: 0, document };
    const saved = await this.save(project);
    return { ...project, updatedAt: saved.updatedAt };
  }

  async load(id: string): Promise<StoredProject | null> {
    return this.readEntry(localKeyPrefix + id)?.project ?? null;
  }

  async save(project: ProjectSave): Promise<{ revision: number; updatedAt?: string }> {
    const updatedAt = this.now().toISOString();
    const text = JSON.stringify({ id: project.id, name: project.name, revision: project.revision, document: project.document, updatedAt });
    const storage = this.storage();
    if (!storage) throw new LocalStorageFull();
    try {
      storage.setItem(localKeyPrefix + project.id, text);
    } catch (error) {
      if (isQuotaError(error)) throw new LocalStorageFull();
      throw error;
    }
    return { revision: project.revision, updatedAt };
  }

  async list(): Promise<ProjectListEntry[]> {
    let keys: string[];
    try {
      const storage = this.storage();
      if (!storage) throw new Error('no local storage');
      keys = [];
      for (let i = 0; i < storage.length; i++) {
        const key = storage.key(i);
        if (key?.startsWith(localKeyPrefix)) keys.push(key);
      }
    } catch (error) {
      console.warn("projects: the browser's storage cannot be read:", error);
      this.options.onUnreadable?.(error);
      return [];
    }
    const entries: ProjectListEntry[] = [];
    for (const key of keys) {
      const entry = this.readEntry(key, false);
      if (!entry) continue;
      const type = metaOf(entry.project.document).projectType;
      entries.push({
        id: entry.project.id,
        name: entry.project.name,
        updatedAt: entry.project.updatedAt ?? null,
        ...(typeof type === 'string' ? { projectType: type } : {}),
      });
    }
    // Newest first by the stored text; entries without a time go last.
    entries.sort((a, b) => (a.updatedAt === b.updatedAt ? 0 : a.updatedAt === null ? 1 : b.updatedAt === null ? -1 : a.updatedAt < b.updatedAt ? 1 : -1));
    return entries;
  }

  async remove(id: string): Promise<void> {
    try {
      this.storage()?.removeItem(localKeyPrefix + id);
    } catch {
      // Unreadable storage holds nothing to remove.
    }
  }

  /**
   * One entry, or none when it is missing or unreadable. A damaged entry is skipped and left as
   * it is: someone may still recover it by hand. `read` false skips the core's reader (lists).
   */
  private readEntry(key: string, read = true): { project: StoredProject } | null {
    let text: string | null;
    try {
      text = this.storage()?.getItem(key) ?? null;
    } catch {
      return null;
    }
    if (text === null) return null;
    let value: unknown;
    try {
      value = JSON.parse(text);
    } catch {
      return null;
    }
    if (!isRecord(value) || !isRecord(value.document)) return null;
    const id = key.slice(localKeyPrefix.length);
    let document: unknown = value.document;
    if (read) {
      const answer = this.options.reader.readLocal(document);
      if (!answer.ok) return null;
      document = answer.document;
    }
    const stored = typeof value.name === 'string' ? value.name : '';
    return {
      project: {
        id,
        name: metaName(value.document) ?? stored,
        revision: typeof value.revision === 'number' ? value.revision : 0,
        document,
        ...(typeof value.updatedAt === 'string' ? { updatedAt: value.updatedAt } : {}),
      },
    };
  }
}

// ---- an organisation on the service ----

function serverProject(raw: unknown, reader: DocumentReader, fallbackDocument?: unknown): StoredProject {
  const r = isRecord(raw) ? raw : {};
  const document = r.document === undefined || r.document === null ? fallbackDocument : r.document;
  const answer = reader.readServer(document);
  if (!answer.ok) throw new BrokenDocument(answer.error);
  return {
    id: String(r.id),
    name: typeof r.name === 'string' ? r.name : '',
    revision: typeof r.revision === 'number' ? r.revision : 0,
    document: answer.document,
    ...(typeof r.updated_at === 'string' ? { updatedAt: r.updated_at } : {}),
    mcpDraft: r.mcp_draft === true,
  };
}

/** The projects of one organisation on the service, with their history. */
export class ServerProjectStore implements ProjectStorage {
  readonly kind = 'server' as const;

  constructor(
    readonly org: string,
    private readonly reader: DocumentReader,
  ) {}

  async create(document: unknown): Promise<StoredProject> {
    const answer = await projectsApi.create(this.org, metaName(document) ?? '', document);
    return serverProject(answer, this.reader, document);
  }

  async load(id: string): Promise<StoredProject | null> {
    try {
      return serverProject(await projectsApi.get(this.org, id), this.reader);
    } catch (error) {
      if (error instanceof ApiError && error.status === 404) return null;
      throw error;
    }
  }

  async save(project: ProjectSave): Promise<{ revision: number; updatedAt?: string }> {
    try {
      const answer = await projectsApi.save(this.org, project.id, project.document, project.revision);
      return { revision: Number(answer.revision), ...(typeof answer.updated_at === 'string' ? { updatedAt: answer.updated_at } : {}) };
    } catch (error) {
      throw conflictOf(error);
    }
  }

  async list(): Promise<ProjectListEntry[]> {
    const list = await projectsApi.list(this.org);
    return list.map((p) => ({ id: String(p.id), name: p.name, updatedAt: typeof p.updated_at === 'string' ? p.updated_at : null }));
  }

  async remove(id: string): Promise<void> {
    try {
      await projectsApi.remove(this.org, id);
    } catch (error) {
      if (error instanceof ApiError && error.status === 404) return;
      throw error;
    }
  }

  async versions(id: string): Promise<ProjectVersions> {
    const answer = await projectsApi.versions(this.org, id);
    const meta = answer.meta ?? {};
    return {
      versions: answer.data.map((v) => ({
        id: v.id,
        revision: v.revision,
        name: v.name,
        savedAt: v.saved_at,
        savedBy: typeof v.saved_by === 'string' ? v.saved_by : null,
      })),
      hidden: typeof meta.hidden === 'number' ? meta.hidden : 0,
      days: typeof meta.history_days === 'number' ? meta.history_days : null,
    };
  }

  async version(id: string, v: string | number): Promise<unknown> {
    const answer = await projectsApi.version(this.org, id, v);
    const read = this.reader.readServer(answer.document);
    if (!read.ok) throw new BrokenDocument(read.error);
    return read.document;
  }

  async restore(id: string, v: string | number, revision: number): Promise<StoredProject> {
    try {
      return serverProject(await projectsApi.restore(this.org, id, v, revision), this.reader);
    } catch (error) {
      throw conflictOf(error);
    }
  }

  async reportCheck(id: string, revision: number, report: DraftReport): Promise<void> {
    await projectsApi.reportCheck(this.org, id, revision, report as unknown as Record<string, unknown>);
  }
}

// ---- one project opened by link ----

/** A project opened by its share link: read it, and save it when the link lets its holder edit. */
export class SharedProjectStore {
  constructor(
    readonly slug: string,
    private readonly reader: DocumentReader,
  ) {}

  async load(): Promise<SharedProjectInfo> {
    const raw = (await sharedApi.get(this.slug)) as Rec;
    const read = this.reader.readServer(raw.document);
    if (!read.ok) throw new BrokenDocument(read.error);
    return {
      slug: this.slug,
      name: typeof raw.name === 'string' ? raw.name : '',
      author: typeof raw.author === 'string' ? raw.author : null,
      updatedAt: typeof raw.updated_at === 'string' ? raw.updated_at : null,
      canEdit: raw.can_edit === true,
      ...(isRecord(raw.features) ? { features: raw.features } : {}),
      revision: typeof raw.revision === 'number' ? raw.revision : 0,
      document: read.document,
    };
  }

  async save(project: ProjectSave): Promise<{ revision: number; updatedAt?: string }> {
    try {
      const answer = await sharedApi.save(this.slug, project.document, project.revision);
      return { revision: Number(answer.revision), ...(typeof answer.updated_at === 'string' ? { updatedAt: answer.updated_at } : {}) };
    } catch (error) {
      throw conflictOf(error);
    }
  }
}
