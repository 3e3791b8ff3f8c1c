// The remote of a narrow window in Live: chips for the breakers, appliances, power sources and
// circuit faults, as the core words them from each snapshot. A press does what a click on the
// board does, or sends the chip's engine command. The latest warning or error of the journal
// since the remote opened shows above the chips and opens the journal sheet; a first visit is
// nudged to cut the power, and then a guest to keep the panel in an account.
import { useEffect, useRef, useState } from 'react';
import type { DeckJson } from 'tarvel-core';

import { setMode } from '../../canvas/canvas_state';
import { readPreference, useStore, writePreference } from '../../canvas/store';
import type { LiveClick } from '../../engine/protocol';
import { t } from '../../i18n/messages';
import { accountOffered, saveToAccount } from '../account_offer';
import type { JournalEntry, Simulation } from '../simulation';
import { EventLog } from './LivePanel';

interface Props {
  simulation: Simulation;
  onClick(click: LiveClick): void;
  /** The grid a nudge may offer to cut, when the board has one. */
  gridId?: string;
  /** How much of the canvas's bottom the open remote covers (0 collapsed or gone). */
  onHeight?(height: number): void;
}

/** After this long with the remote open, a first visit is nudged to cut the power. */
export const outageNudgeMs = 35_000;
const outageNudgeKey = 'tarvel:deck-nudge:outage';
/** How long after the power-cut nudge a guest is offered to keep the panel. */
export const saveNudgeMs = 12_000;
const saveNudgeKey = 'tarvel:deck-nudge:save';

export function LiveDeck({ simulation, onClick, gridId, onHeight }: Props) {
  const { readings, log } = useStore(simulation.store);
  const [collapsed, setCollapsed] = useState(false);
  const [journalOpen, setJournalOpen] = useState(false);
  // Entries above info since the remote opened.
  const [openedAfter] = useState(() => simulation.store.get().log[0]?.id ?? 0);
  const latest: JournalEntry | undefined = log.find((e) => e.id > openedAfter && e.level !== 'info');
  useEffect(() => {
    simulation.setDeck(true);
    return () => simulation.setDeck(false);
  }, [simulation]);
  const deck: DeckJson | undefined = readings?.deck;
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
  }, [collapsed, onHeight]);

  // Once per browser: a while after opening, with the grid on, the remote suggests a power cut;
  // a while after that one is done or skipped, a guest is offered to keep the panel in an account.
  const [nudge, setNudge] = useState<'outage' | 'save' | null>(null);
  const [outageOver, setOutageOver] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => {
      const skipped = !gridId || readPreference(outageNudgeKey) || simulation.store.get().readings?.available[gridId] === false;
      if (skipped) {
        setOutageOver(true);
        return;
      }
      writePreference(outageNudgeKey, 'shown');
      setNudge('outage');
    }, outageNudgeMs);
    return () => clearTimeout(timer);
  }, [gridId, simulation]);
  useEffect(() => {
    if (!outageOver) return;
    const timer = setTimeout(() => {
      if (!accountOffered() || readPreference(saveNudgeKey)) return;
      writePreference(saveNudgeKey, 'shown');
      setNudge('save');
    }, saveNudgeMs);
    return () => clearTimeout(timer);
  }, [outageOver]);
  const endNudge = () => {
    if (nudge === 'outage') setOutageOver(true);
    setNudge(null);
  };

  const journal = journalOpen && (
    <>
      <div className="sheet-scrim" onPointerDown={() => setJournalOpen(false)} />
      <div className="journal-sheet" role="dialog" aria-label={t('app.editor.log')} data-testid="journal-sheet">
        <header>
          <span className="spacer" />
          <button type="button" aria-label={t('app.toast.close')} title={t('app.toast.close')} onClick={() => setJournalOpen(false)}>
            ×
          </button>
        </header>
        <EventLog simulation={simulation} />
      </div>
    </>
  );

  if (collapsed) {
    return (
      <>
        <div className="deck-reopen">
          <button type="button" data-testid="deck-reopen" onClick={() => setCollapsed(false)}>
            {t('play.deck.title')}
          </button>
          <button type="button" data-testid="deck-journal" onClick={() => setJournalOpen(true)}>
            {t('app.editor.log')}
          </button>
        </div>
        {journal}
      </>
    );
  }
  return (
    <section ref={box} className="live-deck" data-testid="live-deck" aria-label={t('play.deck.title')}>
      <header>
        <h2>{t('play.deck.title')}</h2>
        <button type="button" onClick={() => setMode('edit')}>
          {t('play.deck.edit')}
        </button>
        <button type="button" aria-label={t('play.deck.collapse')} title={t('play.deck.collapse')} onClick={() => setCollapsed(true)}>
          ▾
        </button>
      </header>
      {nudge === 'outage' && gridId && (
        <p className="deck-nudge" data-testid="deck-nudge">
          {t('play.deck.nudge.outage')}
          <button
            type="button"
            onClick={() => {
              simulation.dispatch({ type: 'source.availability', target: gridId, value: false });
              endNudge();
            }}
          >
            {t('play.deck.cutGrid')}
          </button>
          <button type="button" className="deck-nudge-close" aria-label={t('app.toast.close')} onClick={endNudge}>
            ×
          </button>
        </p>
      )}
      {nudge === 'save' && (
        <p className="deck-nudge" data-testid="deck-nudge-save">
          {t('play.deck.nudge.save')}
          <button type="button" onClick={saveToAccount}>
            {t('account.menu.saveToAccount')}
          </button>
          <button type="button" className="deck-nudge-close" aria-label={t('app.toast.close')} onClick={endNudge}>
            ×
          </button>
        </p>
      )}
      {latest ? (
        <button type="button" className={`deck-latest deck-latest-${latest.level}`} data-testid="deck-latest" onClick={() => setJournalOpen(true)}>
          {latest.title}
        </button>
      ) : (
        <p className="deck-latest" data-testid="deck-latest">
          {t('play.deck.hint')}
        </p>
      )}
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
      {journal}
    </section>
  );
}
