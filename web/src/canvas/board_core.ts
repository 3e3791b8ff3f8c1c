// The canvas's door to the core: the editing session's drawing (scene deltas since the version the
// page holds), the engine's live looks, command runs, previews and the gesture rules. Every rule
// and look is the core's; this class only carries JSON across and keeps the received groups.
import type {
  SceneDeltaJson,
  SceneGroupJson,
  ScenePatchJson,
  Session,
  SessionApplyJson,
  SessionQuickAddJson,
  TarvelCoreModule,
} from 'tarvel-core';

import type { Viewport } from './canvas_state';
import { SceneModel } from './scene_model';
import { createStore, type Store } from './store';

export interface Ghost {
  x: number;
  y: number;
  svg: string;
  ok: boolean;
}

export interface ScenePatch {
  groups: SceneGroupJson[];
  removed: string[];
}

export interface CommandCall {
  name: string;
  args: Record<string, unknown>;
}

export interface FitArea {
  width: number;
  height: number;
  leftInset: number;
  rightInset: number;
}

export class BoardCore {
  readonly model = new SceneModel();
  readonly liveModel = new SceneModel();
  /** Bumped whenever the edited drawing changes (a command, undo, options), so views re-read it. */
  readonly sceneStore: Store<number> = createStore(0);
  /** Bumped whenever the live looks change. */
  readonly looksStore: Store<number> = createStore(0);
  /** Calls into the core, counted so tests can check that panning and zooming make none. */
  calls = 0;

  constructor(
    /** The page's core module (catalog, drawing helpers); commands go through `session`. */
    readonly core: TarvelCoreModule,
    readonly session: Session,
  ) {}

  private bump(): void {
    this.sceneStore.set((n) => n + 1);
  }

  /** Brings the drawing up to the session's document: only what changed since the version held. */
  refresh(): void {
    this.calls++;
    const delta = JSON.parse(this.session.scene(this.model.version)) as SceneDeltaJson;
    if (delta.reset || delta.groups.length > 0 || delta.removed.length > 0) this.model.apply(delta);
    this.model.version = delta.version;
    this.bump();
  }

  setSceneOptions(options: { mode?: 'edit' | 'live'; wireStyle?: string }): void {
    this.calls++;
    this.session.setSceneOptions(JSON.stringify(options));
    this.refresh();
  }

  /** Runs a command; the drawing follows when the document changed. */
  apply(call: CommandCall): SessionApplyJson {
    this.calls++;
    const answer = JSON.parse(this.session.apply(call.name, JSON.stringify(call.args))) as SessionApplyJson;
    if (answer.changed) this.refresh();
    return answer;
  }

  /** Adds a catalog item as a double click or tap in the palette does; the core picks the command. */
  quickAdd(slug: string, selection: unknown): SessionQuickAddJson {
    this.calls++;
    const answer = JSON.parse(this.session.quickAdd(slug, JSON.stringify(selection))) as SessionQuickAddJson;
    if (answer.changed) this.refresh();
    return answer;
  }

  undo(): boolean {
    this.calls++;
    const done = this.session.undo();
    if (done) this.refresh();
    return done;
  }

  redo(): boolean {
    this.calls++;
    const done = this.session.redo();
    if (done) this.refresh();
    return done;
  }

  /** What a command would draw, as a patch over the drawing held; null when it refuses. */
  preview(call: CommandCall): ScenePatch | null {
    this.calls++;
    const patch = JSON.parse(this.session.preview(call.name, JSON.stringify(call.args))) as ScenePatchJson;
    return patch.ok ? { groups: patch.groups, removed: patch.removed } : null;
  }

  /** One of the canvas's gesture rules, answered by the core for the current document. */
  gesture<T>(name: string, args: Record<string, unknown>): T {
    this.calls++;
    return JSON.parse(this.session.gesture(name, JSON.stringify(args))) as T;
  }

  /** The faceplate of a catalog item (palette thumbnails, drop ghosts): {svg, width, height} or null, as JSON. */
  itemFace(slug: string, options: { ghost?: 'ok' | 'blocked'; thumbnail?: boolean; block?: unknown }): string {
    this.calls++;
    // The user's own blocks live in the session: their parts (with their own settings) go along.
    if (!options.block && slug.startsWith('block:my.')) {
      const own = (JSON.parse(this.session.ownBlocks()) as { id: string }[]).find((b) => `block:${b.id}` === slug);
      if (own) options = { ...options, block: own };
    }
    return this.core.canvasItemFace(slug, JSON.stringify(options));
  }

  fit(scene: { width: number; height: number }, area: FitArea): Viewport {
    this.calls++;
    return JSON.parse(this.core.canvasFit(JSON.stringify({ scene, area }))) as Viewport;
  }

  applyLooks(delta: SceneDeltaJson): void {
    // Most snapshots between switchings change nothing on the board: nothing to draw.
    if (!delta.reset && delta.groups.length === 0 && delta.removed.length === 0) {
      this.liveModel.version = delta.version;
      return;
    }
    this.liveModel.apply(delta);
    this.looksStore.set((n) => n + 1);
  }

  clearLooks(): void {
    this.liveModel.clear();
    this.looksStore.set((n) => n + 1);
  }
}
