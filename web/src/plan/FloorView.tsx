// The floor plan page: one storey drawn as SVG from the core's view model (rooms, doors and windows,
// points, boards, links, the highlighted route), with its storey panel, tools, legend and notices.
// Every placement rule and text comes from the core; this file follows the pointer and the keys.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { FloorLiveJson, FloorViewJson, FloorViewOptionsJson, FloorViewPointJson, PlanPointJson } from 'tarvel-core';

import type { BoardCore, CommandCall } from '../canvas/board_core';
import { fitRequestStore, paletteDragStore, paletteDragType, selection, selectionStore } from '../canvas/canvas_state';
import { dragged, followPinch } from '../canvas/gestures';
import { useStore } from '../canvas/store';
import { t } from '../i18n/messages';
import { LineIcon } from '../editor/CanvasToolbar';
import { Dialog } from '../shell/Dialog';
import { PlanCore } from './plan_core';
import {
  planLiveStore,
  isPointTool,
  type LabelSetting,
  type PlanTool,
  planTools,
  type PlanTransform,
  type PointKind,
  planPointerStore,
  readLabels,
  sessionLines,
  wheelFactor,
  writeLabels,
  zoomAbout,
} from './plan_state';
import './floor.css';

interface Props {
  board: BoardCore;
  mode: 'edit' | 'live';
  /** Screen margins covered by the side panels. */
  insets: { left: number; right: number; top?: number; bottom?: number };
  onRefusal(text: string): void;
  onLiveClick?(click: { kind: string; id: string; testButton: boolean }): void;
}

interface Sample {
  cx: number;
  cy: number;
  x: number;
  y: number;
  shift: boolean;
  type: string;
}

interface Drag {
  move(p: Sample): void;
  end(p: Sample): void;
}

/** What the running drag shows over the model. */
interface DragShow {
  view?: FloorViewJson | null;
  room?: { polygon: PlanPointJson[]; blocked: boolean; size: string };
  point?: { id: string; at: PlanPointJson; blocked: boolean };
  link?: { from: PlanPointJson; to: PlanPointJson };
  blockedRoom?: { polygon: PlanPointJson[] };
  opening?: { id: string; at: PlanPointJson; blocked: boolean };
}

interface RuleCommand {
  name: string;
  args: Record<string, unknown>;
}

const noticeMs = 9000;

function movedEnough(a: Sample, b: Sample): boolean {
  return dragged({ clientX: a.cx, clientY: a.cy, pointerType: a.type }, { clientX: b.cx, clientY: b.cy });
}

function polygonPath(points: PlanPointJson[]): string {
  return points.map((p, i) => `${i === 0 ? 'M' : 'L'}${p.x} ${p.y}`).join('') + 'Z';
}

function attr(el: Element | null, name: string): string | null {
  const hit = el?.closest(`[${name}]`);
  return hit ? hit.getAttribute(name) : null;
}

export function FloorView({ board, mode, insets, onRefusal, onLiveClick }: Props) {
  const plan = useMemo(() => new PlanCore(board), [board]);
  const version = useStore(board.sceneStore);
  const picked = useStore(selectionStore);
  const liveValues = useStore(planLiveStore);
  const host = useRef<HTMLDivElement>(null);
  const legendRef = useRef<HTMLDivElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const [transform, setTransform] = useState<PlanTransform>({ x: 340, y: 80, zoom: 0.6 });
  const transformRef = useRef(transform);
  transformRef.current = transform;
  const [floorId, setFloorId] = useState<string | undefined>(undefined);
  const [tool, setToolState] = useState<PlanTool>('select');
  const [hoveredLine, setHoveredLine] = useState<string | null>(null);
  const [hoveredPoint, setHoveredPoint] = useState<string | null>(null);
  const [pending, setPending] = useState<string | null>(null);
  const [legendOpen, setLegendOpen] = useState(() => (globalThis.innerWidth ?? 1400) > 720);
  const [labels, setLabels] = useState<LabelSetting>(readLabels);
  const [notice, setNotice] = useState<{ text: string; serial: number } | null>(null);
  const [show, setShow] = useState<DragShow | null>(null);
  const [renaming, setRenaming] = useState(false);
  const [removing, setRemoving] = useState<{ title: string; message: string; confirm: string; cancel: string; command: RuleCommand } | null>(null);
  const [panelId, setPanelId] = useState('main');
  const [pickerLine, setPickerLine] = useState<string | null>(null);
  const pickedSinceTool = useRef(false);
  const panels = useMemo(() => plan.rule<{ id: string; name: string }[]>('panels', {}), [plan, version]);
  const edit = mode === 'edit';
  const live = edit ? null : liveValues;

  const selectedRoom = picked.length === 1 && picked[0].kind === 'room' ? picked[0].id : undefined;
  const selectedPoint = picked.length === 1 && picked[0].kind === 'fixture' ? picked[0].id : undefined;
  const selectedOpening = picked.length === 1 && picked[0].kind === 'opening' ? picked[0].id : undefined;
  const selectedAppliance = picked.length === 1 && picked[0].kind === 'appliance' ? picked[0].id : undefined;

  // The highlighted line: the hovered legend row's, else the selected point's or appliance's.
  const baseModel = useMemo(
    () => plan.view({ floorId, zoom: transformRef.current.zoom, selectedRoom, mode }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [plan, version, floorId, selectedRoom, mode],
  );
  const highlighted = useMemo(() => {
    if (hoveredLine) return hoveredLine;
    const point = baseModel.points.find((p) => p.id === selectedPoint || p.appliances.some((a) => a.id === selectedAppliance));
    return point?.lineId;
  }, [hoveredLine, baseModel, selectedPoint, selectedAppliance]);
  const options: FloorViewOptionsJson = useMemo(
    () => ({ floorId: baseModel.floorId, zoom: transformRef.current.zoom, selectedRoom, mode, highlightedLine: highlighted }),
    [baseModel, selectedRoom, mode, highlighted],
  );
  const model = useMemo(() => (highlighted ? plan.view(options) : baseModel), [plan, options, highlighted, baseModel]);
  const shown = show?.view ?? model;
  const optionsRef = useRef(options);
  optionsRef.current = options;
  const shownFloor = model.floorId;

  const say = useCallback((text: string) => setNotice((n) => ({ text, serial: (n?.serial ?? 0) + 1 })), []);
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(null), noticeMs);
    return () => clearTimeout(timer);
  }, [notice]);

  const run = useCallback(
    (call: CommandCall) => {
      const r = plan.apply(call);
      if (!r.ok && r.reason) onRefusal(r.reason);
      return r;
    },
    [plan, onRefusal],
  );

  const setTool = useCallback((next: PlanTool) => {
    setToolState(next);
    pickedSinceTool.current = false;
    setPending(null);
  }, []);

  // The circuit picker follows the point tool: its default comes from the core.
  const pointKind: PointKind | null = isPointTool(tool) ? tool : null;
  const picker = useMemo(
    () =>
      pointKind && edit
        ? plan.rule<{ lines: { id: string; name: string }[]; lineId: string | null }>('picker', {
            kind: pointKind,
            sessionLine: sessionLines[pointKind],
          })
        : null,
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [plan, pointKind, edit, version],
  );
  useEffect(() => {
    if (picker && !pickedSinceTool.current) setPickerLine(picker.lineId);
  }, [picker]);

  // Fit: once shown, after each change of storey, and on request (Shift+1, the fit button).
  const fitRequest = useStore(fitRequestStore);
  const fit = useCallback(() => {
    const el = host.current;
    if (!el) return;
    const r = el.getBoundingClientRect();
    // A narrow view keeps the legend at the bottom: the drawing goes below the storey panel.
    const legend = (r.width <= 720 ? panelRef.current : legendRef.current)?.getBoundingClientRect();
    const v = plan.rule<PlanTransform>('fit', {
      box: model.fit,
      width: r.width,
      height: r.height,
      rightInset: insets.right,
      leftInset: insets.left,
      legendLeft: legend ? legend.left - r.left : 16,
      legendTop: legend ? legend.top - r.top : 70,
      legendWidth: legend?.width ?? 0,
      legendHeight: legend?.height ?? 0,
    });
    setTransform(v);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [plan, model.fit, insets.right, insets.left]);
  const fitRef = useRef(fit);
  fitRef.current = fit;
  useLayoutEffect(() => fitRef.current(), [shownFloor, fitRequest]);

  // Screen → plan centimetres.
  const sample = useCallback((e: { clientX: number; clientY: number; shiftKey: boolean; pointerType?: string }): Sample => {
    const r = host.current?.getBoundingClientRect();
    const v = transformRef.current;
    const cx = e.clientX;
    const cy = e.clientY;
    return {
      cx,
      cy,
      x: (cx - (r?.left ?? 0) - v.x) / v.zoom,
      y: (cy - (r?.top ?? 0) - v.y) / v.zoom,
      shift: e.shiftKey,
      type: e.pointerType ?? 'mouse',
    };
  }, []);

  // Wheel: Ctrl or Meta zooms about the pointer, otherwise pans (never a core call).
  useEffect(() => {
    const el = host.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      if ((e.target as Element).closest('.plan-legend, .plan-panel')) return;
      e.preventDefault();
      const r = el.getBoundingClientRect();
      if (e.ctrlKey || e.metaKey) setTransform((v) => zoomAbout(v, wheelFactor(e.deltaY), e.clientX - r.left, e.clientY - r.top));
      else setTransform((v) => ({ ...v, x: v.x - e.deltaX, y: v.y - e.deltaY }));
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => el.removeEventListener('wheel', onWheel);
  }, []);

  const drag = useRef<Drag | null>(null);
  const detach = useRef<(() => void) | null>(null);
  const cancelDrag = useCallback(() => {
    drag.current = null;
    detach.current?.();
    detach.current = null;
    setShow(null);
  }, []);

  // Escape cancels a drag; without one it takes the select tool and ends a pending placement.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      if (e.target instanceof HTMLElement && /^(INPUT|TEXTAREA|SELECT)$/.test(e.target.tagName)) return;
      if (drag.current) {
        e.stopImmediatePropagation();
        cancelDrag();
        return;
      }
      if (tool !== 'select' || pending) {
        e.stopImmediatePropagation();
        setTool('select');
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [tool, pending, cancelDrag, setTool]);

  // Changing storey clears the selection, the pending placement and the drag.
  const showFloor = useCallback(
    (id: string) => {
      cancelDrag();
      setPending(null);
      selection.clear();
      setFloorId(id);
    },
    [cancelDrag],
  );
  useEffect(() => cancelDrag, [cancelDrag]);
  useEffect(() => {
    if (!edit) setToolState('select');
  }, [edit]);

  const afterPlacement = useCallback((shift: boolean) => {
    if (!shift) setTool('select');
  }, [setTool]);

  const zoom = () => transformRef.current.zoom;

  // A new point of the tool's kind at the pointer: its place, its line (perhaps a new one), AddPoint.
  const placePoint = (kind: PointKind, p: Sample) => {
    const place = plan.rule<{ ok: boolean; notice?: string; x: number; y: number; roomId: string | null }>('place', {
      kind,
      x: p.x,
      y: p.y,
      zoom: zoom(),
      floorId: shownFloor,
    });
    if (!place.ok) {
      say(place.notice ?? '');
      return;
    }
    const choice = plan.rule<{ lineId: string | null; command?: RuleCommand; notice?: string }>('lineFor', {
      kind,
      roomId: place.roomId ?? undefined,
      pickedLine: pickedSinceTool.current && pickerLine ? pickerLine : undefined,
      rememberedLine: sessionLines[kind],
      pickerLine: pickerLine ?? undefined,
    });
    let lineId = choice.lineId;
    if (!lineId && choice.command) {
      const r = run(choice.command);
      if (!r.ok || !r.id) return;
      lineId = r.id;
      setPickerLine(lineId);
      if (choice.notice) say(choice.notice);
    }
    if (!lineId) return;
    const r = run({ name: 'AddPoint', args: { lineId, kind, position: { x: place.x, y: place.y }, floorId: shownFloor } });
    if (!r.ok) return;
    sessionLines[kind] = lineId;
    setPickerLine(lineId);
    if (r.id) selection.select(r.id, 'fixture');
    afterPlacement(p.shift);
  };

  // A press turned into a drag, or a click on release.
  const startDrag = (start: Sample, target: Element, button: number): Drag | null => {
    const pointId = attr(target, 'data-point');
    const roomId = attr(target, 'data-room');
    const boardId = attr(target, 'data-board');
    const openingId = attr(target, 'data-opening');
    const corner = attr(target, 'data-corner');
    const chip = attr(target, 'data-chip');
    const pan = (clickClears: boolean): Drag => {
      let last = start;
      let total = 0;
      return {
        move(p) {
          total += Math.abs(p.cx - last.cx) + Math.abs(p.cy - last.cy);
          const dx = p.cx - last.cx;
          const dy = p.cy - last.cy;
          setTransform((v) => ({ ...v, x: v.x + dx, y: v.y + dy }));
          last = p;
        },
        end() {
          if (total < 3 && clickClears) selection.clear();
        },
      };
    };
    if (button === 1) return pan(false);
    if (button !== 0) return null;
    if (!edit) {
      if (pointId || chip) return null; // clicks operate the simulation
      return pan(false);
    }
    if (pending) {
      const point = model.legend.unplaced.find((u) => u.id === pending);
      if (point) {
        const place = plan.rule<{ ok: boolean; notice?: string; x: number; y: number }>('place', {
          kind: point.kind,
          x: start.x,
          y: start.y,
          zoom: zoom(),
          floorId: shownFloor,
        });
        if (!place.ok) say(place.notice ?? '');
        else if (run({ name: 'UpdatePoint', args: { fixtureId: point.id, patch: { position: { x: place.x, y: place.y }, floor: shownFloor } } }).ok) {
          selection.select(point.id, 'fixture');
          setPending(null);
        }
      }
      return null;
    }
    if (tool === 'room') {
      const a = plan.rule<PlanPointJson>('newRoomStart', { x: start.x, y: start.y, zoom: zoom(), floorId: shownFloor });
      let answer: { polygon: PlanPointJson[]; blocked: boolean; size: string; notice?: string; command: RuleCommand | null } | null = null;
      return {
        move(p) {
          answer = plan.rule('newRoom', { a, x: p.x, y: p.y, zoom: zoom(), floorId: shownFloor });
          if (answer) setShow({ room: { polygon: answer.polygon, blocked: answer.blocked, size: answer.size } });
        },
        end() {
          if (!answer) return;
          if (answer.blocked) say(answer.notice ?? '');
          else if (answer.command) {
            const r = run(answer.command);
            if (r.ok && r.id) selection.select(r.id, 'room');
          }
        },
      };
    }
    if (tool === 'board' && !boardId) {
      const s = plan.rule<PlanPointJson>('snap', { x: start.x, y: start.y });
      const r = run({ name: 'PlaceBoardOnPlan', args: { panelId, position: s, floorId: shownFloor } });
      if (r.ok) {
        say(t('floor.notes.boardPlaced', { panel: panels.find((b) => b.id === panelId)?.name ?? panelId }));
        afterPlacement(start.shift);
      }
      return null;
    }
    if (tool === 'door' || tool === 'window') {
      const answer = plan.rule<{ notice?: string; command?: RuleCommand }>('openingAdd', {
        kind: tool,
        x: start.x,
        y: start.y,
        zoom: zoom(),
        floorId: shownFloor,
      });
      if (!answer.command) say(answer.notice ?? '');
      else {
        const r = run(answer.command);
        if (r.ok) {
          if (r.id) selection.select(r.id, 'opening');
          afterPlacement(start.shift);
        }
      }
      return null;
    }
    if (isPointTool(tool)) {
      placePoint(tool, start);
      return null;
    }
    // The select tool (and a board mark under the board tool).
    const previewed = (
      answer: (p: Sample) => { command: RuleCommand | null; extra?: DragShow },
      onEnd: (command: RuleCommand | null) => void,
      onClick: () => void,
    ): Drag => {
      let active = false;
      let last: RuleCommand | null = null;
      return {
        move(p) {
          if (!active && !movedEnough(start, p)) return;
          active = true;
          const a = answer(p);
          last = a.command;
          const view = a.command ? plan.preview(a.command, optionsRef.current) : null;
          setShow({ ...(a.extra ?? {}), view });
        },
        end() {
          if (!active) onClick();
          else onEnd(last);
        },
      };
    };
    if (corner && selectedRoom) {
      const index = Number(corner);
      let answer: { polygon: PlanPointJson[]; blocked: boolean; notice: string | null; command: RuleCommand | null } | null = null;
      return previewed(
        (p) => {
          answer = plan.rule('corner', { roomId: selectedRoom, index, x: p.x, y: p.y, zoom: zoom() });
          return { command: answer?.command ?? null, extra: answer?.blocked ? { blockedRoom: { polygon: answer.polygon } } : {} };
        },
        (command) => {
          if (answer?.blocked) say(answer.notice ?? '');
          else if (command) run(command);
        },
        () => undefined,
      );
    }
    if (boardId) {
      return previewed(
        (p) => {
          const s = plan.rule<PlanPointJson>('snap', { x: p.x, y: p.y });
          return { command: { name: 'PlaceBoardOnPlan', args: { panelId: boardId, position: s, floorId: shownFloor } } };
        },
        (command) => command && run(command),
        () => selection.select(boardId, 'panel'),
      );
    }
    if (openingId && selectedOpening === openingId) {
      let answer: { at: PlanPointJson; reason: string | null; notice: string | null; command: RuleCommand | null } | null = null;
      return previewed(
        (p) => {
          answer = plan.rule('openingDrag', { openingId, x: p.x, y: p.y, zoom: zoom() });
          return { command: answer?.command ?? null, extra: answer ? { opening: { id: openingId, at: answer.at, blocked: answer.reason !== null } } : {} };
        },
        (command) => {
          if (answer?.reason) say(answer.notice ?? '');
          else if (command) run(command);
        },
        () => undefined,
      );
    }
    if (openingId) {
      selection.select(openingId, 'opening');
      return null;
    }
    if (chip) {
      selection.select(chip, 'appliance');
      return null;
    }
    if (pointId) {
      selection.select(pointId, 'fixture');
      const from = model.points.find((p) => p.id === pointId);
      let answer: { at: PlanPointJson; reason: string | null; notice: string | null; command: RuleCommand | null; linkTo: string | null; done?: string; roomId: string | null } | null = null;
      let room: string | null = from?.roomId ?? null;
      return previewed(
        (p) => {
          answer = plan.rule('pointDrag', { fixtureId: pointId, x: p.x, y: p.y, zoom: zoom(), floorId: shownFloor, roomId: room ?? undefined });
          if (answer?.roomId) room = answer.roomId;
          if (answer?.linkTo && from) return { command: null, extra: { link: { from: { x: from.x, y: from.y }, to: answer.at } } };
          return { command: answer?.command ?? null, extra: answer ? { point: { id: pointId, at: answer.at, blocked: answer.reason !== null } } : {} };
        },
        () => {
          if (!answer) return;
          if (answer.linkTo && answer.command) {
            if (run(answer.command).ok) {
              selection.select(pointId, 'fixture');
              if (answer.done) say(answer.done);
            }
          } else if (answer.reason) say(answer.notice ?? '');
          else if (answer.command) run(answer.command);
        },
        () => undefined,
      );
    }
    if (roomId) {
      selection.select(roomId, 'room');
      let answer: { blocked: boolean; notice: string | null; command: RuleCommand | null; delta: PlanPointJson } | null = null;
      const room = model.rooms.find((r) => r.id === roomId);
      return previewed(
        (p) => {
          answer = plan.rule('roomMove', { roomId, dx: p.x - start.x, dy: p.y - start.y, zoom: zoom() });
          const moved = room && answer ? room.polygon.map((c) => ({ x: c.x + answer!.delta.x, y: c.y + answer!.delta.y })) : [];
          return { command: answer?.command ?? null, extra: answer?.blocked ? { blockedRoom: { polygon: moved } } : {} };
        },
        (command) => {
          if (answer?.blocked) say(answer.notice ?? '');
          else if (command) run(command);
        },
        () => undefined,
      );
    }
    return pan(true);
  };

  const pointers = useRef(new Map<number, { x: number; y: number }>());
  const startPinch = () =>
    followPinch(pointers.current, (dx, dy, factor, m) => {
      const r = host.current?.getBoundingClientRect();
      setTransform((v) => zoomAbout({ ...v, x: v.x + dx, y: v.y + dy }, factor, m.x - (r?.left ?? 0), m.y - (r?.top ?? 0)));
    });

  function onPointerDown(e: React.PointerEvent) {
    if ((e.target as Element).closest('.plan-legend, .plan-panel, .plan-notice, .plan-empty')) return;
    pointers.current.set(e.pointerId, { x: e.clientX, y: e.clientY });
    const release = () => pointers.current.delete(e.pointerId);
    if (pointers.current.size === 2) {
      cancelDrag();
      startPinch();
      return;
    }
    if (pointers.current.size > 2 || drag.current) return;
    const start = sample(e);
    const g = startDrag(start, e.target as Element, e.button);
    if (!g) {
      window.addEventListener('pointerup', release, { once: true });
      return;
    }
    drag.current = g;
    const move = (ev: PointerEvent) => {
      if (ev.pointerId !== e.pointerId || drag.current !== g) return;
      pointers.current.set(ev.pointerId, { x: ev.clientX, y: ev.clientY });
      g.move(sample(ev));
    };
    const finish = (ev: PointerEvent, cancelled: boolean) => {
      if (ev.pointerId !== e.pointerId) return;
      pointers.current.delete(ev.pointerId);
      if (drag.current !== g) return;
      detach.current?.();
      detach.current = null;
      drag.current = null;
      if (!cancelled) g.end(sample(ev));
      setShow(null);
    };
    const up = (ev: PointerEvent) => finish(ev, false);
    const cancel = (ev: PointerEvent) => finish(ev, true);
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    window.addEventListener('pointercancel', cancel);
    detach.current = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', cancel);
    };
  }

  // Live: a click on a light switch toggles it; on a chip, the appliance.
  function onClick(e: React.MouseEvent) {
    if (edit) return;
    const chip = attr(e.target as Element, 'data-chip');
    if (chip) {
      onLiveClick?.({ kind: 'appliance', id: chip, testButton: false });
      return;
    }
    const pointId = attr(e.target as Element, 'data-point');
    const point = shown.points.find((p) => p.id === pointId);
    if (point?.kind === 'switch') onLiveClick?.({ kind: 'switch', id: point.id, testButton: false });
  }

  // A catalog appliance dragged over the plan: the point under the pointer takes it on drop.
  const [dropTarget, setDropTarget] = useState<string | null>(null);
  function onDragOver(e: React.DragEvent) {
    if (!edit || !e.dataTransfer.types.includes(paletteDragType)) return;
    e.preventDefault();
    const id = attr(document.elementFromPoint(e.clientX, e.clientY), 'data-point');
    e.dataTransfer.dropEffect = id ? 'copy' : 'none';
    setDropTarget(id);
  }
  function onDrop(e: React.DragEvent) {
    if (!e.dataTransfer.types.includes(paletteDragType)) return;
    e.preventDefault();
    const drag = paletteDragStore.get();
    const id = attr(document.elementFromPoint(e.clientX, e.clientY), 'data-point');
    setDropTarget(null);
    if (!drag || !id) return;
    const r = run({ name: 'PlugAppliance', args: { slug: drag.item, fixtureId: id } });
    if (r.ok && r.id) selection.select(r.id, 'appliance');
  }

  // Double-click: on a room's outline a new corner, on a corner handle its removal.
  function onDoubleClick(e: React.MouseEvent) {
    if (!edit || tool !== 'select') return;
    const corner = attr(e.target as Element, 'data-corner');
    const edge = attr(e.target as Element, 'data-room-edge');
    const roomId = corner !== null ? selectedRoom : edge;
    if (!roomId) return;
    const p = sample(e);
    const command = plan.rule<RuleCommand | null>('cornerEdit', corner !== null ? { roomId, index: Number(corner) } : { roomId, x: p.x, y: p.y });
    if (command && run(command).ok) selection.select(roomId, 'room');
  }

  // ---- storeys ----
  const floors = model.floors;
  const current = floors.find((f) => f.id === shownFloor);
  const addFloor = () => {
    const before = new Set(floors.map((f) => f.id));
    const r = run({ name: 'AddFloor', args: {} });
    if (!r.ok) return;
    const after = plan.view({ zoom: zoom() }).floors;
    const added = after.find((f) => !before.has(f.id));
    if (!added) return;
    showFloor(added.id);
    setTool('room');
    say(t('floor.storeys.added', { name: added.name }));
  };
  const askRemove = () => {
    const answer = plan.rule<typeof removing>('removeFloor', { floorId: shownFloor });
    if (answer) setRemoving(answer);
  };
  const removeFloor = () => {
    if (!removing) return;
    const name = current?.name ?? '';
    const r = run(removing.command);
    setRemoving(null);
    if (!r.ok) return;
    const first = plan.view({ zoom: zoom() }).floors[0]?.id;
    if (first) showFloor(first);
    say(t('floor.storeys.removed', { name }));
  };

  // ---- drawing ----
  const k = 1 / transform.zoom;
  const pointsById = new Map(shown.points.map((p) => [p.id, p]));
  const drawnAt = (p: FloorViewPointJson): PlanPointJson =>
    show?.point && show.point.id === p.id ? show.point.at : { x: p.x, y: p.y };
  const chipsFor = (p: FloorViewPointJson) =>
    labels === 'always' ||
    p.id === hoveredPoint ||
    p.id === selectedPoint ||
    p.appliances.some((a) => a.id === selectedAppliance) ||
    show?.point?.id === p.id ||
    p.id === dropTarget;
  const roomById = new Map(shown.rooms.map((r) => [r.id, r]));
  const noRooms = shown.rooms.length === 0;

  const hoverLeave = useRef<ReturnType<typeof setTimeout> | null>(null);
  const enterPoint = (id: string) => {
    if (hoverLeave.current) clearTimeout(hoverLeave.current);
    setHoveredPoint(id);
  };
  const leavePoint = (e: React.PointerEvent) => {
    if (e.pointerType !== 'mouse') {
      setHoveredPoint(null);
      return;
    }
    hoverLeave.current = setTimeout(() => setHoveredPoint(null), 180);
  };
  useEffect(() => () => {
    if (hoverLeave.current) clearTimeout(hoverLeave.current);
  }, []);

  const planCursor = edit && tool !== 'select' ? 'plan-placing' : '';

  // The right-click menu of what is under the pointer, with the place on the plan a paste would use;
  // the editor page asks the core for it, as for the board.
  const onContextMenu = (e: React.MouseEvent) => {
    if (e.shiftKey) return; // the platform's own menu
    e.preventDefault();
    const t = e.target as Element;
    const chip = attr(t, 'data-chip');
    const pointId = attr(t, 'data-point');
    const openingId = attr(t, 'data-opening');
    const roomId = attr(t, 'data-room');
    const boardId = attr(t, 'data-board');
    const item = chip
      ? { id: chip, kind: 'appliance' }
      : pointId
        ? { id: pointId, kind: 'fixture' }
        : openingId
          ? { id: openingId, kind: 'opening' }
          : roomId
            ? { id: roomId, kind: 'room' }
            : boardId
              ? { id: boardId, kind: 'panel' }
              : null;
    const p = sample({ clientX: e.clientX, clientY: e.clientY, shiftKey: false });
    const planAt = { x: Math.round(p.x), y: Math.round(p.y), ...(shownFloor ? { floorId: shownFloor } : {}) };
    host.current?.dispatchEvent(
      new CustomEvent('tarvel:context-menu', { bubbles: true, detail: { target: { item }, clientX: e.clientX, clientY: e.clientY, planAt } }),
    );
  };

  return (
    <div
      className={`floor-view ${planCursor}${edit ? '' : ' plan-live'}`}
      ref={host}
      data-testid="floor-view"
      onPointerDown={onPointerDown}
      onClick={onClick}
      onDoubleClick={onDoubleClick}
      onDragOver={onDragOver}
      onDragLeave={() => setDropTarget(null)}
      onDrop={onDrop}
      onContextMenu={onContextMenu}
      onPointerMove={(e) => {
        const p = sample({ clientX: e.clientX, clientY: e.clientY, shiftKey: false });
        planPointerStore.set({ x: Math.round(p.x), y: Math.round(p.y), floorId: shownFloor });
      }}
      style={{ '--plan-left': `${insets.left}px` } as React.CSSProperties}
    >
      <svg className="plan-svg" width="100%" height="100%">
        <g transform={`translate(${transform.x} ${transform.y}) scale(${transform.zoom})`}>
          {/* 1. grid */}
          <defs>
            <pattern id="plan-grid" width="50" height="50" patternUnits="userSpaceOnUse">
              <path d="M50 0H0V50" className="plan-grid-line" strokeWidth={k} />
            </pattern>
          </defs>
          <rect x={-5000} y={-5000} width={10000} height={10000} fill="url(#plan-grid)" />
          {/* 2. guide rooms */}
          {shown.guideRooms.map((g) => (
            <path key={`guide-${g.id}`} d={polygonPath(g.polygon)} className="plan-guide" strokeWidth={1.5 * k} strokeDasharray={`${6 * k} ${5 * k}`} />
          ))}
          {/* 3. rooms */}
          {shown.rooms.map((r) => (
            <g key={r.id} data-room={r.id} className={`plan-room${r.selected ? ' selected' : ''}${live?.litRooms.includes(r.id) ? ' lit' : ''}`}>
              <path d={polygonPath(r.polygon)} className="plan-room-fill" strokeWidth={2.5 * k} />
              <path d={polygonPath(r.polygon)} className="plan-room-edge" data-room-edge={r.id} strokeWidth={10 * k} fill="none">
                <title>{t('floor.plan.addCorner')}</title>
              </path>
              <g className="plan-room-label" transform={`translate(${r.label.x} ${r.label.y}) scale(${k})`}>
                <text x={6} y={13} className="plan-room-name">
                  {r.name}
                </text>
                <text x={6} y={26} className="plan-room-area">
                  {r.area}
                </text>
              </g>
            </g>
          ))}
          {show?.blockedRoom && <path d={polygonPath(show.blockedRoom.polygon)} className="plan-blocked" strokeWidth={2.5 * k} />}
          {/* 4. openings */}
          {shown.openings.map((o) => {
            const moved = show?.opening && show.opening.id === o.id ? show.opening : null;
            const dx = moved ? moved.at.x - (o.p0.x + o.p1.x) / 2 : 0;
            const dy = moved ? moved.at.y - (o.p0.y + o.p1.y) / 2 : 0;
            const n = o.normal;
            const jamb = 9 * k;
            const selected = o.id !== null && o.id === selectedOpening;
            return (
              <g
                key={`${o.roomId}-${o.id ?? o.p0.x}`}
                data-opening={o.id ?? undefined}
                className={`plan-opening plan-${o.kind}${selected ? ' selected' : ''}${moved?.blocked ? ' blocked' : ''}`}
                transform={moved ? `translate(${dx} ${dy})` : undefined}
              >
                <title>{o.title}</title>
                <line x1={o.p0.x} y1={o.p0.y} x2={o.p1.x} y2={o.p1.y} className="plan-opening-gap" strokeWidth={6 * k} />
                {[o.p0, o.p1].map((p, i) => (
                  <line key={i} x1={p.x - n.x * jamb} y1={p.y - n.y * jamb} x2={p.x + n.x * jamb} y2={p.y + n.y * jamb} className="plan-jamb" strokeWidth={2 * k} />
                ))}
                {o.kind === 'door' ? (
                  <>
                    <line x1={o.p0.x} y1={o.p0.y} x2={o.p0.x + n.x * o.widthCm} y2={o.p0.y + n.y * o.widthCm} className="plan-leaf" strokeWidth={2 * k} />
                    <path
                      d={`M${o.p0.x + n.x * o.widthCm} ${o.p0.y + n.y * o.widthCm}A${o.widthCm} ${o.widthCm} 0 0 ${
                        (o.p1.x - o.p0.x) * n.y - (o.p1.y - o.p0.y) * n.x > 0 ? 1 : 0
                      } ${o.p1.x} ${o.p1.y}`}
                      className="plan-swing"
                      strokeWidth={1.2 * k}
                      strokeDasharray={`${4 * k} ${4 * k}`}
                    />
                  </>
                ) : (
                  <>
                    <path
                      d={`M${o.p0.x - n.x * 6 * k} ${o.p0.y - n.y * 6 * k}L${o.p1.x - n.x * 6 * k} ${o.p1.y - n.y * 6 * k}L${o.p1.x + n.x * 6 * k} ${
                        o.p1.y + n.y * 6 * k
                      }L${o.p0.x + n.x * 6 * k} ${o.p0.y + n.y * 6 * k}Z`}
                      className="plan-pane"
                      strokeWidth={1.5 * k}
                    />
                    <line x1={o.p0.x} y1={o.p0.y} x2={o.p1.x} y2={o.p1.y} className="plan-glass" strokeWidth={1.5 * k} />
                  </>
                )}
              </g>
            );
          })}
          {/* 5. the highlighted line's route and riser */}
          {shown.route &&
            shown.route.runs.map((run, i) => (
              <polyline
                key={`run-${i}`}
                points={run.map((p) => `${p.x},${p.y}`).join(' ')}
                className="plan-route"
                stroke={shown.route?.colour}
                strokeWidth={3 * k}
                strokeDasharray={`${8 * k} ${5 * k}`}
                data-testid="plan-route"
              />
            ))}
          {shown.route?.riser && (
            <g className="plan-riser" transform={`translate(${shown.route.riser.x} ${shown.route.riser.y}) scale(${k})`} data-testid="plan-riser">
              <title>{shown.route.riserTitle}</title>
              <rect x={-11} y={-11} width={22} height={22} rx={5} stroke={shown.route.colour} />
              <path d="M0 -7V7M-4 -3L0 -7L4 -3M-4 3L0 7L4 3" stroke={shown.route.colour} fill="none" />
              <text x={14} y={4}>
                {t('floor.plan.riser')}
              </text>
            </g>
          )}
          {/* 6. corner handles */}
          {edit &&
            tool === 'select' &&
            shown.rooms
              .filter((r) => r.id === selectedRoom)
              .flatMap((r) =>
                r.polygon.map((c, i) => (
                  <circle key={`corner-${i}`} cx={c.x} cy={c.y} r={6 * k} className="plan-corner" data-corner={i} strokeWidth={2 * k}>
                    <title>{t('floor.plan.cornerTitle')}</title>
                  </circle>
                )),
              )}
          {/* 7. new room preview */}
          {show?.room && (
            <g className={`plan-new-room${show.room.blocked ? ' blocked' : ''}`} data-testid="plan-new-room">
              <path d={polygonPath(show.room.polygon)} strokeWidth={2.5 * k} />
              {show.room.size && (
                <g transform={`translate(${show.room.polygon[2]?.x ?? 0} ${show.room.polygon[2]?.y ?? 0}) scale(${k})`} className="plan-pill">
                  <rect x={6} y={6} width={90} height={20} rx={10} />
                  <text x={51} y={20}>
                    {show.room.size}
                  </text>
                </g>
              )}
            </g>
          )}
          {/* 8. switch links */}
          {shown.links.map((l) => {
            const a = pointsById.get(l.switchId);
            const b = pointsById.get(l.lightId);
            const from = a ? drawnAt(a) : l.from;
            const to = b ? drawnAt(b) : l.to;
            return (
              <line
                key={`${l.switchId}-${l.lightId}`}
                x1={from.x}
                y1={from.y}
                x2={to.x}
                y2={to.y}
                className={`plan-link${(live?.points[l.switchId]?.on ?? l.on) ? ' on' : ''}`}
                strokeWidth={1.5 * k}
                strokeDasharray={`${5 * k} ${4 * k}`}
              />
            );
          })}
          {show?.link && (
            <line x1={show.link.from.x} y1={show.link.from.y} x2={show.link.to.x} y2={show.link.to.y} className="plan-link draft" strokeWidth={2 * k} strokeDasharray={`${5 * k} ${4 * k}`} />
          )}
          {/* 9. points */}
          {shown.points.map((p) => {
            const at = drawnAt(p);
            const blocked = show?.point?.id === p.id && show.point.blocked;
            const classes = ['plan-point', `plan-${p.kind}`];
            if (p.id === selectedPoint) classes.push('selected');
            if (blocked) classes.push('blocked');
            if (p.id === dropTarget) classes.push('drop-target');
            const lv = live?.points[p.id];
            const switchOn = lv?.on ?? p.on;
            if (lv) {
              if (lv.energised) classes.push('energised');
              if (lv.lit) classes.push('lit');
              if (lv.dark) classes.push('dark');
              if (lv.drawing) classes.push('drawing');
              if (lv.dead) classes.push('dead');
              const load = live?.lines[p.lineId]?.load;
              if (load) classes.push(load);
            }
            return (
              <g
                key={p.id}
                data-point={p.id}
                className={classes.join(' ')}
                transform={`translate(${at.x} ${at.y}) scale(${k})`}
                onPointerEnter={() => enterPoint(p.id)}
                onPointerLeave={leavePoint}
                data-testid={`plan-point-${p.id}`}
              >
                <title>{lv?.note ? `${p.title} · ${lv.note}` : p.title}</title>
                {lv?.lit && (
                  <g className="plan-glow">
                    <circle r={26} />
                    {[0, 1, 2, 3, 4, 5, 6, 7].map((i) => {
                      const a = (i * Math.PI) / 4;
                      return <line key={i} x1={15 * Math.cos(a)} y1={15 * Math.sin(a)} x2={21 * Math.cos(a)} y2={21 * Math.sin(a)} />;
                    })}
                  </g>
                )}
                {lv?.dark && <circle r={16} className="plan-dark-ring" />}
                <circle r={11} className="plan-point-ring" stroke={p.colour} />
                {p.kind === 'outlet' && !p.threePhase && (
                  <>
                    <circle cx={-3.5} r={1.8} fill={p.colour} />
                    <circle cx={3.5} r={1.8} fill={p.colour} />
                  </>
                )}
                {p.kind === 'outlet' &&
                  p.threePhase &&
                  [0, 1, 2, 3, 4].map((i) => (
                    <circle key={i} cx={5 * Math.sin((i * 2 * Math.PI) / 5)} cy={-5 * Math.cos((i * 2 * Math.PI) / 5)} r={1.4} fill={p.colour} />
                  ))}
                {p.kind === 'light' && <path d="M-6 -6L6 6M6 -6L-6 6" stroke={p.colour} strokeWidth={2} />}
                {p.kind === 'switch' && (
                  <>
                    <path d={switchOn ? 'M-5 3L6 3' : 'M-5 3L5 -5'} stroke={p.colour} strokeWidth={2} strokeLinecap="round" />
                    <circle cx={-5} cy={3} r={2} fill={p.colour} />
                  </>
                )}
                {p.heightCm !== null && (
                  <text y={24} className="plan-height">
                    {p.heightCm}
                  </text>
                )}
              </g>
            );
          })}
          {/* 10. appliance chips */}
          {shown.points
            .filter((p) => p.appliances.length > 0 && chipsFor(p))
            .map((p) => {
              const at = drawnAt(p);
              const room = p.roomId ? roomById.get(p.roomId) : undefined;
              let right = true;
              if (room) {
                const xs = room.polygon.map((c) => c.x);
                const spaceRight = (Math.max(...xs) - at.x) * transform.zoom;
                const spaceLeft = (at.x - Math.min(...xs)) * transform.zoom;
                right = !(spaceRight < 118 && spaceLeft > spaceRight) && !(spaceRight >= 118 && spaceLeft >= 118 && at.x > (Math.max(...xs) + Math.min(...xs)) / 2);
              }
              const width = 110;
              const max = Math.max(3, Math.floor(width / 5.6));
              return (
                <g key={`chips-${p.id}`} transform={`translate(${at.x} ${at.y}) scale(${k})`} className="plan-chips">
                  {p.appliances.map((a, i) => {
                    const power = live?.appliances[a.id]?.power;
                    // The power takes the chip's right end: the name keeps what is left.
                    const room = power ? Math.max(3, Math.floor((width - 44) / 5.6)) : max;
                    const name = a.name.length > room ? `${a.name.slice(0, room - 1)}…` : a.name;
                    const x = right ? 16 : -16 - width;
                    return (
                      <g
                        key={a.id}
                        data-chip={a.id}
                        className={`plan-chip${a.id === selectedAppliance ? ' selected' : ''}${live?.appliances[a.id]?.running ? ' running' : ''}`}
                        transform={`translate(${x} ${-9 + i * 21})`}
                      >
                        <title>{a.name}</title>
                        <rect width={width} height={18} rx={9} />
                        <text x={9} y={13}>
                          {name}
                        </text>
                        {power && (
                          <text x={width - 8} y={13} className="plan-chip-power">
                            {power}
                          </text>
                        )}
                      </g>
                    );
                  })}
                </g>
              );
            })}
          {/* 11. boards */}
          {shown.boards.map((b) => (
            <g key={b.panelId} data-board={b.panelId} className="plan-board" transform={`translate(${b.x} ${b.y}) scale(${k})`} data-testid={`plan-board-${b.panelId}`}>
              <title>{b.title}</title>
              <rect x={-15} y={-11} width={30} height={22} rx={3} />
              <path d="M-10 -4H10M-10 4H10" />
              <text x={20} y={4}>
                {b.name}
              </text>
            </g>
          ))}
          {/* 12. link tip for the hovered switch */}
          {edit &&
            tool === 'select' &&
            !show &&
            (() => {
              const p = hoveredPoint ? pointsById.get(hoveredPoint) : undefined;
              if (!p || p.kind !== 'switch') return null;
              return (
                <g transform={`translate(${p.x} ${p.y}) scale(${k})`} className="plan-pill plan-link-tip">
                  <rect x={16} y={-28} width={Math.max(160, t('floor.plan.linkTip').length * 6.4)} height={20} rx={10} />
                  <text x={16 + Math.max(160, t('floor.plan.linkTip').length * 6.4) / 2} y={-14}>
                    {t('floor.plan.linkTip')}
                  </text>
                </g>
              );
            })()}
          {/* 13. wall lengths of the selected room */}
          {shown.wallLabels.map((w, i) => (
            <g key={`wall-${i}`} transform={`translate(${w.x} ${w.y}) scale(${k})`} className="plan-pill plan-wall-label">
              <rect x={-23} y={-10} width={46} height={20} rx={10} />
              <text y={4}>{w.text}</text>
            </g>
          ))}
        </g>
      </svg>

      <Legend
        refEl={legendRef}
        model={shown}
        edit={edit}
        open={legendOpen}
        onOpen={setLegendOpen}
        labels={labels}
        onLabels={(l) => {
          setLabels(l);
          writeLabels(l);
        }}
        onHoverLine={setHoveredLine}
        live={live}
        pending={pending}
        onPending={(id) => setPending((p) => (p === id ? null : id))}
        onTake={() => {
          const take = model.legend.take;
          if (!take) return;
          if (run({ name: take.command, args: take.args }).ok) {
            const n = Object.keys(take.args.lengths).length;
            say(t('floor.notes.lengthsTaken', { lines: t('floor.counts.linesFor', { n }) }));
          }
        }}
      />

      <div className="plan-panel" ref={panelRef} data-testid="plan-panel" style={{ right: insets.right + 16 }}>
        <div className="plan-storeys">
          {floors.length > 1 ? (
            <select
              data-testid="plan-storey"
              value={shownFloor}
              aria-label={t('floor.storeys.name')}
              onChange={(e) => {
                if (e.currentTarget.value === '+') addFloor();
                else showFloor(e.currentTarget.value);
              }}
            >
              {floors.map((f) => (
                <option key={f.id} value={f.id}>
                  {f.name}
                </option>
              ))}
              {edit && <option value="+">{t('floor.storeys.addOption')}</option>}
            </select>
          ) : renaming ? null : (
            <span className="plan-storey-name" data-testid="plan-storey-name">
              {current?.name}
            </span>
          )}
          {renaming && (
            <StoreyRename
              name={current?.name ?? ''}
              onDone={(name) => {
                setRenaming(false);
                if (name !== null && name.trim() !== '' && name !== current?.name) run({ name: 'RenameFloor', args: { floorId: shownFloor, name: name.trim() } });
              }}
            />
          )}
          {edit && !renaming && (
            <button type="button" data-testid="plan-storey-rename" title={t('floor.storeys.rename')} aria-label={t('floor.storeys.rename')} onClick={() => setRenaming(true)}>
              ✎
            </button>
          )}
          {edit && floors.length === 1 && (
            <button type="button" data-testid="plan-storey-add" onClick={addFloor}>
              + {t('floor.storeys.add')}
            </button>
          )}
          {edit && floors.length > 1 && (
            <button type="button" data-testid="plan-storey-remove" title={t('floor.storeys.remove')} aria-label={t('floor.storeys.remove')} onClick={askRemove}>
              🗑
            </button>
          )}
        </div>
        {edit && (
          <div className="plan-tools" role="toolbar" data-testid="plan-tools">
            {planTools.map((x) => {
              const more = ['door', 'window', 'outlet', 'light', 'switch'].includes(x) ? ` ${t('floor.tools.more')}` : '';
              return (
                <button
                  key={x}
                  type="button"
                  aria-pressed={tool === x}
                  data-testid={`plan-tool-${x}`}
                  title={`${t(`floor.tools.${x}`)}${more}`}
                  aria-label={t(`floor.tools.${x}`)}
                  onClick={() => setTool(x)}
                >
                  <ToolIcon tool={x} />
                </button>
              );
            })}
            <button type="button" data-testid="plan-fit" title={t('floor.tools.fitTitle')} aria-label={t('floor.tools.fit')} onClick={fit}>
              ⤢
            </button>
          </div>
        )}
        {edit && tool === 'board' && (
          <BoardPicker panels={panels} value={panelId} onChange={setPanelId} />
        )}
        {edit && pointKind && picker && (
          <label className="plan-picker">
            {t('floor.tools.line')}
            <select
              data-testid="plan-line"
              value={pickerLine ?? '+'}
              style={{ borderColor: shown.legend.rows.find((r) => r.lineId === pickerLine)?.colour }}
              onChange={(e) => {
                const value = e.currentTarget.value;
                pickedSinceTool.current = true;
                if (value !== '+') {
                  setPickerLine(value);
                  return;
                }
                const choice = plan.rule<{ lineId: string | null; command?: RuleCommand; notice?: string }>('lineFor', { kind: pointKind });
                if (choice.command) {
                  const r = run(choice.command);
                  if (r.ok && r.id) {
                    setPickerLine(r.id);
                    if (choice.notice) say(choice.notice);
                  }
                }
              }}
            >
              {picker.lines.map((l) => (
                <option key={l.id} value={l.id}>
                  {l.name}
                </option>
              ))}
              <option value="+">{t('floor.tools.newLine')}</option>
            </select>
          </label>
        )}
      </div>

      {edit && noRooms && tool !== 'room' && (
        <div className="plan-empty" data-testid="plan-empty">
          <h3>{t('floor.empty.title')}</h3>
          <p>{t('floor.empty.text')}</p>
          <button type="button" className="button" data-testid="plan-empty-draw" onClick={() => setTool('room')}>
            {t('floor.empty.draw')}
          </button>
          {model.legend.unplaced.length > 0 && <p>{t('floor.empty.unplaced')}</p>}
        </div>
      )}

      {notice && (
        <div
          className="plan-notice"
          role="status"
          data-testid="plan-notice"
          title={t('floor.notes.hide')}
          key={notice.serial}
          style={{ right: insets.right + 16, top: (panelRef.current?.offsetHeight ?? 40) + 28 }}
          onClick={() => setNotice(null)}
        >
          {notice.text}
        </div>
      )}

      {removing && (
        <Dialog title={removing.title} onClose={() => setRemoving(null)} testId="plan-remove-floor">
          <p>{removing.message}</p>
          <div className="dialog-actions">
            <button type="button" className="button" onClick={() => setRemoving(null)}>
              {removing.cancel}
            </button>
            <button type="button" className="button button-danger" data-testid="plan-remove-confirm" onClick={removeFloor}>
              {removing.confirm}
            </button>
          </div>
        </Dialog>
      )}
    </div>
  );
}

function StoreyRename({ name, onDone }: { name: string; onDone(name: string | null): void }) {
  const cancelled = useRef(false);
  return (
    <input
      className="plan-storey-field"
      data-testid="plan-storey-field"
      defaultValue={name}
      autoFocus
      onFocus={(e) => e.currentTarget.select()}
      onBlur={(e) => onDone(cancelled.current ? null : e.currentTarget.value)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') e.currentTarget.blur();
        if (e.key === 'Escape') {
          e.stopPropagation();
          cancelled.current = true;
          e.currentTarget.blur();
        }
      }}
    />
  );
}

/** The board to place, when the project has more than one. */
function BoardPicker({ panels, value, onChange }: { panels: { id: string; name: string }[]; value: string; onChange(id: string): void }) {
  if (panels.length < 2) return null;
  return (
    <label className="plan-picker">
      {t('floor.tools.panel')}
      <select data-testid="plan-panel-pick" value={value} onChange={(e) => onChange(e.currentTarget.value)}>
        {panels.map((p) => (
          <option key={p.id} value={p.id}>
            {p.name}
          </option>
        ))}
      </select>
    </label>
  );
}

const toolPaths: Record<PlanTool, string> = {
  select: 'M5 3l11 8-5 1 3 6-2 1-3-6-4 4z',
  room: 'M4 4h16v16H4z',
  door: 'M5 20V4h9v16M5 20h14M11 12h1',
  window: 'M4 5h16v14H4zM12 5v14M4 12h16',
  outlet: 'M12 3a9 9 0 100 18 9 9 0 000-18M9 12h.01M15 12h.01',
  light: 'M12 3a9 9 0 100 18 9 9 0 000-18M7.5 7.5l9 9M16.5 7.5l-9 9',
  switch: 'M12 3a9 9 0 100 18 9 9 0 000-18M8 14l8-5M8 14h.01',
  board: 'M4 6h16v12H4zM7 10h10M7 14h10',
};

function ToolIcon({ tool }: { tool: PlanTool }) {
  return <LineIcon path={toolPaths[tool]} />;
}

interface LegendProps {
  refEl: React.RefObject<HTMLDivElement | null>;
  model: FloorViewJson;
  edit: boolean;
  open: boolean;
  onOpen(open: boolean): void;
  labels: LabelSetting;
  onLabels(l: LabelSetting): void;
  onHoverLine(id: string | null): void;
  pending: string | null;
  onPending(id: string): void;
  onTake(): void;
  live: FloorLiveJson | null;
}

function Legend({ refEl, model, edit, open, onOpen, labels, onLabels, onHoverLine, pending, onPending, onTake, live }: LegendProps) {
  const legend = model.legend;
  return (
    <div className="plan-legend" ref={refEl} data-testid="plan-legend">
      <button type="button" className="plan-legend-head" aria-expanded={open} onClick={() => onOpen(!open)}>
        {legend.head} {open ? '▾' : '▸'}
      </button>
      {open && (
        <>
          {legend.none && <p className="plan-legend-none">{legend.none}</p>}
          <ul>
            {legend.rows.map((r) => (
              <li
                key={r.lineId}
                title={r.title}
                className={live?.lines[r.lineId]?.load ?? undefined}
                data-testid={`plan-legend-${r.lineId}`}
                onPointerEnter={() => onHoverLine(r.lineId)}
                onPointerLeave={() => onHoverLine(null)}
              >
                <span className="plan-swatch" style={{ background: r.colour }} />
                <span className="plan-legend-name">{r.name}</span>
                {r.noBreaker && (
                  <span className="plan-no-breaker" title={t('floor.legend.noBreakerTitle')}>
                    {r.noBreaker}
                  </span>
                )}
                <span className="plan-legend-value" data-testid={`plan-legend-value-${r.lineId}`}>
                  {live?.lines[r.lineId]?.text ?? (r.length ? `${r.length} · ${r.points}` : r.points)}
                </span>
              </li>
            ))}
          </ul>
          {edit && legend.take && (
            <button type="button" className="button plan-take" data-testid="plan-take" title={legend.take.title} onClick={onTake}>
              {legend.take.label}
            </button>
          )}
          {edit && legend.placeBoard && <p className="plan-hint">{legend.placeBoard}</p>}
          {edit && legend.unplacedHead && legend.unplaced.length > 0 && (
            <>
              <h4>{legend.unplacedHead}</h4>
              <div className="plan-unplaced">
                {legend.unplaced.map((u) => (
                  <button
                    key={u.id}
                    type="button"
                    aria-pressed={pending === u.id}
                    data-testid={`plan-unplaced-${u.id}`}
                    onClick={() => onPending(u.id)}
                  >
                    <span className="plan-swatch" style={{ background: u.colour }} />
                    {u.kindName} {u.id} · {u.appliances}
                  </button>
                ))}
              </div>
            </>
          )}
          <div className="segmented plan-labels" role="group">
            <button type="button" aria-pressed={labels === 'always'} onClick={() => onLabels('always')}>
              {t('floor.legend.always')}
            </button>
            <button type="button" aria-pressed={labels === 'hover'} onClick={() => onLabels('hover')}>
              {t('floor.legend.onHover')}
            </button>
          </div>
          {!edit && <p className="plan-hint">{t('floor.legend.liveHint')}</p>}
        </>
      )}
    </div>
  );
}
