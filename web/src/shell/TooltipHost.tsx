// One tooltip bubble for the whole client. Pointing (not touching) at an element with a tip (a
// `title`, moved to `data-tip`; a `data-tip`; an SVG `title` child) shows it after 450 ms (at once
// while a bubble is showing), centred 8 px under the element, above it near the window's bottom.
import { useEffect, useRef, useState } from 'react';

const showAfterMs = 450;
const svgTips = new WeakMap<Element, string>();

/** The element's tip, after moving a `title` out of the browser's own tooltip's way. */
function tipOf(el: Element): string | null {
  const title = el.getAttribute('title');
  if (title !== null && title !== '') {
    el.removeAttribute('title');
    el.setAttribute('data-tip', title);
    if (!el.hasAttribute('aria-label') && (el.textContent ?? '').trim() === '') el.setAttribute('aria-label', title.split('\n')[0]);
    return title;
  }
  const data = el.getAttribute('data-tip');
  if (data) return data;
  const remembered = svgTips.get(el);
  if (remembered) return remembered;
  const svgTitle = Array.from(el.children).find((c) => c.tagName.toLowerCase() === 'title' && c.namespaceURI === 'http://www.w3.org/2000/svg');
  if (svgTitle) {
    const text = svgTitle.textContent ?? '';
    svgTitle.remove();
    if (text !== '') {
      svgTips.set(el, text);
      return text;
    }
  }
  return null;
}

function tipTarget(start: EventTarget | null): { el: Element; tip: string } | null {
  for (let el = start instanceof Element ? start : null; el; el = el.parentElement) {
    const tip = tipOf(el);
    if (tip) return { el, tip };
  }
  return null;
}

interface Bubble {
  tip: string;
  x: number;
  y: number;
  above: boolean;
}

export function TooltipHost() {
  const [bubble, setBubble] = useState<Bubble | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const showing = useRef(false);
  showing.current = bubble !== null;

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    let current: Element | null = null;
    const hide = () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      current = null;
      setBubble(null);
    };
    const show = (el: Element, tip: string) => {
      const r = el.getBoundingClientRect();
      const below = window.innerHeight - r.bottom;
      const above = below < 48 && r.top > 60;
      setBubble({ tip, x: r.left + r.width / 2, y: above ? r.top - 8 : r.bottom + 8, above });
    };
    const onOver = (e: PointerEvent) => {
      if (e.pointerType === 'touch') return;
      const found = tipTarget(e.target);
      if (!found) {
        if (current) hide();
        return;
      }
      if (found.el === current) return;
      current = found.el;
      if (timer !== null) clearTimeout(timer);
      if (showing.current) {
        show(found.el, found.tip);
        return;
      }
      timer = setTimeout(() => {
        timer = null;
        if (current === found.el && found.el.isConnected) show(found.el, found.el.getAttribute('data-tip') ?? found.tip);
      }, showAfterMs);
    };
    const onOut = (e: PointerEvent) => {
      if (current && !(e.relatedTarget instanceof Node && current.contains(e.relatedTarget))) hide();
    };
    document.addEventListener('pointerover', onOver);
    document.addEventListener('pointerout', onOut);
    for (const name of ['pointerdown', 'keydown', 'scroll', 'blur'] as const) window.addEventListener(name, hide, true);
    return () => {
      hide();
      document.removeEventListener('pointerover', onOver);
      document.removeEventListener('pointerout', onOut);
      for (const name of ['pointerdown', 'keydown', 'scroll', 'blur'] as const) window.removeEventListener(name, hide, true);
    };
  }, []);

  // Kept 8 px inside the window's sides once its width is known.
  useEffect(() => {
    const el = box.current;
    if (!el || !bubble) return;
    const w = el.offsetWidth;
    const left = Math.min(Math.max(8, bubble.x - w / 2), window.innerWidth - 8 - w);
    el.style.left = `${left}px`;
    el.style.visibility = 'visible';
  }, [bubble]);

  if (!bubble) return null;
  return (
    <div
      ref={box}
      className="tooltip-bubble"
      role="tooltip"
      data-testid="tooltip"
      style={{ top: bubble.y, left: bubble.x, visibility: 'hidden', transform: bubble.above ? 'translateY(-100%)' : undefined }}
    >
      {bubble.tip}
    </div>
  );
}
