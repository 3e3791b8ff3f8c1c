// The page's session: the `auth` store over the service's endpoints, and the storage each session
// state opens (the selected organisation's on the service, view only for a viewer; else this
// browser's).
import type { Core } from '../core/core';
import { type AuthState, AuthStore, mayEditProjects } from './auth';
import { type Organization, organizations, session } from './endpoints';
import { ServerProjectStore } from './project_stores';
import { coreReader, editorDocument, localStore, storageRole } from './projects_client';
import { moveGuestProjects } from './guest_projects';
import type { ProjectsStore } from './projects';

const signedInCookie = 'tarvel_signed_in';

function hasCookie(name: string): boolean {
  const all = (globalThis as { document?: Document }).document?.cookie ?? '';
  return all.split(';').some((part) => part.trim().startsWith(`${name}=`));
}

export const auth = new AuthStore({
  api: {
    me: session.me,
    login: session.login,
    twoFactorChallenge: session.twoFactorChallenge,
    register: session.register,
    logout: session.logout,
    resendVerification: session.resendVerification,
    createOrg: organizations.create,
    deleteOrg: organizations.remove,
    acceptInvitation: organizations.acceptInvitation,
  },
  storage: () => browserStorage(),
  // The service marks a browser that signed in; without the mark there is no session to ask about.
  maySignedIn: () => hasCookie(signedInCookie),
});

function browserStorage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

// Projects made in this browser before signing in move to the account; a failure keeps them here.
async function offerGuestProjects(core: Core, projects: ProjectsStore, server: ServerProjectStore, org: Organization): Promise<void> {
  const locked = editorDocument.locked();
  try {
    if (projects.kind() === 'local') await projects.saveNow();
    editorDocument.setLocked(true);
    const result = await moveGuestProjects({
      local: localStore(core),
      server,
      hasContent: (document) => core.hasContent(document),
      storage: browserStorage,
      personal: org.is_personal,
    });
    if (result.current) projects.rememberCurrent(org.slug, result.current);
  } catch (error) {
    console.warn('projects: the guest projects were not moved:', error);
  } finally {
    editorDocument.setLocked(locked);
  }
}

/** Opens the storage a session state calls for. */
export async function openStorage(core: Core, projects: ProjectsStore, state: AuthState): Promise<void> {
  if (state.status === 'user' && state.org) {
    const server = new ServerProjectStore(state.org.slug, coreReader(core));
    if (mayEditProjects(state.role)) await offerGuestProjects(core, projects, server, state.org);
    storageRole.set(state.org.role);
    await projects.init(server, {
      scope: state.org.slug,
      readOnly: !mayEditProjects(state.role),
      delayMs: 500,
    });
    return;
  }
  storageRole.set('local');
  await projects.init(localStore(core));
}
