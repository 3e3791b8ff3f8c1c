// The scenario timeline in Live: choose a scenario (or free play), start it again, and see its
// events as marks on a track that fills with the simulation's time; a click on the track or on a
// mark goes to that moment. The track's model (length, marks with tone and tooltip, the next
// event) is the core's.
import { useEffect, useMemo, useState } from 'react';
import type { LiveTextsInstance, TimelineJson } from 'tarvel-core';

import type { BoardCore } from '../../canvas/board_core';
import { useStore } from '../../canvas/store';
import type { Core } from '../../core/core';
import { t } from '../../i18n/messages';
import type { Simulation } from '../simulation';

interface ScenarioRecord {
  id: string;
  name: string;
  events: unknown[];
}

interface Props {
  core: Core;
  board: BoardCore;
  simulation: Simulation;
  onHide(): void;
}

export function ScenarioTimeline({ core, board, simulation, onHide }: Props) {
  const { readings, scenarioId } = useStore(simulation.store);
  const version = useStore(board.sceneStore);
  const scenarios = useMemo(
    () => ((JSON.parse(board.session.document()) as { scenarios?: ScenarioRecord[] }).scenarios ?? []),
    // The scenarios change with the document, whose version the scene store counts.
    [board, version],
  );
  const [texts, setTexts] = useState<LiveTextsInstance | null>(null);
  useEffect(() => {
    const instance = new core.module.LiveTexts();
    setTexts(instance);
    return () => instance.delete();
  }, [core]);
  useEffect(() => {
    texts?.setDocument(board.session.document());
  }, [texts, board, version]);
  // A scenario that no longer exists is left for free play.
  useEffect(() => {
    if (scenarioId && !scenarios.some((s) => s.id === scenarioId)) simulation.selectScenario(null);
  }, [scenarioId, scenarios, simulation]);

  const selected = scenarios.find((s) => s.id === scenarioId);
  const timeS = readings?.timeS ?? 0;
  const model: TimelineJson | null =
    selected && texts ? (JSON.parse(texts.timeline(JSON.stringify(selected.events), timeS, false)) as TimelineJson) : null;

  return (
    <section className="timeline" data-testid="timeline" aria-label={t('app.topBar.timeline')}>
      <div className="timeline-row">
        <select
          value={scenarioId ?? ''}
          aria-label={t('app.topBar.timeline')}
          data-testid="timeline-scenario"
          onChange={(e) => simulation.selectScenario(e.currentTarget.value || null)}
        >
          <option value="">{t('simulation.timeline.freePlay')}</option>
          {scenarios.map((s) => (
            <option key={s.id} value={s.id}>
              {s.name}
            </option>
          ))}
        </select>
        <button type="button" data-testid="timeline-restart" onClick={() => simulation.restart(0)}>
          {t('simulation.timeline.restart')}
        </button>
        <span className="spacer" />
        <button type="button" onClick={onHide}>
          {t('simulation.timeline.hide')}
        </button>
      </div>
      {scenarios.length === 0 && <p className="live-note">{t('simulation.timeline.empty')}</p>}
      {model && (
        <>
          <div
            className="timeline-track"
            data-testid="timeline-track"
            onClick={(e) => {
              const r = e.currentTarget.getBoundingClientRect();
              simulation.seek(((e.clientX - r.left) / r.width) * model.lengthS);
            }}
          >
            <div className="timeline-fill" style={{ width: `${Math.min(100, model.fill * 100)}%` }} />
            {model.marks.map((m) => (
              <button
                key={m.atS}
                type="button"
                className={`timeline-mark timeline-${m.tone}${m.passed ? ' passed' : ''}`}
                style={{ left: `${m.at * 100}%` }}
                title={m.tooltip}
                aria-label={m.tooltip}
                data-testid="timeline-mark"
                onClick={(e) => {
                  e.stopPropagation();
                  simulation.seek(m.atS);
                }}
              />
            ))}
          </div>
          <div className="timeline-under">
            <span data-testid="timeline-now">{model.now}</span>
            <span className="timeline-status" data-testid="timeline-status">
              {model.status}
            </span>
            <span>{model.length}</span>
          </div>
        </>
      )}
    </section>
  );
}
