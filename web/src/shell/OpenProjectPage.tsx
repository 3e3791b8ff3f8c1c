// Opens a project file (picked or dropped) through the core's reader and shows either the refusal
// or a summary of the board: rails with their devices and widths, and the sources.
import { type DragEvent, useState } from 'react';

import type { Core, DocumentSummary, ReadAnswer } from '../core/core';
import { loadAllCatalogues, t } from '../i18n/messages';

interface Props {
  core: Core;
  lang: string;
}

interface Opened {
  fileName: string;
  answer: ReadAnswer;
}

export function OpenProjectPage({ core, lang }: Props) {
  const [opened, setOpened] = useState<Opened | null>(null);
  const [dragging, setDragging] = useState(false);

  async function open(file: File) {
    let answer = await core.readFile(
      { size: file.size, bytes: async () => new Uint8Array(await file.arrayBuffer()) },
      file.name,
      lang,
    );
    // Default names written in another interface language read in this one; without all the
    // catalogues the relabelling is skipped, never the opening.
    if (answer.ok && (await loadAllCatalogues())) {
      const relabelled = core.localiseDefaultNames(answer.document);
      if (relabelled.changed && relabelled.document) {
        answer = { ok: true, document: relabelled.document, summary: core.summary(relabelled.document) };
      }
    }
    setOpened({ fileName: file.name, answer });
  }

  function onDrop(event: DragEvent) {
    event.preventDefault();
    setDragging(false);
    const file = event.dataTransfer.files[0];
    if (file) void open(file);
  }

  return (
    <main className="opener" lang={lang}>
      <h1>Tarvel</h1>
      <section
        className={dragging ? 'drop drop--active' : 'drop'}
        onDragOver={(e) => {
          e.preventDefault();
          setDragging(true);
        }}
        onDragLeave={() => setDragging(false)}
        onDrop={onDrop}
      >
        <label className="button">
          {t('projects.page.openFile')}
          <input
            type="file"
            accept=".json,application/json"
            data-testid="open-file"
            onChange={(e) => {
              const file = e.target.files?.[0];
              if (file) void open(file);
              e.target.value = '';
            }}
          />
        </label>
        <p>{t('projects.summary.dropHint')}</p>
      </section>
      {opened && !opened.answer.ok && (
        <p role="alert" className="refusal" data-testid="refusal">
          {opened.answer.error}
        </p>
      )}
      {opened && opened.answer.ok && <Summary summary={opened.answer.summary} />}
    </main>
  );
}

function Summary({ summary }: { summary: DocumentSummary }) {
  const c = summary.counts;
  return (
    <article className="summary" data-testid="summary">
      <h2>{summary.name}</h2>
      <p>
        {t(summary.phaseSystem === 'three' ? 'projects.summary.three' : 'projects.summary.single', {
          v: summary.nominalVoltageV,
        })}{' '}
        · {t('projects.summary.counts', { wires: c.wires, lines: c.lines, fixtures: c.fixtures, appliances: c.appliances })}
      </p>
      <h3>{t('projects.summary.sources')}</h3>
      <ul data-testid="sources">
        {summary.sources.map((s) => (
          <li key={s.id}>
            <code>{s.id}</code> {s.type} ({s.phases.join(', ')})
          </li>
        ))}
      </ul>
      {summary.rails.map((rail) => (
        <section key={rail.id} className="rail" data-testid="rail">
          <h3>
            {rail.name} — {t('projects.summary.modules', { used: rail.usedModules, total: rail.modules })}
          </h3>
          <table>
            <thead>
              <tr>
                <th>{t('projects.summary.device')}</th>
                <th>{t('projects.summary.kind')}</th>
                <th>{t('projects.summary.position')}</th>
                <th>{t('projects.summary.width')}</th>
                <th>{t('projects.summary.state')}</th>
              </tr>
            </thead>
            <tbody>
              {rail.devices.map((d) => (
                <tr key={d.id} data-testid="device">
                  <td>
                    <strong>{d.id.toUpperCase()}</strong> {d.label ?? ''}
                  </td>
                  <td>{d.kind}</td>
                  <td>{d.position}</td>
                  <td>{d.widthModules}</td>
                  <td>{d.state}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      ))}
    </article>
  );
}
