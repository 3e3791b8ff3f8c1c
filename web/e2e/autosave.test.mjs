// Projects are never lost: a person edits fast with the keyboard and the pointer, reloads, and
// finds every edit kept (a guest's project in this browser, also when reloading inside the pause),
// and a save the service fails with a 500 is stored by the retry without anyone touching it.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { fixture, newBoardPage, openFixture, screenshotDir, serviceAndBrowser } from './harness.mjs';

const env = serviceAndBrowser();

const deviceIds = (page) => page.$$eval('[data-group^="device:"]', (els) => els.map((e) => e.getAttribute('data-group').slice(7)).sort());

/** A burst: pick a device and delete it, pick another and duplicate it, rename the project, all at once. */
async function burstOfEdits(page, name) {
  const before = await deviceIds(page);
  await page.locator(`[data-group="device:${before[0]}"]`).click();
  await page.keyboard.press('Delete');
  await page.locator(`[data-group="device:${before[1]}"]`).click();
  await page.keyboard.press('Control+d');
  await page.getByTestId('project-name').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  await page.getByTestId('project-name').filter({ hasText: name }).waitFor();
  const after = await deviceIds(page);
  assert.notDeepEqual(after, before, 'the burst changed the board');
  return after;
}

/** Signs the page's context up (or in, when the account exists) through the service's own forms. */
async function signIn(page, email, register) {
  await page.goto(`${env.service.url}/?lang=en`);
  const status = await page.evaluate(
    async ({ email, register }) => {
      await fetch('/sanctum/csrf-cookie', { credentials: 'include' });
      const token = decodeURIComponent(document.cookie.split('; ').find((c) => c.startsWith('XSRF-TOKEN='))?.slice(11) ?? '');
      const password = 'correct horse 1';
      const body = register ? { name: 'Olena', email, password, password_confirmation: password, remember: true } : { email, password, remember: true };
      const res = await fetch(register ? '/api/auth/register' : '/api/auth/login', {
        method: 'POST',
        credentials: 'include',
        headers: { 'Content-Type': 'application/json', Accept: 'application/json', 'X-XSRF-TOKEN': token },
        body: JSON.stringify(body),
      });
      return res.status;
    },
    { email, register },
  );
  assert.ok(status === 200 || status === 201 || status === 204, `signed in: ${status}`);
}

async function rename(page, name) {
  await page.getByTestId('project-name').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
}

const savedOnce = (page) => page.waitForResponse((r) => r.request().method() === 'PUT' && r.status() === 200);

async function reloadBoard(page) {
  await page.reload();
  await page.getByTestId('board-page').waitFor();
  await page.locator('[data-group^="device:"]').first().waitFor();
}

test('a guest reloads after the pause and inside it: every edit is kept', async () => {
  const { page, context } = await newBoardPage(env.chrome);
  await openFixture(page, env.service);
  assert.match(new URL(page.url()).pathname, /^\/app\/[0-9a-f-]{36}$/, 'the address names the stored project');

  const afterPause = await burstOfEdits(page, 'Kept after the pause');
  await page.waitForTimeout(900);
  await reloadBoard(page);
  assert.deepEqual(await deviceIds(page), afterPause);
  assert.equal(await page.getByTestId('project-name').textContent(), 'Kept after the pause');

  // Reloading at once, before the pause is over, loses nothing either.
  const inside = await burstOfEdits(page, 'Kept inside the pause');
  await reloadBoard(page);
  assert.deepEqual(await deviceIds(page), inside);
  assert.equal(await page.getByTestId('project-name').textContent(), 'Kept inside the pause');
  await context.close();
});

test('a save the service fails with a 500 shows "Not saved" and is stored by the retry', async () => {
  const { page, context } = await newBoardPage(env.chrome);
  await signIn(page, 'olena@example.com', true);

  // Signed in, the editor keeps its projects on the service: the file opened becomes one there.
  await page.goto(`${env.service.url}/app`);
  await page.getByTestId('board-page').waitFor();
  await page.getByTestId('open-file').setInputFiles(fixture('two-rails.tarvel.json'));
  await page.locator('[data-group^="device:"]').first().waitFor();
  const [, id] = /^\/app\/([^/]+)$/.exec(new URL(page.url()).pathname) ?? [];
  assert.ok(id, 'the project has an address');

  // The service fails every save until the person has seen the badge.
  let failing = true;
  let failed = 0;
  await page.route('**/api/orgs/*/projects/*', async (route) => {
    if (route.request().method() === 'PUT' && failing) {
      failed++;
      await route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify({ message: 'Server Error' }) });
      return;
    }
    await route.continue();
  });

  const edited = await burstOfEdits(page, 'Stored by the retry');
  const badge = page.getByTestId('badge-not-saved');
  await badge.waitFor();
  assert.equal(await badge.getAttribute('title'), 'Server Error');
  await page.screenshot({ path: join(screenshotDir, 'autosave-not-saved.png') });
  failing = false;
  // Nobody touches anything: the retry (5 s after the first failure, doubling) stores it.
  await badge.waitFor({ state: 'detached', timeout: 30000 });
  assert.ok(failed >= 1);

  await reloadBoard(page);
  assert.deepEqual(await deviceIds(page), edited);
  assert.equal(await page.getByTestId('project-name').textContent(), 'Stored by the retry');
  assert.match(new URL(page.url()).pathname, new RegExp(`^/app/${id}$`));
  await context.close();
});

test('my projects: cards with a miniature, search, open and delete', async () => {
  const { page, context } = await newBoardPage(env.chrome);
  await openFixture(page, env.service);
  await openFixture(page, env.service, 'kettle.tarvel.json');
  await page.goto(`${env.service.url}/projects`);
  const cards = page.getByTestId('project-card');
  await cards.first().waitFor();
  assert.equal(await cards.count(), 2);
  await page.locator('svg.project-thumb').first().waitFor();
  await page.screenshot({ path: join(screenshotDir, 'projects-page-light-en.png') });

  const names = await page.locator('.project-card-name').allTextContents();
  await page.getByTestId('projects-search').fill(names[1].slice(0, 4).toUpperCase());
  assert.deepEqual(await page.locator('.project-card-name').allTextContents(), [names[1]]);
  await page.getByTestId('projects-search').fill('');

  await cards.filter({ hasText: names[1] }).locator('.project-open').click();
  await page.getByTestId('board-page').waitFor();
  assert.equal(await page.getByTestId('project-name').textContent(), names[1]);

  await page.goto(`${env.service.url}/projects`);
  await cards.first().waitFor();
  await cards.filter({ hasText: names[0] }).locator('.project-remove').click();
  await page.getByTestId('confirm-remove').click();
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="project-card"]').length === 1);
  await context.close();
});

test('two tabs of one person: Escape keeps the work, "Overwrite with mine" keeps both versions', async () => {
  const a = await newBoardPage(env.chrome);
  const b = await newBoardPage(env.chrome);
  await signIn(a.page, 'taras@example.com', true);
  await signIn(b.page, 'taras@example.com', false);
  await a.page.goto(`${env.service.url}/app`);
  await a.page.getByTestId('board-page').waitFor();
  await a.page.getByTestId('open-file').setInputFiles(fixture('kettle.tarvel.json'));
  await a.page.locator('[data-group^="device:"]').first().waitFor();
  const path = new URL(a.page.url()).pathname;
  const org = await a.page.evaluate(async () => (await (await fetch('/api/me')).json()).data.organizations[0].slug);
  await b.page.goto(`${env.service.url}${path}`);
  await b.page.locator('[data-group^="device:"]').first().waitFor();

  const aSaved = savedOnce(a.page);
  await rename(a.page, 'Alpha');
  await aSaved;

  // The other tab still works on the revision before: its save is refused and it is asked.
  await rename(b.page, 'Beta');
  const dialog = b.page.getByTestId('conflict-dialog');
  await dialog.waitFor();
  await b.page.screenshot({ path: join(screenshotDir, 'autosave-conflict-dialog.png') });
  await b.page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  assert.equal(await b.page.getByTestId('project-name').textContent(), 'Beta', 'Escape keeps the work');
  const badge = b.page.getByTestId('badge-not-saved');
  await badge.waitFor();

  // From the badge the question comes back; overwriting stores this tab's work.
  await badge.click();
  await dialog.waitFor();
  const bSaved = savedOnce(b.page);
  await b.page.getByTestId('conflict-overwrite').click();
  await bSaved;
  await badge.waitFor({ state: 'detached' });

  const id = path.split('/').pop();
  const names = await a.page.evaluate(
    async ({ org, id }) => (await (await fetch(`/api/orgs/${org}/projects/${id}/versions`)).json()).data.map((v) => v.name),
    { org, id },
  );
  assert.equal(names[0], 'Beta');
  assert.ok(names.includes('Alpha'), `the overwritten version stays in the history: ${names}`);
  await a.context.close();
  await b.context.close();
});
