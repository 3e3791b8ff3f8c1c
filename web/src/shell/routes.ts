// The route table of the client: history-mode paths, their names and title keys, the redirects,
// and the guards every navigation passes in order (drop `lang`, drop `auth`, the start guard).
// Pure: the router (router.ts) applies what these functions decide.

export type RouteName =
  | 'projects'
  | 'photo-import'
  | 'editor'
  | 'shared'
  | 'embed'
  | 'embed-template'
  | 'login'
  | 'register'
  | 'forgot-password'
  | 'reset-password'
  | 'settings-profile'
  | 'settings-security'
  | 'settings-team'
  | 'settings-organization'
  | 'settings-branding'
  | 'settings-integrations'
  | 'invitation'
  /** The opener: open a project file or start one, this client's own start page. */
  | 'home';

interface RouteEntry {
  name: RouteName;
  pattern: RegExp;
  /** Names of the pattern's groups, in order. */
  params: string[];
  titleKey?: string;
}

const settings = (child: string, name: RouteName, titleKey: string): RouteEntry => ({
  name,
  pattern: new RegExp(`^/settings/${child}/?$`),
  params: [],
  titleKey,
});

export const routeTable: readonly RouteEntry[] = [
  { name: 'home', pattern: /^\/$/, params: [] },
  { name: 'projects', pattern: /^\/projects\/?$/, params: [], titleKey: 'titles.projects' },
  { name: 'photo-import', pattern: /^\/import\/photo(?:\/([^/]+))?\/?$/, params: ['id'], titleKey: 'titles.photoImport' },
  { name: 'editor', pattern: /^\/app(?:\/([^/]+))?\/?$/, params: ['id'], titleKey: 'titles.editor' },
  { name: 'shared', pattern: /^\/p\/([^/]+)\/?$/, params: ['slug'], titleKey: 'titles.shared' },
  { name: 'embed-template', pattern: /^\/embed\/template\/([^/]+)\/?$/, params: ['id'], titleKey: 'titles.embed' },
  { name: 'embed', pattern: /^\/embed\/([^/]+)\/?$/, params: ['slug'], titleKey: 'titles.embed' },
  { name: 'login', pattern: /^\/login\/?$/, params: [], titleKey: 'titles.login' },
  { name: 'register', pattern: /^\/register\/?$/, params: [], titleKey: 'titles.register' },
  { name: 'forgot-password', pattern: /^\/forgot-password\/?$/, params: [], titleKey: 'titles.forgotPassword' },
  { name: 'reset-password', pattern: /^\/reset-password\/?$/, params: [], titleKey: 'titles.resetPassword' },
  settings('profile', 'settings-profile', 'titles.settingsProfile'),
  settings('security', 'settings-security', 'titles.settingsSecurity'),
  settings('team', 'settings-team', 'titles.settingsTeam'),
  settings('organization', 'settings-organization', 'titles.settingsOrganization'),
  settings('branding', 'settings-branding', 'titles.settingsBranding'),
  settings('integrations', 'settings-integrations', 'titles.settingsIntegrations'),
  { name: 'invitation', pattern: /^\/invitations\/([^/]+)\/?$/, params: ['token'], titleKey: 'titles.invitation' },
];

export interface Location {
  path: string;
  /** With its leading "?", or empty. */
  search: string;
  hash: string;
}

export interface Route {
  name: RouteName;
  params: Record<string, string | undefined>;
  query: URLSearchParams;
  location: Location;
}

/** The route a location shows, or null for a path no route has (the start guard's). */
export function matchRoute(location: Location): Route | null {
  for (const entry of routeTable) {
    const m = entry.pattern.exec(location.path);
    if (!m) continue;
    const params: Record<string, string | undefined> = {};
    entry.params.forEach((name, i) => {
      const raw = m[i + 1];
      params[name] = raw === undefined ? undefined : safeDecode(raw);
    });
    return { name: entry.name, params, query: new URLSearchParams(location.search), location };
  }
  return null;
}

function safeDecode(raw: string): string {
  try {
    return decodeURIComponent(raw);
  } catch {
    return raw;
  }
}

/** The title key of a route; the default title for routes without one. */
export function titleKeyOf(name: RouteName | null): string {
  return routeTable.find((r) => r.name === name)?.titleKey ?? 'titles.default';
}

export function pathOf(name: RouteName, params: Record<string, string> = {}): string {
  const e = encodeURIComponent;
  switch (name) {
    case 'home':
      return '/';
    case 'projects':
      return '/projects';
    case 'photo-import':
      return params.id ? `/import/photo/${e(params.id)}` : '/import/photo';
    case 'editor':
      return params.id ? `/app/${e(params.id)}` : '/app';
    case 'shared':
      return `/p/${e(params.slug ?? '')}`;
    case 'embed':
      return `/embed/${e(params.slug ?? '')}`;
    case 'embed-template':
      return `/embed/template/${e(params.id ?? '')}`;
    case 'invitation':
      return `/invitations/${e(params.token ?? '')}`;
    default:
      return name.startsWith('settings-') ? `/settings/${name.slice('settings-'.length)}` : `/${name}`;
  }
}

export type GuardDecision =
  /** Go on and show the route. */
  | { kind: 'show'; route: Route }
  /** Replace the address (no new history entry) and guard again. */
  | { kind: 'replace'; to: string; event?: { name: string; method: string } }
  /** Leave the client for another address by a full page load. */
  | { kind: 'leave'; to: string };

export interface GuardContext {
  /** Inside the desktop host. */
  desktop: boolean;
  /** The public site's address of "/" in the current language, or null when no site is configured. */
  siteHome: string | null;
}

function without(location: Location, name: string): string {
  const query = new URLSearchParams(location.search);
  query.delete(name);
  const search = query.toString();
  return `${location.path}${search === '' ? '' : `?${search}`}${location.hash}`;
}

/**
 * The redirects and guards for one navigation, in order: redirects of moved paths, dropping
 * `lang` (the language was taken at boot), dropping `auth` (after the sign-in event it names),
 * then the start guard for "/" and unknown paths.
 */
export function guard(location: Location, context: GuardContext): GuardDecision {
  const search = location.search;
  if (/^\/team\/?$/.test(location.path)) {
    const to = new URLSearchParams(search).has('new') ? '/settings/organization' : '/settings/team';
    return { kind: 'replace', to: `${to}${search}${location.hash}` };
  }
  if (/^\/(settings|account)\/?$/.test(location.path)) return { kind: 'replace', to: `/settings/profile${search}${location.hash}` };

  const query = new URLSearchParams(search);
  if (query.has('lang')) return { kind: 'replace', to: without(location, 'lang') };
  if (query.has('auth')) {
    const value = query.get('auth');
    const event =
      value === 'google_new' ? { name: 'sign_up', method: 'google' } : value === 'google' ? { name: 'login', method: 'google' } : undefined;
    return { kind: 'replace', to: without(location, 'auth'), ...(event ? { event } : {}) };
  }

  const route = matchRoute(location);
  if (route && route.name !== 'home') return { kind: 'show', route };
  // The start guard. Inside the desktop host the editor is the start; in a browser the public
  // site's home, when one is configured. Without one the same service would serve "/" back to
  // this client, a reload loop: the client's own start page shows "/", unknown paths go to projects.
  if (context.desktop) return { kind: 'replace', to: '/app' };
  if (context.siteHome !== null) return { kind: 'leave', to: context.siteHome };
  if (route) return { kind: 'show', route };
  return { kind: 'replace', to: '/projects' };
}

/** Where the sign-in page goes afterwards: `next` when it is a path of this site, else the projects. */
export function signInTarget(next: string | null): string {
  return next !== null && next.startsWith('/') && !next.startsWith('//') ? next : '/projects';
}
