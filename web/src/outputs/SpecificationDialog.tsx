// The parts list: the shopping list with prices (own prices typed here, catalog prices shown apart)
// and the table by device with its editable marks; copied as text, saved as CSV or XLSX. The core
// builds every line, name, total and file; prices and marks change through undoable commands.
import { useEffect, useMemo, useState } from 'react';
import type { SpecDeviceColumn, SpecDeviceRowModel, SpecLineModel, SpecModel } from 'tarvel-core';

import type { BoardCore } from '../canvas/board_core';
import { readPreference, useStore, writePreference } from '../canvas/store';
import type { Core } from '../core/core';
import { t } from '../i18n/messages';
import { Dialog } from '../shell/Dialog';
import { saveFile } from '../shell/save_file';

interface Props {
  core: Core;
  board: BoardCore;
  /** A refused command or a failed save, for the editor's toast. */
  onRefusal(reason: string): void;
  onClose(): void;
}

type Tab = 'purchase' | 'devices';
const tabKey = 'tarvel:spec-tab';
const columnsKey = 'tarvel:spec-columns';

function storedColumns(): unknown {
  try {
    return JSON.parse(readPreference(columnsKey) ?? 'null') as unknown;
  } catch {
    return null;
  }
}

export function SpecificationDialog({ core, board, onRefusal, onClose }: Props) {
  const version = useStore(board.sceneStore);
  const [tab, setTab] = useState<Tab>(() => (readPreference(tabKey) === 'devices' ? 'devices' : 'purchase'));
  const [columnsWanted, setColumnsWanted] = useState<unknown>(storedColumns);
  // The session's own document: an open project is never written out and read back for the list.
  const request = (extra: Record<string, unknown> = {}) => JSON.stringify({ tab, columns: columnsWanted ?? undefined, ...extra });
  const model = useMemo(
    () => JSON.parse(board.session.specModel(request())) as SpecModel | { error: string },
    // The model follows the document (its version) and the chosen columns.
    [core, board, version, columnsWanted],
  );
  const editableProject = useMemo(() => !(JSON.parse(board.session.state()) as { locked: boolean }).locked, [board, version]);
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 1500);
    return () => clearTimeout(timer);
  }, [copied]);

  const chooseTab = (next: Tab) => {
    setTab(next);
    writePreference(tabKey, next);
  };
  const run = (name: string, args: Record<string, unknown>) => {
    const answer = board.apply({ name, args });
    if (!answer.ok) onRefusal(answer.reason ?? '');
    return answer.ok;
  };

  if ('error' in model) {
    return (
      <Dialog title={t('labels.spec.title')} onClose={onClose} wide testId="spec">
        <p className="dialog-error">{model.error}</p>
      </Dialog>
    );
  }
  const download = (format: 'csv' | 'xlsx') => {
    const bytes = board.session.specExport(request({ format }));
    const type = format === 'csv' ? 'text/csv' : 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
    saveFile(`${model.fileName}.${format}`, bytes, type).catch((e: unknown) => onRefusal(e instanceof Error ? e.message : String(e)));
  };
  const copy = () => {
    const text = new TextDecoder().decode(board.session.specExport(request({ format: 'text', tab: 'purchase' })));
    // Clipboard failures are left silent.
    navigator.clipboard?.writeText(text).then(() => setCopied(true), () => undefined);
  };
  const choices = new Map(model.columnChoices.map((c) => [c.key, c]));
  const toggleColumn = (key: SpecDeviceColumn) => {
    // The core keeps the stored list in table order and reads anything odd as the defaults.
    const next = model.columns.includes(key) ? model.columns.filter((c) => c !== key) : [...model.columns, key];
    writePreference(columnsKey, JSON.stringify(next));
    setColumnsWanted(next);
  };

  return (
    <Dialog title={t('labels.spec.title')} onClose={onClose} wide testId="spec">
      <div className="outputs-bar">
        <div className="spec-tabs" role="tablist">
          {(['purchase', 'devices'] as Tab[]).map((key) => (
            <button key={key} type="button" role="tab" aria-selected={tab === key} className={tab === key ? 'active' : ''} data-testid={`spec-tab-${key}`} onClick={() => chooseTab(key)}>
              {t(`labels.spec.${key}`)}
            </button>
          ))}
        </div>
        <span className="spacer" />
        {tab === 'purchase' && (
          <button type="button" data-testid="spec-copy" disabled={model.empty} onClick={copy}>
            {copied ? t('labels.spec.copied') : t('labels.spec.copy')}
          </button>
        )}
        <button type="button" data-testid="spec-csv" disabled={model.empty} onClick={() => download('csv')}>
          {t('labels.spec.csv')}
        </button>
        <button type="button" data-testid="spec-xlsx" disabled={model.empty} onClick={() => download('xlsx')}>
          {t('labels.spec.xlsx')}
        </button>
      </div>
      {model.empty ? (
        <p className="outputs-empty" data-testid="spec-empty">
          {t('labels.spec.empty')}
        </p>
      ) : tab === 'purchase' ? (
        <PurchaseTable core={core} model={model} editable={editableProject} run={run} />
      ) : model.noDevices ? (
        <p className="outputs-empty">{t('labels.spec.noDevices')}</p>
      ) : (
        <>
          <div className="spec-chips" role="group">
            {model.columnChoices.map(({ key, title }) => (
              <button key={key} type="button" aria-pressed={model.columns.includes(key)} className={model.columns.includes(key) ? 'active' : ''} data-testid={`spec-chip-${key}`} onClick={() => toggleColumn(key)}>
                {title}
              </button>
            ))}
          </div>
          {model.devices.map((table) => (
            <table className="spec-table spec-devices" key={table.railId} data-rail={table.railId}>
              <caption>{table.title}</caption>
              <thead>
                <tr>
                  {model.columns.map((c) => (
                    <th key={c} scope="col" data-column={c}>
                      {choices.get(c)?.title}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {table.rows.map((row) => (
                  <tr key={`${row.deviceId}-${row.n}`} className={row.edited ? 'spec-edited' : undefined}>
                    {model.columns.map((c) => (
                      <td key={c}>
                        {choices.get(c)?.maxLength && editableProject ? (
                          <MarkField board={board} row={row} column={c} maxLength={choices.get(c)?.maxLength ?? 0} title={choices.get(c)?.title ?? ''} run={run} />
                        ) : (
                          String(row[c] ?? '')
                        )}
                      </td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          ))}
        </>
      )}
    </Dialog>
  );
}

/** A device's group or label text: written when the field is left or Enter is pressed. */
function MarkField({
  board,
  row,
  column,
  maxLength,
  title,
  run,
}: {
  board: BoardCore;
  row: SpecDeviceRowModel;
  column: SpecDeviceColumn;
  maxLength: number;
  title: string;
  run(name: string, args: Record<string, unknown>): boolean;
}) {
  const value = String(row[column] ?? '');
  const commit = (input: HTMLInputElement) => {
    const typed = input.value;
    if (typed === value) return;
    let ok: boolean;
    if (column === 'group') {
      ok = run('SetDeviceGroup', { deviceId: row.deviceId, group: typed });
    } else {
      // The core decides what the edit leaves of the label's own texts (an automatic text is no override).
      const answer = JSON.parse(board.session.specStickerEdit(JSON.stringify({ deviceId: row.deviceId, field: column, value: typed }))) as
        | { sticker: unknown }
        | { error: string };
      ok = 'sticker' in answer && run('SetStickers', { deviceIds: [row.deviceId], sticker: answer.sticker });
    }
    if (!ok) input.value = value;
  };
  return (
    <input
      key={value}
      className="spec-input"
      defaultValue={value}
      maxLength={maxLength}
      aria-label={title}
      data-testid={`spec-${column}-${row.deviceId}`}
      onBlur={(e) => commit(e.currentTarget)}
      onKeyDown={(e) => e.key === 'Enter' && e.currentTarget.blur()}
    />
  );
}

function PurchaseTable({ core, model, editable: canEdit, run }: { core: Core; model: SpecModel; editable: boolean; run(name: string, args: Record<string, unknown>): boolean }) {
  return (
    <table className="spec-table spec-purchase" data-testid="spec-purchase">
      <thead>
        <tr>
          <th scope="col">{t('labels.spec.purchaseColumns.name')}</th>
          <th scope="col">{t('labels.spec.purchaseColumns.quantity')}</th>
          <th scope="col">{t('labels.spec.purchaseColumns.price')}</th>
          <th scope="col">{t('labels.spec.purchaseColumns.sum')}</th>
          <th />
        </tr>
      </thead>
      {model.groups.map((group) => (
        <tbody key={group.section}>
          <tr className="spec-group">
            <th colSpan={5} scope="rowgroup">
              {group.title}
            </th>
          </tr>
          {model.lines.slice(group.first, group.first + group.count).map((line) => (
            <PurchaseRow key={line.key} core={core} line={line} editable={canEdit} run={run} />
          ))}
        </tbody>
      ))}
      <tfoot>
        <tr>
          <th scope="row">{t('labels.spec.total')}</th>
          <td />
          <td />
          <td data-testid="spec-total">{model.totals.amountText ?? '—'}</td>
          <td className="spec-unpriced">{model.totals.unpricedText ?? ''}</td>
        </tr>
      </tfoot>
    </table>
  );
}

function PurchaseRow({ core, line, editable: canEdit, run }: { core: Core; line: SpecLineModel; editable: boolean; run(name: string, args: Record<string, unknown>): boolean }) {
  const shown = line.unitPriceInput ?? '';
  // Text that is no price keeps its place with the reason until it is fixed or the field is left.
  const [error, setError] = useState<string | null>(null);
  /** False while the typed text is no price (the field keeps it, with the reason). */
  const commit = (input: HTMLInputElement, leaving: boolean): boolean => {
    const answer = JSON.parse(
      core.module.specPriceInput(JSON.stringify({ typed: input.value, hasOwnPrice: line.priceSource === 'manual', shownPrice: line.unitPrice })),
    ) as { action: 'none' | 'set' | 'clear'; price?: number; error?: string };
    if (answer.error && !leaving) {
      setError(answer.error);
      return false;
    }
    setError(null);
    if (answer.action === 'none') {
      input.value = shown;
      return true;
    }
    if (!run('SetSpecPrice', { key: line.key, price: answer.action === 'set' ? answer.price : null })) input.value = shown;
    return true;
  };
  return (
    <tr data-key={line.key}>
      <td>
        {line.name}
        {line.remark && <small className="spec-remark">{line.remark}</small>}
      </td>
      <td className="spec-number">{line.quantityText}</td>
      <td>
        {canEdit ? (
          <>
            <input
              key={shown}
            className={`spec-price${line.priceSource === 'catalog' ? ' spec-catalog' : ''}`}
            inputMode="decimal"
            defaultValue={shown}
            title={error ?? line.priceHint}
            aria-invalid={error !== null}
            data-testid={`spec-price-${line.key}`}
            onBlur={(e) => commit(e.currentTarget, true)}
            // Enter leaves the field, unless what it holds is no price.
            onKeyDown={(e) => e.key === 'Enter' && commit(e.currentTarget, false) && e.currentTarget.blur()}
            />
            {error && <small className="spec-price-error">{error}</small>}
          </>
        ) : (
          <span className={line.priceSource === 'catalog' ? 'spec-catalog' : undefined} title={line.priceHint}>
            {shown}
          </span>
        )}
      </td>
      <td className="spec-number">{line.totalText ?? ''}</td>
      <td>
        {line.buyUrl && (
          <a href={line.buyUrl} target="_blank" rel="noopener noreferrer">
            {t('labels.spec.buy')}
          </a>
        )}
      </td>
    </tr>
  );
}
