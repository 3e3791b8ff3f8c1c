// The floating toolbar over the board: tools, zoom with its percentage, fit (with a one-time hint
// after a burst of zooming), the wire style and the theme.
import { useEffect, useRef, useState } from 'react';

import {
  modeStore,
  requestFit,
  setTool,
  setWireStyle,
  type Tool,
  viewport,
  viewportStore,
  wireStyleStore,
} from '../canvas/canvas_state';
import { readPreference, useStore, writePreference } from '../canvas/store';
import { t } from '../i18n/messages';
import { editorViewStore } from '../plan/plan_state';
import { noPresses, zoomPress } from './zoom_steps';

export const tools: { tool: Tool; key: string; label: string }[] = [
  { tool: 'select', key: 'v', label: 'app.toolbar.tools.select' },
  { tool: 'pan', key: 'h', label: 'app.toolbar.tools.pan' },
  { tool: 'wire', key: 'w', label: 'app.toolbar.tools.wire' },
  { tool: 'probe', key: 'p', label: 'app.toolbar.tools.probe' },
];

/** Line icons of the tools, drawn in the text colour (the fonts of some systems lack the symbols). */
const toolIcons: Record<Tool, string> = {
  select: 'M5 3l11 8-5 1 3 6-2 1-3-6-4 4z',
  pan: 'M8 11V5.5a1.5 1.5 0 013 0V10m0-4.5a1.5 1.5 0 013 0V10m0-3a1.5 1.5 0 013 0v6c0 4-2.5 6-6 6s-5-1.5-7-5l-1.5-2.8a1.4 1.4 0 012.3-1.5L8 13',
  wire: 'M4 17c4 0 4-10 8-10s4 10 8 10M4 17h.01M20 17h.01',
  probe: 'M14 4l6 6M17 7l-9 9-3 1 1-3 9-9M5 19l-2 2',
};

/** An 18 px line icon drawn in the text colour. */
export function LineIcon({ path }: { path: string }) {
  return (
    <svg width="18" height="18" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d={path} />
    </svg>
  );
}

function ToolIcon({ tool }: { tool: Tool }) {
  return <LineIcon path={toolIcons[tool]} />;
}

const fitHintKey = 'tarvel:fit-hint';
const fitHintMs = 12_000;

interface Props {
  theme: 'light' | 'dark';
  onTheme(): void;
}

/** Zooms about the window's centre, in the canvas's own coordinates. */
function zoomAboutCentre(factor: number): void {
  const canvas = document.querySelector('.panel-canvas');
  const r = canvas?.getBoundingClientRect();
  if (!r) return;
  viewport.zoomAt(factor, window.innerWidth / 2 - r.left, window.innerHeight / 2 - r.top);
}

export function CanvasToolbar({ theme, onTheme }: Props) {
  const { mode, tool } = useStore(modeStore);
  const wireStyle = useStore(wireStyleStore);
  const zoom = useStore(viewportStore).zoom;
  const view = useStore(editorViewStore);
  const presses = useRef(noPresses);
  const [hint, setHint] = useState(false);
  useEffect(() => {
    if (!hint) return;
    const timer = setTimeout(() => setHint(false), fitHintMs);
    return () => clearTimeout(timer);
  }, [hint]);

  const press = (direction: 1 | -1) => {
    const r = zoomPress(presses.current, direction, performance.now());
    presses.current = r.state;
    zoomAboutCentre(r.factor);
    if (r.hint && readPreference(fitHintKey) !== 'seen') {
      writePreference(fitHintKey, 'seen');
      setHint(true);
    }
  };
  const fit = () => {
    setHint(false);
    requestFit();
  };

  return (
    <div className="canvas-toolbar" role="toolbar" data-testid="canvas-toolbar" onPointerDown={(e) => e.stopPropagation()}>
      <button type="button" aria-pressed={view === 'board'} data-testid="view-board" title={t('app.toolbar.view2d')} aria-label={t('app.toolbar.view2d')} onClick={() => editorViewStore.set('board')}>
        2D
      </button>
      <button type="button" aria-pressed={view === 'plan'} data-testid="view-plan" title={t('app.toolbar.viewPlan')} aria-label={t('app.toolbar.viewPlan')} onClick={() => editorViewStore.set('plan')}>
        <svg width="18" height="18" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.8" strokeLinejoin="round" aria-hidden="true">
          <path d="M3 4h18v16H3zM12 4v7M3 13h6M15 13h6M12 16v4" />
        </svg>
      </button>
      <span className="toolbar-gap" />
      {view === 'board' && (
      <>
      {tools.map((x) => (
        <button
          key={x.tool}
          type="button"
          aria-pressed={tool === x.tool}
          data-testid={`tool-${x.tool}`}
          title={t(x.label)}
          aria-label={t(x.label)}
          disabled={(x.tool === 'wire' && mode === 'live') || (x.tool === 'probe' && mode !== 'live')}
          onClick={() => setTool(x.tool)}
        >
          <ToolIcon tool={x.tool} />
        </button>
      ))}
      <span className="toolbar-gap" />
      <button type="button" data-testid="zoom-out" title={t('app.toolbar.zoomOut')} aria-label={t('app.toolbar.zoomOut')} onClick={() => press(-1)}>
        −
      </button>
      <button type="button" className="zoom-value" data-testid="zoom-value" title={t('app.toolbar.fit')} onClick={fit}>
        {Math.round(zoom * 100)}%
      </button>
      <button type="button" data-testid="zoom-in" title={t('app.toolbar.zoomIn')} aria-label={t('app.toolbar.zoomIn')} onClick={() => press(1)}>
        +
      </button>
      <span className="fit-anchor">
        <button type="button" data-testid="fit" title={t('app.toolbar.fit')} aria-label={t('app.toolbar.fit')} onClick={fit}>
          ⤢
        </button>
        {hint && (
          <span className="fit-hint" role="status" data-testid="fit-hint">
            {t('app.toolbar.fitHint')}
            <button type="button" onClick={() => setHint(false)}>
              {t('app.toolbar.fitHintOk')}
            </button>
          </span>
        )}
      </span>
      <span className="toolbar-gap" />
      <button
        type="button"
        data-testid="wire-style"
        title={t(wireStyle === 'curve' ? 'app.toolbar.wiresCurve' : 'app.toolbar.wiresOrthogonal')}
        aria-label={t(wireStyle === 'curve' ? 'app.toolbar.wiresCurve' : 'app.toolbar.wiresOrthogonal')}
        onClick={() => setWireStyle(wireStyle === 'curve' ? 'orthogonal' : 'curve')}
      >
        {wireStyle === 'curve' ? '∿' : '⌐'}
      </button>
      </>
      )}
      <button type="button" data-testid="theme" title={t('app.toolbar.theme')} aria-label={t('app.toolbar.theme')} onClick={onTheme}>
        {theme === 'dark' ? '☾' : '☀'}
      </button>
    </div>
  );
}
