// The account corner of the top bar: "Sign in" for a guest, "Offline" when the service is away,
// else the person's letter avatar with a menu (organisations, sign-out, the version).
import { useCallback, useState } from 'react';

import { useStore } from '../canvas/store';
import { t } from '../i18n/messages';
import { goToAccount } from '../editor/account_offer';
import { auth } from '../service/session_client';
import { versionLabel } from './build_info';
import { useDismiss } from './dismiss';
import { currentRoute } from './router';

function hue(name: string): number {
  let h = 0;
  for (const ch of name) h = (h * 31 + (ch.codePointAt(0) ?? 0)) % 360;
  return h;
}

export function AccountMenu() {
  const session = useStore(auth.state);
  const [open, setOpen] = useState(false);
  const close = useCallback(() => setOpen(false), []);
  useDismiss(open, '.account-menu-wrap', close);

  if (session.status === 'offline') {
    return (
      <span className="badge" title={t('account.menu.offlineHint')} data-testid="account-offline">
        {t('account.menu.offline')}
      </span>
    );
  }
  if (session.status !== 'user' || !session.user) {
    return (
      <button
        type="button"
        className="account-sign-in"
        data-testid="account-sign-in"
        title={t('account.menu.signInHint')}
        // The local project on the board goes with the person into the account.
        onClick={() => goToAccount('login', currentRoute.get()?.name === 'editor')}
      >
        {t('account.common.signIn')}
      </button>
    );
  }
  const user = session.user;
  const letter = (user.name.trim()[0] ?? '?').toUpperCase();
  return (
    <span className="account-menu-wrap">
      <button
        type="button"
        className="account-avatar"
        data-testid="account-avatar"
        aria-haspopup="menu"
        aria-expanded={open}
        title={`${user.name} · ${session.org?.is_personal ? t('account.common.personalProjects') : (session.org?.name ?? '')}`}
        style={{ background: `hsl(${hue(user.name)} 55% 45%)` }}
        onClick={() => setOpen((o) => !o)}
      >
        {letter}
      </button>
      {open && (
        <div className="account-menu" role="menu" data-testid="account-menu">
          <div className="account-menu-who">
            <strong>{user.name}</strong>
            <span>{user.email}</span>
          </div>
          <div className="account-menu-title">{t('account.menu.organization')}</div>
          {session.orgs.map((o) => (
            <button
              key={o.slug}
              type="button"
              role="menuitemradio"
              aria-checked={o.slug === session.org?.slug}
              onClick={() => {
                setOpen(false);
                auth.selectOrg(o.slug);
              }}
            >
              <span>{o.is_personal ? t('account.common.personalProjects') : o.name}</span>
              <span className="account-menu-role">{t(`account.roles.${o.role}`)}</span>
            </button>
          ))}
          <hr />
          <button
            type="button"
            role="menuitem"
            data-testid="account-logout"
            onClick={() => {
              setOpen(false);
              void auth.logout().catch((error: unknown) => console.warn('session:', error));
            }}
          >
            {t('account.menu.logout')}
          </button>
          <div className="account-menu-version">{versionLabel()}</div>
        </div>
      )}
    </span>
  );
}
