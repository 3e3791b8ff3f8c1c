// The top bar's project tools: the link-project badges with "Make a copy", the version history of
// a server project, its sharing by link, and sending the project to another device by e-mail.
import { useEffect, useMemo, useState } from 'react';
import { createPortal } from 'react-dom';

import { useStore } from '../canvas/store';
import type { Core } from '../core/core';
import { intlLocale, t } from '../i18n/messages';
import { errorMessage, requestLanguage } from '../service/api';
import { handoffs, projects as projectsApi, shared as sharedApi } from '../service/endpoints';
import type { ProjectVersions } from '../service/project_stores';
import type { ProjectsStore } from '../service/projects';
import { editorDocument, projectsStore } from '../service/projects_client';
import { auth } from '../service/session_client';
import { boardSvg } from '../shell/board_miniature';
import { Dialog } from '../shell/Dialog';
import { useDismiss } from '../shell/dismiss';
import { confirm } from '../shell/dialogs';
import { navigate } from '../shell/router';
import './project_tools.css';

type Rec = Record<string, unknown>;
const isRecord = (v: unknown): v is Rec => typeof v === 'object' && v !== null && !Array.isArray(v);
function documentName(document: unknown): string {
  const meta = isRecord(document) && isRecord(document.meta) ? document.meta : {};
  return typeof meta.name === 'string' ? meta.name : '';
}
const message = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * Makes an own copy of the open link project: a signed-in person remixes it into the selected
 * organisation (or the one the service chose, which is then selected); a guest gets a local copy.
 * Then the copy's address. Answers the failure's text, or null.
 */
export async function makeCopy(projects: ProjectsStore): Promise<string | null> {
  const info = projects.get().shared;
  if (!info) return null;
  try {
    const session = auth.get();
    if (session.status === 'user' && session.org) {
      const copy = await sharedApi.remix(info.slug, session.org.slug);
      const id = String(copy.id);
      if (copy.org === session.org.slug) {
        await projects.refresh();
        await projects.open(id);
      } else {
        projects.rememberCurrent(copy.org, id);
        auth.selectOrg(copy.org);
      }
      navigate(`/app/${encodeURIComponent(id)}`);
      return null;
    }
    const document = JSON.parse(JSON.stringify(info.document)) as Rec;
    const meta = isRecord(document.meta) ? document.meta : {};
    document.meta = { ...meta, name: t('app.topBar.copyName', { name: typeof meta.name === 'string' ? meta.name : info.name }) };
    const id = await projects.create(document);
    navigate(id.startsWith('draft-') ? '/app' : `/app/${encodeURIComponent(id)}`);
    return null;
  } catch (error) {
    return t('app.topBar.copyFailed', { error: errorMessage(error) ?? message(error) });
  }
}

function Icon({ path }: { path: string }) {
  return (
    <svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d={path} />
    </svg>
  );
}

/** Everything the top bar shows about the project as stored: badges and the tools that need the service. */
export function ProjectTools({ core, lang, editMode }: { core: Core; lang: string; editMode: boolean }) {
  const store = projectsStore();
  if (!store) return null;
  return <Tools core={core} lang={lang} store={store} editMode={editMode} />;
}

function Tools({ core, lang, store, editMode }: { core: Core; lang: string; store: ProjectsStore; editMode: boolean }) {
  const state = useStore(store.state);
  const [open, setOpen] = useState<'history' | 'share' | 'handoff' | null>(null);
  const [copyFailure, setCopyFailure] = useState<string | null>(null);
  const ownServer = state.kind === 'server' && !state.shared && state.currentId !== null;

  return (
    <>
      {state.shared && (
        <>
          <span className="badge" data-testid="badge-shared">
            {t(state.shared.canEdit ? 'app.topBar.sharedEdit' : 'app.topBar.sharedView')}
          </span>
          <button type="button" data-testid="make-copy" title={copyFailure ?? undefined} onClick={() => void makeCopy(store).then(setCopyFailure)}>
            {t('app.topBar.makeCopy')}
          </button>
        </>
      )}
      {editMode && ownServer && (
        <button type="button" data-testid="history-open" title={t('app.topBar.history')} aria-label={t('app.topBar.history')} onClick={() => setOpen('history')}>
          <Icon path="M3 12a9 9 0 1 0 3-6.7L3 8M3 3v5h5M12 7v5l3 3" />
        </button>
      )}
      {ownServer && !state.readOnly && (
        <button type="button" data-testid="share-open" title={t('app.topBar.share')} aria-label={t('app.topBar.share')} onClick={() => setOpen(open === 'share' ? null : 'share')}>
          <Icon path="M4 12v7a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-7M16 6l-4-4-4 4M12 2v13" />
        </button>
      )}
      <button type="button" data-testid="handoff-open" title={t('app.topBar.handoff')} aria-label={t('app.topBar.handoff')} onClick={() => setOpen('handoff')}>
        <Icon path="M5 3h10a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H5zM19 8h2v12M9 18h2" />
      </button>
      {copyFailure && (
        <span className="badge badge-warn" role="alert">
          {copyFailure}
        </span>
      )}
      {/* Outside the top bar: its button styles are not theirs. */}
      {open === 'history' && createPortal(<HistoryDialog core={core} lang={lang} store={store} onClose={() => setOpen(null)} />, document.body)}
      {open === 'share' && createPortal(<SharePopover store={store} onClose={() => setOpen(null)} />, document.body)}
      {open === 'handoff' && createPortal(<HandoffDialog store={store} onClose={() => setOpen(null)} />, document.body)}
    </>
  );
}

function whenText(iso: string): string {
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return iso;
  return d.toLocaleString(intlLocale(), { day: 'numeric', month: 'long', hour: '2-digit', minute: '2-digit' });
}

/** The saved versions of the open server project; a picked one previews and can be restored. */
export function HistoryDialog({ core, lang, store, onClose }: { core: Core; lang: string; store: ProjectsStore; onClose(): void }) {
  const [list, setList] = useState<ProjectVersions | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [picked, setPicked] = useState<string | number | null>(null);
  const [preview, setPreview] = useState<unknown>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let gone = false;
    const storage = store.history();
    const id = store.get().currentId;
    if (!storage?.versions || id === null) return;
    // Pending changes are saved first: they are the newest version.
    void store
      .saveNow()
      .then(() => storage.versions?.(id))
      .then(
        (answer) => {
          if (!gone && answer) setList(answer);
        },
        (error: unknown) => !gone && setFailure(errorMessage(error) ?? message(error)),
      );
    return () => {
      gone = true;
    };
  }, [store]);

  useEffect(() => {
    let gone = false;
    setPreview(null);
    const storage = store.history();
    const id = store.get().currentId;
    if (picked === null || !storage?.version || id === null) return;
    storage.version(id, picked).then(
      (document) => !gone && setPreview(document),
      () => undefined,
    );
    return () => {
      gone = true;
    };
  }, [store, picked]);

  const drawing = useMemo(() => (preview ? boardSvg(core, preview, lang) : null), [core, lang, preview]);
  const pickedVersion = list?.versions.find((v) => v.id === picked);

  const restore = async () => {
    if (!pickedVersion) return;
    const yes = await confirm({
      title: t('projects.history.confirmRestore.title', { when: whenText(pickedVersion.savedAt) }),
      message: t('projects.history.confirmRestore.message'),
      confirmLabel: t('projects.history.confirmRestore.confirm'),
    });
    if (!yes) return;
    setBusy(true);
    const ok = await store.restoreVersion(pickedVersion.id);
    setBusy(false);
    if (ok) onClose();
    else setFailure(store.get().lastError);
  };

  return (
    <Dialog title={t('projects.history.title')} onClose={onClose} testId="history-dialog" wide>
      <div className="history">
        <ul className="history-list" aria-label={t('projects.history.title')}>
          {list?.versions.length === 0 && <li className="history-empty">{t('projects.history.empty')}</li>}
          {list?.versions.map((v) => (
            <li key={String(v.id)}>
              <button type="button" className="history-item" aria-pressed={v.id === picked} data-testid="history-version" onClick={() => setPicked(v.id)}>
                <span className="history-when">{whenText(v.savedAt)}</span>
                <span className="history-who">{v.savedBy ?? t('projects.history.unknownAuthor')}</span>
              </button>
            </li>
          ))}
          {list && list.hidden > 0 && <li className="history-empty">{t('projects.history.hidden', list.hidden)}</li>}
        </ul>
        <div className="history-preview">
          {drawing && (
            <svg
              className="history-thumb"
              viewBox={`0 0 ${drawing.width} ${drawing.height}`}
              preserveAspectRatio="xMidYMid meet"
              aria-hidden="true"
              dangerouslySetInnerHTML={{ __html: drawing.svg }}
            />
          )}
        </div>
      </div>
      {failure && (
        <p className="dialog-error" role="alert">
          {failure}
        </p>
      )}
      <div className="dialog-actions">
        <button type="button" className="button button-quiet" onClick={onClose}>
          {t('projects.history.close')}
        </button>
        <button type="button" className="button button-primary" data-testid="history-restore" disabled={!pickedVersion || busy} onClick={() => void restore()}>
          {t('projects.history.restore')}
        </button>
      </div>
    </Dialog>
  );
}

interface Sharing {
  visibility: 'private' | 'link';
  slug: string | null;
  canEdit: boolean;
}

function sharingOf(answer: unknown): Sharing {
  const r = isRecord(answer) ? answer : {};
  return {
    visibility: r.visibility === 'link' ? 'link' : 'private',
    slug: typeof r.public_slug === 'string' ? r.public_slug : null,
    canEdit: r.link_can_edit === true,
  };
}

async function copyText(text: string): Promise<void> {
  await navigator.clipboard.writeText(text);
}

/** Link access of the open server project: on or off, view or edit, the links, a new link. */
export function SharePopover({ store, onClose }: { store: ProjectsStore; onClose(): void }) {
  const [sharing, setSharing] = useState<Sharing | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [copied, setCopied] = useState<string | null>(null);
  const org = store.get().scope;
  const id = store.get().currentId;

  useEffect(() => {
    let gone = false;
    if (id === null) return;
    projectsApi.get(org, id).then(
      (answer) => !gone && setSharing(sharingOf(answer)),
      (error: unknown) => !gone && setFailure(errorMessage(error) ?? message(error)),
    );
    return () => {
      gone = true;
    };
  }, [org, id]);

  useDismiss(true, '.share-popover, [data-testid="share-open"], .shell-dialog', onClose);

  const change = async (next: { visibility: Sharing['visibility']; reissue?: boolean; can_edit?: boolean }) => {
    if (id === null) return;
    setFailure(null);
    try {
      setSharing(sharingOf(await projectsApi.setVisibility(org, id, { reissue: false, ...next })));
    } catch (error) {
      setFailure(t('projects.share.failed', { error: errorMessage(error) ?? message(error) }));
    }
  };

  const reissue = async () => {
    const yes = await confirm({
      title: t('projects.share.reissueConfirm.title'),
      message: t('projects.share.reissueConfirm.message'),
      confirmLabel: t('projects.share.reissueConfirm.confirm'),
      danger: true,
    });
    if (yes) await change({ visibility: 'link', reissue: true });
  };

  const link = sharing?.slug ? `${globalThis.location.origin}/p/${encodeURIComponent(sharing.slug)}` : '';
  const name = documentName(editorDocument.document()) || 'Tarvel';
  const embed = sharing?.slug
    ? `<iframe src="${globalThis.location.origin}/embed/${encodeURIComponent(sharing.slug)}" width="100%" height="480" loading="lazy" title="${name.replace(/"/g, '&quot;')}" style="border:0"></iframe>`
    : '';
  const copy = (what: string, text: string) =>
    copyText(text).then(
      () => setCopied(what),
      (error: unknown) => setFailure(message(error)),
    );
  const on = sharing?.visibility === 'link';

  return (
    <div className="share-popover" role="dialog" aria-label={t('projects.share.title')} data-testid="share-popover">
      <h2>{t('projects.share.title')}</h2>
      {!sharing && !failure && <p>{t('account.common.loading')}</p>}
      {sharing && (
        <>
          <label className="share-row">
            <input type="checkbox" checked={on} data-testid="share-link-toggle" onChange={(e) => void change({ visibility: e.target.checked ? 'link' : 'private' })} />
            <span>{t('projects.share.link')}</span>
          </label>
          {!on && <p className="share-note">{t('projects.share.private')}</p>}
          {on && (
            <>
              <div className="segmented share-access" role="radiogroup" aria-label={t('projects.share.access')}>
                <button type="button" role="radio" aria-checked={!sharing.canEdit} data-testid="share-view" onClick={() => void change({ visibility: 'link', can_edit: false })}>
                  {t('projects.share.canView')}
                </button>
                <button type="button" role="radio" aria-checked={sharing.canEdit} data-testid="share-edit" onClick={() => void change({ visibility: 'link', can_edit: true })}>
                  {t('projects.share.canEdit')}
                </button>
              </div>
              <input className="share-address" readOnly value={link} data-testid="share-address" onFocus={(e) => e.currentTarget.select()} />
              <div className="share-actions">
                <button type="button" data-testid="share-copy-link" onClick={() => void copy('link', link)}>
                  {copied === 'link' ? t('projects.share.copied') : t('projects.share.copyLink')}
                </button>
                <button type="button" onClick={() => void copy('copy', `${link}?copy=1`)}>
                  {copied === 'copy' ? t('projects.share.copied') : t('projects.share.copyCopyLink')}
                </button>
                <button type="button" onClick={() => void copy('embed', embed)}>
                  {copied === 'embed' ? t('projects.share.copied') : t('projects.share.copyEmbed')}
                </button>
                <button type="button" data-testid="share-reissue" onClick={() => void reissue()}>
                  {t('projects.share.reissue')}
                </button>
              </div>
            </>
          )}
        </>
      )}
      {failure && (
        <p className="dialog-error" role="alert">
          {failure}
        </p>
      )}
    </div>
  );
}

const emailShape = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** Sends a link to the project by e-mail: to the signed-in person's own address, or one typed. */
export function HandoffDialog({ store, onClose }: { store: ProjectsStore; onClose(): void }) {
  const session = useStore(auth.state);
  const signedIn = session.status === 'user' && session.user !== null;
  const [email, setEmail] = useState('');
  const [news, setNews] = useState(false);
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  const send = async () => {
    const typed = email.trim();
    if (!signedIn && (typed === '' || typed.length > 255 || !emailShape.test(typed))) {
      setFailure(t('play.handoff.badEmail'));
      return;
    }
    setSending(true);
    setFailure(null);
    try {
      const s = store.get();
      const document = editorDocument.document();
      const own = s.kind === 'server' && !s.shared && s.currentId !== null && !s.currentId.startsWith('draft-');
      // A project on the service travels by its id (saved first); anything else as the document.
      if (own) await store.saveNow();
      const answer = await handoffs.create({
        name: documentName(document),
        locale: requestLanguage(),
        ...(own ? { project: s.currentId ?? '' } : { document }),
        ...(signedIn ? {} : { email: typed, news }),
      });
      setSent(typeof answer?.email === 'string' ? answer.email : typed);
    } catch (error) {
      setFailure(t('play.handoff.failed', { error: errorMessage(error, { fields: 'first' }) ?? message(error) }));
    } finally {
      setSending(false);
    }
  };

  return (
    <Dialog title={t('play.handoff.title')} onClose={onClose} testId="handoff-dialog">
      {sent ? (
        <p data-testid="handoff-sent">{t('play.handoff.sent', { email: sent })}</p>
      ) : (
        <form
          className="handoff-form"
          noValidate
          onSubmit={(e) => {
            e.preventDefault();
            void send();
          }}
        >
          <p>{t('play.handoff.lead')}</p>
          {!signedIn && (
            <>
              <label className="handoff-field">
                <span>{t('play.handoff.email')}</span>
                <input type="email" maxLength={255} value={email} autoComplete="email" data-testid="handoff-email" onChange={(e) => setEmail(e.target.value)} />
              </label>
              <label className="handoff-news">
                <input type="checkbox" checked={news} onChange={(e) => setNews(e.target.checked)} />
                <span>{t('play.handoff.news')}</span>
              </label>
            </>
          )}
          {failure && (
            <p className="dialog-error" role="alert">
              {failure}
            </p>
          )}
          <div className="dialog-actions">
            <button type="submit" className="button button-primary" disabled={sending} data-testid="handoff-send">
              {sending ? t('play.handoff.sending') : t('play.handoff.send')}
            </button>
          </div>
        </form>
      )}
    </Dialog>
  );
}
