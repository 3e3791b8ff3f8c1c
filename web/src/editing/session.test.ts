// The editing session as the page reaches it in the WebAssembly core: a board built by named
// commands only, refusals in the interface language, undo and redo, blocks and the comb offer.
import { readFileSync } from 'node:fs';

import createTarvelCore, { type Session, type SessionApplyJson, type TarvelCoreModule } from 'tarvel-core';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { coreWasmPath } from '../core/node_core';

let m: TarvelCoreModule;
let session: Session | null = null;

beforeAll(async () => {
  m = await createTarvelCore({ wasmBinary: readFileSync(coreWasmPath) });
  for (const locale of ['uk', 'en']) {
    const text = readFileSync(new URL(`../../../assets/locales/${locale}.json`, import.meta.url), 'utf8');
    expect(JSON.parse(m.messagesLoad(locale, text)).ok).toBe(true);
  }
  m.messagesSetLocale('en');
});

afterEach(() => {
  session?.delete();
  session = null;
});

function apply(s: Session, command: string, args: unknown): SessionApplyJson {
  return JSON.parse(s.apply(command, JSON.stringify(args))) as SessionApplyJson;
}

function documentOf(s: Session) {
  return JSON.parse(s.document()) as {
    panel: { rails: Array<{ id: string; devices: Array<{ id: string; position: number }> }> };
    wires: Array<{ from: string; to: string }>;
    lines: Array<{ id: string; name: string }>;
  };
}

describe('editing session in the core module', () => {
  it('builds a wired circuit by named commands and undoes it step by step', () => {
    session = new m.Session();
    const s = session;
    expect(apply(s, 'PlaceDevice', { slug: 'breaker.b16.1p', railId: 'r1', position: 0 })).toMatchObject({ ok: true, changed: true, id: 'qf1' });
    expect(apply(s, 'ConnectWire', { from: 'grid:L', to: 'qf1:L.in' }).ok).toBe(true);
    expect(apply(s, 'AddLine', { name: 'Kitchen' })).toMatchObject({ ok: true });
    expect(apply(s, 'ConnectWire', { from: 'qf1:L.out', to: 'l1:L.start' }).ok).toBe(true);

    let doc = documentOf(s);
    expect(doc.panel.rails[0].devices.map((d) => d.id)).toEqual(['qf1']);
    expect(doc.wires.map((w) => `${w.from}>${w.to}`)).toEqual(['grid:L>qf1:L.in', 'qf1:L.out>l1:L.start']);
    expect(doc.lines.map((l) => l.name)).toEqual(['Kitchen']);

    // A phase wired to a neutral is refused in the interface language and changes nothing.
    const before = s.documentText();
    const refused = apply(s, 'ConnectWire', { from: 'qf1:L.out', to: 'grid:N' });
    expect(refused.ok).toBe(false);
    expect(refused.reason).toBe('Incompatible conductors: L and N');
    expect(s.documentText()).toBe(before);

    expect(s.undo()).toBe(true);
    expect(s.undo()).toBe(true);
    doc = documentOf(s);
    expect(doc.lines).toEqual([]);
    expect(doc.wires).toHaveLength(1);
    expect(s.redo()).toBe(true);
    expect(documentOf(s).lines.map((l) => l.id)).toEqual(['l1']);
  });

  it('offers the built-in blocks and places one', () => {
    session = new m.Session();
    const blocks = JSON.parse(session.blocks()) as Array<{ id: string; name: string }>;
    expect(blocks.map((b) => b.id)).toContain('intro-1f');
    expect(blocks.every((b) => b.name.length > 0)).toBe(true);
    expect(apply(session, 'PlaceBlock', { blockId: 'intro-1f', railId: 'r1', position: 0 }).ok).toBe(true);
    expect(documentOf(session).panel.rails[0].devices.length).toBeGreaterThan(1);
    expect(documentOf(session).wires.length).toBeGreaterThan(0);
  });

  it('offers a comb over a row of breakers, or none for a lone device', () => {
    session = new m.Session();
    apply(session, 'PlaceDevice', { slug: 'breaker.b16.1p', railId: 'r1', position: 0 });
    expect(JSON.parse(session.suggestComb('qf1'))).toBeNull();
    apply(session, 'PlaceDevice', { slug: 'breaker.b16.1p', railId: 'r1', position: 1 });
    const comb = JSON.parse(session.suggestComb('qf1')) as { slug: string; railId: string } | null;
    expect(comb).not.toBeNull();
    expect(comb!.railId).toBe('r1');
  });
});
