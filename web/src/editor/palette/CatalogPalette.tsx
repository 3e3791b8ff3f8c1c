// The component palette on the left of the board: the core's groups (my appliances, favourites,
// popular, my blocks, ready blocks, the catalog's), searched and starred here, in a list or a grid;
// own appliances and blocks carry edit and delete tools, and "+" makes a new own appliance. An item is added by
// dragging it onto the board (the canvas runs the drop) or by a double click / tap, for which the
// core chooses the command. No catalog rule lives here: groups, labels, hints and placing are the
// core's.
import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { CatalogGroupJson, CatalogListItemJson, CatalogSidebarJson } from 'tarvel-core';

import type { BoardCore } from '../../canvas/board_core';
import { modeStore, paletteDragStore, paletteDragType, placedStore, selectionStore } from '../../canvas/canvas_state';
import { createStore, useStore } from '../../canvas/store';
import type { Core } from '../../core/core';
import { t } from '../../i18n/messages';
import { readFavorites, toggleFavorite, writeFavorites } from './favorites';
import { libraryViewStore, openSaveBlock, syncOwnLibraries } from './LibraryDialogs';
import { pickedBlankStore } from './picked_blank';
import { myAppliances, myBlocks } from './my_library';

export type PaletteView = 'list' | 'grid';

// Kept while the editor is open: the view and which groups are folded.
const viewStore = createStore<PaletteView>('list');
const closedGroupsStore = createStore<ReadonlySet<string>>(new Set());

interface Props {
  core: Core;
  board: BoardCore;
  /** Folded: only the strip with the unfold button shows, and the palette takes no input. */
  folded: boolean;
  onFold(folded: boolean): void;
  onRefusal(reason: string): void;
  /**
   * A narrow window shows the palette as a bottom sheet: one tap places an item, then the sheet
   * closes through onFold(true).
   */
  sheet?: boolean;
}

/** A thumbnail's markup as the core draws it, kept per slug. */
function useFaces(board: BoardCore) {
  const cache = useRef(new Map<string, { svg: string; width: number; height: number } | null>());
  return useCallback(
    (slug: string) => {
      if (!cache.current.has(slug)) {
        const face = JSON.parse(board.itemFace(slug, { thumbnail: true })) as { svg: string; width: number; height: number } | null;
        cache.current.set(slug, face);
      }
      return cache.current.get(slug) ?? null;
    },
    [board],
  );
}

type FaceOf = ReturnType<typeof useFaces>;

const Thumb = memo(function Thumb({ item, faceOf }: { item: CatalogListItemJson; faceOf: FaceOf }) {
  // Rail devices and blocks (their parts side by side) are drawn by the core.
  const markup = useMemo(() => (item.kind === 'block' || item.rail ? faceOf(item.slug) : null), [item, faceOf]);
  if (!markup) {
    return (
      <span className={`palette-icon palette-icon-${item.kind}`} aria-hidden="true">
        {item.short || item.name.slice(0, 3)}
      </span>
    );
  }
  return (
    <svg
      className="palette-face"
      viewBox={`0 0 ${markup.width} ${markup.height}`}
      preserveAspectRatio="xMidYMid meet"
      aria-hidden="true"
      dangerouslySetInnerHTML={{ __html: markup.svg }}
    />
  );
});

/** Edit (or rename) and delete of one of the user's own appliances or blocks. */
interface OwnTools {
  onEdit(): void;
  onRemove(): void;
  editLabel: string;
  removeLabel: string;
}

interface ItemProps {
  item: CatalogListItemJson;
  tools?: OwnTools;
  starred: boolean;
  live: boolean;
  faceOf: FaceOf;
  onStar(slug: string): void;
  onAdd(slug: string): void;
  /** One tap or click places (the bottom sheet); otherwise a double click or a touch tap does. */
  tapToPlace: boolean;
}

const PaletteItem = memo(function PaletteItem({ item, tools, starred, live, faceOf, onStar, onAdd, tapToPlace }: ItemProps) {
  const lastPointer = useRef('mouse');
  const picked = useStore(pickedBlankStore) === item.slug;
  const title = item.hint ? `${item.name}\n${item.hint}` : item.name;
  const isBlock = item.kind === 'block';
  return (
    <li
      className={`palette-item${live ? ' disabled' : ''}${picked ? ' picked' : ''}`}
      data-testid="palette-item"
      data-slug={item.slug}
      title={title}
      draggable={!live}
      aria-disabled={live || undefined}
      onPointerDown={(e) => {
        lastPointer.current = e.pointerType;
      }}
      onDragStart={(e) => {
        if (live) {
          e.preventDefault();
          return;
        }
        e.dataTransfer.setData(paletteDragType, item.slug);
        e.dataTransfer.effectAllowed = 'copy';
        paletteDragStore.set({ item: item.slug });
      }}
      onDragEnd={() => paletteDragStore.set(null)}
      onDoubleClick={() => {
        if (!live && !tapToPlace && lastPointer.current !== 'touch') onAdd(item.slug);
      }}
      onClick={() => {
        if (live) return;
        if (tapToPlace || lastPointer.current === 'touch') onAdd(item.slug);
        else if (item.kind === 'blank') pickedBlankStore.set((s) => (s === item.slug ? null : item.slug));
      }}
    >
      <span className="palette-thumb">
        <Thumb item={item} faceOf={faceOf} />
      </span>
      <span className="palette-text">
        <span className="palette-name">
          {item.short && !isBlock && <b className="palette-short">{item.short}</b>}
          <span>{item.name}</span>
        </span>
        {(item.meta || item.description) && (
          <span className="palette-meta">{isBlock ? [item.description, item.meta].filter(Boolean).join(' · ') : item.meta}</span>
        )}
      </span>
      {item.family && item.family > 1 && <span className="palette-family">×{item.family}</span>}
      {tools && !live && (
        <span className="palette-tools">
          {(
            [
              ['edit', tools.editLabel, '✎', tools.onEdit],
              ['remove', tools.removeLabel, '🗑', tools.onRemove],
            ] as const
          ).map(([id, label, glyph, action]) => (
            <button
              key={id}
              type="button"
              className="palette-tool"
              data-testid={`palette-${id}`}
              title={label}
              aria-label={label}
              draggable={false}
              onClick={(e) => {
                e.stopPropagation();
                action();
              }}
              onDoubleClick={(e) => e.stopPropagation()}
            >
              {glyph}
            </button>
          ))}
        </span>
      )}
      {!isBlock && (
        <button
          type="button"
          className={`palette-star${starred ? ' on' : ''}`}
          data-testid="palette-star"
          aria-pressed={starred}
          title={t(starred ? 'catalog.palette.unstar' : 'catalog.palette.star')}
          aria-label={t(starred ? 'catalog.palette.unstar' : 'catalog.palette.star')}
          onClick={(e) => {
            e.stopPropagation();
            onStar(item.slug);
          }}
          onDoubleClick={(e) => e.stopPropagation()}
          draggable={false}
        >
          {starred ? '★' : '☆'}
        </button>
      )}
    </li>
  );
});

export function CatalogPalette({ core, board, folded, onFold, onRefusal, sheet = false }: Props) {
  const { mode } = useStore(modeStore);
  const live = mode === 'live';
  const view = useStore(viewStore);
  const closed = useStore(closedGroupsStore);
  const [search, setSearch] = useState('');
  const [favorites, setFavorites] = useState<string[]>(readFavorites);
  const searchBox = useRef<HTMLInputElement>(null);
  const faceOf = useFaces(board);

  const blocks = useMemo(() => JSON.parse(board.session.blocks()) as unknown[], [board]);
  const ownAppliances = useStore(myAppliances.store);
  const ownBlockRecords = useStore(myBlocks.store);
  const answer = useMemo(() => {
    // The core lists and places the user's own appliances and blocks from the records handed to it.
    syncOwnLibraries(board);
    const ownBlocks = ownBlockRecords.records.length > 0 ? (JSON.parse(board.session.ownBlocks()) as unknown[]) : [];
    return JSON.parse(core.module.catalogPalette(JSON.stringify({ search, favorites, blocks, ownBlocks }))) as CatalogSidebarJson;
  }, [core, board, search, favorites, blocks, ownAppliances, ownBlockRecords]);
  // The tools of an own item, found by its slug (custom.<id>, block:my.<id>).
  const toolsOf = useCallback(
    (item: CatalogListItemJson): OwnTools | undefined => {
      if (!item.own) return undefined;
      if (item.kind === 'block') {
        const record = ownBlockRecords.records.find((r) => item.slug === `block:my.${r.id}`);
        if (!record) return undefined;
        return {
          editLabel: t('catalog.myBlocks.rename'),
          removeLabel: t('catalog.myBlocks.remove'),
          onEdit: () => libraryViewStore.set({ kind: 'renameBlock', record, slug: item.slug, summary: item.description ?? '' }),
          onRemove: () => libraryViewStore.set({ kind: 'removeBlock', record }),
        };
      }
      const record = ownAppliances.records.find((r) => item.slug === `custom.${r.id}`);
      if (!record) return undefined;
      return {
        editLabel: t('catalog.mine.edit'),
        removeLabel: t('catalog.mine.remove'),
        onEdit: () => libraryViewStore.set({ kind: 'editAppliance', record }),
        onRemove: () => libraryViewStore.set({ kind: 'removeAppliance', record }),
      };
    },
    [ownAppliances, ownBlockRecords],
  );
  const groups: CatalogGroupJson[] = answer.groups ?? [];
  const starred = useMemo(() => new Set(favorites), [favorites]);

  const onStar = useCallback((slug: string) => {
    setFavorites((list) => {
      const next = toggleFavorite(list, slug);
      writeFavorites(next);
      return next;
    });
  }, []);

  const onAdd = useCallback(
    (slug: string) => {
      if (modeStore.get().mode !== 'edit') return;
      const r = board.quickAdd(slug, selectionStore.get());
      if (!r.ok) {
        if (r.reason) onRefusal(r.reason);
        return;
      }
      if (r.placed) placedStore.set({ ids: r.placed.ids, rail: r.placed.rail, version: r.version });
      if (sheet) onFold(true);
    },
    [board, onRefusal, sheet, onFold],
  );

  // "/" focuses the search box (not while typing, and only while the palette shows).
  useEffect(() => {
    if (folded) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== '/' || e.ctrlKey || e.metaKey || e.altKey) return;
      const el = e.target;
      if (el instanceof HTMLElement && (el.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName))) return;
      e.preventDefault();
      searchBox.current?.focus();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [folded]);

  const toggleGroup = (id: string) =>
    closedGroupsStore.set((s) => {
      const next = new Set(s);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  return (
    <aside
      className={`palette${folded ? ' folded' : ''}${sheet ? ' sheet' : ''}${live ? ' live' : ''} view-${view}`}
      data-testid="palette"
      aria-label={t('catalog.palette.title')}
      inert={folded || undefined}
    >
      <header className="palette-head">
        <h2>{t('catalog.palette.title')}</h2>
        <div className="palette-views" role="group">
          {(['list', 'grid'] as const).map((v) => (
            <button
              key={v}
              type="button"
              data-testid={`palette-view-${v}`}
              aria-pressed={view === v}
              title={t(`catalog.palette.${v}`)}
              onClick={() => viewStore.set(v)}
            >
              {v === 'list' ? '☰' : '▦'}
            </button>
          ))}
        </div>
        <button type="button" className="palette-fold" data-testid="palette-fold" title={t('catalog.palette.fold')} onClick={() => onFold(true)}>
          {sheet ? '×' : '‹'}
        </button>
      </header>
      <div className="palette-search">
        <span className="palette-search-box">
        <input
          ref={searchBox}
          type="search"
          data-testid="palette-search"
          value={search}
          placeholder={t('catalog.palette.search')}
          aria-label={t('catalog.palette.search')}
          onChange={(e) => setSearch(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Escape') {
              setSearch('');
              e.currentTarget.blur();
            }
          }}
        />
        {!search && <kbd className="palette-key">/</kbd>}
        </span>
        {!live && (
          <button
            type="button"
            className="palette-add"
            data-testid="palette-add-appliance"
            title={t('catalog.mine.add')}
            aria-label={t('catalog.mine.add')}
            onClick={() => libraryViewStore.set({ kind: 'newAppliance' })}
          >
            +
          </button>
        )}
      </div>
      <div className="palette-groups">
        {!answer.ok && <p className="palette-note">{answer.error ?? t('catalog.palette.loading')}</p>}
        {answer.ok && groups.length === 0 && <p className="palette-note">{t('catalog.palette.empty')}</p>}
        {groups.map((g) => {
          const open = !closed.has(g.id);
          return (
            <section key={g.id} className={`palette-group group-${g.id}`} data-testid={`palette-group-${g.id}`}>
              <button type="button" className="palette-group-head" aria-expanded={open} onClick={() => toggleGroup(g.id)}>
                <span className="palette-dot" aria-hidden="true" />
                <span className="palette-group-title">{g.title}</span>
                <span className="palette-count">{g.items.length}</span>
                <span className="palette-chevron" aria-hidden="true">
                  {open ? '▾' : '▸'}
                </span>
              </button>
              {open && (
                <ul className="palette-items">
                  {g.save && (
                    <li
                      className={`palette-item palette-save${live ? ' disabled' : ''}`}
                      data-testid="palette-save-block"
                      title={t('catalog.myBlocks.saveHint')}
                      aria-disabled={live || undefined}
                      onClick={() => !live && openSaveBlock(board, onRefusal)}
                    >
                      <span className="palette-thumb" aria-hidden="true">
                        +
                      </span>
                      <span className="palette-text">
                        <span className="palette-name">
                          <span>{t('catalog.myBlocks.save')}</span>
                        </span>
                        <span className="palette-meta">{t('catalog.myBlocks.saveHint')}</span>
                      </span>
                    </li>
                  )}
                  {g.items.map((item) => (
                    <PaletteItem
                      key={item.slug}
                      item={item}
                      tools={toolsOf(item)}
                      starred={starred.has(item.slug)}
                      live={live}
                      faceOf={faceOf}
                      onStar={onStar}
                      onAdd={onAdd}
                      tapToPlace={sheet}
                    />
                  ))}
                </ul>
              )}
            </section>
          );
        })}
      </div>
    </aside>
  );
}
