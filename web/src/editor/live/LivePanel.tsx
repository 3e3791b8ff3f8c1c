// The Live side panel, in the inspector's place: the grid's voltage, the sun and clouds, injected
// faults and the journal. What it offers comes from the core (LivePanelJson), what it reads from
// the engine after every snapshot; each control only sends the engine command it stands for.
import { useEffect, useMemo, useState } from 'react';
import type { LivePanelJson } from 'tarvel-core';

import { useStore } from '../../canvas/store';
import { t } from '../../i18n/messages';
import type { Simulation } from '../simulation';

interface Props {
  model: LivePanelJson;
  simulation: Simulation;
}

export function LivePanel({ model, simulation }: Props) {
  return (
    <aside className="side-panel live-panel" data-testid="live-panel">
      {model.grids.map((grid) => (
        <GridVoltage key={grid.id} grid={grid} voltage={model.voltage} simulation={simulation} />
      ))}
      {model.solar.length > 0 && <SolarSky strings={model.solar} simulation={simulation} />}
      <FaultsPanel model={model} simulation={simulation} />
      <EventLog simulation={simulation} />
    </aside>
  );
}

const phaseNames = ['L1', 'L2', 'L3'] as const;

function GridVoltage({
  grid,
  voltage,
  simulation,
}: {
  grid: LivePanelJson['grids'][number];
  voltage: LivePanelJson['voltage'];
  simulation: Simulation;
}) {
  const { generation } = useStore(simulation.store);
  // What was sent, per phase: the engine starts every run at the grid's nominal voltage.
  const nominal = useMemo(() => phaseNames.map(() => grid.nominalV), [grid.nominalV]);
  const [stored, setStored] = useState<number[]>(nominal);
  const [phase, setPhase] = useState<number | null>(null);
  const [dragging, setDragging] = useState<number | null>(null);
  useEffect(() => {
    setStored(nominal);
    setPhase(null);
  }, [generation, nominal]);

  const threePhase = grid.phases === 3;
  const shown = dragging ?? (phase === null ? stored[0] : stored[phase]);
  const send = (value: number) => {
    setDragging(null);
    if (phase === null || !threePhase) {
      simulation.dispatch({ type: 'source.voltage', target: grid.id, value });
      setStored(phaseNames.map(() => value));
    } else {
      simulation.dispatch({ type: 'source.voltage', target: grid.id, phase: phaseNames[phase], value });
      setStored((s) => s.map((v, i) => (i === phase ? value : v)));
    }
  };
  return (
    <section className="live-block" data-testid={`grid-voltage-${grid.id}`}>
      <h3>
        {grid.title}
        <span
          className={`live-value${shown < voltage.normal[0] || shown > voltage.normal[1] ? ' danger' : ''}`}
          data-testid="grid-voltage-value"
        >
          {t('simulation.units.V', { v: shown })}
        </span>
      </h3>
      {threePhase && (
        <div className="segmented small" role="group">
          <button type="button" aria-pressed={phase === null} onClick={() => setPhase(null)}>
            {t('simulation.gridVoltage.all')}
          </button>
          {phaseNames.map((name, i) => (
            <button key={name} type="button" aria-pressed={phase === i} data-testid={`phase-${name}`} onClick={() => setPhase(i)}>
              {name} · {stored[i]}
            </button>
          ))}
        </div>
      )}
      <input
        type="range"
        min={voltage.min}
        max={voltage.max}
        step={voltage.step}
        value={Math.min(voltage.max, Math.max(voltage.min, shown))}
        aria-label={grid.title}
        onChange={(e) => setDragging(Number(e.currentTarget.value))}
        onPointerUp={(e) => send(Number(e.currentTarget.value))}
        onKeyUp={(e) => send(Number(e.currentTarget.value))}
      />
      <div className="live-buttons">
        {voltage.presets.map((v) => (
          <button key={v} type="button" onClick={() => send(v)}>
            {v}
          </button>
        ))}
        {threePhase && phase !== null && (
          <button type="button" className="danger" data-testid="phase-loss" onClick={() => send(0)}>
            {t('simulation.gridVoltage.loss')}
          </button>
        )}
      </div>
    </section>
  );
}

/** hh:mm of a time of day in seconds. */
function clockOfDay(s: number): string {
  const day = ((Math.floor(s / 60) % 1440) + 1440) % 1440;
  return `${String(Math.floor(day / 60)).padStart(2, '0')}:${String(day % 60).padStart(2, '0')}`;
}

function SolarSky({ strings, simulation }: { strings: string[]; simulation: Simulation }) {
  const { readings, generation } = useStore(simulation.store);
  const timeS = readings?.timeS ?? 0;
  // The time of day chosen and the simulation time it was chosen at: the sun moves on with the clock.
  const [chosen, setChosen] = useState({ daytimeS: 43_200, atS: 0 });
  const [dragTime, setDragTime] = useState<number | null>(null);
  const [clouds, setClouds] = useState<number | null>(null);
  useEffect(() => {
    setChosen({ daytimeS: 43_200, atS: 0 });
    setClouds(null);
  }, [generation]);
  // A clock that went back (a restart) takes the clouds from the engine again.
  const [lastTime, setLastTime] = useState(0);
  useEffect(() => {
    if (timeS < lastTime) setClouds(null);
    setLastTime(timeS);
  }, [timeS, lastTime]);

  const daytime = dragTime ?? chosen.daytimeS + Math.max(0, timeS - chosen.atS);
  // Releasing a slider (pointer or key) sends its value.
  const sendTime = (v: number) => {
    setDragTime(null);
    setChosen({ daytimeS: v, atS: timeS });
    simulation.dispatch({ type: 'solar.time', value: v });
  };
  const sendClouds = (v: number) => {
    setClouds(v);
    for (const id of strings) simulation.dispatch({ type: 'solar.clouds', target: id, value: v });
  };
  const cloudShown = clouds ?? readings?.cloudPercent ?? 0;
  return (
    <section className="live-block" data-testid="solar-sky">
      <h3>{t('simulation.solar.title')}</h3>
      <label className="live-row">
        <span>{t('simulation.solar.time')}</span>
        <span className="live-value">{clockOfDay(daytime)}</span>
      </label>
      <input
        type="range"
        min={0}
        max={85_500}
        step={900}
        value={Math.min(85_500, Math.floor((((daytime % 86_400) + 86_400) % 86_400) / 900) * 900)}
        aria-label={t('simulation.solar.time')}
        onChange={(e) => setDragTime(Number(e.currentTarget.value))}
        onPointerUp={(e) => sendTime(Number(e.currentTarget.value))}
        onKeyUp={(e) => sendTime(Number(e.currentTarget.value))}
      />
      <label className="live-row">
        <span>{t('simulation.solar.clouds')}</span>
        <span className="live-value">{t('simulation.units.percent', { v: Math.round(cloudShown) })}</span>
      </label>
      <input
        type="range"
        min={0}
        max={100}
        step={5}
        value={Math.round(cloudShown / 5) * 5}
        aria-label={t('simulation.solar.clouds')}
        onChange={(e) => setClouds(Number(e.currentTarget.value))}
        onPointerUp={(e) => sendClouds(Number(e.currentTarget.value))}
        onKeyUp={(e) => sendClouds(Number(e.currentTarget.value))}
      />
      {readings?.solarNow && <p className="live-note">{readings.solarNow}</p>}
    </section>
  );
}

function FaultsPanel({ model, simulation }: Props) {
  const { readings } = useStore(simulation.store);
  const [appliance, setAppliance] = useState(model.appliances[0]?.id ?? '');
  const [line, setLine] = useState(model.lines[0]?.id ?? '');
  const [surgeTarget, setSurgeTarget] = useState(model.surgeTargets[0]?.id ?? '');
  const leaking = readings?.leaking ?? [];
  const nameOf = (id: string) => model.appliances.find((a) => a.id === id)?.name ?? id;
  const lineFault = readings?.faults[line];
  return (
    <section className="live-block" data-testid="faults">
      <h3>{t('simulation.faults.title')}</h3>
      {model.appliances.length > 0 && (
        <div className="live-fault">
          <h4>{t('simulation.faults.leakage')}</h4>
          <select value={appliance} aria-label={t('simulation.faults.appliance')} onChange={(e) => setAppliance(e.currentTarget.value)}>
            {model.appliances.map((a) => (
              <option key={a.id} value={a.id}>
                {a.name}
              </option>
            ))}
          </select>
          <div className="live-buttons">
            {model.leakMa.map((ma) => (
              <button key={ma} type="button" onClick={() => simulation.dispatch({ type: 'fault.leakage', target: appliance, value: ma })}>
                {t('simulation.units.mA', { v: ma })}
              </button>
            ))}
            <button
              type="button"
              title={t('simulation.faults.clear')}
              aria-label={t('simulation.faults.clear')}
              onClick={() => simulation.dispatch({ type: 'fault.leakage', target: appliance, value: 0 })}
            >
              ✕
            </button>
          </div>
          {leaking.length > 0 ? (
            <ul className="live-list" data-testid="leaking">
              <li className="live-list-title">{t('simulation.faults.leaking')}</li>
              {leaking.map((l) => (
                <li key={l.id}>
                  {nameOf(l.id)} · {t('simulation.units.mA', { v: l.ma })}
                  <button
                    type="button"
                    title={t('simulation.faults.clear')}
                    aria-label={t('simulation.faults.clear')}
                    onClick={() => simulation.dispatch({ type: 'fault.leakage', target: l.id, value: 0 })}
                  >
                    ✕
                  </button>
                </li>
              ))}
            </ul>
          ) : (
            <p className="live-note">{t('simulation.faults.rcdNote')}</p>
          )}
        </div>
      )}
      {model.lines.length > 0 && (
        <div className="live-fault">
          <h4>{t('simulation.faults.line')}</h4>
          <select value={line} aria-label={t('simulation.faults.lineChoice')} onChange={(e) => setLine(e.currentTarget.value)}>
            {model.lines.map((l) => (
              <option key={l.id} value={l.id}>
                {l.name}
              </option>
            ))}
          </select>
          <div className="live-buttons">
            <button
              type="button"
              className={lineFault === 'short' ? 'active danger' : 'danger'}
              data-testid="fault-short"
              onClick={() => simulation.dispatch({ type: 'fault.short', target: line })}
            >
              {t('simulation.faults.short')}
            </button>
            <button
              type="button"
              className={lineFault === 'arc' ? 'active' : ''}
              onClick={() => simulation.dispatch({ type: 'fault.arc', target: line })}
            >
              {t('simulation.faults.arc')}
            </button>
            {lineFault && (
              <button
                type="button"
                title={t('simulation.faults.clear')}
                aria-label={t('simulation.faults.clear')}
                data-testid="fault-clear"
                onClick={() => simulation.dispatch({ type: 'fault.clear', target: line })}
              >
                ✕
              </button>
            )}
          </div>
          <p className="live-note">{t('simulation.faults.arcNote')}</p>
        </div>
      )}
      {model.surgeTargets.length > 0 && (
        <div className="live-fault">
          <h4>{t('simulation.faults.surge')}</h4>
          {model.surgeTargets.length > 1 && (
            <select value={surgeTarget} aria-label={t('simulation.faults.surgeTarget')} onChange={(e) => setSurgeTarget(e.currentTarget.value)}>
              {model.surgeTargets.map((s) => (
                <option key={s.id} value={s.id}>
                  {s.name}
                </option>
              ))}
            </select>
          )}
          <div className="live-buttons">
            {model.surges.map(({ ka, cause }) => (
              <button
                key={ka}
                type="button"
                title={cause}
                onClick={() => simulation.dispatch({ type: 'source.surge', target: surgeTarget, value: ka })}
              >
                {t('simulation.units.kA', { v: ka })}
              </button>
            ))}
          </div>
          <p className="live-note">{t('simulation.faults.surgeNote')}</p>
        </div>
      )}
    </section>
  );
}

export function EventLog({ simulation }: { simulation: Simulation }) {
  const { log } = useStore(simulation.store);
  return (
    <section className="live-block event-log" data-testid="event-log">
      <h3>
        {t('simulation.eventLog.title')}
        {log.length > 0 && (
          <button type="button" className="link" title={t('simulation.eventLog.clearTitle')} onClick={() => simulation.clearLog()}>
            {t('simulation.eventLog.clear')}
          </button>
        )}
      </h3>
      {log.length === 0 ? (
        <p className="live-note">{t('simulation.eventLog.empty')}</p>
      ) : (
        <ol className="journal">
          {log.map((e) => (
            <li key={e.id} className={`journal-${e.level}`} data-testid="journal-entry">
              <span className="journal-time">{e.clock}</span>
              <strong>{e.title}</strong>
              {e.detail && <p>{e.detail}</p>}
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}
