// My projects: the stored projects of the storage in use, searchable, each card with a miniature
// of its board, its type and when it last changed; a card opens its project, the owner's roles
// may delete one; a new project or a project file starts from here.
import { useEffect, useMemo, useState } from 'react';

import { useStore } from '../canvas/store';
import type { Core } from '../core/core';
import { t } from '../i18n/messages';
import { filterProjects, type Thumbnail, ThumbnailLoader, whenLabel } from '../service/project_cards';
import type { ProjectsStore } from '../service/projects';
import { storageRole } from '../service/projects_client';
import { AccountMenu } from './AccountMenu';
import { BoardMiniature, boardSvg } from './board_miniature';
import { Dialog } from './Dialog';
import { readProjectFile } from './project_file';
import './projects_page.css';

interface Props {
  core: Core;
  lang: string;
  projects: ProjectsStore;
  /** A project was opened or made: show it in the editor. */
  onEdit(id: string): void;
  /** A project file's text to become a new project. */
  onOpenText(text: string): void;
}

function Miniature({ core, lang, thumb }: { core: Core; lang: string; thumb: Thumbnail | undefined }) {
  const drawing = useMemo(() => (thumb?.state === 'ready' ? boardSvg(core, thumb.document, lang) : null), [core, lang, thumb]);
  if (!thumb || thumb.state === 'loading') return <div className="project-thumb project-thumb-loading" aria-hidden="true" />;
  if (!drawing) return <div className="project-thumb" aria-hidden="true" />;
  return <BoardMiniature className="project-thumb" drawing={drawing} />;
}

function whenText(updatedAt: string | null, lang: string): string {
  const label = whenLabel(updatedAt, new Date(), lang);
  if ('date' in label) return label.date;
  const { key, ...params } = label;
  return t(key, params);
}

export function ProjectsPage({ core, lang, projects, onEdit, onOpenText }: Props) {
  const state = useStore(projects.state);
  const role = useStore(storageRole);
  const [query, setQuery] = useState('');
  const [thumbs, setThumbs] = useState<ReadonlyMap<string, Thumbnail>>(new Map());
  const [removing, setRemoving] = useState<{ id: string; name: string } | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const loader = useMemo(() => new ThumbnailLoader((id) => projects.peek(id), setThumbs), [projects]);
  const shown = useMemo(() => filterProjects(state.projects, query), [state.projects, query]);
  const mayDelete = role === 'local' || role === 'owner' || role === 'admin';

  useEffect(() => {
    void projects.refresh();
  }, [projects]);
  useEffect(() => loader.show(state.projects, state.currentId), [loader, state.projects, state.currentId]);
  // The drawing's colours as the editor's light theme has them.
  const style = useMemo(() => {
    const table = JSON.parse(core.module.canvasTheme()) as Record<string, Record<string, string>>;
    return Object.fromEntries(Object.entries(table.light).map(([name, colour]) => [`--tv-${name}`, colour]));
  }, [core]);

  const open = (id: string) => {
    void projects.open(id).then((ok) => (ok ? onEdit(id) : undefined));
  };

  return (
    <main className="projects-page" lang={lang} style={style} data-testid="projects-page">
      <header className="projects-head">
        <h1>{t('projects.page.title')}</h1>
        <input
          type="search"
          className="projects-search"
          placeholder={t('projects.page.search')}
          aria-label={t('projects.page.search')}
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          data-testid="projects-search"
        />
        {!state.readOnly && (
          <>
            <button type="button" className="button" data-testid="projects-new" onClick={() => onOpenText(core.writeDocument(core.newDocument(t('projects.names.project'), t('projects.names.rail'))))}>
              {t('projects.page.new')}
            </button>
            <label className="button">
              {t('projects.page.openFile')}
              <input
                type="file"
                accept=".json,application/json"
                data-testid="projects-open-file"
                onChange={(e) => {
                  const file = e.currentTarget.files?.[0];
                  e.currentTarget.value = '';
                  if (file) void readProjectFile(core, file, lang).then((a) => (a.ok ? onOpenText(a.text) : setRefusal(a.error)));
                }}
              />
            </label>
          </>
        )}
        <AccountMenu />
      </header>
      {state.readOnly && <p className="projects-note">{t('projects.page.viewer')}</p>}
      {refusal && (
        <p role="alert" className="refusal">
          {refusal}
        </p>
      )}
      {state.projects.length === 0 && <p className="projects-note">{t('projects.page.empty')}</p>}
      <ul className="project-cards">
        {shown.map((p) => (
          <li key={p.id} className="project-card" data-testid="project-card" data-id={p.id}>
            <button type="button" className="project-open" onClick={() => open(p.id)}>
              <Miniature core={core} lang={lang} thumb={thumbs.get(p.id)} />
              <span className="project-card-name">{p.name}</span>
              <span className="project-card-meta">
                {p.projectType && <span>{t(`projects.types.${p.projectType}`)}</span>}
                <span>{whenText(p.updatedAt, lang)}</span>
              </span>
            </button>
            {mayDelete && !state.readOnly && (
              <button type="button" className="project-remove" title={t('projects.page.remove')} aria-label={t('projects.page.remove')} onClick={() => setRemoving({ id: p.id, name: p.name })}>
                ×
              </button>
            )}
          </li>
        ))}
      </ul>
      {removing && (
        <Dialog title={t('projects.page.confirmRemove.title', { name: removing.name })} onClose={() => setRemoving(null)}>
          <p>{t('projects.page.confirmRemove.message')}</p>
          <div className="dialog-actions">
            <button type="button" className="button" onClick={() => setRemoving(null)}>
              {t('projects.page.confirmRemove.cancel')}
            </button>
            <button
              type="button"
              className="button button-danger"
              data-testid="confirm-remove"
              onClick={() => {
                const id = removing.id;
                setRemoving(null);
                void projects.remove(id);
              }}
            >
              {t('projects.page.confirmRemove.confirm')}
            </button>
          </div>
        </Dialog>
      )}
    </main>
  );
}
