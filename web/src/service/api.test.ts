// The request function against a real HTTP server on 127.0.0.1 that answers like the service:
// cookie token, 419 on an expired token, 401, 429 with Retry-After, field errors, text and empty
// bodies. The client keeps cookies the way a page does (a small jar stands in for the browser's).
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import {
  ApiError,
  apiRequest,
  configureClient,
  errorMessage,
  requestLanguage,
  resetClient,
  serviceEvents,
  sessionLostEvent,
  setTransport,
  type TransportResponse,
} from './api';
import { projects } from './endpoints';

interface Seen {
  method: string;
  path: string;
  headers: IncomingMessage['headers'];
  body: string;
}

const state = {
  tokenRequests: 0,
  token: '',
  tokenFails: false,
  expireNext: false,
  alwaysExpired: false,
  seen: [] as Seen[],
};

function json(res: ServerResponse, status: number, body: unknown, headers: Record<string, string> = {}): void {
  res.writeHead(status, { 'Content-Type': 'application/json', ...headers });
  res.end(JSON.stringify(body));
}

function handle(req: IncomingMessage, res: ServerResponse, body: string): void {
  const url = new URL(req.url ?? '/', 'http://127.0.0.1');
  const path = url.pathname;
  state.seen.push({ method: req.method ?? '', path: req.url ?? '', headers: req.headers, body });
  if (path === '/sanctum/csrf-cookie') {
    state.tokenRequests += 1;
    if (state.tokenFails) return json(res, 503, { message: 'Maintenance' });
    // A token with characters that travel URI-encoded in the cookie, as Laravel's do.
    state.token = `tok${state.tokenRequests}==/+`;
    res.writeHead(204, { 'Set-Cookie': `XSRF-TOKEN=${encodeURIComponent(state.token)}; Path=/` });
    res.end();
    return;
  }
  const unsafe = !['GET', 'HEAD', 'OPTIONS'].includes(req.method ?? 'GET');
  if (unsafe && path.startsWith('/api/') && !path.startsWith('/api/open')) {
    if (state.expireNext || state.alwaysExpired) {
      state.expireNext = false;
      return json(res, 419, { message: 'CSRF token mismatch.' });
    }
    if (req.headers['x-xsrf-token'] !== state.token) return json(res, 419, { message: 'CSRF token mismatch.' });
  }
  switch (path) {
    case '/api/echo':
    case '/api/open/echo':
      return json(res, 200, { data: { method: req.method, headers: req.headers, body } });
    case '/api/me':
    case '/api/auth/login':
    case '/api/orgs/acme/projects':
      return json(res, 401, { message: 'Unauthenticated.' });
    case '/api/limited': {
      const ra = url.searchParams.get('ra');
      return json(res, 429, { message: 'Too Many Attempts.' }, ra === null ? {} : { 'Retry-After': ra });
    }
    case '/api/form':
      return json(res, 422, { message: 'The given data was invalid.', errors: { email: ['Email taken', 'Other'], name: ['Too short'] } });
    case '/api/boom':
      res.writeHead(500, { 'Content-Type': 'text/plain' });
      res.end('Internal error');
      return;
    case '/api/empty':
      res.writeHead(204);
      res.end();
      return;
    case '/api/text':
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      res.end('plain words');
      return;
    case '/api/orgs/my%20org/projects/p%2F1':
      return json(res, 409, { message: 'Conflict', revision: 7 });
    default:
      return json(res, 404, { message: 'Not found' });
  }
}

let server: Server;
let base = '';
const jar = new Map<string, string>();

// The browser's part: send the cookies we hold, keep the ones the server sets.
async function jarFetch(input: string, init: RequestInit): Promise<TransportResponse> {
  const headers = new Headers(init.headers);
  if (jar.size > 0) headers.set('Cookie', [...jar].map(([k, v]) => `${k}=${v}`).join('; '));
  const res = await fetch(input, { ...init, headers });
  for (const cookie of res.headers.getSetCookie()) {
    const pair = cookie.split(';')[0];
    const eq = pair.indexOf('=');
    jar.set(pair.slice(0, eq).trim(), pair.slice(eq + 1).trim());
  }
  return res;
}

beforeAll(async () => {
  server = createServer((req, res) => {
    let body = '';
    req.setEncoding('utf8');
    req.on('data', (chunk: string) => (body += chunk));
    req.on('end', () => handle(req, res, body));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  await new Promise<void>((resolve) => server.close(() => resolve()));
});

let language = 'de-AT';

beforeEach(() => {
  Object.assign(state, { tokenRequests: 0, token: '', tokenFails: false, expireNext: false, alwaysExpired: false, seen: [] });
  jar.clear();
  language = 'de-AT';
  configureClient({
    fetch: jarFetch,
    baseUrl: () => base,
    readCookie: (name) => jar.get(name) ?? null,
    deleteCookie: (name) => jar.delete(name),
    pageLanguage: () => language,
  });
});

afterEach(() => {
  resetClient();
});

async function caught(p: Promise<unknown>): Promise<ApiError> {
  try {
    await p;
  } catch (e) {
    if (e instanceof ApiError) return e;
    throw e;
  }
  throw new Error('the request did not fail');
}

describe('apiRequest', () => {
  it('sends the common headers and returns the parsed body', async () => {
    const res = await apiRequest<{ data: { headers: Record<string, string> } }>('/api/echo');
    expect(res.status).toBe(200);
    const headers = res.data.data.headers;
    expect(headers.accept).toBe('application/json');
    expect(headers['accept-language']).toBe('de-AT');
    expect(headers['x-xsrf-token']).toBeUndefined();
    expect(headers['content-type']).toBeUndefined();
    expect(state.tokenRequests).toBe(0); // a safe request needs no token
  });

  it('fetches one cookie token for concurrent unsafe requests and sends it back decoded', async () => {
    const results = await Promise.all(
      [1, 2, 3].map((n) => apiRequest<{ data: { body: string; headers: Record<string, string> } }>('/api/echo', { method: 'post', body: { n } })),
    );
    expect(state.tokenRequests).toBe(1);
    for (const [i, r] of results.entries()) {
      expect(r.data.data.headers['x-xsrf-token']).toBe('tok1==/+');
      expect(r.data.data.headers['content-type']).toBe('application/json');
      expect(JSON.parse(r.data.data.body)).toEqual({ n: i + 1 });
    }
    await apiRequest('/api/echo', { method: 'PUT', body: {} });
    expect(state.tokenRequests).toBe(1); // the cookie is there now
  });

  it('renews an expired token once on 419 and sends again', async () => {
    await apiRequest('/api/echo', { method: 'POST', body: {} });
    state.expireNext = true;
    const res = await apiRequest<{ data: { headers: Record<string, string> } }>('/api/echo', { method: 'DELETE' });
    expect(res.status).toBe(200);
    expect(state.tokenRequests).toBe(2);
    expect(res.data.data.headers['x-xsrf-token']).toBe('tok2==/+');
  });

  it('gives up after one retry when the service keeps answering 419', async () => {
    await apiRequest('/api/echo', { method: 'POST', body: {} });
    state.alwaysExpired = true;
    const err = await caught(apiRequest('/api/echo', { method: 'POST', body: {} }));
    expect(err.status).toBe(419);
    expect(err.message).toBe('CSRF token mismatch.');
    expect(state.tokenRequests).toBe(2);
  });

  it('fails with ApiError when the token request fails', async () => {
    state.tokenFails = true;
    const err = await caught(apiRequest('/api/echo', { method: 'POST', body: {} }));
    expect(err.status).toBe(503);
    expect(err.message).toBe('HTTP 503');
    expect(state.seen.map((s) => s.path)).toEqual(['/sanctum/csrf-cookie']);
  });

  it('broadcasts a lost session only for requests that needed one', async () => {
    const lost: string[] = [];
    const listener = (e: Event) => lost.push((e as CustomEvent<{ path: string }>).detail.path);
    serviceEvents.addEventListener(sessionLostEvent, listener);
    try {
      expect((await caught(apiRequest('/api/orgs/acme/projects'))).status).toBe(401);
      expect((await caught(apiRequest('/api/me'))).status).toBe(401);
      expect((await caught(apiRequest('/api/me?fresh=1'))).status).toBe(401);
      expect((await caught(apiRequest('/api/auth/login', { method: 'POST', body: {} }))).status).toBe(401);
    } finally {
      serviceEvents.removeEventListener(sessionLostEvent, listener);
    }
    expect(lost).toEqual(['/api/orgs/acme/projects']);
  });

  it('reads Retry-After as seconds only when it is a positive number', async () => {
    const cases: [string | null, number | undefined][] = [
      ['30', 30],
      ['1.5', 1.5],
      ['0', undefined],
      ['-5', undefined],
      ['Wed, 21 Oct 2015 07:28:00 GMT', undefined],
      [null, undefined],
    ];
    for (const [header, expected] of cases) {
      const err = await caught(apiRequest(header === null ? '/api/limited' : `/api/limited?ra=${encodeURIComponent(header)}`));
      expect(err.status).toBe(429);
      expect(err.retryAfterS, String(header)).toBe(expected);
    }
  });

  it('keeps field errors and the body', async () => {
    const err = await caught(apiRequest('/api/form', { method: 'POST', body: { email: 'x' } }));
    expect(err.status).toBe(422);
    expect(err.message).toBe('The given data was invalid.');
    expect(err.field('email')).toBe('Email taken');
    expect(err.field('password')).toBeUndefined();
    expect(err.errors.name).toEqual(['Too short']);
    expect((err.body as { errors: unknown }).errors).toBeDefined();
  });

  it('turns text, empty and non-JSON bodies into clear results', async () => {
    const boom = await caught(apiRequest('/api/boom'));
    expect(boom.status).toBe(500);
    expect(boom.message).toBe('HTTP 500');
    expect(boom.body).toBe('Internal error');
    expect(boom.errors).toEqual({});
    const missing = await caught(apiRequest('/api/nowhere'));
    expect(missing.status).toBe(404);
    expect(missing.message).toBe('Not found');
    const empty = await apiRequest('/api/empty');
    expect(empty.status).toBe(204);
    expect(empty.data).toBeNull();
    expect((await apiRequest('/api/text')).data).toBe('plain words');
  });

  it('lets caller headers win and sends form data as it is', async () => {
    const res = await apiRequest<{ data: { headers: Record<string, string>; body: string } }>('/api/open/echo', {
      method: 'POST',
      headers: { Accept: 'text/plain', 'If-Match': '"4"' },
      body: (() => {
        const f = new FormData();
        f.append('image', new Blob(['png-bytes'], { type: 'image/png' }), 'preview.png');
        return f;
      })(),
    });
    const headers = res.data.data.headers;
    expect(headers.accept).toBe('text/plain');
    expect(headers['if-match']).toBe('"4"');
    expect(headers['content-type']).toMatch(/^multipart\/form-data; boundary=/);
    expect(res.data.data.body).toContain('filename="preview.png"');
  });

  it('encodes path parts and surfaces a revision conflict as ApiError', async () => {
    const err = await caught(projects.save('my org', 'p/1', { schemaVersion: 1 }, 6));
    expect(err.status).toBe(409);
    expect((err.body as { revision: number }).revision).toBe(7);
    const put = state.seen.find((s) => s.method === 'PUT');
    expect(put?.headers['if-match']).toBe('"6"');
    expect(JSON.parse(put?.body ?? '{}')).toEqual({ document: { schemaVersion: 1 }, schema_version: 1 });
  });

  it('lets network failures through as the transport error', async () => {
    configureClient({ baseUrl: () => 'http://127.0.0.1:1' });
    await expect(apiRequest('/api/echo')).rejects.toBeInstanceOf(TypeError);
  });
});

describe('replacement transport', () => {
  it('gets no cookie token, no retry and no session-lost event', async () => {
    const calls: { path: string; headers: Record<string, string> }[] = [];
    setTransport(async (path, request) => {
      calls.push({ path, headers: request.headers });
      return new Response(JSON.stringify({ message: path === '/api/a' ? 'expired' : 'nope' }), {
        status: path === '/api/a' ? 419 : 401,
      });
    });
    let lost = 0;
    const listener = () => (lost += 1);
    serviceEvents.addEventListener(sessionLostEvent, listener);
    try {
      expect((await caught(apiRequest('/api/a', { method: 'POST', body: {} }))).status).toBe(419);
      expect((await caught(apiRequest('/api/orgs/x/projects'))).status).toBe(401);
    } finally {
      serviceEvents.removeEventListener(sessionLostEvent, listener);
      setTransport(null);
    }
    expect(calls.map((c) => c.path)).toEqual(['/api/a', '/api/orgs/x/projects']);
    expect(calls[0].headers['x-xsrf-token']).toBeUndefined();
    expect(calls[0].headers['accept-language']).toBe('de-AT');
    expect(lost).toBe(0);
    expect(state.seen).toEqual([]); // nothing reached the service directly
  });
});

describe('errorMessage', () => {
  const make = (status: number, body: unknown) => new ApiError(status, body);
  it('chooses the text by status, field, server and fallback in that order', () => {
    const fields = make(422, { message: 'Invalid', errors: { email: ['Email taken'] } });
    const cases: [string, unknown, Parameters<typeof errorMessage>[1], string | undefined][] = [
      ['429 default', make(429, { message: 'slow down' }), {}, 'account.common.tooManyAttempts'],
      ['byStatus wins', make(403, {}), { byStatus: { 403: 'Forbidden here' }, fallback: 'x' }, 'Forbidden here'],
      ['first field', fields, { fields: 'first' }, 'Email taken'],
      ['fields beside the form', fields, { fallback: 'x' }, undefined],
      ['server text', make(502, null), { server: 'Server down' }, 'Server down'],
      ['server text not for 4xx', make(404, { message: 'Not found' }), { server: 'Server down' }, 'Not found'],
      ['fallback', make(404, { message: 'Not found' }), { fallback: 'Open failed' }, 'Open failed'],
      ['own message', make(400, null), {}, 'HTTP 400'],
      ['network error', new TypeError('fetch failed'), {}, 'fetch failed'],
      ['network error fallback', new TypeError('fetch failed'), { fallback: 'Offline' }, 'Offline'],
    ];
    for (const [name, error, options, expected] of cases) expect(errorMessage(error, options), name).toBe(expected);
  });
});

describe('request language', () => {
  it('takes the first two letters of a supported page language, else Ukrainian', () => {
    const cases: [string, string][] = [
      ['de-AT', 'de'],
      ['PL', 'pl'],
      ['en', 'en'],
      ['fr-FR', 'uk'],
      ['', 'uk'],
    ];
    for (const [tag, expected] of cases) {
      language = tag;
      expect(requestLanguage(), tag).toBe(expected);
    }
  });
});
