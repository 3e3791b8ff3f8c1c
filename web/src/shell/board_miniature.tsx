// A board drawn small: the editor's own scene of a document, its pointer areas and photos left
// out, scaled into its box. The projects page's cards and the template gallery show boards this way.
import type { SceneDeltaJson } from 'tarvel-core';

import type { Core } from '../core/core';

export interface BoardDrawing {
  svg: string;
  width: number;
  height: number;
}

// Layers a miniature leaves out: the pointer's hit areas and the photos of real boards.
const hitAndPhotoLayers = new Set([4, 10, 11]);
const escapeAttr = (s: string) => s.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

/** The board as the editor draws it, without its texts' interaction, scaled into the card. */
export function boardSvg(core: Core, document: unknown, lang: string): BoardDrawing | null {
  const session = new core.module.Session();
  try {
    const loaded = JSON.parse(session.load(JSON.stringify(document), lang)) as { ok: boolean };
    if (!loaded.ok) return null;
    const scene = JSON.parse(session.scene(0)) as SceneDeltaJson;
    const groups = scene.groups.filter((g) => !hitAndPhotoLayers.has(g.layer)).sort((a, b) => a.layer - b.layer);
    const svg = groups.map((g) => `<g transform="translate(${g.x} ${g.y})" class="${escapeAttr(g.cls ?? '')}">${g.svg}</g>`).join('');
    return { svg, width: Math.max(1, scene.width), height: Math.max(1, scene.height) };
  } finally {
    session.delete();
  }
}

export function BoardMiniature({ drawing, className }: { drawing: BoardDrawing; className: string }) {
  return (
    <svg
      className={className}
      viewBox={`0 0 ${drawing.width} ${drawing.height}`}
      preserveAspectRatio="xMidYMid meet"
      aria-hidden="true"
      dangerouslySetInnerHTML={{ __html: drawing.svg }}
    />
  );
}
