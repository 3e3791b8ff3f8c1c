// A person runs the energy lab on a kettle circuit: a day with the morning outage, the charts and
// the events; a price typed with a decimal comma; a variant saved and compared; a week cancelled.
// Screenshots land in web/e2e/screenshots/.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { newBoardPage, openFixture, screenshotDir, serviceAndBrowser } from './harness.mjs';

const env = serviceAndBrowser();

for (const theme of ['light', 'dark']) {
  test(`energy lab (${theme}): a day with outages, a variant compared, a week cancelled`, async () => {
    const { page, context, problems } = await newBoardPage(env.chrome, { theme });
    await openFixture(page, env.service, 'kettle.tarvel.json');
    await page.getByTestId('lab-open').click();
    const lab = page.getByTestId('lab');
    await lab.waitFor();

    // A day is the default, with the 08:00 outage of 4 h off and 4 h on.
    assert.equal(await lab.getByRole('radio', { name: 'Day' }).getAttribute('aria-checked'), 'true');
    assert.equal(await lab.getByTestId('lab-outage').isChecked(), true);
    await lab.getByTestId('lab-run').click();
    const results = lab.getByTestId('lab-results');
    await results.waitFor();

    // One column; the kettle's energy and the grid's cost at the fixture's 4 UAH per kWh.
    assert.deepEqual(await results.locator('.lab-compare thead th button').allTextContents(), ['Current scheme']);
    await results.locator('tr[data-row="cost"]').waitFor();
    // The grid went off at 08:00 and 16:00: the chart shades two stretches and the events list them.
    assert.equal(await results.locator('[data-chart="power"] .lab-shade rect').count(), 2);
    const events = results.getByTestId('lab-events').locator('li');
    assert.equal(await events.count(), 4);
    assert.match(await events.first().textContent(), /^08:00 Grid: voltage lost$/);
    assert.match(await results.getByTestId('lab-ticks').textContent(), /instead of 864000/);

    // Pointing at the chart reads out the nearest sample.
    const chart = results.locator('[data-chart="power"] svg');
    const box = await chart.boundingBox();
    await chart.hover({ position: { x: box.width * 0.3, y: box.height / 2 } });
    await results.getByTestId('lab-readout').waitFor();
    assert.match(await results.getByTestId('lab-readout').textContent(), /\d\d:\d\d.*W/);
    if (theme === 'light') {
      await page.screenshot({ path: join(screenshotDir, 'lab-day-light.png') });
    } else {
      await page.screenshot({ path: join(screenshotDir, 'lab-day-dark.png') });
    }

    // A grid price typed with a decimal comma is stored as a number; letters are not stored.
    const price = lab.getByTestId('lab-price-gridPerKwh');
    await price.fill('4,5');
    await price.press('Enter');
    await page.waitForFunction(() => document.querySelector('[data-testid="lab-price-gridPerKwh"]').value === '4.5');
    await price.fill('four');
    await price.press('Enter');
    await page.waitForFunction(() => document.querySelector('[data-testid="lab-price-gridPerKwh"]').value === '4.5');

    // A variant of the scheme, compared with it under the same conditions.
    await lab.getByTestId('lab-save-variant').click();
    await lab.getByTestId('lab-variants').locator('li').first().waitFor();
    assert.match(await lab.getByTestId('lab-variants').textContent(), /Variant 1/);
    await lab.getByRole('radio', { name: '1 h' }).click();
    await lab.getByTestId('lab-run').click();
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="lab-results"] .lab-compare thead th button').length === 2);
    assert.deepEqual(await results.locator('.lab-compare thead th button').allTextContents(), ['Current scheme', 'Variant 1']);
    // Equal schemes: no cell is marked best.
    assert.equal(await results.locator('.lab-best').count(), 0);

    // A week, cancelled at once: no error, the Run button is back.
    await lab.getByRole('radio', { name: 'Week' }).click();
    await lab.getByTestId('lab-run').click();
    const cancel = lab.getByTestId('lab-cancel');
    if (await cancel.isVisible()) await cancel.click();
    await lab.getByTestId('lab-run').waitFor();
    assert.equal(await lab.locator('.dialog-error').count(), 0);

    await page.keyboard.press('Escape');
    await lab.waitFor({ state: 'detached' });
    assert.deepEqual(problems, []);
    await context.close();
  });
}
