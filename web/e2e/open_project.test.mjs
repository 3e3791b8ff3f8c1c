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

// A French browser outside Ukraine and Poland: the interface starts in Ukrainian unless asked.
async function openPage(lang) {
  const page = await chrome.browser.newPage({ locale: 'fr-FR', timezoneId: 'Europe/Paris' });
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(lang ? `${service.url}/?lang=${lang}` : service.url);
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
  assert.equal(await page.getByTestId('sources').textContent(), 'grid grid (L)');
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

test('default names written in another language read in the interface language', async () => {
  const { page } = await openPage('de');
  await page.getByTestId('open-file').setInputFiles(fixture('two-rails.tarvel.json'));
  await page.getByTestId('summary').waitFor();
  const rails = await page.getByTestId('rail').locator('h3').allTextContents();
  assert.match(rails[0], /^Hutschiene 1 — /);
  assert.match(rails[1], /^Hutschiene 2 — /);
  await page.close();
});

test('a refusal names the field path, in Ukrainian for a browser whose language is not offered', async () => {
  const { page } = await openPage('');
  await page.getByTestId('open-file').setInputFiles(fixture('bad-rating.tarvel.json'));
  const refusal = page.getByTestId('refusal');
  await refusal.waitFor();
  assert.equal(
    await refusal.textContent(),
    'Не вдалося відкрити «bad-rating.tarvel.json»: panel.rails[0].devices[0].spec.ratedA: очікується число',
  );
  await page.close();
});
