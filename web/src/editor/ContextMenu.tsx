// The right-click menu: the core's menu model (title, entries, submenus, checks, swatches, reasons
// for disabled entries) rendered at the pointer and kept 8 px inside the window. Keys: Up and Down
// move among enabled entries (wrapping, skipping separators), Right opens a submenu, Left returns,
// Enter or Space runs an entry, Escape closes the submenu and then the menu. A press outside, a
// wheel turn, a resize or the window losing focus closes it.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';

import { t } from '../i18n/messages';

export interface MenuAction {
  command?: string;
  args?: unknown;
  view?: string;
}

export interface MenuItemJson {
  separator?: boolean;
  label?: string;
  icon?: string;
  shortcut?: string;
  disabled?: boolean;
  danger?: boolean;
  checked?: boolean;
  swatch?: string;
  tooltip?: string;
  children?: MenuItemJson[];
  action?: MenuAction;
}

export interface MenuJson {
  title?: string;
  items: MenuItemJson[];
}

interface Props {
  menu: MenuJson;
  x: number;
  y: number;
  onRun(action: MenuAction): void;
  onClose(): void;
}

const margin = 8;

function usable(item: MenuItemJson): boolean {
  return !item.separator && !item.disabled;
}

/** The next enabled entry from `from` in `step` direction, wrapping. */
export function nextEnabled(items: MenuItemJson[], from: number, step: 1 | -1): number {
  const n = items.length;
  for (let k = 1; k <= n; k++) {
    const i = (((from + step * k) % n) + n) % n;
    if (usable(items[i])) return i;
  }
  return -1;
}

/** Where a box of `size` goes: at the anchor, moved back to stay `margin` inside the window. */
export function placeInside(x: number, y: number, w: number, h: number, winW: number, winH: number, flipX?: number): { x: number; y: number } {
  let left = x;
  if (left + w > winW - margin) left = flipX !== undefined ? flipX - w : winW - margin - w;
  left = Math.max(margin, left);
  const top = Math.max(margin, Math.min(y, winH - margin - h));
  return { x: left, y: top };
}

function MenuList({
  items,
  title,
  x,
  y,
  flipX,
  focused,
  onRun,
  onClose,
  depth,
}: {
  items: MenuItemJson[];
  title?: string;
  x: number;
  y: number;
  flipX?: number;
  focused: boolean;
  onRun(action: MenuAction): void;
  onClose(): void;
  depth: number;
}) {
  const box = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState({ x, y, shown: false });
  const [active, setActive] = useState(() => nextEnabled(items, -1, 1));
  const [open, setOpen] = useState<{ index: number; x: number; y: number; flipX: number } | null>(null);

  useLayoutEffect(() => {
    const r = box.current?.getBoundingClientRect();
    if (!r) return;
    const p = placeInside(x, y, r.width, r.height, window.innerWidth, window.innerHeight, flipX);
    setPlace({ ...p, shown: true });
  }, [x, y, flipX]);
  useEffect(() => {
    if (focused) box.current?.focus();
  }, [focused, place.shown]);

  const openSubmenu = (index: number) => {
    const row = box.current?.querySelectorAll<HTMLElement>('[role^="menuitem"]')[index];
    const r = row?.getBoundingClientRect();
    if (!r) return;
    setOpen({ index, x: r.right + 4, y: r.top - 4, flipX: r.left - 4 });
  };
  const run = (index: number) => {
    const item = items[index];
    if (!item || !usable(item)) return;
    if (item.children?.length) openSubmenu(index);
    else if (item.action) onRun(item.action);
  };

  return (
    <>
      <div
        ref={box}
        className="context-menu"
        role="menu"
        aria-label={title ?? t('app.contextMenu.actions')}
        tabIndex={-1}
        data-testid={depth === 0 ? 'context-menu' : 'context-submenu'}
        style={{ left: place.x, top: place.y, visibility: place.shown ? 'visible' : 'hidden' }}
        onContextMenu={(e) => e.preventDefault()}
        onKeyDown={(e) => {
          if (open) return;
          if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
            e.preventDefault();
            setActive((a) => nextEnabled(items, a, e.key === 'ArrowDown' ? 1 : -1));
          } else if (e.key === 'ArrowRight') {
            e.preventDefault();
            if (items[active]?.children?.length && usable(items[active])) openSubmenu(active);
          } else if (e.key === 'ArrowLeft' || e.key === 'Escape') {
            e.preventDefault();
            e.stopPropagation();
            onClose();
          } else if (e.key === 'Enter' || e.key === ' ') {
            e.preventDefault();
            run(active);
          }
        }}
      >
        {title && depth === 0 && <div className="context-menu-title">{title}</div>}
        {items.map((item, i) =>
          item.separator ? (
            <div key={i} className="context-menu-separator" role="separator" />
          ) : (
            <div
              key={i}
              role={item.checked !== undefined ? 'menuitemcheckbox' : 'menuitem'}
              aria-checked={item.checked}
              aria-disabled={item.disabled || undefined}
              aria-haspopup={item.children?.length ? 'menu' : undefined}
              className={`context-menu-item${i === active ? ' active' : ''}${item.danger ? ' danger' : ''}`}
              title={item.tooltip}
              onPointerEnter={() => {
                if (!usable(item)) return;
                setActive(i);
                if (item.children?.length) openSubmenu(i);
                else setOpen(null);
              }}
              onClick={() => run(i)}
            >
              <span className="context-menu-check">{item.checked ? '✓' : ''}</span>
              {item.swatch && <span className="context-menu-swatch" style={{ background: item.swatch }} />}
              <span className="context-menu-label">{item.label}</span>
              {item.shortcut && <span className="context-menu-shortcut">{item.shortcut}</span>}
              {item.children?.length ? <span className="context-menu-more">›</span> : null}
            </div>
          ),
        )}
      </div>
      {open && items[open.index]?.children && (
        <MenuList
          items={items[open.index].children ?? []}
          x={open.x}
          y={open.y}
          flipX={open.flipX}
          focused
          onRun={onRun}
          onClose={() => {
            setOpen(null);
            box.current?.focus();
          }}
          depth={depth + 1}
        />
      )}
    </>
  );
}

export function ContextMenu({ menu, x, y, onRun, onClose }: Props) {
  useEffect(() => {
    const outside = (e: Event) => {
      if (e.target instanceof Element && e.target.closest('.context-menu')) return;
      onClose();
    };
    const close = () => onClose();
    window.addEventListener('pointerdown', outside, true);
    window.addEventListener('wheel', close, { passive: true });
    window.addEventListener('resize', close);
    window.addEventListener('blur', close);
    return () => {
      window.removeEventListener('pointerdown', outside, true);
      window.removeEventListener('wheel', close);
      window.removeEventListener('resize', close);
      window.removeEventListener('blur', close);
    };
  }, [onClose]);
  return (
    <MenuList
      items={menu.items}
      title={menu.title}
      x={x}
      y={y}
      focused
      depth={0}
      onClose={onClose}
      onRun={(action) => {
        onClose();
        onRun(action);
      }}
    />
  );
}
