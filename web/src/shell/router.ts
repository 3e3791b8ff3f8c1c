// The router of the page: applies the route table's guards to every navigation (history mode),
// keeps the current route in a store, and sets the page title after each navigation.
import { createStore } from '../canvas/store';
import { t } from '../i18n/messages';
import { guard, type GuardContext, type Route, titleKeyOf } from './routes';

export const currentRoute = createStore<Route | null>(null);

let context: GuardContext = { desktop: false, siteHome: null };
let onEvent: (name: string, params: Record<string, string>) => void = () => undefined;

/** The desktop flag, the public site's home, and where sign-in events go (analytics). */
export function configureRouter(next: GuardContext, track?: (name: string, params: Record<string, string>) => void): void {
  context = next;
  if (track) onEvent = track;
}

function here(): { path: string; search: string; hash: string } {
  const l = globalThis.location;
  return { path: l.pathname, search: l.search, hash: l.hash };
}

// Runs the guards on the address the history now holds; replacements loop until one shows.
function settle(): void {
  for (let i = 0; i < 8; i++) {
    const decision = guard(here(), context);
    if (decision.kind === 'show') {
      currentRoute.set(decision.route);
      document.title = t(titleKeyOf(decision.route.name));
      return;
    }
    if (decision.kind === 'leave') {
      globalThis.location.assign(decision.to);
      return;
    }
    if (decision.event) onEvent(decision.event.name, { method: decision.event.method });
    history.replaceState(history.state, '', decision.to);
  }
}

/** Goes to an address of the client; `replace` leaves no new history entry. */
export function navigate(to: string, options: { replace?: boolean } = {}): void {
  if (options.replace) history.replaceState(history.state, '', to);
  else history.pushState(null, '', to);
  settle();
}

/** Re-reads the address (after a change made outside the router) without a navigation. */
export function syncRoute(): void {
  settle();
}

export function startRouter(): () => void {
  settle();
  const onPop = () => settle();
  window.addEventListener('popstate', onPop);
  return () => window.removeEventListener('popstate', onPop);
}
