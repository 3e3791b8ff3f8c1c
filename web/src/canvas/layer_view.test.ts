import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { SceneGroupJson } from 'tarvel-core';

import { type GroupMarks, groupsPerChunk, type LayerState, syncLayer } from './layer_view';

// Just enough of the DOM for a layer: elements with attributes and children, and an innerHTML that
// reads the group markup the layer writes (group contents are plain text in these tests).
class El {
  attrs = new Map<string, string>();
  children: El[] = [];
  parent: El | null = null;
  text = '';
  constructor(readonly tag: string) {}
  setAttribute(k: string, v: string) {
    this.attrs.set(k, v);
  }
  getAttribute(k: string) {
    return this.attrs.get(k) ?? null;
  }
  removeAttribute(k: string) {
    this.attrs.delete(k);
  }
  append(c: El) {
    this.insertBefore(c, null);
  }
  insertBefore(c: El, before: El | null) {
    c.remove();
    const i = before ? this.children.indexOf(before) : -1;
    if (i < 0) this.children.push(c);
    else this.children.splice(i, 0, c);
    c.parent = this;
  }
  remove() {
    if (!this.parent) return;
    this.parent.children.splice(this.parent.children.indexOf(this), 1);
    this.parent = null;
  }
  get firstElementChild(): El | null {
    return this.children[0] ?? null;
  }
  get nextElementSibling(): El | null {
    const s = this.parent?.children;
    return s ? (s[s.indexOf(this) + 1] ?? null) : null;
  }
  get childElementCount() {
    return this.children.length;
  }
  set innerHTML(markup: string) {
    for (const c of [...this.children]) c.remove();
    this.text = markup;
    for (const m of markup.matchAll(/<g transform="([^"]*)" class="([^"]*)" data-group="([^"]*)"[^>]*>([^<]*)<\/g>/g)) {
      const g = new El('g');
      g.attrs.set('transform', m[1]);
      g.attrs.set('class', m[2]);
      g.attrs.set('data-group', m[3]);
      g.text = m[4];
      this.append(g);
    }
  }
}

const marks: GroupMarks = { isSelected: () => false, dropKey: null, placedIds: new Set(), keyOf: () => null };
const group = (id: string, svg = id, x = 0): SceneGroupJson => ({ id, layer: 5, x, y: 0, svg });
const ids = (n: number, from = 0) => Array.from({ length: n }, (_, i) => group(`device:d${from + i}`));

/** The groups as drawn, chunk after chunk: [id, content, transform]. */
function drawn(host: El): string[][] {
  return host.children.flatMap((svg) => svg.children[0].children[0].children.map((g) => [g.getAttribute('data-group') ?? '', g.text, g.getAttribute('transform') ?? '']));
}

describe('a layer spread over several drawings', () => {
  let host: El;
  let state: LayerState;
  beforeEach(() => {
    (globalThis as { document?: unknown }).document = { createElementNS: (_ns: string, tag: string) => new El(tag) };
    host = new El('div');
    state = { shown: new Map(), chunks: [], transform: 'translate(0 0) scale(1)' };
  });
  afterEach(() => {
    delete (globalThis as { document?: unknown }).document;
  });
  const sync = (groups: SceneGroupJson[]) => syncLayer(host as unknown as Element, 'devices', state, groups, marks);

  it('draws a layer afresh in chunks, in order, each under the view transform', () => {
    const groups = ids(groupsPerChunk * 2 + 5);
    sync(groups);
    expect(host.children).toHaveLength(3);
    expect(drawn(host).map((d) => d[0])).toEqual(groups.map((g) => g.id));
    expect(host.children.every((svg) => svg.children[0].getAttribute('transform') === 'translate(0 0) scale(1)')).toBe(true);
    expect(host.children[0].children[0].children[0].getAttribute('class')).toBe('layer layer-devices');
  });

  it('applies a delta in place: removed groups go, changed ones change, new ones join the end, empty chunks go', () => {
    const groups = ids(groupsPerChunk * 2);
    sync(groups);
    const firstChunk = groups.slice(0, groupsPerChunk).map((g) => g.id);
    const kept = groups.filter((g) => !firstChunk.includes(g.id) && g.id !== 'device:d30');
    const next = [
      ...kept.map((g) => (g.id === 'device:d40' ? group(g.id, 'moved', 18) : g)),
      group('device:new1'),
      group('device:new2'),
    ];
    sync(next);
    expect(drawn(host).map((d) => d[0])).toEqual(next.map((g) => g.id));
    expect(drawn(host).find((d) => d[0] === 'device:d40')).toEqual(['device:d40', 'moved', 'translate(18 0)']);
    expect(host.children).toHaveLength(1);
  });

  it('opens a new chunk when the last one is full, and keeps the order', () => {
    let groups = ids(groupsPerChunk);
    sync(groups);
    for (let round = 0; round < 3; round++) {
      groups = [...groups, ...ids(groupsPerChunk, 1000 + round * groupsPerChunk)];
      sync(groups);
    }
    expect(drawn(host).map((d) => d[0])).toEqual(groups.map((g) => g.id));
    expect(host.children.length).toBeGreaterThan(1);
    expect(Math.max(...host.children.map((svg) => svg.children[0].children[0].children.length))).toBeLessThanOrEqual(2 * groupsPerChunk);
  });

  it('draws afresh when the order asks a group to move back into an earlier chunk', () => {
    const groups = ids(groupsPerChunk * 2);
    sync(groups);
    const reordered = [groups[groups.length - 1], ...groups.slice(0, -1)];
    sync(reordered);
    expect(drawn(host).map((d) => d[0])).toEqual(reordered.map((g) => g.id));
  });

  it('moves every chunk with the view', () => {
    sync(ids(groupsPerChunk * 3));
    // The component passes a new transform; the layer keeps it for chunks made later too.
    state.transform = 'translate(5 6) scale(2)';
    for (const c of state.chunks) c.view.setAttribute('transform', state.transform);
    sync([...ids(groupsPerChunk * 3), ...ids(groupsPerChunk * 2, 500)]);
    expect(host.children.every((svg) => svg.children[0].getAttribute('transform') === 'translate(5 6) scale(2)')).toBe(true);
  });
});
