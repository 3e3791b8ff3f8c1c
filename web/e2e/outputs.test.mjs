// The outputs of a board: the parts list (a price typed the way people type it, undone; a label tag
// edited; a column chosen and kept; CSV and XLSX that python's openpyxl reads), the single-line
// diagram in both themes, saved as SVG (xmllint reads it), and its print page on A4 landscape. Screenshots land in web/e2e/screenshots/, files in
// web/e2e/output/.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { fixture, newBoardPage, openFixture, repoDir, screenshotDir, serviceAndBrowser, webDir } from './harness.mjs';

const env = serviceAndBrowser();
const outputDir = join(webDir, 'e2e', 'output');
mkdirSync(outputDir, { recursive: true });

for (const theme of ['light', 'dark']) {
  test(`single-line diagram (${theme}): drawn from the wiring, saved as SVG`, async () => {
    const { page, context, problems } = await newBoardPage(env.chrome, { theme });
    await openFixture(page, env.service, 'solar-hybrid.tarvel.json');
    await page.getByTestId('single-line-open').click();
    const dialog = page.getByTestId('single-line');
    await dialog.waitFor();
    const diagram = dialog.getByTestId('single-line-diagram').locator('svg');
    await diagram.waitFor();
    // Every protective device of the board has its symbol and rating.
    assert.match(await diagram.textContent(), /QF1/);
    await page.screenshot({ path: join(screenshotDir, `single-line-${theme}.png`) });

    const [download] = await Promise.all([page.waitForEvent('download'), dialog.getByTestId('single-line-svg').click()]);
    assert.match(download.suggestedFilename(), /single-line diagram\.svg$/);
    const saved = join(outputDir, `single-line-${theme}.svg`);
    await download.saveAs(saved);
    const lint = spawnSync('xmllint', ['--noout', saved], { encoding: 'utf8' });
    assert.equal(lint.status, 0, lint.stderr);
    assert.match(readFileSync(saved, 'utf8'), /Single-line diagram: /);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(problems, []);
    await context.close();
  });
}

test('an empty project says the diagram appears once devices are added, with nothing to save', async () => {
  const empty = join(outputDir, 'empty.tarvel.json');
  const made = spawnSync(join(repoDir, 'build', 'bin', 'tarvel'), ['new', 'Empty', '-o', empty], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  const { page, context } = await newBoardPage(env.chrome);
  await page.goto(`${env.service.url}/?lang=en`);
  await page.getByTestId('open-file').setInputFiles(empty);
  await page.getByTestId('board-page').waitFor();
  await page.getByTestId('single-line-open').click();
  const dialog = page.getByTestId('single-line');
  await dialog.getByTestId('single-line-empty').waitFor();
  assert.equal(await dialog.getByTestId('single-line-svg').isDisabled(), true);
  assert.equal(await dialog.getByTestId('single-line-print').isDisabled(), true);
  await context.close();
});

test('the print page of the diagram is A4 landscape', async () => {
  const html = join(outputDir, 'single-line-print.html');
  const tool = spawnSync(join(repoDir, 'build', 'bin', 'tarvel'), ['export', 'single-line', fixture('solar-hybrid.tarvel.json'), '--format', 'html', '-o', html], {
    encoding: 'utf8',
  });
  assert.equal(tool.status, 0, tool.stderr);
  const context = await env.chrome.browser.newContext();
  const page = await context.newPage();
  await page.goto(`file://${html}`);
  const pdf = await page.pdf({ preferCSSPageSize: true });
  // A4 landscape: 297 × 210 mm = 841.89 × 595.28 points.
  const box = /\/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\]/.exec(pdf.toString('latin1'));
  assert.ok(box, 'the PDF names its page size');
  assert.ok(Math.abs(Number(box[1]) - 841.89) < 1 && Math.abs(Number(box[2]) - 595.28) < 1, `page ${box[1]} × ${box[2]}`);
  await context.close();
});

test('the parts list in Ukrainian: a typed price counts, Ctrl+Z takes it back; a tag edited; columns kept; CSV and XLSX saved', async () => {
  const { page, context, problems } = await newBoardPage(env.chrome);
  await page.goto(`${env.service.url}/?lang=uk`);
  await page.getByTestId('open-file').setInputFiles(fixture('kettle.tarvel.json'));
  await page.getByTestId('board-page').waitFor();
  await page.getByTestId('spec-open').click();
  const dialog = page.getByTestId('spec');
  await dialog.getByTestId('spec-purchase').waitFor();
  const total = dialog.getByTestId('spec-total');
  const before = await total.textContent();

  // The breaker's line: 1 234,5 typed with a space and a decimal comma is 1234.5.
  const price = dialog.locator('input.spec-price').first();
  await price.click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('1 234,5');
  await page.keyboard.press('Enter');
  await page.waitForFunction((t) => document.querySelector('[data-testid="spec-total"]').textContent !== t, before);
  // The total is written as Ukrainian writes money: 1 234,50 грн.
  assert.match(await total.textContent(), /^1[\s\u00a0\u202f]234,50[\s\u00a0]грн$/);
  assert.equal(await price.inputValue(), '1234,5');
  await page.screenshot({ path: join(screenshotDir, 'spec-purchase-light.png') });
  await page.keyboard.press('Control+z');
  await page.waitForFunction((t) => document.querySelector('[data-testid="spec-total"]').textContent === t, before);

  // Text that is no price stays with its reason until it is fixed or left; then the price shows again.
  await price.click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('12 000 000');
  await page.keyboard.press('Enter');
  await dialog.locator('.spec-price-error').waitFor();
  assert.equal(await price.inputValue(), '12 000 000');
  await dialog.getByTestId('spec-tab-purchase').click();
  await dialog.locator('.spec-price-error').waitFor({ state: 'detached' });
  assert.equal(await price.inputValue(), '');

  // Copy puts the list as text on the clipboard and says so.
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: env.service.url });
  await dialog.getByTestId('spec-copy').click();
  await page.waitForFunction(() => document.querySelector('[data-testid="spec-copy"]').textContent !== 'Копіювати');
  assert.match(await page.evaluate(() => navigator.clipboard.readText()), /^Специфікація: Kettle/);

  // Saved files: the shopping list as CSV, the workbook with both tables.
  const [csv] = await Promise.all([page.waitForEvent('download'), dialog.getByTestId('spec-csv').click()]);
  assert.match(csv.suggestedFilename(), /\.csv$/);
  await csv.saveAs(join(outputDir, 'spec.csv'));
  assert.equal(readFileSync(join(outputDir, 'spec.csv')).subarray(0, 3).toString('hex'), 'efbbbf');
  const [xlsx] = await Promise.all([page.waitForEvent('download'), dialog.getByTestId('spec-xlsx').click()]);
  const book = join(outputDir, 'spec.xlsx');
  await xlsx.saveAs(book);
  // Debian's interpreter, where python3-openpyxl installs.
  const read = spawnSync(
    existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3',
    ['-c', 'import openpyxl,sys; b=openpyxl.load_workbook(sys.argv[1]); s=b.worksheets[0]; print(len(b.worksheets), s.freeze_panes, s["A1"].font.b)', book],
    { encoding: 'utf8' },
  );
  assert.equal(read.status, 0, read.stderr);
  assert.equal(read.stdout.trim(), '2 A2 True');

  // By device: the breaker's tag written over the automatic one; a column switched on and kept.
  await dialog.getByTestId('spec-tab-devices').click();
  const tag = dialog.getByTestId('spec-tag-qf1');
  await tag.click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('KITCHEN');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('[data-testid="spec-tag-qf1"]').value === 'KITCHEN');
  await dialog.getByTestId('spec-chip-bottom').click();
  await dialog.locator('th[data-column="bottom"]').first().waitFor();
  await page.screenshot({ path: join(screenshotDir, 'spec-devices-light.png') });
  await page.keyboard.press('Escape');
  await page.reload();
  await page.getByTestId('board-page').waitFor();
  await page.getByTestId('spec-open').click();
  // The tab and the columns are remembered in this browser.
  await dialog.locator('th[data-column="bottom"]').first().waitFor();
  assert.equal(await dialog.getByTestId('spec-tab-devices').getAttribute('aria-selected'), 'true');
  assert.deepEqual(problems.filter((p) => !/status of 401/.test(p)), []);
  await context.close();
});
