import { describe, expect, it } from 'vitest';

import type { EngineConnection } from '../engine/engine_client';
import type { EngineRequest } from '../engine/protocol';
import { journalLimit, noonS, Simulation } from './simulation';

/** An engine connection that records what the page sent it. */
function recordingClient(): {
  client: EngineConnection;
  sent: EngineRequest[];
  panel: (r: unknown) => void;
  recorded: (events: unknown[]) => void;
} {
  const sent: EngineRequest[] = [];
  let panelListener: ((r: never) => void) | null = null;
  let recordedListener: ((events: never[]) => void) | null = null;
  const client = {
    record: (on: boolean) => sent.push({ type: 'record', on }),
    onRecorded: (l: (events: never[]) => void) => {
      recordedListener = l;
      return () => {
        recordedListener = null;
      };
    },
    load: (doc: unknown, options = {}) => sent.push({ type: 'load', doc, options }),
    dispatch: (command: never) => sent.push({ type: 'dispatch', command }),
    play: (speed: number) => sent.push({ type: 'play', speed }),
    pause: () => sent.push({ type: 'pause' }),
    onPanel: (l: (r: never) => void) => {
      panelListener = l;
      return () => {
        panelListener = null;
      };
    },
  } as unknown as EngineConnection;
  return {
    client,
    sent,
    panel: (r) => panelListener?.(r as never),
    recorded: (events) => recordedListener?.(events as never[]),
  };
}

describe('Simulation', () => {
  it('starts at the current speed and sets the sun to noon only with solar strings', () => {
    const sim = new Simulation();
    sim.setSpeed(60);
    const withSun = recordingClient();
    sim.start(withSun.client, { doc: 1 }, { solar: true });
    expect(withSun.sent).toEqual([
      { type: 'load', doc: { doc: 1 }, options: { solarTimeS: noonS } },
      { type: 'play', speed: 60 },
    ]);

    const noSun = recordingClient();
    sim.start(noSun.client, { doc: 2 }, { solar: false });
    expect(noSun.sent).toEqual([
      { type: 'load', doc: { doc: 2 }, options: {} },
      { type: 'play', speed: 60 },
    ]);
  });

  it('pauses and resumes at the chosen speed; a speed change while paused waits for resume', () => {
    const sim = new Simulation();
    const { client, sent } = recordingClient();
    sim.start(client, {}, { solar: false });
    sent.length = 0;
    sim.togglePause();
    sim.setSpeed(600);
    sim.togglePause();
    expect(sent).toEqual([{ type: 'pause' }, { type: 'play', speed: 600 }]);
    expect(sim.store.get().running).toBe(true);
  });

  it('a restart at a later time reloads there with the sun set before the fast-forward, and clears the journal', () => {
    const sim = new Simulation();
    const { client, sent } = recordingClient();
    sim.start(client, { d: 1 }, { solar: true });
    sim.addEntries([{ level: 'info', timeS: 1, clock: '00:01', target: 'qf1', title: 'x', detail: '' }]);
    sent.length = 0;
    sim.restart(90);
    expect(sent[0]).toEqual({ type: 'load', doc: { d: 1 }, options: { atS: 90, solarTimeS: noonS } });
    expect(sent[1]).toEqual({ type: 'play', speed: 1 });
    expect(sim.store.get().log).toEqual([]);
    expect(sim.store.get().generation).toBe(2);
    // A scenario plays from its start; a seek plays it again up to the time, to a tenth of a second.
    sent.length = 0;
    sim.selectScenario('sc1');
    sim.seek(12.345);
    expect(sent.filter((m) => m.type === 'load').map((m) => (m as { options: unknown }).options)).toEqual([
      { scenarioId: 'sc1', solarTimeS: noonS },
      { scenarioId: 'sc1', atS: 12.3, solarTimeS: noonS },
    ]);
  });

  it('keeps the newest entries first and never more than the limit', () => {
    const sim = new Simulation();
    const entry = (n: number) => ({ level: 'info' as const, timeS: n, clock: '', target: 't', title: `e${n}`, detail: '' });
    sim.addEntries([entry(1), entry(2)]);
    expect(sim.store.get().log.map((e) => [e.id, e.title])).toEqual([
      [2, 'e2'],
      [1, 'e1'],
    ]);
    sim.addEntries(Array.from({ length: journalLimit }, (_, i) => entry(i + 3)));
    const log = sim.store.get().log;
    expect(log).toHaveLength(journalLimit);
    expect(log[0].title).toBe(`e${journalLimit + 2}`);
    expect(log.at(-1)?.title).toBe('e3');
  });

  it('keeps the readings the engine posts until it stops', () => {
    const sim = new Simulation();
    const c = recordingClient();
    sim.start(c.client, {}, { solar: false });
    c.panel({ timeS: 5, clock: '00:05' });
    expect(sim.store.get().readings?.clock).toBe('00:05');
    sim.stop();
    expect(sim.store.get().readings).toBeNull();
    c.panel({ timeS: 6, clock: '00:06' });
    expect(sim.store.get().readings).toBeNull();
  });

  it('recording starts over in free play, follows the engine\'s events, and ends with them in time order', async () => {
    const sim = new Simulation();
    const { client, sent, panel, recorded } = recordingClient();
    sim.start(client, { d: 1 }, { solar: false });
    sim.selectScenario('sc1');
    sent.length = 0;
    sim.startRecording();
    expect(sim.store.get().scenarioId).toBeNull();
    expect(sent.map((m) => m.type)).toEqual(['load', 'play', 'record']);
    expect(sent[0]).toEqual({ type: 'load', doc: { d: 1 }, options: {} });
    expect(sim.store.get().recording).toEqual([]);

    const events = [
      { atS: 4, type: 'device.set', target: 'qf1', value: 'on' },
      { atS: 2, type: 'device.set', target: 'qf1', value: 'off' },
    ];
    panel({ timeS: 5, recording: events, entries: [], probes: [] });
    expect(sim.store.get().recording).toEqual(events);

    const stopped = sim.stopRecording();
    expect(sent.at(-1)).toEqual({ type: 'record', on: false });
    expect(sim.store.get().recording).toBeNull();
    recorded(events);
    expect((await stopped).map((e) => e.atS)).toEqual([2, 4]);
    // Not recording: stopping answers nothing and sends nothing.
    sent.length = 0;
    expect(await sim.stopRecording()).toEqual([]);
    expect(sent).toEqual([]);
  });
});
