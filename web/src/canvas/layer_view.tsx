// One layer of the board drawing, kept in the DOM by hand rather than by React: the first drawing
// of a layer is one markup string parsed once, and later deltas touch only the groups they name
// (their markup, their place, their classes). A large board has well over a thousand groups; one
// parse instead of one per group, and no reconciliation of them all on every live update, is what
// keeps opening and Live quick.
//
// The groups of a layer are spread over several small <svg> elements stacked in order, a few dozen
// groups each. The browser records the paint of each <svg> on its own and reuses it while nothing
// in it changed, so moving one device or turning a few wires live repaints a few dozen groups, not
// the whole board.
import { memo, useLayoutEffect, useRef } from 'react';
import type { SceneGroupJson } from 'tarvel-core';

/** What marks a group beyond its own classes: selection, being a drop target, just placed. */
export interface GroupMarks {
  isSelected(group: SceneGroupJson): boolean;
  dropKey: string | null;
  placedIds: ReadonlySet<string>;
  keyOf(group: SceneGroupJson): string | null;
}

/** One <svg> of a layer: its view group (under the view transform) and the layer group in it. */
interface Chunk {
  svg: SVGSVGElement;
  view: SVGGElement;
  root: SVGGElement;
}

interface Shown {
  group: SceneGroupJson;
  el: Element;
  cls: string;
  chunk: Chunk;
}

export interface LayerState {
  shown: Map<string, Shown>;
  chunks: Chunk[];
  transform: string;
}

const svgNs = 'http://www.w3.org/2000/svg';
/** Groups per <svg> when a layer is drawn afresh; a chunk takes up to twice that as groups are added. */
export const groupsPerChunk = 24;

function attr(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
}

function classOf(g: SceneGroupJson, marks: GroupMarks): string {
  let cls = 'grp';
  if (g.cls) cls += ` ${g.cls}`;
  if (marks.isSelected(g)) cls += ' selected';
  if (marks.dropKey !== null && marks.keyOf(g) === marks.dropKey) cls += ' drop-target';
  if (marks.placedIds.has(g.id)) cls += ' placed';
  return cls;
}

function markupOf(g: SceneGroupJson, cls: string): string {
  let open = `<g transform="translate(${g.x} ${g.y})" class="${attr(cls)}" data-group="${attr(g.id)}"`;
  if (g.data) for (const [k, v] of Object.entries(g.data)) open += ` data-${k}="${attr(v)}"`;
  return `${open}>${g.svg}</g>`;
}

/** Parses one group's markup in the SVG namespace. */
function parseGroup(g: SceneGroupJson, cls: string): Element {
  const holder = document.createElementNS(svgNs, 'g');
  holder.innerHTML = markupOf(g, cls);
  return holder.firstElementChild as Element;
}

function update(s: Shown, g: SceneGroupJson): void {
  const was = s.group;
  if (was.svg !== g.svg) s.el.innerHTML = g.svg;
  if (was.x !== g.x || was.y !== g.y) s.el.setAttribute('transform', `translate(${g.x} ${g.y})`);
  if (was.data !== g.data) {
    for (const k of Object.keys(was.data ?? {})) if (!g.data || !(k in g.data)) s.el.removeAttribute(`data-${k}`);
    for (const [k, v] of Object.entries(g.data ?? {})) if (was.data?.[k] !== v) s.el.setAttribute(`data-${k}`, v);
  }
  s.group = g;
}

/** A new <svg> of the layer, placed in `host` before `before` (or last). */
function newChunk(host: Element, name: string, transform: string, before: Element | null): Chunk {
  const svg = document.createElementNS(svgNs, 'svg');
  svg.setAttribute('class', 'board board-chunk');
  svg.setAttribute('width', '100%');
  svg.setAttribute('height', '100%');
  const view = document.createElementNS(svgNs, 'g');
  view.setAttribute('class', 'board-view');
  view.setAttribute('transform', transform);
  const root = document.createElementNS(svgNs, 'g');
  root.setAttribute('class', `layer layer-${name}`);
  view.append(root);
  svg.append(view);
  host.insertBefore(svg, before);
  return { svg, view, root };
}

/** Draws every group afresh: one markup string per chunk. */
function redraw(host: Element, name: string, state: LayerState, groups: SceneGroupJson[], marks: GroupMarks): void {
  for (const c of state.chunks) c.svg.remove();
  state.chunks = [];
  state.shown.clear();
  for (let start = 0; start < groups.length; start += groupsPerChunk) {
    const run = groups.slice(start, start + groupsPerChunk);
    const chunk = newChunk(host, name, state.transform, null);
    state.chunks.push(chunk);
    const classes = run.map((g) => classOf(g, marks));
    chunk.root.innerHTML = run.map((g, i) => markupOf(g, classes[i])).join('');
    let el = chunk.root.firstElementChild;
    run.forEach((g, i) => {
      if (el) state.shown.set(g.id, { group: g, el, cls: classes[i], chunk });
      el = el?.nextElementSibling ?? null;
    });
  }
}

/**
 * Brings the layer in line with `groups`, in their order. Groups keep the chunk they were drawn in;
 * new ones join the chunk of the group before them (a new chunk when that one is full). Should the
 * order ever ask a group to move back into an earlier chunk, the layer is drawn afresh.
 */
export function syncLayer(host: Element, name: string, state: LayerState, groups: SceneGroupJson[], marks: GroupMarks): void {
  if (state.shown.size === 0) {
    redraw(host, name, state, groups, marks);
    return;
  }
  const ids = new Set<string>();
  for (const g of groups) ids.add(g.id);
  for (const [id, s] of state.shown) {
    if (ids.has(id)) continue;
    s.el.remove();
    state.shown.delete(id);
  }
  const order = new Map(state.chunks.map((c, i) => [c, i]));
  let chunk: Chunk | null = null;
  let cursor: Element | null = null;
  for (const g of groups) {
    const cls = classOf(g, marks);
    let s = state.shown.get(g.id);
    if (s && s.chunk !== chunk) {
      if (chunk && (order.get(s.chunk) ?? 0) < (order.get(chunk) ?? 0)) {
        redraw(host, name, state, groups, marks);
        return;
      }
      chunk = s.chunk;
      cursor = chunk.root.firstElementChild;
    }
    if (!chunk) {
      chunk = state.chunks[0] ?? newChunk(host, name, state.transform, null);
      if (state.chunks.length === 0) {
        state.chunks.push(chunk);
        order.set(chunk, 0);
      }
      cursor = chunk.root.firstElementChild;
    }
    if (!s) {
      if (cursor === null && chunk.root.childElementCount >= 2 * groupsPerChunk) {
        // A full chunk at its end: the group opens the next chunk.
        const at = state.chunks.indexOf(chunk) + 1;
        const next = newChunk(host, name, state.transform, state.chunks[at]?.svg ?? null);
        state.chunks.splice(at, 0, next);
        state.chunks.forEach((c, i) => order.set(c, i));
        chunk = next;
      }
      s = { group: g, el: parseGroup(g, cls), cls, chunk };
      state.shown.set(g.id, s);
      chunk.root.insertBefore(s.el, cursor);
      continue;
    }
    if (s.group !== g) update(s, g);
    if (s.cls !== cls) {
      s.el.setAttribute('class', cls);
      s.cls = cls;
    }
    if (s.el === cursor) cursor = cursor.nextElementSibling;
    else chunk.root.insertBefore(s.el, cursor);
  }
  // Chunks left empty by removals go.
  state.chunks = state.chunks.filter((c) => {
    if (c.root.firstElementChild) return true;
    c.svg.remove();
    return false;
  });
}

interface Props {
  name: string;
  groups: SceneGroupJson[];
  marks: GroupMarks;
  /** The view transform (pan and zoom) every chunk of the layer is drawn under. */
  transform: string;
}

export const LayerView = memo(function LayerView({ name, groups, marks, transform }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  const state = useRef<LayerState>({ shown: new Map(), chunks: [], transform });
  useLayoutEffect(() => {
    if (ref.current) syncLayer(ref.current, name, state.current, groups, marks);
  }, [name, groups, marks]);
  // Pan and zoom only move the chunks' view groups.
  useLayoutEffect(() => {
    const s = state.current;
    if (s.transform === transform) return;
    s.transform = transform;
    for (const c of s.chunks) c.view.setAttribute('transform', transform);
  }, [transform]);
  return <div ref={ref} className={`board-layer board-layer-${name}`} />;
});
