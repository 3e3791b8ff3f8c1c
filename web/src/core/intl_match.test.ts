// The core writes money and dates and sorts names for the parts list itself (the same bytes must
// come out of the tool and the page): here its answers meet Intl's, locale by locale.
import { beforeAll, describe, expect, it } from 'vitest';

import type { Core } from './core';
import { loadCoreInNode } from './node_core';

let core: Core;
beforeAll(async () => {
  core = await loadCoreInNode();
});

const locales = [
  ['uk', 'uk-UA'],
  ['en', 'en-GB'],
  ['de', 'de-DE'],
  ['pl', 'pl-PL'],
] as const;

const names = ['C10', 'C6', 'B16', 'ґудзик', 'гвинт', 'łata', 'lampa', 'Лампа', 'абв 2', 'абв 10', 'Zebra', 'apple'];

describe.each(locales)('%s', (code, intl) => {
  it('sorts names as Intl.Collator does, numbers by value', () => {
    const collator = new Intl.Collator(intl, { numeric: true });
    expect(JSON.parse(core.module.sortTexts(code, JSON.stringify(names)))).toEqual([...names].sort(collator.compare));
  });

  it.each([0, 7.5, 1234.5, 1_000_000])('writes %d hryvnia as Intl.NumberFormat does', (amount) => {
    // The core writes an amount with two decimals in the locale's currency style.
    const money = new Intl.NumberFormat(intl, { style: 'currency', currency: 'UAH', minimumFractionDigits: 2, maximumFractionDigits: 2 });
    expect(core.module.moneyText(code, amount)).toBe(money.format(amount));
  });

  it('writes a date as Intl.DateTimeFormat does', () => {
    const date = new Intl.DateTimeFormat(intl, { year: 'numeric', month: 'numeric', day: 'numeric', timeZone: 'UTC' });
    expect(core.module.dateText(code, '2026-03-05T10:00:00Z')).toBe(date.format(new Date('2026-03-05T10:00:00Z')));
  });
});
