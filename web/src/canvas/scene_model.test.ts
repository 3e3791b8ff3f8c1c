import { describe, expect, it } from 'vitest';

import { selection, selectionStore, viewport, viewportStore } from './canvas_state';
import { SceneModel } from './scene_model';

const g = (id: string, layer: number, svg = id) => ({ id, layer, x: 0, y: 0, svg });

describe('the drawing the page holds', () => {
  it('keeps groups in their layers in the order first sent, replaces changed ones and drops removed ones', () => {
    const m = new SceneModel();
    m.apply({ reset: true, version: 1, width: 500, height: 400, groups: [g('rail:r1', 1), g('device:a', 5), g('device:b', 5)], removed: [] });
    m.apply({ version: 2, width: 520, height: 400, groups: [g('device:a', 5, 'moved'), g('device:c', 5)], removed: ['device:b'] });
    const devices = m.layers()[5];
    expect(devices.map((x) => [x.id, x.svg])).toEqual([
      ['device:a', 'moved'],
      ['device:c', 'device:c'],
    ]);
    expect(m.layers()[1].map((x) => x.id)).toEqual(['rail:r1']);
    expect([m.version, m.width]).toEqual([2, 520]);
    m.apply({ reset: true, version: 3, width: 1, height: 1, groups: [g('device:z', 5)], removed: [] });
    expect(m.layers().flat().map((x) => x.id)).toEqual(['device:z']);
  });

  it('lays a preview over the drawing without changing it', () => {
    const m = new SceneModel();
    m.apply({ reset: true, version: 1, width: 1, height: 1, groups: [g('device:a', 5), g('wire:w1', 9)], removed: [] });
    const shown = m.patched({ groups: [g('device:a', 5, 'ghost'), g('wire:w2', 9)], removed: ['wire:w1'] });
    expect(shown[5].map((x) => x.svg)).toEqual(['ghost']);
    expect(shown[9].map((x) => x.id)).toEqual(['wire:w2']);
    expect(m.layers()[9].map((x) => x.id)).toEqual(['wire:w1']);
  });
});

describe('selection and view', () => {
  it('toggles, adds without duplicates and replaces', () => {
    selection.select('qf1', 'device');
    selection.toggle('qf2', 'device');
    selection.setMany([{ id: 'qf1', kind: 'device' }, { id: 'w1', kind: 'wire' }], true);
    expect(selectionStore.get()).toEqual([
      { id: 'qf1', kind: 'device' },
      { id: 'qf2', kind: 'device' },
      { id: 'w1', kind: 'wire' },
    ]);
    selection.toggle('qf1', 'device');
    expect(selection.has('qf1')).toBe(false);
    selection.select('', 'device');
    expect(selectionStore.get()).toEqual([]);
  });

  it('zooms about the pointer within its limits', () => {
    viewportStore.set({ x: 100, y: 50, zoom: 1 });
    viewport.zoomAt(2, 300, 250);
    // The drawing point under the pointer stays there: (300 − 100) / 1 = (300 − x) / 2.
    expect(viewportStore.get()).toEqual({ x: -100, y: -150, zoom: 2 });
    viewport.zoomAt(100, 0, 0);
    expect(viewportStore.get().zoom).toBe(4);
    viewport.zoomAt(0.001, 0, 0);
    expect(viewportStore.get().zoom).toBe(0.25);
  });
});
