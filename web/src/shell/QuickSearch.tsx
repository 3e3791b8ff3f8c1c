// The quick search (Ctrl+K / ⌘K): projects, templates and pages by name, grouped, chosen with the
// arrows and Enter or the pointer.
import { Fragment, useEffect, useMemo, useRef, useState } from 'react';

import { createStore, useStore } from '../canvas/store';
import { intlLocale, t } from '../i18n/messages';
import { auth } from '../service/session_client';
import type { ProjectsStore } from '../service/projects';
import { currentRoute, navigate } from './router';
import { isQuickSearchKey, quickSearchRoute, type ResultItem, type SearchPlace, type SearchTemplate, searchResults } from './quick_search';

const openStore = createStore(false);

/** Opens the quick search from anywhere. */
export function openQuickSearch(): void {
  openStore.set(true);
}

/** Templates a new project can start from, with how to start one; filled by whoever offers templates. */
export const quickSearchTemplates = createStore<{ list: SearchTemplate[]; create(id: string): Promise<unknown> }>({
  list: [],
  create: () => Promise.resolve(),
});

const apple = /Mac|iPhone|iPad/.test(globalThis.navigator?.platform ?? '');
export const quickSearchKeyHint = apple ? '⌘K' : 'Ctrl K';

const groupTitle: Record<ResultItem['group'], string> = {
  recent: 'app.quickSearch.recent',
  projects: 'app.quickSearch.projects',
  templates: 'app.quickSearch.templates',
  places: 'app.quickSearch.places',
};

function dateText(iso: string | null): string {
  if (!iso) return '';
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? '' : d.toLocaleDateString(intlLocale(), { day: 'numeric', month: 'short', year: 'numeric' });
}

export function QuickSearch({ projects }: { projects: ProjectsStore }) {
  const open = useStore(openStore);
  const route = useStore(currentRoute);
  const routeName = route?.name;

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!isQuickSearchKey(e)) return;
      if (!openStore.get() && !quickSearchRoute(currentRoute.get()?.name)) return;
      e.preventDefault();
      openStore.set(!openStore.get());
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // A route change closes it.
  useEffect(() => {
    openStore.set(false);
  }, [route?.location.path, routeName]);

  if (!open) return null;
  return <SearchBox projects={projects} onClose={() => openStore.set(false)} />;
}

function SearchBox({ projects, onClose }: { projects: ProjectsStore; onClose(): void }) {
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(0);
  const list = useStore(projects.state).projects;
  const current = useStore(projects.state).currentId;
  const session = useStore(auth.state);
  const templates = useStore(quickSearchTemplates);
  const field = useRef<HTMLInputElement>(null);
  const listBox = useRef<HTMLDivElement>(null);

  const places = useMemo<SearchPlace[]>(() => {
    const all: SearchPlace[] = [{ id: 'projects', title: t('app.quickSearch.place.projects'), to: '/projects' }];
    if (session.status === 'user' && session.org) {
      all.push(
        { id: 'photo', title: t('app.quickSearch.place.photo'), to: '/import/photo' },
        { id: 'settings', title: t('app.quickSearch.place.settings'), to: '/settings/profile' },
        { id: 'integrations', title: t('app.quickSearch.place.integrations'), to: '/settings/integrations' },
      );
    }
    return all;
  }, [session.status, session.org]);
  const items = useMemo(() => searchResults(query, list, templates.list, places), [query, list, templates.list, places]);

  useEffect(() => field.current?.focus(), []);
  useEffect(() => setActive(0), [query]);
  useEffect(() => {
    listBox.current?.querySelector('[aria-selected="true"]')?.scrollIntoView({ block: 'nearest' });
  }, [active]);

  const choose = (item: ResultItem | undefined) => {
    if (!item) return;
    onClose();
    if (item.kind === 'project') {
      const id = item.project.id;
      if (id === current && !projects.get().shared) navigate(`/app/${encodeURIComponent(id)}`);
      else void projects.open(id).then((ok) => ok && navigate(`/app/${encodeURIComponent(id)}`));
    } else if (item.kind === 'template') {
      templates.create(item.template.id).then(
        () => navigate('/app'),
        () => undefined,
      );
    } else {
      navigate(item.place.to);
    }
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      if (items.length > 0) setActive((a) => (a + (e.key === 'ArrowDown' ? 1 : -1) + items.length) % items.length);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      choose(items[active]);
    }
  };

  return (
    <div className="quick-search-backdrop" onPointerDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="quick-search" role="dialog" aria-modal="true" aria-label={t('app.quickSearch.placeholder')} data-testid="quick-search" onKeyDown={onKeyDown}>
        <input
          ref={field}
          className="quick-search-field"
          type="search"
          placeholder={t('app.quickSearch.placeholder')}
          aria-label={t('app.quickSearch.placeholder')}
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          data-testid="quick-search-field"
        />
        <div className="quick-search-list" role="listbox" ref={listBox}>
          {items.length === 0 && <p className="quick-search-empty">{t('app.quickSearch.empty', { q: query.trim() })}</p>}
          {items.map((item, i) => {
            const heading = i === 0 || items[i - 1].group !== item.group;
            const key = item.kind === 'project' ? item.project.id : item.kind === 'template' ? item.template.id : item.place.id;
            const name = item.kind === 'project' ? item.project.name : item.kind === 'template' ? item.template.name : item.place.title;
            const meta =
              item.kind === 'project'
                ? item.project.id === current
                  ? t('app.quickSearch.current')
                  : dateText(item.project.updatedAt)
                : item.kind === 'template'
                  ? t('app.quickSearch.newFrom')
                  : '';
            return (
              <Fragment key={`${item.kind}:${key}`}>
                {heading && <div className="quick-search-group">{t(groupTitle[item.group])}</div>}
                <div
                  role="option"
                  aria-selected={i === active}
                  className="quick-search-item"
                  data-testid="quick-search-item"
                  onPointerMove={() => setActive(i)}
                  onClick={() => choose(item)}
                >
                  <span className="quick-search-name">{name}</span>
                  {meta && <span className="quick-search-meta">{meta}</span>}
                </div>
              </Fragment>
            );
          })}
        </div>
        <footer className="quick-search-keys">
          <span>
            <kbd>↑</kbd>
            <kbd>↓</kbd> {t('app.quickSearch.choose')}
          </span>
          <span>
            <kbd>↵</kbd> {t('app.quickSearch.open')}
          </span>
          <span>
            <kbd>Esc</kbd> {t('app.quickSearch.close')}
          </span>
        </footer>
      </div>
    </div>
  );
}
