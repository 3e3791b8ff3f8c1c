// The remote of a narrow window in Live: chips for the breakers, appliances, power sources and
// circuit faults, as the core words them from each snapshot. A press does what a click on the
// board does, or sends the chip's engine command. The latest warning or error of the journal
// since the remote opened shows above the chips.
import { useEffect, useState } from 'react';
import type { DeckJson } from 'tarvel-core';

import { setMode } from '../../canvas/canvas_state';
import { useStore } from '../../canvas/store';
import type { LiveClick } from '../../engine/protocol';
import { t } from '../../i18n/messages';
import type { JournalEntry, Simulation } from '../simulation';

interface Props {
  simulation: Simulation;
  onClick(click: LiveClick): void;
}

export function LiveDeck({ simulation, onClick }: Props) {
  const { readings, log } = useStore(simulation.store);
  const [collapsed, setCollapsed] = useState(false);
  // Entries above info since the remote opened.
  const [openedAfter] = useState(() => simulation.store.get().log[0]?.id ?? 0);
  const latest: JournalEntry | undefined = log.find((e) => e.id > openedAfter && e.level !== 'info');
  useEffect(() => {
    simulation.setDeck(true);
    return () => simulation.setDeck(false);
  }, [simulation]);
  const deck: DeckJson | undefined = readings?.deck;

  if (collapsed) {
    return (
      <button type="button" className="deck-reopen" data-testid="deck-reopen" onClick={() => setCollapsed(false)}>
        {t('play.deck.title')}
      </button>
    );
  }
  return (
    <section className="live-deck" data-testid="live-deck" aria-label={t('play.deck.title')}>
      <header>
        <h2>{t('play.deck.title')}</h2>
        <button type="button" onClick={() => setMode('edit')}>
          {t('play.deck.edit')}
        </button>
        <button type="button" aria-label={t('play.deck.collapse')} title={t('play.deck.collapse')} onClick={() => setCollapsed(true)}>
          ▾
        </button>
      </header>
      <p className={`deck-latest${latest ? ` deck-latest-${latest.level}` : ''}`} data-testid="deck-latest">
        {latest ? latest.title : t('play.deck.hint')}
      </p>
      <div className="deck-sections">
        {deck?.sections.map((section) => (
          <div key={section.id} className="deck-section">
            <h3>{section.title}</h3>
            <div className="deck-chips">
              {section.chips.map((chip) => (
                <button
                  key={chip.id}
                  type="button"
                  className={`deck-chip deck-${chip.tone}`}
                  data-testid={`chip-${chip.id}`}
                  onClick={() => {
                    const press = chip.press;
                    if ('click' in press) onClick({ kind: press.click.kind, id: press.click.id });
                    else simulation.dispatch(press.command);
                  }}
                >
                  <span className="deck-chip-title">{chip.title}</span>
                  <span className="deck-chip-sub">{chip.sub}</span>
                  <span className="deck-chip-status">{chip.status}</span>
                </button>
              ))}
            </div>
          </div>
        ))}
      </div>
    </section>
  );
}
