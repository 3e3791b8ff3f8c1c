// The notice that a newer web build is out: checked every 10 minutes and when the page becomes
// visible (never for a `dev` build, not while hidden, not after one was found).
import { useEffect, useState } from 'react';

import { t } from '../i18n/messages';
import { appBuild, checkWebVersion } from './build_info';

const everyMs = 600000;

export function UpdateBanner({ build = appBuild }: { build?: string }) {
  const [newer, setNewer] = useState(false);
  const [closed, setClosed] = useState(false);

  useEffect(() => {
    if (build === 'dev' || closed) return;
    let found = false;
    let stopped = false;
    const check = async () => {
      if (found || stopped || document.visibilityState === 'hidden') return;
      const served = await checkWebVersion();
      if (!stopped && served !== null && served !== build) {
        found = true;
        setNewer(true);
      }
    };
    void check();
    const timer = setInterval(() => void check(), everyMs);
    const onVisible = () => void check();
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      stopped = true;
      clearInterval(timer);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [build, closed]);

  if (!newer || closed) return null;
  return (
    <div className="update-banner" role="status" data-testid="update-banner">
      <span>{t('app.version.newer')}</span>
      <button type="button" className="button button-primary" onClick={() => globalThis.location.reload()}>
        {t('app.version.reload')}
      </button>
      <button type="button" className="button" onClick={() => setClosed(true)}>
        {t('app.version.later')}
      </button>
    </div>
  );
}
