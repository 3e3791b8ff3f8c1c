// The application shell: loads the core, installs its message lookup, chooses the interface
// language and starts project storage; then shows the project opener, the projects list under
// /projects or, under /app, the board of the current project, saved a short pause after every change.
import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';

import { useStore } from '../canvas/store';
import { type Core, loadCore } from '../core/core';
import { BoardPage } from '../editor/BoardPage';
import { ConflictDialog } from '../editor/project_saving';
import { installMessages, startLocale, t } from '../i18n/messages';
import { editorDocument, localStorageUnreadable, localStore, startingStorage, startProjects } from '../service/projects_client';
import type { ProjectsStore } from '../service/projects';
import { openTemplateInAddress } from '../service/templates';
import { OpenProjectPage } from './OpenProjectPage';
import { ProjectsPage } from './ProjectsPage';

interface Ready {
  core: Core;
  locale: string;
  projects: ProjectsStore;
}

const editorPath = /^\/app(?:\/([^/]+))?\/?$/;
const projectsPath = /^\/projects\/?$/;

type Route = 'opener' | 'editor' | 'projects';

function routeOfAddress(): Route {
  const path = globalThis.location?.pathname ?? '/';
  return editorPath.test(path) ? 'editor' : projectsPath.test(path) ? 'projects' : 'opener';
}

function editorIdInAddress(): string | null | undefined {
  const match = editorPath.exec(globalThis.location?.pathname ?? '/');
  if (!match) return undefined;
  return match[1] !== undefined ? decodeURIComponent(match[1]) : null;
}

async function boot(): Promise<Ready> {
  const core = await loadCore();
  installMessages({ lookup: core.messages });
  const locale = await startLocale();
  const projects = startProjects(core);
  const inEditor = editorIdInAddress();
  try {
    // The opener is for files and new projects; the editor and the projects list ask the service.
    const start = routeOfAddress() !== 'opener' ? await startingStorage(core) : null;
    if (start) await projects.init(start.storage, { scope: start.scope, readOnly: start.readOnly });
    else await projects.init(localStore(core));
    if (inEditor && inEditor !== projects.get().currentId) await projects.open(inEditor, { skipSave: true });
    if (inEditor !== undefined) await openTemplateInAddress(core, projects, locale);
  } catch (error) {
    console.warn('session:', error);
  }
  return { core, locale, projects };
}

export function App() {
  const [ready, setReady] = useState<Ready | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [route, setRoute] = useState<Route>(routeOfAddress);

  useEffect(() => {
    boot().then(setReady, (e: unknown) => {
      console.error('[shell]', e);
      setFailure(String(e));
    });
    const onPop = () => setRoute(routeOfAddress());
    window.addEventListener('popstate', onPop);
    return () => window.removeEventListener('popstate', onPop);
  }, []);

  if (failure) return <p role="alert">{failure}</p>;
  if (!ready) return <p aria-busy="true">…</p>;
  return <Shell ready={ready} route={route} setRoute={setRoute} />;
}

function Shell({ ready, route, setRoute }: { ready: Ready; route: Route; setRoute(route: Route): void }) {
  const editing = route === 'editor';
  const { core, locale, projects } = ready;
  const shown = useStore(editorDocument.shown);
  // Only the current id: saving states must not re-render the board.
  const currentId = useSyncExternalStore(projects.state.subscribe, () => projects.get().currentId);
  const unreadable = useStore(localStorageUnreadable);
  const [refusal, setRefusal] = useState<string | null>(null);

  // The address names the current project; drafts and no project are /app alone.
  useEffect(() => {
    if (!editing) return;
    const path = currentId !== null && !currentId.startsWith('draft-') ? `/app/${encodeURIComponent(currentId)}` : '/app';
    if (globalThis.location.pathname !== path) history.replaceState(history.state, '', path + globalThis.location.search);
  }, [editing, currentId]);

  const edit = useCallback(
    (id: string) => {
      history.pushState(null, '', id.startsWith('draft-') ? '/app' : `/app/${encodeURIComponent(id)}`);
      setRoute('editor');
    },
    [setRoute],
  );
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
  const close = useCallback(() => {
    history.pushState(null, '', '/');
    setRoute('opener');
  }, [setRoute]);

  return (
    <>
      {editing && shown ? (
        <BoardPage key={shown.serial} core={core} lang={locale} documentText={JSON.stringify(shown.document)} onOpen={openText} onClose={close} />
      ) : route === 'projects' ? (
        <ProjectsPage core={core} lang={locale} projects={projects} onEdit={edit} onOpenText={openText} />
      ) : (
        <OpenProjectPage core={core} lang={locale} onOpen={openText} />
      )}
      {(refusal || unreadable) && (
        <p role="alert" className="store-notice" data-testid="store-notice">
          {refusal ?? t('projects.store.storageUnreadable')}
        </p>
      )}
      <ConflictDialog />
    </>
  );
}
