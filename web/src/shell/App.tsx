// The application shell: boots the client (core, language, stores, session and project storage),
// owns the route table's pages (each loaded lazily) and hosts the client-wide overlays: the dialog
// queue, the tooltip, the quick search and the newer-build notice.
import { lazy, type ReactNode, Suspense, useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';

import { useStore } from '../canvas/store';
import { type Core, loadCore } from '../core/core';
import { ConflictDialog } from '../editor/project_saving';
import { installMessages, startLocale, t } from '../i18n/messages';
import { startSession } from '../service/auth';
import { SharedProjectStore } from '../service/project_stores';
import { coreReader, editorDocument, localStorageUnreadable, localStore, startProjects } from '../service/projects_client';
import type { ProjectsStore } from '../service/projects';
import { auth, openStorage } from '../service/session_client';
import { appBuild, reloadForFailedChunk } from './build_info';
import { confirm } from './dialogs';
import { DialogHost } from './DialogHost';
import { loadFeatures } from './features';
import { openTemplateInAddress } from '../service/templates';
import { OpenProjectPage } from './OpenProjectPage';
import { QuickSearch } from './QuickSearch';
import { currentRoute, configureRouter, navigate, startRouter } from './router';
import { matchRoute, type Route, titleKeyOf } from './routes';
import { configureSite } from './site';
import { applyTheme, configureTheme } from './theme';
import { TooltipHost } from './TooltipHost';
import { UpdateBanner } from './UpdateBanner';
import './shell.css';

// A part of the client that fails to load was replaced by a newer build: reload once per build.
function reloadOnce(): void {
  let storage: Storage | null = null;
  try {
    storage = globalThis.sessionStorage;
  } catch {
    storage = null;
  }
  reloadForFailedChunk(storage, () => globalThis.location.reload());
}

function lazyPage<T>(load: () => Promise<T>) {
  return () =>
    load().catch((error: unknown) => {
      reloadOnce();
      throw error;
    });
}

const ProjectsPage = lazy(lazyPage(() => import('./ProjectsPage').then((m) => ({ default: m.ProjectsPage }))));
const BoardPage = lazy(lazyPage(() => import('../editor/BoardPage').then((m) => ({ default: m.BoardPage }))));
const SignInPage = lazy(lazyPage(() => import('./SignInPage')));
const PendingPage = lazy(lazyPage(() => import('./PendingPage')));

interface Ready {
  core: Core;
  locale: string;
  projects: ProjectsStore;
}

/** The public site's address, a setting of the page (`<meta name="tarvel-site">`); none by default. */
function siteSetting(): string | null {
  const content = globalThis.document?.querySelector('meta[name="tarvel-site"]')?.getAttribute('content')?.trim();
  return content ? content : null;
}

async function boot(): Promise<Ready> {
  const core = await loadCore();
  installMessages({ lookup: core.messages });
  const locale = await startLocale();
  const projects = startProjects(core);
  configureTheme(core);
  applyTheme();
  const site = siteSetting();
  const localizePath = core.module.localizePath?.bind(core.module);
  configureSite({ ...(localizePath ? { localizePath } : {}), base: site ?? '' });
  configureRouter({ desktop: false, siteHome: site !== null ? `${site.replace(/\/$/, '')}${localizePath ? localizePath('/', locale) : '/'}` : null });

  const path = globalThis.location?.pathname ?? '/';
  if (path.startsWith('/embed/')) {
    await loadFeatures();
    return { core, locale, projects };
  }
  try {
    await startSession({
      auth,
      loadFeatures: () => loadFeatures(),
      initStorage: (state) => openStorage(core, projects, state),
      askSignIn: () =>
        confirm({
          title: t('account.auth.sessionLost.title'),
          message: t('account.auth.sessionLost.message'),
          confirmLabel: t('account.auth.sessionLost.signIn'),
          cancelLabel: t('account.auth.sessionLost.later'),
        }),
      goToSignIn: () => {
        const l = globalThis.location;
        navigate(`/login?next=${encodeURIComponent(l.pathname + l.search)}`);
      },
      events: globalThis.window,
    });
  } catch (error) {
    console.warn('session:', error);
    if (projects.get().generation === 0) await projects.init(localStore(core));
  }
  // The editor's address names a project: open it when it is not the one storage opened.
  const editorId = matchRoute({ path, search: '', hash: '' });
  const id = editorId?.name === 'editor' ? editorId.params.id : undefined;
  if (id && id !== projects.get().currentId) {
    await projects.open(id, { skipSave: true }).catch((error: unknown) => console.warn('projects:', error));
  }
  // `?template=ID` on the editor's address starts a new project from that template.
  if (editorId?.name === 'editor') await openTemplateInAddress(core, projects, locale);
  return { core, locale, projects };
}

export function App() {
  const [ready, setReady] = useState<Ready | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    const onChunkFailure = (e: Event) => {
      e.preventDefault();
      reloadOnce();
    };
    window.addEventListener('vite:preloadError', onChunkFailure);
    boot().then(
      (r) => {
        setReady(r);
      },
      (e: unknown) => {
        console.error('[shell]', e);
        setFailure(String(e));
      },
    );
    return () => window.removeEventListener('vite:preloadError', onChunkFailure);
  }, []);

  useEffect(() => {
    if (ready) return startRouter();
  }, [ready]);

  if (failure) return <p role="alert">{failure}</p>;
  if (!ready) return <p aria-busy="true">…</p>;
  return (
    <>
      {/* First, so that its Escape listener comes before any page's. */}
      <DialogHost />
      <Shell ready={ready} />
      <TooltipHost />
      <QuickSearch projects={ready.projects} />
      <UpdateBanner build={appBuild} />
    </>
  );
}

function Pending() {
  return <p className="route-pending" aria-busy="true" />;
}

function Shell({ ready }: { ready: Ready }) {
  const { core, locale, projects } = ready;
  const route = useStore(currentRoute);
  const shown = useStore(editorDocument.shown);
  // Only the current id: saving states must not re-render the board.
  const currentId = useSyncExternalStore(projects.state.subscribe, () => projects.get().currentId);
  const unreadable = useStore(localStorageUnreadable);
  const [refusal, setRefusal] = useState<string | null>(null);
  const editing = route?.name === 'editor';
  const routeId = editing ? route.params.id : undefined;
  const tried = useRef(new Set<string>());

  // The address names the current project; drafts and no project are /app alone.
  useEffect(() => {
    if (!editing) return;
    const path = currentId !== null && !currentId.startsWith('draft-') ? `/app/${encodeURIComponent(currentId)}` : '/app';
    if (globalThis.location.pathname !== path) history.replaceState(history.state, '', path + globalThis.location.search);
  }, [editing, currentId]);

  // Another project's address (back and forward): open it once; one that does not open gives way
  // to the current project's address.
  useEffect(() => {
    if (!routeId || routeId === projects.get().currentId || tried.current.has(routeId)) return;
    tried.current.add(routeId);
    void projects.open(routeId).then((ok) => {
      if (!ok) {
        const id = projects.get().currentId;
        history.replaceState(history.state, '', (id && !id.startsWith('draft-') ? `/app/${encodeURIComponent(id)}` : '/app') + globalThis.location.search);
      }
    });
  }, [routeId, projects]);

  const edit = useCallback((id: string) => {
    navigate(id.startsWith('draft-') ? '/app' : `/app/${encodeURIComponent(id)}`);
  }, []);
  // An opened file or a new project becomes a stored project, and the editor shows it.
  const openText = useCallback(
    (text: string) => {
      const answer = core.readText(text, locale);
      if (!answer.ok) return;
      projects.create(answer.document).then(
        (id) => {
          setRefusal(null);
          edit(id);
        },
        (error: unknown) => setRefusal(error instanceof Error ? error.message : String(error)),
      );
    },
    [core, locale, projects, edit],
  );
  const close = useCallback(() => navigate('/'), []);

  let page: ReactNode = null;
  if (route) {
    switch (route.name) {
      case 'home':
        page = <OpenProjectPage core={core} lang={locale} onOpen={openText} />;
        break;
      case 'projects':
        page = <ProjectsPage core={core} lang={locale} projects={projects} onEdit={edit} onOpenText={openText} />;
        break;
      case 'editor':
        page = shown ? <BoardPage key={shown.serial} core={core} lang={locale} documentText={JSON.stringify(shown.document)} onOpen={openText} onClose={close} /> : null;
        break;
      case 'shared':
        page = (
          <SharedProject core={core} projects={projects} slug={route.params.slug ?? ''} route={route}>
            {shown && <BoardPage key={shown.serial} core={core} lang={locale} documentText={JSON.stringify(shown.document)} onOpen={openText} onClose={close} />}
          </SharedProject>
        );
        break;
      case 'login':
      case 'register':
        page = <SignInPage mode={route.name} query={route.query} />;
        break;
      default:
        page = <PendingPage titleKey={titleKeyOf(route.name)} />;
    }
  }

  return (
    <>
      <Suspense fallback={<Pending />}>{page}</Suspense>
      {(refusal || unreadable) && (
        <p role="alert" className="store-notice" data-testid="store-notice">
          {refusal ?? t('projects.store.storageUnreadable')}
        </p>
      )}
      <ConflictDialog />
    </>
  );
}

type SharedState = { kind: 'loading' } | { kind: 'ready' } | { kind: 'failed'; message: string };

/** A project opened by link: loaded by its slug, shown in the editor until the address leaves it. */
function SharedProject({ core, projects, slug, route, children }: { core: Core; projects: ProjectsStore; slug: string; route: Route; children: ReactNode }) {
  const [state, setState] = useState<SharedState>({ kind: 'loading' });
  const copy = route.query.get('copy') === '1';

  useEffect(() => {
    let gone = false;
    setState({ kind: 'loading' });
    const store = new SharedProjectStore(slug, coreReader(core));
    store.load().then(
      async (info) => {
        if (gone) return;
        await projects.viewShared(info, store);
        if (gone) return;
        document.title = `${info.name} · Tarvel`;
        setState({ kind: 'ready' });
        if (copy) {
          const { makeCopy } = await import('../editor/project_tools');
          await makeCopy(projects);
        }
      },
      (error: unknown) => {
        if (gone) return;
        const status = (error as { status?: number }).status;
        const message =
          status === 404
            ? t('app.editor.shared.notFound')
            : typeof status === 'number'
              ? t('app.editor.shared.serverDown')
              : error instanceof Error && error.message
                ? error.message
                : t('app.editor.shared.failed');
        setState({ kind: 'failed', message });
      },
    );
    return () => {
      gone = true;
      document.title = t(titleKeyOf(currentRoute.get()?.name ?? null));
      void projects.leaveShared();
    };
    // The copy query is read once per opened link.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [core, projects, slug]);

  if (state.kind === 'failed') {
    return (
      <main className="opener" data-testid="shared-failed">
        <p className="refusal">{state.message}</p>
        <p>
          <a
            href="/projects"
            onClick={(e) => {
              e.preventDefault();
              navigate('/projects');
            }}
          >
            {t('app.editor.shared.toProjects')}
          </a>
        </p>
      </main>
    );
  }
  return state.kind === 'ready' ? <>{children}</> : <Pending />;
}
