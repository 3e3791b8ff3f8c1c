// The probes' cards in Live: what each probed device, circuit, wire or appliance reads now (V, A, W
// and the energy since it was set), with its earth note. The engine's worker reads them; a card's
// × takes its probe away.
import type { ProbeCardJson } from 'tarvel-core';

import { probesStore } from '../../canvas/canvas_state';
import { t } from '../../i18n/messages';

const readings: { key: keyof ProbeCardJson['texts']; unit: string }[] = [
  { key: 'v', unit: 'V' },
  { key: 'a', unit: 'A' },
  { key: 'w', unit: 'W' },
  { key: 'kwh', unit: 'kWh' },
];

export function ProbePanel({ cards }: { cards: ProbeCardJson[] }) {
  return (
    <div className="probe-panel" data-testid="probe-panel" aria-label={t('simulation.probes.title')}>
      {cards.length === 0 && <p className="probe-hint">{t('simulation.probes.hint')}</p>}
      {cards.map((card) => (
        <section key={`${card.kind}:${card.target}`} className="probe-card" data-testid="probe-card">
          <header>
            <strong title={card.name}>{card.name}</strong>
            <span className="probe-kind">{card.kindText}</span>
            <button
              type="button"
              aria-label={t('simulation.probes.remove')}
              title={t('simulation.probes.remove')}
              onClick={() => probesStore.set((list) => list.filter((p) => !(p.id === card.target && p.kind === card.kind)))}
            >
              ×
            </button>
          </header>
          <dl>
            {readings.map((r) => (
              <div key={r.key}>
                <dt>{r.unit}</dt>
                <dd data-reading={r.key}>{card.texts[r.key]}</dd>
              </div>
            ))}
          </dl>
          {card.note && <p className={`probe-note probe-note-${card.note.level}`}>{card.note.text}</p>}
          <p className="probe-since">{card.since}</p>
        </section>
      ))}
    </div>
  );
}
