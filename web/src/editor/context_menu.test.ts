import { describe, expect, it } from 'vitest';

import { nextEnabled, placeInside, type MenuItemJson } from './ContextMenu';

describe('context menu keys and placement', () => {
  const items: MenuItemJson[] = [{ label: 'a' }, { separator: true }, { label: 'b', disabled: true }, { label: 'c' }];

  it('moves among enabled entries, skipping separators and wrapping', () => {
    expect(nextEnabled(items, -1, 1)).toBe(0);
    expect(nextEnabled(items, 0, 1)).toBe(3);
    expect(nextEnabled(items, 3, 1)).toBe(0);
    expect(nextEnabled(items, 0, -1)).toBe(3);
    expect(nextEnabled([{ separator: true }], -1, 1)).toBe(-1);
  });

  it('stays 8 px inside the window, flipping a submenu to the left of its item', () => {
    expect(placeInside(100, 100, 200, 300, 1000, 800)).toEqual({ x: 100, y: 100 });
    expect(placeInside(900, 700, 200, 300, 1000, 800)).toEqual({ x: 792, y: 492 });
    expect(placeInside(900, 100, 200, 300, 1000, 800, 880)).toEqual({ x: 680, y: 100 });
    expect(placeInside(-20, -20, 200, 300, 1000, 800)).toEqual({ x: 8, y: 8 });
  });
});
