// The inspector as a person uses it: a breaker's rating changed from its list, a caption typed in
// three bursts and taken back with one undo, several items selected at once. Each kind of selection
// is photographed into web/e2e/screenshots/.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { newBoardPage, openFixture, screenshotDir, serviceAndBrowser } from './harness.mjs';

const env = serviceAndBrowser();

test('inspector: a rating from its list, a caption typed thrice and undone once, three items at once', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await openFixture(page, env.service, 'kettle.tarvel.json');
  const inspector = page.getByTestId('inspector');
  await inspector.waitFor();
  assert.equal(await inspector.getAttribute('data-kind'), 'nothing');
  await page.screenshot({ path: join(screenshotDir, 'inspector-nothing-light.png') });

  // The breaker: its rating from the list redraws the faceplate.
  const qf1 = page.locator('[data-group="device:qf1"]');
  await qf1.click();
  await page.waitForFunction(() => document.querySelector('[data-testid="inspector"]')?.dataset.kind === 'device');
  await inspector.getByTestId('field-spec.ratedA').selectOption({ label: '20 A' });
  await page.waitForFunction(() => /C20/.test(document.querySelector('[data-group="device:qf1"]').textContent));
  await page.screenshot({ path: join(screenshotDir, 'inspector-device-light.png') });

  // A caption typed in three bursts, each committed on its own: one undo step for the whole focus.
  const caption = inspector.getByTestId('inspector-label');
  await caption.click();
  for (const part of ['Kit', 'che', 'n']) {
    await page.keyboard.type(part);
    await page.waitForTimeout(450);
  }
  // A click on empty canvas leaves the field.
  await page.mouse.click(900, 150);
  await page.waitForFunction(() => /Caption/.test(document.querySelector('[data-testid="undo"]').title));
  // One undo takes the whole caption away: the step before it is the rating.
  await page.keyboard.press('Control+z');
  await page.waitForFunction(() => !/Caption/.test(document.querySelector('[data-testid="undo"]').title));
  await qf1.click();
  await page.waitForFunction(() => document.querySelector('[data-testid="inspector-label"]')?.value === '');

  // Three items at once: the breaker, the circuit and the grid.
  await page.locator('[data-group="line:l1"]').click({ position: { x: 150, y: 12 }, modifiers: ['Shift'] });
  await page.locator('[data-group="source:grid"]').click({ position: { x: 100, y: 14 }, modifiers: ['Shift'] });
  await page.waitForFunction(() => document.querySelector('[data-testid="inspector"]')?.dataset.kind === 'several');
  await page.screenshot({ path: join(screenshotDir, 'inspector-several-light.png') });

  // The circuit on its own.
  await page.keyboard.press('Escape');
  await page.locator('[data-group="line:l1"]').click({ position: { x: 150, y: 12 } });
  await page.waitForFunction(() => document.querySelector('[data-testid="inspector"]')?.dataset.kind === 'line');
  await page.screenshot({ path: join(screenshotDir, 'inspector-line-light.png') });
  assert.deepEqual(problems, []);
  await context.close();
});

test('narrow window: a selection shows its bar, and Properties opens the inspector as a sheet', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome, { width: 390, height: 800, touch: true });
  await openFixture(page, env.service, 'kettle.tarvel.json');
  await page.locator('[data-group="device:qf1"]').tap();
  const bar = page.getByTestId('selection-bar');
  await bar.waitFor();
  assert.match(await bar.textContent(), /^Selected: MCB/);
  await bar.getByTestId('selection-properties').tap();
  const sheet = page.getByTestId('properties-sheet');
  await sheet.getByTestId('field-spec.ratedA').waitFor();
  await page.screenshot({ path: join(screenshotDir, 'inspector-sheet-compact-light.png') });
  // Deselecting closes the sheet and the bar.
  await page.keyboard.press('Escape');
  await bar.waitFor({ state: 'detached' });
  assert.equal(await sheet.count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('] folds the inspector away and its button brings it back; the board gets the room', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await openFixture(page, env.service, 'kettle.tarvel.json');
  const inspector = page.getByTestId('inspector');
  await inspector.waitFor();
  await page.keyboard.press(']');
  await inspector.waitFor({ state: 'detached' });
  await page.getByTestId('side-unfold').click();
  await inspector.waitFor();
  // The right-click menu on empty space offers the same.
  const box = await inspector.boundingBox();
  await page.mouse.click(box.x - 40, box.y + 70, { button: 'right' });
  await page.getByTestId('context-menu').getByRole('menuitem', { name: /right panel|inspector/i }).click();
  await inspector.waitFor({ state: 'detached' });
  assert.deepEqual(problems, []);
  await context.close();
});
