// The messages between the editor and the engine worker, and the snapshot the engine answers with.
// The core writes and reads them; these types only describe them for the page.
import type { LivePanelReadingsJson, SceneDeltaJson, ScenarioEventJson } from 'tarvel-core';

/** One engine command (device.toggle, appliance.set, fault.short, …). */
export interface EngineCommand {
  type: string;
  target?: string;
  value?: unknown;
  phase?: string;
}

export interface LoadOptions {
  scenarioId?: string;
  /** Fast-forward to this simulated time before the first snapshot. */
  atS?: number;
  /** The sun's time of day at time 0, set before the fast-forward. */
  solarTimeS?: number;
  /** Engine options: the simulated step (default 0.1 s) and the settle bounds. */
  tickS?: number;
  thermalK?: number;
  maxSettleIterations?: number;
}

export type EngineRequest =
  | { type: 'load'; doc: unknown; options: LoadOptions }
  /**
   * Live looks of the board drawing after every snapshot, worded in `locale`. While they are on,
   * whole snapshots are posted only with `snapshots: true`.
   */
  | { type: 'looks'; on: boolean; wireStyle: string; locale: string; snapshots?: boolean }
  /** A click on the board in Live: the engine turns it into its commands where the snapshot lives. */
  | { type: 'click'; click: LiveClick }
  /** Whether the panel's readings carry the remote's chips. */
  | { type: 'deck'; on: boolean }
  | { type: 'record'; on: boolean }
  | { type: 'menu'; serial: number; target: { id: string; kind: string }; probed: boolean }
  /** The probes to read after every snapshot ([{target, kind}], at most four). */
  | { type: 'probes'; probes: { target: string; kind: string }[] }
  | { type: 'dispatch'; command: EngineCommand }
  | { type: 'play'; speed: number }
  | { type: 'pause' };

export interface Diagnostic {
  code: string;
  level: 'error' | 'warning' | 'info';
  params: Record<string, unknown>;
  targets: string[];
  message: string;
}

export interface EngineEvent {
  type: string;
  timeS: number;
  target: string;
  [field: string]: unknown;
}

export interface NetState {
  energizedBy: string[];
  neutralOf: string[];
  voltageV: number;
  earthV?: number;
  earth?: true;
}

export interface DeviceState {
  state: string;
  currentA: number;
  thermal: number;
  powerW: number;
  voltageV: number;
  [member: string]: unknown;
}

export interface LineState {
  currentA: number;
  voltageDropV: number;
  powerW: number;
  shorted?: true;
  arc?: true;
}

export interface ApplianceState {
  on: boolean;
  running: boolean;
  powered: boolean;
  currentA: number;
  voltageV: number;
  powerW: number;
  leakageMa?: number;
}

export interface Snapshot {
  timeS: number;
  terminals: Record<string, string>;
  nets: Record<string, NetState>;
  devices: Record<string, DeviceState>;
  lines: Record<string, LineState>;
  sources: Record<string, Record<string, unknown>>;
  appliances: Record<string, ApplianceState>;
  diagnostics: Diagnostic[];
  events: EngineEvent[];
  meters: Record<string, unknown>;
  switches: Record<string, boolean>;
}

export interface LiveClick {
  kind: string;
  id: string;
  testButton?: boolean;
}

/** A click to remember as the position Live starts from. */
export interface StartState {
  map: 'devices' | 'appliances' | 'switches';
  id: string;
  value: string;
}

export type EngineAnswer =
  | { type: 'snapshot'; snapshot: Snapshot }
  | ({ type: 'startState' } & StartState)
  | ({ type: 'looks' } & SceneDeltaJson)
  | ({ type: 'panel' } & LivePanelReadingsJson)
  | { type: 'recorded'; events: ScenarioEventJson[] }
  | { type: 'menu'; serial: number; menu: { title?: string; items: unknown[] } }
  | { type: 'error'; message: string };
