// The energy lab: the run's conditions (duration, appliances, outage schedule, a scenario on top),
// energy prices and saved variants, then the current scheme and every variant run one after the
// other on a worker each, with progress and Cancel. What the results show (the comparison with its
// best cells, the charts in pixels, the tables and the events) is the core's; this page draws it.
import { type PointerEvent, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { LabChartJson, LabComparisonJson, LabResultsInstance, LabTablesJson, LivePanelJson } from 'tarvel-core';

import type { BoardCore } from '../canvas/board_core';
import { useStore } from '../canvas/store';
import type { Core } from '../core/core';
import { t } from '../i18n/messages';
import { Dialog } from '../shell/Dialog';
import { parseTyped } from '../editor/inspector/field_input';
import { adaptedConfig, LabCancelledError, runLab } from './lab_client';
import type { LabConfig } from './protocol';

interface Props {
  core: Core;
  board: BoardCore;
  /** A refused command's reason, shown by the editor's toast. */
  onRefusal(reason: string): void;
  onClose(): void;
}

interface LabDocument {
  appliances?: { id: string }[];
  scenarios?: { id: string; name: string }[];
  variants?: { id: string; name: string; document: unknown }[];
  meta?: { prices?: Prices };
}

interface Prices {
  gridPerKwh?: number;
  fuelPerL?: number;
  exportPerKwh?: number;
  netMetering?: boolean;
}

/** The outage form as the user edits it; it yields an outage only when enabled with hours off. */
interface OutageForm {
  enabled: boolean;
  gridId: string;
  firstAt: string; // hh:mm
  hoursOff: string;
  hoursOn: string;
}

const durations: { value: LabConfig['durationS']; label: () => string }[] = [
  { value: 3600, label: () => t('simulation.lab.hours', { n: 1 }) },
  { value: 21600, label: () => t('simulation.lab.hours', { n: 6 }) },
  { value: 86400, label: () => t('simulation.lab.oneDay') },
  { value: 604800, label: () => t('simulation.lab.week') },
];

function clockOf(seconds: number): string {
  const m = Math.floor(seconds / 60);
  return `${String(Math.floor(m / 60) % 24).padStart(2, '0')}:${String(m % 60).padStart(2, '0')}`;
}

function secondsOf(clock: string): number {
  const [h, m] = clock.split(':').map(Number);
  return ((h || 0) * 60 + (m || 0)) * 60;
}

function outageOf(form: OutageForm): LabConfig['outage'] {
  const off = parseTyped(form.hoursOff);
  const on = parseTyped(form.hoursOn);
  if (!form.enabled || !form.gridId || off === null || off <= 0) return null;
  return { gridId: form.gridId, firstAtS: secondsOf(form.firstAt), offS: off * 3600, onS: Math.max(0, on ?? 0) * 3600 };
}

interface Progress {
  label: string;
  share: number;
  index: number;
  count: number;
}

export function LabDialog({ core, board, onRefusal, onClose }: Props) {
  const version = useStore(board.sceneStore);
  const doc = useMemo(() => JSON.parse(board.session.document()) as LabDocument, [board, version]);
  const panel = useMemo(() => JSON.parse(board.session.livePanel()) as LivePanelJson, [board, version]);
  const start = useMemo(() => {
    const answer = JSON.parse(core.module.labDefaultConfig(board.session.document())) as { config: LabConfig } | { error: string };
    return 'config' in answer ? answer.config : null;
    // The starting configuration is read once, when the dialog opens.
  }, []);

  const [durationS, setDurationS] = useState<LabConfig['durationS']>(start?.durationS ?? 86400);
  const [appliancesOn, setAppliancesOn] = useState<string[]>(start?.appliancesOn ?? []);
  const [outage, setOutage] = useState<OutageForm>(() => ({
    enabled: !!start?.outage,
    gridId: start?.outage?.gridId ?? panel.grids[0]?.id ?? '',
    firstAt: clockOf(start?.outage?.firstAtS ?? 28800),
    hoursOff: String((start?.outage?.offS ?? 14400) / 3600),
    hoursOn: String((start?.outage?.onS ?? 14400) / 3600),
  }));
  const [scenarioId, setScenarioId] = useState<string | null>(null);
  const config: LabConfig = { durationS, appliancesOn, outage: outageOf(outage), scenarioId, seed: 1 };

  // The finished runs live in the core; `runs` counts them so views re-read.
  const [results, setResults] = useState<LabResultsInstance | null>(null);
  useEffect(() => {
    const instance = new core.module.LabResults();
    setResults(instance);
    return () => instance.delete();
  }, [core]);
  const [runs, setRuns] = useState(0);
  const [selected, setSelected] = useState(0);
  const [progress, setProgress] = useState<Progress | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const abort = useRef<AbortController | null>(null);
  useEffect(() => () => abort.current?.abort(), []);

  const run = useCallback(async () => {
    if (!results || progress) return;
    const controller = new AbortController();
    abort.current = controller;
    results.clear();
    setRuns(0);
    setSelected(0);
    setFailure(null);
    const current = JSON.parse(board.session.document()) as LabDocument;
    // A variant whose configuration cannot be adapted is a failed column, not a failed comparison.
    const queue: { label: string; doc: unknown; cfg: LabConfig; error?: string }[] = [
      { label: t('simulation.lab.currentScheme'), doc: current, cfg: config },
    ];
    for (const v of current.variants ?? []) {
      try {
        queue.push({ label: v.name, doc: v.document, cfg: adaptedConfig(core.module, config, current, v.document) });
      } catch (e) {
        queue.push({ label: v.name, doc: v.document, cfg: config, error: e instanceof Error ? e.message : String(e) });
      }
    }
    try {
      for (let i = 0; i < queue.length; ++i) {
        const entry = queue[i];
        setProgress({ label: entry.label, share: 0, index: i, count: queue.length });
        const began = performance.now();
        let record: Record<string, unknown>;
        try {
          if (entry.error) throw new Error(entry.error);
          const result = await runLab(entry.doc, entry.cfg, {
            signal: controller.signal,
            onProgress: (share) => setProgress({ label: entry.label, share, index: i, count: queue.length }),
          });
          // The final snapshot is not shown; the core need not read it again.
          const report = { ...result.report, snapshot: null };
          record = { report, summary: result.summary };
        } catch (e) {
          if (e instanceof LabCancelledError) throw e;
          record = { error: e instanceof Error && e.message ? e.message : t('simulation.lab.failed') };
          if (i === 0) setFailure(record.error as string);
        }
        results.add(JSON.stringify({ label: entry.label, doc: entry.doc, cfg: entry.cfg, ms: performance.now() - began, ...record }));
        setRuns(i + 1);
      }
    } catch (e) {
      // Cancelling ends the run and the rest of the queue without a word.
      if (!(e instanceof LabCancelledError)) setFailure(e instanceof Error ? e.message : t('simulation.lab.failed'));
    } finally {
      abort.current = null;
      setProgress(null);
    }
  }, [board, config, core, progress, results]);

  const apply = (name: string, args: Record<string, unknown>) => {
    const answer = board.apply({ name, args });
    if (!answer.ok) onRefusal(answer.reason ?? '');
    return answer.ok;
  };

  const comparison = useMemo(
    () => (results && runs > 0 ? (JSON.parse(results.comparison()) as LabComparisonJson) : null),
    [results, runs],
  );

  return (
    <Dialog title={t('simulation.lab.title')} onClose={onClose} wide testId="lab">
      <p className="lab-subtitle">{t('simulation.lab.subtitle')}</p>
      <div className="lab-setup">
        <fieldset className="lab-group">
          <legend>{t('simulation.lab.duration')}</legend>
          <div className="lab-segments" role="radiogroup" aria-label={t('simulation.lab.duration')}>
            {durations.map((d) => (
              <button
                type="button"
                key={d.value}
                role="radio"
                aria-checked={durationS === d.value}
                className={durationS === d.value ? 'active' : ''}
                onClick={() => setDurationS(d.value)}
              >
                {d.label()}
              </button>
            ))}
          </div>
          {doc.scenarios && doc.scenarios.length > 0 && (
            <label className="lab-field">
              {t('simulation.lab.scenario')}
              <select value={scenarioId ?? ''} onChange={(e) => setScenarioId(e.currentTarget.value || null)} data-testid="lab-scenario">
                <option value="">{t('simulation.lab.noScenario')}</option>
                {doc.scenarios.map((s) => (
                  <option key={s.id} value={s.id}>
                    {s.name}
                  </option>
                ))}
              </select>
            </label>
          )}
        </fieldset>
        {panel.appliances.length > 0 && (
          <fieldset className="lab-group">
            <legend>{t('simulation.lab.appliances')}</legend>
            <div className="lab-checks">
              {panel.appliances.map((a) => (
                <label key={a.id}>
                  <input
                    type="checkbox"
                    checked={appliancesOn.includes(a.id)}
                    onChange={(e) => {
                      const on = e.currentTarget.checked;
                      setAppliancesOn((list) => (on ? [...list.filter((id) => id !== a.id), a.id] : list.filter((id) => id !== a.id)));
                    }}
                  />
                  {a.name}
                </label>
              ))}
            </div>
          </fieldset>
        )}
        {panel.grids.length > 0 && (
          <fieldset className="lab-group">
            <legend>
              <label>
                <input
                  type="checkbox"
                  data-testid="lab-outage"
                  checked={outage.enabled}
                  onChange={(e) => {
                    const enabled = e.currentTarget.checked;
                    setOutage((o) => ({ ...o, enabled }));
                  }}
                />
                {t('simulation.lab.outage')}
              </label>
            </legend>
            <div className="lab-row" aria-disabled={!outage.enabled}>
              {panel.grids.length > 1 && (
                <label className="lab-field">
                  {t('simulation.lab.outageGrid')}
                  <select value={outage.gridId} disabled={!outage.enabled} onChange={(e) => setOutage({ ...outage, gridId: e.currentTarget.value })}>
                    {panel.grids.map((g) => (
                      <option key={g.id} value={g.id}>
                        {g.title}
                      </option>
                    ))}
                  </select>
                </label>
              )}
              <label className="lab-field">
                {t('simulation.lab.firstOutage')}
                <input type="time" step={60} value={outage.firstAt} disabled={!outage.enabled} onChange={(e) => setOutage({ ...outage, firstAt: e.currentTarget.value })} />
              </label>
              <label className="lab-field">
                {t('simulation.lab.hoursOff')}
                <input inputMode="decimal" size={4} value={outage.hoursOff} disabled={!outage.enabled} onChange={(e) => setOutage({ ...outage, hoursOff: e.currentTarget.value })} />
              </label>
              <label className="lab-field">
                {t('simulation.lab.hoursOn')}
                <input inputMode="decimal" size={4} value={outage.hoursOn} disabled={!outage.enabled} onChange={(e) => setOutage({ ...outage, hoursOn: e.currentTarget.value })} />
              </label>
            </div>
          </fieldset>
        )}
        <PricesForm prices={doc.meta?.prices ?? {}} onApply={(prices) => apply('SetEnergyPrices', { prices })} />
        <VariantsForm variants={doc.variants ?? []} apply={apply} />
      </div>
      <div className="lab-actions">
        {progress ? (
          <>
            <div className="lab-progress" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(progress.share * 100)} data-testid="lab-progress">
              <span style={{ width: `${Math.round(((progress.index + progress.share) / progress.count) * 100)}%` }} />
            </div>
            <span className="lab-running">
              {t('simulation.lab.running')} {progress.label}
            </span>
            <button type="button" data-testid="lab-cancel" onClick={() => abort.current?.abort()}>
              {t('simulation.lab.cancel')}
            </button>
          </>
        ) : (
          <button type="button" className="primary" data-testid="lab-run" onClick={() => void run()}>
            {t('simulation.lab.run')}
          </button>
        )}
      </div>
      {failure && (
        <p className="dialog-error" role="alert">
          {failure}
        </p>
      )}
      {results && comparison && (
        <LabResultsView results={results} comparison={comparison} selected={Math.min(selected, runs - 1)} onSelect={setSelected} />
      )}
    </Dialog>
  );
}

/** Prices of energy and fuel: a field is stored when it leaves with a number, an emptied one removes it. */
function PricesForm({ prices, onApply }: { prices: Prices; onApply(prices: Prices): boolean }) {
  const fields: { key: 'gridPerKwh' | 'fuelPerL' | 'exportPerKwh'; label: string }[] = [
    { key: 'gridPerKwh', label: t('simulation.lab.pricePerKwh') },
    { key: 'fuelPerL', label: t('simulation.lab.pricePerLitre') },
    { key: 'exportPerKwh', label: t('simulation.lab.pricePerKwhExport') },
  ];
  const commit = (key: keyof Prices, text: string, input: HTMLInputElement) => {
    const value = parseTyped(text);
    const next: Prices = { ...prices };
    if (text.trim() === '') delete next[key];
    else if (value !== null) (next as Record<string, unknown>)[key] = value;
    else {
      input.value = prices[key] === undefined ? '' : String(prices[key]);
      return;
    }
    if ((next as Record<string, unknown>)[key] === (prices as Record<string, unknown>)[key]) return;
    if (!onApply(next)) input.value = prices[key] === undefined ? '' : String(prices[key]);
  };
  return (
    <fieldset className="lab-group">
      <legend>{t('simulation.lab.prices')}</legend>
      <div className="lab-row">
        {fields.map((f) => (
          <label className="lab-field" key={f.key}>
            {f.label}
            <input
              // A new document value replaces what the field shows.
              key={String(prices[f.key] ?? '')}
              inputMode="decimal"
              size={6}
              data-testid={`lab-price-${f.key}`}
              defaultValue={prices[f.key] === undefined ? '' : String(prices[f.key])}
              onBlur={(e) => commit(f.key, e.currentTarget.value, e.currentTarget)}
              onKeyDown={(e) => e.key === 'Enter' && e.currentTarget.blur()}
            />
          </label>
        ))}
        <label className="lab-check">
          <input type="checkbox" checked={!!prices.netMetering} onChange={(e) => onApply({ ...prices, netMetering: e.currentTarget.checked })} />
          {t('simulation.lab.netMetering')}
        </label>
      </div>
    </fieldset>
  );
}

function VariantsForm({
  variants,
  apply,
}: {
  variants: { id: string; name: string }[];
  apply(name: string, args: Record<string, unknown>): boolean;
}) {
  const defaultName = t('simulation.lab.variantName', { n: variants.length + 1 });
  const [name, setName] = useState(defaultName);
  useEffect(() => setName(defaultName), [defaultName]);
  const [opening, setOpening] = useState<{ id: string; name: string } | null>(null);
  return (
    <fieldset className="lab-group">
      <legend>{t('simulation.lab.variants')}</legend>
      {variants.length > 0 && (
        <ul className="lab-variants" data-testid="lab-variants">
          {variants.map((v) => (
            <li key={v.id}>
              <span>{v.name}</span>
              <button type="button" onClick={() => setOpening(v)}>
                {t('simulation.lab.openVariant')}
              </button>
              <button type="button" onClick={() => apply('RemoveVariant', { variantId: v.id })}>
                {t('simulation.lab.removeVariant')}
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="lab-row">
        <input value={name} maxLength={120} aria-label={t('simulation.lab.saveVariant')} data-testid="lab-variant-name" onChange={(e) => setName(e.currentTarget.value)} />
        <button
          type="button"
          data-testid="lab-save-variant"
          onClick={() => apply('SaveVariant', { name: name.trim() || defaultName, savedAt: new Date().toISOString() })}
        >
          {t('simulation.lab.saveVariant')}
        </button>
      </div>
      {opening && (
        <div className="lab-confirm" role="alertdialog" aria-label={t('simulation.lab.openVariantTitle', { name: opening.name })}>
          <strong>{t('simulation.lab.openVariantTitle', { name: opening.name })}</strong>
          <p>{t('simulation.lab.openVariantMessage')}</p>
          <button
            type="button"
            className="primary"
            onClick={() => {
              apply('OpenVariant', { variantId: opening.id });
              setOpening(null);
            }}
          >
            {t('simulation.lab.openVariant')}
          </button>
          <button type="button" onClick={() => setOpening(null)}>
            {t('simulation.lab.cancel')}
          </button>
        </div>
      )}
    </fieldset>
  );
}

function LabResultsView({
  results,
  comparison,
  selected,
  onSelect,
}: {
  results: LabResultsInstance;
  comparison: LabComparisonJson;
  selected: number;
  onSelect(run: number): void;
}) {
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(600);
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const observer = new ResizeObserver(() => setWidth(Math.round(element.clientWidth)));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const charts = useMemo(() => JSON.parse(results.charts(selected, width)) as LabChartJson[], [results, selected, width, comparison]);
  const tables = useMemo(() => JSON.parse(results.tables(selected)) as LabTablesJson, [results, selected, comparison]);
  return (
    <section className="lab-results" ref={box} data-testid="lab-results">
      <h3>{comparison.title}</h3>
      <table className="lab-compare">
        <thead>
          <tr>
            <th />
            {comparison.columns.map((c, i) => (
              <th key={i} scope="col">
                <button type="button" className={i === selected ? 'active' : ''} aria-pressed={i === selected} onClick={() => onSelect(i)}>
                  {c}
                </button>
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {comparison.rows.map((row) => (
            <tr key={row.key} data-row={row.key}>
              <th scope="row">{row.label}</th>
              {row.cells.map((cell, i) => (
                <td key={i} className={row.best === i ? 'lab-best' : undefined}>
                  {cell ?? '—'}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      {comparison.failures.map((f) => (
        <p key={f.column} className="dialog-error">
          {comparison.columns[f.column]}: {f.text}
        </p>
      ))}
      {charts.map((chart) => (
        <LabChart key={chart.key} chart={chart} />
      ))}
      {tables.failure ? (
        <p className="dialog-error">{tables.failure}</p>
      ) : (
        <>
          {[tables.sources, tables.appliances, tables.meters].map(
            (table) =>
              table && (
                <table className="lab-table" key={table.title}>
                  <caption>{table.title}</caption>
                  <thead>
                    <tr>
                      {table.head.map((h, i) => (
                        <th key={i} scope="col">
                          {h}
                        </th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {table.rows.map((row, r) => (
                      <tr key={r}>
                        {row.cells.map((cell, i) => (
                          <td key={i}>
                            {cell}
                            {i === 0 && row.critical && <span className="lab-critical">{tables.criticalTag}</span>}
                          </td>
                        ))}
                      </tr>
                    ))}
                  </tbody>
                </table>
              ),
          )}
          <h4>{tables.eventsTitle}</h4>
          {tables.noEvents ? (
            <p className="lab-note">{tables.noEvents}</p>
          ) : (
            <ol className="lab-events" data-testid="lab-events">
              {tables.events?.map((e, i) => (
                <li key={i} className={`lab-event-${e.level}`} title={e.detail || undefined}>
                  <time>{e.time}</time> {e.title}
                </li>
              ))}
            </ol>
          )}
          <p className="lab-note" data-testid="lab-ticks">
            {tables.ticks}
          </p>
        </>
      )}
    </section>
  );
}

/** One step chart as the core laid it out; pointing shows the nearest sample's values. */
function LabChart({ chart }: { chart: LabChartJson }) {
  const [pointed, setPointed] = useState<number | null>(null);
  const onMove = (e: PointerEvent<SVGSVGElement>) => {
    const x = e.clientX - e.currentTarget.getBoundingClientRect().left;
    let best = -1;
    let distance = Infinity;
    chart.samples.forEach((s, i) => {
      const d = Math.abs(s.x - x);
      if (d < distance) {
        distance = d;
        best = i;
      }
    });
    setPointed(best >= 0 ? best : null);
  };
  const sample = pointed === null ? null : chart.samples[pointed];
  const { plot } = chart;
  return (
    <figure className="lab-chart" data-chart={chart.key}>
      <figcaption>{chart.title}</figcaption>
      <svg width={chart.width} height={chart.height} onPointerMove={onMove} onPointerLeave={() => setPointed(null)}>
        {chart.shading.map((s, i) => (
          <g key={i} className="lab-shade">
            <rect x={s.x0} y={plot.top} width={Math.max(0, s.x1 - s.x0)} height={plot.bottom - plot.top} />
            <text x={s.x0 + 3} y={plot.top + 10}>
              {s.label}
            </text>
          </g>
        ))}
        {chart.grid.map((g, i) => (
          <g key={i} className="lab-grid">
            <line x1={plot.left} x2={plot.right} y1={g.y} y2={g.y} />
            <text x={plot.left - 4} y={g.y + 3} textAnchor="end">
              {g.label}
            </text>
          </g>
        ))}
        {chart.ticks.map((tick, i) => (
          <text key={i} className="lab-tick" x={tick.x} y={chart.height - 6} textAnchor="middle">
            {tick.label}
          </text>
        ))}
        {chart.series.map((s, i) => (
          <g key={i} className={`lab-series lab-series-${i}`}>
            <path d={s.path} />
            <text x={plot.right + 6} y={s.end.y + 4}>
              {s.end.text}
            </text>
          </g>
        ))}
        {sample && <line className="lab-pointer" x1={sample.x} x2={sample.x} y1={plot.top} y2={plot.bottom} />}
      </svg>
      {sample && (
        <div className="lab-readout" style={{ left: Math.min(sample.x + 8, chart.width - 160) }} data-testid="lab-readout">
          <strong>{sample.time}</strong>
          {chart.series.map((s, i) => (
            <span key={i} className={`lab-series-${i}`}>
              {s.name}: {sample.values[i]}
            </span>
          ))}
        </div>
      )}
    </figure>
  );
}
