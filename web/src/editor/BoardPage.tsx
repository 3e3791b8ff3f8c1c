// The bare board page: the opened project's board canvas with a top bar (name, Edit/Live, tools,
// undo and redo, fit, wire style, theme) and a toast for refusals. The full editor page (palette,
// inspector, outputs) grows around the same canvas.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { DesignCalculationsJson, DesignCheckJson, LivePanelJson, ScenarioEventJson, SessionStateJson } from 'tarvel-core';

import { BoardCore } from '../canvas/board_core';
import {
  addProbe,
  modeStore,
  placedStore,
  probesStore,
  removeProbe,
  requestFit,
  selection,
  selectionStore,
  setMode,
  setTool,
  wireStyleStore,
} from '../canvas/canvas_state';
import { PanelCanvas } from '../canvas/PanelCanvas';
import { readPreference, useStore, writePreference } from '../canvas/store';
import type { Core } from '../core/core';
import { createEngineClient, type EngineConnection } from '../engine/engine_client';
import type { EngineCommand, LiveClick } from '../engine/protocol';
import { currentLocale, t } from '../i18n/messages';
import { Dialog } from '../shell/Dialog';
import { LanguagePicker } from '../shell/LanguagePicker';
import { readProjectFile } from '../shell/project_file';
import { saveFile } from '../shell/save_file';
import { LabDialog } from '../lab/LabDialog';
import { FloorView } from '../plan/FloorView';
import { editorViewStore, planLiveStore, planPointerStore } from '../plan/plan_state';
import { SingleLineDialog } from '../outputs/SingleLineDialog';
import { SpecificationDialog } from '../outputs/SpecificationDialog';
import { CalculationsDialog } from './CalculationsDialog';
import { ContextMenu, type MenuAction, type MenuItemJson, type MenuJson } from './ContextMenu';
import { CanvasToolbar, tools } from './CanvasToolbar';
import { InspectorPanel } from './inspector/InspectorPanel';
import { LiveDeck } from './live/LiveDeck';
import { LivePanel } from './live/LivePanel';
import { ProbePanel } from './live/ProbePanel';
import { ScenarioName, ScenarioTimeline } from './live/ScenarioTimeline';
import { CatalogPalette } from './palette/CatalogPalette';
import { LibraryDialogs, openSaveBlock } from './palette/LibraryDialogs';
import { SaveBadges, useProjectAutosave } from './project_saving';
import { SubmitTemplateButton } from './SubmitTemplateDialog';
import { ProjectTools } from './project_tools';
import { AccountMenu } from '../shell/AccountMenu';
import { applyTheme } from '../shell/theme';
import { useDismiss } from '../shell/dismiss';
import { StartCard, TemplatesButton } from './StartCard';
import { Simulation, speeds } from './simulation';
import { FileSavedCard, offerAccountAfterFileSave } from './FileSavedCard';
import { keepStartPositions } from './start_positions';
import { useIconsOnly } from './top_bar_fit';

/** The letter a physical key stands for on a Latin layout ("KeyW" → "w"), for layouts that type another letter. */
function physicalLetter(code: string): string {
  return code.startsWith('Key') ? code.slice(3).toLowerCase() : '';
}

interface Props {
  core: Core;
  lang: string;
  /** The project file's text, as read and accepted by the core. */
  documentText: string;
  /** Another project file was opened from the top bar: its text. */
  onOpen(documentText: string): void;
  onClose(): void;
}

type Theme = 'light' | 'dark';
const themeKey = 'tarvel:theme';

function startTheme(): Theme {
  const stored = readPreference(themeKey);
  if (stored === 'light' || stored === 'dark') return stored;
  return globalThis.matchMedia?.('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
}

/** The drawing's colours as CSS variables, from the core's table for the theme. */
function themeStyle(core: Core, theme: Theme): Record<string, string> {
  const table = JSON.parse(core.module.canvasTheme()) as Record<Theme, Record<string, string>>;
  const style: Record<string, string> = {};
  for (const [name, colour] of Object.entries(table[theme])) style[`--tv-${name}`] = colour;
  return style;
}

const paletteFoldedKey = 'tarvel.palette.folded';
/** The right panel (inspector, or the Live panel) folded away with ]. */
const sideFoldedKey = 'tarvel.side.folded';
const timelineKey = 'tarvel:timeline';
/** Menu entries the page cannot run yet (the inspector, own blocks, the colour picker) are left out. */
/** The canvas toolbar's height and margin where it sits at the top of the stage. */
const compactToolbarHeight = 60;

/** A place on the floor plan (cm) on the storey shown: where a pasted point goes. */
type PlanAt = { x: number; y: number; floorId?: string };
/** With the plan shown, the pointer's last place on it; on the board, none. */
function pointerOnPlan(): PlanAt | undefined {
  return editorViewStore.get() === 'plan' ? (planPointerStore.get() ?? undefined) : undefined;
}
/** The scenario timeline floats this far above the stage's bottom (over the canvas toolbar), plus a gap. */
const timelineBottom = 64 + 8;

const unsupportedViews = new Set(['properties', 'pickColour']);

function withoutViews(items: MenuItemJson[], views: Set<string>): MenuItemJson[] {
  const kept: MenuItemJson[] = [];
  for (const item of items) {
    if (item.action?.view && views.has(item.action.view)) continue;
    const children = item.children ? withoutViews(item.children, views) : undefined;
    if (item.children && children?.length === 0) continue;
    // No separator first, last or twice.
    if (item.separator && (kept.length === 0 || kept.at(-1)?.separator)) continue;
    kept.push(children ? { ...item, children } : item);
  }
  while (kept.at(-1)?.separator) kept.pop();
  return kept;
}

/** The Live side panel's width in the wide layout. */
const livePanelWidth = 300;
/** A folded side panel leaves a strip this wide with its unfold button. */
const foldedStrip = 52;

/**
 * The palette's width in the wide layout (narrower in windows up to 1100 px), or 0 in a compact
 * window (at most 720 px), which has no side panels.
 */
function usePaletteWidth(): number {
  const width = () => {
    const w = globalThis.innerWidth ?? 1400;
    return w <= 720 ? 0 : w <= 1100 ? 260 : 300;
  };
  const [value, setValue] = useState(width);
  useEffect(() => {
    const onResize = () => setValue(width());
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return value;
}


export function BoardPage(props: Props) {
  const { core, documentText, lang } = props;
  // The session lives as long as the page shows this project; the effect owns it, so a remount
  // never reaches a deleted one.
  const [board, setBoard] = useState<BoardCore | null>(null);
  useEffect(() => {
    const session = new core.module.Session();
    session.load(documentText, lang);
    keepStartPositions(session);
    const b = new BoardCore(core.module, session);
    // Read by the end-to-end tests: panning and zooming must not call the core.
    window.tarvelCoreCalls = () => b.calls;
    setBoard(b);
    return () => {
      setBoard(null);
      // The board's own cleanups (the projects store takes the document it held) run after this
      // one when the page leaves: the session goes once they are done.
      queueMicrotask(() => session.delete());
    };
  }, [core, documentText, lang]);
  if (!board) return <p aria-busy="true">…</p>;
  return <BoardView {...props} board={board} />;
}

function BoardView({ core, lang, onOpen, onClose, board, documentText }: Props & { board: BoardCore }) {
  useProjectAutosave(board);
  // A new, empty project is met by the start card.
  const [startsEmpty] = useState(() => !core.hasContent(JSON.parse(documentText)));
  const { mode } = useStore(modeStore);
  const editorView = useStore(editorViewStore);
  const wireStyle = useStore(wireStyleStore);
  const [theme, setTheme] = useState<Theme>(startTheme);
  useEffect(() => applyTheme(theme), [theme]);
  const [state, setState] = useState<SessionStateJson | null>(null);
  const [toast, setToast] = useState<{ text: string; tone: 'error' | 'note'; serial: number } | null>(null);
  const [paletteFolded, setPaletteFolded] = useState(() => readPreference(paletteFoldedKey) === 'true');
  const [sideFolded, setSideFolded] = useState(() => readPreference(sideFoldedKey) === 'true');
  const foldSide = useCallback((folded: boolean) => {
    setSideFolded(folded);
    writePreference(sideFoldedKey, String(folded));
  }, []);
  const foldPalette = useCallback((folded: boolean) => {
    setPaletteFolded(folded);
    writePreference(paletteFoldedKey, String(folded));
  }, []);
  const paletteWidth = usePaletteWidth();
  // The scenario timeline in Live, open or not as the person left it.
  const [timelineOpen, setTimelineOpen] = useState(() => readPreference(timelineKey) === 'true');
  const toggleTimeline = useCallback((open: boolean) => {
    setTimelineOpen(open);
    writePreference(timelineKey, String(open));
  }, []);
  // The components sheet of a narrow window; a change of mode closes it.
  const [sheetOpen, setSheetOpen] = useState(false);
  useEffect(() => setSheetOpen(false), [mode]);
  const compactRef = useRef(false);
  // The palette lies over the canvas's left side: the fit keeps the drawing clear of it.
  const compact = paletteWidth === 0;
  compactRef.current = compact;
  // In Live the side panel takes the right side in the wide layout.
  const liveSide = !compact && mode === 'live';
  // The remote of a narrow window in Live covers the bottom of the canvas: fitting leaves it room.
  const [deckHeight, setDeckHeight] = useState(0);
  const deckShown = compact && mode === 'live' ? deckHeight : 0;
  // So does the scenario timeline, which floats above the canvas toolbar.
  const [timelineHeight, setTimelineHeight] = useState(0);
  const timelineShown = mode === 'live' && timelineHeight > 0 ? timelineHeight + timelineBottom : 0;
  const insets = useMemo(
    () =>
      compact
        ? // With the remote, the canvas toolbar sits at the top of the stage.
          { left: 0, right: 0, top: deckShown > 0 ? compactToolbarHeight : 0, bottom: Math.max(deckShown, timelineShown) }
        : { left: (paletteFolded ? foldedStrip : paletteWidth) + 12, right: sideFolded ? foldedStrip : livePanelWidth + 12, bottom: timelineShown },
    [compact, paletteFolded, paletteWidth, liveSide, deckShown, sideFolded, timelineShown],
  );
  // The view fits again when the remote or the timeline appears.
  const deckAppeared = deckShown > 0;
  const timelineAppeared = timelineShown > 0;
  useEffect(() => {
    if (deckAppeared || timelineAppeared) requestFit();
  }, [deckAppeared, timelineAppeared]);
  const engine = useRef<EngineConnection | null>(null);
  // The project's name follows the document (a rename, its undo) through the session's state.
  const name = state?.name ?? '';

  const readState = useCallback(() => setState(JSON.parse(board.session.state()) as SessionStateJson), [board]);

  // The design check runs 250 ms after the last edit; the top bar shows its counts and findings.
  const [check, setCheck] = useState<DesignCheckJson | null>(null);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const run = () => {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        setCheck(JSON.parse(board.session.designCheck()) as DesignCheckJson);
      }, 250);
    };
    run();
    const stop = board.sceneStore.subscribe(run);
    return () => {
      stop();
      if (timer !== null) clearTimeout(timer);
    };
  }, [board]);
  useEffect(() => board.sceneStore.subscribe(readState), [board, readState]);

  // The drawing follows the mode and the wire style.
  useEffect(() => {
    board.setSceneOptions({ mode, wireStyle });
    readState();
  }, [board, mode, wireStyle, readState]);

  useEffect(() => {
    selection.clear();
    requestFit();
  }, [board]);

  const showRefusal = useCallback(
    (text: string) => setToast((t0) => ({ text, tone: 'error', serial: (t0?.serial ?? 0) + 1 })),
    [],
  );
  const showNote = useCallback(
    (text: string) => setToast((t0) => ({ text, tone: 'note', serial: (t0?.serial ?? 0) + 1 })),
    [],
  );
  useEffect(() => {
    if (!toast) return;
    const timer = setTimeout(() => setToast(null), 4000);
    return () => clearTimeout(timer);
  }, [toast]);

  // Live: the engine runs the document in a worker and posts its looks after every snapshot.
  // Each switching on the board is remembered as the position Live starts from, as one undo step
  // per Live session.
  const liveSession = useRef(0);
  const simulation = useMemo(() => new Simulation(), []);
  const [liveModel, setLiveModel] = useState<LivePanelJson | null>(null);
  useEffect(() => {
    if (mode !== 'live') return;
    const client = createEngineClient();
    engine.current = client;
    const model = JSON.parse(board.session.livePanel()) as LivePanelJson;
    setLiveModel(model);
    const session = ++liveSession.current;
    const stopStates = client.onStartState((s) => {
      if (keepStartPositions(board.session, { [s.map]: { [s.id]: s.value } })) {
        showNote(t('app.topBar.saveStatesLocal'));
        return;
      }
      const key = `live-start:${session}`;
      board.session.beginEdit(key);
      const r = board.apply({ name: 'SetStartStates', args: { states: { [s.map]: { [s.id]: s.value } } } });
      board.session.endEdit(key);
      if (r.ok) showNote(t('app.topBar.saveStatesDone'));
    });
    const stopLooks = client.onLooks((looks) => board.applyLooks(looks));
    // The probes picked on the board go to the engine; a fifth drops the oldest there, and the
    // board's list follows what the engine keeps.
    const stopProbes = probesStore.subscribe(() =>
      simulation.setProbes(probesStore.get().map((p) => ({ target: p.id, kind: p.kind }))),
    );
    const stopPlan = client.onPanel((readings) => planLiveStore.set(readings.plan ?? null));
    const stopKept = client.onPanel((readings) => {
      // Only an answer that already holds the newest probe speaks for the list (an older one may
      // still be on its way).
      const kept = readings.probes ?? [];
      const newest = probesStore.get().at(-1);
      const current = newest && kept.some((c) => c.target === newest.id && c.kind === newest.kind);
      if (current && kept.length < probesStore.get().length) probesStore.set(kept.map((c) => ({ id: c.target, kind: c.kind })));
    });
    client.setLooks(true, wireStyle, currentLocale());
    keepStartPositions(board.session);
    simulation.start(client, JSON.parse(board.session.document()), { solar: model.solar.length > 0 });
    return () => {
      stopLooks();
      stopProbes();
      stopKept();
      stopPlan();
      planLiveStore.set(null);
      stopStates();
      simulation.stop();
      probesStore.set([]);
      client.dispose();
      engine.current = null;
      board.clearLooks();
    };
  }, [board, mode, wireStyle, simulation]);

  // An edit while Live runs (a start position, a saved scenario, an opened variant) reaches the
  // engine as the core judges it: kept for the next start, or a restart when the board changed.
  const sceneVersion = useStore(board.sceneStore);
  const liveDocument = useRef<string | null>(null);
  useEffect(() => {
    if (mode !== 'live') {
      liveDocument.current = null;
      return;
    }
    const after = board.session.document();
    const before = liveDocument.current;
    liveDocument.current = after;
    if (before === null || before === after) return;
    const change = core.module.liveChange(before, after);
    if (change !== 'same') simulation.setDocument(JSON.parse(after), change === 'restart');
  }, [board, core, mode, sceneVersion, simulation]);

  const undo = useCallback(() => {
    if (!board.undo()) showRefusal(t('app.topBar.nothingToUndo'));
  }, [board, showRefusal]);
  const redo = useCallback(() => {
    if (!board.redo()) showRefusal(t('app.topBar.nothingToRedo'));
  }, [board, showRefusal]);

  // The clipboard: one entry per editor session, never the system clipboard.
  const clipboard = useRef<unknown>(null);
  const run = useCallback(
    (name: string, args: unknown) => {
      const r = board.apply({ name, args: args as Record<string, unknown> });
      if (!r.ok && r.reason) showRefusal(r.reason);
      return r;
    },
    [board, showRefusal],
  );
  const copyItem = useCallback((item: { id: string; kind: string }) => JSON.parse(board.session.copy(JSON.stringify(item))) as unknown, [board]);
  const paste = useCallback(
    (entry: unknown, target: { id: string; kind: string } | undefined, planAt?: PlanAt) => {
      if (!entry) return;
      const r = run('Paste', { entry, ...(target ? { target } : {}), ...(planAt ? { planAt } : {}) });
      if (r.ok && r.id) selection.select(r.id, (entry as { kind: string }).kind);
    },
    [run],
  );
  const editAction = useCallback(
    (action: MenuAction, item: { id: string; kind: string } | undefined, planAt?: PlanAt) => {
      if (action.command) {
        const r = run(action.command, action.args ?? {});
        const removal = action.command.startsWith('Remove') || (action.command === 'UpdateOpening' && (action.args as { patch?: unknown } | undefined)?.patch === null);
        if (r.ok && removal) selection.clear();
        return;
      }
      switch (action.view) {
        case 'copy':
          if (item) clipboard.current = copyItem(item);
          break;
        case 'paste':
          paste(clipboard.current, item, planAt);
          break;
        case 'duplicate':
          if (item) paste(copyItem(item), item, planAt);
          break;
        case 'undo':
          undo();
          break;
        case 'redo':
          redo();
          break;
        case 'fit':
          requestFit();
          break;
        case 'saveBlock':
          openSaveBlock(board, showRefusal);
          break;
        case 'toggleLeft':
          foldPalette(!paletteFolded);
          break;
        case 'toggleRight':
          foldSide(!sideFolded);
          break;
        // Live: a switching that acts as a click on the board (its start position stored the same
        // way), an engine command, a probe.
        case 'liveClick':
          engine.current?.click(action.args as LiveClick);
          break;
        case 'dispatch':
          simulation.dispatch(action.args as EngineCommand);
          break;
        case 'probe':
          addProbe(action.args as { id: string; kind: string });
          break;
        case 'probeRemove':
          removeProbe(action.args as { id: string; kind: string });
          break;
      }
    },
    [run, copyItem, paste, undo, redo, foldPalette, paletteFolded, foldSide, sideFolded, simulation, board, showRefusal],
  );

  // The right-click menu of the element under the pointer (or of empty space), from the core.
  const [menu, setMenu] = useState<{ menu: MenuJson; x: number; y: number; item?: { id: string; kind: string }; planAt?: PlanAt } | null>(null);
  const stage = useRef<HTMLDivElement>(null);
  const topBar = useRef<HTMLElement>(null);
  const iconsOnly = useIconsOnly(topBar);
  useEffect(() => {
    const el = stage.current;
    if (!el) return;
    const onMenu = (e: Event) => {
      const { target, clientX, clientY, planAt } = (
        e as CustomEvent<{ target: { item: { id: string; kind: string } | null }; clientX: number; clientY: number; planAt?: PlanAt }>
      ).detail;
      const item = target.item ?? undefined;
      // In Live an element's menu comes from the engine's snapshot; the selection stays as it is.
      if (item && modeStore.get().mode === 'live') {
        const probed = probesStore.get().some((p) => p.id === item.id && p.kind === item.kind);
        void engine.current?.liveMenu(item, probed).then((answer) => {
          const model = answer as MenuJson;
          if (model.items.length > 0 && modeStore.get().mode === 'live') setMenu({ menu: model, x: clientX, y: clientY, item });
        });
        return;
      }
      // A right click on an element outside the selection selects it first.
      if (item && !selection.has(item.id, item.kind)) selection.select(item.id, item.kind);
      const options = {
        mode: modeStore.get().mode,
        selection: selectionStore.get(),
        clipboard: clipboard.current,
        apple: /Mac|iPhone|iPad/.test(navigator.platform),
        ...(planAt ? { planAt } : {}),
      };
      const model = JSON.parse(board.session.contextMenu(JSON.stringify(item ?? null), JSON.stringify(options))) as MenuJson;
      const items = withoutViews(model.items, unsupportedViews);
      if (items.length > 0) setMenu({ menu: { ...model, items }, x: clientX, y: clientY, item, planAt });
    };
    el.addEventListener('tarvel:context-menu', onMenu);
    return () => el.removeEventListener('tarvel:context-menu', onMenu);
  }, [board]);
  const closeMenu = useCallback(() => setMenu(null), []);

  useEffect(() => {
    const typing = (e: KeyboardEvent) =>
      e.target instanceof HTMLElement && (e.target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(e.target.tagName));
    const onKey = (e: KeyboardEvent) => {
      if (typing(e)) return;
      const k = e.key.toLowerCase();
      const ctrl = e.ctrlKey || e.metaKey;
      const picked = selectionStore.get();
      const single = picked.length === 1 ? picked[0] : undefined;
      const editing = modeStore.get().mode === 'edit';
      if (ctrl && (k === 'c' || e.code === 'KeyC') && !e.shiftKey) {
        if (single) clipboard.current = copyItem(single) ?? clipboard.current;
      } else if (ctrl && (k === 'v' || e.code === 'KeyV') && editing) {
        e.preventDefault();
        paste(clipboard.current, picked.at(-1), pointerOnPlan());
      } else if (ctrl && (k === 'd' || e.code === 'KeyD') && editing) {
        e.preventDefault();
        if (single) paste(copyItem(single), single, pointerOnPlan());
      } else if ((e.key === 'Delete' || e.key === 'Backspace') && editing && picked.length > 0) {
        e.preventDefault();
        if (run('RemoveSelection', { items: picked }).ok) selection.clear();
      } else if (e.key === 'Escape' && !e.defaultPrevented) {
        selection.clear();
      } else if (ctrl && k === 'z') {
        e.preventDefault();
        if (e.shiftKey) redo();
        else undo();
      } else if ((e.ctrlKey || e.metaKey) && k === 'y') {
        e.preventDefault();
        redo();
      } else if (!e.ctrlKey && !e.metaKey && !e.altKey && (e.key === '[' || e.code === 'BracketLeft') && !compactRef.current) {
        // The physical key too, for keyboard layouts where it types a letter.
        e.preventDefault();
        setPaletteFolded((folded) => {
          writePreference(paletteFoldedKey, String(!folded));
          return !folded;
        });
      } else if (!e.ctrlKey && !e.metaKey && !e.altKey && (e.key === ']' || e.code === 'BracketRight') && !compactRef.current) {
        e.preventDefault();
        setSideFolded((folded) => {
          writePreference(sideFoldedKey, String(!folded));
          return !folded;
        });
      } else if (e.shiftKey && (e.code === 'Digit1' || e.key === '!')) {
        requestFit();
      } else if (!e.ctrlKey && !e.metaKey && !e.altKey && !e.shiftKey && (e.code === 'Digit2' || e.code === 'Digit4')) {
        editorViewStore.set(e.code === 'Digit4' ? 'plan' : 'board');
      } else if (!e.ctrlKey && !e.metaKey && !e.altKey) {
        const found = tools.find((x) => x.key === k || x.key === physicalLetter(e.code));
        const live = modeStore.get().mode === 'live';
        if (!found || (found.tool === 'probe' && !live) || (found.tool === 'wire' && live)) return;
        // P toggles the probe tool.
        setTool(found.tool === 'probe' && modeStore.get().tool === 'probe' ? 'select' : found.tool);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [undo, redo, copyItem, paste, run]);

  const style = useMemo(() => themeStyle(core, theme), [core, theme]);
  // The calculation table, worked out by the core when it is opened.
  const [calculations, setCalculations] = useState<DesignCalculationsJson | null>(null);
  const openCalculations = useCallback(
    () => setCalculations(JSON.parse(board.session.designCalculations()) as DesignCalculationsJson),
    [board],
  );
  const closeCalculations = useCallback(() => setCalculations(null), []);
  const [labOpen, setLabOpen] = useState(false);
  // Narrow window: the inspector opens as a sheet from the selection bar; a new selection or mode closes it.
  const [propertiesOpen, setPropertiesOpen] = useState(false);
  const selectedNow = useStore(selectionStore);
  useEffect(() => setPropertiesOpen(false), [selectedNow, mode]);
  const [singleLineOpen, setSingleLineOpen] = useState(false);
  const [specOpen, setSpecOpen] = useState(false);
  const closeSpec = useCallback(() => setSpecOpen(false), []);
  const closeSingleLine = useCallback(() => setSingleLineOpen(false), []);
  // Leaving Live in the middle of a recording offers to keep what was recorded first.
  const [leaving, setLeaving] = useState<ScenarioEventJson[] | null>(null);
  const leaveLive = useCallback(() => {
    if (!simulation.store.get().recording) {
      setMode('edit');
      return;
    }
    void simulation.stopRecording().then((events) => (events.length > 0 ? setLeaving(events) : setMode('edit')));
  }, [simulation]);
  const keepRecording = useCallback(
    (name: string) => {
      if (!leaving) return;
      const answer = board.apply({ name: 'SaveScenario', args: { name, events: leaving } });
      if (!answer.ok) {
        showRefusal(answer.reason ?? '');
        return;
      }
      setLeaving(null);
      setMode('edit');
    },
    [board, leaving, showRefusal],
  );
  const dropRecording = useCallback(() => {
    setLeaving(null);
    setMode('edit');
  }, []);
  const closeLab = useCallback(() => setLabOpen(false), []);
  const toggleTheme = useCallback(() => {
    setTheme((current) => {
      const next = current === 'dark' ? 'light' : 'dark';
      writePreference(themeKey, next);
      return next;
    });
  }, []);
  // The project as its file, named after the project; a failure of the host's save is shown.
  const [fileSavedOpen, setFileSavedOpen] = useState(false);
  const closeFileSaved = useCallback(() => setFileSavedOpen(false), []);
  const saveProjectFile = useCallback(() => {
    const text = board.session.documentText();
    const fileName = core.module.documentFileName((JSON.parse(board.session.state()) as SessionStateJson).name);
    saveFile(fileName, text, 'application/json').then(
      (saved) => {
        if (saved && offerAccountAfterFileSave()) setFileSavedOpen(true);
      },
      (error: unknown) => showRefusal(error instanceof Error ? error.message : String(error)),
    );
  }, [board, core, showRefusal]);

  return (
    <div className={`board-page theme-${theme}`} style={style} data-testid="board-page" lang={lang}>
      <header className={`top-bar${iconsOnly ? ' icons-only' : ''}`} ref={topBar} data-testid="top-bar">
        <button type="button" className="link" onClick={onClose} title={t('app.topBar.openFile')}>
          ←
        </button>
        <ProjectName name={name} editable={mode === 'edit'} onRename={(next) => run('RenameProject', { name: next })} />
        <SaveBadges />
        <ProjectTools core={core} lang={lang} editMode={mode === 'edit'} />
        <div className="segmented" role="group">
          <button type="button" aria-pressed={mode === 'edit'} data-testid="mode-edit" onClick={leaveLive} title={iconsOnly ? t('app.topBar.edit') : undefined} aria-label={t('app.topBar.edit')}>
            {iconsOnly ? <BarIcon path="M4 20h4L19 9l-4-4L4 16v4zM14 6l4 4" /> : t('app.topBar.edit')}
          </button>
          <button type="button" aria-pressed={mode === 'live'} data-testid="mode-live" onClick={() => setMode('live')} title={iconsOnly ? t('app.topBar.live') : undefined} aria-label={t('app.topBar.live')}>
            {iconsOnly ? <BarIcon path="M13 2 4 14h7l-1 8 9-12h-7l1-8z" /> : t('app.topBar.live')}
          </button>
        </div>
        <button
          type="button"
          data-testid="undo"
          disabled={!state?.undoLabel}
          title={state?.undoLabel ? t('app.topBar.undo', { action: state.undoLabel, keys: 'Ctrl+Z' }) : t('app.topBar.nothingToUndo')}
          onClick={undo}
        >
          ↶
        </button>
        <button
          type="button"
          data-testid="redo"
          disabled={!state?.redoLabel}
          title={state?.redoLabel ? t('app.topBar.redo', { action: state.redoLabel, keys: 'Ctrl+Shift+Z' }) : t('app.topBar.nothingToRedo')}
          onClick={redo}
        >
          ↷
        </button>
        {mode === 'live' && <LiveClock simulation={simulation} compact={compact} />}
        {mode === 'live' && (
          <button
            type="button"
            data-testid="timeline-toggle"
            aria-pressed={timelineOpen}
            title={t(timelineOpen ? 'app.topBar.timelineHide' : 'app.topBar.timeline')}
            aria-label={t(timelineOpen ? 'app.topBar.timelineHide' : 'app.topBar.timeline')}
            onClick={() => toggleTimeline(!timelineOpen)}
          >
            <svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" aria-hidden="true">
              <path d="M3 12h18M7 8v8M12 10v4M17 6v12" />
            </svg>
          </button>
        )}
        {mode === 'live' ? (
          <LiveCheck simulation={simulation} onCalculations={openCalculations} />
        ) : (
          check && <CheckIndicator check={check} onCalculations={openCalculations} />
        )}
        <ToolButton testId="lab-open" title={t('app.topBar.lab')} path="M9 3h6M10 3v6l-5 9a2 2 0 0 0 1.7 3h10.6a2 2 0 0 0 1.7-3l-5-9V3M7.5 14h9" onClick={() => setLabOpen(true)} />
        <ToolButton testId="spec-open" title={t('app.topBar.spec')} path="M9 5h10M9 12h10M9 19h10M4 5h1M4 12h1M4 19h1" onClick={() => setSpecOpen(true)} />
        <ToolButton
          testId="single-line-open"
          title={t('app.topBar.singleLine')}
          path="M12 2v5M9 7h6v4H9zM12 11v4M5 15h14M5 15v3M12 15v3M19 15v3"
          onClick={() => setSingleLineOpen(true)}
        />
        <span className="spacer" />
        {mode === 'edit' && <SubmitTemplateButton className="top-button top-button-text" />}
        {mode === 'edit' && (
          <label className="top-button" title={t('app.topBar.openFile')} aria-label={t('app.topBar.openFile')}>
            ⤒
            <input
              type="file"
              accept=".json,application/json"
              data-testid="open-file"
              onChange={(e) => {
                const file = e.currentTarget.files?.[0];
                e.currentTarget.value = '';
                if (!file) return;
                void readProjectFile(core, file, lang).then((answer) => (answer.ok ? onOpen(answer.text) : showRefusal(answer.error)));
              }}
            />
          </label>
        )}
        {mode === 'edit' && (
          <button type="button" data-testid="save-file" title={t('app.topBar.saveFile')} aria-label={t('app.topBar.saveFile')} onClick={saveProjectFile}>
            ⤓
          </button>
        )}
        {mode === 'edit' && <TemplatesButton core={core} lang={lang} onPick={onOpen} />}
        {mode === 'edit' && <LanguagePicker short={compact || iconsOnly} />}
        <AccountMenu />
        {fileSavedOpen && <FileSavedCard onClose={closeFileSaved} />}
      </header>
      <div className={`stage${compact && mode === 'live' ? ' stage-deck' : ''}`} ref={stage} style={{ '--palette-width': `${paletteWidth}px` } as React.CSSProperties}>
        <CanvasToolbar theme={theme} onTheme={toggleTheme} />
        <StartCard core={core} lang={lang} onPick={onOpen} empty={startsEmpty} />
        {editorView === 'plan' ? (
          <FloorView board={board} mode={mode} insets={insets} onRefusal={showRefusal} onLiveClick={(click) => engine.current?.click(click)} />
        ) : (
          <PanelCanvas board={board} insets={insets} onRefusal={showRefusal} onLiveClick={(click) => engine.current?.click(click)} />
        )}
        {!compact && <CatalogPalette core={core} board={board} folded={paletteFolded} onFold={foldPalette} onRefusal={showRefusal} />}
        {compact && mode === 'edit' && (
          <>
            {!sheetOpen && (
              <button type="button" className="components-button" data-testid="components" onClick={() => setSheetOpen(true)}>
                {t('app.editor.components')}
              </button>
            )}
            {sheetOpen && <div className="sheet-scrim" onPointerDown={() => setSheetOpen(false)} />}
            <CatalogPalette
              core={core}
              board={board}
              folded={!sheetOpen}
              onFold={(folded) => setSheetOpen(!folded)}
              onRefusal={showRefusal}
              sheet
            />
          </>
        )}
        {liveSide && liveModel && !sideFolded && <LivePanel model={liveModel} simulation={simulation} />}
        {!compact && mode === 'edit' && !sideFolded && (
          <InspectorPanel board={board} diagnostics={JSON.stringify(check?.ok ? check.findings : [])} onRefusal={showRefusal} />
        )}
        {compact && mode === 'edit' && (
          <SelectionBar board={board} onProperties={() => setPropertiesOpen(true)} propertiesOpen={propertiesOpen} onCloseProperties={() => setPropertiesOpen(false)}>
            <InspectorPanel board={board} diagnostics={JSON.stringify(check?.ok ? check.findings : [])} onRefusal={showRefusal} />
          </SelectionBar>
        )}
        {mode === 'live' && <Probes simulation={simulation} />}
        {mode === 'live' && timelineOpen && (
          <ScenarioTimeline core={core} board={board} simulation={simulation} onHide={() => toggleTimeline(false)} onRefusal={showRefusal} onHeight={setTimelineHeight} />
        )}
        {mode === 'live' && compact && <LiveDeck simulation={simulation} gridId={liveModel?.grids[0]?.id} onHeight={setDeckHeight} onClick={(click) => engine.current?.click(click)} />}
        {!compact && sideFolded && (
          <button
            type="button"
            className="palette-unfold side-unfold"
            data-testid="side-unfold"
            title={t(mode === 'live' ? 'app.editor.unfoldLive' : 'app.editor.unfoldInspector')}
            aria-label={t(mode === 'live' ? 'app.editor.unfoldLive' : 'app.editor.unfoldInspector')}
            onClick={() => foldSide(false)}
          >
            ‹
          </button>
        )}
        {!compact && paletteFolded && (
          <button
            type="button"
            className="palette-unfold"
            data-testid="palette-unfold"
            title={t('app.editor.unfoldPalette')}
            aria-label={t('app.editor.unfoldPalette')}
            onClick={() => foldPalette(false)}
          >
            ›
          </button>
        )}
      </div>
      {menu && <ContextMenu menu={menu.menu} x={menu.x} y={menu.y} onClose={closeMenu} onRun={(action) => editAction(action, menu.item, menu.planAt)} />}
      {calculations && <CalculationsDialog calculations={calculations} onClose={closeCalculations} />}
      <LibraryDialogs core={core} board={board} onRefusal={showRefusal} />
      {leaving && (
        <Dialog title={t('simulation.timeline.stop')} onClose={dropRecording} testId="leave-recording">
          <ScenarioName
            count={leaving.length}
            defaultName={t('simulation.timeline.defaultName', {
              n: ((JSON.parse(board.session.document()) as { scenarios?: unknown[] }).scenarios?.length ?? 0) + 1,
            })}
            onSave={keepRecording}
            onCancel={dropRecording}
          />
        </Dialog>
      )}
      {specOpen && <SpecificationDialog core={core} board={board} onRefusal={showRefusal} onClose={closeSpec} />}
      {singleLineOpen && <SingleLineDialog board={board} onClose={closeSingleLine} onFailure={showRefusal} />}
      {labOpen && <LabDialog core={core} board={board} onRefusal={showRefusal} onClose={closeLab} />}
      {!toast && <PlacedToast board={board} />}
      {toast && (
        <div className={`toast toast-${toast.tone}`} role={toast.tone === 'error' ? 'alert' : 'status'} data-testid="toast" key={toast.serial}>
          {toast.text}
        </div>
      )}
    </div>
  );
}

/**
 * The project's name; in edit mode a click turns it into a field of at most 120 characters. Enter
 * or leaving the field renames it when the name changed and is not blank; Escape keeps the old one.
 */
function ProjectName({ name, editable, onRename }: { name: string; editable: boolean; onRename(name: string): void }) {
  const [editing, setEditing] = useState(false);
  const cancelled = useRef(false);
  if (!editing || !editable) {
    return (
      <h1
        className={`project-name${editable ? ' editable' : ''}`}
        title={name}
        data-testid="project-name"
        onClick={() => {
          if (!editable) return;
          cancelled.current = false;
          setEditing(true);
        }}
      >
        {name}
      </h1>
    );
  }
  const commit = (value: string) => {
    setEditing(false);
    const next = value.trim();
    if (!cancelled.current && next !== '' && next !== name) onRename(next);
  };
  return (
    <input
      className="project-name-field"
      data-testid="project-name-field"
      defaultValue={name}
      maxLength={120}
      autoFocus
      onFocus={(e) => e.currentTarget.select()}
      onBlur={(e) => commit(e.currentTarget.value)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') e.currentTarget.blur();
        if (e.key === 'Escape') {
          cancelled.current = true;
          e.currentTarget.blur();
        }
      }}
    />
  );
}

/** Pause or resume, the simulated clock and the four speeds. */
function LiveClock({ simulation, compact }: { simulation: Simulation; compact: boolean }) {
  const { running, speed, readings } = useStore(simulation.store);
  return (
    <span className="live-clock" data-testid="live-clock">
      <button
        type="button"
        data-testid="pause"
        title={t(running ? 'app.topBar.pause' : 'app.topBar.resume')}
        aria-label={t(running ? 'app.topBar.pause' : 'app.topBar.resume')}
        onClick={() => simulation.togglePause()}
      >
        {running ? '❚❚' : '▶'}
      </button>
      <span className="clock" data-testid="clock">
        {readings?.clock ?? '00:00'}
      </span>
      {compact ? (
        // A narrow bar has room for one button that steps through the speeds.
        <button
          type="button"
          data-testid="speed"
          title={t('app.topBar.speed')}
          onClick={() => simulation.setSpeed(speeds[(speeds.indexOf(speed) + 1) % speeds.length])}
        >
          ×{speed}
        </button>
      ) : (
      <span className="segmented" role="group" title={t('app.topBar.speed')}>
        {speeds.map((s) => (
          <button key={s} type="button" aria-pressed={speed === s} data-testid={`speed-${s}`} onClick={() => simulation.setSpeed(s)}>
            ×{s}
          </button>
        ))}
      </span>
      )}
    </span>
  );
}

/** The probe cards while the probe tool is on or any probe is set. */
function Probes({ simulation }: { simulation: Simulation }) {
  const { readings } = useStore(simulation.store);
  const { tool } = useStore(modeStore);
  const cards = readings?.probes ?? [];
  if (cards.length === 0 && tool !== 'probe') return null;
  return <ProbePanel cards={cards} />;
}

/** In Live the top bar counts the latest snapshot's findings. */
function LiveCheck({ simulation, onCalculations }: { simulation: Simulation; onCalculations(): void }) {
  const { check } = useStore(simulation.store);
  return check ? <CheckIndicator check={check} onCalculations={onCalculations} /> : null;
}

/** "Placed on …" after the palette placed devices, with Undo while nothing else changed the document. */
function PlacedToast({ board }: { board: BoardCore }) {
  const placed = useStore(placedStore);
  const [hovered, setHovered] = useState(false);
  useEffect(() => {
    if (!placed || hovered) return;
    const timer = setTimeout(() => placedStore.set(null), 5000);
    return () => clearTimeout(timer);
  }, [placed, hovered]);
  if (!placed) return null;
  const text =
    placed.ids.length > 1 ? t('app.toast.placedMany', { rail: placed.rail, n: placed.ids.length }) : t('app.toast.placed', { rail: placed.rail });
  return (
    <div
      className="toast toast-note toast-placed"
      role="status"
      data-testid="placed-toast"
      onPointerEnter={() => setHovered(true)}
      onPointerLeave={() => setHovered(false)}
    >
      <span>{text}</span>
      <button
        type="button"
        data-testid="placed-undo"
        onClick={() => {
          const note = placedStore.get();
          const version = (JSON.parse(board.session.state()) as SessionStateJson).version;
          if (note && version === note.version) board.undo();
          placedStore.set(null);
        }}
      >
        {t('app.toast.undo')}
      </button>
      <button type="button" className="toast-close" aria-label={t('app.toast.close')} title={t('app.toast.close')} onClick={() => placedStore.set(null)}>
        ×
      </button>
    </div>
  );
}

/**
 * Counts of the design check's errors, warnings and notes; each finding a bullet of its tooltip. A
 * click lists them and offers the calculation table.
 */
function CheckIndicator({ check, onCalculations }: { check: DesignCheckJson; onCalculations?(): void }) {
  const [open, setOpen] = useState(false);
  const close = useCallback(() => setOpen(false), []);
  useDismiss(open, '.check-wrap', close);
  if (!check.ok) {
    return (
      <span className="check" data-testid="design-check" title={check.error}>
        <span className="check-level check-error">!</span>
      </span>
    );
  }
  const { error, warning, info } = check.counts;
  const tip = check.findings.length === 0 ? t('app.topBar.noProblems') : check.findings.map((f) => `• ${f.message}`).join('\n');
  const level = (name: 'error' | 'warning' | 'info', n: number) => (
    <span className={`check-level check-${name}${n > 0 ? ' some' : ''}`} data-level={name}>
      {n}
    </span>
  );
  return (
    <span className="check-wrap">
      <button type="button" className="check" data-testid="design-check" title={tip} aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {level('error', error)}
        {level('warning', warning)}
        {level('info', info)}
      </button>
      {open && (
        <div className="check-popover" role="dialog" data-testid="check-popover">
          {check.findings.length === 0 ? (
            <p>{t('app.topBar.noProblems')}</p>
          ) : (
            <ul>
              {check.findings.map((f, i) => (
                <li key={i} className={`check-finding-${f.level}`}>
                  {f.message}
                </li>
              ))}
            </ul>
          )}
          {onCalculations && (
            <button
              type="button"
              data-testid="open-calculations"
              onClick={() => {
                setOpen(false);
                onCalculations();
              }}
            >
              {t('simulation.calculations.title')}
            </button>
          )}
        </div>
      )}
    </span>
  );
}

/** A tool of the top bar (lab, parts list, diagram): a line icon, its name as the tooltip. */
function BarIcon({ path }: { path: string }) {
  return (
    <svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d={path} />
    </svg>
  );
}

function ToolButton({ testId, title, path, onClick }: { testId: string; title: string; path: string; onClick(): void }) {
  return (
    <button type="button" data-testid={testId} title={title} aria-label={title} onClick={onClick}>
      <BarIcon path={path} />
    </button>
  );
}

/**
 * The narrow window's bar for a selection: "Selected: {name}" (the inspector's title) or
 * "Selected: {n}", Properties (the inspector as a sheet) and a button that deselects.
 */
function SelectionBar({
  board,
  propertiesOpen,
  onProperties,
  onCloseProperties,
  children,
}: {
  board: BoardCore;
  propertiesOpen: boolean;
  onProperties(): void;
  onCloseProperties(): void;
  children: React.ReactNode;
}) {
  const picked = useStore(selectionStore);
  const version = useStore(board.sceneStore);
  const title = useMemo(
    () => (picked.length === 1 ? ((JSON.parse(board.session.inspector(JSON.stringify(picked), '[]')) as { title?: string }).title ?? '') : ''),
    [board, picked, version],
  );
  if (picked.length === 0) return null;
  return (
    <>
      <div className="selection-bar" data-testid="selection-bar">
        <span>{picked.length === 1 ? t('app.editor.selectedOne', { name: title }) : t('app.editor.selectedMany', { n: picked.length })}</span>
        <button type="button" data-testid="selection-properties" onClick={onProperties}>
          {t('app.editor.properties')}
        </button>
        <button type="button" aria-label={t('app.toast.close')} title={t('app.toast.close')} onClick={() => selection.clear()}>
          ×
        </button>
      </div>
      {propertiesOpen && (
        <>
          <div className="sheet-scrim" onPointerDown={onCloseProperties} />
          <div className="properties-sheet" data-testid="properties-sheet">
            {children}
          </div>
        </>
      )}
    </>
  );
}
