// A person opens project files in the browser: a good file shows its board, bad ones their refusal.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { fixture, launchBrowser, startService } from './harness.mjs';

let service;
let chrome;

before(async () => {
  service = await startService();
  chrome = await launchBrowser();
});

after(async () => {
  await chrome?.close();
  await service?.stop();
});

async function openPage(lang) {
  const page = await chrome.browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(`${service.url}/?lang=${lang}`);
  await page.getByTestId('open-file').waitFor({ state: 'attached' });
  return { page, problems };
}

test('a good file shows its rails, devices with widths and sources', async () => {
  const { page, problems } = await openPage('en');
  await page.getByTestId('open-file').setInputFiles(fixture('two-rails.tarvel.json'));
  const summary = page.getByTestId('summary');
  await summary.waitFor();
  assert.equal(await summary.locator('h2').textContent(), 'Квартира, щит 1');
  assert.equal(await page.getByTestId('rail').count(), 2);
  const rows = await page.getByTestId('device').allTextContents();
  assert.equal(rows.length, 4);
  // The voltage relay with a power output is 3 modules wide; the 1-pole breaker 1.
  assert.match(rows[2], /QF1.*breaker.*4.*1.*on/);
  assert.match(rows[3], /KV1.*voltage_relay.*0.*3.*on/);
  assert.match(await page.getByTestId('sources').textContent(), /grid grid \(L, N, PE\)|grid/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a file of another format version is refused with its message', async () => {
  const { page } = await openPage('en');
  await page.getByTestId('open-file').setInputFiles(fixture('version-2.tarvel.json'));
  const refusal = page.getByTestId('refusal');
  await refusal.waitFor();
  assert.equal(await refusal.textContent(), 'Couldn’t open “version-2.tarvel.json”: Unsupported format version: 2 (expected 1)');
  assert.equal(await page.getByTestId('summary').count(), 0);
  await page.close();
});

test('a refusal names the field path, in Ukrainian by default', async () => {
  const { page } = await openPage('uk');
  await page.getByTestId('open-file').setInputFiles(fixture('bad-rating.tarvel.json'));
  const refusal = page.getByTestId('refusal');
  await refusal.waitFor();
  assert.match(await refusal.textContent(), /panel\.rails\[0\]\.devices\[0\]\.spec\.ratedA/);
  await page.close();
});
