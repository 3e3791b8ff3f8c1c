// The engine protocol end to end over the real WebAssembly core: the worker's handler, the
// worker client and the inline client.
import { readFileSync } from 'node:fs';

import { describe, expect, it, vi } from 'vitest';

import { coreWasmPath } from '../core/node_core';
import { EngineClient, InlineEngineClient, type WorkerPort } from './engine_client';
import { loadEngineFactory } from './engine_core';
import { createEngineHandler, type Timers } from './engine_handler';
import { kettleBoard } from './kettle_board';
import type { EngineAnswer, EngineRequest, Snapshot } from './protocol';

const core = { wasmBinary: readFileSync(coreWasmPath) };

/** Timers the test steps by hand. */
function manualTimers() {
  const steps = new Map<number, () => void>();
  let next = 1;
  const timers: Timers = {
    setInterval: (step) => {
      steps.set(next, step);
      return next++;
    },
    clearInterval: (handle) => {
      steps.delete(handle as number);
    },
  };
  return { timers, running: () => steps.size, fire: () => [...steps.values()].forEach((s) => s()) };
}

async function handlerUnderTest() {
  const createEngine = await loadEngineFactory(core);
  const posted: EngineAnswer[] = [];
  const clock = manualTimers();
  const handler = createEngineHandler(createEngine(), (a) => posted.push(a), clock.timers);
  const snapshots = () => posted.filter((a) => a.type === 'snapshot').map((a) => (a as { snapshot: Snapshot }).snapshot);
  return { handler, posted, clock, snapshots };
}

describe('engine worker handler', () => {
  it('with looks on posts the board drawing that changed instead of whole snapshots, and a click switches', async () => {
    const { handler, posted } = await handlerUnderTest();
    handler.onMessage({ type: 'load', doc: kettleBoard(), options: {} });
    posted.length = 0;
    handler.onMessage({ type: 'looks', on: true, wireStyle: 'orthogonal', locale: 'en' });
    const first = posted.filter((a) => a.type === 'looks');
    expect(first).toHaveLength(1);
    expect(first[0]).toMatchObject({ reset: true });
    const groups = (first[0] as { groups: { id: string; cls?: string }[] }).groups;
    expect(groups.some((g) => g.id === 'device:qf1')).toBe(true);

    posted.length = 0;
    handler.onMessage({ type: 'click', click: { kind: 'device', id: 'qf1' } });
    expect(posted.some((a) => a.type === 'snapshot')).toBe(false);
    const looks = posted.filter((a) => a.type === 'looks') as { reset: boolean; groups: { id: string }[] }[];
    expect(looks.length).toBeGreaterThan(0);
    expect(looks[0].reset).toBe(false);
    expect(looks[0].groups.map((g) => g.id)).toContain('device:qf1');
    expect(posted).toContainEqual({ type: 'startState', map: 'devices', id: 'qf1', value: 'off' });

    // Asked for, snapshots come too.
    handler.onMessage({ type: 'looks', on: true, wireStyle: 'orthogonal', locale: 'en', snapshots: true });
    posted.length = 0;
    handler.onMessage({ type: 'dispatch', command: { type: 'device.toggle', target: 'qf1' } });
    expect(posted.some((a) => a.type === 'snapshot')).toBe(true);
    handler.dispose();
  });

  it('answers a load with the solved network', async () => {
    const { handler, posted } = await handlerUnderTest();
    handler.onMessage({ type: 'load', doc: kettleBoard(), options: {} });
    expect(posted).toHaveLength(1);
    const answer = posted[0];
    expect(answer.type).toBe('snapshot');
    const snapshot = (answer as { snapshot: Snapshot }).snapshot;
    expect(snapshot.timeS).toBe(0);
    expect(snapshot.terminals['qf1:L.in']).toBe('grid:L');
    // 2000 W / 230 V = 8.70 A; 0.28 Ω of line loop drops 2.43 V.
    expect(snapshot.appliances['kettle-1']).toMatchObject({ on: true, powered: true, currentA: 8.7, voltageV: 227.57 });
    expect(snapshot.lines.l1.voltageDropV).toBe(2.43);
    handler.dispose();
  });

  it('answers a command at once while paused and runs the clock while playing', async () => {
    const { handler, clock, snapshots } = await handlerUnderTest();
    handler.onMessage({ type: 'load', doc: kettleBoard(), options: {} });
    handler.onMessage({ type: 'dispatch', command: { type: 'device.toggle', target: 'qf1' } });
    let last = snapshots().at(-1)!;
    expect(last.timeS).toBe(0.1);
    expect(last.devices.qf1.state).toBe('off');
    expect(last.events).toEqual([{ type: 'device.changed', timeS: 0, target: 'qf1', from: 'on', to: 'off' }]);
    expect(last.appliances['kettle-1'].powered).toBe(false);

    handler.onMessage({ type: 'play', speed: 600 });
    expect(clock.running()).toBe(1);
    clock.fire();
    last = snapshots().at(-1)!;
    expect(last.timeS).toBe(30.1);

    // Anything else pauses the clock.
    handler.onMessage({ type: 'stop' });
    expect(clock.running()).toBe(0);
    handler.dispose();
  });

  it('reports refusals as error messages and keeps serving', async () => {
    const { handler, posted, snapshots } = await handlerUnderTest();
    handler.onMessage({ type: 'load', doc: kettleBoard(), options: { scenarioId: 'sc9' } });
    expect(posted).toEqual([{ type: 'error', message: 'Scenario "sc9" not found' }]);
    handler.onMessage({ type: 'load', doc: kettleBoard(), options: { tickS: 0.005 } });
    expect(posted[1]).toEqual({ type: 'error', message: 'tickS must be a finite number ≥ 0.01 s, got 0.005' });
    handler.onMessage({ type: 'load', doc: kettleBoard(), options: { scenarioId: 'sc1', atS: 2 } });
    const snapshot = snapshots().at(-1)!;
    expect(snapshot.timeS).toBe(2);
    expect(snapshot.events.map((e) => e.type)).toEqual(['source.availability']);
    expect(snapshot.appliances['kettle-1'].powered).toBe(false);
    handler.dispose();
  });
});

describe('engine clients', () => {
  it('EngineClient posts to its worker and hands snapshots to listeners', async () => {
    const createEngine = await loadEngineFactory(core);
    // A stand-in for the module worker that runs the real handler on this thread.
    const port: WorkerPort & { terminated: boolean } = {
      onmessage: null,
      terminated: false,
      postMessage(message: EngineRequest) {
        handler.onMessage(message);
      },
      terminate() {
        this.terminated = true;
        handler.dispose();
      },
    };
    const handler = createEngineHandler(createEngine(), (answer) => port.onmessage?.({ data: answer } as MessageEvent<EngineAnswer>));
    const client = new EngineClient(port);
    const seen: number[] = [];
    const stop = client.onSnapshot((s) => seen.push(s.timeS));
    client.load(kettleBoard());
    client.dispatch({ type: 'appliance.set', target: 'kettle-1', value: 'off' });
    expect(seen).toEqual([0, 0.1]);
    stop();
    client.dispatch({ type: 'appliance.set', target: 'kettle-1', value: 'on' });
    expect(seen).toEqual([0, 0.1]);

    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    client.load(kettleBoard(), { scenarioId: 'missing' });
    expect(errors).toHaveBeenCalledWith('[simulation]', 'Scenario "missing" not found');
    errors.mockRestore();

    client.dispose();
    expect(port.terminated).toBe(true);
  });

  it('InlineEngineClient offers the same interface on this thread', async () => {
    const clock = manualTimers();
    const client = new InlineEngineClient({ core, timers: clock.timers });
    const seen: Snapshot[] = [];
    client.onSnapshot((s) => seen.push(s));
    client.load(kettleBoard());
    client.play(10);
    await vi.waitFor(() => expect(seen).toHaveLength(1));
    clock.fire();
    await vi.waitFor(() => expect(seen).toHaveLength(2));
    expect(seen[1].timeS).toBe(0.5);
    client.pause();
    expect(clock.running()).toBe(0);
    client.dispose();
    clock.fire();
    expect(seen).toHaveLength(2);
  });
});
