// The colour theme of the whole page: the preference `tarvel:theme` (light by default) written to
// the root element's `theme` data attribute, with the drawing's colour table as CSS variables so
// that overlays outside the board (dialogs, the quick search, the sign-in page) follow it.
import { readPreference } from '../canvas/store';
import type { Core } from '../core/core';

export type Theme = 'light' | 'dark';
export const themePreferenceKey = 'tarvel:theme';

let table: Record<Theme, Record<string, string>> | null = null;

export function preferredTheme(): Theme {
  return readPreference(themePreferenceKey) === 'dark' ? 'dark' : 'light';
}

export function configureTheme(core: Core): void {
  table = JSON.parse(core.module.canvasTheme()) as Record<Theme, Record<string, string>>;
}

export function applyTheme(theme: Theme = preferredTheme()): void {
  const root = globalThis.document?.documentElement;
  if (!root) return;
  root.dataset.theme = theme;
  for (const [name, colour] of Object.entries(table?.[theme] ?? {})) root.style.setProperty(`--tv-${name}`, colour);
}
