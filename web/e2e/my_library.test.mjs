// A visitor who is not signed in keeps own appliances and blocks in the browser: makes an own
// appliance (it is plugged into the circuit at once), adds and wires two breakers, saves them as a block
// from the inspector, drops the block onto rail 2 and takes it back with Ctrl+Z. Screenshots of
// the dialogs and of the palette with the own items, light and dark.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { centre, newBoardPage, openFixture, screenshotDir, serviceAndBrowser } from './harness.mjs';

mkdirSync(screenshotDir, { recursive: true });
const env = serviceAndBrowser();

const count = (page, selector) => page.locator(selector).count();
const waitCount = (page, selector, n) =>
  page.waitForFunction(([s, k]) => document.querySelectorAll(s).length === k, [selector, n]);

async function dragTo(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 20, from.y + 5, { steps: 4 });
  await page.mouse.move(to.x, to.y, { steps: 12 });
  await page.mouse.up();
}

async function useTheme(page, theme) {
  if (!(await page.locator('.board-page').getAttribute('class')).includes(`theme-${theme}`)) await page.getByTestId('theme').click();
}

test('an own appliance is plugged in; two wired devices saved as a block drop onto rail 2; Ctrl+Z takes them back', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await openFixture(page, env.service, 'with-line.tarvel.json');
  await page.getByTestId('palette').waitFor();
  // Nothing of one's own yet: the blocks group holds only the entry that saves one.
  await page.getByTestId('palette-save-block').waitFor();
  assert.equal(await count(page, '[data-testid="palette-group-mine"]'), 0);

  // A new appliance, started from the kettle, renamed, with a decimal comma and a power too high.
  await page.getByTestId('palette-add-appliance').click();
  const dialog = page.getByTestId('appliance-dialog');
  await dialog.waitFor();
  await page.getByTestId('appliance-start').selectOption({ label: 'Kettle' });
  assert.equal(await page.getByTestId('appliance-name').inputValue(), 'Kettle');
  await page.getByTestId('appliance-name').fill('');
  await page.getByTestId('appliance-name').click();
  await page.keyboard.type('Garden   pump');
  await page.getByTestId('appliance-power').click({ clickCount: 3 });
  await page.keyboard.type('90000');
  await page.getByTestId('appliance-pf').click({ clickCount: 3 });
  await page.keyboard.type('0,8');
  await page.screenshot({ path: join(screenshotDir, 'my-appliance-dialog-light.png') });
  await page.keyboard.press('Enter');
  await dialog.waitFor({ state: 'detached' });

  const mine = page.locator('[data-testid="palette-group-mine"] [data-testid="palette-item"]');
  await mine.first().waitFor();
  assert.equal(await mine.count(), 1);
  assert.match(await mine.first().textContent(), /Garden pump/);
  assert.match(await mine.first().textContent(), /50\skW/, 'the power is held to 50 000 W');
  // Plugged into the circuit's socket as a double click would.
  await page.waitForFunction(() => /Garden pump/.test(document.querySelector('[data-group="line:l1"]')?.textContent ?? ''));

  // Its inspector: an icon from the picker, a schedule with a second window.
  await page.locator('[data-group="line:l1"] text', { hasText: 'Garden pump' }).first().click();
  await page.waitForFunction(() => document.querySelector('[data-testid="inspector"]')?.dataset.kind === 'appliance');
  await page.getByTestId('inspector-icon').selectOption({ label: 'Fridge' });
  await page.waitForFunction(() => document.querySelector('[data-testid="inspector-iconReset"]'));
  await page.getByTestId('inspector-profile').selectOption({ label: 'On a schedule' });
  await page.getByTestId('inspector-from-0').waitFor();
  await page.getByTestId('inspector-addWindow').click();
  await page.getByTestId('inspector-from-1').waitFor();
  assert.equal(await page.getByTestId('inspector-from-1').locator('option:checked').textContent(), '06:00');
  await page.getByTestId('inspector-to-0').selectOption({ label: '22:30' });
  await page.waitForFunction(() => document.querySelector('[data-testid="inspector-to-0"] option:checked')?.textContent === '22:30');
  await page.screenshot({ path: join(screenshotDir, 'my-appliance-inspector-light.png') });
  await page.keyboard.press('Escape');

  // Two breakers from the palette (double clicks: the first free modules of rail 1), a wire
  // between them, then both selected and saved as a block.
  const deviceIds = () => page.$$eval('[data-group^="device:"]', (els) => els.map((e) => e.getAttribute('data-group').slice(7)));
  const before = await deviceIds();
  const breaker = page.locator('[data-testid="palette-group-popular"] [data-slug="breaker.c16.1p"]');
  await breaker.dblclick();
  await waitCount(page, '[data-group^="device:"]', before.length + 1);
  await breaker.dblclick();
  await waitCount(page, '[data-group^="device:"]', before.length + 2);
  const [a, b] = (await deviceIds()).filter((id) => !before.includes(id));
  const wires = '.layer-wires [data-group^="wire:"]';
  const wiresBefore = await count(page, wires);
  const from = await centre(page.locator(`.layer-terminal-hits [data-ref="${a}:L.out"]`));
  const to = await centre(page.locator(`.layer-terminal-hits [data-ref="${b}:L.in"]`));
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, from.y + 40, { steps: 5 });
  await page.mouse.move(to.x, to.y, { steps: 5 });
  await page.mouse.up();
  await waitCount(page, wires, wiresBefore + 1);

  await page.locator(`[data-group="device:${a}"]`).click();
  await page.locator(`[data-group="device:${b}"]`).click({ modifiers: ['Shift'] });
  await page.waitForFunction(() => document.querySelector('[data-testid="inspector"]')?.dataset.kind === 'several');
  await page.getByTestId('inspector-saveBlock').click();
  const blockDialog = page.getByTestId('block-dialog');
  await blockDialog.waitFor();
  assert.match(await page.getByTestId('block-summary').textContent(), /^2\sdevices · 2\smodules · 1\swire$/);
  assert.equal(await blockDialog.locator('.library-block-thumb svg').count(), 1, 'the block is drawn');
  await page.getByTestId('block-name').click();
  await page.keyboard.type('Feed pair');
  await page.screenshot({ path: join(screenshotDir, 'my-block-dialog-light.png') });
  await page.keyboard.press('Enter');
  await blockDialog.waitFor({ state: 'detached' });

  const block = page.locator('[data-testid="palette-group-myBlocks"] [data-slug^="block:my."]');
  await block.waitFor();
  assert.match(await block.textContent(), /Feed pair/);
  assert.match(await block.textContent(), /2\sdevices · 1\swire/);

  // Dropped onto rail 2 right of the relay: two devices and their wire land there.
  await page.keyboard.press('Escape');
  const devices = '[data-group^="device:"]';
  const devicesBefore = await count(page, devices);
  const wiresNow = await count(page, wires);
  const rail = await page.locator('[data-group="rail:r2"]').boundingBox();
  await dragTo(page, await centre(block), { x: rail.x + rail.width * 0.7, y: rail.y + rail.height / 2 });
  await waitCount(page, devices, devicesBefore + 2);
  await waitCount(page, wires, wiresNow + 1);
  await page.screenshot({ path: join(screenshotDir, 'my-library-palette-light.png') });

  // One undo takes the whole block back.
  await page.locator('.panel-canvas').click({ position: { x: 900, y: 40 } });
  await page.keyboard.press('Control+z');
  await waitCount(page, devices, devicesBefore);
  await waitCount(page, wires, wiresNow);

  // The same in the dark.
  await useTheme(page, 'dark');
  await page.screenshot({ path: join(screenshotDir, 'my-library-palette-dark.png') });
  await mine.first().hover();
  await mine.first().getByTestId('palette-edit').click();
  await dialog.waitFor();
  assert.equal(await page.getByTestId('appliance-power').inputValue(), '50000');
  await page.screenshot({ path: join(screenshotDir, 'my-appliance-dialog-dark.png') });
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });

  // Kept in this browser: still there after a reload; deleting asks first.
  await page.reload();
  await page.getByTestId('palette').waitFor();
  await block.waitFor();
  await block.hover();
  await block.getByTestId('palette-remove').click();
  await page.getByTestId('library-remove').waitFor();
  await page.getByTestId('library-remove-confirm').click();
  await block.waitFor({ state: 'detached' });
  // The reloaded page asks the service who is signed in: its 401 is the answer, not a fault.
  assert.deepEqual(problems.filter((p) => !/status of 401/.test(p)), []);
  await context.close();
});
