import { describe, expect, it } from 'vitest';

import { noPresses, zoomPress } from './zoom_steps';

function presses(list: [1 | -1, number][]) {
  let state = noPresses;
  return list.map(([dir, at]) => {
    const r = zoomPress(state, dir, at);
    state = r.state;
    return { factor: Number(r.factor.toFixed(4)), hint: r.hint };
  });
}

describe('zoomPress', () => {
  it('grows the factor with quick presses in one direction, then holds it', () => {
    expect(presses([[1, 0], [1, 300], [1, 600], [1, 900], [1, 1200]]).map((p) => p.factor)).toEqual([1.2, 1.35, 1.5, 1.75, 1.75]);
  });

  it('starts over after a pause or a change of direction; zooming out divides', () => {
    expect(presses([[1, 0], [1, 300], [1, 800], [-1, 900], [-1, 1000]]).map((p) => p.factor)).toEqual([1.2, 1.35, 1.2, 0.8333, 0.7407]);
  });

  it('asks for the fit hint at the fourth press within three seconds', () => {
    expect(presses([[1, 0], [-1, 1000], [1, 2000], [1, 2900]]).map((p) => p.hint)).toEqual([false, false, false, true]);
    expect(presses([[1, 0], [1, 1000], [1, 2000], [1, 3100]]).map((p) => p.hint)).toEqual([false, false, false, false]);
  });
});
