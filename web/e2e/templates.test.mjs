// A person starts from a template: the start card of a new project leads to the gallery, the type
// row and the search narrow it, Escape closes it, and picking the flat opens its board. The
// gallery and a few template boards are kept as screenshots for a person to judge.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { newBoardPage, screenshotDir, serviceAndBrowser } from './harness.mjs';

const env = serviceAndBrowser();

async function newEmptyProject(page) {
  await page.goto(`${env.service.url}/?lang=en`);
  await page.getByTestId('new-project').click();
  await page.getByTestId('board-page').waitFor();
  await page.getByTestId('start-card').waitFor();
}

test('start card → all templates: type row, search, Escape, then the flat', async () => {
  const { context, page, problems } = await newBoardPage(env.chrome);
  await newEmptyProject(page);
  assert.equal(await page.getByTestId('start-card').getByRole('heading').textContent(), 'Where shall we start?');

  // The first open builds and draws all 21 templates: its time is reported, never asserted.
  const opened = Date.now();
  await page.getByTestId('start-all').click();
  const gallery = page.getByTestId('new-project-dialog');
  await gallery.waitFor();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const shown = Date.now() - opened;
  assert.equal(await gallery.locator('.gallery-card').count(), 21);
  await page.waitForFunction(() => document.querySelectorAll('svg.gallery-thumb').length === 21);
  console.log(`[templates] the gallery's first open: shown in ${shown} ms, all 21 thumbnails in ${Date.now() - opened} ms`);
  assert.equal(await page.getByTestId('gallery-type-all').getAttribute('aria-pressed'), 'true');
  await page.screenshot({ path: join(screenshotDir, 'templates-gallery-light.png') });

  await page.getByTestId('gallery-type-solar').click();
  assert.equal(await gallery.locator('.gallery-card').count(), 2);
  assert.equal(await page.getByTestId('gallery-type-solar').getAttribute('aria-pressed'), 'true');

  // Typing searches every template, whatever type is chosen; no type shows as chosen meanwhile.
  await page.getByTestId('gallery-search').click();
  await page.keyboard.type('ats');
  const names = await gallery.locator('.gallery-card-name').allTextContents();
  assert.ok(names.includes('Automatic backup (ATS)'), names.join(', '));
  assert.equal(await page.getByTestId('gallery-type-solar').getAttribute('aria-pressed'), 'false');
  await page.keyboard.type('zzz');
  assert.equal(await page.getByTestId('gallery-nothing').textContent(), 'No templates match “atszzz”.');

  await page.keyboard.press('Escape');
  await gallery.waitFor({ state: 'detached' });
  assert.equal(await page.locator('.layer-devices [data-device-id]').count(), 0, 'the empty project stays');

  await page.getByTestId('from-template').click();
  await gallery.waitFor();
  await page.getByTestId('gallery-search').click();
  await page.keyboard.type('flat');
  await gallery.locator('.gallery-card-name', { hasText: /^Flat$/ }).click();
  await gallery.waitFor({ state: 'detached' });
  await page.locator('[data-device-id="rcd1"]').first().waitFor();
  assert.equal(await page.locator('.project-name').textContent(), 'Flat');
  const devices = await page.locator('.layer-devices [data-device-id]:not([data-group^="label"])').evaluateAll((els) =>
    [...new Set(els.map((e) => e.getAttribute('data-device-id')))].sort(),
  );
  assert.deepEqual(devices, ['kv1', 'qf1', 'qf2', 'qf3', 'qf4', 'rcd1']);
  await page.screenshot({ path: join(screenshotDir, 'templates-board-apartment-light.png') });
  assert.deepEqual(problems, []);
  await context.close();
});

test('the gallery in the dark and in a narrow window', async () => {
  for (const [name, options] of [
    ['dark', { theme: 'dark' }],
    ['compact', { width: 420, height: 860 }],
  ]) {
    const { context, page } = await newBoardPage(env.chrome, options);
    await newEmptyProject(page);
    await page.getByTestId('start-card').screenshot({ path: join(screenshotDir, `templates-start-card-${name}.png`) });
    await page.getByTestId('start-all').click();
    await page.getByTestId('new-project-dialog').waitFor();
    await page.screenshot({ path: join(screenshotDir, `templates-gallery-${name}.png`) });
    await context.close();
  }
});

test('?template= opens any template as a new project; an unknown one leaves the empty project', async () => {
  for (const id of ['inverter-battery', 'three-phase-floors', 'station-runtime']) {
    const { context, page, problems } = await newBoardPage(env.chrome);
    await page.goto(`${env.service.url}/app?lang=en&template=${id}`);
    await page.getByTestId('board-page').waitFor();
    await page.locator('.layer-devices [data-device-id]').first().waitFor();
    assert.ok(!page.url().includes('template='), page.url());
    await page.screenshot({ path: join(screenshotDir, `templates-board-${id}-light.png`) });
    // A guest's editor asks the service who is signed in; its 401 is the answer, not a fault.
    assert.deepEqual(problems.filter((p) => !p.includes('401')), []);
    await context.close();
  }
  const { context, page } = await newBoardPage(env.chrome);
  await page.goto(`${env.service.url}/app?lang=en&template=nope`);
  await page.getByTestId('board-page').waitFor();
  assert.ok(!page.url().includes('template='), page.url());
  assert.equal(await page.locator('.layer-devices [data-device-id]').count(), 0);
  await context.close();
});
