// The design calculation of every circuit as the core works it out: one row per circuit, the rows
// a finding concerns marked by its level, and every figure's formula and inputs on hover.
import { useMemo } from 'react';
import type { CalculationValueJson, DesignCalculationsJson } from 'tarvel-core';

import { Dialog } from '../shell/Dialog';

interface Props {
  calculations: DesignCalculationsJson;
  onClose(): void;
}

/** "formula" and one "name: value" line per input, for a cell's tooltip. */
function explain(v: CalculationValueJson | undefined): string | undefined {
  if (!v) return undefined;
  const lines = [v.formula];
  for (const [k, value] of Object.entries(v.inputs)) lines.push(`${k}: ${typeof value === 'object' ? JSON.stringify(value) : String(value)}`);
  return lines.join('\n');
}

export function CalculationsDialog({ calculations, onClose }: Props) {
  const levels = useMemo(() => {
    // The worst level of the findings concerning each circuit.
    const rank = { error: 3, warning: 2, info: 1 } as const;
    const byLine = new Map<string, 'error' | 'warning' | 'info'>();
    if (!calculations.ok) return byLine;
    for (const f of calculations.findings) {
      for (const target of f.targets) {
        const was = byLine.get(target);
        if (!was || rank[f.level] > rank[was]) byLine.set(target, f.level);
      }
    }
    return byLine;
  }, [calculations]);

  if (!calculations.ok) {
    return (
      <Dialog title="" onClose={onClose} testId="calculations">
        <p className="dialog-error">{calculations.error}</p>
      </Dialog>
    );
  }
  return (
    <Dialog title={calculations.title} onClose={onClose} wide testId="calculations">
      <div className="calc-scroll">
        <table className="calc-table">
          <thead>
            <tr>
              {calculations.columns.map((c) => (
                <th key={c.key} scope="col">
                  {c.title}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {calculations.rows.map((row) => {
              const level = levels.get(row.line) ?? (row.device ? levels.get(row.device) : undefined);
              return (
                <tr key={row.line} className={`calc-${row.status}${level ? ` calc-finding-${level}` : ''}`} data-line={row.line}>
                  {calculations.columns.map((c, i) => (
                    <td key={c.key} title={explain(row.values[c.key])}>
                      {row.cells[i]}
                    </td>
                  ))}
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      {calculations.findings.length > 0 && (
        <ul className="calc-findings">
          {calculations.findings.map((f, i) => (
            <li key={i} className={`calc-finding-${f.level}`}>
              {f.message}
            </li>
          ))}
        </ul>
      )}
    </Dialog>
  );
}
