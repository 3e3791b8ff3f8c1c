// The scenario timeline in Live: choose a scenario (or free play), start it again, record one, name
// and save it, delete one, and see its events as marks on a track that fills with the simulation's
// time; a click on the track or on a mark goes to that moment. The track's model (length, marks with tone and tooltip, the next
// event) is the core's.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { LiveTextsInstance, ScenarioEventJson, SessionStateJson, TimelineJson } from 'tarvel-core';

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
  /** A refused command's reason, for the editor's toast. */
  onRefusal(reason: string): void;
  /** How much of the canvas's bottom the timeline covers (0 once gone). */
  onHeight?(height: number): void;
}

export function ScenarioTimeline({ core, board, simulation, onHide, onRefusal, onHeight }: Props) {
  const box = useRef<HTMLElement>(null);
  useEffect(() => {
    const element = box.current;
    if (!element || !onHeight) return;
    const observer = new ResizeObserver(() => onHeight(element.getBoundingClientRect().height));
    observer.observe(element);
    return () => {
      observer.disconnect();
      onHeight(0);
    };
  }, [onHeight]);
  const { readings, scenarioId, recording } = useStore(simulation.store);
  const version = useStore(board.sceneStore);
  const scenarios = useMemo(
    () => ((JSON.parse(board.session.document()) as { scenarios?: ScenarioRecord[] }).scenarios ?? []),
    // The scenarios change with the document, whose version the scene store counts.
    [board, version],
  );
  // Recording only where the events can be kept: never on a view-only project.
  const editable = useMemo(() => !(JSON.parse(board.session.state()) as SessionStateJson).locked, [board, version]);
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

  // After a recording with events: the name it is saved under.
  const [naming, setNaming] = useState<ScenarioEventJson[] | null>(null);
  const [removing, setRemoving] = useState<ScenarioRecord | null>(null);

  const selected = scenarios.find((s) => s.id === scenarioId);
  const timeS = readings?.timeS ?? 0;
  const shown = recording ?? selected?.events ?? null;
  const model: TimelineJson | null =
    shown && texts ? (JSON.parse(texts.timeline(JSON.stringify(shown), timeS, recording !== null)) as TimelineJson) : null;

  const stopRecording = () => {
    void simulation.stopRecording().then((events) => {
      // Nothing done, nothing to keep: no name is asked for.
      if (events.length > 0) setNaming(events);
    });
  };
  const save = (name: string, events: ScenarioEventJson[]) => {
    const answer = board.apply({ name: 'SaveScenario', args: { name, events } });
    if (!answer.ok) {
      onRefusal(answer.reason ?? '');
      return;
    }
    setNaming(null);
    // The engine plays the new scenario of the new document at once.
    simulation.setDocument(JSON.parse(board.session.document()), false);
    if (answer.id) simulation.selectScenario(answer.id);
  };
  const remove = (scenario: ScenarioRecord) => {
    setRemoving(null);
    const answer = board.apply({ name: 'RemoveScenario', args: { scenarioId: scenario.id } });
    if (!answer.ok) onRefusal(answer.reason ?? '');
  };

  return (
    <section ref={box} className="timeline" data-testid="timeline" aria-label={t('app.topBar.timeline')}>
      <div className="timeline-row">
        <select
          value={scenarioId ?? ''}
          aria-label={t('app.topBar.timeline')}
          data-testid="timeline-scenario"
          disabled={recording !== null}
          onChange={(e) => simulation.selectScenario(e.currentTarget.value || null)}
        >
          <option value="">{t('simulation.timeline.freePlay')}</option>
          {scenarios.map((s) => (
            <option key={s.id} value={s.id}>
              {s.name}
            </option>
          ))}
        </select>
        <button type="button" data-testid="timeline-restart" disabled={recording !== null} onClick={() => simulation.restart(0)}>
          {t('simulation.timeline.restart')}
        </button>
        {editable &&
          (recording ? (
            <button type="button" className="timeline-recording" data-testid="timeline-stop" onClick={stopRecording}>
              {t('simulation.timeline.stop')}
            </button>
          ) : (
            <button
              type="button"
              data-testid="timeline-record"
              disabled={naming !== null}
              onClick={() => {
                setNaming(null);
                simulation.startRecording();
              }}
            >
              <span className="timeline-dot" aria-hidden="true" />
              {t('simulation.timeline.record')}
            </button>
          ))}
        {editable && selected && !recording && (
          <button
            type="button"
            data-testid="timeline-remove"
            title={t('simulation.timeline.remove')}
            aria-label={t('simulation.timeline.remove')}
            onClick={() => setRemoving(selected)}
          >
            <svg width="14" height="14" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
              <path d="M4 7h16M10 11v6M14 11v6M6 7l1 13h10l1-13M9 7V4h6v3" />
            </svg>
          </button>
        )}
        <span className="spacer" />
        <button type="button" onClick={onHide}>
          {t('simulation.timeline.hide')}
        </button>
      </div>
      {naming && (
        <ScenarioName
          count={naming.length}
          defaultName={t('simulation.timeline.defaultName', { n: scenarios.length + 1 })}
          onSave={(name) => save(name, naming)}
          onCancel={() => setNaming(null)}
        />
      )}
      {removing && (
        <div className="timeline-confirm" role="alertdialog" aria-label={t('simulation.timeline.removeTitle', { name: removing.name })}>
          <strong>{t('simulation.timeline.removeTitle', { name: removing.name })}</strong>
          <span>{t('simulation.timeline.removeMessage', { keys: 'Ctrl+Z' })}</span>
          <button type="button" data-testid="timeline-remove-confirm" onClick={() => remove(removing)}>
            {t('simulation.timeline.remove')}
          </button>
          <button type="button" onClick={() => setRemoving(null)}>
            {t('simulation.timeline.cancel')}
          </button>
        </div>
      )}
      {scenarios.length === 0 && !recording && !naming && <p className="live-note">{t('simulation.timeline.empty')}</p>}
      {model && (
        <>
          <div
            className="timeline-track"
            data-testid="timeline-track"
            onClick={(e) => {
              if (recording) return;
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
                  if (!recording) simulation.seek(m.atS);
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

/** The name a recording is saved under: selected for typing; Enter saves, Escape cancels. */
export function ScenarioName({
  count,
  defaultName,
  onSave,
  onCancel,
}: {
  count: number;
  defaultName: string;
  onSave(name: string): void;
  onCancel(): void;
}) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.select(), []);
  const commit = () => onSave(field.current?.value.trim() || defaultName);
  return (
    <div className="timeline-row timeline-name">
      <input
        ref={field}
        defaultValue={defaultName}
        maxLength={120}
        data-testid="timeline-name"
        aria-label={t('simulation.timeline.save')}
        onKeyDown={(e) => {
          if (e.key === 'Enter') commit();
          if (e.key === 'Escape') {
            e.stopPropagation();
            onCancel();
          }
        }}
      />
      <span className="timeline-count">{t('simulation.timeline.events', count)}</span>
      <button type="button" data-testid="timeline-save" onClick={commit}>
        {t('simulation.timeline.save')}
      </button>
      <button type="button" onClick={onCancel}>
        {t('simulation.timeline.cancel')}
      </button>
    </div>
  );
}
