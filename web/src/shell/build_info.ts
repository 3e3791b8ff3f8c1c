// Build identity of the client (fixed by the build: version, and build = short revision hash and
// build time, or `dev`), the version label, and the check for a newer build on the server.
import { t } from '../i18n/messages';

export const appVersion: string = typeof __TARVEL_VERSION__ === 'string' ? __TARVEL_VERSION__ : '1.6.0';
export const appBuild: string = typeof __TARVEL_BUILD__ === 'string' ? __TARVEL_BUILD__ : 'dev';

/** "Version 1.6.0 · 3f2a1bc": the version and the build's part before its first hyphen. */
export function versionLabel(build = appBuild): string {
  return t('app.version.label', { version: `${appVersion} · ${build.split('-')[0]}` });
}

export type VersionFetcher = (input: string, init: RequestInit) => Promise<Pick<Response, 'ok' | 'json'>>;

/** The build `/version.json` names, or null on any failure or an answer without a text `build`. */
export async function checkWebVersion(fetcher: VersionFetcher = (i, init) => fetch(i, init)): Promise<string | null> {
  try {
    const res = await fetcher('/version.json', { cache: 'no-store' });
    if (!res.ok) return null;
    const body = (await res.json()) as { build?: unknown };
    return typeof body?.build === 'string' ? body.build : null;
  } catch {
    return null;
  }
}

const reloadedKey = (build: string) => `tarvel:reloaded-for:${build}`;

/**
 * A lazily loaded part of the client failed to load (a newer build replaced it on the server):
 * reload once per build; a second failure in the same session does nothing. Answers whether it reloads.
 */
export function reloadForFailedChunk(storage: Pick<Storage, 'getItem' | 'setItem'> | null, reload: () => void, build = appBuild): boolean {
  try {
    if (!storage || storage.getItem(reloadedKey(build)) !== null) return false;
    storage.setItem(reloadedKey(build), '1');
  } catch {
    return false;
  }
  reload();
  return true;
}
