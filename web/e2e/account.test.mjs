// Signing up and in through the page's own form, with real keys: the project then lives on the
// service and shows on the projects page; a wrong password shows beside its field; a version is
// restored from the history; link sharing is switched on for editing and the link opens the
// project for a guest. Screenshots of the form, the history and the share popover, light and dark.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';

import { newBoardPage, screenshotDir, serviceAndBrowser } from './harness.mjs';

// Every save is a version of its own here, so that a test can walk back through two renames.
const env = serviceAndBrowser({ args: ['--version-window', '0'] });
const password = 'correct horse 1';

async function typeInto(page, testId, text) {
  await page.getByTestId(testId).click();
  await page.keyboard.type(text);
}

async function rename(page, name) {
  await page.getByTestId('project-name').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
}

// A stored change: the first one creates the blank project on the service, later ones save it.
const saved = (page) =>
  page.waitForResponse((r) => ['PUT', 'POST'].includes(r.request().method()) && /\/api\/orgs\/[^/]+\/projects(\/[^/]+)?$/.test(new URL(r.url()).pathname) && r.ok());

async function register(page, email, name = 'Olena') {
  await page.goto(`${env.service.url}/register?lang=en&next=${encodeURIComponent('/app')}`);
  await page.getByTestId('register-form').waitFor();
  assert.equal(await page.title(), 'Sign up · Tarvel');
  await typeInto(page, 'account-name', name);
  await typeInto(page, 'account-email', email);
  await typeInto(page, 'account-password', password);
  await typeInto(page, 'account-password-again', password);
  await page.keyboard.press('Enter');
  await page.getByTestId('board-page').waitFor();
  await page.getByTestId('account-avatar').waitFor();
}

test('a guest page asks nothing of the session and shows no error', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  const asked = [];
  page.on('request', (r) => new URL(r.url()).pathname === '/api/me' && asked.push(r.url()));
  await page.goto(`${env.service.url}/projects?lang=en`);
  await page.getByTestId('projects-page').waitFor();
  await page.getByTestId('account-sign-in').waitFor();
  assert.deepEqual(asked, []);
  assert.deepEqual(problems, []);
  await context.close();
});

test('register with the form: the project is stored on the service and listed on the projects page', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await register(page, 'olena@example.com');
  assert.equal(new URL(page.url()).pathname.startsWith('/app'), true);
  const stored = saved(page);
  await rename(page, 'Garage board');
  await stored;
  await page.goto(`${env.service.url}/projects`);
  await page.getByTestId('project-card').filter({ hasText: 'Garage board' }).waitFor();
  assert.equal(await page.title(), 'My projects · Tarvel');
  // It is on the service, not only in this browser.
  const names = await page.evaluate(async () => {
    const me = await (await fetch('/api/me', { headers: { Accept: 'application/json' } })).json();
    const org = me.data.organizations[0].slug;
    const list = await (await fetch(`/api/orgs/${org}/projects`, { headers: { Accept: 'application/json' } })).json();
    return list.data.map((p) => p.name);
  });
  assert.ok(names.includes('Garage board'), names.join(', '));
  assert.deepEqual(problems, []);
  await context.close();
});

test('a wrong password is shown beside the e-mail field; the right one goes to the target', async () => {
  for (const theme of ['light', 'dark']) {
    const { page, context } = await newBoardPage(env.chrome, { theme });
    await page.addInitScript((t) => localStorage.setItem('tarvel:theme', t), theme);
    await page.goto(`${env.service.url}/login?lang=en&next=${encodeURIComponent('//evil.example')}`);
    await page.getByTestId('sign-in-form').waitFor();
    assert.equal(await page.title(), 'Sign in · Tarvel');
    await typeInto(page, 'account-email', 'olena@example.com');
    await typeInto(page, 'account-password', 'not my password');
    await page.getByTestId('account-submit').click();
    const error = page.locator('.field-error');
    await error.waitFor();
    assert.match(await error.textContent(), /credentials/);
    assert.equal(await page.getByTestId('account-email').getAttribute('aria-invalid'), 'true');
    await page.screenshot({ path: join(screenshotDir, `sign-in-error-${theme}-wide.png`) });
    await page.setViewportSize({ width: 390, height: 800 });
    await page.screenshot({ path: join(screenshotDir, `sign-in-error-${theme}-compact.png`) });

    await page.getByTestId('account-password').fill('');
    await typeInto(page, 'account-password', password);
    await page.keyboard.press('Enter');
    // A `next` that leaves the site is ignored: the projects page.
    await page.getByTestId('projects-page').waitFor();
    assert.equal(new URL(page.url()).pathname, '/projects');
    await context.close();
  }
});

test('history: the first version comes back after its confirmation', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await register(page, 'taras@example.com', 'Taras');
  let stored = saved(page);
  await rename(page, 'First name');
  await stored;
  stored = saved(page);
  await rename(page, 'Second name');
  await stored;

  await page.getByTestId('history-open').click();
  const versions = page.getByTestId('history-version');
  await versions.nth(1).waitFor();
  // Newest first: the older of the two renames is further down the list.
  const count = await versions.count();
  let target = -1;
  for (let i = 0; i < count; i++) {
    await versions.nth(i).click();
    await page.locator('.history-thumb').waitFor();
    const restoreWanted = await page.evaluate(async (i) => {
      const me = await (await fetch('/api/me', { headers: { Accept: 'application/json' } })).json();
      const org = me.data.organizations[0].slug;
      const id = location.pathname.split('/')[2];
      const list = await (await fetch(`/api/orgs/${org}/projects/${id}/versions`, { headers: { Accept: 'application/json' } })).json();
      const v = list.data[i];
      const doc = await (await fetch(`/api/orgs/${org}/projects/${id}/versions/${v.id}`, { headers: { Accept: 'application/json' } })).json();
      return doc.data.document.meta.name === 'First name';
    }, i);
    if (restoreWanted) {
      target = i;
      break;
    }
  }
  assert.ok(target >= 0, 'a version named "First name" is listed');
  await page.screenshot({ path: join(screenshotDir, 'history-light-wide.png') });
  await page.getByTestId('history-restore').click();
  const confirm = page.getByTestId('shell-dialog');
  await confirm.waitFor();
  assert.match(await confirm.textContent(), /Restore the version from/);
  // Escape keeps the current version and the history open.
  await page.keyboard.press('Escape');
  await confirm.waitFor({ state: 'detached' });
  assert.equal(await page.getByTestId('project-name').textContent(), 'Second name');
  await page.getByTestId('history-restore').click();
  await page.getByTestId('shell-dialog-confirm').click();
  await page.getByTestId('history-dialog').waitFor({ state: 'detached' });
  await page.getByTestId('project-name').filter({ hasText: 'First name' }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('share: link access for editing, and the link opens the project for a guest', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome, { theme: 'dark' });
  await page.addInitScript(() => localStorage.setItem('tarvel:theme', 'dark'));
  await register(page, 'iryna@example.com', 'Iryna');
  const stored = saved(page);
  await rename(page, 'Shared board');
  await stored;
  await page.getByTestId('share-open').click();
  await page.getByTestId('share-link-toggle').click();
  await page.getByTestId('share-edit').click();
  await page.waitForFunction(() => document.querySelector('[data-testid="share-edit"]')?.getAttribute('aria-checked') === 'true');
  const address = await page.getByTestId('share-address').inputValue();
  assert.match(address, /\/p\/[^/]+$/);
  await page.screenshot({ path: join(screenshotDir, 'share-dark-wide.png') });

  const guest = await newBoardPage(env.chrome);
  await guest.page.goto(`${address}?lang=en`);
  await guest.page.getByTestId('badge-shared').filter({ hasText: 'By link · editing' }).waitFor();
  assert.equal(await guest.page.getByTestId('project-name').textContent(), 'Shared board');
  assert.equal(await guest.page.title(), 'Shared board · Tarvel');

  // A new link kills the old one.
  await page.getByTestId('share-reissue').click();
  await page.getByTestId('shell-dialog-confirm').click();
  await page.waitForFunction((old) => document.querySelector('[data-testid="share-address"]')?.value !== old, address);
  const gone = await newBoardPage(env.chrome);
  await gone.page.goto(`${address}?lang=en`);
  await gone.page.getByTestId('shared-failed').waitFor();
  assert.deepEqual(problems, []);
  await gone.context.close();
  await guest.context.close();
  await context.close();
});

test('a board opened by a view-only link keeps the positions switched in Live in this browser', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await register(page, 'bohdan@example.com', 'Bohdan');
  const stored = saved(page);
  await page.getByTestId('open-file').setInputFiles(join(import.meta.dirname, 'fixtures', 'kettle.tarvel.json'));
  await page.locator('[data-group="device:qf1"]').waitFor();
  await stored;
  await page.getByTestId('share-open').click();
  await page.getByTestId('share-link-toggle').click();
  await page.waitForFunction(() => document.querySelector('[data-testid="share-view"]')?.getAttribute('aria-checked') === 'true');
  const address = await page.getByTestId('share-address').inputValue();
  const slug = new URL(address).pathname.split('/').pop();

  const guest = await newBoardPage(env.chrome);
  const g = guest.page;
  const wireIs = (cls) => g.waitForFunction((c) => document.querySelector('.layer-wires [data-group="wire:w3"]')?.classList.contains(c), cls);
  await g.goto(`${address}?lang=en`);
  await g.getByTestId('badge-shared').filter({ hasText: 'By link · view only' }).waitFor();
  await g.getByTestId('mode-live').click();
  await wireIs('live');
  await g.locator('[data-group="device:qf1"]').click({ button: 'right' });
  const menu = g.getByTestId('context-menu');
  await menu.getByRole('menuitem', { name: 'Switch off' }).click();
  await wireIs('dead');
  await g.getByTestId('toast').filter({ hasText: 'Remembered in this browser' }).waitFor();
  const kept = await g.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), `tarvel:live-start:p:${slug}`);
  assert.equal(kept?.devices?.qf1, 'off');
  // Opened again in this browser, Live starts with the breaker off; the project itself is unchanged.
  await g.reload();
  await g.getByTestId('badge-shared').filter({ hasText: 'By link · view only' }).waitFor();
  await g.getByTestId('mode-live').click();
  await wireIs('dead');
  assert.deepEqual(problems, []);
  assert.deepEqual(guest.problems, []);
  await guest.context.close();
  await context.close();
});

test('a session that ends while working: sign in again and the waiting change is stored', async () => {
  const { page, context } = await newBoardPage(env.chrome);
  await register(page, 'marko@example.com', 'Marko');
  let stored = saved(page);
  await rename(page, 'Before the end');
  await stored;
  // The session ends elsewhere (signed out in another tab).
  await page.evaluate(async () => {
    const token = decodeURIComponent(document.cookie.split('; ').find((c) => c.startsWith('XSRF-TOKEN='))?.slice(11) ?? '');
    await fetch('/api/auth/logout', { method: 'POST', credentials: 'include', headers: { Accept: 'application/json', 'X-XSRF-TOKEN': token } });
  });
  await rename(page, 'After the end');
  const prompt = page.getByTestId('shell-dialog');
  await prompt.waitFor();
  assert.match(await prompt.textContent(), /Sign in again/);
  await page.screenshot({ path: join(screenshotDir, 'session-lost-light-wide.png') });
  await page.getByTestId('shell-dialog-confirm').click();
  await page.getByTestId('sign-in-form').waitFor({ timeout: 5000 }).catch(async (e) => {
    console.log('DEBUG url', page.url());
    await page.screenshot({ path: '/tmp/debug-lost.png' });
    throw e;
  });
  await typeInto(page, 'account-email', 'marko@example.com');
  await typeInto(page, 'account-password', password);
  stored = saved(page);
  await page.keyboard.press('Enter');
  await stored;
  await page.getByTestId('board-page').waitFor();
  await page.getByTestId('project-name').filter({ hasText: 'After the end' }).waitFor();
  const names = await page.evaluate(async () => {
    const me = await (await fetch('/api/me', { headers: { Accept: 'application/json' } })).json();
    const org = me.data.organizations[0].slug;
    const list = await (await fetch(`/api/orgs/${org}/projects`, { headers: { Accept: 'application/json' } })).json();
    return list.data.map((p) => p.name);
  });
  assert.deepEqual(names, ['After the end']);
  await context.close();
});
