// The one request function for every call to the online service: common headers, the cookie token
// that protects unsafe requests, one error type for every refusal, and the lost-session broadcast.
// Inside the desktop host a replacement transport (bearer tokens through the host) takes over.
import { t } from '../i18n/messages';

/** Supported interface languages, in picker order. */
const supportedLanguages = ['uk', 'en', 'de', 'pl'] as const;

export type RequestBody = unknown;

export interface RequestOptions {
  method?: string;
  /** A value sent as JSON, or form data sent as it is. */
  body?: RequestBody;
  /** Extra headers; they win over the ones the client sets. */
  headers?: Record<string, string>;
}

export interface ApiResponse<T = unknown> {
  /** The parsed JSON body; the raw text when it is not JSON; null when empty. */
  data: T;
  status: number;
  headers: Headers;
}

/** What a replacement transport receives for one request. */
export interface TransportRequest {
  method: string;
  headers: Record<string, string>;
  body?: BodyInit;
}

/** The part of an HTTP response the client reads. */
export interface TransportResponse {
  status: number;
  headers: Headers;
  text(): Promise<string>;
}

export type Transport = (path: string, request: TransportRequest) => Promise<TransportResponse>;

/** How the default transport reaches the service and the page's cookies. */
export interface ClientEnvironment {
  fetch: (input: string, init: RequestInit) => Promise<TransportResponse>;
  /** Base address the service paths are resolved against (the page's origin by default). */
  baseUrl(): string;
  readCookie(name: string): string | null;
  deleteCookie(name: string): void;
  /** The page's full language tag (`<html lang>`), or '' when unknown. */
  pageLanguage(): string;
}

type JsonRecord = Record<string, unknown>;

function isRecord(v: unknown): v is JsonRecord {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** A refusal of the service: every non-success answer becomes one of these. */
export class ApiError extends Error {
  readonly status: number;
  /** Field name → messages (the body's `errors`, else empty). */
  readonly errors: Record<string, string[]>;
  /** The parsed body (may carry `code` and other fields), the raw text, or null. */
  readonly body: unknown;
  /** The `Retry-After` header in seconds when it is a positive number. */
  readonly retryAfterS: number | undefined;

  constructor(status: number, body: unknown, headers?: Headers) {
    const message = isRecord(body) && typeof body.message === 'string' && body.message !== '' ? body.message : `HTTP ${status}`;
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.body = body;
    this.errors = ApiError.fieldErrors(body);
    this.retryAfterS = ApiError.retryAfter(headers);
  }

  /** The first message for a field, if any. */
  field(name: string): string | undefined {
    return this.errors[name]?.[0];
  }

  private static fieldErrors(body: unknown): Record<string, string[]> {
    const out: Record<string, string[]> = {};
    if (!isRecord(body) || !isRecord(body.errors)) return out;
    for (const [k, v] of Object.entries(body.errors)) {
      const list = Array.isArray(v) ? v.filter((m): m is string => typeof m === 'string') : typeof v === 'string' ? [v] : [];
      if (list.length > 0) out[k] = list;
    }
    return out;
  }

  private static retryAfter(headers?: Headers): number | undefined {
    const raw = headers?.get('retry-after')?.trim();
    // Only the delay-seconds form is taken; an HTTP date would need a trusted clock.
    if (!raw || !/^\d+(\.\d+)?$/.test(raw)) return undefined;
    const s = Number(raw);
    return s > 0 ? s : undefined;
  }
}

const safeMethods = new Set(['GET', 'HEAD', 'OPTIONS']);
const tokenCookie = 'XSRF-TOKEN';
const tokenPath = '/sanctum/csrf-cookie';

/** Name of the event broadcast when a request that needed a session got 401. */
export const sessionLostEvent = 'tarvel:session-lost';

/** Application events of the service client (the window gets the same events in a page). */
export const serviceEvents = new EventTarget();

function defaultEnvironment(): ClientEnvironment {
  const doc = (globalThis as { document?: Document }).document;
  return {
    fetch: (input, init) => fetch(input, init),
    baseUrl: () => (globalThis as { location?: Location }).location?.origin ?? '',
    readCookie: (name) => {
      const all = doc?.cookie ?? '';
      for (const part of all.split(';')) {
        const eq = part.indexOf('=');
        if (eq >= 0 && part.slice(0, eq).trim() === name) return part.slice(eq + 1).trim();
      }
      return null;
    },
    deleteCookie: (name) => {
      if (doc) doc.cookie = `${name}=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/`;
    },
    pageLanguage: () => doc?.documentElement?.lang ?? '',
  };
}

let environment: ClientEnvironment = defaultEnvironment();
let transport: Transport | null = null;
let tokenRequest: Promise<void> | null = null;

/** Replaces parts of the default transport's environment (the service's base URL is a setting). */
export function configureClient(changes: Partial<ClientEnvironment>): void {
  environment = { ...environment, ...changes };
  tokenRequest = null;
}

/** Back to the page's own fetch, cookies and origin. */
export function resetClient(): void {
  environment = defaultEnvironment();
  transport = null;
  tokenRequest = null;
}

/**
 * Installs a replacement transport (the desktop host's token-authenticated one), or removes it with
 * null. While one is installed no cookie token is fetched or sent, no 419 retry happens and no
 * session-lost event is broadcast: the transport authenticates by itself.
 */
export function setTransport(send: Transport | null): void {
  transport = send;
}

/** The Accept-Language of requests: the page's full language tag, else Ukrainian. */
export function acceptLanguage(): string {
  const tag = environment.pageLanguage().trim();
  return tag !== '' ? tag : 'uk';
}

/** The interface language sent in request bodies: the page language's first two letters when supported. */
export function requestLanguage(): string {
  const primary = environment.pageLanguage().slice(0, 2).toLowerCase();
  return (supportedLanguages as readonly string[]).includes(primary) ? primary : 'uk';
}

function isFormData(body: unknown): body is FormData {
  return typeof FormData !== 'undefined' && body instanceof FormData;
}

function pathOnly(path: string): string {
  const cut = path.search(/[?#]/);
  return cut < 0 ? path : path.slice(0, cut);
}

// A guest is not "lost": 401 from these paths is the ordinary answer of a missing session.
function needsSession(path: string): boolean {
  const p = pathOnly(path);
  return p !== '/api/me' && !p.startsWith('/api/auth/');
}

function broadcastSessionLost(path: string): void {
  const event = () => new CustomEvent(sessionLostEvent, { detail: { path } });
  serviceEvents.dispatchEvent(event());
  const w = (globalThis as { window?: Window }).window;
  w?.dispatchEvent(event());
}

function parseBody(text: string): unknown {
  if (text === '') return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return text;
  }
}

// One token request for all callers waiting at the same time.
function ensureToken(): Promise<void> {
  if (environment.readCookie(tokenCookie) !== null) return Promise.resolve();
  if (!tokenRequest) {
    tokenRequest = (async () => {
      const res = await environment.fetch(environment.baseUrl() + tokenPath, {
        method: 'GET',
        credentials: 'include',
        headers: { Accept: 'application/json' },
      });
      await res.text();
      if (res.status < 200 || res.status >= 300) throw new ApiError(res.status, null, res.headers);
    })().finally(() => {
      tokenRequest = null;
    });
  }
  return tokenRequest;
}

function decodeToken(raw: string): string {
  try {
    return decodeURIComponent(raw);
  } catch {
    return raw;
  }
}

/**
 * Sends one request to the service. `path` is an absolute service path (`/api/...`). Resolves
 * with the response on success; rejects with ApiError on any other status, or with the transport's
 * own error when the network fails.
 */
export async function apiRequest<T = unknown>(path: string, options: RequestOptions = {}): Promise<ApiResponse<T>> {
  const method = (options.method ?? 'GET').toUpperCase();
  const viaTransport = transport;
  const unsafe = !safeMethods.has(method);
  const protectedRequest = unsafe && viaTransport === null;

  let body: BodyInit | undefined;
  const hasBody = options.body !== undefined;
  if (hasBody) body = isFormData(options.body) ? options.body : JSON.stringify(options.body);

  const buildHeaders = (): Record<string, string> => {
    const headers = new Headers();
    headers.set('Accept', 'application/json');
    headers.set('Accept-Language', acceptLanguage());
    if (hasBody && !isFormData(options.body)) headers.set('Content-Type', 'application/json');
    if (protectedRequest) {
      const token = environment.readCookie(tokenCookie);
      if (token !== null) headers.set('X-XSRF-TOKEN', decodeToken(token));
    }
    for (const [k, v] of Object.entries(options.headers ?? {})) headers.set(k, v);
    const out: Record<string, string> = {};
    headers.forEach((v, k) => {
      out[k] = v;
    });
    return out;
  };

  const send = async (): Promise<TransportResponse> => {
    if (protectedRequest) await ensureToken();
    const request: TransportRequest = { method, headers: buildHeaders(), body };
    if (viaTransport) return viaTransport(path, request);
    return environment.fetch(environment.baseUrl() + path, { ...request, credentials: 'include' });
  };

  let res = await send();
  if (res.status === 419 && protectedRequest) {
    // The token expired: drop it, fetch a fresh one and try exactly once more.
    await res.text();
    environment.deleteCookie(tokenCookie);
    res = await send();
  }

  const data = parseBody(await res.text());
  if (res.status < 200 || res.status >= 300) {
    if (res.status === 401 && viaTransport === null && needsSession(path)) broadcastSessionLost(path);
    throw new ApiError(res.status, data, res.headers);
  }
  return { data: data as T, status: res.status, headers: res.headers };
}

export interface ErrorMessageOptions {
  /** Status → text; a text for the error's status wins over everything. */
  byStatus?: Record<number, string>;
  /** `first`: show the first message of the first field error. */
  fields?: 'first';
  /** Text for server failures (status 500 and above). */
  server?: string;
  fallback?: string;
}

/**
 * The text a page shows for a failed call, or undefined when the form shows field errors beside
 * its fields instead.
 */
export function errorMessage(error: unknown, options: ErrorMessageOptions = {}): string | undefined {
  if (error instanceof ApiError) {
    const byStatus = options.byStatus ?? { 429: t('account.common.tooManyAttempts') };
    const forStatus = byStatus[error.status];
    if (forStatus !== undefined) return forStatus;
    const fieldNames = Object.keys(error.errors);
    if (options.fields === 'first' && fieldNames.length > 0) return error.errors[fieldNames[0]][0];
    if (fieldNames.length > 0) return undefined;
    if (error.status >= 500 && options.server !== undefined) return options.server;
    return options.fallback ?? error.message;
  }
  if (options.fallback !== undefined) return options.fallback;
  return error instanceof Error ? error.message : String(error);
}
