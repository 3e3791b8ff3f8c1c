import { describe, expect, it } from 'vitest';

import { maxPlanZoom, minPlanZoom, wheelFactor, zoomAbout } from './plan_state';

describe('plan zoom', () => {
  it('keeps the point under the pointer in place and stays within 0.1 .. 3', () => {
    const cases = [
      { from: { x: 340, y: 80, zoom: 0.6 }, factor: 2, zoom: 1.2 },
      { from: { x: 0, y: 0, zoom: 2.5 }, factor: 4, zoom: maxPlanZoom },
      { from: { x: 10, y: 20, zoom: 0.2 }, factor: 0.1, zoom: minPlanZoom },
    ];
    for (const c of cases) {
      const v = zoomAbout(c.from, c.factor, 500, 300);
      expect(v.zoom).toBeCloseTo(c.zoom);
      // The plan point under (500, 300) before is still there after.
      const before = { x: (500 - c.from.x) / c.from.zoom, y: (300 - c.from.y) / c.from.zoom };
      expect(v.x + before.x * v.zoom).toBeCloseTo(500);
      expect(v.y + before.y * v.zoom).toBeCloseTo(300);
    }
  });

  it('turns a wheel step into a factor, clamped to ±60', () => {
    expect(wheelFactor(-100)).toBeCloseTo(Math.exp(0.24));
    expect(wheelFactor(60)).toBeCloseTo(Math.exp(-0.24));
    expect(wheelFactor(0)).toBe(1);
  });
});
