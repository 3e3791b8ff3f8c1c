// The WebAssembly core under Node, through the same typed door the page uses: reading, writing,
// summaries, messages and the relabelling of default names.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import { beforeAll, describe, expect, it } from 'vitest';

import type { Core } from './core';
import { loadCoreInNode } from './node_core';

const fixture = (name: string) =>
  readFileSync(fileURLToPath(new URL(`../../e2e/fixtures/${name}`, import.meta.url)));
const catalogue = (code: string) =>
  readFileSync(fileURLToPath(new URL(`../../../assets/locales/${code}.json`, import.meta.url)), 'utf8');

const asFile = (bytes: Uint8Array) => ({ size: bytes.length, bytes: async () => bytes });

let core: Core;
beforeAll(async () => {
  core = await loadCoreInNode();
});

describe('core module', () => {
  it('loads once and reports its version', async () => {
    expect(core.version).toMatch(/^\d+\.\d+\.\d+$/);
    expect(await loadCoreInNode()).toBe(core);
  });

  it('reads a project file and summarises its board', async () => {
    const answer = await core.readFile(asFile(fixture('two-rails.tarvel.json')), 'two-rails.tarvel.json', 'en');
    expect(answer.ok).toBe(true);
    if (!answer.ok) return;
    expect(answer.summary.rails.map((r) => [r.id, r.usedModules, r.devices.length])).toEqual([
      ['r1', 5, 3],
      ['r2', 3, 1],
    ]);
    expect(answer.summary.sources).toEqual([{ id: 'grid', type: 'grid', phases: ['L'] }]);
    // What the core writes reads back to the same document.
    const again = core.readText(core.writeDocument(answer.document), 'en');
    expect(again.ok && again.document).toEqual(answer.document);
  });

  it('refuses with the message and the issue', async () => {
    const answer = await core.readFile(asFile(fixture('version-2.tarvel.json')), 'v2.tarvel.json', 'en');
    expect(answer).toEqual({
      ok: false,
      error: 'Couldn’t open “v2.tarvel.json”: Unsupported format version: 2 (expected 1)',
      issue: { code: 'version', params: { got: '2', expected: 1 } },
    });
  });

  it('refuses a file over 5 MB by its size without reading it', async () => {
    let read = false;
    const answer = await core.readFile(
      {
        size: 5_242_881,
        bytes: async () => {
          read = true;
          return new Uint8Array(0);
        },
      },
      'big.json',
      'en',
    );
    expect(read).toBe(false);
    expect(answer.ok).toBe(false);
    if (!answer.ok) expect(answer.error).toBe('Couldn’t open “big.json”: The file is larger than 5 MB');
  });

  it('writes file names by the rule', () => {
    expect(core.documentFileName('  Щит №1: кухня/ванна ')).toBe('Щит 1 кухняванна.tarvel.json');
    expect(core.documentFileName('***')).toBe('project.tarvel.json');
  });
});

describe('messages in the core', () => {
  it('translates from loaded catalogues and relabels other languages’ default names', () => {
    for (const code of ['uk', 'en', 'de', 'pl']) expect(core.messages.load(code, catalogue(code)).ok).toBe(true);
    expect(core.messages.setLocale('de')).toBe(true);
    expect(core.messages.t('projects.files.tooLarge')).not.toBe('projects.files.tooLarge');
    expect(core.messages.t('no.such.key')).toBe('no.such.key');

    const doc = core.newDocument('New panel', 'Rail 3') as { panel: { rails: { name: string }[] } };
    const relabelled = core.localiseDefaultNames(doc);
    expect(relabelled.changed).toBe(true);
    const rails = (relabelled.document as typeof doc).panel.rails;
    expect(rails[0].name).toBe(core.messages.t('editor.commands.rail.defaultName', { n: 3 }));

    // A name the user typed stays as it is.
    const typed = core.newDocument('Garage', 'Верхня DIN-рейка');
    expect(core.localiseDefaultNames(typed).changed).toBe(false);
  });

  it('keeps the current catalogue when a broken one is offered', () => {
    expect(core.messages.setLocale('en')).toBe(true);
    const before = core.messages.t('projects.files.tooLarge');
    expect(core.messages.load('en', '{"projects": ').ok).toBe(false);
    expect(core.messages.t('projects.files.tooLarge')).toBe(before);
  });
});

describe('documents kept as projects', () => {
  it('reads a document the service sent, naming a damaged one as the server’s', () => {
    const good = core.newDocument('Flat', 'Rail 1');
    const answer = core.readServerDocument(good, 'en');
    expect(answer.ok && answer.document).toEqual(good);
    const broken = core.readServerDocument({ schemaVersion: 1, meta: { name: 'Flat' }, panel: 'none' }, 'en');
    expect(broken.ok).toBe(false);
    if (!broken.ok) expect(broken.error).toMatch(/^The project document on the server is damaged: /);
  });

  it('tells a board someone worked on from a new one, and reports a draft’s findings and dead circuits', async () => {
    const fresh = core.newDocument('Flat', 'Rail 1');
    expect(core.hasContent(fresh)).toBe(false);
    const opened = await core.readFile(asFile(fixture('two-rails.tarvel.json')), 'two-rails.tarvel.json', 'en');
    expect(opened.ok).toBe(true);
    if (!opened.ok) return;
    expect(core.hasContent(opened.document)).toBe(true);
    const report = core.draftCheckReport(opened.document);
    expect(report.ok).toBe(true);
    if (!report.ok) return;
    for (const finding of report.report.diagnostics) expect(Object.keys(finding)).toEqual(['code', 'level', 'message']);
    expect(Array.isArray(report.report.dead_lines)).toBe(true);
  });
});
