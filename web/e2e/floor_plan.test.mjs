// A person draws a flat on the floor plan with a real mouse and keyboard: two rooms wall to wall, an
// overlapping third that is refused, a door, sockets (one pushed off the door), the light from the
// legend, a light switch linked by dragging it onto the light, the panel, lengths taken from the
// plan and undone; then Live: the switch turns the light off and on again.
// Screenshots for a person to judge land in web/e2e/screenshots/ (light and dark, wide and compact).
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { centre, newBoardPage, screenshotDir, serviceAndBrowser } from './harness.mjs';

mkdirSync(screenshotDir, { recursive: true });
const env = serviceAndBrowser();

async function openPlan(options = {}) {
  const opened = await newBoardPage(env.chrome, options);
  const { page } = opened;
  await page.goto(`${env.service.url}/?lang=en`);
  await page.getByTestId('open-file').setInputFiles(join(import.meta.dirname, 'fixtures', 'flat-plan.tarvel.json'));
  await page.getByTestId('board-page').waitFor();
  await page.locator('[data-group^="device:"]').first().waitFor();
  await page.keyboard.press('4');
  await page.getByTestId('floor-view').waitFor();
  return opened;
}

/** Plan centimetres → screen pixels, through the drawing's transform. */
async function screenOf(page, x, y) {
  const box = await page.getByTestId('floor-view').boundingBox();
  const t = await page.locator('.plan-svg > g').getAttribute('transform');
  const [, tx, ty, zoom] = /translate\(([-\d.e]+) ([-\d.e]+)\) scale\(([\d.e]+)\)/.exec(t).map(Number);
  return { x: box.x + tx + x * zoom, y: box.y + ty + y * zoom };
}

async function dragPlan(page, from, to) {
  const a = await screenOf(page, from[0], from[1]);
  const b = await screenOf(page, to[0], to[1]);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 10 });
  await page.mouse.up();
}

async function clickPlan(page, x, y) {
  const p = await screenOf(page, x, y);
  await page.mouse.click(p.x, p.y);
}

const notice = (page) => page.getByTestId('plan-notice');

async function pointAt(page, id) {
  const t = await page.getByTestId(`plan-point-${id}`).getAttribute('transform');
  const [, x, y] = /translate\(([-\d.]+) ([-\d.]+)\)/.exec(t).map(Number);
  return { x, y };
}

test('a flat drawn on the plan, linked, measured, undone, and switched in Live', async () => {
  const { page, context, problems } = await openPlan();
  await page.getByTestId('plan-empty').waitFor();
  await page.screenshot({ path: join(screenshotDir, 'plan-empty-light-wide.png') });

  // Two rooms wall to wall with the room tool.
  await page.getByTestId('plan-empty-draw').click();
  await dragPlan(page, [0, 0], [400, 300]);
  await dragPlan(page, [400, 0], [700, 300]);
  assert.equal(await page.locator('.plan-room').count(), 2);
  // A third over both is shown blocked and refused on release.
  const a = await screenOf(page, 100, 100);
  const b = await screenOf(page, 600, 250);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 10 });
  await page.locator('.plan-new-room.blocked').waitFor();
  await page.mouse.up();
  await notice(page).filter({ hasText: 'Rooms cannot overlap' }).waitFor();
  assert.equal(await page.locator('.plan-room').count(), 2);

  // Panning and zooming never ask the core.
  const calls = await page.evaluate(() => window.tarvelCoreCalls());
  const mid = await screenOf(page, 550, 280);
  await page.mouse.move(mid.x, mid.y);
  await page.mouse.wheel(0, 40);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -120);
  await page.keyboard.up('Control');
  assert.equal(await page.evaluate(() => window.tarvelCoreCalls()), calls);

  // A door on the shared wall.
  await page.getByTestId('plan-tool-door').click();
  await clickPlan(page, 400, 150);
  assert.equal(await page.locator('.plan-door').count(), 1);
  assert.equal(await page.getByTestId('plan-tool-select').getAttribute('aria-pressed'), 'true');

  // Sockets: in the middle of the hall it goes 2 cm inside the nearest wall; beside the door it is
  // pushed past the door.
  await page.getByTestId('plan-tool-outlet').click();
  // Shift keeps the tool for the next one.
  await page.keyboard.down('Shift');
  await clickPlan(page, 200, 270);
  await page.keyboard.up('Shift');
  await clickPlan(page, 390, 150);
  const sockets = page.locator('.plan-outlet');
  assert.equal(await sockets.count(), 2);
  const second = await pointAt(page, 'out3');
  assert.equal(second.x, 398);
  assert.ok(second.y <= 95 || second.y >= 205, `the socket is off the door: ${second.y}`);
  assert.deepEqual(await pointAt(page, 'out2'), { x: 200, y: 298 });

  // The light from the legend's unplaced points, then a switch by the hall's left wall.
  await page.getByTestId('plan-unplaced-lt1').click();
  await clickPlan(page, 200, 150);
  await page.getByTestId('plan-point-lt1').waitFor();
  await page.getByTestId('plan-tool-switch').click();
  await clickPlan(page, 20, 150);
  await page.getByTestId('plan-point-sw1').waitFor();
  // Dragged onto the light, the switch controls it.
  const sw = await pointAt(page, 'sw1');
  await dragPlan(page, [sw.x, sw.y], [200, 150]);
  await notice(page).filter({ hasText: 'The light switch now turns on' }).waitFor();
  assert.equal(await page.locator('.plan-link').count(), 1);

  // The panel on the hall's wall; then the lengths measured from it.
  await page.getByTestId('plan-tool-board').click();
  await clickPlan(page, 10, 20);
  await page.getByTestId('plan-board-main').waitFor();
  await notice(page).filter({ hasText: 'is on the plan' }).waitFor();
  const take = page.getByTestId('plan-take');
  await take.waitFor();
  await page.screenshot({ path: join(screenshotDir, 'plan-edit-light-wide.png') });
  await take.click();
  await notice(page).filter({ hasText: 'Plan lengths saved' }).waitFor();
  assert.equal(await take.count(), 0);
  await page.keyboard.press('Control+z');
  await take.waitFor();

  // Dark theme, the same plan.
  await page.getByTestId('theme').click();
  await page.screenshot({ path: join(screenshotDir, 'plan-edit-dark-wide.png') });
  await page.getByTestId('theme').click();

  // Live: the switch turns the light off, and on again.
  await page.getByTestId('mode-live').click();
  const light = page.getByTestId('plan-point-lt1');
  await page.waitForFunction(() => document.querySelector('[data-testid="plan-point-lt1"]')?.classList.contains('lit'));
  await page.screenshot({ path: join(screenshotDir, 'plan-live-light-wide.png') });
  await page.getByTestId('plan-point-sw1').click();
  await page.waitForFunction(() => document.querySelector('[data-testid="plan-point-lt1"]')?.classList.contains('dead'));
  await page.getByTestId('plan-point-sw1').click();
  await page.waitForFunction(() => document.querySelector('[data-testid="plan-point-lt1"]')?.classList.contains('lit'));
  assert.ok((await light.getAttribute('class')).includes('lit'));
  assert.deepEqual(problems, []);
  await context.close();
});

test('a socket copied on the plan pastes where the pointer is, by menu and by keys, and its menu deletes it', async () => {
  const { page, context, problems } = await openPlan();
  await page.getByTestId('plan-empty-draw').click();
  await dragPlan(page, [0, 0], [400, 300]);
  await page.getByTestId('plan-tool-outlet').click();
  await clickPlan(page, 200, 270);
  const sockets = page.locator('.plan-outlet');
  assert.equal(await sockets.count(), 1);
  const menu = page.getByTestId('context-menu');
  const menuEntry = async (x, y, name) => {
    const p = await screenOf(page, x, y);
    await page.mouse.click(p.x, p.y, { button: 'right' });
    await menu.waitFor();
    await menu.getByRole('menuitem', { name }).click();
    await menu.waitFor({ state: 'detached' });
  };
  await menuEntry(200, 298, 'Copy');
  await menuEntry(100, 150, 'Paste here');
  await page.waitForFunction(() => document.querySelectorAll('.plan-outlet').length === 2);
  await page.screenshot({ path: join(screenshotDir, 'plan-pasted-light-wide.png') });
  await page.keyboard.press('Control+z');
  await page.waitForFunction(() => document.querySelectorAll('.plan-outlet').length === 1);
  // Ctrl+V puts it where the pointer rests.
  const to = await screenOf(page, 300, 150);
  await page.mouse.move(to.x, to.y);
  await page.keyboard.press('Control+v');
  await page.waitForFunction(() => document.querySelectorAll('.plan-outlet').length === 2);
  // The socket's own menu deletes it.
  await menuEntry(200, 298, 'Delete');
  await page.waitForFunction(() => document.querySelectorAll('.plan-outlet').length === 1);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the plan in a compact window, light and dark', async () => {
  for (const theme of ['light', 'dark']) {
    const { page, context, problems } = await openPlan({ width: 700, height: 800, theme });
    await page.getByTestId('plan-empty-draw').click();
    await dragPlan(page, [0, 0], [400, 300]);
    assert.equal(await page.locator('.plan-room').count(), 1);
    await page.getByTestId('plan-tool-outlet').click();
    await clickPlan(page, 200, 270);
    assert.equal(await page.locator('.plan-outlet').count(), 1);
    await page.screenshot({ path: join(screenshotDir, `plan-edit-${theme}-compact.png`) });
    assert.deepEqual(problems, []);
    await context.close();
  }
});
