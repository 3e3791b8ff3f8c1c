// The board drawing on screen: the core's groups under the view transform, and every pointer and
// keyboard gesture of the canvas. The core draws and decides; this component only places the
// groups, marks the selection with classes and turns a finished gesture into one command.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { SceneGroupJson } from 'tarvel-core';

import {
  fitRequestStore,
  modeStore,
  selection,
  selectionStore,
  type SelectionItem,
  viewport,
  viewportStore,
  wireDragStore,
} from './canvas_state';
import type { BoardCore, Ghost } from './board_core';
import { useStore } from './store';
import { type Gesture, gestureFor, type PointerSample, type Target, targetOf } from './gestures';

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

interface GroupProps {
  group: SceneGroupJson;
  selected: boolean;
}

/** One group of the drawing; re-rendered only when its markup, place or selection changes. */
const GroupView = memo(function GroupView({ group, selected }: GroupProps) {
  const data: Record<string, string> = {};
  if (group.data) for (const [k, v] of Object.entries(group.data)) data[`data-${k}`] = v;
  const cls = ['grp', group.cls ?? '', selected ? 'selected' : ''].filter(Boolean).join(' ');
  return (
    <g
      transform={`translate(${group.x} ${group.y})`}
      className={cls}
      data-group={group.id}
      {...data}
      dangerouslySetInnerHTML={{ __html: group.svg }}
    />
  );
});

interface Props {
  board: BoardCore;
  /** Shown in the bare page's toast when a gesture's command is refused. */
  onRefusal(reason: string): void;
  /** The width of panels lying over the canvas on the left and right (palette, inspector). */
  insets?: { left: number; right: number };
}

export function PanelCanvas({ board, onRefusal, insets }: Props) {
  const host = useRef<HTMLDivElement>(null);
  const svg = useRef<SVGSVGElement>(null);
  const { mode, tool } = useStore(modeStore);
  const view = useStore(viewportStore);
  const selected = useStore(selectionStore);
  const fitRequest = useStore(fitRequestStore);
  const wireDrag = useStore(wireDragStore);
  const sceneVersion = useStore(board.sceneStore);
  const [preview, setPreview] = useState<{ groups: SceneGroupJson[]; removed: string[] } | null>(null);
  const [ghost, setGhost] = useState<Ghost | null>(null);
  const [marquee, setMarquee] = useState<{ x: number; y: number; w: number; h: number } | null>(null);
  const [spaceHeld, setSpaceHeld] = useState(false);
  const gesture = useRef<Gesture | null>(null);
  const swallowClick = useRef(false);

  const model = mode === 'live' ? board.liveModel : board.model;
  const layers = useMemo(
    () => (preview ? model.patched(preview) : model.layers()),
    // The model mutates in place; its version is what changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [model, preview, sceneVersion],
  );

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

  // Fit on mount, on every fit request, and when a new drawing arrives with nothing shown yet.
  const fit = useCallback(() => {
    const el = host.current;
    if (!el) return;
    const r = el.getBoundingClientRect();
    viewportStore.set(
      board.fit({ width: model.width, height: model.height }, { width: r.width, height: r.height, leftInset: insets?.left ?? 0, rightInset: insets?.right ?? 0 }),
    );
  }, [board, model, insets]);
  useLayoutEffect(fit, [fitRequest, fit]);

  // Screen point → drawing units.
  const toDrawing = useCallback((clientX: number, clientY: number) => {
    const r = host.current?.getBoundingClientRect();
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
        const r = el.getBoundingClientRect();
        viewport.zoomAt(Math.exp(-d * 0.004), e.clientX - r.left, e.clientY - r.top);
      } else {
        viewport.panBy(-e.deltaX, -e.deltaY);
      }
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => el.removeEventListener('wheel', onWheel);
  }, []);

  // Space held pans (not while typing); Escape ends any gesture first.
  useEffect(() => {
    const typing = (t: EventTarget | null) =>
      t instanceof HTMLElement && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName) || t.closest('[role="listbox"]') !== null);
    const down = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && gesture.current) {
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
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // A mode switch ends any gesture; unmounting removes its listeners.
  useEffect(() => () => cancelGesture(), [mode]);

  function endGestureState() {
    setPreview(null);
    setGhost(null);
    setMarquee(null);
    wireDragStore.set(null);
  }

  function cancelGesture() {
    const g = gesture.current;
    gesture.current = null;
    g?.detach();
    endGestureState();
  }

  const pointers = useRef(new Map<number, { x: number; y: number }>());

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
    const g = gestureFor({
      board,
      target,
      button: e.button,
      mode,
      tool,
      space: spaceHeld,
      start: sample(e),
      ui: {
        setPreview,
        setGhost,
        setMarquee,
        refusal: onRefusal,
        swallowNextClick: () => {
          swallowClick.current = true;
        },
      },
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
    const pts = () => [...pointers.current.values()];
    let [a, b] = pts();
    let dist = Math.max(1, Math.hypot(a.x - b.x, a.y - b.y));
    let mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
    const move = (ev: PointerEvent) => {
      if (!pointers.current.has(ev.pointerId)) return;
      pointers.current.set(ev.pointerId, { x: ev.clientX, y: ev.clientY });
      [a, b] = pts();
      if (!a || !b) return;
      const d = Math.max(1, Math.hypot(a.x - b.x, a.y - b.y));
      const m = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
      const r = host.current?.getBoundingClientRect();
      viewport.panBy(m.x - mid.x, m.y - mid.y);
      viewport.zoomAt(d / dist, m.x - (r?.left ?? 0), m.y - (r?.top ?? 0));
      dist = d;
      mid = m;
    };
    const up = (ev: PointerEvent) => {
      pointers.current.delete(ev.pointerId);
      if (pointers.current.size < 2) {
        window.removeEventListener('pointermove', move);
        window.removeEventListener('pointerup', up);
        window.removeEventListener('pointercancel', up);
        swallowClick.current = true;
      }
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    window.addEventListener('pointercancel', up);
  }

  // Clicks: a click after a real drag or pan is swallowed.
  function onClickCapture(e: React.MouseEvent) {
    if (swallowClick.current) {
      swallowClick.current = false;
      e.stopPropagation();
      e.preventDefault();
    }
  }

  function onContextMenu(e: React.MouseEvent) {
    if (e.shiftKey) return; // the platform's own menu
    e.preventDefault();
    const target = targetOf(e.target as Element, mode);
    host.current?.dispatchEvent(
      new CustomEvent('tarvel:context-menu', { bubbles: true, detail: { target, clientX: e.clientX, clientY: e.clientY } }),
    );
  }

  // Space, the pan tool and Live on empty canvas show the grab hand; wiring the crosshair.
  const cursor = wireDrag ? 'crosshair' : spaceHeld || tool === 'pan' ? 'grab' : 'default';
  const grid = 18 * view.zoom;

  return (
    <div
      ref={host}
      className={`panel-canvas mode-${mode} tool-${tool}${wireDrag ? ' wiring' : ''}`}
      data-testid="panel-canvas"
      style={{ cursor }}
      onPointerDown={onPointerDown}
      onClickCapture={onClickCapture}
      onContextMenu={onContextMenu}
      onDoubleClick={(e) => {
        if (mode !== 'edit') return;
        const target = targetOf(e.target as Element, mode);
        if (!target.item || target.terminal || target.bend) return;
        selection.select(target.item.id, target.item.kind);
        host.current?.dispatchEvent(
          new CustomEvent('tarvel:inspector-focus', {
            bubbles: true,
            detail: { item: target.item, marking: target.marking },
          }),
        );
      }}
    >
      <svg ref={svg} className="board" width="100%" height="100%">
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
        <g className="board-view" transform={`translate(${view.x} ${view.y}) scale(${view.zoom})`}>
          {layers.map((groups, i) => (
            <g key={layerNames[i]} className={`layer layer-${layerNames[i]}`}>
              {groups.map((g) => (
                <GroupView key={g.id} group={g} selected={isSelected(g)} />
              ))}
            </g>
          ))}
          <g className="layer layer-interaction" pointerEvents="none">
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
    </div>
  );
}
