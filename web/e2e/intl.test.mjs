// The core sorts names and writes money and dates for the parts list itself; in Debian's Chromium
// (the desktop host's engine) its answers meet the browser's own Intl, in all four languages. The
// page here loads the WebAssembly core as the client does, served from the build.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { launchBrowser, repoDir } from './harness.mjs';

const coreDir = join(repoDir, 'build-wasm', 'web');

test("the core's sorting, money and dates equal Chromium's Intl in uk, en, de and pl", async () => {
  const chrome = await launchBrowser();
  try {
    const context = await chrome.browser.newContext();
    const page = await context.newPage();
    // A small origin of our own: the page and the core's two files.
    await page.route('http://core.test/**', (route) => {
      const name = new URL(route.request().url()).pathname.slice(1);
      if (name === '' || name === 'index.html') {
        return route.fulfill({ contentType: 'text/html', body: '<!doctype html><meta charset="utf-8"><title>core</title>' });
      }
      const type = name.endsWith('.wasm') ? 'application/wasm' : 'text/javascript';
      return route.fulfill({ contentType: type, body: readFileSync(join(coreDir, name)) });
    });
    await page.goto('http://core.test/index.html');
    const mismatches = await page.evaluate(async () => {
      const { default: createTarvelCore } = await import('/tarvel-core.js');
      const core = await createTarvelCore({ locateFile: (path) => `/${path}` });
      const names = ['C10', 'C6', 'B16', 'ґудзик', 'гвинт', 'łata', 'lampa', 'Лампа', 'абв 2', 'абв 10', 'Zebra', 'apple', 'Äpfel', 'Apfel'];
      const out = [];
      for (const [code, intl] of [['uk', 'uk-UA'], ['en', 'en-GB'], ['de', 'de-DE'], ['pl', 'pl-PL']]) {
        const sorted = JSON.parse(core.sortTexts(code, JSON.stringify(names)));
        const expected = [...names].sort(new Intl.Collator(intl, { numeric: true }).compare);
        if (JSON.stringify(sorted) !== JSON.stringify(expected)) out.push({ code, sorted, expected });
        const money = new Intl.NumberFormat(intl, { style: 'currency', currency: 'UAH', minimumFractionDigits: 2, maximumFractionDigits: 2 });
        for (const amount of [0, 7.5, 1234.5, 1000000]) {
          if (core.moneyText(code, amount) !== money.format(amount)) out.push({ code, amount, core: core.moneyText(code, amount), intl: money.format(amount) });
        }
        const date = new Intl.DateTimeFormat(intl, { year: 'numeric', month: 'numeric', day: 'numeric', timeZone: 'UTC' });
        for (const iso of ['2026-03-05T10:00:00Z', '2026-12-31']) {
          const expectedDate = date.format(new Date(iso.length === 10 ? `${iso}T00:00:00Z` : iso));
          if (core.dateText(code, iso) !== expectedDate) out.push({ code, iso, core: core.dateText(code, iso), intl: expectedDate });
        }
      }
      return out;
    });
    assert.deepEqual(mismatches, []);
    await context.close();
  } finally {
    await chrome.close();
  }
});
