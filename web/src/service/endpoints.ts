// The service's endpoints used by the editor, one typed function each. Every call goes through
// apiRequest; answers wrapped as {data, meta} are unwrapped here so callers get the payload.
import { apiRequest, type ApiResponse, requestLanguage } from './api';

/** The service's envelope around payloads. */
export interface Envelope<T> {
  data: T;
  meta?: Record<string, unknown>;
}

const e = encodeURIComponent;

async function payload<T>(response: Promise<ApiResponse<unknown>>): Promise<T> {
  const { data } = await response;
  if (typeof data === 'object' && data !== null && 'data' in data) return (data as Envelope<T>).data;
  return data as T;
}

async function enveloped<T>(response: Promise<ApiResponse<unknown>>): Promise<Envelope<T>> {
  const { data } = await response;
  if (typeof data === 'object' && data !== null && 'data' in data) return data as Envelope<T>;
  return { data: data as T };
}

const get = <T>(path: string) => payload<T>(apiRequest(path));
const send = <T>(method: string, path: string, body?: unknown, headers?: Record<string, string>) =>
  payload<T>(apiRequest(path, { method, body, headers }));

function query(params: Record<string, string | undefined>): string {
  const q = new URLSearchParams();
  for (const [k, v] of Object.entries(params)) if (v !== undefined) q.set(k, v);
  const s = q.toString();
  return s === '' ? '' : `?${s}`;
}

// Session (the signed-in user and sign-in forms).

export interface Organization {
  slug: string;
  name: string;
  role: 'owner' | 'admin' | 'editor' | 'viewer';
  is_personal: boolean;
  [field: string]: unknown;
}

export interface User {
  name: string;
  email: string;
  email_verified?: boolean;
  avatar_url?: string;
  has_password?: boolean;
  two_factor_enabled?: boolean;
  organizations: Organization[];
  locale?: string;
  [field: string]: unknown;
}

export const session = {
  me: () => get<User>('/api/me'),
  /** May answer `two_factor` when a second factor is needed. */
  login: (form: { email: string; password: string; remember: boolean }) => send<unknown>('POST', '/api/auth/login', form),
  twoFactorChallenge: (form: { code: string } | { recovery_code: string }) =>
    send<unknown>('POST', '/api/auth/two-factor-challenge', form),
  register: (form: { name: string; email: string; password: string; password_confirmation: string }) =>
    send<unknown>('POST', '/api/auth/register', { ...form, remember: true }),
  logout: () => send<unknown>('POST', '/api/auth/logout'),
  resendVerification: () => send<unknown>('POST', '/api/auth/email/verification-notification'),
  forgotPassword: (form: { email: string }) => send<unknown>('POST', '/api/auth/forgot-password', form),
  resetPassword: (form: { token: string; email: string; password: string; password_confirmation: string }) =>
    send<unknown>('POST', '/api/auth/reset-password', form),
  /** Address of the external sign-in; the browser navigates there. */
  googleRedirectUrl: (base: string, next: string, lang = requestLanguage()) =>
    `${base}/api/auth/google/redirect${query({ next, lang })}`,
  setLocale: (locale: string) => send<unknown>('PUT', '/api/me/locale', { locale }),
};

export const desktop = {
  deleteSession: () => send<unknown>('DELETE', '/api/desktop/session'),
};

export const organizations = {
  create: (name: string) => send<Organization>('POST', '/api/orgs', { name }),
  remove: (org: string) => send<unknown>('DELETE', `/api/orgs/${e(org)}`),
  acceptInvitation: (token: string) => send<Organization>('POST', `/api/invitations/${e(token)}/accept`),
};

// Projects of an organisation, their history and sharing.

export interface StoredProject {
  id: string;
  name: string;
  document?: unknown;
  revision?: number;
  updated_at?: string | null;
  [field: string]: unknown;
}

export interface ProjectVersion {
  id: string | number;
  revision: number;
  name: string;
  saved_at: string;
  saved_by?: string | null;
  [field: string]: unknown;
}

const projectPath = (org: string, id?: string) => `/api/orgs/${e(org)}/projects${id === undefined ? '' : `/${e(id)}`}`;

export const projects = {
  list: (org: string) => get<StoredProject[]>(projectPath(org)),
  create: (org: string, name: string, document: unknown) =>
    send<StoredProject>('POST', projectPath(org), { name, document, schema_version: 1 }),
  get: (org: string, id: string) => get<StoredProject>(projectPath(org, id)),
  /** Saves with the revision it was based on; a newer revision on the service answers 409. */
  save: (org: string, id: string, document: unknown, revision: number) =>
    send<StoredProject>('PUT', projectPath(org, id), { document, schema_version: 1 }, { 'If-Match': `"${revision}"` }),
  remove: (org: string, id: string) => send<unknown>('DELETE', projectPath(org, id)),
  versions: (org: string, id: string) => enveloped<ProjectVersion[]>(apiRequest(`${projectPath(org, id)}/versions`)),
  version: (org: string, id: string, v: string | number) => get<StoredProject>(`${projectPath(org, id)}/versions/${e(String(v))}`),
  /** Restores a saved version over the current one, based on the revision last known. */
  restore: (org: string, id: string, v: string | number, revision: number) =>
    send<StoredProject>('POST', `${projectPath(org, id)}/versions/${e(String(v))}/restore`, undefined, {
      'If-Match': `"${revision}"`,
    }),
  reportCheck: (org: string, id: string, revision: number, report: Record<string, unknown>) =>
    send<unknown>('PUT', `${projectPath(org, id)}/mcp-check`, { revision, ...report }),
  setVisibility: (org: string, id: string, change: { visibility: string; reissue?: boolean; can_edit?: boolean }) =>
    send<StoredProject>('PATCH', `${projectPath(org, id)}/visibility`, change),
  uploadPreview: (org: string, id: string, png: Blob) => {
    const form = new FormData();
    form.append('image', png, 'preview.png');
    return send<unknown>('POST', `${projectPath(org, id)}/preview`, form);
  },
  publishTemplate: (org: string, id: string, offer: { name: string; description: string; locale: string; show_author: boolean }) =>
    send<unknown>('POST', `${projectPath(org, id)}/template`, offer),
};

export interface PanelPhoto {
  panel: string;
  url: string;
  width?: number;
  height?: number;
  dx: number;
  dy: number;
  caption?: string | null;
}

const photoPath = (org: string, id: string, panel?: string) =>
  `${projectPath(org, id)}/panel-photos${panel === undefined ? '' : `/${e(panel)}`}`;

export const panelPhotos = {
  list: (org: string, id: string) => get<PanelPhoto[]>(photoPath(org, id)),
  upload: (org: string, id: string, panel: string, jpeg: Blob) => {
    const form = new FormData();
    form.append('photo', jpeg, 'panel.jpg');
    return send<PanelPhoto>('POST', photoPath(org, id, panel), form);
  },
  update: (org: string, id: string, panel: string, change: { dx: number; dy: number } | { caption: string }) =>
    send<PanelPhoto>('PATCH', photoPath(org, id, panel), change),
  remove: (org: string, id: string, panel: string) => send<unknown>('DELETE', photoPath(org, id, panel)),
};

export const shared = {
  get: (slug: string) => get<StoredProject>(`/api/p/${e(slug)}`),
  save: (slug: string, document: unknown, revision: number) =>
    send<StoredProject>('PUT', `/api/p/${e(slug)}`, { document, schema_version: 1 }, { 'If-Match': `"${revision}"` }),
  remix: (slug: string, org?: string) =>
    send<{ id: string; org: string }>('POST', `/api/p/${e(slug)}/remix`, org === undefined ? {} : { org }),
};

export const community = {
  search: (q: string) => get<unknown[]>(`/api/community/templates${query({ q: q.trim() || undefined })}`),
  get: (slug: string) => get<unknown>(`/api/community/templates/${e(slug)}`),
  mine: () => get<unknown[]>('/api/community/templates/mine'),
  withdraw: (id: string | number) => send<unknown>('DELETE', `/api/community/templates/${e(String(id))}`),
  used: (slug: string) => send<unknown>('POST', `/api/community/templates/${e(slug)}/used`),
};

export const handoffs = {
  create: (offer: { name: string; locale: string; project?: string; document?: unknown; email?: string; news?: boolean }) =>
    send<{ email: string; [field: string]: unknown }>('POST', '/api/handoffs', offer),
  get: (id: string) => get<{ name: string; document: unknown; [field: string]: unknown }>(`/api/handoffs/${e(id)}`),
};

export const catalog = {
  entries: () => get<unknown[]>('/api/catalog'),
  features: () => get<Record<string, boolean>>('/api/features'),
};

/** An organisation's own library: blocks, appliances or label presets. */
function library<T>(kind: 'block-templates' | 'appliance-templates' | 'sticker-presets') {
  const base = (org: string) => `/api/orgs/${e(org)}/${kind}`;
  return {
    list: (org: string) => get<T[]>(base(org)),
    create: (org: string, record: { name: string; spec: unknown }) => send<T>('POST', base(org), record),
    rename: (org: string, id: string | number, name: string) => send<T>('PATCH', `${base(org)}/${e(String(id))}`, { name }),
    update: (org: string, id: string | number, record: { name?: string; spec?: unknown }) =>
      send<T>('PATCH', `${base(org)}/${e(String(id))}`, record),
    remove: (org: string, id: string | number) => send<unknown>('DELETE', `${base(org)}/${e(String(id))}`),
  };
}

export interface LibraryRecord {
  id: string | number;
  name: string;
  spec: unknown;
  [field: string]: unknown;
}

export const blockTemplates = library<LibraryRecord>('block-templates');
export const applianceTemplates = library<LibraryRecord>('appliance-templates');
export const stickerPresets = library<LibraryRecord>('sticker-presets');
