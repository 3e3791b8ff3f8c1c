// The client-wide projects store: which storage is in use, which project is current, automatic
// saving a short pause after every change, conflicts with saves made elsewhere, projects opened by
// link, and the version history. The document itself lives in the editor's document store (the
// core's session); this store only watches its version, so an edit costs no serialisation: the
// document is written once per save.
import { createStore, type Store } from '../canvas/store';
import { t } from '../i18n/messages';
import { ApiError, errorMessage } from './api';
import {
  BrokenDocument,
  type DraftReport,
  LocalStorageFull,
  type ProjectListEntry,
  type ProjectStorage,
  RevisionConflict,
  type SharedProjectInfo,
  type SharedProjectStore,
} from './project_stores';

/** The editor's document store as the projects store drives it. */
export interface DocumentHost {
  /** Shows a document in the editor: its history cleared, default names relabelled. */
  load(document: unknown): void;
  /** +1 on every replacement of the document; null while no editor holds the document loaded last. */
  version(): number | null;
  /** The current document. */
  document(): unknown;
  /** View only: the editor refuses every change. */
  setLocked(locked: boolean): void;
}

export type ConflictAnswer = 'overwrite' | 'theirs' | 'dismissed';

export interface ProjectsDependencies {
  host: DocumentHost;
  /** A new blank project with the names of the interface language. */
  newDocument(): unknown;
  /** The check report of an assistant's draft, or null when the core cannot build it. */
  draftReport?(document: unknown): DraftReport | null;
  /** The conflict dialog: overwrite, load theirs, or dismissed without a choice. */
  askConflict(): Promise<ConflictAnswer>;
  /** The page's local storage for the remembered current project. */
  storage?: () => Storage | undefined;
  /** Where the page says it is back online and when it is being left. */
  events?: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
  now?: () => number;
}

export type SaveStatus = 'idle' | 'saving' | 'error';

export interface ProjectsState {
  scope: string;
  kind: 'local' | 'server' | null;
  currentId: string | null;
  projects: ProjectListEntry[];
  readOnly: boolean;
  shared: SharedProjectInfo | null;
  status: SaveStatus;
  lastError: string | null;
  /** The blank project the visit started with: its id once stored, `unsaved` before. */
  fresh: string | null;
  revision: number;
  /** A conflict was dismissed: saving waits until the person chooses. */
  conflictPaused: boolean;
  /** Counted up by every init; work of an older one is dropped. */
  generation: number;
  /** The project's changes are not all stored. */
  unsaved: boolean;
}

export interface InitOptions {
  scope?: string;
  delayMs?: number;
  readOnly?: boolean;
}

const rememberedKey = (scope: string) => (scope === 'local' ? 'tarvel:current-project' : `tarvel:current-project:${scope}`);
/** Failed saves (server errors, the network) are tried again after 5 s, doubling up to a minute. */
const firstRetryMs = 5000;
const maxRetryMs = 60000;

type Rec = Record<string, unknown>;
const isRecord = (v: unknown): v is Rec => typeof v === 'object' && v !== null && !Array.isArray(v);
function metaName(document: unknown): string {
  const meta = isRecord(document) && isRecord(document.meta) ? document.meta : {};
  return typeof meta.name === 'string' ? meta.name : '';
}

function isServerOrNetworkFailure(error: unknown): boolean {
  if (error instanceof ApiError) return error.status >= 500;
  return !(error instanceof LocalStorageFull) && !(error instanceof RevisionConflict) && !(error instanceof BrokenDocument);
}

export class ProjectsStore {
  readonly state: Store<ProjectsState>;
  private storage: ProjectStorage | null = null;
  private sharedStore: SharedProjectStore | null = null;
  private delayMs = 500;
  private baselineVersion: number | null = null;
  private blankPending = false;
  private mcpDraft = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private retryMs = firstRetryMs;
  private running: Promise<void> | null = null;
  private again = false;
  private conflictOpen = false;
  private pausedRevision: number | null = null;
  private storingBlank: Promise<void> | null = null;
  private readonly now: () => number;

  constructor(private readonly deps: ProjectsDependencies) {
    this.now = deps.now ?? (() => Date.now());
    this.state = createStore<ProjectsState>({
      scope: 'local',
      kind: null,
      currentId: null,
      projects: [],
      readOnly: false,
      shared: null,
      status: 'idle',
      lastError: null,
      fresh: null,
      revision: 0,
      conflictPaused: false,
      generation: 0,
      unsaved: false,
    });
    const events = deps.events;
    events?.addEventListener('online', () => {
      if (this.unsaved() && this.get().status === 'error') void this.saveNow();
    });
    events?.addEventListener('pagehide', () => this.storeBeforeLeaving());
    events?.addEventListener('beforeunload', (event) => {
      // A server project cannot be written in the moment the page goes: the browser asks first.
      if (this.storage?.kind === 'local' && !this.get().shared) return;
      if (this.editable() && this.unsaved()) {
        event.preventDefault();
      }
    });
  }

  get(): ProjectsState {
    return this.state.get();
  }

  // Views re-render only when something they show changed: an edit alone changes `unsaved` once.
  private set(changes: Partial<ProjectsState>): void {
    this.state.set((s) => {
      const next = { ...s, ...changes, unsaved: this.unsaved() };
      const same = (Object.keys(next) as (keyof ProjectsState)[]).every((k) => Object.is(next[k], s[k]));
      return same ? s : next;
    });
  }

  kind(): 'local' | 'server' | null {
    return this.storage?.kind ?? null;
  }

  /** Whether the current document differs from the one last saved or loaded. */
  unsaved(): boolean {
    if (this.blankPending) return false;
    const v = this.deps.host.version();
    return v !== null && this.baselineVersion !== null && v !== this.baselineVersion;
  }

  private editable(): boolean {
    const s = this.get();
    return s.shared ? s.shared.canEdit : !s.readOnly;
  }

  // ---- storage and the current project ----

  async init(storage: ProjectStorage | null, options: InitOptions = {}): Promise<void> {
    await this.saveNow();
    const generation = this.get().generation + 1;
    const scope = options.scope ?? 'local';
    const readOnly = options.readOnly ?? false;
    this.cancelTimers();
    this.storage = storage;
    this.sharedStore = null;
    this.delayMs = options.delayMs ?? 500;
    this.baselineVersion = null;
    this.blankPending = false;
    this.mcpDraft = false;
    this.pausedRevision = null;
    this.state.set({
      scope,
      kind: storage?.kind ?? null,
      currentId: null,
      projects: [],
      readOnly,
      shared: null,
      status: 'idle',
      lastError: null,
      fresh: null,
      revision: 0,
      conflictPaused: false,
      generation,
      unsaved: false,
    });
    this.deps.host.setLocked(readOnly);
    await this.refresh();
    if (this.get().generation !== generation) return;
    const remembered = this.remembered(scope);
    const list = this.get().projects;
    const candidates = [...(remembered !== null ? [remembered] : []), ...list.map((p) => p.id).filter((id) => id !== remembered)];
    for (const id of candidates) {
      if (await this.openQuietly(id, generation)) return;
      if (this.get().generation !== generation) return;
    }
    if (!readOnly) this.startBlank(list.length === 0 && remembered === null);
  }

  /** Opens one project during init; a damaged one or a failing request moves on to the next. */
  private async openQuietly(id: string, generation: number): Promise<boolean> {
    try {
      return await this.openInternal(id, generation);
    } catch (error) {
      console.warn(`projects: project ${id} did not open:`, error);
      return false;
    }
  }

  private startBlank(fresh: boolean): void {
    this.blankPending = true;
    this.mcpDraft = false;
    this.showDocument(this.deps.newDocument());
    this.set({ currentId: null, revision: 0, fresh: fresh ? 'unsaved' : this.get().fresh });
  }

  async open(id: string, options: { skipSave?: boolean } = {}): Promise<boolean> {
    this.leaveLinkMode();
    if (!options.skipSave) await this.saveNow();
    return this.openInternal(id, this.get().generation);
  }

  private async openInternal(id: string, generation: number): Promise<boolean> {
    if (!this.storage) return false;
    const project = await this.storage.load(id);
    if (this.get().generation !== generation || !project) return false;
    this.blankPending = false;
    this.mcpDraft = project.mcpDraft === true;
    this.pausedRevision = null;
    this.showDocument(project.document);
    this.rememberCurrent(this.get().scope, id);
    this.set({ currentId: id, revision: project.revision, conflictPaused: false, lastError: null, status: 'idle' });
    this.sendReport();
    return true;
  }

  async create(document: unknown): Promise<string> {
    this.set({ fresh: null });
    this.leaveLinkMode();
    if (!this.storage) {
      const id = `draft-${this.now().toString(36)}`;
      this.blankPending = false;
      this.showDocument(document);
      this.set({ currentId: id, revision: 0 });
      return id;
    }
    if (this.get().readOnly) throw new Error(t('projects.store.readOnlyCreate'));
    await this.saveNow();
    const generation = this.get().generation;
    const project = await this.storage.create(document);
    if (this.get().generation !== generation) return project.id;
    this.blankPending = false;
    this.mcpDraft = project.mcpDraft === true;
    this.showDocument(project.document);
    this.rememberCurrent(this.get().scope, project.id);
    this.set({ currentId: project.id, revision: project.revision, status: 'idle', lastError: null });
    await this.refresh();
    return project.id;
  }

  /** Stores a still-pending blank project now. */
  async keepBlank(): Promise<void> {
    if (!this.blankPending || !this.storage || this.get().readOnly) return;
    if (!this.storingBlank) {
      this.storingBlank = this.storeBlank().finally(() => {
        this.storingBlank = null;
      });
    }
    await this.storingBlank;
  }

  // The blank project is created with what the editor shows now, without reloading it: the
  // person's undo history stays.
  private async storeBlank(): Promise<void> {
    const storage = this.storage;
    if (!storage) return;
    const generation = this.get().generation;
    const version = this.deps.host.version();
    const document = this.deps.host.document();
    this.blankPending = false;
    this.set({ status: 'saving' });
    try {
      const project = await storage.create(document);
      if (this.get().generation !== generation) return;
      this.baselineVersion = version;
      this.rememberCurrent(this.get().scope, project.id);
      const fresh = this.get().fresh === 'unsaved' ? project.id : this.get().fresh;
      this.set({ currentId: project.id, revision: project.revision, fresh, status: 'idle', lastError: null });
      await this.refresh();
      // Edits made while it was being created follow in the ordinary way.
      if (this.unsaved()) this.schedule(this.delayMs);
    } catch (error) {
      if (this.get().generation !== generation) return;
      this.blankPending = true;
      this.failed(error);
    }
  }

  async remove(id: string): Promise<void> {
    if (!this.storage) return;
    await this.storage.remove(id);
    await this.refresh();
    if (id !== this.get().currentId) return;
    this.forgetCurrent();
    const generation = this.get().generation;
    for (const entry of this.get().projects) {
      if (await this.openQuietly(entry.id, generation)) return;
    }
    this.set({ currentId: null });
    if (!this.get().readOnly) this.startBlank(false);
  }

  async refresh(): Promise<void> {
    if (!this.storage) {
      this.set({ projects: [] });
      return;
    }
    const generation = this.get().generation;
    const storage = this.storage;
    try {
      const projects = await storage.list();
      if (this.get().generation === generation && this.storage === storage) this.set({ projects });
    } catch (error) {
      console.warn('projects: the list did not load:', error);
    }
  }

  /** The current document for the current project, else the stored one. */
  async peek(id: string): Promise<unknown> {
    if (id === this.get().currentId && !this.get().shared) return this.deps.host.document();
    const project = await this.storage?.load(id);
    return project?.document ?? null;
  }

  /** The storage with a version history, while an own project is open. */
  history(): ProjectStorage | null {
    return this.storage?.versions && !this.get().shared ? this.storage : null;
  }

  rememberCurrent(scope: string, id: string): void {
    try {
      this.deps.storage?.()?.setItem(rememberedKey(scope), id);
    } catch {
      // Not remembered: the first listed project opens next time.
    }
  }

  private forgetCurrent(): void {
    try {
      this.deps.storage?.()?.removeItem(rememberedKey(this.get().scope));
    } catch {
      // Nothing remembered to forget.
    }
  }

  private remembered(scope: string): string | null {
    try {
      return this.deps.storage?.()?.getItem(rememberedKey(scope)) ?? null;
    } catch {
      return null;
    }
  }

  // ---- versions ----

  async restoreVersion(v: string | number): Promise<boolean> {
    const storage = this.storage;
    const id = this.get().currentId;
    if (!storage?.restore || id === null || this.get().readOnly) return false;
    await this.saveNow();
    const generation = this.get().generation;
    try {
      const project = await storage.restore(id, v, this.get().revision);
      if (this.get().generation !== generation || this.get().currentId !== id) return false;
      this.showDocument(project.document);
      this.pausedRevision = null;
      this.set({ revision: project.revision, lastError: null, status: 'idle', conflictPaused: false });
      await this.refresh();
      return true;
    } catch (error) {
      if (this.get().generation !== generation) return false;
      this.set({
        lastError:
          error instanceof RevisionConflict
            ? t('projects.store.restoreConflict')
            : t('projects.store.restoreFailed', { error: error instanceof Error ? error.message : String(error) }),
      });
      return false;
    }
  }

  // ---- projects opened by link ----

  async viewShared(info: SharedProjectInfo, store: SharedProjectStore): Promise<void> {
    await this.saveNow();
    this.sharedStore = store;
    this.pausedRevision = null;
    this.deps.host.setLocked(!info.canEdit);
    this.showDocument(info.document);
    this.set({ shared: info, revision: info.revision, status: 'idle', lastError: null, conflictPaused: false });
  }

  async leaveShared(): Promise<void> {
    if (!this.get().shared) return;
    await this.saveNow();
    this.leaveLinkMode();
    const generation = this.get().generation;
    const current = this.get().currentId;
    if (current !== null && (await this.openQuietly(current, generation))) return;
    for (const entry of this.get().projects) {
      if (await this.openQuietly(entry.id, generation)) return;
    }
    if (!this.get().readOnly) this.startBlank(false);
  }

  private leaveLinkMode(): void {
    if (!this.get().shared) return;
    this.sharedStore = null;
    this.deps.host.setLocked(this.get().readOnly);
    this.set({ shared: null });
  }

  // ---- automatic saving ----

  // Hands a document to the editor. Its version there is the baseline; an editor that loads it
  // later (the page mounts a new board) reports it through documentShown.
  private showDocument(document: unknown): void {
    this.deps.host.load(document);
    this.documentShown();
  }

  /** The editor now shows the document handed to it last: that version is the one stored. */
  documentShown(): void {
    const version = this.deps.host.version();
    this.baselineVersion = this.blankPending ? null : version;
    this.blankVersion = this.blankPending ? version : null;
    this.set({});
  }

  /** The editor's document changed (or a save ended): store it after the pause. */
  documentChanged(): void {
    if (!this.editable()) return;
    const version = this.deps.host.version();
    if (version === null) return;
    if (this.blankPending) {
      // A blank project is stored at its first change.
      if (this.blankVersion !== null && version !== this.blankVersion && !this.get().readOnly) void this.keepBlank();
      return;
    }
    if (!this.unsaved()) {
      this.set({});
      return;
    }
    this.set({});
    if (this.pausedRevision !== null) {
      void this.resolveConflict();
      return;
    }
    this.schedule(this.delayMs);
  }

  // The version a blank project was shown at: its first change is what stores it.
  private blankVersion: number | null = null;

  private schedule(ms: number): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.saveNow();
    }, ms);
  }

  private cancelTimers(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.timer = null;
    this.retryTimer = null;
    this.retryMs = firstRetryMs;
  }

  /** Stores pending changes now; resolves when nothing more is being saved. */
  saveNow(): Promise<void> {
    if (this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
    }
    if (this.running) {
      this.again = true;
      return this.running;
    }
    this.running = (async () => {
      try {
        do {
          this.again = false;
          await this.saveOnce();
        } while (this.again && this.unsaved());
      } finally {
        this.running = null;
      }
    })();
    return this.running;
  }

  private target(): { save: ProjectStorage['save']; id: string; own: boolean } | null {
    const s = this.get();
    if (s.shared && this.sharedStore) {
      const store = this.sharedStore;
      return s.shared.canEdit ? { save: (p) => store.save(p), id: s.shared.slug, own: false } : null;
    }
    if (this.storage && s.currentId !== null && !s.readOnly && !s.currentId.startsWith('draft-')) {
      const storage = this.storage;
      return { save: (p) => storage.save(p), id: s.currentId, own: true };
    }
    return null;
  }

  private async saveOnce(): Promise<void> {
    if (this.conflictOpen || this.pausedRevision !== null) return;
    if (this.storingBlank) await this.storingBlank;
    const target = this.target();
    if (!target || !this.unsaved()) return;
    const generation = this.get().generation;
    const version = this.deps.host.version();
    const document = this.deps.host.document();
    const statusBefore = this.get().status;
    this.set({ status: 'saving' });
    try {
      const saved = await target.save({ id: target.id, name: metaName(document), revision: this.get().revision, document });
      if (this.get().generation !== generation) return;
      if (!this.stillCurrent(target)) {
        this.set({ status: 'idle' });
        return;
      }
      this.baselineVersion = version;
      this.retryMs = firstRetryMs;
      if (this.retryTimer !== null) clearTimeout(this.retryTimer);
      this.retryTimer = null;
      this.set({ revision: saved.revision, status: 'idle', lastError: null });
      if (target.own) {
        void this.refresh();
        this.sendReport();
      }
    } catch (error) {
      if (this.get().generation !== generation) return;
      if (!this.stillCurrent(target)) {
        this.set({ status: 'idle' });
        return;
      }
      if (error instanceof RevisionConflict) {
        await this.conflictFlow(error.currentRevision, target);
      } else if (error instanceof ApiError && error.status === 429) {
        this.set({ status: statusBefore });
        this.scheduleRetry(Math.min(error.retryAfterS ?? 5, 60) * 1000);
      } else {
        this.failed(error);
      }
    }
  }

  private stillCurrent(target: { id: string; own: boolean }): boolean {
    const s = this.get();
    return target.own ? !s.shared && s.currentId === target.id : s.shared?.slug === target.id;
  }

  private scheduleRetry(ms: number): void {
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      if (this.unsaved()) void this.saveNow();
    }, ms);
  }

  private failed(error: unknown): void {
    const message =
      error instanceof ApiError ? (errorMessage(error, { fields: 'first' }) ?? error.message) : error instanceof Error ? error.message : String(error);
    this.set({ status: 'error', lastError: message });
    // The service or the network failed: try again later by itself, waiting longer each time.
    // Refusals (4xx) and a full local storage wait for the next change: the same save would fail.
    if (isServerOrNetworkFailure(error)) {
      this.scheduleRetry(this.retryMs);
      this.retryMs = Math.min(this.retryMs * 2, maxRetryMs);
    }
  }

  private async conflictFlow(revision: number, target: { id: string; own: boolean }): Promise<void> {
    const generation = this.get().generation;
    this.set({ status: 'idle' });
    this.conflictOpen = true;
    let answer: ConflictAnswer;
    try {
      answer = await this.deps.askConflict();
    } finally {
      this.conflictOpen = false;
    }
    if (this.get().generation !== generation || !this.stillCurrent(target)) return;
    if (answer === 'overwrite') {
      this.pausedRevision = null;
      this.set({ revision, conflictPaused: false, lastError: null });
      await this.saveOnce();
    } else if (answer === 'theirs') {
      this.pausedRevision = null;
      this.set({ conflictPaused: false, lastError: null });
      if (target.own) {
        await this.openInternal(target.id, generation);
      } else if (this.sharedStore) {
        const store = this.sharedStore;
        const info = await store.load();
        if (this.get().generation === generation && this.stillCurrent(target)) {
          this.sharedStore = store;
          this.deps.host.setLocked(!info.canEdit);
          this.showDocument(info.document);
          this.set({ shared: info, revision: info.revision });
        }
      }
    } else {
      // Dismissed: the person's work stays in the editor and nothing is saved until they choose,
      // at their next change or from the badge.
      this.pausedRevision = revision;
      this.set({ conflictPaused: true, status: 'error', lastError: t('projects.store.conflict.title') });
    }
  }

  /** Asks the conflict question again after it was dismissed (the badge, the next change). */
  async resolveConflict(): Promise<void> {
    const revision = this.pausedRevision;
    const target = this.target();
    if (revision === null || this.conflictOpen || !target) return;
    this.pausedRevision = null;
    await this.conflictFlow(revision, target);
  }

  // The page is going away. A local project is written at once (the pause would lose the last
  // edits); the service cannot be reached reliably now, so beforeunload asked the person first.
  private storeBeforeLeaving(): void {
    if (this.storage?.kind !== 'local' || this.get().shared || this.get().readOnly) return;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    if (this.blankPending) {
      const version = this.deps.host.version();
      if (version !== null && this.blankVersion !== null && version !== this.blankVersion) void this.keepBlank();
      return;
    }
    const id = this.get().currentId;
    if (id === null || !this.unsaved() || this.pausedRevision !== null) return;
    const version = this.deps.host.version();
    const document = this.deps.host.document();
    // The local store writes before its first await: the entry is in storage when this returns.
    void this.storage.save({ id, name: metaName(document), revision: this.get().revision, document }).then(
      () => {
        this.baselineVersion = version;
        this.set({});
      },
      (error: unknown) => this.failed(error),
    );
  }

  private sendReport(): void {
    const s = this.get();
    const storage = this.storage;
    if (!this.mcpDraft || s.readOnly || s.shared || !storage?.reportCheck || s.currentId === null || !this.deps.draftReport) return;
    const report = this.deps.draftReport(this.deps.host.document());
    if (report) storage.reportCheck(s.currentId, s.revision, report).catch(() => undefined);
  }
}
