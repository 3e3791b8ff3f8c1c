// The application shell: loads the core, installs its message lookup, chooses the interface
// language, then shows the project opener and, once a project is open, its board.
import { useEffect, useState } from 'react';

import { type Core, loadCore } from '../core/core';
import { installMessages, startLocale } from '../i18n/messages';
import { BoardPage } from '../editor/BoardPage';
import { OpenProjectPage } from './OpenProjectPage';

interface Ready {
  core: Core;
  locale: string;
}

async function boot(): Promise<Ready> {
  const core = await loadCore();
  installMessages({ lookup: core.messages });
  const locale = await startLocale();
  return { core, locale };
}

export function App() {
  const [ready, setReady] = useState<Ready | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [project, setProject] = useState<string | null>(null);

  useEffect(() => {
    boot().then(setReady, (e: unknown) => {
      console.error('[shell]', e);
      setFailure(String(e));
    });
  }, []);

  if (failure) return <p role="alert">{failure}</p>;
  if (!ready) return <p aria-busy="true">…</p>;
  if (project !== null) {
    return (
      <BoardPage core={ready.core} lang={ready.locale} documentText={project} onOpen={setProject} onClose={() => setProject(null)} />
    );
  }
  return <OpenProjectPage core={ready.core} lang={ready.locale} onOpen={setProject} />;
}
