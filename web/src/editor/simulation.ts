// The simulation as the page drives it in Live: which engine runs the board, whether its clock
// runs and how fast, the side panel's latest readings and the journal. The engine computes; this
// store only forwards the page's commands and keeps what came back.
import type { DesignCheckJson, LivePanelReadingsJson, ScenarioEventJson } from 'tarvel-core';

import { createStore, type Store } from '../canvas/store';
import type { EngineConnection } from '../engine/engine_client';
import type { EngineCommand } from '../engine/protocol';

export const speeds = [1, 10, 60, 600] as const;
export type Speed = (typeof speeds)[number];

/** Noon: a board with solar strings starts Live in full sun. */
export const noonS = 43_200;
/** The journal keeps this many entries, newest first. */
export const journalLimit = 200;

export interface JournalEntry {
  id: number;
  level: 'info' | 'warning' | 'error';
  timeS: number;
  /** The simulated time as the clock writes it. */
  clock: string;
  target: string;
  title: string;
  detail: string;
}

export interface SimulationState {
  /** The engine's clock runs. */
  running: boolean;
  speed: Speed;
  readings: LivePanelReadingsJson | null;
  /** The latest snapshot's findings (the top bar's counts in Live). */
  check: DesignCheckJson | null;
  log: JournalEntry[];
  /** Counts loads: a restart gives the panel's stored values back to the board. */
  generation: number;
  /** The scenario being played, or null for free play. */
  scenarioId: string | null;
  /** The events recorded so far while recording, else null. */
  recording: ScenarioEventJson[] | null;
}

export class Simulation {
  readonly store: Store<SimulationState> = createStore<SimulationState>({
    running: false,
    speed: 1,
    readings: null,
    check: null,
    log: [],
    generation: 0,
    scenarioId: null,
    recording: null,
  });
  private client: EngineConnection | null = null;
  private document: unknown = null;
  private solar = false;
  private nextEntryId = 1;
  private stopPanel: (() => void) | null = null;
  /** The remote shows: kept across starts, as the deck may mount before the engine. */
  private deck = false;

  /** Runs `document` on `client` from time 0 at the current speed, with a clear journal. */
  start(client: EngineConnection, document: unknown, options: { solar: boolean }): void {
    this.stop();
    this.client = client;
    this.solar = options.solar;
    this.stopPanel = client.onPanel((readings) => {
      this.store.set((s) => ({
        ...s,
        readings,
        check: readings.check ?? s.check,
        recording: s.recording && readings.recording ? readings.recording : s.recording,
      }));
      this.addEntries(readings.entries ?? []);
    });
    this.load(document, 0);
    if (this.deck) client.setDeck(true);
    client.play(this.store.get().speed);
    this.store.set((s) => ({ ...s, running: true }));
  }

  /** Leaves the engine to its owner; the readings and the journal go with it. */
  /** Whether the readings carry the remote's chips. */
  setDeck(on: boolean): void {
    this.deck = on;
    this.client?.setDeck(on);
  }

  /** The probes to read after every snapshot. */
  setProbes(probes: { target: string; kind: string }[]): void {
    this.client?.setProbes(probes);
  }

  stop(): void {
    if (this.store.get().recording) this.client?.record(false);
    this.stopPanel?.();
    this.stopPanel = null;
    this.client = null;
    this.store.set((s) => ({ ...s, running: false, readings: null, check: null, log: [], recording: null }));
  }

  /** Starts the engine again from zero without a scenario and records every dispatched command. */
  startRecording(): void {
    if (!this.client || this.store.get().recording) return;
    this.store.set((s) => ({ ...s, scenarioId: null }));
    this.restart(0);
    this.client.record(true);
    this.store.set((s) => ({ ...s, recording: [] }));
  }

  /** Ends the recording: the events recorded, in time order (none when nothing was recording). */
  stopRecording(): Promise<ScenarioEventJson[]> {
    const client = this.client;
    if (!client || !this.store.get().recording) return Promise.resolve([]);
    this.store.set((s) => ({ ...s, recording: null }));
    return new Promise((resolve) => {
      const off = client.onRecorded((events) => {
        off();
        resolve([...events].sort((a, b) => a.atS - b.atS));
      });
      client.record(false);
    });
  }

  /** Reloads the current document at `atS`, with a clear journal. */
  restart(atS = 0): void {
    if (!this.client) return;
    this.load(this.document, atS);
    if (this.store.get().running) this.client.play(this.store.get().speed);
  }

  /** The document Live runs changed: kept for the next restart, or loaded now from time 0. */
  setDocument(document: unknown, restart: boolean): void {
    this.document = document;
    if (restart) this.restart(0);
  }

  /** Plays a scenario (null: free play) from the start. */
  selectScenario(id: string | null): void {
    this.store.set((s) => ({ ...s, scenarioId: id }));
    this.restart(0);
  }

  /** Goes to `t` seconds of the scenario: the engine plays it again from the start up to there. */
  seek(t: number): void {
    this.restart(Math.max(0, Math.round(t * 10) / 10));
  }

  dispatch(command: EngineCommand): void {
    this.client?.dispatch(command);
  }

  setSpeed(speed: Speed): void {
    this.store.set((s) => ({ ...s, speed }));
    if (this.client && this.store.get().running) this.client.play(speed);
  }

  togglePause(): void {
    if (!this.client) return;
    const running = !this.store.get().running;
    if (running) this.client.play(this.store.get().speed);
    else this.client.pause();
    this.store.set((s) => ({ ...s, running }));
  }

  /** Adds worded events to the journal, in event order; the newest stand first. */
  addEntries(entries: Omit<JournalEntry, 'id'>[]): void {
    if (entries.length === 0) return;
    const added = entries.map((e) => ({ ...e, id: this.nextEntryId++ })).reverse();
    this.store.set((s) => ({ ...s, log: [...added, ...s.log].slice(0, journalLimit) }));
  }

  clearLog(): void {
    this.store.set((s) => ({ ...s, log: [] }));
  }

  private load(document: unknown, atS: number): void {
    if (!this.client) return;
    this.document = document;
    const scenarioId = this.store.get().scenarioId;
    // The sun is set before the engine fast-forwards, so seeking to a moment equals playing to it.
    this.client.load(document, {
      ...(scenarioId ? { scenarioId } : {}),
      ...(atS > 0 ? { atS } : {}),
      ...(this.solar ? { solarTimeS: noonS } : {}),
    });
    this.store.set((s) => ({ ...s, readings: null, log: [], generation: s.generation + 1 }));
  }
}
