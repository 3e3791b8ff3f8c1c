// A popover, card or menu that closes on Escape or on a press anywhere outside it.
import { useEffect } from 'react';

/**
 * While `active`, calls `onDismiss` on Escape or on a press outside the elements matching `inside`
 * (a selector: the popover and whatever opens it). The press is seen before the page handles it.
 */
export function useDismiss(active: boolean, inside: string, onDismiss: () => void): void {
  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onDismiss();
    };
    const onDown = (e: PointerEvent) => {
      if (!(e.target instanceof Element) || !e.target.closest(inside)) onDismiss();
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('pointerdown', onDown, true);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('pointerdown', onDown, true);
    };
  }, [active, inside, onDismiss]);
}
