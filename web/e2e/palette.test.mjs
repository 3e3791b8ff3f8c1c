// A person adds components from the palette on the left of the board: drags a breaker onto a
// rail, double-clicks one into the first free place and takes it back with the toast's Undo,
// searches, stars a favourite that is still there after a reload, and folds the palette away.
// Screenshots of the board with the palette (light and dark) land in web/e2e/screenshots/.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import {
  centre,
  launchBrowser,
  newBoardPage,
  openFixture,
  screenshotDir,
  startService,
  translateOf,
  zoomOf,
} from './harness.mjs';

const shots = screenshotDir;
mkdirSync(shots, { recursive: true });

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

const newPage = (options) => newBoardPage(chrome, options);

async function openBoard(page) {
  await openFixture(page, service);
  await page.getByTestId('palette').waitFor();
}

function deviceIds(page) {
  return page.$$eval('[data-group^="device:"]', (els) => els.map((e) => e.getAttribute('data-group').slice(7)));
}

const popularBreaker = (page) => page.locator('[data-testid="palette-group-popular"] [data-slug="breaker.c16.1p"]');

async function dragTo(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 20, from.y + 5, { steps: 4 });
  await page.mouse.move(to.x, to.y, { steps: 12 });
  await page.mouse.up();
}

test('the board with the palette, in light and dark', async () => {
  for (const theme of ['light', 'dark']) {
    const { context, page, problems } = await newPage({ theme });
    await openBoard(page);
    if (!(await page.locator('.board-page').getAttribute('class')).includes(`theme-${theme}`)) await page.getByTestId('theme').click();
    // The fit keeps the drawing clear of the palette lying over the canvas.
    const palette = await page.getByTestId('palette').boundingBox();
    const rail = await page.locator('[data-group="rail:r1"]').boundingBox();
    assert.ok(rail.x >= palette.x + palette.width, 'the rails are right of the palette');
    await page.screenshot({ path: join(shots, `palette-${theme}.png`) });
    await page.getByTestId('palette-view-grid').click();
    await page.screenshot({ path: join(shots, `palette-grid-${theme}.png`) });
    assert.deepEqual(problems, []);
    await context.close();
  }
});

test('a breaker dragged onto rail 1 lands where it is dropped; onto an occupied spot nothing changes', async () => {
  const { context, page, problems } = await newPage();
  await openBoard(page);
  const zoom = await zoomOf(page);
  const qf1 = page.locator('[data-group="device:qf1"]');
  const qf1At = await translateOf(qf1);
  const qf1Centre = await centre(qf1);
  const before = await deviceIds(page);

  // Six modules right of qf1 (module 4): module 10 of rail 1.
  await dragTo(page, await centre(popularBreaker(page)), { x: qf1Centre.x + 6 * 18 * zoom, y: qf1Centre.y });
  await page.waitForFunction((n) => document.querySelectorAll('[data-group^="device:"]').length === n + 1, before.length);
  const added = (await deviceIds(page)).filter((id) => !before.includes(id));
  assert.equal(added.length, 1);
  const at = await translateOf(page.locator(`[data-group="device:${added[0]}"]`));
  assert.equal(at.x - qf1At.x, 6 * 18);
  assert.equal(at.y, qf1At.y);

  // Onto the RCD: the ghost is blocked and the drop places nothing.
  const count = before.length + 1;
  await dragTo(page, await centre(popularBreaker(page)), await centre(page.locator('[data-group="device:rcd1"]')));
  await page.waitForTimeout(300);
  assert.equal((await deviceIds(page)).length, count);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a double-click adds a breaker to the first rail with room; the toast\'s Undo takes it back', async () => {
  const { context, page, problems } = await newPage();
  await openBoard(page);
  const qf1At = await translateOf(page.locator('[data-group="device:qf1"]'));
  const before = await deviceIds(page);

  await popularBreaker(page).dblclick();
  await page.waitForFunction((n) => document.querySelectorAll('[data-group^="device:"]').length === n + 1, before.length);
  const added = (await deviceIds(page)).filter((id) => !before.includes(id));
  assert.equal(added.length, 1);
  // Rail 1 holds modules 0 to 4: the first free place is module 5, right of qf1.
  const at = await translateOf(page.locator(`[data-group="device:${added[0]}"]`));
  assert.equal(at.x - qf1At.x, 18);
  assert.equal(at.y, qf1At.y);
  assert.ok((await page.locator(`[data-group="device:${added[0]}"]`).getAttribute('class')).includes('placed'), 'the new device flashes');

  const toast = page.getByTestId('placed-toast');
  await toast.waitFor();
  assert.match(await toast.textContent(), /Placed on “Rail 1”/);
  await page.getByTestId('placed-undo').click();
  await page.waitForFunction((n) => document.querySelectorAll('[data-group^="device:"]').length === n, before.length);
  assert.equal(await toast.count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('searching "C16" narrows the list; "/" focuses the search; "[" folds the palette', async () => {
  const { context, page, problems } = await newPage();
  await openBoard(page);
  const all = await page.getByTestId('palette-item').count();
  await page.locator('.panel-canvas').click({ position: { x: 900, y: 40 } });
  await page.keyboard.press('/');
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-testid')), 'palette-search');
  await page.keyboard.type('C16');
  await page.waitForFunction((n) => document.querySelectorAll('[data-testid="palette-item"]').length < n, all);
  assert.equal(await page.getByTestId('palette-group-popular').count(), 0, 'popular hides while searching');
  const names = await page.$$eval('[data-testid="palette-item"]', (els) => els.map((e) => e.textContent));
  assert.ok(names.length > 0);
  assert.ok(names.every((n) => /C16/i.test(n)), `every item is a C16 one: ${names.join(' | ')}`);

  await page.getByTestId('palette-search').press('Escape');
  await page.keyboard.press('[');
  await page.getByTestId('palette-unfold').waitFor();
  assert.ok((await page.getByTestId('palette').getAttribute('class')).includes('folded'));
  await page.getByTestId('palette-unfold').click();
  await page.getByTestId('palette-fold').waitFor({ state: 'visible' });
  assert.deepEqual(problems, []);
  await context.close();
});

test('a starred item is a favourite that survives a reload', async () => {
  const { context, page, problems } = await newPage();
  await openBoard(page);
  assert.equal(await page.getByTestId('palette-group-favorites').count(), 0);
  const item = page.locator('[data-testid="palette-group-protection"] [data-testid="palette-item"]').first();
  const slug = await item.getAttribute('data-slug');
  await item.hover();
  await item.getByTestId('palette-star').click();
  await page.locator(`[data-testid="palette-group-favorites"] [data-slug="${slug}"]`).waitFor();

  await openBoard(page);
  await page.locator(`[data-testid="palette-group-favorites"] [data-slug="${slug}"]`).waitFor();
  assert.equal(await page.locator('[data-testid="palette-group-favorites"] [data-testid="palette-star"][aria-pressed="true"]').count(), 1);
  assert.deepEqual(problems, []);
  await context.close();
});

test('in a narrow window the components open as a sheet; one tap places and closes it', async () => {
  const { context, page, problems } = await newPage({ width: 390, height: 760, touch: true });
  await openFixture(page, service);
  const before = await deviceIds(page);
  await page.getByTestId('components').tap();
  const sheet = page.getByTestId('palette');
  await page.waitForFunction(() => !document.querySelector('[data-testid="palette"]').classList.contains('folded'));
  // The sheet slides up: the picture is taken once it has arrived.
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
  await page.screenshot({ path: join(shots, 'palette-sheet-compact.png') });
  await popularBreaker(page).tap();
  await page.waitForFunction((n) => document.querySelectorAll('[data-group^="device:"]').length === n + 1, before.length);
  await page.waitForFunction(() => document.querySelector('[data-testid="palette"]').classList.contains('folded'));
  assert.equal(await sheet.getAttribute('inert'), '');
  assert.deepEqual(problems, []);
  await context.close();
});
