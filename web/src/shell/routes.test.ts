// Guards and redirects of the route table, in their order, and the sign-in page's target rule.
import { describe, expect, it } from 'vitest';

import { guard, matchRoute, signInTarget, titleKeyOf } from './routes';

const at = (href: string) => {
  const u = new URL(href, 'http://x');
  return { path: u.pathname, search: u.search, hash: u.hash };
};
const browser = { desktop: false, siteHome: null };

describe('guard', () => {
  it.each([
    ['/team?new=1', browser, { kind: 'replace', to: '/settings/organization?new=1' }],
    ['/team?x=2#h', browser, { kind: 'replace', to: '/settings/team?x=2#h' }],
    ['/settings', browser, { kind: 'replace', to: '/settings/profile' }],
    ['/account', browser, { kind: 'replace', to: '/settings/profile' }],
    ['/projects?lang=en&q=1#top', browser, { kind: 'replace', to: '/projects?q=1#top' }],
    ['/app?auth=google_new', browser, { kind: 'replace', to: '/app', event: { name: 'sign_up', method: 'google' } }],
    ['/app?auth=google', browser, { kind: 'replace', to: '/app', event: { name: 'login', method: 'google' } }],
    ['/app?auth=other', browser, { kind: 'replace', to: '/app' }],
    ['/', { desktop: true, siteHome: null }, { kind: 'replace', to: '/app' }],
    ['/nowhere', { desktop: false, siteHome: '/en' }, { kind: 'leave', to: '/en' }],
    ['/', { desktop: false, siteHome: '/en' }, { kind: 'leave', to: '/en' }],
    ['/nowhere', browser, { kind: 'replace', to: '/projects' }],
  ])('%s → %j', (href, context, decision) => {
    expect(guard(at(href), context)).toEqual(decision);
  });

  it('a site-less browser shows its own start page at "/"', () => {
    expect(guard(at('/'), browser)).toMatchObject({ kind: 'show', route: { name: 'home' } });
  });

  it.each([
    ['/app/abc%20d', 'editor', { id: 'abc d' }, 'titles.editor'],
    ['/app', 'editor', { id: undefined }, 'titles.editor'],
    ['/p/xyz', 'shared', { slug: 'xyz' }, 'titles.shared'],
    ['/embed/template/apartment', 'embed-template', { id: 'apartment' }, 'titles.embed'],
    ['/settings/team', 'settings-team', {}, 'titles.settingsTeam'],
    ['/invitations/t0k', 'invitation', { token: 't0k' }, 'titles.invitation'],
  ])('%s is %s', (href, name, params, title) => {
    const route = matchRoute(at(href));
    expect(route).toMatchObject({ name, params });
    expect(titleKeyOf(route?.name ?? null)).toBe(title);
  });
});

describe('signInTarget', () => {
  it.each([
    ['/app/1?x=2', '/app/1?x=2'],
    ['//evil.example', '/projects'],
    ['https://evil.example', '/projects'],
    ['app', '/projects'],
    [null, '/projects'],
  ])('%s → %s', (next, target) => {
    expect(signInTarget(next)).toBe(target);
  });
});
