// The canvas's interaction states: what a press starts, what a drag shows and the one command a
// release runs. Where things land, what a marquee takes and which terminals a wire may reach are
// the core's rules (BoardCore.gesture); this file only follows the pointer.
import { t } from '../i18n/messages';
import type { BoardCore, CommandCall, Ghost, ScenePatch } from './board_core';
import {
  type Mode,
  selection,
  selectionStore,
  type SelectionItem,
  type Tool,
  viewport,
  wireDragStore,
} from './canvas_state';

export interface PointerSample {
  clientX: number;
  clientY: number;
  /** Drawing units. */
  x: number;
  y: number;
  shift: boolean;
  pointerType: string;
  zoom: number;
}

/** What a pointer pressed on, found through the drawing's data attributes. */
export interface Target {
  item: SelectionItem | null;
  /** The busbar hit is a terminal bar (combs are busbars too, but are not dragged). */
  bar?: boolean;
  terminal?: string;
  appliance?: string;
  railResize?: string;
  railGap?: string;
  panelHead?: string;
  railTitle?: string;
  bend?: number;
  wireEnd?: string;
  rcdTest?: string;
  /** The second marking line of a device was hit (the inspector focuses its fields). */
  marking?: string;
  /** A line's cable text was hit. */
  cable?: boolean;
}

function attr(el: Element, name: string): { el: Element; value: string } | null {
  const hit = el.closest(`[${name}]`);
  return hit ? { el: hit, value: hit.getAttribute(name) ?? '' } : null;
}

/** The target under an element, in the canvas's lookup order. */
export function targetOf(el: Element, mode: Mode): Target {
  const t: Target = { item: null };
  if (mode === 'edit') {
    const term = attr(el, 'data-ref');
    if (term) t.terminal = term.value;
    const resize = attr(el, 'data-rail-resize');
    if (resize) t.railResize = resize.value;
    const gap = attr(el, 'data-rail-gap');
    if (gap) t.railGap = gap.value;
  }
  const bend = attr(el, 'data-bend');
  const wireEnd = attr(el, 'data-wire-end');
  if (mode === 'edit' && (bend || wireEnd)) {
    const wire = attr(el, 'data-wire-id');
    if (bend) t.bend = Number(bend.value);
    if (wireEnd) t.wireEnd = wireEnd.value;
    t.terminal = undefined;
    t.item = wire ? { id: wire.value, kind: 'wire' } : null;
    return t;
  }
  const rcd = attr(el, 'data-rcd-test');
  if (rcd) t.rcdTest = rcd.value;
  const marking = attr(el, 'data-marking');
  if (marking) t.marking = marking.value;
  if (attr(el, 'data-cable-text')) t.cable = true;
  const order: [string, string][] = [
    ['data-appliance-id', 'appliance'],
    ['data-device-id', 'device'],
    ['data-comb-id', 'busbar'],
    ['data-bus-id', 'busbar'],
    ['data-line-id', 'line'],
    ['data-source-id', 'source'],
    ['data-wire-id', 'wire'],
    ['data-rail-id', 'rail'],
    ['data-panel-id', 'panel'],
  ];
  for (const [name, kind] of order) {
    const hit = attr(el, name);
    if (!hit) continue;
    t.item = { id: hit.value, kind };
    if (kind === 'appliance') t.appliance = hit.value;
    if (name === 'data-bus-id') t.bar = true;
    if (kind === 'panel') t.panelHead = hit.value;
    if (kind === 'rail') t.railTitle = hit.value;
    break;
  }
  if (t.railResize || t.railGap) t.item = { id: (t.railResize || t.railGap) as string, kind: 'rail' };
  return t;
}

/** The dashed route of a wire being drawn, in the colour of what it carries. */
export interface WirePreview {
  d: string;
  conductor: string;
  stroke: string;
}

export interface GestureUi {
  setPreview(patch: ScenePatch | null): void;
  setGhost(ghost: Ghost | null): void;
  setWirePreview(preview: WirePreview | null): void;
  /** Keeps a wire armed after a tap on its start terminal (the canvas takes over from here). */
  arm(from: string): void;
  setMarquee(rect: { x: number; y: number; w: number; h: number } | null): void;
  refusal(reason: string): void;
  swallowNextClick(): void;
}

export interface GestureContext {
  board: BoardCore;
  target: Target;
  button: number;
  mode: Mode;
  tool: Tool;
  space: boolean;
  start: PointerSample;
  ui: GestureUi;
}

export interface Gesture {
  move(p: PointerSample): void;
  end(p: PointerSample): void;
  /** Removes the gesture's listeners; called once, on release, cancel or unmount. */
  detach(): void;
  onDetach(fn: () => void): void;
  /** True when the gesture stays on after release (an armed wire). */
  keepsState?(): boolean;
}

function base(): Pick<Gesture, 'detach' | 'onDetach'> {
  const fns: (() => void)[] = [];
  let detached = false;
  return {
    detach() {
      if (detached) return;
      detached = true;
      for (const f of fns.splice(0)) f();
    },
    onDetach(fn) {
      if (detached) fn();
      else fns.push(fn);
    },
  };
}

/**
 * Follows two fingers on the screen until one lifts: each move reports how far their middle moved,
 * the zoom factor of their spread, and the middle (client pixels). `pointers` holds the fingers down.
 */
export function followPinch(
  pointers: Map<number, { x: number; y: number }>,
  step: (dx: number, dy: number, factor: number, mid: { x: number; y: number }) => void,
  done?: () => void,
): void {
  const pts = () => [...pointers.values()];
  let [a, b] = pts();
  let dist = Math.max(1, Math.hypot(a.x - b.x, a.y - b.y));
  let mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
  const move = (ev: PointerEvent) => {
    if (!pointers.has(ev.pointerId)) return;
    pointers.set(ev.pointerId, { x: ev.clientX, y: ev.clientY });
    [a, b] = pts();
    if (!a || !b) return;
    const d = Math.max(1, Math.hypot(a.x - b.x, a.y - b.y));
    const m = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
    step(m.x - mid.x, m.y - mid.y, d / dist, m);
    dist = d;
    mid = m;
  };
  const up = (ev: PointerEvent) => {
    pointers.delete(ev.pointerId);
    if (pointers.size < 2) {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', up);
      done?.();
    }
  };
  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', up);
  window.addEventListener('pointercancel', up);
}

/** A press becomes a drag after 6 px (mouse) or 10 px (touch, pen). */
export function dragged(start: { clientX: number; clientY: number; pointerType: string }, p: { clientX: number; clientY: number }): boolean {
  const limit = start.pointerType === 'mouse' ? 6 : 10;
  return Math.hypot(p.clientX - start.clientX, p.clientY - start.clientY) >= limit;
}

function clickSelect(target: Target, shift: boolean): void {
  if (!target.item) return;
  if (shift) selection.toggle(target.item.id, target.item.kind);
  else selection.select(target.item.id, target.item.kind);
}

function pan(ctx: GestureContext): Gesture {
  let last = ctx.start;
  let total = 0;
  return {
    ...base(),
    move(p) {
      const dx = p.clientX - last.clientX;
      const dy = p.clientY - last.clientY;
      total += Math.abs(dx) + Math.abs(dy);
      viewport.panBy(dx, dy);
      last = p;
    },
    end() {
      if (total > 3) ctx.ui.swallowNextClick();
    },
  };
}

function marquee(ctx: GestureContext): Gesture {
  const { start, board, ui } = ctx;
  let moved = 0;
  let last = start;
  const rect = (p: PointerSample) => ({
    x: Math.min(start.x, p.x),
    y: Math.min(start.y, p.y),
    w: Math.abs(p.x - start.x),
    h: Math.abs(p.y - start.y),
  });
  return {
    ...base(),
    move(p) {
      moved += Math.abs(p.clientX - last.clientX) + Math.abs(p.clientY - last.clientY);
      last = p;
      ui.setMarquee(rect(p));
    },
    end(p) {
      if (moved < 4) {
        selection.clear();
        return;
      }
      const r = rect(p);
      const items = board.gesture<SelectionItem[]>('marquee', { x: r.x, y: r.y, width: r.w, height: r.h });
      selection.setMany(items, start.shift);
      ui.swallowNextClick();
    },
  };
}

/** Drags that preview a command on a copy of the document and run it once on release. */
function previewed(
  ctx: GestureContext,
  answer: (p: PointerSample) => { command: CommandCall | null; changed: boolean },
  onClick: () => void,
  after?: (ran: boolean) => void,
): Gesture {
  const { start, board, ui } = ctx;
  let active = false;
  let last: { command: CommandCall | null; changed: boolean } = { command: null, changed: false };
  return {
    ...base(),
    move(p) {
      if (!active && !dragged(start, p)) return;
      active = true;
      last = answer(p);
      ui.setPreview(last.command && last.changed ? board.preview(last.command) : null);
    },
    end() {
      if (!active) {
        onClick();
        return;
      }
      ui.swallowNextClick();
      let ran = false;
      if (last.command && last.changed) {
        const r = board.apply(last.command);
        if (!r.ok && r.reason) ui.refusal(r.reason);
        ran = r.ok;
      }
      after?.(ran);
    },
  };
}

interface DeviceDragAnswer {
  shown: boolean;
  ok: boolean;
  same: boolean;
  ghost: { x: number; y: number; width: number; height: number };
  command: CommandCall | null;
  refusalKey?: string;
}

function deviceDrag(ctx: GestureContext, deviceId: string): Gesture {
  const { start, board, ui, target } = ctx;
  const grab = board.gesture<number | null>('grabOffset', { deviceId, x: start.x }) ?? 0;
  const svg = board.model.layers()[5].find((g) => g.id === `device:${deviceId}`)?.svg ?? '';
  let active = false;
  let last: DeviceDragAnswer | null = null;
  return {
    ...base(),
    move(p) {
      if (!active && !dragged(start, p)) return;
      active = true;
      last = board.gesture<DeviceDragAnswer>('deviceDrag', { deviceId, grab, x: p.x, y: p.y });
      ui.setGhost(last.shown ? { x: last.ghost.x, y: last.ghost.y, svg, ok: last.ok } : null);
    },
    end() {
      if (!active) {
        clickSelect(target, start.shift);
        return;
      }
      ui.swallowNextClick();
      if (!last || !last.shown) return;
      if (!last.same) {
        if (last.ok && last.command) {
          const r = board.apply(last.command);
          if (!r.ok && r.reason) ui.refusal(r.reason);
        } else if (last.refusalKey) {
          ui.refusal(t(last.refusalKey));
        }
      }
      selection.select(deviceId, 'device');
    },
  };
}

interface GroupMoveAnswer {
  changed: boolean;
  command: CommandCall | null;
}

function groupMove(ctx: GestureContext, items: SelectionItem[]): Gesture {
  const { start, board, target } = ctx;
  return previewed(
    ctx,
    (p) => {
      const a = board.gesture<GroupMoveAnswer>('groupMove', { items, dx: p.x - start.x, dy: p.y - start.y });
      return { command: a.command, changed: a.changed };
    },
    () => clickSelect(target, start.shift),
    () => {
      if (items.length === 1) selection.select(items[0].id, items[0].kind);
    },
  );
}

function busDrag(ctx: GestureContext, busId: string): Gesture {
  const { start, board } = ctx;
  return previewed(
    ctx,
    (p) => board.gesture<GroupMoveAnswer>('busDrag', { busId, dx: p.x - start.x, dy: p.y - start.y }),
    () => clickSelect(ctx.target, start.shift),
    () => selection.select(busId, 'busbar'),
  );
}

function railGrip(ctx: GestureContext, railId: string, which: 'railResize' | 'railGap'): Gesture {
  const { start, board } = ctx;
  selection.select(railId, 'rail');
  const startGap = which === 'railGap' ? board.gesture<number>('railGapOf', { railId }) : 0;
  return previewed(
    ctx,
    (p) =>
      which === 'railResize'
        ? board.gesture<GroupMoveAnswer>('railResize', { railId, x: p.x })
        : board.gesture<GroupMoveAnswer>('railGap', { railId, startGap, dy: p.y - start.y }),
    () => undefined,
  );
}

/** The terminal under a release: the element's reference, or for touch and pen the nearest one. */
export function terminalAt(board: BoardCore, p: PointerSample): string | null {
  const el = document.elementFromPoint(p.clientX, p.clientY);
  const hit = el?.closest('[data-ref]')?.getAttribute('data-ref');
  if (hit) return hit;
  if (p.pointerType === 'mouse') return null;
  return board.gesture<string | null>('nearestTerminal', { x: p.x, y: p.y, radius: 22 / p.zoom });
}

/** Starts a new wire at a terminal: the admissible ends are marked once, at the press. */
export function startWiring(board: BoardCore, from: string): void {
  const ok = board.gesture<string[]>('wiringTargets', { from });
  wireDragStore.set({ from, ok: new Set(ok) });
}

/** ConnectWire from `from` to `to`; the new wire becomes the selection. False when refused. */
export function connect(board: BoardCore, ui: GestureUi, from: string, to: string, y: number): boolean {
  const call = board.gesture<CommandCall | null>('connect', { from, to, y });
  if (!call) return false;
  const r = board.apply(call);
  if (!r.ok) {
    if (r.reason) ui.refusal(r.reason);
    return false;
  }
  if (r.id) selection.select(r.id, 'wire');
  return true;
}

function wiring(ctx: GestureContext, from: string): Gesture {
  const { board, ui } = ctx;
  startWiring(board, from);
  let armed = false;
  return {
    ...base(),
    move(p) {
      ui.setWirePreview(board.gesture<WirePreview | null>('wirePreview', { from, x: p.x, y: p.y }));
    },
    end(p) {
      const to = terminalAt(board, p);
      if (to === from) {
        armed = true;
        ui.arm(from);
        return;
      }
      if (to) connect(board, ui, from, to, p.y);
    },
    keepsState: () => armed,
  };
}

interface BendAnswer {
  command: CommandCall;
}

function bendDrag(ctx: GestureContext, wireId: string, handle: number): Gesture {
  const { start, board } = ctx;
  return previewed(
    ctx,
    (p) => {
      const a = board.gesture<BendAnswer | null>('bendDrag', { wireId, handle, x: start.x, y: start.y, px: p.x, py: p.y });
      return { command: a?.command ?? null, changed: a !== null };
    },
    () => undefined,
    () => selection.select(wireId, 'wire'),
  );
}

function wireEndDrag(ctx: GestureContext, wireId: string, end: 'from' | 'to', fixed: string, current: string): Gesture {
  const { board, ui } = ctx;
  startWiring(board, fixed);
  const marks = wireDragStore.get();
  if (marks) marks.ok.add(current);
  ui.setPreview(board.preview({ name: 'RemoveWire', args: { wireId } }));
  return {
    ...base(),
    move(p) {
      ui.setWirePreview(board.gesture<WirePreview | null>('wirePreview', { from: fixed, x: p.x, y: p.y }));
    },
    end(p) {
      const to = terminalAt(board, p);
      if (to && to !== fixed) {
        const call = board.gesture<CommandCall | null>('connect', { from: fixed, to, y: p.y });
        const sides = (call?.args.options as { sides?: { to?: string } } | undefined)?.sides;
        const side = sides?.to;
        if (to !== current || side) {
          const r = board.apply({
            name: 'ReconnectWire',
            args: { wireId, end, terminal: to, ...(side ? { side } : {}) },
          });
          if (!r.ok && r.reason) ui.refusal(r.reason);
        }
      }
      selection.select(wireId, 'wire');
    },
  };
}

/** A press turned into one of the interaction states, or null when it starts none. */
export function gestureFor(ctx: GestureContext): Gesture | null {
  const { target, button, mode, tool, space, start } = ctx;
  const touch = start.pointerType !== 'mouse';
  if (button === 1 || (button === 0 && (space || tool === 'pan'))) return pan(ctx);
  if (button !== 0) return null;

  if (mode === 'live') {
    if (!target.item) return pan(ctx);
    return null; // clicks operate devices (the page's click handler)
  }

  if (target.wireEnd && target.item) {
    const [end, fixed, current] = target.wireEnd.split('|');
    return wireEndDrag(ctx, target.item.id, end as 'from' | 'to', fixed, current);
  }
  if (target.bend !== undefined && target.item) return bendDrag(ctx, target.item.id, target.bend);
  if (target.terminal) return wiring(ctx, target.terminal);
  if (target.railResize) return railGrip(ctx, target.railResize, 'railResize');
  if (target.railGap) return railGrip(ctx, target.railGap, 'railGap');

  if (!target.item) {
    if (touch || tool === 'wire') return pan(ctx);
    return marquee(ctx);
  }

  const { id, kind } = target.item;
  const selected = selectionStore.get();
  const several = selected.length > 1 && selection.has(id, kind);
  if (target.panelHead) {
    selection.select(id, 'panel');
    return groupMove(ctx, [{ id, kind: 'panel' }]);
  }
  if (target.railTitle) {
    selection.select(id, 'rail');
    return null;
  }
  if (several && ['device', 'busbar', 'line', 'source'].includes(kind)) return groupMove(ctx, selected);
  // A press on the path of the one selected wire bends it.
  if (kind === 'wire' && selected.length === 1 && selection.has(id, 'wire')) return bendDrag(ctx, id, -1);
  if (kind === 'device') return deviceDrag(ctx, id);
  if (kind === 'line' || kind === 'source') return groupMove(ctx, [{ id, kind }]);
  if (kind === 'busbar' && target.bar) return busDrag(ctx, id);
  // Combs, wires, appliances: a click selects.
  return {
    ...base(),
    move() {},
    end(p) {
      if (!dragged(start, p)) clickSelect(target, start.shift);
    },
  };
}
