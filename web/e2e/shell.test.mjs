// The shell as a person meets it: route titles and redirects, `lang` leaving the address without a
// history entry, the tooltip after 450 ms, Ctrl+K and its ranking, the newer-build notice, and one
// reload after a part of the client failed to load.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { newBoardPage, screenshotDir, serviceAndBrowser } from './harness.mjs';

const env = serviceAndBrowser();

test('titles, redirects and the dropped lang parameter', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await page.goto(`${env.service.url}/app`);
  await page.getByTestId('board-page').waitFor();
  const entries = await page.evaluate(() => history.length);
  await page.goto(`${env.service.url}/projects?lang=en`);
  await page.getByTestId('projects-page').waitFor();
  assert.equal(new URL(page.url()).search, '');
  assert.equal(await page.title(), 'My projects · Tarvel');
  assert.equal(await page.evaluate(() => history.length), entries + 1, 'lang left without a history entry of its own');

  await page.goto(`${env.service.url}/team?new=1`);
  await page.getByTestId('pending-page').waitFor();
  const at = new URL(page.url());
  assert.equal(at.pathname + at.search, '/settings/organization?new=1');
  assert.equal(await page.title(), 'Organisation · Settings · Tarvel');

  await page.goto(`${env.service.url}/no/such/page`);
  await page.getByTestId('projects-page').waitFor();
  assert.equal(new URL(page.url()).pathname, '/projects');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a tip shows 450 ms after pointing, and a text-less button is named by it', async () => {
  const { page, context } = await newBoardPage(env.chrome);
  await page.goto(`${env.service.url}/app?lang=en`);
  await page.getByTestId('board-page').waitFor();
  const button = page.getByTestId('handoff-open');
  await button.hover();
  const start = Date.now();
  await page.getByTestId('tooltip').waitFor();
  const waited = Date.now() - start;
  assert.equal(await page.getByTestId('tooltip').textContent(), 'Send to another device');
  assert.equal(await button.getAttribute('aria-label'), 'Send to another device');
  assert.equal(await button.getAttribute('title'), null, 'the browser’s own tip does not show as well');
  assert.ok(waited > 250, `shown after a pause (${waited} ms)`);
  await page.mouse.down();
  await page.getByTestId('tooltip').waitFor({ state: 'detached' });
  await context.close();
});

test('Ctrl+K ranks the start of a name above a word start above containing', async () => {
  for (const theme of ['light', 'dark']) {
    const { page, context, problems } = await newBoardPage(env.chrome, { theme });
    await page.addInitScript((t) => localStorage.setItem('tarvel:theme', t), theme);
    await page.goto(`${env.service.url}/projects?lang=en`);
    await page.getByTestId('projects-page').waitFor();
    // Three projects of this browser, made and named as a person does.
    for (const name of ['Cigarage', 'Old garage', 'Garage panel']) {
      await page.goto(`${env.service.url}/projects`);
      await page.getByTestId('projects-new').click();
      await page.getByTestId('board-page').waitFor();
      await page.getByTestId('project-name').click();
      await page.keyboard.press('Control+a');
      await page.keyboard.type(name);
      await page.keyboard.press('Enter');
      await page.waitForTimeout(700);
    }
    await page.goto(`${env.service.url}/projects`);
    await page.getByTestId('project-card').filter({ hasText: 'Cigarage' }).waitFor();
    await page.keyboard.press('Control+k');
    await page.getByTestId('quick-search').waitFor();
    await page.keyboard.type('gar');
    const names = await page.locator('[data-testid="quick-search-item"] .quick-search-name').allTextContents();
    assert.deepEqual(names.slice(0, 3), ['Garage panel', 'Old garage', 'Cigarage']);
    await page.screenshot({ path: join(screenshotDir, `quick-search-${theme}-wide.png`) });
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.getByTestId('board-page').waitFor();
    assert.equal(await page.getByTestId('project-name').textContent(), 'Old garage');
    // Escape closes it again.
    await page.keyboard.press('Control+k');
    await page.getByTestId('quick-search').waitFor();
    await page.keyboard.press('Escape');
    await page.getByTestId('quick-search').waitFor({ state: 'detached' });
    assert.deepEqual(problems.filter((p) => !p.includes('favicon')), []);
    await context.close();
  }
});

test('a newer build on the server shows the notice', async () => {
  const { page, context } = await newBoardPage(env.chrome);
  await page.route('**/version.json', (route) => route.fulfill({ contentType: 'application/json', body: JSON.stringify({ version: '1.6.0', build: 'ffffff-209901010000' }) }));
  await page.goto(`${env.service.url}/projects?lang=en`);
  await page.getByTestId('update-banner').waitFor();
  await page.screenshot({ path: join(screenshotDir, 'update-banner-light-wide.png') });
  await page.getByTestId('update-banner').getByRole('button', { name: 'Later' }).click();
  await page.getByTestId('update-banner').waitFor({ state: 'detached' });
  await context.close();
});

test('a part of the client that fails to load reloads the page once, not twice', async () => {
  const { page, context } = await newBoardPage(env.chrome);
  let loads = 0;
  page.on('load', () => loads++);
  await page.route(/\/assets\/ProjectsPage-[^/]+\.js$/, (route) => route.abort());
  await page.goto(`${env.service.url}/projects?lang=en`);
  await page.waitForFunction(() => Object.keys(sessionStorage).some((k) => k.startsWith('tarvel:reloaded-for:')));
  await page.waitForTimeout(1500);
  assert.equal(loads, 2, 'one reload after the failure, none after the second');
  await context.close();
});
