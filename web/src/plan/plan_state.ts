// The plan page's own state that outlives the view: which view the editor shows, the remembered
// 2D/3D and label choices, and the per-kind memory of the lines new points joined. Page state only.
import type { FloorLiveJson } from 'tarvel-core';

import { createStore, readPreference, writePreference } from '../canvas/store';

export type EditorView = 'board' | 'plan';

/** The board diagram or the floor plan in the editor's stage. */
export const editorViewStore = createStore<EditorView>('board');

export type PlanTool = 'select' | 'room' | 'door' | 'window' | 'outlet' | 'light' | 'switch' | 'board';
export const planTools: PlanTool[] = ['select', 'room', 'door', 'window', 'outlet', 'light', 'switch', 'board'];
export type PointKind = 'outlet' | 'light' | 'switch';

export function isPointTool(tool: PlanTool): tool is PointKind {
  return tool === 'outlet' || tool === 'light' || tool === 'switch';
}

const viewKey = 'tarvel.plan.view';
const labelsKey = 'tarvel.plan.labels';

export type LabelSetting = 'always' | 'hover';

export function readLabels(): LabelSetting {
  return readPreference(labelsKey) === 'hover' ? 'hover' : 'always';
}
export function writeLabels(value: LabelSetting): void {
  writePreference(labelsKey, value);
}
export function readPlan3d(): boolean {
  return readPreference(viewKey) === '3d';
}
export function writePlan3d(on: boolean): void {
  writePreference(viewKey, on ? '3d' : '2d');
}

/** Where the pointer last was on the plan (cm, and the storey shown): where Ctrl+V puts a point. */
export const planPointerStore = createStore<{ x: number; y: number; floorId?: string } | null>(null);

/** The line last used for a new point of each kind while the editor runs. */
export const sessionLines: Partial<Record<PointKind, string>> = {};

export interface PlanTransform {
  x: number;
  y: number;
  zoom: number;
}

export const minPlanZoom = 0.1;
export const maxPlanZoom = 3;

/** Zooms by `factor` about the view point (cx, cy), which stays where it is on screen. */
export function zoomAbout(v: PlanTransform, factor: number, cx: number, cy: number): PlanTransform {
  const zoom = Math.min(maxPlanZoom, Math.max(minPlanZoom, v.zoom * factor));
  const k = zoom / v.zoom;
  return { zoom, x: cx - (cx - v.x) * k, y: cy - (cy - v.y) * k };
}

/** The wheel's zoom factor: Ctrl or Meta with the wheel. */
export function wheelFactor(deltaY: number): number {
  return Math.exp(-Math.max(-60, Math.min(60, deltaY)) * 0.004);
}

/** The floor plan's live values of the latest snapshot; null outside Live. */
export const planLiveStore = createStore<FloorLiveJson | null>(null);
