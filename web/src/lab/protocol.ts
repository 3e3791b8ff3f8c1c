// The messages between the energy-lab dialog and its worker, and the report the core answers with.

export interface LabOutage {
  gridId: string;
  firstAtS: number;
  offS: number;
  onS: number;
}

export interface LabConfig {
  durationS: 3600 | 21600 | 86400 | 604800;
  appliancesOn: string[];
  outage: LabOutage | null;
  scenarioId: string | null;
  seed: number;
}

export interface LabSample {
  timeS: number;
  sources: Record<string, number>;
  soc: Record<string, number>;
  fuel: Record<string, number>;
  loadW: number;
}

export interface LabReport {
  fromS: number;
  toS: number;
  samples: LabSample[];
  events: Array<{ type: string; timeS: number; target: string; [field: string]: unknown }>;
  meters: {
    sources: Record<string, { wh: number; peakW: number; exportWh?: number; pvWh?: number; fuelUsedL?: number; inputWh?: number }>;
    appliances: Record<string, { wh: number; peakW: number; unpoweredS: number }>;
    devices: Record<string, { wh: number; peakW: number; exportWh?: number }>;
  };
  ticks: number;
  snapshot: unknown;
}

export interface LabSummary {
  kwh: number;
  gridKwh: number;
  peakW: number;
  minSoc: number | null;
  unpoweredS: number;
  hasCritical: boolean;
  trips: number;
  fuelL: number | null;
  pvKwh: number | null;
  exportKwh: number | null;
  cost: { grid: number; fuel: number; exportIncome: number; total: number } | null;
}

/** The one message the dialog posts: the document (without its variants) and the configuration. */
export interface LabRequest {
  doc: unknown;
  cfg: LabConfig;
}

/** What the worker posts: progress while it runs, then the result or the failure. */
export type LabAnswer = { progress: number } | { report: LabReport; summary: LabSummary } | { error: string };
