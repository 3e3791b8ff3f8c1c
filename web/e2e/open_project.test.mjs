// A person opens project files in the browser: a good file opens on its board, bad ones show their refusal.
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

test('a good file opens on its board: every rail and device drawn', async () => {
  const { page, problems } = await openPage('en');
  await page.getByTestId('open-file').setInputFiles(fixture('two-rails.tarvel.json'));
  await page.getByTestId('board-page').waitFor();
  assert.equal(await page.locator('.project-name').textContent(), 'Квартира, щит 1');
  assert.equal(await page.locator('.layer-rails [data-group^="rail:"]').count(), 2);
  const devices = await page.locator('.layer-devices [data-device-id]:not([data-group^="label"])').evaluateAll((els) =>
    els.map((e) => e.getAttribute('data-device-id')).filter((v, i, a) => a.indexOf(v) === i),
  );
  assert.deepEqual(devices.sort(), ['kv1', 'qf1', 'qs1', 'rcd1']);
  assert.equal(await page.locator('[data-source-id="grid"]').first().count(), 1);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a new project opens on an empty board with its rail and supply', async () => {
  const { page, problems } = await openPage('en');
  await page.getByTestId('new-project').click();
  await page.getByTestId('board-page').waitFor();
  await page.locator('.layer-rails [data-group^="rail:"]').first().waitFor();
  assert.equal(await page.locator('.layer-devices [data-device-id]').count(), 0);
  assert.equal(await page.locator('[data-source-id="grid"]').first().count(), 1);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a file of another format version is refused with its message', async () => {
  const { page } = await openPage('en');
  await page.getByTestId('open-file').setInputFiles(fixture('version-2.tarvel.json'));
  const refusal = page.getByTestId('refusal');
  await refusal.waitFor();
  assert.equal(await refusal.textContent(), 'Couldn’t open “version-2.tarvel.json”: Unsupported format version: 2 (expected 1)');
  assert.equal(await page.getByTestId('board-page').count(), 0);
  await page.close();
});

test('default names written in another language read in the interface language', async () => {
  const { page } = await openPage('de');
  await page.getByTestId('open-file').setInputFiles(fixture('two-rails.tarvel.json'));
  await page.getByTestId('board-page').waitFor();
  const titles = await page.locator('.layer-rails [data-group^="rail:"] text').allTextContents();
  assert.ok(titles.some((t) => t.startsWith('Hutschiene 1 ·')), titles.join(' | '));
  assert.ok(titles.some((t) => t.startsWith('Hutschiene 2 ·')), titles.join(' | '));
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
