// The canvas's own state: editor mode and tool, the selection, the view transform and the wiring
// marks shared with the terminals. Pure page state: nothing here asks the core.
import { createStore, readPreference, writePreference } from './store';

export type Mode = 'edit' | 'live';
export type Tool = 'select' | 'pan' | 'wire' | 'probe';
export type WireStyle = 'orthogonal' | 'curve';

export interface ModeState {
  mode: Mode;
  tool: Tool;
}

export const modeStore = createStore<ModeState>({ mode: 'edit', tool: 'select' });

/** Switching to Live, and any switch while probing, puts the select tool back. */
export function setMode(mode: Mode): void {
  modeStore.set((s) => (s.mode === mode ? s : { mode, tool: mode === 'live' || s.tool === 'probe' ? 'select' : s.tool }));
}

export function setTool(tool: Tool): void {
  modeStore.set((s) => (s.tool === tool ? s : { ...s, tool }));
}

export interface SelectionItem {
  id: string;
  kind: string;
}

/** The selection in order; the last item is the primary one. */
export const selectionStore = createStore<SelectionItem[]>([]);

export const selection = {
  select(id: string, kind: string): void {
    selectionStore.set(id ? [{ id, kind }] : []);
  },
  toggle(id: string, kind: string): void {
    selectionStore.set((items) =>
      items.some((i) => i.id === id && i.kind === kind)
        ? items.filter((i) => !(i.id === id && i.kind === kind))
        : [...items, { id, kind }],
    );
  },
  setMany(items: SelectionItem[], add: boolean): void {
    selectionStore.set((current) => {
      if (!add) return items;
      const next = [...current];
      for (const item of items) if (!next.some((i) => i.id === item.id && i.kind === item.kind)) next.push(item);
      return next;
    });
  },
  has(id: string, kind?: string): boolean {
    return selectionStore.get().some((i) => i.id === id && (kind === undefined || i.kind === kind));
  },
  clear(): void {
    selectionStore.set([]);
  },
};

export interface Viewport {
  x: number;
  y: number;
  zoom: number;
}

export const minZoom = 0.25;
export const maxZoom = 4;

export function clampZoom(z: number): number {
  return Math.min(maxZoom, Math.max(minZoom, z));
}

export const viewportStore = createStore<Viewport>({ x: 0, y: 0, zoom: 1 });

export const viewport = {
  /** Zooms by `factor` about the screen point (cx, cy), which stays under the pointer. */
  zoomAt(factor: number, cx: number, cy: number): void {
    viewportStore.set((v) => {
      const zoom = clampZoom(v.zoom * factor);
      const k = zoom / v.zoom;
      return { zoom, x: cx - (cx - v.x) * k, y: cy - (cy - v.y) * k };
    });
  },
  panBy(dx: number, dy: number): void {
    if (dx === 0 && dy === 0) return;
    viewportStore.set((v) => ({ ...v, x: v.x + dx, y: v.y + dy }));
  },
};

/** Incremented to ask the canvas to fit the drawing. */
export const fitRequestStore = createStore(0);
export function requestFit(): void {
  fitRequestStore.set((n) => n + 1);
}

/** Wiring in progress: the start terminal and the terminals the wire may end at. */
export interface WireDrag {
  from: string;
  ok: Set<string>;
}
export const wireDragStore = createStore<WireDrag | null>(null);

const wireStyleKey = 'tarvel:wire-style';
export const wireStyleStore = createStore<WireStyle>(readPreference(wireStyleKey) === 'curve' ? 'curve' : 'orthogonal');
export function setWireStyle(style: WireStyle): void {
  wireStyleStore.set(style);
  writePreference(wireStyleKey, style);
}

/** The catalog item being dragged from the palette (a slug, or "block:" and a block id). */
export const paletteDragStore = createStore<{ item: string } | null>(null);

/** The drag data type the palette marks its drags with. */
export const paletteDragType = 'application/x-tarvel-catalog';

/** Devices the catalog has just placed: flashed on the board; the note can undo the placing. */
export interface PlacedNote {
  ids: string[];
  rail: string;
  /** The document version the placing made; any later version clears the note. */
  version: number;
}
export const placedStore = createStore<PlacedNote | null>(null);

/** What the probe tool has picked in Live: devices, lines, wires and appliances. */
export const probesStore = createStore<SelectionItem[]>([]);
export function removeProbe(item: SelectionItem): void {
  probesStore.set((list) => list.filter((p) => !(p.id === item.id && p.kind === item.kind)));
}

export function addProbe(item: SelectionItem): void {
  probesStore.set((list) => (list.some((p) => p.id === item.id && p.kind === item.kind) ? list : [...list, item]));
}
