// The board drawing on screen: the core's groups under the view transform, and every pointer and
// keyboard gesture of the canvas. The core draws and decides; this component only places the
// groups, marks the selection with classes and turns a finished gesture into one command.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { SceneGroupJson } from 'tarvel-core';

import { type GroupMarks, LayerView } from './layer_view';
import {
  addProbe,
  fitRequestStore,
  modeStore,
  paletteDragStore,
  placedStore,
  paletteDragType,
  selection,
  selectionStore,
  type SelectionItem,
  viewport,
  viewportStore,
  wireDragStore,
} from './canvas_state';
import { t } from '../i18n/messages';
import type { BoardCore, Ghost } from './board_core';
import { useStore } from './store';
import {
  connect,
  followPinch,
  type Gesture,
  gestureFor,
  type PointerSample,
  type Target,
  targetOf,
  terminalAt,
  type WirePreview,
} from './gestures';

const layerNames = [
  'frames', 'rails', 'stickers', 'sources', 'wire-hits', 'devices',
  'combs', 'lines', 'bars', 'wires', 'terminal-hits', 'photos',
];

/** Which selection kind a group of the drawing stands for, and the element id. */
export function elementOf(groupId: string): SelectionItem | null {
  const colon = groupId.indexOf(':');
  if (colon < 0) return null;
  const prefix = groupId.slice(0, colon);
  const id = groupId.slice(colon + 1);
  const kind: Record<string, string> = {
    device: 'device', wire: 'wire', wirehit: 'wire', line: 'line', source: 'source',
    bus: 'busbar', comb: 'busbar', rail: 'rail', frame: 'panel',
  };
  return kind[prefix] ? { id, kind: kind[prefix] } : null;
}


/** "kind:id" of the element a group draws, as drop targets name it. */
function elementKey(g: SceneGroupJson): string | null {
  const el = elementOf(g.id);
  return el ? `${el.kind}:${el.id}` : null;
}

interface DropRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

interface DropAnswer {
  shown: boolean;
  ok: boolean;
  ghosts: DropRect[];
  target: { id: string; kind: string };
  command: { name: string; args: Record<string, unknown> } | null;
}

interface Props {
  board: BoardCore;
  /** Shown in the bare page's toast when a gesture's command is refused. */
  onRefusal(reason: string): void;
  /** The width of panels lying over the canvas on the left and right (palette, inspector). */
  /** Room taken by panels over the canvas: left, right, and at the bottom (the remote). */
  insets?: { left: number; right: number; top?: number; bottom?: number };
  /** Live: a click on a device, source or appliance (with the select tool). */
  onLiveClick?(click: { kind: string; id: string; testButton: boolean }): void;
}

export function PanelCanvas({ board, onRefusal, insets, onLiveClick }: Props) {
  const host = useRef<HTMLDivElement>(null);
  const svg = useRef<SVGSVGElement>(null);
  const { mode, tool } = useStore(modeStore);
  const view = useStore(viewportStore);
  const selected = useStore(selectionStore);
  const fitRequest = useStore(fitRequestStore);
  const wireDrag = useStore(wireDragStore);
  const placed = useStore(placedStore);
  const sceneVersion = useStore(board.sceneStore);
  const looksVersion = useStore(board.looksStore);
  const [preview, setPreview] = useState<{ groups: SceneGroupJson[]; removed: string[] } | null>(null);
  const [ghost, setGhost] = useState<Ghost | null>(null);
  const [marquee, setMarquee] = useState<{ x: number; y: number; w: number; h: number } | null>(null);
  const [dropGhosts, setDropGhosts] = useState<{ rects: DropRect[]; ok: boolean; face: string | null; target: string | null } | null>(
    null,
  );
  const dropStart = useRef<{ item: string; size?: { width: number; height: number }; face: Record<string, string | null> } | null>(null);
  const [spaceHeld, setSpaceHeld] = useState(false);
  const [wirePreview, setWirePreview] = useState<WirePreview | null>(null);
  /** A wire started by a tap on a terminal, waiting for the tap on its other end. */
  const [armed, setArmed] = useState<string | null>(null);
  /** The armed wire was started by touch or pen: a banner says what to do next. */
  const [armedByTouch, setArmedByTouch] = useState(false);
  const lastPointerType = useRef('mouse');
  const gesture = useRef<Gesture | null>(null);
  const swallowClick = useRef(false);

  // Live shows the engine's looks once the first has come; until then the edited drawing.
  const model = mode === 'live' && board.liveModel.version > 0 ? board.liveModel : board.model;
  const layers = useMemo(
    () => (preview ? model.patched(preview) : model.layers()),
    // The models mutate in place; their versions are what change.
    [model, preview, sceneVersion, looksVersion],
  );

  const placedIds = useMemo(() => new Set((placed?.ids ?? []).map((id) => `device:${id}`)), [placed]);
  // A later document version clears the note.
  useEffect(() => {
    if (placed && board.model.version > placed.version) placedStore.set(null);
  }, [placed, sceneVersion, board]);

  const selectedKeys = useMemo(() => new Set(selected.map((s) => `${s.kind}:${s.id}`)), [selected]);
  const isSelected = useCallback(
    (g: SceneGroupJson) => {
      const el = elementOf(g.id);
      if (!el) return false;
      if (selectedKeys.has(`${el.kind}:${el.id}`)) return true;
      // A comb of a three-phase group counts as selected when any comb of its group is.
      const combGroup = g.data?.['comb-group'];
      return combGroup !== undefined && selectedKeys.has(`busbar:${combGroup}`);
    },
    [selectedKeys],
  );

  const dropKey = dropGhosts?.target ?? null;
  const marks = useMemo<GroupMarks>(() => ({ isSelected, dropKey, placedIds, keyOf: elementKey }), [isSelected, dropKey, placedIds]);

  // The selected wire's bend and end handles (edit mode, one wire selected, no wiring running).
  const handles = useMemo(() => {
    if (mode !== 'edit' || wireDrag || armed || selected.length !== 1 || selected[0].kind !== 'wire') return null;
    const wireId = selected[0].id;
    const ends = board.gesture<{ from: { x: number; y: number; ref: string }; to: { x: number; y: number; ref: string } } | null>(
      'wireEnds',
      { wireId },
    );
    if (!ends) return null;
    const bends = board.gesture<{ x: number; y: number }[]>('bendHandles', { wireId });
    return {
      wireId,
      bends,
      ends: [
        { end: 'from', x: ends.from.x, y: ends.from.y, fixed: ends.to.ref, current: ends.from.ref },
        { end: 'to', x: ends.to.x, y: ends.to.y, fixed: ends.from.ref, current: ends.to.ref },
      ],
    };
  }, [board, mode, wireDrag, armed, selected, sceneVersion]);

  // The host's place on screen, measured once and kept until it resizes or the page scrolls: read
  // after the drawing changed, it would make the browser lay out the whole board at once, and again
  // when the frame is drawn. The background measures it first, before the layers fill on mount.
  const hostRect = useRef<DOMRect | null>(null);
  const measureHost = useCallback((el: Element | null) => {
    if (!hostRect.current && el) hostRect.current = el.getBoundingClientRect();
    return hostRect.current;
  }, []);
  useEffect(() => {
    const el = host.current;
    if (!el) return;
    const forget = () => {
      hostRect.current = null;
    };
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(forget) : null;
    observer?.observe(el);
    window.addEventListener('resize', forget);
    window.addEventListener('scroll', forget, true);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', forget);
      window.removeEventListener('scroll', forget, true);
    };
  }, []);

  // Fit on mount, on every fit request, and when a new drawing arrives with nothing shown yet.
  const fit = useCallback(() => {
    const r = measureHost(host.current);
    if (!r) return;
    const top = insets?.top ?? 0;
    const v = board.fit(
      { width: model.width, height: model.height },
      { width: r.width, height: Math.max(1, r.height - top - (insets?.bottom ?? 0)), leftInset: insets?.left ?? 0, rightInset: insets?.right ?? 0 },
    );
    viewportStore.set({ ...v, y: v.y + top });
  }, [board, model, insets, measureHost]);
  useLayoutEffect(fit, [fitRequest, fit]);

  // Screen point → drawing units.
  const toDrawing = useCallback((clientX: number, clientY: number) => {
    const r = measureHost(host.current);
    const v = viewportStore.get();
    return { x: (clientX - (r?.left ?? 0) - v.x) / v.zoom, y: (clientY - (r?.top ?? 0) - v.y) / v.zoom };
  }, []);

  // Wheel: Ctrl/Cmd zooms about the pointer, otherwise pans. Registered natively: React's wheel
  // listener is passive and could not keep the page from zooming.
  useEffect(() => {
    const el = host.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      if (e.ctrlKey || e.metaKey) {
        const d = Math.max(-60, Math.min(60, e.deltaY));
        const r = measureHost(el) ?? el.getBoundingClientRect();
        viewport.zoomAt(Math.exp(-d * 0.004), e.clientX - r.left, e.clientY - r.top);
      } else {
        viewport.panBy(-e.deltaX, -e.deltaY);
      }
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => el.removeEventListener('wheel', onWheel);
  }, [measureHost]);

  // Space held pans (not while typing); Escape ends any gesture first.
  useEffect(() => {
    const typing = (t: EventTarget | null) =>
      t instanceof HTMLElement && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName) || t.closest('[role="listbox"]') !== null);
    const down = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && (gesture.current || armedRef.current)) {
        e.stopImmediatePropagation();
        cancelGesture();
        return;
      }
      if (e.code === 'Space' && !typing(e.target)) {
        e.preventDefault();
        setSpaceHeld(true);
      }
    };
    const up = (e: KeyboardEvent) => {
      if (e.code === 'Space') setSpaceHeld(false);
    };
    const blur = () => {
      setSpaceHeld(false);
      cancelGesture();
    };
    window.addEventListener('keydown', down, true);
    window.addEventListener('keyup', up);
    window.addEventListener('blur', blur);
    return () => {
      window.removeEventListener('keydown', down, true);
      window.removeEventListener('keyup', up);
      window.removeEventListener('blur', blur);
    };
  }, []);

  // A mode switch ends any gesture; unmounting removes its listeners.
  useEffect(() => () => cancelGesture(), [mode]);

  function endGestureState() {
    setPreview(null);
    setGhost(null);
    setMarquee(null);
    if (!armedRef.current) {
      setWirePreview(null);
      wireDragStore.set(null);
    }
  }

  const armedRef = useRef<string | null>(null);
  armedRef.current = armed;
  function disarm() {
    armedRef.current = null;
    setArmed(null);
    setWirePreview(null);
    wireDragStore.set(null);
  }

  // An armed wire follows the pointer until the second tap.
  useEffect(() => {
    if (!armed) return;
    const move = (e: PointerEvent) => {
      const d = toDrawing(e.clientX, e.clientY);
      setWirePreview(board.gesture<WirePreview | null>('wirePreview', { from: armed, x: d.x, y: d.y }));
    };
    window.addEventListener('pointermove', move);
    return () => window.removeEventListener('pointermove', move);
  }, [armed, board, toDrawing]);

  // The wiring marks on the terminals: the start, the admissible ends, the rest. Classes only.
  const terminalsMarked = useRef(false);
  useEffect(() => {
    const root = host.current;
    if (!root || (!wireDrag && !terminalsMarked.current)) return;
    const marked = root.querySelectorAll('.term-source, .term-ok, .term-blocked');
    marked.forEach((el) => el.classList.remove('term-source', 'term-ok', 'term-blocked'));
    terminalsMarked.current = wireDrag !== null;
    if (!wireDrag) return;
    root.querySelectorAll('[data-ref]').forEach((el) => {
      const ref = el.getAttribute('data-ref') ?? '';
      el.classList.add(ref === wireDrag.from ? 'term-source' : wireDrag.ok.has(ref) ? 'term-ok' : 'term-blocked');
    });
  }, [wireDrag, layers]);

  function cancelGesture() {
    const g = gesture.current;
    gesture.current = null;
    g?.detach();
    disarm();
    endGestureState();
  }

  const pointers = useRef(new Map<number, { x: number; y: number }>());

  function uiOf() {
    return {
      setPreview,
      setGhost,
      setMarquee,
      setWirePreview,
      arm: (from: string) => {
        armedRef.current = from;
        setArmed(from);
        setArmedByTouch(lastPointerType.current !== 'mouse');
      },
      refusal: onRefusal,
      swallowNextClick: () => {
        swallowClick.current = true;
      },
    };
  }

  function sample(e: PointerEvent | React.PointerEvent): PointerSample {
    const d = toDrawing(e.clientX, e.clientY);
    return {
      clientX: e.clientX,
      clientY: e.clientY,
      x: d.x,
      y: d.y,
      shift: e.shiftKey,
      pointerType: e.pointerType,
      zoom: viewportStore.get().zoom,
    };
  }

  function onPointerDown(e: React.PointerEvent) {
    lastPointerType.current = e.pointerType;
    pointers.current.set(e.pointerId, { x: e.clientX, y: e.clientY });
    if (pointers.current.size === 2) {
      // A second finger: whatever ran ends without effect; the two fingers pinch.
      cancelGesture();
      startPinch();
      return;
    }
    if (pointers.current.size > 2 || gesture.current) return;
    if (e.button === 2) return;
    const target: Target = targetOf(e.target as Element, mode);
    const armedFrom = armedRef.current;
    if (armedFrom) {
      const panning = e.button === 1 || spaceHeld || tool === 'pan' || (e.pointerType !== 'mouse' && !target.item && !target.terminal);
      if (!panning) {
        const s = sample(e);
        const to = target.terminal ?? terminalAt(board, s);
        if (to === armedFrom || !to) disarm();
        else if (connect(board, uiOf(), armedFrom, to, s.y)) disarm();
        swallowClick.current = true;
        return;
      }
    }
    const g = gestureFor({
      board,
      target,
      button: e.button,
      mode,
      tool,
      space: spaceHeld,
      start: sample(e),
      ui: uiOf(),
    });
    if (!g) return;
    gesture.current = g;
    const move = (ev: PointerEvent) => {
      if (ev.pointerId !== e.pointerId) return;
      pointers.current.set(ev.pointerId, { x: ev.clientX, y: ev.clientY });
      g.move(sample(ev));
    };
    const finish = (ev: PointerEvent, cancelled: boolean) => {
      if (ev.pointerId !== e.pointerId) return;
      pointers.current.delete(ev.pointerId);
      if (gesture.current !== g) return;
      gesture.current = null;
      g.detach();
      if (cancelled) endGestureState();
      else g.end(sample(ev));
      if (!cancelled && g.keepsState?.()) return;
      endGestureState();
    };
    const up = (ev: PointerEvent) => finish(ev, false);
    const cancel = (ev: PointerEvent) => finish(ev, true);
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    window.addEventListener('pointercancel', cancel);
    g.onDetach(() => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', cancel);
    });
  }

  function startPinch() {
    followPinch(
      pointers.current,
      (dx, dy, factor, m) => {
        const r = measureHost(host.current);
        viewport.panBy(dx, dy);
        viewport.zoomAt(factor, m.x - (r?.left ?? 0), m.y - (r?.top ?? 0));
      },
      () => {
        swallowClick.current = true;
      },
    );
  }

  // Clicks: a click after a real drag or pan is swallowed; in Live a click operates what it hits.
  function onClickCapture(e: React.MouseEvent) {
    if (swallowClick.current) {
      swallowClick.current = false;
      e.stopPropagation();
      e.preventDefault();
      return;
    }
    if (mode !== 'live') return;
    const target = targetOf(e.target as Element, mode);
    if (!target.item) return;
    if (tool === 'probe') {
      if (['device', 'line', 'wire', 'appliance'].includes(target.item.kind)) addProbe(target.item);
      return;
    }
    if (tool !== 'select') return;
    onLiveClick?.({ kind: target.item.kind, id: target.item.id, testButton: target.rcdTest !== undefined });
  }

  function onContextMenu(e: React.MouseEvent) {
    if (e.shiftKey) return; // the platform's own menu
    e.preventDefault();
    const target = targetOf(e.target as Element, mode);
    host.current?.dispatchEvent(
      new CustomEvent('tarvel:context-menu', { bubbles: true, detail: { target, clientX: e.clientX, clientY: e.clientY } }),
    );
  }

  // A catalog item dragged from the palette: the core says where it would land and what it would
  // run; the ghost follows, the drop runs the one command.
  function dropAnswer(e: React.DragEvent): DropAnswer | null {
    const drag = paletteDragStore.get();
    if (!drag) return null;
    if (dropStart.current?.item !== drag.item) {
      const start = board.gesture<{ size?: { width: number; height: number }; error?: string }>('dropStart', { item: drag.item });
      dropStart.current = { item: drag.item, size: start.size, face: {} };
    }
    const d = toDrawing(e.clientX, e.clientY);
    return board.gesture<DropAnswer>('drop', { item: drag.item, x: d.x, y: d.y, size: dropStart.current.size });
  }

  function faceOf(item: string, ok: boolean): string | null {
    const cache = dropStart.current?.face ?? {};
    const key = ok ? 'ok' : 'blocked';
    if (!(key in cache)) {
      const face = JSON.parse(board.itemFace(item, { ghost: key })) as { svg: string } | null;
      cache[key] = face?.svg ?? null;
    }
    return cache[key];
  }

  function onDragOver(e: React.DragEvent) {
    if (!e.dataTransfer.types.includes(paletteDragType)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    const a = dropAnswer(e);
    const drag = paletteDragStore.get();
    if (!a || !a.shown || !drag) {
      setDropGhosts(null);
      return;
    }
    const face = a.ghosts.length === 1 && !drag.item.startsWith('block:') ? faceOf(drag.item, a.ok) : null;
    setDropGhosts({ rects: a.ghosts, ok: a.ok, face, target: a.target.id ? `${a.target.kind}:${a.target.id}` : null });
  }

  function onDrop(e: React.DragEvent) {
    if (!e.dataTransfer.types.includes(paletteDragType)) return;
    e.preventDefault();
    const a = dropAnswer(e);
    setDropGhosts(null);
    dropStart.current = null;
    if (!a || !a.ok || !a.command) return;
    const r = board.apply(a.command);
    if (!r.ok) {
      if (r.reason) onRefusal(r.reason);
      return;
    }
    if (a.command.name === 'PlaceComb' && r.id) selection.select(r.id, 'busbar');
    host.current?.dispatchEvent(new CustomEvent('tarvel:placed', { bubbles: true, detail: { command: a.command, id: r.id } }));
  }

  // Space, the pan tool and Live on empty canvas show the grab hand; wiring the crosshair.
  const cursor = wireDrag ? 'crosshair' : spaceHeld || tool === 'pan' ? 'grab' : 'default';
  const grid = 18 * view.zoom;

  const viewTransform = `translate(${view.x} ${view.y}) scale(${view.zoom})`;
  const renderLayer = (groups: SceneGroupJson[], i: number) => (
    <LayerView key={layerNames[i]} name={layerNames[i]} groups={groups} marks={marks} transform={viewTransform} />
  );

  return (
    <div
      ref={host}
      className={`panel-canvas mode-${mode} tool-${tool}${wireDrag ? ' wiring' : ''}`}
      data-testid="panel-canvas"
      style={{ cursor }}
      onPointerDown={onPointerDown}
      onDragOver={onDragOver}
      onDrop={onDrop}
      onDragLeave={(e) => {
        if (e.currentTarget.contains(e.relatedTarget as Node | null)) return;
        setDropGhosts(null);
      }}
      onClickCapture={onClickCapture}
      onContextMenu={onContextMenu}
      onDoubleClick={(e) => {
        if (mode !== 'edit') return;
        const target = targetOf(e.target as Element, mode);
        if (target.bend !== undefined && target.item) {
          const answer = board.gesture<{ command: { name: string; args: Record<string, unknown> } } | null>('removeBend', {
            wireId: target.item.id,
            handle: target.bend,
          });
          if (answer) {
            const r = board.apply(answer.command);
            if (!r.ok && r.reason) onRefusal(r.reason);
          }
          return;
        }
        if (!target.item || target.terminal || target.bend) return;
        selection.select(target.item.id, target.item.kind);
        const field = board.gesture<string | null>('focusField', {
          kind: target.item.kind,
          id: target.item.id,
          marking: target.marking !== undefined,
          cable: target.cable === true,
        });
        host.current?.dispatchEvent(
          new CustomEvent('tarvel:inspector-focus', { bubbles: true, detail: { item: target.item, field } }),
        );
      }}
    >
      <Background svg={svg} measure={measureHost}>
        <defs>
          <pattern
            id="tv-dots"
            width={grid}
            height={grid}
            patternUnits="userSpaceOnUse"
            x={((view.x % grid) + grid) % grid}
            y={((view.y % grid) + grid) % grid}
          >
            <circle cx={1} cy={1} r={Math.max(0.6, Math.min(1.4, view.zoom))} fill="var(--tv-grid-dot)" />
          </pattern>
        </defs>
        <rect className="board-bg" width="100%" height="100%" fill="url(#tv-dots)" />
        <g className="board-view" transform={viewTransform} />
      </Background>
      {/* Each layer draws into <svg> elements of its own over the background (see LayerView); the
          wires' layer is composited on its own, so their flowing current repaints only it. */}
      {layers.map((groups, i) => renderLayer(groups, i))}
      <svg className="board board-top" width="100%" height="100%">
        <g className="board-view" transform={viewTransform}>
          {handles && (
            <g className="layer layer-handles">
              {handles.bends.map((p, i) => (
                <circle key={`b${i}`} className="bend-handle" cx={p.x} cy={p.y} r={3.4} data-bend={i} data-wire-id={handles.wireId}>
                  <title>{t('panel.canvas.bend')}</title>
                </circle>
              ))}
              {handles.ends.map((end) => (
                <circle
                  key={end.end}
                  className="wire-end-handle"
                  cx={end.x}
                  cy={end.y}
                  r={4.2}
                  data-wire-end={`${end.end}|${end.fixed}|${end.current}`}
                  data-wire-id={handles.wireId}
                >
                  <title>{t('panel.canvas.wireEnd')}</title>
                </circle>
              ))}
            </g>
          )}
          <g className="layer layer-interaction" pointerEvents="none">
            {wirePreview && <path className="wire-preview" stroke={wirePreview.stroke} d={wirePreview.d} />}
            {dropGhosts?.rects.map((r, i) =>
              dropGhosts.face ? (
                <g key={i} transform={`translate(${r.x} ${r.y})`} dangerouslySetInnerHTML={{ __html: dropGhosts.face }} />
              ) : (
                <rect
                  key={i}
                  className={`drop-ghost drop-ghost-${dropGhosts.ok ? 'ok' : 'blocked'}`}
                  x={r.x}
                  y={r.y}
                  width={r.width}
                  height={r.height}
                  rx={3}
                />
              ),
            )}
            {ghost && (
              <g
                className={`ghost ghost-${ghost.ok ? 'ok' : 'blocked'}`}
                transform={`translate(${ghost.x} ${ghost.y})`}
                dangerouslySetInnerHTML={{ __html: ghost.svg }}
              />
            )}
            {marquee && (
              <rect
                className="marquee"
                x={marquee.x}
                y={marquee.y}
                width={marquee.w}
                height={marquee.h}
                strokeWidth={1 / view.zoom}
              />
            )}
          </g>
        </g>
      </svg>
      {armed && armedByTouch && (
        <div className="canvas-banner" role="status" data-testid="tap-other-end" onPointerDown={(e) => e.stopPropagation()}>
          <span>{t('panel.canvas.tapOtherEnd')}</span>
          <button type="button" title={t('panel.canvas.cancelWire')} aria-label={t('panel.canvas.cancelWire')} onClick={disarm}>
            ×
          </button>
        </div>
      )}
    </div>
  );
}

/**
 * The dot grid under the drawing. Its layout effect runs before those of the layers after it, so
 * on mount it measures the host while the board is still empty.
 */
function Background({
  svg,
  measure,
  children,
}: {
  svg: React.RefObject<SVGSVGElement | null>;
  measure(el: Element | null): DOMRect | null;
  children: React.ReactNode;
}) {
  useLayoutEffect(() => {
    measure(svg.current?.parentElement ?? null);
  });
  return (
    <svg ref={svg} className="board" width="100%" height="100%">
      {children}
    </svg>
  );
}
