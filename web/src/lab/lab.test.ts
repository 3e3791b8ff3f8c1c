// A lab run end to end over the real WebAssembly core: through a worker port that runs the worker's
// own code, inline, cancelled, refused, and the variant adaptation.
import { readFileSync } from 'node:fs';

import createTarvelCore, { type TarvelCoreModule } from 'tarvel-core';
import { beforeAll, describe, expect, it } from 'vitest';

import { coreWasmPath } from '../core/node_core';
import { kettleBoard as sharedKettleBoard } from '../engine/kettle_board';
import { LabCancelledError, adaptedConfig, runLab, type LabWorkerPort } from './lab_client';
import { runLabInCore } from './lab_run';
import type { LabAnswer, LabConfig, LabRequest } from './protocol';

const wasmBinary = readFileSync(coreWasmPath);
let core: TarvelCoreModule;

beforeAll(async () => {
  core = await createTarvelCore({ wasmBinary });
});

/** The shared kettle board with a grid price and the kettle marked critical, without its scenario. */
function kettleBoard(gridId = 'grid') {
  const board = sharedKettleBoard(gridId);
  return {
    ...board,
    meta: { ...board.meta, prices: { gridPerKwh: 4.32 } },
    appliances: board.appliances.map((a) => ({ ...a, critical: true })),
    scenarios: [],
  };
}

const hourWithOutage: LabConfig = {
  durationS: 3600,
  appliancesOn: ['kettle-1'],
  outage: { gridId: 'grid', firstAtS: 600, offS: 900, onS: 3600 },
  scenarioId: null,
  seed: 1,
};

/** A worker port that runs the worker's code on this thread, answering asynchronously as a worker does. */
function inThreadWorker() {
  const port: LabWorkerPort & { terminated: boolean } = {
    terminated: false,
    onmessage: null,
    onerror: null,
    postMessage(request: LabRequest) {
      setTimeout(() => {
        if (port.terminated) return;
        runLabInCore(core, structuredClone(request), (answer: LabAnswer) => {
          if (!port.terminated) port.onmessage?.({ data: answer } as MessageEvent<LabAnswer>);
        });
      }, 0);
    },
    terminate() {
      port.terminated = true;
    },
  };
  return port;
}

describe('energy lab run', () => {
  it('runs an hour with an outage, reporting progress, and ends its worker', async () => {
    const worker = inThreadWorker();
    const shares: number[] = [];
    const result = await runLab(kettleBoard(), hourWithOutage, { createWorker: () => worker, onProgress: (s) => shares.push(s) });

    expect(worker.terminated).toBe(true);
    expect(result.report.toS).toBe(3600);
    expect(result.report.samples).toHaveLength(361); // every 10 s
    expect(shares.length).toBe(360);
    expect(shares.at(-1)).toBe(1);
    expect(shares.every((s, i) => i === 0 || s >= shares[i - 1])).toBe(true);
    // Off from 600 s for 900 s: the kettle is without power for 900 s and runs the other 2700 s.
    expect(result.summary.unpoweredS).toBeCloseTo(900, 0);
    expect(result.summary.hasCritical).toBe(true);
    // The kettle draws its 2 kW for the 2700 s the grid is there: 1.5 kWh.
    expect(result.summary.kwh).toBeCloseTo(1.5, 6);
    expect(result.summary.cost?.total).toBeCloseTo(result.summary.gridKwh * 4.32, 9);
    expect(result.report.ticks).toBeLessThan(36000);
  });

  it('runs inline when there are no workers', async () => {
    const result = await runLab(kettleBoard(), { ...hourWithOutage, outage: null }, { core: { wasmBinary } });
    expect(result.summary.unpoweredS).toBe(0);
    expect(result.report.events).toEqual([]);
  });

  it('rejects a cancelled run with LabCancelledError and terminates the worker', async () => {
    const worker = inThreadWorker();
    const controller = new AbortController();
    const run = runLab(kettleBoard(), { ...hourWithOutage, durationS: 604800 }, { createWorker: () => worker, signal: controller.signal });
    controller.abort();
    await expect(run).rejects.toBeInstanceOf(LabCancelledError);
    await expect(run).rejects.toThrow('Lab run cancelled');
    expect(worker.terminated).toBe(true);
  });

  it('rejects with the core’s message when the run is refused', async () => {
    await expect(runLab(kettleBoard(), { ...hourWithOutage, scenarioId: 'sc9' }, { createWorker: inThreadWorker })).rejects.toThrow(
      'Scenario "sc9" not found',
    );
  });

  it('adapts the configuration for a variant without the chosen grid', () => {
    const cfg = adaptedConfig(core, hourWithOutage, kettleBoard(), kettleBoard('mains'));
    expect(cfg.outage).toBeNull();
    expect(cfg.appliancesOn).toEqual(['kettle-1']);
  });
});
