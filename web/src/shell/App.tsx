// The application shell: waits for the core, then shows the project opener.
import { useEffect, useState } from 'react';

import { type Core, loadCore } from '../core/core';
import { OpenProjectPage } from './OpenProjectPage';
import { pageLanguage } from './language';

export function App() {
  const [core, setCore] = useState<Core | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    loadCore().then(setCore, (e: unknown) => {
      console.error('[core]', e);
      setFailure(String(e));
    });
  }, []);

  if (failure) return <p role="alert">{failure}</p>;
  if (!core) return <p aria-busy="true">…</p>;
  return <OpenProjectPage core={core} lang={pageLanguage()} />;
}
