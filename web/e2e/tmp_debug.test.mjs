import { test } from 'node:test';
import { newBoardPage, serviceAndBrowser } from './harness.mjs';
const env = serviceAndBrowser();
test('debug', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  page.on('pageerror', (e) => console.log('DEBUGSTACK', e.stack));
  await page.goto(`${env.service.url}/app?lang=en`);
  await page.getByTestId('board-page').waitFor();
  await page.getByTestId('account-sign-in').click();
  await page.waitForTimeout(1500);
  console.log('DEBUG', page.url(), JSON.stringify(problems), await page.getByTestId('sign-in-form').count());
  await context.close();
});
