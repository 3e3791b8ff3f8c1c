// A person tests a kitchen circuit in Live: the clock runs, pauses and speeds up; the grid's voltage
// drops; a short on the circuit trips its breaker and is cleared; the kettle leaks to earth.
// Screenshots of the side panel land in web/e2e/screenshots/.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { newBoardPage, openFixture, screenshotDir, serviceAndBrowser } from './harness.mjs';

const env = serviceAndBrowser();

/** Waits until a wire of the board draws as `cls` (live, dead). */
const wireIs = (page, id, cls) =>
  page.waitForFunction(([i, c]) => document.querySelector(`.layer-wires [data-group="wire:${i}"]`)?.classList.contains(c), [id, cls]);

const clock = (page) => page.getByTestId('clock').textContent();

test('Live: clock and speeds, grid voltage, a short that trips the breaker, a leak', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await openFixture(page, env.service, 'kettle.tarvel.json');
  await page.getByTestId('mode-live').click();
  const panel = page.getByTestId('live-panel');
  await panel.waitFor();

  // The clock runs from zero; paused it stands still; ×60 makes a minute pass in a second.
  await page.waitForFunction(() => document.querySelector('[data-testid="clock"]').textContent !== '00:00');
  await page.getByTestId('pause').click();
  const stopped = await clock(page);
  await page.waitForTimeout(400);
  assert.equal(await clock(page), stopped);
  await page.getByTestId('speed-60').click();
  assert.equal(await page.getByTestId('speed-60').getAttribute('aria-pressed'), 'true');
  await page.getByTestId('pause').click();
  await page.waitForFunction(() => /^0[1-9]:|^[1-9]/.test(document.querySelector('[data-testid="clock"]').textContent));

  // A low grid voltage shows in red.
  const grid = page.getByTestId('grid-voltage-grid');
  await grid.getByRole('button', { name: '170', exact: true }).click();
  assert.equal(await grid.getByTestId('grid-voltage-value').textContent(), '170 V');
  assert.match(await grid.getByTestId('grid-voltage-value').getAttribute('class'), /danger/);
  await grid.getByRole('button', { name: '230', exact: true }).click();
  assert.doesNotMatch(await grid.getByTestId('grid-voltage-value').getAttribute('class'), /danger/);

  // A short on the kitchen circuit trips its C16: the wire behind it goes dead.
  const wire = (id, cls) => wireIs(page, id, cls);
  await wire('w3', 'live');
  await panel.getByTestId('fault-short').click();
  await wire('w3', 'dead');
  await panel.getByTestId('fault-clear').waitFor();
  // The journal says what tripped and why; the circuit's box says why the kettle has no supply.
  const entry = panel.getByTestId('journal-entry').first();
  await entry.waitFor();
  assert.match(await entry.locator('strong').textContent(), /^QF1 tripped: short circuit$/);
  assert.match(await entry.textContent(), /Short-circuit current of [\d.,]+ A/);
  const warning = page.locator('[data-group="line:l1"] .line-warning');
  await warning.waitFor();
  assert.match(await warning.textContent(), /^⚠ /);
  assert.match(await warning.locator('title').textContent(), /^No supply: .*QF1/);
  await page.screenshot({ path: join(screenshotDir, 'live-panel-light.png') });
  await panel.getByTestId('fault-clear').click();
  await panel.getByTestId('fault-clear').waitFor({ state: 'detached' });

  // Switching the breaker back on brings the kettle back; then it leaks 30 mA.
  // A tripped breaker's lever goes to off first, then on.
  const breaker = page.locator('[data-group="device:qf1"]');
  const box = await breaker.boundingBox();
  const lever = { x: box.width / 2, y: box.height * 0.37 };
  for (let i = 0; i < 2; i++) {
    const look = await breaker.innerHTML();
    await breaker.click({ position: lever });
    await page.waitForFunction((html) => document.querySelector('[data-group="device:qf1"]').innerHTML !== html, look);
  }
  await wire('w3', 'live');
  await panel.getByRole('button', { name: '30 mA' }).click();
  await panel.getByTestId('leaking').waitFor();
  assert.match(await panel.getByTestId('leaking').textContent(), /Kettle · 30 mA/);

  // The probe tool measures the kettle and its breaker; a card's × removes it.
  await page.keyboard.press('p');
  await page.getByTestId('probe-panel').waitFor();
  await page.locator('[data-group="line:l1"] [data-appliance-id]').first().click();
  const card = page.getByTestId('probe-card').first();
  await card.waitFor();
  assert.match(await card.locator('strong').textContent(), /Kettle/);
  await page.waitForFunction(() => /^2[0-9]{2}/.test(document.querySelector('[data-testid="probe-card"] [data-reading="v"]')?.textContent ?? ''));
  await page.locator('[data-group="device:qf1"]').click();
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="probe-card"]').length === 2);
  assert.match(await page.getByTestId('probe-card').nth(1).locator('strong').textContent(), /^QF1$/);

  await page.getByTestId('theme').click();
  await page.screenshot({ path: join(screenshotDir, 'live-panel-dark.png') });
  await page.getByTestId('probe-card').nth(1).getByRole('button').click();
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="probe-card"]').length === 1);
  await page.getByTestId('theme').click();

  // Leaving Live takes the panel away.
  await page.getByTestId('mode-edit').click();
  await panel.waitFor({ state: 'detached' });
  assert.deepEqual(problems, []);
  await context.close();
});

test('the calculation table opens from the design check: a long thin cable does not disconnect in time', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await openFixture(page, env.service, 'kettle-long-cable.tarvel.json');
  await page.getByTestId('design-check').click();
  const popover = page.getByTestId('check-popover');
  await popover.waitFor();
  assert.match(await popover.textContent(), /Kitchen/);
  await page.getByTestId('open-calculations').click();
  const dialog = page.getByTestId('calculations');
  await dialog.waitFor();
  const row = dialog.locator('tr[data-line="l1"]');
  assert.match(await row.getAttribute('class'), /calc-finding-error/);
  const cells = await row.locator('td').allTextContents();
  assert.deepEqual(cells.slice(0, 4), ['Kitchen', 'QF1 C', '16', '3 × 1.5 mm², 50 m']);
  assert.ok(cells.includes('121.4'), cells.join(' | '));
  assert.ok(cells.includes('no'), 'it does not disconnect in time');
  // Every figure says how it was worked out.
  const ikTitle = await row.locator('td').nth(9).getAttribute('title');
  assert.match(ikTitle, /Ik/);
  assert.match(ikTitle, /Zs: 0.4/);
  await page.screenshot({ path: join(screenshotDir, 'calculations-light.png') });
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  assert.deepEqual(problems, []);
  await context.close();
});

test('in a narrow window Live shows the remote: a press switches the breaker off and its chip says so', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome, { width: 390, height: 800, touch: true });
  await openFixture(page, env.service, 'kettle.tarvel.json');
  await page.getByTestId('mode-live').tap();
  const deck = page.getByTestId('live-deck');
  await deck.waitFor();
  const chip = deck.getByTestId('chip-qf1');
  await chip.waitFor();
  assert.match(await chip.textContent(), /^QF1/);
  // The view fits between the toolbar and the remote: the grid at the top and the kitchen circuit at
  // the bottom are under neither.
  await page.waitForFunction(() => {
    const deckTop = document.querySelector('[data-testid="live-deck"]').getBoundingClientRect().top;
    const line = document.querySelector('[data-group="line:l1"]')?.getBoundingClientRect();
    const grid = document.querySelector('[data-group="source:grid"]')?.getBoundingClientRect();
    const toolbar = document.querySelector('.canvas-toolbar')?.getBoundingClientRect();
    return line && grid && toolbar && line.bottom <= deckTop + 1 && grid.top >= toolbar.bottom - 1;
  });
  const wire = (id, cls) => wireIs(page, id, cls);
  await wire('w3', 'live');
  await chip.tap();
  await wire('w3', 'dead');
  await page.waitForFunction(() => /Off/.test(document.querySelector('[data-testid="chip-qf1"]')?.textContent ?? ''));
  await page.screenshot({ path: join(screenshotDir, 'live-deck-compact-light.png') });
  // On again, then a short on the kitchen circuit: the trip shows above the chips and opens the journal sheet.
  await chip.tap();
  await wire('w3', 'live');
  await deck.getByTestId('chip-l1').tap();
  const latest = deck.getByTestId('deck-latest');
  await page.waitForFunction(() => /tripped/.test(document.querySelector('[data-testid="deck-latest"]')?.textContent ?? ''));
  await latest.tap();
  const sheet = page.getByTestId('journal-sheet');
  await sheet.waitFor();
  assert.match(await sheet.getByTestId('journal-entry').first().textContent(), /QF1 tripped: short circuit/);
  await page.screenshot({ path: join(screenshotDir, 'live-journal-sheet-compact-light.png') });
  await sheet.getByRole('button', { name: 'Close' }).tap();
  await sheet.waitFor({ state: 'detached' });
  // Collapsed, the remote leaves two buttons: back to the remote, and the journal.
  await deck.getByRole('button', { name: 'Collapse' }).tap();
  await page.getByTestId('deck-journal').tap();
  await sheet.waitFor();
  await sheet.getByRole('button', { name: 'Close' }).tap();
  await page.getByTestId('deck-reopen').tap();
  await deck.waitFor();
  // The deck's edit button goes back to editing.
  await deck.getByRole('button', { name: 'Back to editing' }).tap();
  await deck.waitFor({ state: 'detached' });
  assert.deepEqual(problems, []);
  await context.close();
});

test('the remote nudges a first visit to cut the power, then a guest to keep the panel in an account', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome, { width: 390, height: 800, touch: true });
  // The page's own timers run on a clock the test moves; the engine's worker keeps real time.
  await page.clock.install();
  await openFixture(page, env.service, 'kettle.tarvel.json');
  await page.getByTestId('mode-live').tap();
  const deck = page.getByTestId('live-deck');
  await deck.getByTestId('chip-qf1').waitFor();
  await page.clock.fastForward('00:36');
  const outage = deck.getByTestId('deck-nudge');
  await outage.waitFor();
  assert.match(await outage.textContent(), /Switch the power off/);
  await outage.getByRole('button', { name: 'Close' }).tap();
  await outage.waitFor({ state: 'detached' });
  await page.clock.fastForward('00:13');
  const save = deck.getByTestId('deck-nudge-save');
  await save.waitFor();
  assert.match(await save.textContent(), /Keep this panel/);
  const id = decodeURIComponent(new URL(page.url()).pathname.split('/').pop());
  await save.getByRole('button', { name: 'Save to account' }).tap();
  await page.waitForURL((url) => url.pathname === '/register');
  assert.equal(new URL(page.url()).searchParams.get('next'), `/app/${encodeURIComponent(id)}`);
  assert.equal(await page.evaluate(() => localStorage.getItem('tarvel:guest-signing-in')), id, 'the project is remembered for the account');
  assert.deepEqual(problems.filter((p) => !/status of 401/.test(p)), []);
  await context.close();
});

test('the scenario timeline: a scenario is chosen, its mark seeks to the event, and the breaker is off there', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await openFixture(page, env.service, 'kettle.tarvel.json');
  await page.getByTestId('mode-live').click();
  await page.getByTestId('timeline-toggle').click();
  const timeline = page.getByTestId('timeline');
  await timeline.waitFor();
  // The view fits again above the timeline: the kitchen circuit at the bottom is not under it.
  await page.waitForFunction(() => {
    const top = document.querySelector('[data-testid="timeline"]').getBoundingClientRect().top;
    const line = document.querySelector('[data-group="line:l1"]')?.getBoundingClientRect();
    return line && line.bottom <= top + 1;
  });
  await timeline.getByTestId('timeline-scenario').selectOption({ label: 'Breaker off' });
  const mark = timeline.getByTestId('timeline-mark');
  await mark.waitFor();
  assert.match(await timeline.getByTestId('timeline-status').textContent(), /QF1/);
  const wire = (id, cls) => wireIs(page, id, cls);
  await wire('w3', 'live');
  await mark.click();
  await wire('w3', 'dead');
  await page.waitForFunction(() => /^30:0/.test(document.querySelector('[data-testid="clock"]')?.textContent ?? ''));
  await page.waitForFunction(() => document.querySelector('[data-testid="timeline-mark"]')?.classList.contains('passed'));
  await page.screenshot({ path: join(screenshotDir, 'live-timeline-light.png') });
  // Free play again: the board starts over with the breaker on.
  await timeline.getByTestId('timeline-scenario').selectOption({ label: 'Free play' });
  await wire('w3', 'live');
  assert.deepEqual(problems, []);
  await context.close();
});

test('recording a scenario: the breaker switched off while recording replays from the new scenario, which can be deleted', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await openFixture(page, env.service, 'kettle.tarvel.json');
  await page.getByTestId('mode-live').click();
  await page.getByTestId('timeline-toggle').click();
  const timeline = page.getByTestId('timeline');
  await timeline.waitFor();
  const wire = (id, cls) => wireIs(page, id, cls);

  // Recording and stopping with nothing done asks for no name.
  await timeline.getByTestId('timeline-record').click();
  await timeline.getByTestId('timeline-stop').click();
  await timeline.getByTestId('timeline-record').waitFor();
  assert.equal(await timeline.getByTestId('timeline-name').count(), 0);

  // Recording: the scenario choice is locked, the breaker's lever switches it off, the track counts one event.
  await timeline.getByTestId('timeline-record').click();
  assert.equal(await timeline.getByTestId('timeline-scenario').isDisabled(), true);
  await wire('w3', 'live');
  const breaker = page.locator('[data-group="device:qf1"]');
  const box = await breaker.boundingBox();
  await breaker.click({ position: { x: box.width / 2, y: box.height * 0.37 } });
  await wire('w3', 'dead');
  await page.waitForFunction(() => /1/.test(document.querySelector('[data-testid="timeline-status"]')?.textContent ?? ''));
  await timeline.getByTestId('timeline-stop').click();

  // The name field offers the next default name, selected for typing, with the count.
  const name = timeline.getByTestId('timeline-name');
  await name.waitFor();
  assert.equal(await name.inputValue(), 'My scenario 4');
  assert.match(await timeline.textContent(), /1\s+event/);
  await page.keyboard.type('Kettle breaker off');
  await page.keyboard.press('Enter');
  await name.waitFor({ state: 'detached' });

  // The new scenario is selected and plays from zero: the breaker is on again until its mark.
  const select = timeline.getByTestId('timeline-scenario');
  await page.waitForFunction(() => {
    const s = document.querySelector('[data-testid="timeline-scenario"]');
    return s && s.selectedOptions[0]?.textContent === 'Kettle breaker off';
  });
  await wire('w3', 'live');
  assert.equal(await timeline.getByTestId('timeline-mark').count(), 1);
  await page.screenshot({ path: join(screenshotDir, 'live-timeline-recorded-light.png') });

  // Deleting it asks first; then free play remains.
  await timeline.getByTestId('timeline-remove').click();
  await timeline.getByTestId('timeline-remove-confirm').click();
  await page.waitForFunction(() => ![...document.querySelectorAll('[data-testid="timeline-scenario"] option')].some((o) => o.textContent === 'Kettle breaker off'));
  assert.equal(await select.inputValue(), '');

  // Leaving Live in the middle of a recording asks for its name first, then goes to editing.
  await wire('w3', 'live');
  await timeline.getByTestId('timeline-record').click();
  await breaker.click({ position: { x: box.width / 2, y: box.height * 0.37 } });
  await wire('w3', 'dead');
  await page.waitForFunction(() => /1/.test(document.querySelector('[data-testid="timeline-status"]')?.textContent ?? ''));
  await page.getByTestId('mode-edit').click();
  const leave = page.getByTestId('leave-recording');
  await leave.waitFor();
  await page.keyboard.type('Left in a hurry');
  await page.keyboard.press('Enter');
  await leave.waitFor({ state: 'detached' });
  assert.equal(await page.getByTestId('mode-edit').getAttribute('aria-pressed'), 'true');
  await page.getByTestId('mode-live').click();
  // The timeline stays open across modes.
  await timeline.waitFor();
  await page.waitForFunction(() =>
    [...document.querySelectorAll('[data-testid="timeline-scenario"] option')].some((o) => o.textContent === 'Left in a hurry'),
  );
  assert.deepEqual(problems, []);
  await context.close();
});

test('the right-click menu in Live: the breaker switched off from it, the kettle leaking 30 mA, a probe added', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await openFixture(page, env.service, 'kettle.tarvel.json');
  await page.getByTestId('mode-live').click();
  const panel = page.getByTestId('live-panel');
  await panel.waitFor();
  const wire = (id, cls) => wireIs(page, id, cls);
  await wire('w3', 'live');
  const menu = page.getByTestId('context-menu');

  // The breaker: switch off, probe; switching from the menu stores the start position as a click does.
  await page.locator('[data-group="device:qf1"]').click({ button: 'right' });
  await menu.waitFor();
  assert.deepEqual(await menu.locator('[role^="menuitem"]').allTextContents(), ['Switch off', 'Add probe']);
  await page.screenshot({ path: join(screenshotDir, 'live-context-menu-light.png') });
  await menu.getByRole('menuitem', { name: 'Switch off' }).click();
  await wire('w3', 'dead');
  await page.getByTestId('toast').waitFor();
  assert.equal(await page.getByTestId('toast').textContent(), 'Saved: Live will start from these positions');

  // The kettle: an earth leakage of 30 mA from its submenu, then a probe on it.
  const kettle = page.locator('[data-group="line:l1"] [data-appliance-id]').first();
  await kettle.click({ button: 'right' });
  await menu.waitFor();
  await menu.getByRole('menuitem', { name: 'Earth leakage' }).hover();
  const sub = page.getByTestId('context-submenu');
  await sub.waitFor();
  await sub.getByRole('menuitemcheckbox', { name: '30 mA' }).click();
  await panel.getByTestId('leaking').waitFor();
  assert.match(await panel.getByTestId('leaking').textContent(), /Kettle · 30 mA/);
  await kettle.click({ button: 'right' });
  await menu.getByRole('menuitem', { name: 'Add probe' }).click();
  await page.getByTestId('probe-card').first().waitFor();
  // The menu now offers to take the probe away again.
  await kettle.click({ button: 'right' });
  await menu.getByRole('menuitem', { name: 'Remove probe' }).click();
  await page.getByTestId('probe-card').first().waitFor({ state: 'detached' });
  assert.deepEqual(problems, []);
  await context.close();
});

test('sun and clouds on a solar board: the panels give their power at noon, and less under clouds set from the keyboard', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await openFixture(page, env.service, 'solar-hybrid.tarvel.json');
  await page.getByTestId('mode-live').click();
  const sky = page.getByTestId('solar-sky');
  await sky.waitFor();
  const power = async () => {
    const text = (await sky.locator('.live-note').textContent()) ?? '';
    const [, value, unit] = /give ([\d.,]+) (k?W)/.exec(text) ?? [];
    return Number(value.replace(',', '.')) * (unit === 'kW' ? 1000 : 1);
  };
  await sky.locator('.live-note').waitFor();
  assert.match(await sky.locator('.live-value').first().textContent(), /^12:/);
  await page.waitForFunction(() => /give [1-9]/.test(document.querySelector('[data-testid="solar-sky"] .live-note')?.textContent ?? ''));
  const clear = await power();
  const clouds = sky.getByRole('slider', { name: 'Clouds' });
  await clouds.focus();
  for (let i = 0; i < 16; i++) await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => /80%/.test(document.querySelector('[data-testid="solar-sky"]')?.textContent ?? ''));
  await page.waitForFunction(
    (before) => {
      const m = /give ([\d.,]+) (k?W)/.exec(document.querySelector('[data-testid="solar-sky"] .live-note')?.textContent ?? '');
      return m && Number(m[1].replace(',', '.')) * (m[2] === 'kW' ? 1000 : 1) < before;
    },
    clear,
  );
  await page.screenshot({ path: join(screenshotDir, 'live-solar-light.png') });
  assert.deepEqual(problems, []);
  await context.close();
});
