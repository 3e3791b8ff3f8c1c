// The zoom buttons accelerate: quick presses in one direction zoom by growing factors, and after a
// burst of presses the fit button offers itself once per browser.

/** Factors of successive quick presses in one direction; the last repeats. */
const factors = [1.2, 1.35, 1.5, 1.75];
/** Presses closer than this continue a run. */
const runGapMs = 400;
/** This many presses within the window below call for the fit hint. */
const hintPresses = 4;
const hintWindowMs = 3000;

export interface ZoomPresses {
  direction: 1 | -1 | 0;
  run: number;
  lastAt: number;
  /** Times of the recent presses, for the fit hint. */
  recent: number[];
}

export const noPresses: ZoomPresses = { direction: 0, run: 0, lastAt: -Infinity, recent: [] };

/** The factor of a press in `direction` (1 in, −1 out) at `now`, and the presses after it. */
export function zoomPress(state: ZoomPresses, direction: 1 | -1, now: number): { factor: number; state: ZoomPresses; hint: boolean } {
  const continues = state.direction === direction && now - state.lastAt <= runGapMs;
  const run = continues ? state.run + 1 : 0;
  const step = factors[Math.min(run, factors.length - 1)];
  const recent = [...state.recent.filter((t) => now - t < hintWindowMs), now];
  return {
    factor: direction > 0 ? step : 1 / step,
    state: { direction, run, lastAt: now, recent },
    hint: recent.length >= hintPresses,
  };
}
