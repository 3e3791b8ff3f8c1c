// Terminals, wiring rules and the catalog as the page reaches them in the WebAssembly core.
import { readFileSync } from 'node:fs';

import createTarvelCore, { type TarvelCoreModule } from 'tarvel-core';
import { beforeAll, describe, expect, it } from 'vitest';

import { coreWasmPath } from './node_core';

let m: TarvelCoreModule;
beforeAll(async () => {
  m = await createTarvelCore({ wasmBinary: readFileSync(coreWasmPath) });
});

const board = () => JSON.parse(m.newDocument('Bench', 'Rail 1')) as Record<string, unknown>;

describe('wiring in the core module', () => {
  it('answers the connect check with the rule that failed', () => {
    const doc = JSON.stringify(board());
    expect(JSON.parse(m.checkConnect(doc, 'grid:L', 'grid:L'))).toMatchObject({
      ok: false,
      key: 'editor.commands.wire.sameTerminal',
    });
    expect(JSON.parse(m.checkConnect(doc, 'nbus:N.1', 'pebus:PE.1'))).toEqual({ ok: true });
    expect(JSON.parse(m.checkConnect(doc, 'grid:L', 'nbus:N.1'))).toMatchObject({
      ok: false,
      key: 'editor.commands.wire.incompatible',
      params: { a: 'L', b: 'N' },
    });
    // Malformed references are refused as values, not thrown.
    expect(JSON.parse(m.checkConnect(doc, ':', 'nowhere')).ok).toBe(false);
  });

  it('lists device terminals and fits devices on a rail', () => {
    const breaker = { id: 'qf1', catalogRef: 'x', spec: { kind: 'breaker', ratedA: 16, poles: '1P+N', curve: 'C', widthModules: 1 }, position: 0, state: 'on' };
    const t = JSON.parse(m.deviceTerminals(JSON.stringify(breaker)));
    expect(t.terminals.filter((d: { side: string }) => d.side === 'top').map((d: { key: string; slot: number }) => [d.key, d.slot])).toEqual([
      ['L.in', -0.25],
      ['N.in', 0.25],
    ]);
    const rail = { id: 'r1', modules: 4, devices: [{ ...breaker, spec: { ...breaker.spec, widthModules: 1.5 } }] };
    expect(JSON.parse(m.firstFreePosition(JSON.stringify(rail), 1, ''))).toBe(2);
    expect(JSON.parse(m.checkFitsOnRail(JSON.stringify(rail), 1, 1, '')).ok).toBe(false);
  });

  it('sizes a heating circuit', () => {
    const heater = { id: 'h1', catalogRef: 'custom', name: 'Heater', fixtureId: 'out1', powerW: 2000, powerFactor: 1, inrush: { multiplier: 1, ms: 0 }, state: 'on', heating: 'convector' };
    const a = JSON.parse(m.heatingCircuitAdvice(JSON.stringify(heater), 230));
    expect(a.breaker).toEqual({ poles: '1P', ratingA: 10, curve: 'B' });
    expect(a.cable).toEqual({ cores: 3, crossSectionMm2: 1.5 });
  });
});
