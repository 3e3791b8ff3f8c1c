// The inspector: what the core says about the selection, drawn row by row. Every value, option,
// text and action is the core's; this view only renders them and runs the actions. A field is one
// undo step per focus: focusing opens an edit session, leaving closes it.
import { type ReactNode, useEffect, useMemo, useRef, useState } from 'react';
import type { InspectorAction, InspectorJson, InspectorRow } from 'tarvel-core';

import type { BoardCore } from '../../canvas/board_core';
import { selectionStore } from '../../canvas/canvas_state';
import { useStore } from '../../canvas/store';
import { t } from '../../i18n/messages';
import { openSaveBlock, saveApplianceToMine } from '../palette/LibraryDialogs';
import { pickedBlankStore } from '../palette/picked_blank';
import { parseTyped, textCommitMs } from './field_input';

interface Props {
  board: BoardCore;
  /** The design check's findings as the core answered them (JSON), or "[]". */
  diagnostics: string;
  onRefusal(reason: string): void;
}

let editSerial = 0;

/** Runs an action; a typed value goes where the action binds it. False when refused. */
export function runInspectorAction(board: BoardCore, action: InspectorAction, typed: unknown, onRefusal: (r: string) => void): boolean {
  if ('view' in action) return false;
  if ('steps' in action) {
    if (!action.ok) {
      onRefusal(action.reason ?? '');
      return false;
    }
    const key = `steps-${++editSerial}`;
    board.session.beginEdit(key);
    let ok = true;
    for (const step of action.steps) {
      const answer = board.apply({ name: step.command, args: step.args });
      if (!answer.ok) {
        onRefusal(answer.reason ?? '');
        ok = false;
        break;
      }
    }
    board.session.endEdit(key);
    return ok;
  }
  if ('ok' in action && !action.ok) {
    onRefusal(action.reason ?? '');
    return false;
  }
  let args = action.args;
  if ('bind' in action) {
    args = structuredClone(action.args);
    let at: Record<string, unknown> = args;
    action.bind.slice(0, -1).forEach((k) => {
      if (typeof at[k] !== 'object' || at[k] === null) at[k] = {};
      at = at[k] as Record<string, unknown>;
    });
    const value = typeof typed === 'number' && action.scale ? typed * action.scale : typed;
    at[action.bind[action.bind.length - 1]] = value;
  }
  const answer = board.apply({ name: action.command, args });
  if (!answer.ok) onRefusal(answer.reason ?? '');
  return answer.ok;
}

export function InspectorPanel({ board, diagnostics, onRefusal }: Props) {
  const selection = useStore(selectionStore);
  const version = useStore(board.sceneStore);
  const blank = useStore(pickedBlankStore);
  const model = useMemo(() => {
    // The blank picked in the palette goes along: a rail offers to fill its free modules with it.
    const context = blank ? JSON.stringify({ findings: JSON.parse(diagnostics) as unknown, blank }) : diagnostics;
    return JSON.parse(board.session.inspector(JSON.stringify(selection), context)) as InspectorJson;
  }, [board, selection, diagnostics, version, blank]);
  const run = (action: InspectorAction, typed?: unknown) => runInspectorAction(board, action, typed, onRefusal);
  // Actions that open something of the page: saving the selection as a block, an appliance to
  // "My appliances" (straight away; the button says so for a moment).
  const onView = async (view: string): Promise<boolean> => {
    if (view === 'saveBlock') {
      openSaveBlock(board, onRefusal);
      return false;
    }
    if (view === 'saveToMine' && model.id) {
      const ok = await saveApplianceToMine(board, model.id);
      if (!ok) onRefusal(t('catalog.mine.errors.save'));
      return ok;
    }
    return false;
  };
  return (
    <aside className="inspector" data-testid="inspector" data-kind={model.kind}>
      {model.title && <h2 className="inspector-title">{model.title}</h2>}
      {model.rows.map((row, i) => (
        <Row key={`${model.kind}-${model.id ?? ''}-${i}`} row={row} board={board} run={run} onView={onView} />
      ))}
    </aside>
  );
}

function Labelled({ label, children, hint }: { label: string; children: ReactNode; hint?: string }) {
  return (
    <label className="inspector-row" title={hint}>
      <span className="inspector-label">{label}</span>
      {children}
    </label>
  );
}

/** A button that opens something of the page; a finished save reads "Saved" for 2.5 s. */
function ViewButton({ id, label, view, onView }: { id: string; label: string; view: string; onView(view: string): Promise<boolean> }) {
  const [saved, setSaved] = useState(false);
  useEffect(() => {
    if (!saved) return;
    const timer = window.setTimeout(() => setSaved(false), 2500);
    return () => window.clearTimeout(timer);
  }, [saved]);
  return (
    <button
      type="button"
      className="inspector-button"
      data-testid={`inspector-${id}`}
      onClick={() => void onView(view).then((ok) => ok && setSaved(true))}
    >
      {saved ? t('app.inspector.saved') : label}
    </button>
  );
}

interface RowProps {
  row: InspectorRow;
  board: BoardCore;
  run(action: InspectorAction, typed?: unknown): boolean;
  onView(view: string): Promise<boolean>;
}

function Row({ row, board, run, onView }: RowProps) {
  switch (row.type) {
    case 'text':
      return (
        <div className="inspector-row">
          <span className="inspector-label">{row.label}</span>
          <span className="inspector-value">{String(row.value ?? '')}</span>
        </div>
      );
    case 'note':
      return <p className={`inspector-note inspector-${row.tone}`}>{row.text}</p>;
    case 'list':
      return (
        <div className="inspector-row inspector-list">
          <span className="inspector-label">{row.label}</span>
          <ul>
            {row.items.map((item, i) => (
              <li key={i}>{item}</li>
            ))}
          </ul>
        </div>
      );
    case 'input':
      return (
        <Labelled label={row.label}>
          <TextField board={board} value={row.value} maxLength={row.maxLength} placeholder={row.placeholder} testId={row.id} onCommit={(v) => run(row.action, v)} />
        </Labelled>
      );
    case 'number':
      return (
        <Labelled label={row.label}>
          <NumberField board={board} value={row.value} min={row.min} max={row.max} testId={row.id} onCommit={(v) => run(row.action, v)} />
        </Labelled>
      );
    case 'check':
      return (
        <label className="inspector-row inspector-check">
          <input type="checkbox" checked={row.value} data-testid={`inspector-${row.id}`} onChange={(e) => run(row.action, e.currentTarget.checked)} />
          <span>{row.label}</span>
        </label>
      );
    case 'choice':
      return (
        <Labelled label={row.label} hint={row.hint}>
          <select
            value={row.mixed !== undefined ? '' : JSON.stringify(row.value)}
            data-testid={`inspector-${row.id}`}
            onChange={(e) => {
              const option = row.options.find((o) => JSON.stringify(o.value) === e.currentTarget.value);
              if (option) run(option.action);
            }}
          >
            {row.mixed !== undefined && <option value="">{row.mixed}</option>}
            {row.options.map((o) => (
              <option key={JSON.stringify(o.value)} value={JSON.stringify(o.value)} title={o.tooltip}>
                {o.label}
              </option>
            ))}
          </select>
        </Labelled>
      );
    case 'field':
      return (
        <Labelled label={row.unit ? `${row.label}, ${row.unit}` : row.label} hint={row.hint}>
          {row.input === 'choice' ? (
            <select
              value={JSON.stringify(row.value)}
              data-testid={`field-${row.path}`}
              className={row.custom ? 'inspector-custom' : undefined}
              onChange={(e) => run(row.action, JSON.parse(e.currentTarget.value) as unknown)}
            >
              {row.custom && row.customOption && <option value={JSON.stringify(row.value)}>{row.customOption}</option>}
              {(row.options ?? []).map((o) => (
                <option key={JSON.stringify(o.value)} value={JSON.stringify(o.value)}>
                  {o.label}
                </option>
              ))}
            </select>
          ) : (
            <NumberField board={board} value={Number(row.value)} min={row.min} max={row.max} testId={`field-${row.path}`} onCommit={(v) => run(row.action, v)} />
          )}
          {row.custom && row.customLabel && <span className="inspector-custom-mark">{row.customLabel}</span>}
        </Labelled>
      );
    case 'button':
      if ('view' in row.action) return <ViewButton id={row.id} label={row.label} view={row.action.view} onView={onView} />;
      return (
        <button
          type="button"
          className={`inspector-button${row.danger ? ' danger' : ''}`}
          data-testid={`inspector-${row.id}`}
          disabled={'ok' in row.action && !row.action.ok}
          title={'reason' in row.action ? row.action.reason : undefined}
          onClick={() => run(row.action)}
        >
          {row.label}
        </button>
      );
    case 'heating':
      return (
        <section className="inspector-heating">
          <h3>{row.title}</h3>
          <p className="inspector-note inspector-hint">{row.note}</p>
          <div className="inspector-row">
            <span className="inspector-label">{row.breaker.label}</span>
            <span className={row.breaker.good ? 'inspector-good' : 'inspector-bad'}>
              {row.breaker.advised} · {row.breaker.now}
            </span>
          </div>
          <div className="inspector-row">
            <span className="inspector-label">{row.cable.label}</span>
            <span className={row.cable.good === false ? 'inspector-bad' : 'inspector-good'}>
              {row.cable.advised}
              {row.cable.now ? ` · ${row.cable.now}` : ''}
            </span>
          </div>
          {row.cable.fit && <Row row={row.cable.fit} board={board} run={run} onView={onView} />}
          <div className="inspector-row">
            <span className="inspector-label">{row.rcd.label}</span>
            <span className={row.rcd.warning ? 'inspector-bad' : undefined}>
              {row.rcd.advised} {row.rcd.level}
            </span>
          </div>
          <ul className="inspector-needs">
            {row.needs.map((n, i) => (
              <li key={i} className={n.warning ? 'inspector-bad' : undefined}>
                {n.text}
              </li>
            ))}
          </ul>
        </section>
      );
    default:
      return null;
  }
}

/** Focus opens one edit session (one undo step for everything typed until the field is left). */
function useEditSession(board: BoardCore) {
  const key = useRef<string | null>(null);
  return {
    begin() {
      key.current = `field-${++editSerial}`;
      board.session.beginEdit(key.current);
    },
    end() {
      if (key.current) board.session.endEdit(key.current);
      key.current = null;
    },
  };
}

function TextField({
  board,
  value,
  maxLength,
  placeholder,
  testId,
  onCommit,
}: {
  board: BoardCore;
  value: string;
  maxLength: number;
  placeholder?: string;
  testId: string;
  onCommit(value: string): boolean;
}) {
  const edit = useEditSession(board);
  const [text, setText] = useState(value);
  const focused = useRef(false);
  const before = useRef(value);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // The document's value shows whenever the field is not being typed into.
  useEffect(() => {
    if (!focused.current) setText(value);
  }, [value]);
  const flush = (next: string) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    if (next !== value && !onCommit(next)) setText(value);
  };
  return (
    <input
      value={text}
      maxLength={maxLength}
      placeholder={placeholder}
      data-testid={`inspector-${testId}`}
      onFocus={() => {
        focused.current = true;
        before.current = value;
        edit.begin();
      }}
      onChange={(e) => {
        const next = e.currentTarget.value;
        setText(next);
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => flush(next), textCommitMs);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter') e.currentTarget.blur();
        if (e.key === 'Escape') {
          // The value from before the focus comes back, and is what stays.
          e.stopPropagation();
          setText(before.current);
          flush(before.current);
          e.currentTarget.blur();
        }
      }}
      onBlur={() => {
        flush(text);
        focused.current = false;
        edit.end();
      }}
    />
  );
}

function NumberField({
  board,
  value,
  min,
  max,
  testId,
  onCommit,
}: {
  board: BoardCore;
  value: number;
  min?: number;
  max?: number;
  testId: string;
  onCommit(value: number): boolean;
}) {
  const edit = useEditSession(board);
  const shown = Number.isFinite(value) ? String(value) : '';
  const [text, setText] = useState(shown);
  const focused = useRef(false);
  const before = useRef(shown);
  useEffect(() => {
    if (!focused.current) setText(shown);
  }, [shown]);
  const commit = (typed: string) => {
    const parsed = parseTyped(typed);
    // Empty or not a number: the current value shows again.
    if (parsed === null) {
      setText(shown);
      return;
    }
    if (parsed !== value && !onCommit(parsed)) setText(shown);
  };
  const pending = text !== shown;
  return (
    <input
      inputMode="decimal"
      value={text}
      className={pending ? 'inspector-pending' : undefined}
      title={pending && (min !== undefined || max !== undefined) ? `${min ?? ''} … ${max ?? ''}` : undefined}
      data-testid={`inspector-${testId}`}
      onFocus={() => {
        focused.current = true;
        before.current = shown;
        edit.begin();
      }}
      onChange={(e) => setText(e.currentTarget.value)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') commit(text);
        if (e.key === 'Escape') {
          e.stopPropagation();
          setText(before.current);
          commit(before.current);
          e.currentTarget.blur();
        }
      }}
      onBlur={() => {
        commit(text);
        focused.current = false;
        edit.end();
      }}
    />
  );
}
