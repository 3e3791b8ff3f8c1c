// A guest switches the interface to Ukrainian from the top bar: the page reloads in Ukrainian with
// the open project and its last edit still there, and the choice is kept for the next visit.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { newBoardPage, openFixture, serviceAndBrowser } from './harness.mjs';

const env = serviceAndBrowser();

test('the language picker reloads the editor in Ukrainian with the open project kept', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await openFixture(page, env.service, 'kettle.tarvel.json');
  // An edit just before the switch: the project is stored as the page leaves.
  await page.getByTestId('project-name').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('Kitchen board');
  await page.keyboard.press('Enter');
  await page.getByTestId('project-name').filter({ hasText: 'Kitchen board' }).waitFor();
  assert.equal(await page.getByTestId('mode-live').textContent(), 'Live');

  await Promise.all([page.waitForEvent('load'), page.getByTestId('language-picker').selectOption('uk')]);
  await page.getByTestId('board-page').waitFor();
  await page.getByTestId('project-name').filter({ hasText: 'Kitchen board' }).waitFor();
  assert.notEqual(await page.getByTestId('mode-live').textContent(), 'Live');
  assert.equal(await page.getByTestId('language-picker').inputValue(), 'uk');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'uk');
  // A guest's page asks the service who is signed in: its 401 is the answer, not a fault.
  assert.deepEqual(problems.filter((p) => !/status of 401/.test(p)), []);
  await context.close();
});
