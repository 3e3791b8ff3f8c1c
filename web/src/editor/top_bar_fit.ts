// The top bar shows its words (mode names, project name at full width) while they fit. Once they
// overflow, it turns to icons only and stays so until the window grows past the width at which it
// overflowed, so it does not flicker between the two forms at the edge.
import { type RefObject, useLayoutEffect, useRef, useState } from 'react';

export function useIconsOnly(bar: RefObject<HTMLElement | null>): boolean {
  const [iconsOnly, setIconsOnly] = useState(false);
  const overflowedAt = useRef<number | null>(null);

  // After every render: a bar with words that no longer fits turns to icons.
  useLayoutEffect(() => {
    const el = bar.current;
    if (!el || iconsOnly) return;
    if (el.scrollWidth > el.clientWidth + 1) {
      overflowedAt.current = window.innerWidth;
      setIconsOnly(true);
    }
  });

  useLayoutEffect(() => {
    const onResize = () => {
      const el = bar.current;
      if (!el) return;
      if (overflowedAt.current !== null && window.innerWidth > overflowedAt.current) {
        overflowedAt.current = null;
        setIconsOnly(false);
      } else if (overflowedAt.current === null && el.scrollWidth > el.clientWidth + 1) {
        overflowedAt.current = window.innerWidth;
        setIconsOnly(true);
      }
    };
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, [bar]);

  return iconsOnly;
}
