// The session store on fake timers: how answers of /api/me set the status, the start's time limit,
// when storage is opened again, the remembered organisation, and the one lost-session prompt.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ApiError, sessionLostEvent } from './api';
import { type AuthApi, type AuthState, AuthStore, startSession, storageKey } from './auth';
import type { Organization, User } from './endpoints';

const org = (slug: string, role: Organization['role'], personal = false): Organization => ({ slug, name: slug, role, is_personal: personal });
const user = (...organizations: Organization[]): User => ({ name: 'Olha', email: 'olha@example.com', organizations });

class MemoryStorage {
  items = new Map<string, string>();
  getItem(k: string) {
    return this.items.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    this.items.set(k, v);
  }
  removeItem(k: string) {
    this.items.delete(k);
  }
}

/** /api/me answers what `me` holds: a user, an error to throw, or never. */
function fakeApi(me: () => Promise<User>): AuthApi & { calls: string[] } {
  const calls: string[] = [];
  const note = (name: string) => () => {
    calls.push(name);
    return Promise.resolve({});
  };
  return {
    calls,
    me: () => {
      calls.push('me');
      return me();
    },
    login: (form) => {
      calls.push(`login:${form.email}`);
      return Promise.resolve(form.password === '2fa' ? { two_factor: true } : { two_factor: false });
    },
    twoFactorChallenge: note('twoFactor'),
    register: note('register'),
    logout: note('logout'),
    resendVerification: note('resend'),
    createOrg: (name) => Promise.resolve(org(name, 'owner')),
    deleteOrg: note('deleteOrg'),
    acceptInvitation: () => Promise.resolve(org('team', 'editor')),
  };
}


describe('fetchMe', () => {
  it.each([
    ['a user', () => Promise.resolve(user(org('me', 'owner', true))), 'user'],
    ['401', () => Promise.reject(new ApiError(401, { message: 'Unauthenticated.' })), 'guest'],
    ['419', () => Promise.reject(new ApiError(419, null)), 'guest'],
    ['500', () => Promise.reject(new ApiError(500, null)), 'offline'],
    ['a network failure', () => Promise.reject(new TypeError('Failed to fetch')), 'offline'],
  ] as const)('after %s the status is %s', async (_what, me, status) => {
    const auth = new AuthStore({ api: fakeApi(me) });
    await auth.fetchMe();
    expect(auth.get().status).toBe(status);
  });

  it('asks nothing when no session can exist, and the page is a guest', async () => {
    const api = fakeApi(() => Promise.resolve(user(org('me', 'owner'))));
    const auth = new AuthStore({ api, maySignedIn: () => false });
    expect(await auth.fetchMe()).toBeNull();
    expect(auth.get().status).toBe('guest');
    expect(api.calls).toEqual([]);
  });

  it.each([
    ['a remembered organisation the user belongs to', 'team', 'team', 'viewer'],
    ['a remembered organisation the user left', 'gone', 'me', 'owner'],
    ['nothing remembered', null, 'me', 'owner'],
  ])('with %s selects %s', async (_what, remembered, slug, role) => {
    const storage = new MemoryStorage();
    if (remembered) storage.setItem('tarvel:org', remembered);
    const auth = new AuthStore({ api: fakeApi(() => Promise.resolve(user(org('me', 'owner', true), org('team', 'viewer')))), storage: () => storage as unknown as Storage });
    await auth.fetchMe();
    expect(auth.get().org?.slug).toBe(slug);
    expect(auth.get().role).toBe(role);
  });
});

describe('operations', () => {
  it('login asks for the second factor without fetching the user, else fetches it', async () => {
    const api = fakeApi(() => Promise.resolve(user(org('me', 'owner'))));
    const auth = new AuthStore({ api });
    expect(await auth.login('a@b.c', '2fa')).toEqual({ twoFactor: true });
    expect(auth.get().status).toBe('unknown');
    expect(await auth.login('a@b.c', 'pw')).toEqual({ twoFactor: false });
    expect(auth.get().status).toBe('user');
    expect(api.calls).toEqual(['login:a@b.c', 'login:a@b.c', 'me']);
  });

  it('logout makes a guest even when the service fails', async () => {
    const api = fakeApi(() => Promise.resolve(user(org('me', 'owner'))));
    api.logout = () => Promise.reject(new TypeError('offline'));
    const auth = new AuthStore({ api });
    await auth.fetchMe();
    await expect(auth.logout()).rejects.toThrow('offline');
    expect(auth.get()).toMatchObject({ status: 'guest', user: null, org: null });
  });

  it('selectOrg remembers and switches the role; deleting the selected one falls back to the personal one', async () => {
    const storage = new MemoryStorage();
    let orgs = [org('me', 'owner', true), org('team', 'admin')];
    const auth = new AuthStore({ api: fakeApi(() => Promise.resolve(user(...orgs))), storage: () => storage as unknown as Storage });
    await auth.fetchMe();
    auth.selectOrg('team');
    expect(storage.getItem('tarvel:org')).toBe('team');
    expect(auth.get().role).toBe('admin');
    orgs = [org('me', 'owner', true)];
    await auth.deleteOrg('team');
    expect(auth.get().org?.slug).toBe('me');
    expect(storage.getItem('tarvel:org')).toBe('me');
  });
});

describe('startSession', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  function start(auth: AuthStore, features: () => Promise<void> = () => Promise.resolve()) {
    const opened: string[] = [];
    const events = new EventTarget();
    const asked: (() => void)[] = [];
    let signIns = 0;
    const started = startSession({
      auth,
      loadFeatures: features,
      initStorage: (state: AuthState) => {
        opened.push(storageKey(state));
        return Promise.resolve();
      },
      askSignIn: () =>
        new Promise<boolean>((resolve) => {
          asked.push(() => resolve(true));
        }),
      goToSignIn: () => {
        signIns++;
      },
      events,
    });
    return { started, opened, events, asked, signIns: () => signIns };
  }

  it.each([
    ['the session answers in time', 7999, 'user'],
    ['nothing answers within 8000 ms', 8000, 'offline'],
  ])('when %s the status is %s', async (_what, answerAfterMs, status) => {
    const auth = new AuthStore({
      api: fakeApi(() => new Promise<User>((resolve) => setTimeout(() => resolve(user(org('me', 'owner'))), answerAfterMs))),
    });
    const s = start(auth);
    await vi.advanceTimersByTimeAsync(7999);
    await vi.advanceTimersByTimeAsync(1);
    await s.started;
    expect(s.opened[0]).toBe(status === 'user' ? 'user|me|owner' : 'offline||');
  });

  it('feature switches that never answer hold the start no longer than the limit', async () => {
    const auth = new AuthStore({ api: fakeApi(() => Promise.resolve(user(org('me', 'owner')))) });
    const s = start(auth, () => new Promise<void>(() => undefined));
    await vi.advanceTimersByTimeAsync(8000);
    await s.started;
    expect(auth.get().status).toBe('user');
    expect(s.opened).toEqual(['user|me|owner']);
  });

  it('a late answer after the limit opens the account storage then', async () => {
    let answer: (u: User) => void = () => undefined;
    const auth = new AuthStore({ api: fakeApi(() => new Promise<User>((resolve) => (answer = resolve))) });
    const s = start(auth);
    await vi.advanceTimersByTimeAsync(8000);
    await s.started;
    answer(user(org('me', 'editor')));
    await vi.advanceTimersByTimeAsync(0);
    expect(s.opened).toEqual(['offline||', 'user|me|editor']);
  });

  it('storage opens again on status, organisation and role changes only', async () => {
    let role: Organization['role'] = 'viewer';
    const auth = new AuthStore({ api: fakeApi(() => Promise.resolve(user(org('me', 'owner', true), org('team', role)))) });
    auth.selectOrg('team');
    const s = start(auth);
    await vi.advanceTimersByTimeAsync(0);
    await s.started;
    const steps = [
      () => auth.fetchMe(), // nothing changed
      () => {
        role = 'editor'; // the role changed
        return auth.fetchMe();
      },
      () => auth.selectOrg('me'), // the organisation changed
      () => auth.selectOrg('me'),
      () => auth.logout(), // the status changed
    ];
    for (const step of steps) {
      await step();
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(s.opened).toEqual(['user|team|viewer', 'user|team|editor', 'user|me|owner', 'guest||']);
  });

  it('changes that follow each other quickly open only the storage wanted last', async () => {
    const auth = new AuthStore({ api: fakeApi(() => Promise.resolve(user(org('me', 'owner', true), org('team', 'viewer')))) });
    const s = start(auth);
    await vi.advanceTimersByTimeAsync(0);
    await s.started;
    auth.selectOrg('team');
    auth.selectOrg('me');
    auth.selectOrg('team');
    await vi.advanceTimersByTimeAsync(0);
    expect(s.opened).toEqual(['user|me|owner', 'user|team|viewer']);
  });

  it('a lost session asks once at a time, and only a signed-in user', async () => {
    const auth = new AuthStore({ api: fakeApi(() => Promise.resolve(user(org('me', 'owner')))) });
    const s = start(auth);
    await vi.advanceTimersByTimeAsync(0);
    await s.started;
    s.events.dispatchEvent(new Event(sessionLostEvent));
    s.events.dispatchEvent(new Event(sessionLostEvent));
    expect(s.asked).toHaveLength(1);
    s.asked[0]();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.signIns()).toBe(1);
    // On the way to sign in, failing saves ask nothing more; a new session clears that.
    s.events.dispatchEvent(new Event(sessionLostEvent));
    expect(s.asked).toHaveLength(1);
    await auth.fetchMe();
    s.events.dispatchEvent(new Event(sessionLostEvent));
    expect(s.asked).toHaveLength(2);

    const guest = new AuthStore({ api: fakeApi(() => Promise.reject(new ApiError(401, null))) });
    const g = start(guest);
    await vi.advanceTimersByTimeAsync(0);
    await g.started;
    g.events.dispatchEvent(new Event(sessionLostEvent));
    expect(g.asked).toHaveLength(0);
  });
});
