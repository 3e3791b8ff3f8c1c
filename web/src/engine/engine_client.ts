// The editor's side of the engine: EngineClient runs the engine on a module worker;
// InlineEngineClient runs it on the page's own thread where workers are not available. Both offer
// the same interface and the same messages.
import type { CoreModuleOptions, LivePanelReadingsJson, ScenarioEventJson, SceneDeltaJson } from 'tarvel-core';

import { loadEngineFactory } from './engine_core';
import { createEngineHandler, realTimers, type EngineHandler, type Timers } from './engine_handler';
import type { EngineAnswer, EngineCommand, EngineRequest, LiveClick, LoadOptions, Snapshot, StartState } from './protocol';

export type SnapshotListener = (snapshot: Snapshot) => void;
export type LooksListener = (looks: SceneDeltaJson) => void;
export type StartStateListener = (state: StartState) => void;
export type PanelListener = (readings: LivePanelReadingsJson) => void;
export type RecordedListener = (events: ScenarioEventJson[]) => void;

export interface EngineConnection {
  load(doc: unknown, options?: LoadOptions): void;
  dispatch(command: EngineCommand): void;
  play(speed: number): void;
  pause(): void;
  /** Adds a listener for every snapshot; returns the function that removes it. */
  onSnapshot(listener: SnapshotListener): () => void;
  /**
   * Asks for the board's live looks after every snapshot (worded in `locale`), or stops them. While
   * looks are on, snapshots reach onSnapshot only with `snapshots`.
   */
  setLooks(on: boolean, wireStyle: string, locale: string, snapshots?: boolean): void;
  /** Adds a listener for the live looks; returns the function that removes it. */
  onLooks(listener: LooksListener): () => void;
  /** A click on the board in Live; what it switches may come back as a start state to remember. */
  click(click: LiveClick): void;
  onStartState(listener: StartStateListener): () => void;
  /** Whether the panel's readings carry the remote's chips (the compact layout's deck). */
  setDeck(on: boolean): void;
  /** The probes to read after every snapshot; their cards come with the panel's readings. */
  setProbes(probes: { target: string; kind: string }[]): void;
  /** Adds a listener for the side panel's readings, posted after each snapshot's looks. */
  onPanel(listener: PanelListener): () => void;
  /** Starts or stops recording dispatched commands; stopping answers through onRecorded. */
  record(on: boolean): void;
  onRecorded(listener: RecordedListener): () => void;
  /** The right-click menu of an element in Live, from the engine's current snapshot. */
  liveMenu(target: { id: string; kind: string }, probed: boolean): Promise<{ title?: string; items: unknown[] }>;
  dispose(): void;
}

/** What the client needs of a worker (a Worker, or a stand-in in tests). */
export interface WorkerPort {
  postMessage(message: EngineRequest): void;
  onmessage: ((event: MessageEvent<EngineAnswer>) => void) | null;
  terminate(): void;
}

abstract class ListeningClient implements EngineConnection {
  private listeners = new Set<SnapshotListener>();
  private looksListeners = new Set<LooksListener>();
  private startStateListeners = new Set<StartStateListener>();
  private panelListeners = new Set<PanelListener>();
  private recordedListeners = new Set<RecordedListener>();
  private menus = new Map<number, (menu: { title?: string; items: unknown[] }) => void>();
  private menuSerial = 0;

  protected abstract send(message: EngineRequest): void;
  abstract dispose(): void;

  protected receive(answer: EngineAnswer): void {
    if (answer.type === 'snapshot') {
      for (const listener of [...this.listeners]) listener(answer.snapshot);
    } else if (answer.type === 'looks') {
      for (const listener of [...this.looksListeners]) listener(answer);
    } else if (answer.type === 'panel') {
      for (const listener of [...this.panelListeners]) listener(answer);
    } else if (answer.type === 'menu') {
      this.menus.get(answer.serial)?.(answer.menu);
      this.menus.delete(answer.serial);
    } else if (answer.type === 'recorded') {
      for (const listener of [...this.recordedListeners]) listener(answer.events);
    } else if (answer.type === 'startState') {
      for (const listener of [...this.startStateListeners]) listener(answer);
    } else if (answer.type === 'error') {
      console.error('[simulation]', answer.message);
    }
  }

  protected dropListeners(): void {
    this.listeners.clear();
    this.looksListeners.clear();
    this.startStateListeners.clear();
    this.panelListeners.clear();
    this.recordedListeners.clear();
    this.menus.clear();
  }

  load(doc: unknown, options: LoadOptions = {}): void {
    // The engine gets its own copy: later edits reach it only through the next load.
    this.send({ type: 'load', doc: structuredClone(doc), options });
  }
  dispatch(command: EngineCommand): void {
    this.send({ type: 'dispatch', command });
  }
  play(speed: number): void {
    this.send({ type: 'play', speed });
  }
  pause(): void {
    this.send({ type: 'pause' });
  }
  onSnapshot(listener: SnapshotListener): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }
  setLooks(on: boolean, wireStyle: string, locale: string, snapshots?: boolean): void {
    this.send({ type: 'looks', on, wireStyle, locale, snapshots });
  }
  onLooks(listener: LooksListener): () => void {
    this.looksListeners.add(listener);
    return () => {
      this.looksListeners.delete(listener);
    };
  }
  click(click: LiveClick): void {
    this.send({ type: 'click', click });
  }
  setProbes(probes: { target: string; kind: string }[]): void {
    this.send({ type: 'probes', probes });
  }
  setDeck(on: boolean): void {
    this.send({ type: 'deck', on });
  }
  onStartState(listener: StartStateListener): () => void {
    this.startStateListeners.add(listener);
    return () => {
      this.startStateListeners.delete(listener);
    };
  }
  liveMenu(target: { id: string; kind: string }, probed: boolean): Promise<{ title?: string; items: unknown[] }> {
    const serial = ++this.menuSerial;
    return new Promise((resolve) => {
      this.menus.set(serial, resolve);
      this.send({ type: 'menu', serial, target, probed });
    });
  }
  record(on: boolean): void {
    this.send({ type: 'record', on });
  }
  onRecorded(listener: RecordedListener): () => void {
    this.recordedListeners.add(listener);
    return () => {
      this.recordedListeners.delete(listener);
    };
  }
  onPanel(listener: PanelListener): () => void {
    this.panelListeners.add(listener);
    return () => {
      this.panelListeners.delete(listener);
    };
  }
}

export class EngineClient extends ListeningClient {
  private worker: WorkerPort;

  constructor(worker?: WorkerPort) {
    super();
    this.worker =
      worker ?? (new Worker(new URL('./engine.worker.ts', import.meta.url), { type: 'module' }) as unknown as WorkerPort);
    this.worker.onmessage = (event) => this.receive(event.data);
  }

  protected send(message: EngineRequest): void {
    this.worker.postMessage(message);
  }

  dispose(): void {
    this.worker.onmessage = null;
    this.worker.terminate();
    this.dropListeners();
  }
}

export class InlineEngineClient extends ListeningClient {
  private handler: EngineHandler | null = null;
  private waiting: EngineRequest[] = [];
  private disposed = false;

  constructor(options?: { core?: CoreModuleOptions; timers?: Timers }) {
    super();
    loadEngineFactory(options?.core)
      .then((createEngine) => {
        if (this.disposed) return;
        // Answers go out on a later turn, as they would from a worker.
        const handler = createEngineHandler(
          createEngine(),
          (answer) => queueMicrotask(() => this.receive(answer)),
          options?.timers ?? realTimers,
        );
        this.handler = handler;
        for (const message of this.waiting.splice(0)) handler.onMessage(message);
      })
      .catch((error: unknown) => console.error('[simulation]', error instanceof Error ? error.message : String(error)));
  }

  protected send(message: EngineRequest): void {
    if (this.disposed) return;
    if (this.handler) this.handler.onMessage(message);
    else this.waiting.push(message);
  }

  dispose(): void {
    this.disposed = true;
    this.handler?.dispose();
    this.handler = null;
    this.dropListeners();
  }
}

/** A client on a worker when the page can start one, else on the page's own thread. */
export function createEngineClient(): EngineConnection {
  return typeof Worker === 'function' ? new EngineClient() : new InlineEngineClient();
}
