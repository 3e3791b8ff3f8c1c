// One layer of the board drawing, kept in the DOM by hand rather than by React: the first drawing
// of a layer is one markup string parsed once, and later deltas touch only the groups they name
// (their markup, their place, their classes). A large board has well over a thousand groups; one
// parse instead of one per group, and no reconciliation of them all on every live update, is what
// keeps opening and Live quick.
import { memo, useLayoutEffect, useRef } from 'react';
import type { SceneGroupJson } from 'tarvel-core';

/** What marks a group beyond its own classes: selection, being a drop target, just placed. */
export interface GroupMarks {
  isSelected(group: SceneGroupJson): boolean;
  dropKey: string | null;
  placedIds: ReadonlySet<string>;
  keyOf(group: SceneGroupJson): string | null;
}

interface Shown {
  group: SceneGroupJson;
  el: Element;
  cls: string;
}

const svgNs = 'http://www.w3.org/2000/svg';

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

/** Brings the layer's element in line with `groups`, in their order. */
function sync(root: Element, shown: Map<string, Shown>, groups: SceneGroupJson[], marks: GroupMarks): void {
  if (shown.size === 0) {
    if (groups.length === 0) return;
    const classes = groups.map((g) => classOf(g, marks));
    root.innerHTML = groups.map((g, i) => markupOf(g, classes[i])).join('');
    let el = root.firstElementChild;
    groups.forEach((g, i) => {
      if (el) shown.set(g.id, { group: g, el, cls: classes[i] });
      el = el?.nextElementSibling ?? null;
    });
    return;
  }
  const ids = new Set<string>();
  for (const g of groups) ids.add(g.id);
  for (const [id, s] of shown) {
    if (ids.has(id)) continue;
    s.el.remove();
    shown.delete(id);
  }
  let cursor = root.firstElementChild;
  for (const g of groups) {
    const cls = classOf(g, marks);
    let s = shown.get(g.id);
    if (!s) {
      s = { group: g, el: parseGroup(g, cls), cls };
      shown.set(g.id, s);
      root.insertBefore(s.el, cursor);
      continue;
    }
    if (s.group !== g) update(s, g);
    if (s.cls !== cls) {
      s.el.setAttribute('class', cls);
      s.cls = cls;
    }
    if (s.el === cursor) cursor = cursor.nextElementSibling;
    else root.insertBefore(s.el, cursor);
  }
}

export const LayerView = memo(function LayerView({ name, groups, marks }: { name: string; groups: SceneGroupJson[]; marks: GroupMarks }) {
  const ref = useRef<SVGGElement>(null);
  const shown = useRef(new Map<string, Shown>());
  useLayoutEffect(() => {
    if (ref.current) sync(ref.current, shown.current, groups, marks);
  }, [groups, marks]);
  return <g ref={ref} className={`layer layer-${name}`} />;
});
