// Opens a project file (picked or dropped) through the core's reader, or starts an empty project;
// a refused file shows the reader's reason, an accepted one opens on the board.
import { type DragEvent, useState } from 'react';

import type { Core } from '../core/core';
import { t } from '../i18n/messages';
import { readProjectFile } from './project_file';

interface Props {
  core: Core;
  lang: string;
  /** An accepted project, as its file's text. */
  onOpen(documentText: string): void;
}

export function OpenProjectPage({ core, lang, onOpen }: Props) {
  const [refusal, setRefusal] = useState<string | null>(null);
  const [dragging, setDragging] = useState(false);

  async function open(file: File) {
    const answer = await readProjectFile(core, file, lang);
    if (answer.ok) {
      setRefusal(null);
      onOpen(answer.text);
    } else {
      setRefusal(answer.error);
    }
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
        <button
          type="button"
          className="button"
          data-testid="new-project"
          onClick={() => onOpen(core.writeDocument(core.newDocument('', '')))}
        >
          {t('projects.page.new')}
        </button>
        <p>{t('projects.summary.dropHint')}</p>
      </section>
      {refusal && (
        <p role="alert" className="refusal" data-testid="refusal">
          {refusal}
        </p>
      )}
    </main>
  );
}
