// Opens a project file (picked or dropped) through the core's reader and shows either the refusal
// or a summary of the board: rails with their devices and widths, and the sources.
import { type DragEvent, useState } from 'react';

import type { Core, DocumentSummary, ReadAnswer } from '../core/core';
import type { Language } from './language';
import { pageText } from './page_text';

interface Props {
  core: Core;
  lang: Language;
}

interface Opened {
  fileName: string;
  answer: ReadAnswer;
}

export function OpenProjectPage({ core, lang }: Props) {
  const text = pageText(lang);
  const [opened, setOpened] = useState<Opened | null>(null);
  const [dragging, setDragging] = useState(false);

  async function open(file: File) {
    const answer = await core.readFile(
      { size: file.size, bytes: async () => new Uint8Array(await file.arrayBuffer()) },
      file.name,
      lang,
    );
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
          {text.openFile}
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
        <p>{text.dropHint}</p>
      </section>
      {opened && !opened.answer.ok && (
        <p role="alert" className="refusal" data-testid="refusal">
          {opened.answer.error}
        </p>
      )}
      {opened && opened.answer.ok && <Summary summary={opened.answer.summary} lang={lang} />}
    </main>
  );
}

function Summary({ summary, lang }: { summary: DocumentSummary; lang: Language }) {
  const text = pageText(lang);
  return (
    <article className="summary" data-testid="summary">
      <h2>{summary.name}</h2>
      <p>
        {text.system(summary.phaseSystem, summary.nominalVoltageV)} · {text.counts(summary.counts)}
      </p>
      <h3>{text.sources}</h3>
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
            {rail.name} — {text.modules(rail.usedModules, rail.modules)}
          </h3>
          <table>
            <thead>
              <tr>
                <th>{text.device}</th>
                <th>{text.kind}</th>
                <th>{text.position}</th>
                <th>{text.width}</th>
                <th>{text.state}</th>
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
