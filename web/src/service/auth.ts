// The client-wide session store (`auth`): whether someone is signed in, who, their organisations,
// the selected one and what its role allows. The start of the application waits for the first
// answer a limited time; project storage follows every change of status, organisation or role;
// a session that ends while working raises one sign-in prompt at a time.
import { createStore, type Store } from '../canvas/store';
import { ApiError, sessionLostEvent } from './api';
import { type Organization, type User } from './endpoints';

export type AuthStatus = 'unknown' | 'user' | 'guest' | 'offline';
export type Role = Organization['role'];

export interface AuthState {
  user: User | null;
  status: AuthStatus;
  orgs: Organization[];
  org: Organization | null;
  role: Role | null;
  /** The service said the session ended while working: the sign-in page waits for a new one. */
  lost: boolean;
}

/** The service calls the store makes (endpoints.ts in the page; fakes in tests). */
export interface AuthApi {
  me(): Promise<User>;
  login(form: { email: string; password: string; remember: boolean }): Promise<unknown>;
  twoFactorChallenge(form: { code: string } | { recovery_code: string }): Promise<unknown>;
  register(form: { name: string; email: string; password: string; password_confirmation: string }): Promise<unknown>;
  logout(): Promise<unknown>;
  resendVerification(): Promise<unknown>;
  createOrg(name: string): Promise<Organization>;
  deleteOrg(slug: string): Promise<unknown>;
  acceptInvitation(token: string): Promise<Organization>;
}

export interface AuthDependencies {
  api: AuthApi;
  storage?: () => Storage | undefined;
  /**
   * Whether a session may exist at all. A page that never signed in has no session to ask about:
   * it is a guest without a request (the 401 it would draw is no error).
   */
  maySignedIn?: () => boolean;
  /** Inside the desktop host: forgets the tokens (the bearer transport's sign-out). */
  desktopSignOut?: () => Promise<void>;
}

const orgKey = 'tarvel:org';

/** Editing projects: every role but viewer. */
export function mayEditProjects(role: Role | null | undefined): boolean {
  return role === 'owner' || role === 'admin' || role === 'editor';
}

/** Deleting projects and managing members: owner and admin. */
export function mayDeleteProjects(role: Role | null | undefined): boolean {
  return role === 'owner' || role === 'admin';
}

export const mayManageMembers = mayDeleteProjects;

/** Managing the organisation itself: the owner alone. */
export function mayManageOrganization(role: Role | null | undefined): boolean {
  return role === 'owner';
}

function hasTwoFactor(answer: unknown): boolean {
  return typeof answer === 'object' && answer !== null && (answer as { two_factor?: unknown }).two_factor === true;
}

export class AuthStore {
  readonly state: Store<AuthState>;

  constructor(private readonly deps: AuthDependencies) {
    this.state = createStore<AuthState>({ user: null, status: 'unknown', orgs: [], org: null, role: null, lost: false });
  }

  get(): AuthState {
    return this.state.get();
  }

  // The choice of this visit stands even when the browser's storage refuses to keep it.
  private chosen: string | null = null;

  private remembered(): string | null {
    try {
      return this.deps.storage?.()?.getItem(orgKey) ?? this.chosen;
    } catch {
      return this.chosen;
    }
  }

  private remember(slug: string | null): void {
    this.chosen = slug;
    try {
      const storage = this.deps.storage?.();
      if (!slug) storage?.removeItem(orgKey);
      else storage?.setItem(orgKey, slug);
    } catch {
      // Not remembered: the first organisation is selected next time.
    }
  }

  // The selected organisation: the remembered one when the user still belongs to it, else the first.
  private settle(user: User | null, status: AuthStatus, wanted: string | null = this.remembered()): void {
    const orgs = user?.organizations ?? [];
    const org = orgs.find((o) => o.slug === wanted) ?? orgs[0] ?? null;
    this.state.set({ user, status, orgs, org, role: org?.role ?? null, lost: false });
  }

  async fetchMe(): Promise<User | null> {
    if (this.deps.maySignedIn && !this.deps.maySignedIn()) {
      this.settle(null, 'guest');
      return null;
    }
    try {
      const user = await this.deps.api.me();
      this.settle(user, 'user');
      return user;
    } catch (error) {
      if (error instanceof ApiError && (error.status === 401 || error.status === 419)) this.settle(null, 'guest');
      else this.state.set((s) => ({ ...s, status: 'offline' }));
      return null;
    }
  }

  /** Signs in; `twoFactor` true means the service waits for the second factor. */
  async login(email: string, password: string, remember = true): Promise<{ twoFactor: boolean }> {
    const answer = await this.deps.api.login({ email, password, remember });
    if (hasTwoFactor(answer)) return { twoFactor: true };
    await this.fetchMe();
    return { twoFactor: false };
  }

  async twoFactorChallenge(form: { code: string } | { recovery_code: string }): Promise<void> {
    await this.deps.api.twoFactorChallenge(form);
    await this.fetchMe();
  }

  async register(name: string, email: string, password: string, passwordConfirmation: string): Promise<void> {
    await this.deps.api.register({ name, email, password, password_confirmation: passwordConfirmation });
    await this.fetchMe();
  }

  async logout(): Promise<void> {
    try {
      if (this.deps.desktopSignOut) await this.deps.desktopSignOut();
      else await this.deps.api.logout();
    } finally {
      this.settle(null, 'guest');
    }
  }

  /** The session ended under a signed-in person; the next successful answer of /api/me clears it. */
  sessionEnded(): void {
    this.state.set((s) => ({ ...s, lost: true }));
  }

  resendVerification(): Promise<unknown> {
    return this.deps.api.resendVerification();
  }

  selectOrg(slug: string): void {
    this.remember(slug);
    const s = this.get();
    this.settle(s.user, s.status, slug);
  }

  async createOrg(name: string): Promise<string> {
    const org = await this.deps.api.createOrg(name);
    await this.fetchMe();
    this.selectOrg(org.slug);
    return org.slug;
  }

  async deleteOrg(slug: string): Promise<void> {
    const selected = this.get().org?.slug;
    await this.deps.api.deleteOrg(slug);
    await this.fetchMe();
    const s = this.get();
    if (!s.orgs.some((o) => o.slug === selected)) {
      const personal = s.orgs.find((o) => o.is_personal);
      if (personal) this.selectOrg(personal.slug);
    }
  }

  async acceptInvitation(token: string): Promise<void> {
    const org = await this.deps.api.acceptInvitation(token);
    await this.fetchMe();
    if (org?.slug) this.selectOrg(org.slug);
  }
}

/** What decides the storage in use: storage is re-initialised exactly when this changes. */
export function storageKey(state: AuthState): string {
  return `${state.status}|${state.org?.slug ?? ''}|${state.role ?? ''}`;
}

export interface SessionStartDependencies {
  auth: AuthStore;
  /** The feature switches (failures are the loader's business). */
  loadFeatures(): Promise<void>;
  /** Opens the storage the state calls for: the organisation's on the service, else this browser's. */
  initStorage(state: AuthState): Promise<void>;
  /** The lost-session question; true means "Sign in". */
  askSignIn(): Promise<boolean>;
  /** Goes to the sign-in page, back to the current address afterwards. */
  goToSignIn(): void;
  events?: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
  /** How long the start waits for the session and the switches. */
  limitMs?: number;
}

export const startLimitMs = 8000;

/**
 * The start of the application: asks for the session and the feature switches together, waiting
 * at most the limit (a session still unknown then counts as offline), opens the storage, and
 * from then on re-opens it whenever the status, the organisation or the role changes. Answers a
 * function that stops following.
 */
export async function startSession(deps: SessionStartDependencies): Promise<() => void> {
  const { auth } = deps;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const limit = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, deps.limitMs ?? startLimitMs);
  });
  const both = Promise.all([auth.fetchMe(), deps.loadFeatures().catch(() => undefined)]).then(() => undefined);
  await Promise.race([both, limit]);
  if (timer !== null) clearTimeout(timer);
  if (auth.get().status === 'unknown') auth.state.set((s) => ({ ...s, status: 'offline' }));

  // Storage changes run one after another; a change that is overtaken before its turn is skipped.
  let opened = storageKey(auth.get());
  let chain: Promise<void> = deps.initStorage(auth.get());
  const openWanted = async () => {
    const wanted = storageKey(auth.get());
    if (wanted === opened) return;
    opened = wanted;
    await deps.initStorage(auth.get());
  };
  const stopFollowing = auth.state.subscribe(() => {
    chain = chain
      .catch(() => undefined)
      .then(openWanted)
      .catch((error: unknown) => console.warn('session:', error));
  });

  let asking = false;
  const onLost = () => {
    if (asking || auth.get().status !== 'user' || auth.get().lost) return;
    asking = true;
    void deps
      .askSignIn()
      .then((signIn) => {
        if (!signIn) return;
        auth.sessionEnded();
        deps.goToSignIn();
      })
      .finally(() => {
        asking = false;
      });
  };
  deps.events?.addEventListener(sessionLostEvent, onLost);
  await chain;
  return () => {
    stopFollowing();
    deps.events?.removeEventListener(sessionLostEvent, onLost);
  };
}
