// The board drawing the page holds: groups by id, kept in layer order, updated by the deltas the
// core answers (scene since a version, live looks) and overlaid by drag previews.
import type { SceneDeltaJson, SceneGroupJson } from 'tarvel-core';

export const layerCount = 12;

export class SceneModel {
  private groups = new Map<string, SceneGroupJson>();
  private cached: SceneGroupJson[][] | null = null;
  version = 0;
  width = 404;
  height = 340;

  /** Applies a delta; a reset replaces everything. */
  apply(delta: Pick<SceneDeltaJson, 'groups' | 'removed' | 'width' | 'height'> & { reset?: boolean; version?: number }): void {
    if (delta.reset) this.groups.clear();
    for (const id of delta.removed) this.groups.delete(id);
    for (const g of delta.groups) this.groups.set(g.id, g);
    this.width = delta.width;
    this.height = delta.height;
    if (delta.version !== undefined) this.version = delta.version;
    this.cached = null;
  }

  clear(): void {
    this.groups.clear();
    this.cached = null;
    this.version = 0;
  }

  /** Groups by layer, bottom to top, in the order the core first sent them. */
  layers(): SceneGroupJson[][] {
    if (this.cached) return this.cached;
    const layers: SceneGroupJson[][] = Array.from({ length: layerCount }, () => []);
    for (const g of this.groups.values()) (layers[g.layer] ?? layers[5]).push(g);
    this.cached = layers;
    return layers;
  }

  /** The layers with a preview patch laid over them (the model itself stays as it is). */
  patched(patch: { groups: SceneGroupJson[]; removed: string[] }): SceneGroupJson[][] {
    const changed = new Map(patch.groups.map((g) => [g.id, g]));
    const removed = new Set(patch.removed);
    const layers: SceneGroupJson[][] = Array.from({ length: layerCount }, () => []);
    for (const g of this.groups.values()) {
      if (removed.has(g.id)) continue;
      const next = changed.get(g.id) ?? g;
      changed.delete(g.id);
      (layers[next.layer] ?? layers[5]).push(next);
    }
    for (const g of changed.values()) (layers[g.layer] ?? layers[5]).push(g);
    return layers;
  }
}
